/*
 * Runs one recording-level check for a microphone. StartSampling opens the microphone's mixer
 * through amdInitialize, reads the line's volume range, places the upside-down slider and creates
 * the TSoundInputLevel sampler. The capture side sends WM_UPDATE_PEAK to the window stored in
 * g_hSoundDlg, and OnUpdatePeak turns each measured level into a count, a slider step and a new
 * volume. hMixer is closed and cleared by StopSampling, by amdUninitialize from OnDestroy, by the
 * destructor, or by a repeated amdInitialize.
 */
#include "sound/CSoundOptionsDlg.h"

#include <algorithm>
#include <atomic>

#include "app/config/CAppConfig.h"
#include "platform/audio/AudioSystem.h"
#include "platform/framework/ProgressBar.h"
#include "platform/framework/Slider.h"
#include "sound/SoundText.h"
#include "sound/TSoundDorodizu.h"
#include "sound/TSoundInputLevel.h"
#include "ui/messages/WindowMessages.h"

using namespace platform;

namespace {

// The dialog of the check under way, for the capture callback.
std::atomic<WindowHandle> g_hSoundDlg{kNoWindow};

}  // namespace

CSoundOptionsDlg::CSoundOptionsDlg(Window* owner, const CAppConfig& config)
    : Dialog(MakeTemplate()), m_owner(owner), m_config(config) {
  // Every WM_UPDATE_PEAK goes to OnUpdatePeak, which does nothing while the dialog has no sampler.
  MapMessage(WM_UPDATE_PEAK, [this](WPARAM, LPARAM) { return OnUpdatePeak(); });
}

CSoundOptionsDlg::~CSoundOptionsDlg() {
  // The sampler goes first, while the window can still take a hand-over that is under way.
  m_sampler.reset();
  if (hMixer != kNoMixer) {
    Audio().MixerClose(hMixer);
    hMixer = kNoMixer;
  }
  if (IsCreated()) {
    WindowHandle mine = Handle();
    // Clears the shared handle only if it still names this dialog, so a handle registered by a
    // later dialog is left in place.
    g_hSoundDlg.compare_exchange_strong(mine, kNoWindow);
  }
}

DialogTemplate CSoundOptionsDlg::MakeTemplate() {
  DialogTemplate t;
  t.id = kTemplateId;
  t.caption = "Recording level";
  t.rect = Rect{0, 0, 90, 220};
  t.visible = false;
  t.controls.push_back(ControlTemplate{ControlKind::Slider, IDC_SLIDER_LEVEL, "", Rect{10, 10, 40, 200}});
  t.controls.push_back(ControlTemplate{ControlKind::Progress, IDC_PROGRESS_LEVEL, "", Rect{50, 10, 80, 200}});
  return t;
}

WindowHandle CSoundOptionsDlg::PeakWindow() { return g_hSoundDlg.load(); }

bool CSoundOptionsDlg::OnInitDialog() { return true; }

void CSoundOptionsDlg::OnDestroy() { amdUninitialize(); }

bool CSoundOptionsDlg::SoundLevelSet() const { return m_sampler && m_sampler->SoundLevelSet; }

