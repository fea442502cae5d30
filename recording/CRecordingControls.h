#pragma once
// The recording panel in the main dialog's bar: Record, Pause, Movie Done and Start Over, the
// elapsed-time display and the countdown. It is the only driver of the screen recorder: it sets the
// recorder's file, video and sound settings, chooses its sound source, runs the blocking record
// call on a worker, pauses, resumes, stops and checks the finished movie, and tells the main dialog
// (WM_UPDATE_STATUS, WM_MOVIE_COMPLETE). It also records and plays back the wizard's audio test.
//
// The main dialog fills in the references and copies below, then creates the panel as a hidden
// child (Create("", {}, dialog, 0, false)) and shows it when the wizard completes.
// Threading: UI thread, except the record worker, which only calls the recorder and posts.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/components/DispatchObject.h"
#include "platform/base/WinTypes.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/WorkerGroup.h"
#include "platform/framework/Window.h"
#include "ui/widgets/CBLBitmap.h"
#include "ui/widgets/CCountdownTimer.h"
#include "ui/widgets/CMediaButton.h"
#include "ui/widgets/CTimer_Control.h"

class CFBDorodizu;
class CFBPlayer;

class CRecordingControls : public platform::Window {
public:
  // Recording states reported with WM_UPDATE_STATUS.
  static constexpr int kRecording = 0;
  static constexpr int kPaused = 1;
  static constexpr int kStopped = 2;

  // Commands of the four buttons and control ids of the panel's children.
  static constexpr int IDC_RECORD = 109;
  static constexpr int IDC_PAUSE = 110;
  static constexpr int IDC_MOVIE_DONE = 111;
  static constexpr int IDC_START_OVER = 112;
  static constexpr int IDC_TIME_DISPLAY = 65535;
  static constexpr int IDC_VIDEO_WINDOW = 125;
  static constexpr platform::UINT_PTR kTickTimer = 1;

  CRecordingControls();
  ~CRecordingControls() override;

  // Set by the main dialog before creation; the panel owns none of them.
  CFBDorodizu* m_pDorodizu{nullptr};
  CFBPlayer* m_pPlayer{nullptr};
  const std::string* m_pJobNumber{nullptr};
  int m_left{0};
  int m_minMovieTime{600};
  int m_timeCheck{1200};
  int m_timeCheckInitial{1200};

  // Told with command 126 when the record call returns (the wizard during an audio test); the
  // wizard sets it to kNoWindow before it stops a test itself.
  std::atomic<platform::WindowHandle> m_pNotifyWnd{platform::kNoWindow};

  void onRecord();
  void onPause();
  void onMovieCompleted();
  void onStartOver();
  void onMovieTimeCheck();
  // The record call of the movie failed: when the recorder names a write error, the tester is told
  // at once and only Movie Done stays, to send what was kept.
  void onRecordingFailed();

  void SetRecordingParameters();
  void StartAudioTestRecording(platform::Window* notifyWnd);
  void PlayAudioTestRecording();
  void StopAudioTestPlayback();
  void ResetTimer();

  int State() const { return m_state; }
  int Seconds() const { return m_seconds; }
  const std::string& MovieFile() const { return m_movieFile; }
  // The write error that cut the movie short; empty while it is whole.
  const std::string& MovieWriteError() const { return m_movieWriteError; }
  const std::string& AudioTestFile() const { return m_audioTestFile; }
  bool IsPlaying() const { return m_playing; }
  CMediaButton& Button(int commandId);
  CTimer_Control& TimeDisplay() { return m_timeDisplay; }
  CCountdownTimer* Countdown() { return m_pCountdown.get(); }
  const platform::Bitmap& Surface() const { return m_surface; }

protected:
  // The modal question pages of the panel (130, 210, 211, 216, 217); returns the dialog's result.
  virtual platform::INT_PTR ShowQuestionPage(int pageId);
  // Phone mode: asks the job-check server to run SCRIPT for this job; the reply is ignored.
  virtual void SendPhoneNotification(const std::string& script);

  int OnCreate() override;
  void OnSize(int width, int height) override;
  void OnPaint() override;
  void OnTimer(platform::UINT_PTR id) override;
  void OnDestroy() override;
  platform::LRESULT WindowProc(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;

private:
  void RecordThreadProc(const std::shared_ptr<platform::DispatchObject>& recorder, platform::WindowHandle panel);
  void StartRecordWorker();
  bool FrameRateValid() const;
  void ChooseSoundSourceQuietly();
  void LogSoundConfiguration();
  void ChooseSoundSource();
  void NotifyPhone(const char* script);
  void ShowButtons(bool record, bool pause, bool done, bool startOver);
  void LogMovieLengthAndChecksum();
  void WaitForDiagLogUpload();
  std::string MoviePath() const;
  platform::Rect ClientRect() const;
  void PaintBackground();

  int m_state{kStopped};
  int m_seconds{-5};
  bool m_timerShown{false};
  std::string m_movieFile;
  std::string m_movieWriteError;
  std::int64_t m_movieBytesKept{0};
  std::string m_audioTestFile;
  bool m_playing{false};
  std::unique_ptr<platform::Window> m_pVideoWnd;
  std::unique_ptr<CCountdownTimer> m_pCountdown;

  CMediaButton m_record;
  CMediaButton m_pause;
  CMediaButton m_movieDone;
  CMediaButton m_startOver;
  CBLBitmap m_recordCaption;
  CBLBitmap m_pauseCaption;
  CBLBitmap m_movieDoneCaption;
  CBLBitmap m_startOverCaption;
  CTimer_Control m_timeDisplay;

  // Record workers: one per started recording or audio test, joined once finished and on
  // destruction (after the recorder has been stopped). Each holds its recorder object, kept alive
  // while its record call runs; the list remembers which, to stop it at the end.
  struct RecordCall {
    platform::WorkerGroup::Id worker{0};
    std::shared_ptr<platform::DispatchObject> recorder;
  };
  std::vector<RecordCall> m_recordCalls;
  platform::WorkerGroup m_workers;

  platform::Bitmap m_surface;  // what the panel's own painting drew

};
