/*
 * Runs the recording bar: four image buttons with captions, a seconds display, and the commands
 * that start, pause, finish or restart a movie and run an audio test. A record request sets up the
 * recorder driver from the app configuration, then starts a worker that makes the blocking record
 * call while a one-second timer counts on the UI thread. When that call ends, the worker posts
 * back to this window (failure) or to the audio test's window. m_state is shared with the parent
 * through a pointer posted in WM_UPDATE_STATUS. The recorder and player drivers must be set before
 * any button or test is used.
 */
#include "recording/CRecordingControls.h"

#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/core/COrvellAppBase.h"
#include "logging/DataFolder.h"
#include "logging/Log.h"
#include "platform/components/DispatchDriver.h"
#include "platform/framework/Application.h"
#include "platform/framework/Desktop.h"
#include "platform/framework/StaticText.h"
#include "platform/graphics/DeviceContext.h"
#include "platform/system/Random.h"
#include "recording/CFBDorodizu.h"
#include "recording/CFBPlayer.h"
#include "ui/html/CHtmlDialogBase.h"
#include "ui/widgets/DrawTransparent.h"
#include "ui/upload/UploadState.h"
#include "ui/messages/WindowMessages.h"

using namespace platform;

namespace {

// The first snprintf only measures; the string then gets room for the terminator, is written, and
// is trimmed to the measured length. Example: Printf("fps=%i", 30) measures 6, allocates 7 and
// returns "fps=30".
template <class... Args>
std::string Printf(const char* format, Args... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, args...);
  text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return text;
}

void LogEntry(const char* method) { Log(LOG_INFO, method); }
void LogAs(const char* method, const std::string& text) { Log(LOG_INFO, std::string(method) + ": " + text); }

// Reinterprets the value for %u, so -1 prints as 4294967295 where unsigned is 32 bits.
unsigned U(int value) { return static_cast<unsigned>(value); }

// Component failures end the operation with a log line instead of leaving the handler.
template <class F>
void Guarded(const char* method, F&& body) {
  // Only DispatchException is caught; any other exception still leaves the handler.
  try {
    body();
  } catch (const DispatchException& e) {
    LogAs(method, std::string("Caught component error: ") + e.what());
  }
}

// One row per button: its command, the three button bitmap ids, the caption bitmap id and the
// caption's x shift.
struct ButtonLayout {
  int command;
  int normal, selected, focus;
  int caption;
  int captionOffset;  // caption x relative to the button's left edge
};

// The row order must match the button and caption arrays in OnCreate and OnPaint, which are
// indexed in parallel with it.
constexpr std::array<ButtonLayout, 4> kButtons{{
    {CRecordingControls::IDC_RECORD, 154, 176, 171, 166, -6},
    {CRecordingControls::IDC_PAUSE, 163, 178, 174, 168, -3},
    {CRecordingControls::IDC_MOVIE_DONE, 164, 177, 172, 169, -2},
    {CRecordingControls::IDC_START_OVER, 157, 179, 173, 170, +1},
}};
// Buttons start at x 50 with 12 pixels between them; captions are drawn at y 35, below buttons
// placed at y 5.
constexpr int kFirstButtonLeft = 50;
constexpr int kButtonGap = 12;
constexpr int kButtonTop = 5;
constexpr int kCaptionTop = 35;

}  // namespace

CRecordingControls::CRecordingControls() = default;

// Each running worker is blocked in the record call; stopping the recorder lets that call return
// so JoinAll can finish.
CRecordingControls::~CRecordingControls() {
  // The drivers may be gone by now (they belong to the main dialog): stop through the objects the
  // workers hold.
  for (const RecordCall& call : m_recordCalls)
    if (call.recorder && m_workers.IsRunning(call.worker)) {
      std::vector<Variant> none;
      Variant ignored;
      // Dispatch id 7 is the recorder's Stop, called directly on the object the worker keeps
      // alive.
      call.recorder->Invoke(7, DispatchKind::Method, none, ignored);
    }
  m_workers.JoinAll();
}

// Any id other than the three listed, IDC_RECORD included, yields the record button.
CMediaButton& CRecordingControls::Button(int commandId) {
  switch (commandId) {
    case IDC_PAUSE: return m_pause;
    case IDC_MOVIE_DONE: return m_movieDone;
    case IDC_START_OVER: return m_startOver;
    default: return m_record;
  }
}

std::string CRecordingControls::MoviePath() const {
  // A null job number gives the file name ".fbr" in the data folder.
  std::string path = GetDataFolder() + "/" + (m_pJobNumber ? *m_pJobNumber : std::string()) + ".fbr";
  // The path is capped at 260 characters.
  if (path.size() > 260) path.resize(260);
  return path;
}

