/*
 * Lists wave-in devices with their mixer source lines, and records 16-bit samples from one of
 * them. Enumerate asks each device for its name and, through its mixer, for the sources with their
 * mute, volume and selector control ids. Start opens the device with a callback that appends each
 * filled buffer to a shared vector and puts the buffer back. Take swaps that vector out under the
 * mutex, and Stop resets, unprepares and closes the device. Start calls Stop first, so a second
 * Start replaces the running capture.
 */
#include "platform/components/RecorderSound.h"

#include <cstring>

#include "platform/audio/AudioSystem.h"
#include "platform/framework/Clock.h"

namespace platform {

namespace {

std::int32_t ControlId(AudioSystem& audio, HMIXER mixer, std::uint32_t lineId, std::uint32_t type) {
  MixerControl control;
  // 0 stands for no such control on the line.
  if (audio.MixerGetLineControlByType(mixer, lineId, type, control) != MMSYSERR_NOERROR) return 0;
  return static_cast<std::int32_t>(control.dwControlID);
}

// DEVICE is filled only as far as each query succeeds: without a mixer, mixerIndex and the sources
// stay as they were.
void ReadSources(AudioSystem& audio, std::uint32_t waveInDevice, RecorderSound::Device& device) {
  std::uint32_t mixerId = 0;
  if (audio.MixerGetIdOfWaveInDevice(waveInDevice, mixerId) != MMSYSERR_NOERROR) return;
  HMIXER mixer = kNoMixer;
  if (audio.MixerOpen(mixer, mixerId, MixerOpenBy::MixerId) != MMSYSERR_NOERROR) return;
  device.mixerIndex = static_cast<std::int32_t>(mixerId);

  MixerLine destination;
  destination.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
  if (audio.MixerGetLineInfo(mixer, destination, LineQuery::ComponentType) == MMSYSERR_NOERROR) {
    MixerControl selector;
    // The recording selector is a multiplexer control when the wave-in destination has one,
    // otherwise a mixer control.
    bool hasSelector = audio.MixerGetLineControlByType(mixer, destination.dwLineID, MIXERCONTROL_CONTROLTYPE_MUX,
                                                       selector) == MMSYSERR_NOERROR;
    if (!hasSelector)
      hasSelector = audio.MixerGetLineControlByType(mixer, destination.dwLineID, MIXERCONTROL_CONTROLTYPE_MIXER,
                                                    selector) == MMSYSERR_NOERROR;
    std::vector<MixerListText> items;
    std::vector<std::uint32_t> values;
    if (hasSelector) {
      audio.MixerGetControlListText(mixer, selector.dwControlID, items);
      // VALUES holds one flag per selector item; a nonzero flag marks an item as selected.
      audio.MixerGetControlDetails(mixer, selector.dwControlID, 1, selector.cMultipleItems, values);
    }
    for (std::uint32_t s = 0; s < destination.cConnections; ++s) {
      MixerLine line;
      line.dwDestination = destination.dwDestination;
      line.dwSource = s;
      if (audio.MixerGetLineInfo(mixer, line, LineQuery::Source) != MMSYSERR_NOERROR) continue;
      RecorderSound::Source source;
      source.lineId = static_cast<std::int32_t>(line.dwLineID);
      // Every source of a device carries the same selector's id; it is 0 when there is no
      // selector.
      source.muxId = hasSelector ? static_cast<std::int32_t>(selector.dwControlID) : 0;
      source.muteId = ControlId(audio, mixer, line.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE);
      source.volumeId = ControlId(audio, mixer, line.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
      source.componentType = static_cast<std::int32_t>(line.dwComponentType);
      source.name = line.szName;
      const auto index = static_cast<std::int32_t>(device.sources.size());
      // The first microphone line becomes micIndex; later microphones are not chosen.
      if (device.micIndex < 0 && line.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE)
        device.micIndex = index;
      // The first source whose line id matches a selected item becomes selectorIndex. Items and
      // values are paired only over their common length.
      for (std::size_t i = 0; i < items.size() && i < values.size(); ++i)
        if (items[i].dwParam1 == line.dwLineID && values[i] != 0 && device.selectorIndex < 0)
          device.selectorIndex = index;
      device.sources.push_back(std::move(source));
    }
  }
  // Reached on every path after a successful open, including when the destination query fails.
  audio.MixerClose(mixer);
}

}  // namespace

std::vector<RecorderSound::Device> RecorderSound::Enumerate() {
  AudioSystem& audio = Audio();
  std::vector<Device> devices;
  std::uint32_t count = 0;
  try {
    count = audio.WaveInGetNumDevs();
  } catch (const AudioDeviceError&) {
    return devices;
  }
  for (std::uint32_t d = 0; d < count; ++d) {
    Device device;
    device.deviceId = static_cast<std::int32_t>(d);
    WaveInCaps caps;
    // A device whose caps cannot be read is still listed, with its default name.
    if (audio.WaveInGetDevCaps(d, caps) == MMSYSERR_NOERROR) device.name = caps.szPname;
    ReadSources(audio, d, device);
    devices.push_back(std::move(device));
  }
  return devices;
}

std::int32_t RecorderSound::DefaultDevice() {
  std::uint32_t device = 0;
  // Falls back to device 0 when the preferred device cannot be read.
  if (Audio().WaveOutGetPreferredDevice(device) != MMSYSERR_NOERROR) return 0;
  return static_cast<std::int32_t>(device);
}

RecorderSound::~RecorderSound() { Stop(); }

bool RecorderSound::Start(std::uint32_t device, std::string* why) {
  Stop();
  AudioSystem& audio = Audio();
  WaveFormat format;
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kSampleRate * 2;
  // Cleared before opening, so the callback puts buffers back from the first one on.
  m_stopping = false;
  const MMRESULT opened = audio.WaveInOpen(m_handle, device, format, [this](HWAVEIN handle, std::uint32_t message, WaveHeader* header) {
    if (message != WIM_DATA || header == nullptr) return;
    // While muted, the buffer's data is discarded but the buffer still goes back to the device.
    if (!m_muted) {
      const auto* samples = reinterpret_cast<const std::int16_t*>(header->lpData);
      std::lock_guard lock(m_mutex);
      // The time recorded is when the newest block arrived, not the time of its first sample.
      m_lastAtMs = ClockNow().count();
      // A block holds dwBytesRecorded / 2 samples: 4410 bytes add 2205 samples.
      m_captured.insert(m_captured.end(), samples, samples + header->dwBytesRecorded / 2);
    }
    // Once Stop has begun, returned buffers are not added back, so the reset can hand all of them
    // back.
    if (!m_stopping) Audio().WaveInAddBuffer(handle, *header);
  });
  if (opened != MMSYSERR_NOERROR) {
    m_handle = kNoWaveIn;
    if (why) *why = "wave-in device " + std::to_string(device) + " cannot be opened (error " + std::to_string(opened) + ")";
    return false;
  }
  // The buffers are members because the device writes into them until Stop unprepares them; the
  // vectors are not resized while capturing, so the pointers stay valid.
  m_data.assign(kBuffers, std::vector<std::int16_t>(kBufferSamples));
  m_headers.assign(kBuffers, WaveHeader{});
  for (int i = 0; i < kBuffers; ++i) {
    WaveHeader& header = m_headers[static_cast<std::size_t>(i)];
    header.lpData = reinterpret_cast<std::byte*>(m_data[static_cast<std::size_t>(i)].data());
    header.dwBufferLength = kBufferSamples * 2;
    if (audio.WaveInPrepareHeader(m_handle, header) != MMSYSERR_NOERROR ||
        audio.WaveInAddBuffer(m_handle, header) != MMSYSERR_NOERROR) {
      if (why) *why = "wave-in device " + std::to_string(device) + " refuses capture buffers";
      // Stop closes the device opened above, so a failed Start leaves no device open.
      Stop();
      return false;
    }
  }
  if (audio.WaveInStart(m_handle) != MMSYSERR_NOERROR) {
    if (why) *why = "wave-in device " + std::to_string(device) + " does not start";
    // As above, a device that does not start is closed before returning.
    Stop();
    return false;
  }
  return true;
}

std::vector<std::int16_t> RecorderSound::Take(std::int64_t* lastBlockAtMs) {
  std::lock_guard lock(m_mutex);
  // -1 when nothing was captured since the last Take, so a caller can tell silence from a block.
  if (lastBlockAtMs) *lastBlockAtMs = m_captured.empty() ? -1 : m_lastAtMs;
  std::vector<std::int16_t> taken;
  // Swapping hands over everything captured and leaves the member empty in one step under the
  // lock.
  taken.swap(m_captured);
  return taken;
}

void RecorderSound::Stop() {
  if (m_handle == kNoWaveIn) return;
  AudioSystem& audio = Audio();
  // Set before the reset, so the buffers the reset returns are not added back.
  m_stopping = true;
  audio.WaveInReset(m_handle);
  for (auto& header : m_headers) audio.WaveInUnprepareHeader(m_handle, header);
  audio.WaveInClose(m_handle);
  // Marks the source closed, so a second Stop or the destructor does nothing.
  m_handle = kNoWaveIn;
  m_headers.clear();
  m_data.clear();
}

}  // namespace platform
