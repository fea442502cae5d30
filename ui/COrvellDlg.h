#pragma once
// The main window: the slim always-on-top bar that conducts one test run. It creates the recording
// components and the recording panel, tests the connection to the service, runs the setup step,
// fetches the job and shows its first step, opens the site under test in the browser, and, when
// the movie is complete, asks for a review and hands over to the upload. Closing it ends the
// program.
//
// Threading: UI thread. The browser workers only run CBrowserStuff and write the browser window
// handle; the upload workers (upload workflow) talk to the dialog by posting messages to it.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/framework/Dialog.h"
#include "platform/system/WorkerGroup.h"
#include "recording/CFBDorodizu.h"
#include "recording/CFBLog.h"
#include "recording/CFBLogEvents.h"
#include "recording/CFBPlayer.h"
#include "recording/CRecordingControls.h"

class CHttpUploader;
class CIntroHtmlDialog;
struct UploadJob;

namespace platform {
class Button;
class ProgressBar;
class RichEdit;
class StaticText;
}  // namespace platform

class COrvellDlg : public platform::Dialog {
public:
  // Control ids of the template.
  static constexpr int IDC_PROGRESS = 1052;
  static constexpr int IDC_UPLOAD_TEXT = 1060;
  static constexpr int IDC_PERCENT = 1061;
  static constexpr int IDC_BUTTONEXIT = 1064;
  static constexpr int IDC_STEP_TEXT = 1067;
  static constexpr int IDC_MAIN_TEXT = 1072;
  static constexpr int IDC_UPLOAD_STATUS = 1074;
  static constexpr int IDR_MAINFRAME = 128;

  // The browser request holds the URL in a buffer of this size, the terminating zero included.
  static constexpr std::size_t kBrowserUrlBuffer = 200;
  // The job request's URL is made in a buffer of this size.
  static constexpr std::size_t kJobUrlBuffer = 200;

  // Geometry of the bar for a screen WIDTH pixels wide (window rectangle on the screen, and the
  // width U that the step text and the recording panel's position are reckoned from).
  struct BarLayout {
    platform::Rect window;
    int clientWidth{0};
    int clientHeight{0};
    int stepWidthBase{0};  // U
  };
  static BarLayout ComputeBarLayout(int screenWidth);

  explicit COrvellDlg(platform::Window* parent = nullptr);
  ~COrvellDlg() override;

  int GetJobInfo();
  void LaunchBrowser(const std::string& url);
  // A movie of the job left in the data folder by an earlier run (that crashed, or whose upload
  // did not end): the tester is asked whether to send it first. Yes: true, and it goes out as a
  // finished movie, resuming from what the sink holds. No: it is kept under a name with the time
  // ("20417-20261212-193000.fbr") and the run records anew.
  bool OfferEarlierRecording();
  void ShowMainText(const std::string& line);
  void ShowMainTextSmall(const std::string& line);
  static void ShowRtf(const std::string& text, platform::RichEdit& control);

  // The upload workflow: the upload of the movie, of the job log and of the diagnostic log, and
  // the handlers of its messages. These are the places where it plugs in.
  virtual void Upload();
  virtual void UploadLog();
  virtual void UploadDiagLog();
  // The upload workers and the progress handler of their transfers.
  static void UploadProc(const UploadJob& job, std::stop_token stop);
  static void UploadLogProc(const UploadJob& job, std::stop_token stop);
  static void UploadDiagLogProc(const UploadJob& job, std::stop_token stop);
  static void DeleteDiagLog(CHttpUploader& uploader, const UploadJob& job);
  static void ProgressFunc(float percent, int trial);

  // Fields read and written by the other parts of the program.
  std::string m_strUploadText;
  std::string m_strNoProgressText;
  struct BrowserRequest {
    char url[kBrowserUrlBuffer]{};
    int left{0};
    int top{0};
    int right{0};
    int bottom{0};
    bool placeWindow{true};
    int maxSleepTime{15000};
  } m_browserRequest;
  int m_hIcon{0};
  CRecordingControls m_recordingControls;
  bool m_bWizardComplete{false};
  std::string m_strUserId;
  std::string m_strJobNumber;
  std::string m_strUrl;
  std::string m_strTask;
  bool m_bOnline{false};
  bool m_bMovieComplete{false};
  bool m_bResumeUpload{false};  // the movie is an earlier run's: its upload resumes
  std::string m_strMainText;
  std::string m_strMainTextSmall;
  CFBLogEvents m_fbLogEvents;
  std::unique_ptr<CFBLog> m_pFBLog;
  CFBDorodizu m_dorodizu;
  CFBPlayer m_player;
  std::atomic<bool> m_bUploading{false};
  struct Font {
    std::string face;
    int pointSizeTenths{0};
  };
  std::unique_ptr<Font> m_pStatusFont;
  // The instructions window; kept here until the dialog goes (its window may be closed earlier).
  std::unique_ptr<CIntroHtmlDialog> m_pIntro;

  // Controls (valid while the dialog exists).
  platform::RichEdit& StepText() const;
  platform::RichEdit& MainText() const;
  platform::RichEdit& UploadStatus() const;
  platform::ProgressBar& Progress() const;
  platform::StaticText& UploadCaption() const;
  platform::StaticText& Percent() const;
  platform::Button& ExitButton() const;

  // The browser window opened for the site under test (none when no window was found).
  platform::WindowHandle BrowserWindow() const { return m_hBrowserWnd.load(); }

protected:
  bool OnInitDialog() override;
  void OnDestroy() override;

  virtual void OnStartWizard();
  virtual void OnWizardComplete();
  void OnUpdateStatus();
  void OnMovieComplete();
  virtual void OnUploadStart();
  virtual void OnUploadComplete();
  virtual void OnUploadError();
  virtual void OnUploadLogComplete();
  virtual void OnUploadLogError();
  void OnBnClickedButtonexit();
  // The close box asks first while an upload runs.
  void OnClose() override;
  // The dialog goes: the last diagnostic upload, then the upload workers are asked to end.
  void EndUploads();

  // An HTTP GET through the request controller, as every service request of the dialog makes it.
  virtual std::string FetchPage(const std::string& url);

private:
  void CreateComponents();
  void WarnOfMissingStatusTexts();
  void LayOutBar();
  void PlaceExitButton();
  void LaunchBrowserProc(BrowserRequest request, std::stop_token stop);
  UploadJob MakeUploadJob() const;
  bool StartUploadWorker(int worker, void (*proc)(const UploadJob&, std::stop_token), const char* failureText);
  void NotifyService(const char* self, const std::string& pageUrl);

  std::atomic<platform::WindowHandle> m_hBrowserWnd{platform::kNoWindow};
  platform::WorkerGroup m_browserWorkers;
};

// The main dialog while it runs (workers post to its window); null before and after.
extern std::atomic<COrvellDlg*> g_pMainDlg;