// The window's size placed at the origin, which is the extent the paint surface must have.
Rect CRecordingControls::ClientRect() const {
  const Rect window = GetWindowRect();
  return Rect{0, 0, window.Width(), window.Height()};
}

// --- Creation, layout and painting ---

int CRecordingControls::OnCreate() {
  // Filled in kButtons order so index i pairs each button with its layout row and caption.
  const std::array<CMediaButton*, 4> buttons{&m_record, &m_pause, &m_movieDone, &m_startOver};
  const std::array<CBLBitmap*, 4> captions{&m_recordCaption, &m_pauseCaption, &m_movieDoneCaption, &m_startOverCaption};
  int left = kFirstButtonLeft;
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    const ButtonLayout& layout = kButtons[i];
    CMediaButton& button = *buttons[i];
    button.LoadBitmaps(layout.normal, layout.selected, layout.focus);
    const Size size = button.NormalBitmap().GetSize();
    // Returning -1 fails the window's creation when any child button cannot be made.
    if (!button.Create(CreateParams{"", Rect{left, kButtonTop, left + size.cx, kButtonTop + size.cy}, this,
                                    layout.command, true, true}))
      return -1;
    captions[i]->LoadBitmap(layout.caption);
    // White is made transparent so the caption blends with the white paint surface.
    captions[i]->SetTransparentColor(RGB(255, 255, 255));
    // Each button starts after the previous one's bitmap width plus the gap; with 40-pixel bitmaps
    // the second starts at 50 + 40 + 12 = 102.
    left += size.cx + kButtonGap;
  }
  if (!m_timeDisplay.Create(CreateParams{"", Rect{4, 8, 4 + 55, 8 + 16}, this, IDC_TIME_DISPLAY, true, true}))
    return -1;
  m_timeDisplay.SetSeconds(-1);
  // Starting at -5 makes OnTimer tick five times before the display appears at 0, leaving room for
  // the countdown.
  m_seconds = -5;
  // Only Record is enabled until a recording starts.
  ShowButtons(true, false, false, false);

  // Each button command runs inside Guarded, so a component failure ends that action with a log
  // line.
  MapCommand(IDC_RECORD, [this] { Guarded("CRecordingControls::onRecord", [this] { onRecord(); }); });
  MapCommand(IDC_PAUSE, [this] { Guarded("CRecordingControls::onPause", [this] { onPause(); }); });
  MapCommand(IDC_MOVIE_DONE, [this] { Guarded("CRecordingControls::onMovieCompleted", [this] { onMovieCompleted(); }); });
  MapCommand(IDC_START_OVER, [this] { Guarded("CRecordingControls::onStartOver", [this] { onStartOver(); }); });
  // The time check is not guarded; it only shows a page and makes no component call.
  MapCommand(ID_MOVIE_TIME_CHECK, [this] { onMovieTimeCheck(); });
  MapCommand(ID_RECORDING_FAILED, [this] { Guarded("CRecordingControls::onRecordingFailed", [this] { onRecordingFailed(); }); });
  return 0;
}

void CRecordingControls::OnSize(int, int) {
  // The bar is 188 pixels wide and as tall as the record bitmap plus 40 for the captions.
  const int height = m_record.NormalBitmap().Height() + 40;
  const Rect wanted{m_left, 3, m_left + 188, 3 + height};
  // Moving only when the rect differs stops the size message the move itself sends from moving
  // again.
  if (GetWindowRect() != wanted) MoveWindow(wanted);
  // The rect compared equals the 55 by 16 display placed at 4, 8.
  if (m_timeDisplay.IsCreated() && m_timeDisplay.GetWindowRect() != Rect{4, 8, 59, 24}) m_timeDisplay.MoveWindow(4, 8, 55, 16);
}

void CRecordingControls::PaintBackground() {
  const Rect client = ClientRect();
  // The surface is rebuilt only when its size no longer matches the client area.
  if (m_surface.Width() != client.right || m_surface.Height() != client.bottom)
    m_surface = Bitmap(client.right, client.bottom, false, RGB(255, 255, 255));
  DeviceContext dc;
  dc.SelectObject(&m_surface);
  dc.Rectangle(client);
}

