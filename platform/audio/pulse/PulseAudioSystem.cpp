/*
 * Presents each source of the sound server as one wave-in device and one mixer with the same index
 * into m_sources, the list read at the last refresh. An open mixer keeps its source's name and
 * resolves it again on every call. Each mixer has one wave-in destination with selection, volume
 * and mute controls, plus one source line per entry of LinesOf, each with volume and mute. Line
 * and control ids are computed from indices. Control reads and writes go to the server's current
 * record of the source, and failures leave their text in m_failure for LastFailure.
 */
#include "platform/audio/pulse/PulseAudioSystem.h"

#include <cmath>

#include "platform/audio/pulse/PulseCapture.h"
#include "platform/audio/pulse/PulsePlayback.h"

namespace platform {
namespace {

constexpr std::uint32_t kDestinationLine = 0xFFFF0000;
constexpr std::uint32_t kSelectionControl = 1;
constexpr std::uint32_t kDestinationVolume = 2;
constexpr std::uint32_t kDestinationMute = 3;
// Example: 0x105 decodes as line (0x105 - 0x100) / 2 = 2, and its odd offset makes it a mute.
constexpr std::uint32_t kLineControls = 0x100;  // line s: volume 0x100 + 2s, mute 0x101 + 2s

std::uint32_t LineIdOf(std::uint32_t source) { return source << 16; }

std::string Cut(const std::string& text, std::size_t length) { return text.substr(0, length); }

// nBlockAlign must agree with the other fields: 16-bit stereo needs 4, 8-bit mono 1.
bool SupportedFormat(const WaveFormat& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels >= 1 && f.nChannels <= 2 &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= 1000 &&
         f.nSamplesPerSec <= 192000 && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// Names are cut to 63 and 15 characters. Volumes span 0..65535 in 65535 steps and mutes 0..1; any
// other type becomes a multiple-item control with ITEMS entries, as ControlsOf uses for the
// selection.
MixerControl MakeControl(std::uint32_t id, std::uint32_t type, const std::string& name, std::uint32_t items) {
  MixerControl c;
  c.dwControlID = id;
  c.dwControlType = type;
  c.szName = Cut(name, 63);
  c.szShortName = Cut(name, 15);
  if (type == MIXERCONTROL_CONTROLTYPE_VOLUME) {
    c.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
    c.dwMaximum = 65535;
    c.cSteps = 65535;
  } else if (type == MIXERCONTROL_CONTROLTYPE_MUTE) {
    c.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
    c.dwMaximum = 1;
  } else {
    c.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE;
    c.cMultipleItems = items;
    c.dwMaximum = 1;
  }
  return c;
}

}  // namespace

PulseAudioSystem::PulseAudioSystem() {
  std::lock_guard lock(m_mutex);
  // When connecting fails, m_sources stays empty and the reason stays in m_failure.
  if (Connect()) Refresh();
}

PulseAudioSystem::~PulseAudioSystem() {
  // Open captures are moved out under the lock and destroyed after it is released, so their
  // teardown runs without m_mutex; a capture still held by a concurrent call lives until that call
  // ends.
  std::map<HWAVEIN, std::pair<std::uint32_t, std::shared_ptr<PulseCapture>>> open;
  {
    std::lock_guard lock(m_mutex);
    open.swap(m_openWaveIns);
  }
  open.clear();
}

pa_volume_t PulseAudioSystem::ToServerVolume(std::uint32_t value) {
  value = std::min<std::uint32_t>(value, 65535);
  // Rounds to nearest: 65535 maps to PA_VOLUME_NORM and 32768 to 32769; inputs above 65535 are
  // clamped first.
  return static_cast<pa_volume_t>((static_cast<std::uint64_t>(value) * PA_VOLUME_NORM + 32767) / 65535);
}

std::uint32_t PulseAudioSystem::FromServerVolume(pa_volume_t volume) {
  // The inverse rounding brings 32769 back to 32768; server volumes above PA_VOLUME_NORM clamp to
  // 65535.
  const std::uint64_t value = (static_cast<std::uint64_t>(volume) * 65535 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 65535));
}

std::string PulseAudioSystem::LastFailure() const {
  std::lock_guard lock(m_mutex);
  return m_failure;
}

MMRESULT PulseAudioSystem::Fail(const std::string& cause, MMRESULT result) {
  m_failure = cause;
  return result;
}

bool PulseAudioSystem::Connect() {
  // A live connection is reused. Otherwise a new one is opened within three seconds, and on
  // failure m_connection becomes null and the error is kept.
  if (m_connection && m_connection->alive()) return true;
  std::string error;
  m_connection = pulse::PulseConnection::open("Orvell", &error, std::chrono::seconds(3));
  if (!m_connection) m_failure = error;
  return m_connection != nullptr;
}

bool PulseAudioSystem::Refresh() {
  const auto sources = m_connection ? m_connection->sources() : std::nullopt;
  if (!sources) {
    // Without a connection the earlier failure text stays; either way the list is emptied, so
    // every device index becomes out of range.
    m_failure = m_connection ? m_connection->failure() : m_failure;
    m_sources.clear();
    return false;
  }
  m_sources = pulse::WaveInSources(*sources);
  return true;
}

// Reads the server's list afresh rather than m_sources, so values reflect the source as it is now;
// a source gone since the last refresh is reported as a failure.
std::optional<pulse::DeviceRecord> PulseAudioSystem::Live(const std::string& name) {
  const auto sources = m_connection ? m_connection->sources() : std::nullopt;
  if (!sources) {
    m_failure = m_connection ? m_connection->failure() : m_failure;
    return std::nullopt;
  }
  for (const auto& s : *sources)
    if (s.name == name) return s;
  m_failure = "the source \"" + name + "\" is gone";
  return std::nullopt;
}

std::uint32_t PulseAudioSystem::WaveInGetNumDevs() {
  std::lock_guard lock(m_mutex);
  // Unlike MixerGetNumDevs, a failure here throws with the recorded reason instead of returning a
  // count.
  if (!Connect() || !Refresh()) throw AudioDeviceError(m_failure);
  return static_cast<std::uint32_t>(m_sources.size());
}

MMRESULT PulseAudioSystem::WaveInGetDevCaps(std::uint32_t device, WaveInCaps& caps) {
  std::lock_guard lock(m_mutex);
  if (device >= m_sources.size()) return MMSYSERR_BADDEVICEID;
  const auto& s = m_sources[device];
  caps = WaveInCaps{};
  caps.szPname = Cut(s.description.empty() ? s.name : s.description, 31);
  caps.dwFormats = 0xFFFFF;  // the server converts to any standard format
  // Capped at 2, the most channels SupportedFormat accepts.
  caps.wChannels = static_cast<std::uint16_t>(std::min<int>(s.sampleSpec.channels, 2));
  return MMSYSERR_NOERROR;
}

MMRESULT PulseAudioSystem::WaveInOpen(HWAVEIN& handle, std::uint32_t device, const WaveFormat& format,
                                      WaveInProc callback) {
  // Cleared first so the out value is defined on every failure path.
  handle = kNoWaveIn;
  std::unique_ptr<PulseCapture> capture;
  {
    std::lock_guard lock(m_mutex);
    if (device >= m_sources.size()) return MMSYSERR_BADDEVICEID;
    if (!SupportedFormat(format)) return WAVERR_BADFORMAT;
    if (!m_connection || !m_connection->alive()) return Fail(m_connection ? m_connection->failure() : m_failure);
    // The handle number is used up even when the open fails.
    const HWAVEIN next = m_nextHandle++;
    std::string error;
    capture = PulseCapture::open(m_connection, m_sources[device].name, next, format, std::move(callback), &error);
    if (!capture) return Fail(error, MMSYSERR_ALLOCATED);
    handle = next;
  }
  std::shared_ptr<PulseCapture> shared = std::move(capture);
  {
    std::lock_guard lock(m_mutex);
    // The handle is registered before WIM_OPEN is sent, and NotifyOpen runs without m_mutex, so
    // the callback may call back into this object with it.
    m_openWaveIns[handle] = {device, shared};
  }
  shared->NotifyOpen();
  return MMSYSERR_NOERROR;
}

namespace {
// Copies the shared pointer under the lock, so the capture stays alive while its method runs
// unlocked, even if another thread closes the handle meanwhile.
template <typename Map>
std::shared_ptr<PulseCapture> Find(std::mutex& mutex, Map& map, HWAVEIN handle) {
  std::lock_guard lock(mutex);
  const auto it = map.find(handle);
  return it == map.end() ? nullptr : it->second.second;
}
}  // namespace

MMRESULT PulseAudioSystem::WaveInPrepareHeader(HWAVEIN handle, WaveHeader& header) {
  const auto c = Find(m_mutex, m_openWaveIns, handle);
  return c ? c->Prepare(header) : MMSYSERR_INVALHANDLE;
}

MMRESULT PulseAudioSystem::WaveInUnprepareHeader(HWAVEIN handle, WaveHeader& header) {
  const auto c = Find(m_mutex, m_openWaveIns, handle);
  return c ? c->Unprepare(header) : MMSYSERR_INVALHANDLE;
}

MMRESULT PulseAudioSystem::WaveInAddBuffer(HWAVEIN handle, WaveHeader& header) {
  const auto c = Find(m_mutex, m_openWaveIns, handle);
  if (!c) return MMSYSERR_INVALHANDLE;
  const MMRESULT result = c->AddBuffer(header);
  // NODRIVER carries the capture's own failure text, copied here for LastFailure.
  if (result == MMSYSERR_NODRIVER) {
    std::lock_guard lock(m_mutex);
    m_failure = c->failure();
  }
  return result;
}

MMRESULT PulseAudioSystem::WaveInStart(HWAVEIN handle) {
  const auto c = Find(m_mutex, m_openWaveIns, handle);
  if (!c) return MMSYSERR_INVALHANDLE;
  const MMRESULT result = c->Start();
  if (result == MMSYSERR_NODRIVER) {
    std::lock_guard lock(m_mutex);
    m_failure = c->failure();
  }
  return result;
}

MMRESULT PulseAudioSystem::WaveInReset(HWAVEIN handle) {
  const auto c = Find(m_mutex, m_openWaveIns, handle);
  return c ? c->Reset() : MMSYSERR_INVALHANDLE;
}

MMRESULT PulseAudioSystem::WaveInClose(HWAVEIN handle) {
  const auto c = Find(m_mutex, m_openWaveIns, handle);
  if (!c) return MMSYSERR_INVALHANDLE;
  const MMRESULT result = c->Close();
  // The handle stays registered when Close fails, such as WAVERR_STILLPLAYING while buffers are
  // queued, so the caller can reset and close again.
  if (result == MMSYSERR_NOERROR) {
    std::lock_guard lock(m_mutex);
    m_openWaveIns.erase(handle);
  }
  return result;
}

std::uint32_t PulseAudioSystem::MixerGetNumDevs() {
  std::lock_guard lock(m_mutex);
  // A failed connection keeps the list from the last refresh and a failed refresh empties it;
  // either way a count is returned, 0 in the second case.
  if (Connect()) Refresh();
  return static_cast<std::uint32_t>(m_sources.size());
}

MMRESULT PulseAudioSystem::MixerGetDevCaps(std::uint32_t mixerId, MixerCaps& caps) {
  std::lock_guard lock(m_mutex);
  if (mixerId >= m_sources.size()) return MMSYSERR_BADDEVICEID;
  const auto& s = m_sources[mixerId];
  caps = MixerCaps{};
  caps.szPname = Cut(s.description.empty() ? s.name : s.description, 31);
  caps.cDestinations = 1;
  return MMSYSERR_NOERROR;
}

MMRESULT PulseAudioSystem::MixerGetIdOfWaveInDevice(std::uint32_t waveInDevice, std::uint32_t& mixerId) {
  std::lock_guard lock(m_mutex);
  // Mixer ids equal wave-in device ids; 0xFFFFFFFF is set first so the out value is defined on
  // failure.
  mixerId = 0xFFFFFFFF;
  if (waveInDevice >= m_sources.size()) return MMSYSERR_BADDEVICEID;
  mixerId = waveInDevice;
  return MMSYSERR_NOERROR;
}

MMRESULT PulseAudioSystem::MixerGetIdOfWaveIn(HWAVEIN handle, std::uint32_t& mixerId) {
  std::lock_guard lock(m_mutex);
  mixerId = 0xFFFFFFFF;
  const auto it = m_openWaveIns.find(handle);
  if (it == m_openWaveIns.end()) return MMSYSERR_INVALHANDLE;
  mixerId = it->second.first;
  return MMSYSERR_NOERROR;
}

MMRESULT PulseAudioSystem::MixerOpen(HMIXER& handle, std::uint32_t id, MixerOpenBy by, WindowHandle) {
  std::lock_guard lock(m_mutex);
  handle = kNoMixer;
  std::uint32_t mixer = id;
  // Opened by mixer id or by wave-in device, ID is the same index.
  if (by == MixerOpenBy::WaveInDevice && id >= m_sources.size()) return MMSYSERR_BADDEVICEID;
  if (mixer >= m_sources.size()) return MMSYSERR_BADDEVICEID;
  handle = m_nextHandle++;
  // The handle keeps the source's name, not its index.
  m_openMixers[handle] = m_sources[mixer].name;
  return MMSYSERR_NOERROR;
}

MMRESULT PulseAudioSystem::MixerClose(HMIXER handle) {
  std::lock_guard lock(m_mutex);
  return m_openMixers.erase(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

// Looks the stored name up in the current m_sources, so after a refresh reorders the list the
// handle follows its source and reports the new index; a source missing from the list makes the
// handle invalid.
const pulse::DeviceRecord* PulseAudioSystem::SourceOf(HMIXER handle, std::uint32_t* mixerId) const {
  const auto it = m_openMixers.find(handle);
  if (it == m_openMixers.end()) return nullptr;
  for (std::size_t i = 0; i < m_sources.size(); ++i)
    if (m_sources[i].name == it->second) {
      if (mixerId) *mixerId = static_cast<std::uint32_t>(i);
      return &m_sources[i];
    }
  return nullptr;
}

MMRESULT PulseAudioSystem::MixerGetId(HMIXER handle, std::uint32_t& mixerId) {
  std::lock_guard lock(m_mutex);
  return SourceOf(handle, &mixerId) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

std::vector<MixerControl> PulseAudioSystem::ControlsOf(const pulse::DeviceRecord& source, std::uint32_t lineId) {
  const auto lines = pulse::LinesOf(source);
  // The destination has three controls and a source line two; any other id gives an empty list.
  if (lineId == kDestinationLine)
    return {MakeControl(kSelectionControl, MIXERCONTROL_CONTROLTYPE_MUX, "Recording Source",
                        static_cast<std::uint32_t>(lines.size())),
            MakeControl(kDestinationVolume, MIXERCONTROL_CONTROLTYPE_VOLUME, "Recording Volume", 0),
            MakeControl(kDestinationMute, MIXERCONTROL_CONTROLTYPE_MUTE, "Recording Mute", 0)};
  const std::uint32_t s = lineId >> 16;
  // A valid source line id has a zero low half: 0x20001 is rejected, and 0x20000 is accepted only
  // when at least three lines exist.
  if ((lineId & 0xFFFF) != 0 || s >= lines.size()) return {};
  return {MakeControl(kLineControls + 2 * s, MIXERCONTROL_CONTROLTYPE_VOLUME, lines[s].name + " Volume", 0),
          MakeControl(kLineControls + 2 * s + 1, MIXERCONTROL_CONTROLTYPE_MUTE, lines[s].name + " Mute", 0)};
}

bool PulseAudioSystem::Decode(const pulse::DeviceRecord& source, std::uint32_t controlId, ControlRef& ref) {
  switch (controlId) {
    case kSelectionControl: ref = {Kind::Selection, kDestinationLine}; return true;
    case kDestinationVolume: ref = {Kind::Volume, kDestinationLine}; return true;
    case kDestinationMute: ref = {Kind::Mute, kDestinationLine}; return true;
    default: break;
  }
  // Apart from ids 1 to 3, ids below 0x100 are unknown; the decoded line index is checked against
  // the current line count.
  if (controlId < kLineControls) return false;
  const std::uint32_t s = (controlId - kLineControls) / 2;
  if (s >= pulse::LinesOf(source).size()) return false;
  ref = {(controlId - kLineControls) % 2 == 0 ? Kind::Volume : Kind::Mute, LineIdOf(s)};
  return true;
}

void PulseAudioSystem::FillLine(std::uint32_t mixerId, const pulse::DeviceRecord& source, std::uint32_t lineId,
                                MixerLine& line) const {
  const auto lines = pulse::LinesOf(source);
  line.dwDestination = 0;
  line.dwLineID = lineId;
  line.dwUser = 0;
  line.cChannels = source.sampleSpec.channels;
  // Counted from ControlsOf so it matches MixerGetLineControls: 3 for the destination, 2 for a
  // source.
  line.cControls = static_cast<std::uint32_t>(ControlsOf(source, lineId).size());
  line.Target.dwType = MIXERLINE_TARGETTYPE_WAVEIN;
  line.Target.dwDeviceID = mixerId;
  line.Target.szPname = Cut(source.description, 31);
  if (lineId == kDestinationLine) {
    line.dwSource = 0;
    line.fdwLine = MIXERLINE_LINEF_ACTIVE;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    line.cConnections = static_cast<std::uint32_t>(lines.size());
    line.szName = "Recording Control";
    line.szShortName = "Recording";
    return;
  }
  const std::uint32_t s = lineId >> 16;
  line.dwSource = s;
  line.cConnections = 0;
  line.dwComponentType = lines[s].componentType;
  line.szName = Cut(lines[s].name, 63);
  line.szShortName = Cut(lines[s].name, 15);
  line.fdwLine = MIXERLINE_LINEF_SOURCE | MIXERLINE_LINEF_ACTIVE;
  // A line whose port the server marks unavailable is flagged disconnected and loses ACTIVE; a
  // line with no matching port stays active.
  for (const auto& port : source.ports)
    if (port.name == lines[s].port && port.available == PA_PORT_AVAILABLE_NO)
      line.fdwLine = MIXERLINE_LINEF_SOURCE | MIXERLINE_LINEF_DISCONNECTED;
}

MMRESULT PulseAudioSystem::MixerGetLineInfo(HMIXER handle, MixerLine& line, LineQuery query) {
  std::lock_guard lock(m_mutex);
  std::uint32_t mixerId = 0;
  const auto* source = SourceOf(handle, &mixerId);
  if (!source) return MMSYSERR_INVALHANDLE;
  const auto count = static_cast<std::uint32_t>(pulse::LinesOf(*source).size());
  std::uint32_t lineId = 0;
  // The query kind decides which input field is read; FillLine then overwrites the whole line.
  switch (query) {
    case LineQuery::Destination:
      if (line.dwDestination != 0) return MMSYSERR_INVALPARAM;
      lineId = kDestinationLine;
      break;
    case LineQuery::Source:
      if (line.dwDestination != 0 || line.dwSource >= count) return MMSYSERR_INVALPARAM;
      lineId = LineIdOf(line.dwSource);
      break;
    case LineQuery::LineId:
      lineId = line.dwLineID;
      // The destination id is tested first because its high half, 0xFFFF, would fail the source
      // index check.
      if (lineId != kDestinationLine && ((lineId & 0xFFFF) != 0 || (lineId >> 16) >= count)) return MIXERR_INVALLINE;
      break;
    case LineQuery::ComponentType:
      // Only the destination can be found by component type.
      if (line.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN) return MIXERR_INVALLINE;
      lineId = kDestinationLine;
      break;
  }
  FillLine(mixerId, *source, lineId, line);
  return MMSYSERR_NOERROR;
}

MMRESULT PulseAudioSystem::MixerGetLineControlByType(HMIXER handle, std::uint32_t lineId, std::uint32_t type,
                                                     MixerControl& control) {
  std::lock_guard lock(m_mutex);
  const auto* source = SourceOf(handle);
  if (!source) return MMSYSERR_INVALHANDLE;
  // The first control of TYPE on the line wins; an unknown line has no controls and so gives
  // MIXERR_INVALCONTROL.
  for (const auto& c : ControlsOf(*source, lineId))
    if (c.dwControlType == type) {
      control = c;
      return MMSYSERR_NOERROR;
    }
  return MIXERR_INVALCONTROL;
}

MMRESULT PulseAudioSystem::MixerGetLineControlById(HMIXER handle, std::uint32_t controlId, MixerControl& control,
                                                   std::uint32_t& lineId) {
  std::lock_guard lock(m_mutex);
  const auto* source = SourceOf(handle);
  if (!source) return MMSYSERR_INVALHANDLE;
  ControlRef ref{};
  // Decode gives the control's line, and the id is then confirmed against that line's list.
  if (!Decode(*source, controlId, ref)) return MIXERR_INVALCONTROL;
  for (const auto& c : ControlsOf(*source, ref.lineId))
    if (c.dwControlID == controlId) {
      control = c;
      lineId = ref.lineId;
      return MMSYSERR_NOERROR;
    }
  return MIXERR_INVALCONTROL;
}

MMRESULT PulseAudioSystem::MixerGetLineControls(HMIXER handle, std::uint32_t lineId,
                                                std::vector<MixerControl>& controls) {
  std::lock_guard lock(m_mutex);
  const auto* source = SourceOf(handle);
  if (!source) return MMSYSERR_INVALHANDLE;
  // An unknown line id gives an empty list with MMSYSERR_NOERROR.
  controls = ControlsOf(*source, lineId);
  return MMSYSERR_NOERROR;
}

MMRESULT PulseAudioSystem::MixerGetControlDetails(HMIXER handle, std::uint32_t controlId, std::uint32_t channels,
                                                  std::uint32_t items, std::vector<std::uint32_t>& values) {
  std::lock_guard lock(m_mutex);
  const auto* known = SourceOf(handle);
  if (!known) return MMSYSERR_INVALHANDLE;
  ControlRef ref{};
  if (!Decode(*known, controlId, ref)) return MIXERR_INVALCONTROL;
  // The handle's cached record only decodes the id; the values come from the server's current
  // record.
  const auto source = Live(known->name);
  if (!source) return MMSYSERR_NODRIVER;
  const auto lines = pulse::LinesOf(*source);
  std::vector<std::uint32_t> one;
  if (ref.kind == Kind::Selection) {
    // One item per line: 1 where the line's port is the active port, else 0.
    for (const auto& line : lines) one.push_back(line.port == source->activePort ? 1u : 0u);
  } else if (ref.kind == Kind::Volume) {
    // Volume is uniform: the average of the source's channel volumes, scaled to 0..65535.
    one.push_back(FromServerVolume(pa_cvolume_avg(&source->volume)));
  } else {
    one.push_back(source->mute ? 1u : 0u);
  }
  // ITEMS must equal the line count for the selection; volume and mute ignore it.
  if (ref.kind == Kind::Selection && items != one.size()) return MMSYSERR_INVALPARAM;
  values.clear();
  // The value set is repeated once per requested channel, at least once, so a volume read with
  // channels 2 gives two equal values.
  for (std::uint32_t c = 0; c < std::max<std::uint32_t>(channels, 1); ++c)
    values.insert(values.end(), one.begin(), one.end());
  return MMSYSERR_NOERROR;
}

MMRESULT PulseAudioSystem::MixerSetControlDetails(HMIXER handle, std::uint32_t controlId, std::uint32_t,
                                                  std::uint32_t items, const std::vector<std::uint32_t>& values) {
  std::lock_guard lock(m_mutex);
  const auto* known = SourceOf(handle);
  if (!known) return MMSYSERR_INVALHANDLE;
  ControlRef ref{};
  if (!Decode(*known, controlId, ref)) return MIXERR_INVALCONTROL;
  // Volume and mute use only values[0], and every channel is set alike.
  if (values.empty()) return MMSYSERR_INVALPARAM;
  const auto source = Live(known->name);
  if (!source) return MMSYSERR_NODRIVER;
  bool done = false;
  if (ref.kind == Kind::Volume) {
    pa_cvolume volume;
    // The channel count comes from the source's volume, or from its sample spec when the volume
    // has none.
    pa_cvolume_set(&volume, source->volume.channels ? source->volume.channels : source->sampleSpec.channels,
                   ToServerVolume(values[0]));
    done = m_connection->setSourceVolume(source->name, volume);
  } else if (ref.kind == Kind::Mute) {
    done = m_connection->setSourceMute(source->name, values[0] != 0);
  } else {
    const auto lines = pulse::LinesOf(*source);
    if (items != lines.size() || values.size() < items) return MMSYSERR_INVALPARAM;
    std::size_t chosen = lines.size();
    // The first nonzero entry picks the line; all zeros give MIXERR_INVALVALUE.
    for (std::size_t i = 0; i < lines.size() && chosen == lines.size(); ++i)
      if (values[i] != 0) chosen = i;
    if (chosen == lines.size()) return MIXERR_INVALVALUE;
    // A line with no port, or whose port is already active, needs no request to the server.
    done = lines[chosen].port.empty() || lines[chosen].port == source->activePort ||
           m_connection->setSourcePort(source->name, lines[chosen].port);
  }
  // A change the server refuses comes back as MMSYSERR_ERROR, with the server's reason kept for
  // LastFailure.
  if (!done) return Fail("the sound server refused the change of \"" + source->name + "\": " + m_connection->failure(),
                         MMSYSERR_ERROR);
  return MMSYSERR_NOERROR;
}

MMRESULT PulseAudioSystem::MixerGetControlListText(HMIXER handle, std::uint32_t controlId,
                                                   std::vector<MixerListText>& items) {
  std::lock_guard lock(m_mutex);
  const auto* source = SourceOf(handle);
  if (!source) return MMSYSERR_INVALHANDLE;
  // Only the selection control has list text; each item carries a source line's id and component
  // type.
  if (controlId != kSelectionControl) return MIXERR_INVALCONTROL;
  items.clear();
  const auto lines = pulse::LinesOf(*source);
  for (std::uint32_t s = 0; s < lines.size(); ++s) items.push_back({LineIdOf(s), lines[s].componentType, Cut(lines[s].name, 63)});
  return MMSYSERR_NOERROR;
}

MMRESULT PulseAudioSystem::WaveOutGetPreferredDevice(std::uint32_t& device) {
  device = 0;  // the server's default output
  return MMSYSERR_NOERROR;
}

MMRESULT PulseAudioSystem::WaveOutPlay(std::vector<std::int16_t> samples, std::uint32_t rate) {
  std::lock_guard lock(m_mutex);
  // The player is created on first use; empty samples stop it, and samples play as one channel.
  if (!m_playback) m_playback = std::make_unique<PulsePlayback>();
  if (samples.empty()) {
    m_playback->Stop();
    return MMSYSERR_NOERROR;
  }
  if (!m_playback->Play(std::move(samples), rate, 1)) return Fail(m_playback->Failure());
  return MMSYSERR_NOERROR;
}

MMRESULT PulseAudioSystem::WaveOutStop() {
  std::lock_guard lock(m_mutex);
  // Before the first play there is no player, so this does nothing.
  if (m_playback) m_playback->Stop();
  return MMSYSERR_NOERROR;
}

}  // namespace platform
