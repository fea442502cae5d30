/*
 * Simulates the audio port from a SoundHardware description, which fixes the mixer topology, the
 * device properties and the injected failures. The current control values live in m_controls, one
 * map per mixer keyed by control id. Open mixer and wave-in handles live in maps guarded by
 * m_mutex and drawn from one shared counter. Wave-in calls find the SimulatedCapture for a handle
 * and delegate to it. The capture asks RenderInput for samples, and RenderInput mixes the signals
 * that the mixer's current selection, volume and mute values let through. Playback is only
 * recorded, so tests can read it back with LastPlayback.
 */
#include "platform/audio/SimulatedAudioSystem.h"

#include "platform/framework/Clock.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Every mixer-id query reports this all-ones id when it fails.
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// Text shorter than LENGTH comes back unchanged, because substr stops at the end of the string.
std::string Cut(const std::string& text, std::size_t length) { return text.substr(0, length); }

// Accepts PCM with 1–2 channels, 8 or 16 bits and 8000–96000 Hz, and only with consistent derived
// fields. For 16-bit stereo at 44100 Hz, nBlockAlign must be 4 and nAvgBytesPerSec 176400; any
// other figure is rejected.
bool SupportedFormat(const WaveFormat& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels >= 1 && f.nChannels <= 2 &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= 8000 && f.nSamplesPerSec <= 96000 &&
         f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

}  // namespace