void CRecordingControls::OnPaint() {
  const Rect client = ClientRect();
  // A surface of the wrong size is rebuilt before the captions are drawn onto it.
  if (m_surface.Width() != client.right || m_surface.Height() != client.bottom) PaintBackground();
  DeviceContext dc;
  dc.SelectObject(&m_surface);
  const std::array<std::pair<CMediaButton*, CBLBitmap*>, 4> items{{{&m_record, &m_recordCaption},
                                                                   {&m_pause, &m_pauseCaption},
                                                                   {&m_movieDone, &m_movieDoneCaption},
                                                                   {&m_startOver, &m_startOverCaption}}};
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int left = items[i].first->GetWindowRect().left;
    // A caption is placed from its button's left edge; a record button at x 50 with offset -6 puts
    // its caption at x 44.
    DrawTransparent(dc, *items[i].second, left + kButtons[i].captionOffset, kCaptionTop);
  }
}

LRESULT CRecordingControls::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The background surface is refreshed before default handling on each erase.
  if (message == WM_ERASEBKGND) {
    PaintBackground();
    return Window::WindowProc(message, wParam, lParam);
  }
  return Window::WindowProc(message, wParam, lParam);
}

void CRecordingControls::OnDestroy() {
  // Stopping the tick first keeps timer messages from arriving during teardown.
  KillTimer(kTickTimer);
  // A worker still in the record call would block JoinAll, so the recorder is stopped first.
  if (!m_workers.AllEnded() && m_pDorodizu) Guarded("CRecordingControls::OnDestroy", [this] { m_pDorodizu->Stop(); });
  m_workers.JoinAll();
  m_recordCalls.clear();
  m_pCountdown.reset();
}

void CRecordingControls::ShowButtons(bool record, bool pause, bool done, bool startOver) {
  m_record.EnableWindow(record);
  m_pause.EnableWindow(pause);
  m_movieDone.EnableWindow(done);
  m_startOver.EnableWindow(startOver);
}

// --- Ticks ---

void CRecordingControls::OnTimer(UINT_PTR id) {
  // Other timer ids are ignored here.
  if (id != kTickTimer) return;
  ++m_seconds;
  // Negative counts are the lead-in ticks; the display is shown once, on the first tick that
  // reaches 0.
  if (m_seconds >= 0) {
    if (!m_timerShown) {
      m_timerShown = true;
      m_timeDisplay.ShowWindow(SW_SHOW);
    }
    m_timeDisplay.SetSeconds(m_seconds);
    m_timeDisplay.Invalidate();
    m_timeDisplay.UpdateWindow();
  }
  // The check is posted again each tick until onMovieTimeCheck sets m_timeCheck to 0; zero or less
  // disables it.
  if (m_timeCheck > 0 && m_seconds >= m_timeCheck) PostMessage(WM_COMMAND, MAKEWPARAM(ID_MOVIE_TIME_CHECK, 0), 0);
}

// --- The buttons ---

void CRecordingControls::WaitForDiagLogUpload() {
  // The diagnostic copy of the log should be on its way before the recorder takes the machine.
  // The worker only posts to the dialog, but the wait serves sent messages anyway, so a worker
  // that ever sends to a window of this thread cannot lock the bar up.
  UploadState& uploads = UploadState::Instance();
  // The wait lasts at most two seconds, after which recording goes ahead whether or not the upload
  // finished.
  if (uploads.IsRunning(UploadState::Worker::DiagLog))
    uploads.WaitFor(UploadState::Worker::DiagLog, std::chrono::milliseconds(2000));
}

void CRecordingControls::onRecord() {
  LogEntry("CRecordingControls::onRecord");
  m_timeDisplay.StopBlinking();
  if (GetOrvellApp().m_config.UploadDiagLogs) WaitForDiagLogUpload();

  bool resumed = false;
  // An existing recording is only resumed when paused; no new worker or parameters are set up.
  if (m_pDorodizu->GetRecordingInProgress()) {
    resumed = true;
    if (m_pDorodizu->GetPaused()) {
      m_pDorodizu->SetPaused(false);
      SetTimer(kTickTimer, 1000);
      m_state = kRecording;
    }
  } else {
    // The countdown is created once and reused by later recordings.
    if (!m_pCountdown) m_pCountdown = std::make_unique<CCountdownTimer>(this, Rect{5, 5, 45, 45});
    m_timerShown = false;
    m_timeDisplay.ShowWindow(SW_HIDE);
    m_pCountdown->Start();
    // Parameters are set and the worker started after the countdown begins.
    SetRecordingParameters();
    m_timeDisplay.SetSeconds(0);
    m_timeDisplay.Invalidate();
    m_timeDisplay.UpdateWindow();
  }
  // The parent gets the address of m_state, so it reads the current value whenever it handles the
  // message.
  if (Window* parent = GetParent()) parent->PostMessage(WM_UPDATE_STATUS, 0, reinterpret_cast<LPARAM>(&m_state));
  ShowButtons(false, true, true, true);
  // A resume sends start.pl and a fresh start sends restart.pl.
  NotifyPhone(resumed ? "start.pl" : "restart.pl");
}