// Returns false only when the wave-in device cannot be opened, and by then the shared window
// handle is already set. If the mixer cannot be opened, it returns true with the slider disabled
// and no sampler, so SoundLevelSet stays false. Clearing m_bDonePosted lets each new check post
// completion once.
bool CSoundOptionsDlg::StartSampling(DeviceMic mic) {
  static const char* const kName = "CSoundOptionsDlg::StartSampling";
  LogSound(kName, SoundText("nWaveInDevice = %i", mic.nWaveInDevice));
  m_bDonePosted = false;
  g_hSoundDlg = Handle();
  m_nWaveInDevice = mic.nWaveInDevice;
  if (TSoundDorodizu::GetWaveInDeviceID(mic.nWaveInDevice) < 0) return false;

  m_dwLineId = mic.lineId;
  // Used when the real range is unknown: a range of 0 to 65535 and control id -1, so the slider
  // still has a range to step through.
  const auto useDefaults = [this] {
    m_dwMinimum = 0;
    m_dwMaximum = 65535;
    m_dwVolumeControlID = -1;
  };
  if (mic.hasVolume) {
    std::uint32_t minimum = 0, maximum = 0, value = 0, controlId = 0;
    if (TSoundDorodizu::GetLineVolumeValue(minimum, maximum, mic.nWaveInDevice, mic.lineId, value, controlId)) {
      m_dwMinimum = static_cast<int>(minimum);
      m_dwMaximum = static_cast<int>(maximum);
      m_dwVolumeControlID = static_cast<int>(controlId);
    } else {
      useDefaults();
      LogSound(kName, "The volume of this microphone could not be read; setting usable default values.");
    }
  } else {
    useDefaults();
    LogSound(kName, "This microphone has no volume controls; setting usable default values.");
  }
  LogSound(kName, SoundText("m_dwMinimum: %u m_dwMaximum: %u m_dwVolumeControlID: %u",
                            static_cast<unsigned>(m_dwMinimum), static_cast<unsigned>(m_dwMaximum),
                            static_cast<unsigned>(m_dwVolumeControlID)));

  auto* slider = Control<Slider>(IDC_SLIDER_LEVEL);
  auto* progress = Control<ProgressBar>(IDC_PROGRESS_LEVEL);
  if (!amdInitialize(mic.nWaveInDevice)) {
    if (slider != nullptr) slider->EnableWindow(false);
    return true;
  }
  // Kept at 1 or more so the tick and step divisions never divide by zero; with a range of 0 to
  // 65535 and SampleCount 10, the step is 6553.
  const int sampleCount = std::max(m_config.SampleCount, 1);
  if (slider != nullptr) {
    slider->SetRange(m_dwMinimum, m_dwMaximum);
    slider->SetTicFreq((m_dwMaximum - m_dwMinimum) / sampleCount);
  }
  if (progress != nullptr) progress->SetRange(m_dwMinimum, m_dwMaximum);

  // The slider is inverted, so the starting level maps to the maximum minus that level: with a
  // range of 0 to 65535 and a level of 20000, the slider starts at 45535.
  std::uint32_t position =
      static_cast<std::uint32_t>(m_dwMaximum) - static_cast<std::uint32_t>(m_config.StartingRecordingLevel);
  if (position < static_cast<std::uint32_t>(m_dwMinimum)) position = static_cast<std::uint32_t>(m_dwMinimum);
  if (slider != nullptr) slider->SetPos(static_cast<int>(position));

  if (m_config.SetMicChecked) TSoundDorodizu::amdSetMicSelectValue(hMixer, m_dwLineId);
  // The volume is set to the range minimum here; the first below-threshold buffer then sets it
  // from the slider's position.
  if (mic.hasVolume) amdSetMasterVolumeValue(static_cast<std::uint32_t>(m_dwMinimum));
  if (!m_sampler) {
    // Narrow ranges are sampled ten times slower: with SampleCount 10, a range of 0 to 5 uses 10 ×
    // SampleInterval, while a range of 0 to 65535 uses SampleInterval.
    const int interval =
        m_dwMaximum - m_dwMinimum > m_config.SampleCount ? m_config.SampleInterval : 10 * m_config.SampleInterval;
    m_sampler = std::make_unique<TSoundInputLevel>(interval, mic.nWaveInDevice);
  }
  return true;
}

// Closes only the mixer; the sampler and the shared window handle stay until the dialog is
// destroyed.
void CSoundOptionsDlg::StopSampling() {
  LogSoundEntry("CSoundOptionsDlg::StopSampling");
  if (hMixer != kNoMixer) {
    Audio().MixerClose(hMixer);
    hMixer = kNoMixer;
  }
}

bool CSoundOptionsDlg::amdInitialize(int nWaveInDevice) {
  LogSoundEntry("CSoundOptionsDlg::amdInitialize");
  AudioSystem& audio = Audio();
  // With no mixer devices there is nothing to open. This counts as success and hMixer stays
  // kNoMixer, so later volume writes return false with a log line.
  if (audio.MixerGetNumDevs() == 0) return true;
  if (hMixer != kNoMixer) {  // a second check on this dialog: let the previous mixer go first
    audio.MixerClose(hMixer);
    hMixer = kNoMixer;
  }
  if (audio.MixerOpen(hMixer, static_cast<std::uint32_t>(nWaveInDevice), MixerOpenBy::WaveInDevice, Handle()) !=
      MMSYSERR_NOERROR) {
    hMixer = kNoMixer;
    return false;
  }
  // The capabilities of the mixer just opened: the wave-in device's number need not be its
  // mixer's.
  std::uint32_t mixerId = 0;
  MixerCaps caps;
  return audio.MixerGetId(hMixer, mixerId) == MMSYSERR_NOERROR &&
         audio.MixerGetDevCaps(mixerId, caps) == MMSYSERR_NOERROR;
}