SimulatedAudioSystem::SimulatedAudioSystem(SoundHardware hardware) : m_hardware(std::move(hardware)) {
  // One control map per mixer, indexed by the same mixer id that the handles store.
  m_controls.resize(m_hardware.mixers.size());
  for (std::size_t m = 0; m < m_hardware.mixers.size(); ++m) {
    const auto addLine = [&](const SoundHardware::Line& line) {
      for (const auto& control : line.controls) {
        ControlState state;
        // A uniform control keeps a single channel. Any other control keeps one channel per line
        // channel, and each channel gets its own copy of the initial values, so a non-uniform
        // control on a stereo line with one value stores two.
        state.channels = (control.flags & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : line.channels;
        for (std::uint32_t c = 0; c < state.channels; ++c)
          state.values.insert(state.values.end(), control.values.begin(), control.values.end());
        // The key is the control id within its mixer, so a second control with the same id on that
        // mixer replaces the earlier state.
        m_controls[m][control.id] = std::move(state);
      }
    };
    // Controls on destinations and on their sources are all registered, so every control that
    // FindControl can reach has state, and the .at() lookups below rely on that.
    for (const auto& destination : m_hardware.mixers[m].destinations) {
      addLine(destination);
      for (const auto& source : destination.sources) addLine(source);
    }
  }
}

// The open captures are taken out under the lock but destroyed after it is released. An audio
// thread that is inside RenderInput, which takes m_mutex, can then finish while its capture is
// being ended.
SimulatedAudioSystem::~SimulatedAudioSystem() {
  std::map<HWAVEIN, WaveInState> open;
  {
    std::lock_guard lock(m_mutex);
    open.swap(m_openWaveIns);
  }
  open.clear();  // each capture ends its audio thread
}

std::uint32_t SimulatedAudioSystem::AuxGetNumDevs() { return m_hardware.auxDevices; }

std::uint32_t SimulatedAudioSystem::WaveInGetNumDevs() {
  // This is the single call that reports failure by throwing rather than by a result code.
  if (m_hardware.failWaveInCount) throw AudioDeviceError("the wave-in device query failed");
  return static_cast<std::uint32_t>(m_hardware.waveIn.size());
}

MMRESULT SimulatedAudioSystem::WaveInGetDevCaps(std::uint32_t device, WaveInCaps& caps) {
  // The range is checked before the failure flag, so a bad id gives BADDEVICEID even when flags
  // are set.
  if (device >= m_hardware.waveIn.size()) return MMSYSERR_BADDEVICEID;
  const auto& d = m_hardware.waveIn[device];
  if (d.failCaps) return MMSYSERR_NODRIVER;
  caps.wMid = d.manufacturerId;
  caps.wPid = d.productId;
  caps.vDriverVersion = d.driverVersion;
  caps.szPname = Cut(d.name, 31);
  caps.dwFormats = d.formats;
  caps.wChannels = d.channels;
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedAudioSystem::WaveInOpen(HWAVEIN& handle, std::uint32_t device, const WaveFormat& format,
                                          WaveInProc callback) {
  // Cleared first so that every failing path leaves the caller with no handle.
  handle = kNoWaveIn;
  if (device >= m_hardware.waveIn.size()) return MMSYSERR_BADDEVICEID;
  const auto& d = m_hardware.waveIn[device];
  if (d.failOpen) return MMSYSERR_ALLOCATED;
  // A device that lists no formats rejects every format, and so does a format with more channels
  // than the device has.
  if (d.formats == 0 || !SupportedFormat(format) || format.nChannels > d.channels) return WAVERR_BADFORMAT;

  std::shared_ptr<SimulatedCapture> capture;
  {
    std::lock_guard lock(m_mutex);
    // Mixers and wave-ins draw from the same counter, so no handle value ever names both kinds.
    handle = m_nextHandle++;
    capture = std::make_shared<SimulatedCapture>(
        handle, format, std::move(callback),
        [this, device](std::int64_t first, std::uint32_t rate, std::span<std::int16_t> out) {
          RenderInput(device, first, rate, out);
        },
        SimulatedCapture::Failures{d.failPrepare, d.failAddBuffer});
    m_openWaveIns[handle] = WaveInState{device, capture};
  }
  // WIM_OPEN is sent after the lock is released, because the callback runs on this thread and may
  // call back into the port, and m_mutex is not recursive.
  capture->NotifyOpen();
  return MMSYSERR_NOERROR;
}

// Returns a shared_ptr copy, so the capture stays alive through the delegated call even if another
// thread closes the handle meanwhile. The lock is released before any capture method runs.
std::shared_ptr<SimulatedCapture> SimulatedAudioSystem::CaptureOf(HWAVEIN handle) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_openWaveIns.find(handle);
  return it == m_openWaveIns.end() ? nullptr : it->second.capture;
}

MMRESULT SimulatedAudioSystem::WaveInPrepareHeader(HWAVEIN handle, WaveHeader& header) {
  const auto capture = CaptureOf(handle);
  return capture ? capture->Prepare(header) : MMSYSERR_INVALHANDLE;
}

MMRESULT SimulatedAudioSystem::WaveInUnprepareHeader(HWAVEIN handle, WaveHeader& header) {
  const auto capture = CaptureOf(handle);
  return capture ? capture->Unprepare(header) : MMSYSERR_INVALHANDLE;
}

MMRESULT SimulatedAudioSystem::WaveInAddBuffer(HWAVEIN handle, WaveHeader& header) {
  const auto capture = CaptureOf(handle);
  return capture ? capture->AddBuffer(header) : MMSYSERR_INVALHANDLE;
}

MMRESULT SimulatedAudioSystem::WaveInStart(HWAVEIN handle) {
  const auto capture = CaptureOf(handle);
  return capture ? capture->Start() : MMSYSERR_INVALHANDLE;
}

MMRESULT SimulatedAudioSystem::WaveInReset(HWAVEIN handle) {
  const auto capture = CaptureOf(handle);
  return capture ? capture->Reset() : MMSYSERR_INVALHANDLE;
}

MMRESULT SimulatedAudioSystem::WaveInClose(HWAVEIN handle) {
  const auto capture = CaptureOf(handle);
  if (!capture) return MMSYSERR_INVALHANDLE;
  // Close runs outside m_mutex. The handle is removed only when the capture agrees to close, so a
  // refused close leaves the handle open and usable.
  const MMRESULT result = capture->Close();
  if (result == MMSYSERR_NOERROR) {
    std::lock_guard lock(m_mutex);
    m_openWaveIns.erase(handle);
  }
  return result;
}

std::uint32_t SimulatedAudioSystem::MixerGetNumDevs() { return static_cast<std::uint32_t>(m_hardware.mixers.size()); }

MMRESULT SimulatedAudioSystem::MixerGetDevCaps(std::uint32_t mixerId, MixerCaps& caps) {
  if (mixerId >= m_hardware.mixers.size()) return MMSYSERR_BADDEVICEID;
  const auto& m = m_hardware.mixers[mixerId];
  if (m.failCaps) return MMSYSERR_NODRIVER;
  caps.wMid = m.manufacturerId;
  caps.wPid = m.productId;
  caps.vDriverVersion = m.driverVersion;
  caps.szPname = Cut(m.name, 31);
  caps.fdwSupport = m.support;
  caps.cDestinations = static_cast<std::uint32_t>(m.destinations.size());
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedAudioSystem::MixerGetIdOfWaveInDevice(std::uint32_t waveInDevice, std::uint32_t& mixerId) {
  // Set first so that every failure reports kNoId. An out-of-range device gives BADDEVICEID and a
  // device with no mixer gives NODRIVER.
  mixerId = kNoId;
  if (waveInDevice >= m_hardware.waveIn.size()) return MMSYSERR_BADDEVICEID;
  const auto& mixer = m_hardware.waveIn[waveInDevice].mixer;
  if (!mixer) return MMSYSERR_NODRIVER;
  mixerId = *mixer;
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedAudioSystem::MixerGetIdOfWaveIn(HWAVEIN handle, std::uint32_t& mixerId) {
  std::uint32_t device = 0;
  {
    std::lock_guard lock(m_mutex);
    const auto it = m_openWaveIns.find(handle);
    if (it == m_openWaveIns.end()) {
      mixerId = kNoId;
      return MMSYSERR_INVALHANDLE;
    }
    // Only the device number is needed under the lock. The lookup that follows reads the fixed
    // hardware description.
    device = it->second.device;
  }
  return MixerGetIdOfWaveInDevice(device, mixerId);
}

// The notify window is ignored, so no change notifications are ever sent. Opening by wave-in
// device first turns the device into its mixer id and passes back that lookup's failure.
MMRESULT SimulatedAudioSystem::MixerOpen(HMIXER& handle, std::uint32_t id, MixerOpenBy by, WindowHandle) {
  handle = kNoMixer;
  std::uint32_t mixerId = id;
  if (by == MixerOpenBy::WaveInDevice) {
    if (const MMRESULT result = MixerGetIdOfWaveInDevice(id, mixerId); result != MMSYSERR_NOERROR) return result;
  }
  if (mixerId >= m_hardware.mixers.size()) return MMSYSERR_BADDEVICEID;
  if (m_hardware.mixers[mixerId].failOpen) return MMSYSERR_ALLOCATED;
  std::lock_guard lock(m_mutex);
  handle = m_nextHandle++;
  m_openMixers[handle] = mixerId;
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedAudioSystem::MixerClose(HMIXER handle) {
  std::lock_guard lock(m_mutex);
  // An unknown or already-closed handle erases nothing and gives INVALHANDLE.
  return m_openMixers.erase(handle) == 1 ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT SimulatedAudioSystem::MixerGetId(HMIXER handle, std::uint32_t& mixerId) {
  std::lock_guard lock(m_mutex);
  mixerId = kNoId;
  return MixerOf(handle, &mixerId) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

// The caller must hold m_mutex. The stored id was range-checked by MixerOpen, so the index is
// valid.
const SoundHardware::Mixer* SimulatedAudioSystem::MixerOf(HMIXER handle, std::uint32_t* mixerId) const {
  const auto it = m_openMixers.find(handle);
  if (it == m_openMixers.end()) return nullptr;
  if (mixerId != nullptr) *mixerId = it->second;
  return &m_hardware.mixers[it->second];
}

// Searches each destination and then its sources, in order, and returns the first line with the
// id. A destination's LineRef points to itself as its destination and has source index 0.
std::optional<SimulatedAudioSystem::LineRef> SimulatedAudioSystem::FindLine(std::uint32_t mixerId,
                                                                          std::uint32_t lineId) const {
  const auto& destinations = m_hardware.mixers[mixerId].destinations;
  for (std::uint32_t d = 0; d < destinations.size(); ++d) {
    if (destinations[d].id == lineId) return LineRef{&destinations[d], &destinations[d], d, 0, false};
    for (std::uint32_t s = 0; s < destinations[d].sources.size(); ++s) {
      if (destinations[d].sources[s].id == lineId) return LineRef{&destinations[d].sources[s], &destinations[d], d, s, true};
    }
  }
  return std::nullopt;
}

// Uses the same search order as FindLine. ControlRef also carries the control's line, whose
// channel count and sources the detail and list-text calls use.
std::optional<SimulatedAudioSystem::ControlRef> SimulatedAudioSystem::FindControl(std::uint32_t mixerId,
                                                                                std::uint32_t controlId) const {
  const auto& destinations = m_hardware.mixers[mixerId].destinations;
  const auto search = [&](const LineRef& ref) -> std::optional<ControlRef> {
    for (const auto& control : ref.line->controls) {
      if (control.id == controlId) return ControlRef{&control, ref};
    }
    return std::nullopt;
  };
  for (std::uint32_t d = 0; d < destinations.size(); ++d) {
    if (auto found = search(LineRef{&destinations[d], &destinations[d], d, 0, false})) return found;
    for (std::uint32_t s = 0; s < destinations[d].sources.size(); ++s) {
      if (auto found = search(LineRef{&destinations[d].sources[s], &destinations[d], d, s, true})) return found;
    }
  }
  return std::nullopt;
}

void SimulatedAudioSystem::FillLine(std::uint32_t mixerId, const LineRef& ref, MixerLine& out) const {
  const auto& line = *ref.line;
  out.dwDestination = ref.destinationIndex;
  out.dwSource = ref.isSource ? ref.sourceIndex : 0;
  out.dwLineID = line.id;
  out.fdwLine = line.flags;
  out.dwUser = line.user;
  out.dwComponentType = line.componentType;
  out.cChannels = line.channels;
  // Only a destination reports connections, and that count is the number of its sources.
  out.cConnections = ref.isSource ? 0 : static_cast<std::uint32_t>(line.sources.size());
  out.cControls = static_cast<std::uint32_t>(line.controls.size());
  out.szShortName = Cut(line.shortName, 15);
  out.szName = Cut(line.name, 63);
  out.Target.dwType = line.targetType;
  out.Target.dwDeviceID = 0;
  out.Target.szPname.clear();
  // For a wave-in target, the device is the first wave-in device whose mixer is this one. A device
  // without a mixer never matches, and with no match the id stays 0 and the name stays empty.
  if (line.targetType == MIXERLINE_TARGETTYPE_WAVEIN) {
    for (std::uint32_t d = 0; d < m_hardware.waveIn.size(); ++d) {
      if (m_hardware.waveIn[d].mixer == mixerId) {
        out.Target.dwDeviceID = d;
        out.Target.szPname = Cut(m_hardware.waveIn[d].name, 31);
        break;
      }
    }
  }
}

void SimulatedAudioSystem::FillControl(const SoundHardware::Control& control, MixerControl& out) {
  out.dwControlID = control.id;
  out.dwControlType = control.type;
  out.fdwControl = control.flags;
  // Only list controls report items. Other controls report 0, which the detail calls then expect
  // as ITEMS.
  out.cMultipleItems = control.IsList() ? control.Items() : 0;
  out.szShortName = Cut(control.shortName, 15);
  out.szName = Cut(control.name, 63);
  out.dwMinimum = control.minimum;
  out.dwMaximum = control.maximum;
  out.cSteps = control.steps;
}

MMRESULT SimulatedAudioSystem::MixerGetLineInfo(HMIXER handle, MixerLine& line, LineQuery query) {
  std::lock_guard lock(m_mutex);
  std::uint32_t mixerId = 0;
  const auto* mixer = MixerOf(handle, &mixerId);
  if (mixer == nullptr) return MMSYSERR_INVALHANDLE;
  std::optional<LineRef> ref;
  switch (query) {
    case LineQuery::Destination:
      if (line.dwDestination < mixer->destinations.size())
        ref = LineRef{&mixer->destinations[line.dwDestination], &mixer->destinations[line.dwDestination],
                      line.dwDestination, 0, false};
      break;
    case LineQuery::Source:
      if (line.dwDestination < mixer->destinations.size() &&
          line.dwSource < mixer->destinations[line.dwDestination].sources.size())
        ref = LineRef{&mixer->destinations[line.dwDestination].sources[line.dwSource],
                      &mixer->destinations[line.dwDestination], line.dwDestination, line.dwSource, true};
      break;
    case LineQuery::LineId:
      ref = FindLine(mixerId, line.dwLineID);
      break;
    case LineQuery::ComponentType:
      // Only destinations are searched, and the first one with the component type wins.
      for (std::uint32_t d = 0; d < mixer->destinations.size() && !ref; ++d) {
        if (mixer->destinations[d].componentType == line.dwComponentType)
          ref = LineRef{&mixer->destinations[d], &mixer->destinations[d], d, 0, false};
      }
      break;
  }
  // An index out of range or an id not found gives INVALLINE. In either case LINE keeps whatever
  // the caller put in it.
  if (!ref) return MIXERR_INVALLINE;
  // The line's failure flag is checked only after the line is found, so an unknown line still
  // reports INVALLINE.
  if (ref->line->failInfo) return MMSYSERR_ERROR;
  FillLine(mixerId, *ref, line);
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedAudioSystem::MixerGetLineControlByType(HMIXER handle, std::uint32_t lineId, std::uint32_t type,
                                                         MixerControl& control) {
  std::lock_guard lock(m_mutex);
  std::uint32_t mixerId = 0;
  if (MixerOf(handle, &mixerId) == nullptr) return MMSYSERR_INVALHANDLE;
  const auto ref = FindLine(mixerId, lineId);
  if (!ref) return MIXERR_INVALLINE;
  // The first control of TYPE decides the outcome, and its "query" failure ends the call even if a
  // later control has the same type.
  for (const auto& c : ref->line->controls) {
    if (c.type != type) continue;
    if (c.fail.contains("query")) return MMSYSERR_ERROR;
    FillControl(c, control);
    return MMSYSERR_NOERROR;
  }
  return MIXERR_INVALCONTROL;
}

MMRESULT SimulatedAudioSystem::MixerGetLineControlById(HMIXER handle, std::uint32_t controlId, MixerControl& control,
                                                       std::uint32_t& lineId) {
  std::lock_guard lock(m_mutex);
  std::uint32_t mixerId = 0;
  if (MixerOf(handle, &mixerId) == nullptr) return MMSYSERR_INVALHANDLE;
  const auto ref = FindControl(mixerId, controlId);
  if (!ref) return MIXERR_INVALCONTROL;
  if (ref->control->fail.contains("query")) return MMSYSERR_ERROR;
  FillControl(*ref->control, control);
  lineId = ref->line.line->id;
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedAudioSystem::MixerGetLineControls(HMIXER handle, std::uint32_t lineId,
                                                    std::vector<MixerControl>& controls) {
  std::lock_guard lock(m_mutex);
  std::uint32_t mixerId = 0;
  if (MixerOf(handle, &mixerId) == nullptr) return MMSYSERR_INVALHANDLE;
  const auto ref = FindLine(mixerId, lineId);
  if (!ref) return MIXERR_INVALLINE;
  // Cleared first. A "query" failure returns with only the controls that came before the failing
  // one.
  controls.clear();
  for (const auto& c : ref->line->controls) {
    if (c.fail.contains("query")) return MMSYSERR_ERROR;
    controls.emplace_back();
    FillControl(c, controls.back());
  }
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedAudioSystem::MixerGetControlDetails(HMIXER handle, std::uint32_t controlId, std::uint32_t channels,
                                                      std::uint32_t items, std::vector<std::uint32_t>& values) {
  std::lock_guard lock(m_mutex);
  std::uint32_t mixerId = 0;
  if (MixerOf(handle, &mixerId) == nullptr) return MMSYSERR_INVALHANDLE;
  const auto ref = FindControl(mixerId, controlId);
  if (!ref) return MIXERR_INVALCONTROL;
  const auto& control = *ref->control;
  if (control.fail.contains("get")) return MMSYSERR_ERROR;
  const std::uint32_t controlItems = control.IsList() ? control.Items() : 0;
  // ITEMS must match the control's own count, 0 for a non-list, and CHANNELS must be between 1 and
  // the line's channel count.
  if (items != controlItems || channels == 0 || channels > ref->line.line->channels) return MMSYSERR_INVALPARAM;
  const ControlState& state = m_controls[mixerId].at(controlId);
  const std::uint32_t perChannel = std::max<std::uint32_t>(items, 1);
  values.clear();
  for (std::uint32_t c = 0; c < channels; ++c) {
    // Stored channels run out at the control's own count. A uniform control on a stereo line has
    // one stored channel, so when two are requested both read stored channel 0.
    const std::uint32_t stored = std::min(c, state.channels - 1);
    for (std::uint32_t i = 0; i < perChannel; ++i) values.push_back(state.values[stored * perChannel + i]);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedAudioSystem::MixerSetControlDetails(HMIXER handle, std::uint32_t controlId, std::uint32_t channels,
                                                      std::uint32_t items, const std::vector<std::uint32_t>& values) {
  std::lock_guard lock(m_mutex);
  std::uint32_t mixerId = 0;
  if (MixerOf(handle, &mixerId) == nullptr) return MMSYSERR_INVALHANDLE;
  const auto ref = FindControl(mixerId, controlId);
  if (!ref) return MIXERR_INVALCONTROL;
  const auto& control = *ref->control;
  if (control.fail.contains("set")) return MMSYSERR_ERROR;
  const std::uint32_t controlItems = control.IsList() ? control.Items() : 0;
  const std::uint32_t perChannel = std::max<std::uint32_t>(items, 1);
  // A non-list control has one value per channel, so a stereo request needs exactly 2 values. A
  // 3-item list on a mono line needs 3.
  if (items != controlItems || channels == 0 || channels > ref->line.line->channels ||
      values.size() != static_cast<std::size_t>(channels) * perChannel)
    return MMSYSERR_INVALPARAM;
  ControlState& state = m_controls[mixerId].at(controlId);
  // List items are clamped to 0 or 1, and any other control to its minimum..maximum range.
  const std::uint32_t low = control.IsList() ? 0 : control.minimum;
  const std::uint32_t high = control.IsList() ? 1 : control.maximum;
  for (std::uint32_t stored = 0; stored < state.channels; ++stored) {
    // A single given channel is written to every stored channel. Otherwise stored channel n takes
    // given channel n, and a uniform control keeps only the first given channel.
    const std::uint32_t given = channels == 1 ? 0 : std::min(stored, channels - 1);
    for (std::uint32_t i = 0; i < perChannel; ++i)
      state.values[stored * perChannel + i] = std::clamp(values[given * perChannel + i], low, high);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedAudioSystem::MixerGetControlListText(HMIXER handle, std::uint32_t controlId,
                                                       std::vector<MixerListText>& items) {
  std::lock_guard lock(m_mutex);
  std::uint32_t mixerId = 0;
  if (MixerOf(handle, &mixerId) == nullptr) return MMSYSERR_INVALHANDLE;
  const auto ref = FindControl(mixerId, controlId);
  if (!ref) return MIXERR_INVALCONTROL;
  const auto& control = *ref->control;
  // Only list controls have item texts; others give INVALPARAM before the failure flag is checked.
  if (!control.IsList()) return MMSYSERR_INVALPARAM;
  if (control.fail.contains("listText")) return MMSYSERR_ERROR;
  items.clear();
  for (std::uint32_t i = 0; i < control.Items(); ++i) {
    // Each item names a source of the control's own line by its index. dwParam1 becomes that
    // source's line id and dwParam2 its component type.
    const auto& source = ref->line.line->sources[control.itemSources[i]];
    items.push_back(MixerListText{source.id, source.componentType, Cut(control.itemNames[i], 63)});
  }
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedAudioSystem::WaveOutGetPreferredDevice(std::uint32_t& device) {
  // On failure DEVICE is left untouched.
  if (m_hardware.failWaveMapper) return MMSYSERR_NOTSUPPORTED;
  device = m_hardware.preferredOutput;
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedAudioSystem::WaveOutPlay(std::vector<std::int16_t> samples, std::uint32_t rate) {
  // A zero rate is rejected because WaveOutStop divides by it.
  if (rate == 0) return MMSYSERR_INVALPARAM;
  std::lock_guard lock(m_mutex);
  // The new record replaces the previous one, which is how a later call cuts what still plays. It
  // also clears any stop time.
  m_playback = Playback{std::move(samples), rate, ClockNow(), std::nullopt};
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedAudioSystem::WaveOutStop() {
  std::lock_guard lock(m_mutex);
  if (m_playback && !m_playback->stoppedAt) {
    const Clock::Duration now = ClockNow();
    // The length is samples × 1000 / rate in Clock::Duration ticks: 8000 samples at 16000 Hz gives
    // 500. A stop 300 ticks after the start records the stop time; a stop at 600 finds the
    // playback already over and records nothing.
    const auto length = Clock::Duration(static_cast<Clock::Duration::rep>(m_playback->samples.size() * 1000 / m_playback->rate));
    // A second stop, or a stop with nothing playing, changes nothing and still succeeds.
    if (now < m_playback->startedAt + length) m_playback->stoppedAt = now;
  }
  return MMSYSERR_NOERROR;
}

std::optional<SimulatedAudioSystem::Playback> SimulatedAudioSystem::LastPlayback() const {
  std::lock_guard lock(m_mutex);
  return m_playback;
}

std::optional<std::uint32_t> SimulatedAudioSystem::ControlValue(std::uint32_t mixerId, std::uint32_t controlId) const {
  std::lock_guard lock(m_mutex);
  if (mixerId >= m_controls.size()) return std::nullopt;
  const auto it = m_controls[mixerId].find(controlId);
  if (it == m_controls[mixerId].end() || it->second.values.empty()) return std::nullopt;
  // Gives the first stored value, which is the first channel and first item. An unknown mixer or
  // control gives nullopt.
  return it->second.values.front();
}

std::size_t SimulatedAudioSystem::OpenMixers() const {
  std::lock_guard lock(m_mutex);
  return m_openMixers.size();
}

std::size_t SimulatedAudioSystem::OpenWaveIns() const {
  std::lock_guard lock(m_mutex);
  return m_openWaveIns.size();
}

// The caller must hold m_mutex. Only the first channel's value is read. The first volume control
// scales the gain, so minimum 0, maximum 100 and value 25 give 0.25. A volume control whose
// maximum is not above its minimum leaves the gain as it is. A nonzero first mute makes the gain 0
// regardless of volume, and any later volume or mute controls are ignored.
double SimulatedAudioSystem::LineGain(std::uint32_t mixerId, const SoundHardware::Line& line) const {
  double gain = 1;
  bool volumeSeen = false;
  bool muteSeen = false;
  for (const auto& control : line.controls) {
    const std::uint32_t value = m_controls[mixerId].at(control.id).values.front();
    if (control.type == MIXERCONTROL_CONTROLTYPE_VOLUME && !volumeSeen) {
      volumeSeen = true;
      if (control.maximum > control.minimum)
        gain *= static_cast<double>(value - control.minimum) / (control.maximum - control.minimum);
    } else if (control.type == MIXERCONTROL_CONTROLTYPE_MUTE && !muteSeen) {
      muteSeen = true;
      if (value != 0) gain = 0;
    }
  }
  return gain;
}

void SimulatedAudioSystem::RenderInput(std::uint32_t device, std::int64_t firstFrame, std::uint32_t sampleRate,
                                       std::span<std::int16_t> out) const {
  // What the device hears right now: each audible source with its gain. The signals themselves are
  // immutable, so the samples are made without the lock.
  std::vector<std::pair<const MicSignal*, double>> heard;
  {
    std::lock_guard lock(m_mutex);
    // A wave-in device with no mixer adds no source, so it renders silence.
    const auto& mixerId = m_hardware.waveIn[device].mixer;
    if (mixerId) {
      for (const auto& destination : m_hardware.mixers[*mixerId].destinations) {
        // Only the mixer's first wave-in destination is used.
        if (destination.componentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN) continue;
        const double destinationGain = LineGain(*mixerId, destination);
        std::vector<bool> selected(destination.sources.size(), true);
        // The destination's first list control decides the selection: a source is selected only
        // when a nonzero item points at it. A destination without a list control selects all its
        // sources.
        for (const auto& control : destination.controls) {
          if (!control.IsList()) continue;
          std::fill(selected.begin(), selected.end(), false);
          const auto& values = m_controls[*mixerId].at(control.id).values;
          for (std::uint32_t i = 0; i < control.Items(); ++i) {
            if (values[i] != 0) selected[control.itemSources[i]] = true;
          }
          break;
        }
        for (std::size_t s = 0; s < destination.sources.size(); ++s) {
          const auto& source = destination.sources[s];
          const double gain = destinationGain * LineGain(*mixerId, source);
          // A source contributes only if it is selected, has a signal that is not silent, and its
          // combined destination × source gain is above 0.
          if (selected[s] && !source.signal.IsSilent() && gain > 0) heard.emplace_back(&source.signal, gain);
        }
        break;
      }
    }
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    double sum = 0;
    // Each output frame is read at the absolute frame firstFrame + i, so successive buffers
    // continue the signals without a gap.
    for (const auto& [signal, gain] : heard) sum += gain * signal->ValueAt(firstFrame + static_cast<std::int64_t>(i), sampleRate);
    // The sum is rounded and clamped to 16 bits: two sources at gain 0.75 with value 30000 add up
    // to 45000, which becomes 32767.
    out[i] = static_cast<std::int16_t>(std::clamp(std::lround(sum), -32768L, 32767L));
  }
}

}  // namespace platform