bool CRecordingControls::FrameRateValid() const {
  const int fps = GetOrvellApp().m_config.FPS;
  // Frame rates from 1 to 99 inclusive are accepted.
  return fps >= 1 && fps <= 99;
}

void CRecordingControls::SetRecordingParameters() {
  const char* const self = "CRecordingControls::SetRecordingParameters";
  LogEntry(self);
  COrvellAppBase& app = GetOrvellApp();
  const CAppConfig& config = app.m_config;
  const CFBDorodizu& recorder = *m_pDorodizu;
  const std::string path = MoviePath();

  // Sound settings go to the recorder before the output file and mode.
  recorder.SetCompressSound(config.CompressSound);
  recorder.SetSoundFormat(config.SoundFormat);
  recorder.SetOption83(false);
  LogAs(self, Printf("compressSound=%i", config.CompressSound ? 1 : 0));
  LogAs(self, Printf("soundFormat=%i", config.SoundFormat));

  recorder.SetOutputFile(path);
  // The file name is read back so later log lines use the name the component reports.
  m_movieFile = recorder.GetOutputFile();
  // The previous movie's write error and kept byte count are cleared for the new recording.
  m_movieWriteError.clear();
  m_movieBytesKept = 0;
  LogAs(self, m_movieFile);

  recorder.SetOption24(false);
  recorder.SetRecordMode(config.RecordMode);
  // The compatibility mode is only set for record mode 0.
  if (config.RecordMode == 0) recorder.SetCompatibilityMode(config.CompatibilityMode);

  // An invalid rate ends setup here with no worker and no tick timer started.
  if (!FrameRateValid()) {
    app.MessageBoxExcl("Invalid FPS argument.");
    m_state = kStopped;
    return;
  }
  recorder.SetFrameRate(static_cast<float>(config.FPS));

  // Sound is never recorded in phone mode, whatever the configuration says.
  const bool recordSound = config.RecordSound && !app.m_phoneMode;
  recorder.SetRecordSound(recordSound);
  LogAs(self, Printf("recordSound=%i", recordSound ? 1 : 0));

  const bool vista = app.m_osMajorVersion >= 6;
  if (config.TestMic) {
    LogAs(self, Printf("testMic IsVista: %i", vista ? 1 : 0));
    LogAs(self, Printf("theApp.m_SelectedDeviceMic.nWaveInDevice: %i theApp.m_SelectedDeviceMic.lineId: %i",
                       app.m_SelectedDeviceMic.nWaveInDevice, static_cast<int>(app.m_SelectedDeviceMic.lineId)));
    // This setting may be replaced by ChooseSoundSource below.
    recorder.SetCurrentSoundSource(static_cast<int>(app.m_SelectedDeviceMic.lineId));
  }

  // Logging runs first because on the non-Vista path it selects each device in turn, and
  // ChooseSoundSource then selects the microphone's device last.
  LogSoundConfiguration();
  ChooseSoundSource();

  // The worker blocks in the record call; the one-second tick then counts the movie on the UI
  // thread.
  StartRecordWorker();
  m_state = kRecording;
  if (Window* parent = GetParent()) parent->PostMessage(WM_UPDATE_STATUS, 0, reinterpret_cast<LPARAM>(&m_state));
  SetTimer(kTickTimer, 1000);
}