bool CSoundOptionsDlg::amdUninitialize() {
  LogSoundEntry("CSoundOptionsDlg::amdUninitialize");
  if (hMixer == kNoMixer) return true;
  const bool closed = Audio().MixerClose(hMixer) == MMSYSERR_NOERROR;
  hMixer = kNoMixer;
  return closed;
}

// Writes DWVAL as the single value of the line's volume control. It fails without a mixer; a
// control id of 0 is treated as nothing to set and succeeds.
bool CSoundOptionsDlg::amdSetMasterVolumeValue(std::uint32_t dwVal) {
  static const char* const kName = "CSoundOptionsDlg::amdSetMasterVolumeValue";
  LogSoundEntry(kName);
  LogSound(kName, SoundText("dwVal: %i m_dwVolumeControlID: %i", static_cast<int>(dwVal), m_dwVolumeControlID));
  if (hMixer == kNoMixer) {
    LogSound(kName, "m_hMixer is NULL");
    return false;
  }
  if (m_dwVolumeControlID == 0) return true;
  if (Audio().MixerSetControlDetails(hMixer, static_cast<std::uint32_t>(m_dwVolumeControlID), 1, 0, {dwVal}) !=
      MMSYSERR_NOERROR) {
    LogSound(kName, "mixerSetControlDetails failed");
    return false;
  }
  return true;
}

LRESULT CSoundOptionsDlg::OnUpdatePeak() {
  static const char* const kName = "CSoundOptionsDlg::OnUpdatePeak";
  LogSoundEntry(kName);
  TSoundInputLevel* sampler = m_sampler.get();
  if (sampler == nullptr) return 0;  // the sampler is being stopped

  const int curLevel = sampler->curLevel;
  // levelCount is raised before the division, so the running average, taken over every level since
  // the sampler was created, never divides by zero.
  sampler->levelCount += 1;
  sampler->levelSum += curLevel;
  const int levelAvg = static_cast<int>(sampler->levelSum / sampler->levelCount);
  LogSound(kName, SoundText("levelCount: %i levelAvg: %i curLevel: %i thresholdCount: %i", sampler->levelCount,
                            levelAvg, curLevel, sampler->thresholdCount));

  auto* slider = Control<Slider>(IDC_SLIDER_LEVEL);
  auto* progress = Control<ProgressBar>(IDC_PROGRESS_LEVEL);
  if (progress != nullptr) progress->SetPos(curLevel);
  int p = slider != nullptr ? slider->GetPos() : m_dwMinimum;

  // The level counts as found only after ThresholdCount loud buffers in a row; any quieter buffer
  // resets the count to 0.
  if (curLevel >= m_config.Threshold) {
    sampler->thresholdCount += 1;
    if (sampler->thresholdCount >= m_config.ThresholdCount) sampler->SoundLevelSet = true;
  } else {
    sampler->thresholdCount = 0;
  }
  LogSound(kName, SoundText("thresholdCount: %i", sampler->thresholdCount));

  // Each buffer short of the level moves the slider one step down, which raises the volume: with a
  // range of 0 to 65535, SampleCount 10 and p = 45535, p becomes 38982 and the volume 26553. At
  // the bottom, which is full volume, an average of at least a positive Threshold2 also counts as
  // found.
  if (!sampler->SoundLevelSet) {
    p -= (m_dwMaximum - m_dwMinimum) / std::max(m_config.SampleCount, 1);
    if (p < m_dwMinimum) p = m_dwMinimum;
    if (slider != nullptr) slider->SetPos(p);
    amdSetMasterVolumeValue(static_cast<std::uint32_t>(m_dwMinimum + m_dwMaximum - p));
    if (p <= m_dwMinimum && m_config.Threshold2 > 0 && levelAvg >= m_config.Threshold2) sampler->SoundLevelSet = true;
  }
  // Completion is posted once per StartSampling, when the level is found or the slider reaches its
  // minimum; the flag is set even when there is no owner to receive it.
  if ((sampler->SoundLevelSet || p <= m_dwMinimum) && !m_bDonePosted) {
    if (m_owner != nullptr) m_owner->PostMessage(WM_TEST_COMPLETE);
    m_bDonePosted = true;
  }
  return 0;
}

void CSoundOptionsDlg::OnNMCustomdrawSliderLevel() { LogSoundEntry("CSoundOptionsDlg::OnNMCustomdrawSliderLevel"); }
