/*
 * A dialog built from HTML pages that takes a tester through a microphone level check, an optional
 * test recording and playback, job verification and an optional telephone check. m_state holds the
 * step. Page buttons, the timer and the dialog's messages lead to OnContinueBLWizard, which does
 * the current step's work and then calls WizardState_Continue. That asks NextState for the
 * following state and shows its page through PageOfState, or ends the dialog at state 8. Level
 * checks run in a modeless CSoundOptionsDlg held in m_pSoundDlg and end with WM_TEST_COMPLETE. The
 * test recording uses the parent's recording controls.
 */
#include "ui/CBLWizardDlg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "app/core/COrvellAppBase.h"
#include "logging/Log.h"
#include "platform/audio/AudioSystem.h"
#include "platform/components/DispatchDriver.h"
#include "platform/system/Sleep.h"
#include "sound/CSoundOptionsDlg.h"
#include "sound/TSoundInputLevel.h"
#include "ui/COrvellDlg.h"
#include "ui/widgets/DialogUnits.h"
#include "ui/widgets/ProgramResources.h"
#include "ui/messages/WindowMessages.h"

using namespace platform;

namespace {

// The first call only measures; the buffer gets one more byte for the terminating NUL, which is
// trimmed off afterwards. A negative measured length yields an empty string.
template <class... Args>
std::string Printf(const char* format, Args... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string text(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, args...);
  text.resize(static_cast<std::size_t>(std::max(n, 0)));
  return text;
}

void LogEntry(const char* name) { Log(LOG_INFO, name); }
void LogAs(const char* name, const std::string& text) { Log(LOG_INFO, std::string(name) + ": " + text); }

// Keeps only the decimal digits: "J-0042" gives "0042".
std::string DigitsOf(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  return digits;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// "  a b \n" gives "a b"; an all-whitespace text gives an empty string.
std::string Trim(const std::string& text) {
  const char* const space = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Pages shown directly by handlers, besides the ones PageOfState maps from states.
constexpr int kUsTelephonePage = 188;
constexpr int kOutsideTelephonePage = 197;
constexpr int kJobNotFoundPage = 195;
constexpr int kTelephoneNotFoundPage = 128;
constexpr int kTelephoneNotFoundOutsidePage = 198;
constexpr int kNotHeardPage = 203;
constexpr int kCannotStartPage = 192;
constexpr int kLevelCheckRunningPage = 189;
constexpr int kTestRecordingPage = 204;

const char kVerifyUserCaption[] = "Verify User";
const char kVoiceRecordingCaption[] = "Voice Recording";

}  // namespace

// A first run starts at the microphone check (state 0), any other run at the sound levels (state
// 1). Each page button is bound by its element id.
CBLWizardDlg::CBLWizardDlg(COrvellDlg& parent, bool firstRun)
    : HtmlDialog(MakeTemplate(), HtmlPageFolder(), &parent),
      m_parent(parent),
      m_soundDorodizu(GetOrvellApp().m_config),
      m_state(firstRun ? 0 : 1) {
  LogEntry("CBLWizardDlg::CBLWizardDlg");
  MapElementClick("btnQuit", [this] { OnQuit(); });
  MapElementClick("ButtonOK", [this] { OnButtonOK(); });
  MapElementClick("BUTTON_SKIP", [this] { OnSkipBLWizard(); });
  MapElementClick("Continue_BLWizardDlg", [this] { OnContinueBLWizard(); });
  MapElementClick("btnCheckMicrophone", [this] { CheckMicrophone(); });
  MapElementClick("ButtonCancel", [this] { OnButtonCancel(); });
  MapElementClick("ButtonDoneRecording", [this] { OnButtonDoneRecording(); });
  MapElementClick("DialFromOutside", [this] { OnDialFromOutside(); });
  MapElementClick("DidNotHearAudio", [this] { OnDidNotHearAudio(); });
  MapElementClick("ReplaySoundCheck2", [this] { OnReplaySoundCheck2(); });
  MapMessage(WM_TEST_COMPLETE, [this](WPARAM, LPARAM) {
    OnTestComplete();
    return LRESULT{0};
  });
  MapCommand(ID_AUDIO_TEST_RECORDED, [this] { OnAudioTestRecorded(); });
}

CBLWizardDlg::~CBLWizardDlg() = default;

DialogTemplate CBLWizardDlg::MakeTemplate() {
  DialogTemplate t;
  t.id = kTemplateId;
  t.caption = "Set Up Voice Recording";
  t.rect = DialogUnitsToPixels(0, 0, 336, 175);
  return t;
}

// States with no page of their own, such as 8 and 14, give 0.
int CBLWizardDlg::PageOfState(WizardState state) {
  switch (state) {
    case 0: return 107;
    case 1: return 187;
    case 2: return 189;
    case 3: return 190;
    case 4: return 192;
    case 5: return 196;
    case 7: return 108;
    case 10: return kUsTelephonePage;
    case 12: return 199;
    case 13: return kTestRecordingPage;
    case 15: return 201;
    case 16: return 202;
    default: return 0;
  }
}

const char* CBLWizardDlg::LogNameOfState(WizardState state) {
  switch (state) {
    case 0: return "Microphone check";
    case 1: return "Check sound levels";
    case 2: return "Check sound levels begin";
    case 3: return "Positive feedback";
    case 4: return "Negative feedback";
    case 5: return "Choosing another recording device to try";
    case 7: return "Access job information";
    case 10: return "Voice recording";
    case 12: return "Recording Check 0";
    case 13: return "Recording Check 1";
    case 15: return "Recording Check 3";
    case 16: return "Recording Check 4";
    default: return "";
  }
}

// --- Set-up and pages ---

bool CBLWizardDlg::OnInitDialog() {
  LogEntry("CBLWizardDlg::OnInitDialog");
  HtmlDialog::OnInitDialog();
  // Centres the wizard horizontally on the parent window, with its top 16 pixels above the
  // parent's bottom edge; the position is left as it is when the parent has no window.
  const Rect own = GetWindowRect();
  if (m_parent.IsCreated()) {
    const Rect main = m_parent.GetWindowRect();
    MoveWindow((main.left + main.right - own.Width()) / 2, main.bottom - 16, own.Width(), own.Height());
  }
  ShowWindow(SW_SHOW);
  ShowStatePage();

  COrvellAppBase& app = GetOrvellApp();
  // Phone mode skips the microphone steps at once: OnSkipBLWizard moves to state 3, whose next
  // state under phone mode is 7, job information, or 8 when offline.
  if (app.m_config.PhoneMode) {
    app.m_phoneMode = true;
    OnSkipBLWizard();
  }
  return true;
}

void CBLWizardDlg::ShowPage(int page) { LoadFromResource(page); }

void CBLWizardDlg::ShowStatePage() {
  LogAs("CBLWizardDlg::WizardState_Continue", LogNameOfState(m_state));
  if (m_state == 7) SetWindowText(kVerifyUserCaption);
  if (m_state == 10) SetWindowText(kVoiceRecordingCaption);
  ShowPage(PageOfState(m_state));
}

void CBLWizardDlg::OnNavigateComplete(const std::string& /*url*/) {
  // Only the voice recording page with a JobNumber element is filled in. Each %%jobid%% becomes
  // the digits of the loaded job number, and the search resumes after the inserted digits: "Job
  // %%jobid%%" with job "J-0042" becomes "Job 0042".
  if (m_state != 10 || !HasElement("JobNumber")) return;
  std::string html = GetElementHtml("JobNumber");
  const std::string digits = DigitsOf(GetOrvellApp().m_loadedJobNumber);
  const std::string placeholder = "%%jobid%%";
  for (auto at = html.find(placeholder); at != std::string::npos; at = html.find(placeholder, at + digits.size()))
    html.replace(at, placeholder.size(), digits);
  SetElementHtml("JobNumber", html);
}

void CBLWizardDlg::OnDocumentComplete(const std::string& /*url*/) { ReadUsername(); }

// Pages without the address field leave the address typed earlier as it is.
void CBLWizardDlg::ReadUsername() {
  if (HasElement("username")) m_strUsername = GetElementValue("username");
}

// --- The Continue step ---

void CBLWizardDlg::OnContinueBLWizard() {
  LogEntry("CBLWizardDlg::OnContinueBLWizard");
  COrvellAppBase& app = GetOrvellApp();
  switch (m_state) {
    // The typed address becomes the parent's user id before the lookup. A result of -1, or 0 with
    // no task, shows the not-found page without changing the state, so the next Continue checks
    // again in state 7.
    case 7: {
      ReadUsername();
      m_parent.m_strUserId = Trim(m_strUsername);
      const int r = GetJobInfo();
      if (r == -1 || (r == 0 && m_parent.m_strTask.empty())) {
        LogAs("CBLWizardDlg::OnContinueBLWizard", "Job verification failed.");
        // A job without a task is no job: the next address typed is asked for afresh.
        app.m_loadedJobNumber.clear();
        m_parent.m_strJobNumber.clear();
        ShowPage(kJobNotFoundPage);
        return;
      }
      break;
    }
    case 10:
      // The reply must contain "success" in any case. Otherwise a not-found page is shown while
      // the state stays 10; it is the outside variant once Dial from outside was chosen.
      if (app.m_config.DoTVRCheck) {
        const std::string reply = Lower(TelephoneCheck());
        if (reply.find("success") == std::string::npos) {
          ShowPage(m_bDialFromOutside ? kTelephoneNotFoundOutsidePage : kTelephoneNotFoundPage);
          return;
        }
      }
      break;
    // The returned flag is cleared before the start so a recorder that reports at once is still
    // seen. The optional limit is in seconds: MaxAudioTestTime 20 arms a 20000 ms timer.
    case 12:
      ShowPage(kTestRecordingPage);
      m_bAudioTestReturned = false;
      m_bAudioTestRunning = true;
      StartAudioTest();
      if (app.m_config.MaxAudioTestTime > 0)
        SetTimer(kAudioTestTimer, static_cast<unsigned>(app.m_config.MaxAudioTestTime) * 1000u);
      break;
    // State 14 ends the recording, and the timer with it, before the playback step.
    case 14:
      m_bAudioTestRunning = false;
      StopAudioTest();
      KillTimer(kAudioTestTimer);
      break;
    case 15:
      PlayAudioTest();
      break;
    case 16:
      StopAudioTestPlayback();
      break;
    default:
      break;
  }
  WizardState_Continue();
}

void CBLWizardDlg::WizardState_Continue() {
  LogEntry("CBLWizardDlg::WizardState_Continue");
  const WizardState next = NextState();
  // Offline, job verification is skipped: the state becomes 8 and OnOK ends the dialog.
  if (next == 7 && !m_parent.m_bOnline) {
    m_state = 8;
    OnOK();
    return;
  }
  if (next == 8) {
    OnOK();
    return;
  }
  if (next == 14) {
    // The test recording goes on; with a recorder whose record call returns only when it is
    // stopped nothing else would come to end it, so it ends now.
    if (!m_bAudioTestReturned) OnContinueBLWizard();
    return;
  }
  // State 2 starts the level check. If it cannot start, the state jumps to 4 and the cannot-start
  // page is shown.
  if (next == 2) {
    LogAs("CBLWizardDlg::WizardState_Continue", LogNameOfState(2));
    if (SoundLevelStart()) {
      ShowPage(kLevelCheckRunningPage);
    } else {
      m_state = 4;
      ShowPage(kCannotStartPage);
    }
    return;
  }
  ShowStatePage();
}

// Advances m_state in place and returns it; states without a case keep their value.
CBLWizardDlg::WizardState CBLWizardDlg::NextState() {
  COrvellAppBase& app = GetOrvellApp();
  const bool fbrCheck = app.m_config.DoFBRCheck;
  switch (m_state) {
    case 0: m_state = 1; break;
    case 1: m_state = 2; break;
    case 2:
      // When a level was found, that microphone is chosen and the test recording (12) follows if
      // FBR checks are on, else positive feedback (3). Without a level the next microphone is
      // tried (5) while any remain, else 4: with two microphones, a failing first gives index 1 <
      // 2, so 5; a failing second gives index 2, so 4.
      if (SoundLevelEnd()) {
        app.m_SelectedDeviceMic = m_soundDorodizu.deviceMicsList[static_cast<std::size_t>(m_nDeviceMicsChecked)];
        m_state = fbrCheck ? 12 : 3;
      } else {
        ++m_nDeviceMicsChecked;
        m_state = m_nDeviceMicsChecked < static_cast<int>(m_soundDorodizu.deviceMicsList.size()) ? 5 : 4;
      }
      break;
    // Under phone mode the test recording is skipped and job information follows.
    case 3: m_state = app.m_phoneMode ? 7 : (fbrCheck ? 12 : 7); break;
    // Giving up on the microphone turns on phone mode, so job information leads on to the
    // telephone step.
    case 4:
      app.m_phoneMode = true;
      m_state = 7;
      break;
    case 5: m_state = 1; break;
    // Phone mode adds the telephone step (10); otherwise the wizard is done (8).
    case 7: m_state = app.m_phoneMode ? 10 : 8; break;
    case 8: m_state = 8; break;
    case 10: m_state = 8; break;
    case 12: m_state = 13; break;
    case 13: m_state = 14; break;
    case 14: m_state = 15; break;
    case 15: m_state = 16; break;
    // After the playback the wizard goes on to job information.
    case 16: m_state = 7; break;
    default: break;
  }
  return m_state;
}

// --- The OK action, keys, messages ---

void CBLWizardDlg::OnOK() {
  LogEntry("CBLWizardDlg::OnOK");
  // Outside state 8, OK acts like Continue. When finishing, the system profile is posted and the
  // address read before the dialog ends, and the diagnostic log is uploaded after it.
  if (m_state != 8) {
    OnContinueBLWizard();
    return;
  }
  PostSystemProfile();
  ReadUsername();
  EndDialog(IDOK);
  UploadDiagLog();
}

bool CBLWizardDlg::OnKeys(const std::string& keys) {
  const std::string chord = NormaliseKeys(keys);
  // Shortcuts work only for Ctrl chords on pages that have the CDHTMLDialogDlg element. Ctrl+S and
  // Ctrl+T skip ahead; Ctrl+R marks the run as having no service job and finishes.
  if (chord.rfind("ctrl+", 0) == 0 && HasElement("CDHTMLDialogDlg")) {
    if (chord == "ctrl+s" || chord == "ctrl+t") {
      OnSkipBLWizard();
      return true;
    }
    if (chord == "ctrl+r") {
      LogAs("CBLWizardDlg::OnKeys", "Ctrl+R: run without the service's job");
      GetOrvellApp().m_noServiceJob = true;
      m_state = 8;
      OnOK();
      return true;
    }
  }
  return HtmlDialog::OnKeys(keys);
}

void CBLWizardDlg::OnTimer(UINT_PTR id) {
  // The timer is killed first so it fires once; in state 13 the Continue then ends the recording
  // and moves on to the playback.
  if (id != kAudioTestTimer) return;
  LogEntry("CBLWizardDlg::OnTimer");
  KillTimer(kAudioTestTimer);
  OnContinueBLWizard();
}

void CBLWizardDlg::OnTestComplete() {
  LogEntry("CBLWizardDlg::OnTestComplete");
  // A check the tester already ended (Enter) may still have its message in the queue.
  if (m_state != 2) return;
  OnContinueBLWizard();
}

void CBLWizardDlg::OnAudioTestRecorded() {
  LogEntry("CBLWizardDlg::OnAudioTestRecorded");
  m_bAudioTestReturned = true;
  // Only the test recording's own states move on it; a late one must not start the playback.
  if (m_state == 13 || m_state == 14) OnContinueBLWizard();
}

// A wizard that ends in the middle of a step leaves no recording, playback or capture behind.
void CBLWizardDlg::OnDestroy() {
  // The recording is stopped only while it runs, and the playback only in state 16, the state
  // entered once state 15's Continue has started it.
  KillTimer(kAudioTestTimer);
  if (m_bAudioTestRunning) {
    m_bAudioTestRunning = false;
    StopAudioTest();
  }
  if (m_state == 16) StopAudioTestPlayback();
  DestroySoundDlg();
  HtmlDialog::OnDestroy();
}

void CBLWizardDlg::OnClose() {
  LogEntry("CBLWizardDlg::OnClose");
  HtmlDialog::OnClose();
}

// --- Page buttons ---

void CBLWizardDlg::OnQuit() {
  LogEntry("CBLWizardDlg::OnQuit");
  // Quit and Cancel end the dialog with their own result codes, distinct from IDOK.
  EndDialog(kQuit);
}

void CBLWizardDlg::OnButtonOK() { LogEntry("CBLWizardDlg::OnButtonOK"); }

void CBLWizardDlg::OnButtonCancel() {
  LogEntry("CBLWizardDlg::OnButtonCancel");
  EndDialog(kCancelled);
}

void CBLWizardDlg::OnButtonDoneRecording() {
  LogEntry("CBLWizardDlg::OnButtonDoneRecording");
  LogEntry("CBLWizardDlg::OnButtonOK");
}

void CBLWizardDlg::OnSkipBLWizard() {
  LogEntry("CBLWizardDlg::OnSkipBLWizard");
  // From state 4, where no microphone worked, skipping restarts the check at the first device.
  // From any other state it turns on phone mode and goes to state 3, whose next state is job
  // information.
  if (m_state == 4) {
    m_nDeviceMicsChecked = 0;
    m_state = 0;
  } else {
    GetOrvellApp().m_phoneMode = true;
    m_state = 3;
  }
  WizardState_Continue();
}

void CBLWizardDlg::CheckMicrophone() {
  LogEntry("CBLWizardDlg::CheckMicrophone");
  // Starts the level check over from the first microphone.
  m_nDeviceMicsChecked = 0;
  m_state = 0;
  WizardState_Continue();
}

void CBLWizardDlg::OnDialFromOutside() {
  LogEntry("CBLWizardDlg::OnDialFromOutside");
  // The flag stays set, so a later failed telephone check shows the outside variant of the
  // not-found page.
  m_bDialFromOutside = true;
  LogAs("CBLWizardDlg::OnDialFromOutside", "Voice recording - Dial from outside");
  ShowPage(kOutsideTelephonePage);
  SetWindowText(kVoiceRecordingCaption);
}

void CBLWizardDlg::OnDidNotHearAudio() {
  LogEntry("CBLWizardDlg::OnDidNotHearAudio");
  ShowPage(kNotHeardPage);
  SetWindowText(kVoiceRecordingCaption);
  // The state is left unchanged; only the page, the caption, phone mode and the playback change.
  GetOrvellApp().m_phoneMode = true;
  StopAudioTestPlayback();
}

void CBLWizardDlg::OnReplaySoundCheck2() {
  LogEntry("CBLWizardDlg::OnReplaySoundCheck2");
  // Stops the current playback, blocks for half a second, then plays the test recording again.
  StopAudioTestPlayback();
  ReplayPause();
  PlayAudioTest();
}

// --- The level check ---

bool CBLWizardDlg::SoundLevelStart() {
  static const char* const kName = "CBLWizardDlg::SoundLevelStart";
  LogEntry(kName);
  // The preferred output device is only logged. The microphone list is built on first use. An
  // index outside it returns false, which sends the wizard to state 4.
  m_bLevelSet = false;
  LogAs(kName, Printf("m_nDeviceMicsChecked: %i", m_nDeviceMicsChecked));
  std::uint32_t preferred = 0;
  if (Audio().WaveOutGetPreferredDevice(preferred) == MMSYSERR_NOERROR)
    LogAs(kName, Printf("waveOutMessage dwParam1: %i", static_cast<int>(preferred)));
  else
    LogAs(kName, "Error: waveOutMessage failed.");

  if (m_soundDorodizu.deviceMicsList.empty()) FindMicrophones();
  const auto& mics = m_soundDorodizu.deviceMicsList;
  if (m_nDeviceMicsChecked < 0 || m_nDeviceMicsChecked >= static_cast<int>(mics.size())) {
    LogAs(kName, Printf("No microphone to check at index %i of %i.", m_nDeviceMicsChecked, static_cast<int>(mics.size())));
    return false;
  }
  const DeviceMic mic = mics[static_cast<std::size_t>(m_nDeviceMicsChecked)];
  LogAs(kName, Printf("nWaveInDevice: %i", mic.nWaveInDevice));
  EnableMicSwitches(mic.nWaveInDevice);
  return StartLevelCheck(mic);
}

bool CBLWizardDlg::SoundLevelEnd() {
  // The level is read before StopLevelCheck, which destroys the sound dialog that holds it.
  m_bLevelSet = LevelFound();
  LogAs("CBLWizardDlg::SoundLevelEnd", Printf("m_bLevelSet=%i", m_bLevelSet ? 1 : 0));
  StopLevelCheck();
  return m_bLevelSet;
}

void CBLWizardDlg::FindMicrophones() { m_soundDorodizu.GetDeviceMics(); }

bool CBLWizardDlg::StartLevelCheck(const DeviceMic& mic) {
  const CAppConfig& config = GetOrvellApp().m_config;
  // The sound dialog is created once, placed to the right of the wizard with tops aligned, and
  // shown or hidden by configuration. A failure to create it or to start sampling leaves no dialog
  // behind and returns false.
  if (!m_pSoundDlg) {
    m_pSoundDlg = std::make_unique<CSoundOptionsDlg>(this, config);
    if (!m_pSoundDlg->CreateModeless(nullptr)) {
      m_pSoundDlg.reset();
      return false;
    }
    const Rect own = GetWindowRect();
    const Rect sound = m_pSoundDlg->GetWindowRect();
    m_pSoundDlg->MoveWindow(own.right, own.top, sound.Width(), sound.Height());
  }
  m_pSoundDlg->ShowWindow(config.ShowSoundDialog ? SW_SHOW : SW_HIDE);
  if (!m_pSoundDlg->StartSampling(mic)) {
    DestroySoundDlg();
    return false;
  }
  // Without a running capture no level ever arrives: end the check at once instead of waiting.
  const TSoundInputLevel* sampler = m_pSoundDlg->Sampler();
  if (sampler == nullptr || !sampler->IsOpened()) {
    LogAs("CBLWizardDlg::SoundLevelStart", "The microphone cannot be captured; the check ends without a level.");
    // Posted rather than called, so the check ends only after WizardState_Continue has shown the
    // running page; OnTestComplete in state 2 then finds no level.
    PostMessage(WM_TEST_COMPLETE);
  }
  return true;
}

// With no sound dialog there is no level.
bool CBLWizardDlg::LevelFound() { return m_pSoundDlg && m_pSoundDlg->SoundLevelSet(); }

void CBLWizardDlg::StopLevelCheck() {
  if (m_pSoundDlg) m_pSoundDlg->StopSampling();
  DestroySoundDlg();
}

void CBLWizardDlg::DestroySoundDlg() {
  if (!m_pSoundDlg) return;
  // The window is destroyed only if it exists; the object is released either way.
  if (m_pSoundDlg->IsCreated()) m_pSoundDlg->DestroyWindow();
  m_pSoundDlg.reset();
}

// Opens the mixer of the wave-in device and walks every source line of every destination. For each
// microphone line, each on/off control gets its first channel's value set to 1. A failing query
// skips just that line or control, and a mixer that opened is always closed.
void CBLWizardDlg::EnableMicSwitches(int waveInDevice) {
  AudioSystem& audio = Audio();
  HMIXER mixer = kNoMixer;
  if (audio.MixerOpen(mixer, static_cast<std::uint32_t>(waveInDevice), MixerOpenBy::WaveInDevice) != MMSYSERR_NOERROR)
    return;
  std::uint32_t mixerId = 0;
  MixerCaps caps;
  if (audio.MixerGetId(mixer, mixerId) == MMSYSERR_NOERROR && audio.MixerGetDevCaps(mixerId, caps) == MMSYSERR_NOERROR) {
    for (std::uint32_t d = 0; d < caps.cDestinations; ++d) {
      MixerLine destination;
      destination.dwDestination = d;
      if (audio.MixerGetLineInfo(mixer, destination, LineQuery::Destination) != MMSYSERR_NOERROR) continue;
      for (std::uint32_t s = 0; s < destination.cConnections; ++s) {
        MixerLine source;
        source.dwDestination = d;
        source.dwSource = s;
        if (audio.MixerGetLineInfo(mixer, source, LineQuery::Source) != MMSYSERR_NOERROR) continue;
        if (source.dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) continue;
        std::vector<MixerControl> controls;
        if (audio.MixerGetLineControls(mixer, source.dwLineID, controls) != MMSYSERR_NOERROR) continue;
        for (const MixerControl& control : controls) {
          if (control.dwControlType != MIXERCONTROL_CONTROLTYPE_ONOFF) continue;
          // At least one channel is asked for, even for a line that reports none.
          const std::uint32_t channels = std::max<std::uint32_t>(source.cChannels, 1);
          std::vector<std::uint32_t> values;
          if (audio.MixerGetControlDetails(mixer, control.dwControlID, channels, 0, values) != MMSYSERR_NOERROR ||
              values.empty())
            continue;
          values[0] = 1;
          audio.MixerSetControlDetails(mixer, control.dwControlID, channels, 0, values);
        }
      }
    }
  }
  audio.MixerClose(mixer);
}

// --- The program's parts the wizard calls ---

int CBLWizardDlg::GetJobInfo() { return m_parent.GetJobInfo(); }

std::string CBLWizardDlg::TelephoneCheck() { return GetOrvellApp().TVRRequest2(); }

void CBLWizardDlg::StartAudioTest() {
  try {
    // Dispatch failures are logged and swallowed so the wizard keeps its place; the same holds for
    // the three calls below.
    m_parent.m_recordingControls.StartAudioTestRecording(this);
  } catch (const DispatchException& e) {
    LogAs("CBLWizardDlg::OnContinueBLWizard", std::string("Caught DispatchException starting the audio test: ") + e.what());
  }
}

void CBLWizardDlg::StopAudioTest() {
  m_parent.m_recordingControls.m_pNotifyWnd = kNoWindow;
  try {
    m_parent.m_dorodizu.Stop();
  } catch (const DispatchException& e) {
    LogAs("CBLWizardDlg::OnContinueBLWizard", std::string("Caught DispatchException stopping the audio test: ") + e.what());
  }
}

void CBLWizardDlg::PlayAudioTest() {
  try {
    m_parent.m_recordingControls.PlayAudioTestRecording();
  } catch (const DispatchException& e) {
    LogAs("CBLWizardDlg::OnContinueBLWizard", std::string("Caught DispatchException playing the audio test: ") + e.what());
  }
}

void CBLWizardDlg::StopAudioTestPlayback() {
  try {
    m_parent.m_recordingControls.StopAudioTestPlayback();
  } catch (const DispatchException& e) {
    LogAs("CBLWizardDlg::OnContinueBLWizard",
          std::string("Caught DispatchException stopping the playback: ") + e.what());
  }
}

void CBLWizardDlg::PostSystemProfile() { GetOrvellApp().LogSystemInfo(); }

void CBLWizardDlg::UploadDiagLog() { m_parent.UploadDiagLog(); }

// A fixed, blocking 500 ms pause between stopping the playback and starting it again.
void CBLWizardDlg::ReplayPause() { SleepFor(std::chrono::milliseconds(500)); }