void CRecordingControls::LogSoundConfiguration() {
  const char* const self = "CRecordingControls::SetRecordingParameters";
  const CFBDorodizu& recorder = *m_pDorodizu;
  const bool vista = GetOrvellApp().m_osMajorVersion >= 6;

  // Every line here is tagged with SetRecordingParameters, its caller.
  LogAs(self, Printf("FBDorodizu Default Sound Device: %u", U(recorder.GetDefaultSoundDevice())));
  LogAs(self, Printf("FBDorodizu Current Sound Device (before setting; may not be valid on Vista): %u",
                     U(recorder.GetCurrentSoundDevice())));
  LogAs(self, Printf("FBDorodizu Current Sound Source (before setting; may not be valid on Vista): %u",
                     U(recorder.GetCurrentSoundSource())));
  if (!vista) {
    LogAs(self, Printf("FBDorodizu current non-Vista sound source (duplicate of previous log entry): %u",
                       U(recorder.GetCurrentSoundSource())));
  } else {
    LogAs(self, Printf("FBDorodizu current Vista sound source: %u", U(recorder.GetVistaCurrentSoundSource())));
    LogAs(self, Printf("FBDorodizu current Vista sound source name: %s", recorder.GetVistaCurrentSourceName().c_str()));
  }

  if (vista) {
    const int count = recorder.GetVistaSoundSourceCount();
    LogAs(self, Printf("FBDorodizu Vista Sound Sources Count: %u", U(count)));
    for (int i = 0; i < count; ++i) {
      const auto source = recorder.GetVistaSoundSource(i);
      LogAs(self, Printf("FBDorodizu Vista Sound source details for source index %u: Device Name: %s, Source Name: "
                         "%s, Source Full Name: %s, Wave ID: %u Comp Type: %x",
                         U(i), source.deviceName.c_str(), source.sourceName.c_str(), source.fullName.c_str(),
                         U(source.waveId), U(source.componentType)));
    }
  } else {
    const int devices = recorder.GetSoundDeviceCount();
    LogAs(self, Printf("FBDorodizu Sound Devices Count: %u", U(devices)));
    for (int d = 0; d < devices; ++d) {
      std::string name;
      int deviceId = 0;
      recorder.GetSoundDevice(d, name, deviceId);
      LogAs(self, Printf("FBDorodizu Device Index: %u Name: %s, Device ID: %u", U(d), name.c_str(), U(deviceId)));
      // Selecting each device is needed to read its source info, and leaves the last device
      // selected.
      recorder.SelectSoundDevice(d);
      const auto info = recorder.GetSoundSourceInfo();
      LogAs(self, Printf("FBDorodizu Sound Source current info for device index %u: Sel Index:%u Mic Index:%u Mixer "
                         "Index:%u",
                         U(d), U(info.selectorIndex), U(info.micIndex), U(info.mixerIndex)));
      const int sources = recorder.GetSoundSourceCount();
      LogAs(self, Printf("FBDorodizu Sound sources count: %u", U(sources)));
      LogAs(self, Printf("FBDorodizu current sound source for device index %u: %u", U(d), U(recorder.GetCurrentSoundSource())));
      for (int s = 0; s < sources; ++s) {
        const auto source = recorder.GetSoundSource(s);
        LogAs(self, Printf("FBDorodizu Sound source details for device index %u & source index %u: Line ID: %u Mux "
                           "ID: %u Mute ID: %u Vol ID: %u Comp Type: %x",
                           U(d), U(s), U(source.lineId), U(source.muxId), U(source.muteId), U(source.volumeId),
                           U(source.componentType)));
      }
    }
  }

  // On Vista (major OS version 6 or higher), recording PC sounds is switched off when it is on;
  // the rest of this method only logs.
  if (vista) {
    const bool pcSounds = recorder.GetRecordPCSounds();
    LogAs(self, Printf("FBDorodizu Vista record PC sounds current setting: %s", pcSounds ? "true" : "false"));
    if (pcSounds) {
      recorder.SetRecordPCSounds(false);
      LogAs(self, "FBDorodizu Vista record PC sounds set to false");
      LogAs(self, Printf("FBDorodizu Vista record PC sounds current setting (after changing): %s",
                         recorder.GetRecordPCSounds() ? "true" : "false"));
    }
  }
}

void CRecordingControls::ChooseSoundSource() {
  const char* const self = "CRecordingControls::SetRecordingParameters";
  const CFBDorodizu& recorder = *m_pDorodizu;
  const COrvellAppBase& app = GetOrvellApp();
  const DeviceMic mic = app.m_SelectedDeviceMic;
  // -1 means no microphone device was chosen, so the recorder keeps its current source.
  if (mic.nWaveInDevice == -1) {
    LogAs(self, "Unable to set FBDorodizu sound device. nWaveInDevice = -1");
    return;
  }
  // On Vista the wave-in number serves as the source index directly.
  if (app.m_osMajorVersion >= 6) {
    LogAs(self, Printf("Setting Vista FBDorodizu Source ID to index: %u", U(mic.nWaveInDevice)));
    recorder.SetVistaCurrentSoundSource(mic.nWaveInDevice);
    LogAs(self, Printf("FBDorodizu Vista Current Sound Source index (after setting): %u",
                       U(recorder.GetVistaCurrentSoundSource())));
    return;
  }
  LogAs(self, Printf("Setting FBDorodizu Device ID to: %u", U(mic.nWaveInDevice)));
  recorder.SetCurrentSoundDevice(mic.nWaveInDevice);
  LogAs(self, Printf("FBDorodizu Current Sound Device (after setting): %u", U(recorder.GetCurrentSoundDevice())));
  // The device must be selected before its sources can be counted and read.
  recorder.SelectSoundDevice(mic.nWaveInDevice);
  const int sources = recorder.GetSoundSourceCount();
  for (int s = 0; s < sources; ++s) {
    // The source whose line id equals the microphone's is chosen; with sources of line ids 5 and 9
    // and a microphone line id of 9, index 1 is set.
    if (static_cast<std::uint32_t>(recorder.GetSoundSource(s).lineId) != mic.lineId) continue;
    LogAs(self, Printf("Setting FBDorodizu Source index to: %u", U(s)));
    recorder.SetCurrentSoundSource(s);
    LogAs(self, Printf("FBDorodizu Current Sound Source index (after setting): %u", U(recorder.GetCurrentSoundSource())));
    return;
  }
  // With no match the recorder keeps its current source.
  LogAs(self, Printf("Unable to find Mic Line ID %u for device number %u of FBDorodizu", static_cast<unsigned>(mic.lineId),
                     U(mic.nWaveInDevice)));
}

