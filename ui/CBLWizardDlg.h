#pragma once
// The setup wizard: a modal HTML dialog that the main dialog runs before a recording. It finds a
// working microphone (each usable one in turn, the level sampler setting its recording level),
// can make and play back a short test recording through the recording panel, asks for the
// tester's e-mail address and loads the job with it, and switches the run to phone mode when no
// microphone works or the tester chooses so. Every step is a page of res/html; the page buttons
// reach the handlers by element id.
//
//   CBLWizardDlg wizard(mainDialog, firstRun);
//   if (wizard.DoModal() == IDOK) userId = wizard.m_strUsername;
//
// Results: IDOK when finished, kCancelled (-1, "ButtonCancel"), kQuit (-2, "btnQuit"), IDCANCEL
// when the window was closed.
//
// The protected hooks are the wizard's calls into the rest of the program (job request, telephone
// check, the audio test, the level check, the reports at the end); tests replace them.
// Threading: UI thread. The level sampler and the record worker reach it only by posting.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/framework/HtmlDialog.h"
#include "sound/DeviceMic.h"
#include "sound/TSoundDorodizu.h"

class COrvellDlg;
class CSoundOptionsDlg;

class CBLWizardDlg : public platform::HtmlDialog {
public:
  using WizardState = int;

  static constexpr int kTemplateId = 158;
  static constexpr int kFirstPage = 107;
  static constexpr int kCancelled = -1;
  static constexpr int kQuit = -2;
  static constexpr platform::UINT_PTR kAudioTestTimer = 1;

  CBLWizardDlg(COrvellDlg& parent, bool firstRun);
  ~CBLWizardDlg() override;

  static platform::DialogTemplate MakeTemplate();
  // The page shown for STATE, or 0 for the states that show none (8, 14).
  static int PageOfState(WizardState state);
  // The name written to the log when STATE's page is shown; empty for the states without one.
  static const char* LogNameOfState(WizardState state);

  // Switches on every on/off control (boost, AGC, ...) of the microphone lines of the mixer that
  // belongs to WAVE_IN_DEVICE. Failures are ignored.
  static void EnableMicSwitches(int waveInDevice);

  // Handlers of the page elements and the dialog.
  void OnQuit();
  void OnButtonOK();
  void OnSkipBLWizard();
  void OnContinueBLWizard();
  void CheckMicrophone();
  void OnButtonCancel();
  void OnButtonDoneRecording();
  void OnDialFromOutside();
  void OnDidNotHearAudio();
  void OnReplaySoundCheck2();
  void OnTestComplete();

  // Keys on the page: Ctrl+S and Ctrl+T skip, Ctrl+R finishes without the service's job.
  bool OnKeys(const std::string& keys) override;

  void WizardState_Continue();
  WizardState NextState();
  bool SoundLevelStart();
  bool SoundLevelEnd();

  WizardState State() const { return m_state; }
  int DeviceMicsChecked() const { return m_nDeviceMicsChecked; }
  bool DialFromOutside() const { return m_bDialFromOutside; }
  bool LevelSet() const { return m_bLevelSet; }
  CSoundOptionsDlg* SoundDlg() const { return m_pSoundDlg.get(); }

  COrvellDlg& m_parent;
  std::string m_strUsername;

protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnClose() override;
  void OnDestroy() override;
  void OnTimer(platform::UINT_PTR id) override;
  void OnNavigateComplete(const std::string& url) override;
  void OnDocumentComplete(const std::string& url) override;

  // The wizard's calls into the program.
  virtual int GetJobInfo();
  virtual std::string TelephoneCheck();
  virtual void StartAudioTest();
  virtual void StopAudioTest();
  virtual void PlayAudioTest();
  virtual void StopAudioTestPlayback();
  virtual void PostSystemProfile();
  virtual void UploadDiagLog();
  // Fills the microphone list.
  virtual void FindMicrophones();
  // Starts the level check of MIC in the sound dialog; false when it cannot start.
  virtual bool StartLevelCheck(const DeviceMic& mic);
  // Whether the running level check found a level; ends it.
  virtual bool LevelFound();
  virtual void StopLevelCheck();
  // The pause between stopping and replaying the test recording.
  virtual void ReplayPause();

  TSoundDorodizu m_soundDorodizu;

private:
  void ShowPage(int page);
  void ShowStatePage();
  void ReadUsername();
  void OnAudioTestRecorded();
  void DestroySoundDlg();

  WizardState m_state;
  std::unique_ptr<CSoundOptionsDlg> m_pSoundDlg;
  bool m_bDialFromOutside{false};
  int m_nDeviceMicsChecked{0};
  bool m_bLevelSet{false};
  // The audio test's record call has returned (command 126) since the test recording started.
  bool m_bAudioTestReturned{false};
  bool m_bAudioTestRunning{false};
};