// The same choice as ChooseSoundSource, without log lines, used by the audio test.
void CRecordingControls::ChooseSoundSourceQuietly() {
  const CFBDorodizu& recorder = *m_pDorodizu;
  const COrvellAppBase& app = GetOrvellApp();
  const DeviceMic mic = app.m_SelectedDeviceMic;
  if (mic.nWaveInDevice == -1) return;
  if (app.m_osMajorVersion >= 6) {
    recorder.SetVistaCurrentSoundSource(mic.nWaveInDevice);
    return;
  }
  recorder.SetCurrentSoundDevice(mic.nWaveInDevice);
  recorder.SelectSoundDevice(mic.nWaveInDevice);
  const int sources = recorder.GetSoundSourceCount();
  for (int s = 0; s < sources; ++s)
    if (static_cast<std::uint32_t>(recorder.GetSoundSource(s).lineId) == mic.lineId) {
      recorder.SetCurrentSoundSource(s);
      return;
    }
}

void CRecordingControls::onPause() {
  LogEntry("CRecordingControls::onPause");
  // The phone is told before the recorder pauses.
  NotifyPhone("stop.pl");
  m_pDorodizu->SetPaused(true);
  m_state = kPaused;
  KillTimer(kTickTimer);
  // Record (to resume), Movie Done and Start Over stay enabled while paused.
  ShowButtons(true, false, true, true);
  m_timeDisplay.StartBlinking();
}

void CRecordingControls::onMovieCompleted() {
  LogEntry("CRecordingControls::onMovieCompleted");
  // The movie is paused while the question pages are shown, so a "no" answer leaves it paused and
  // resumable.
  onPause();
  m_timeDisplay.StartBlinking();

  // A movie shorter than the minimum asks page 130; a longer one asks page 211.
  if (m_seconds < m_minMovieTime) {
    const INT_PTR result = ShowQuestionPage(130);
    // A reported problem stops the recording, tells the phone and quits the program without
    // posting completion.
    if (result == CHtmlDialogBase::kProblemReported) {
      m_pDorodizu->Stop();
      LogAs("CRecordingControls::onMovieCompleted", "Stop!");
      m_state = kStopped;
      NotifyPhone("stop.pl");
      NotifyPhone("complete.pl");
      m_timeDisplay.StopBlinking();
      Desktop::Instance().PostQuitMessage(0);
      return;
    }
    // Cancel keeps the movie paused; any other answer goes on to finish it.
    if (result == IDCANCEL) return;
  } else if (ShowQuestionPage(211) == IDNO) {
    return;
  }

  // From here the movie is final: the recorder stops and every button is disabled.
  m_timeDisplay.StopBlinking();
  m_pDorodizu->Stop();
  LogAs("CRecordingControls::onMovieCompleted", "Stop!");
  m_state = kStopped;
  NotifyPhone("stop.pl");
  NotifyPhone("complete.pl");

  // Logged after Stop so the file's length and checksum reflect the finished movie.
  LogMovieLengthAndChecksum();
  if (!m_movieWriteError.empty())
    LogAs("CRecordingControls::onMovieCompleted",
          Printf("The movie is incomplete: %s; %lld bytes kept", m_movieWriteError.c_str(),
                 static_cast<long long>(m_movieBytesKept)));

  if (Window* parent = GetParent()) parent->PostMessage(WM_MOVIE_COMPLETE);
  ShowButtons(false, false, false, false);
}

void CRecordingControls::LogMovieLengthAndChecksum() {
  const char* const self = "CRecordingControls::onMovieCompleted";
  std::string name;
  try {
    // The component's file name is used, as the file actually written.
    name = m_pDorodizu->GetOutputFile();
  } catch (const DispatchException& e) {
    LogAs(self, std::string("Caught file error: the movie file name cannot be read: ") + e.what());
    return;
  }
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    LogAs(self, "Caught file error: " + name + " cannot be opened: " + std::strerror(errno));
    return;
  }
  std::error_code ec;
  const auto length = std::filesystem::file_size(name, ec);
  Log(LOG_INFO, "file name: " + name);
  // A size error logs 0; the size is cut to 32 bits and printed as a signed int.
  Log(LOG_INFO, Printf("file length: %i", static_cast<int>(static_cast<std::uint32_t>(ec ? 0 : length))));

  // The checksum is the byte sum modulo 2^32; bytes 0xFF and 0x01 sum to 256.
  std::uint32_t sum = 0;
  std::array<char, 4096> block{};
  for (;;) {
    file.read(block.data(), block.size());
    const std::streamsize got = file.gcount();
    if (got <= 0) break;
    for (std::streamsize i = 0; i < got; ++i) sum += static_cast<unsigned char>(block[static_cast<std::size_t>(i)]);
    // A short read at end of file ends the loop after its bytes are summed.
    if (!file) break;
  }
  // bad() separates a read error from reaching end of file, which is the normal way out.
  if (file.bad()) {
    LogAs(self, "Caught file error: " + name + " cannot be read");
    return;
  }
  Log(LOG_INFO, Printf("file checksum: %i", static_cast<std::int32_t>(sum)));
}

void CRecordingControls::onRecordingFailed() {
  const char* const self = "CRecordingControls::onRecordingFailed";
  LogEntry(self);
  const std::string error = m_pDorodizu->GetWriteError();
  // An empty error means the record call ended for another reason, and nothing is changed.
  if (error.empty()) return;  // ended for another reason: nothing was lost
  m_movieWriteError = error;
  m_movieBytesKept = m_pDorodizu->GetBytesKept();
  KillTimer(kTickTimer);
  // Paused state with the tick stopped keeps the count at the length actually recorded.
  m_state = kPaused;
  LogAs(self, Printf("Error: the movie %s could not be written: %s; %lld bytes kept", m_movieFile.c_str(),
                     error.c_str(), static_cast<long long>(m_movieBytesKept)));
  // Only Movie Done stays enabled, so the kept part can still be sent.
  ShowButtons(false, false, true, false);
  GetOrvellApp().MessageBoxExcl("The recording could not be saved completely (" + error +
                                ").\n\nWhat was recorded until then is kept. Click Movie Done to send it.");
}

void CRecordingControls::onStartOver() {
  LogEntry("CRecordingControls::onStartOver");
  // Anything other than yes on page 216 leaves the movie as it is.
  if (ShowQuestionPage(216) != IDYES) return;
  ResetTimer();
  m_timeDisplay.StopBlinking();
  std::error_code ec;
  // Removal errors are ignored; a missing file is fine.
  std::filesystem::remove(MoviePath(), ec);
  ShowQuestionPage(217);
  ShowButtons(true, false, false, false);
  NotifyPhone("stop.pl");
  NotifyPhone("restart.pl");
}

void CRecordingControls::ResetTimer() {
  LogEntry("CRecordingControls::ResetTimer");
  KillTimer(kTickTimer);
  m_pDorodizu->Stop();
  m_timeDisplay.SetSeconds(-1);
  m_timeDisplay.Invalidate();
  m_timeDisplay.UpdateWindow();
  m_seconds = -5;
  // The -5 start and the restored time check give the next recording the same lead-in and check as
  // the first.
  m_timeCheck = m_timeCheckInitial;
}

void CRecordingControls::onMovieTimeCheck() {
  LogEntry("CRecordingControls::onMovieTimeCheck");
  // Zeroing stops OnTimer from posting the check again.
  m_timeCheck = 0;
  ShowQuestionPage(210);
}

// --- The audio test ---

void CRecordingControls::StartAudioTestRecording(Window* notifyWnd) {
  LogEntry("CRecordingControls::StartAudioTestRecording");
  COrvellAppBase& app = GetOrvellApp();
  const CAppConfig& config = app.m_config;
  std::uint32_t random = 0;
  // Eight hex digits from a random 32-bit value give each test its own file; if the random source
  // fails, a fixed name is used.
  const std::string name = CryptoRandom(std::as_writable_bytes(std::span(&random, 1)))
                               ? Printf("AudioTest%08.8x.fbr", random)
                               : std::string("AudioTest.fbr");
  m_audioTestFile = GetDataFolder() + "/" + name;

  const CFBDorodizu& recorder = *m_pDorodizu;
  recorder.SetCompressSound(config.CompressSound);
  recorder.SetSoundFormat(config.SoundFormat);
  recorder.SetOption83(false);
  recorder.SetOutputFile(m_audioTestFile);
  recorder.SetOption24(false);
  recorder.SetRecordMode(config.RecordMode);
  // The movie settings are repeated so the test records as a movie would, except sound is always
  // on.
  if (config.RecordMode == 0) recorder.SetCompatibilityMode(config.CompatibilityMode);
  if (!FrameRateValid()) {
    app.MessageBoxExcl("Invalid FPS argument.");
    m_state = kStopped;
    return;
  }
  recorder.SetFrameRate(static_cast<float>(config.FPS));
  recorder.SetRecordSound(true);
  ChooseSoundSourceQuietly();

  // The worker reads this atomically; a window here makes it post ID_AUDIO_TEST_RECORDED there
  // instead of any failure to the bar.
  m_pNotifyWnd = notifyWnd ? notifyWnd->Handle() : kNoWindow;
  StartRecordWorker();
}

void CRecordingControls::PlayAudioTestRecording() {
  m_pPlayer->SetFile(m_audioTestFile);
  Application* application = Application::Current();
  auto video = std::make_unique<StaticText>();
  // The player needs a window handle, so a hidden 200 by 200 static window under the main window
  // receives its video.
  video->Create(CreateParams{"", Rect{0, 0, 200, 200}, application ? application->MainWindow() : nullptr,
                             IDC_VIDEO_WINDOW, true, true});
  video->ShowWindow(SW_HIDE);
  m_pVideoWnd = std::move(video);
  // The handle is passed as a 64-bit integer, the type the player's method takes.
  m_pPlayer->SetVideoWindow(static_cast<std::int64_t>(m_pVideoWnd->Handle()));
  m_pPlayer->Open();
  m_pPlayer->Play();
  m_playing = true;
}

void CRecordingControls::StopAudioTestPlayback() {
  // Stop is only sent when Play was started through this object.
  if (m_playing) m_pPlayer->Stop();
  if (m_pVideoWnd) {
    m_pVideoWnd->ShowWindow(SW_MINIMIZE);
    m_pVideoWnd->DestroyWindow();
    m_pVideoWnd.reset();
  }
  m_playing = false;
}

// --- The record worker ---

void CRecordingControls::StartRecordWorker() {
  // Ended workers are joined and their records dropped, so m_recordCalls holds only running calls.
  m_workers.JoinEnded();
  std::erase_if(m_recordCalls, [this](const RecordCall& call) { return !m_workers.IsRunning(call.worker); });
  // The worker keeps its own reference to the recorder object, which the destructor uses to stop
  // it.
  std::shared_ptr<DispatchObject> recorder = m_pDorodizu->Object();
  const WindowHandle panel = Handle();
  // The panel handle is captured so the worker can post back without touching the window object;
  // the stop token is not used.
  const auto worker = m_workers.Start([this, recorder, panel](std::stop_token) { RecordThreadProc(recorder, panel); });
  m_recordCalls.push_back(RecordCall{worker, std::move(recorder)});
}

// The worker holds the recorder object itself, so that the object outlives its driver while the
// record call runs; the call's result is of no interest.
void CRecordingControls::RecordThreadProc(const std::shared_ptr<DispatchObject>& recorder, WindowHandle panel) {
  bool recorded = true;
  if (recorder) {
    std::vector<Variant> none;
    Variant result;
    recorder->Invoke(6, DispatchKind::Method, none, result);  // returns when the recording ends
    // Only an explicit false result counts as a failure; a missing or non-bool result counts as
    // recorded.
    recorded = !std::holds_alternative<bool>(result) || std::get<bool>(result);
  }
  const WindowHandle notify = m_pNotifyWnd.load();
  // Results are posted rather than handled here because this runs on the worker thread.
  if (notify != kNoWindow)
    Desktop::Instance().Post(notify, WM_COMMAND, MAKEWPARAM(ID_AUDIO_TEST_RECORDED, 0), 0);
  else if (!recorded)
    Desktop::Instance().Post(panel, WM_COMMAND, MAKEWPARAM(ID_RECORDING_FAILED, 0), 0);
}

// --- Dialogs and phone mode ---

INT_PTR CRecordingControls::ShowQuestionPage(int pageId) {
  CHtmlDialogBase dialog(pageId, this);
  // Blocks until the page closes and returns the page's result.
  return dialog.DoModal();
}

void CRecordingControls::SendPhoneNotification(const std::string& script) { GetOrvellApp().TVRRequest(script); }

void CRecordingControls::NotifyPhone(const char* script) {
  // Phone scripts are only sent in phone mode.
  if (GetOrvellApp().m_phoneMode) SendPhoneNotification(script);
}
