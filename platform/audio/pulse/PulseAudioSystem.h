#pragma once
// The audio port over the machine's sound server (libpulse; PulseAudio, or PipeWire's pulse
// interface). Chosen by a machine profile whose "sound" section is "system".
//
// Devices (platform/pulse/SourceLines.h): wave-in device d and mixer d are the server's d-th
// source that is not a sink's monitor. The mixer has one destination, the source's recording
// destination ("Recording Control", wave-in type), whose source lines are the source's ports (a
// source without ports has one line, the source itself); microphone ports are microphone lines.
// The destination holds a multiplexer over the lines (choosing an item switches the source's
// active port) and volume and mute controls; every line holds volume and mute controls too. All
// volume and mute controls act on the source's own volume and mute: 0 … 65535 maps linearly onto
// the server's scale from silence to 100 % (PA_VOLUME_NORM). The device list is read again by
// WaveInGetNumDevs and MixerGetNumDevs.
//
// Capture: a record stream in the format asked for (PulseCapture). Failures: when the server
// cannot be reached, WaveInGetNumDevs throws AudioDeviceError naming the cause, and the other
// calls fail with MMSYSERR_NODRIVER; LastFailure() names the cause of the latest failure. A
// connection that broke is made again by the next WaveInGetNumDevs or MixerGetNumDevs.
//
// Threading: safe from any thread (one lock over the state; callbacks run without it).

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/SourceLines.h"

namespace platform {

class PulseCapture;
class PulsePlayback;

class PulseAudioSystem final : public AudioSystem {
public:
  PulseAudioSystem();
  ~PulseAudioSystem() override;

  std::uint32_t AuxGetNumDevs() override { return 0; }
  std::uint32_t WaveInGetNumDevs() override;
  MMRESULT WaveInGetDevCaps(std::uint32_t device, WaveInCaps& caps) override;
  MMRESULT WaveInOpen(HWAVEIN& handle, std::uint32_t device, const WaveFormat& format, WaveInProc callback) override;
  MMRESULT WaveInPrepareHeader(HWAVEIN handle, WaveHeader& header) override;
  MMRESULT WaveInUnprepareHeader(HWAVEIN handle, WaveHeader& header) override;
  MMRESULT WaveInAddBuffer(HWAVEIN handle, WaveHeader& header) override;
  MMRESULT WaveInStart(HWAVEIN handle) override;
  MMRESULT WaveInReset(HWAVEIN handle) override;
  MMRESULT WaveInClose(HWAVEIN handle) override;

  std::uint32_t MixerGetNumDevs() override;
  MMRESULT MixerGetDevCaps(std::uint32_t mixerId, MixerCaps& caps) override;
  MMRESULT MixerGetIdOfWaveInDevice(std::uint32_t waveInDevice, std::uint32_t& mixerId) override;
  MMRESULT MixerGetIdOfWaveIn(HWAVEIN handle, std::uint32_t& mixerId) override;
  MMRESULT MixerOpen(HMIXER& handle, std::uint32_t id, MixerOpenBy by, WindowHandle notifyWindow = kNoWindow) override;
  MMRESULT MixerClose(HMIXER handle) override;
  MMRESULT MixerGetId(HMIXER handle, std::uint32_t& mixerId) override;
  MMRESULT MixerGetLineInfo(HMIXER handle, MixerLine& line, LineQuery query) override;
  MMRESULT MixerGetLineControlByType(HMIXER handle, std::uint32_t lineId, std::uint32_t type,
                                     MixerControl& control) override;
  MMRESULT MixerGetLineControlById(HMIXER handle, std::uint32_t controlId, MixerControl& control,
                                   std::uint32_t& lineId) override;
  MMRESULT MixerGetLineControls(HMIXER handle, std::uint32_t lineId, std::vector<MixerControl>& controls) override;
  MMRESULT MixerGetControlDetails(HMIXER handle, std::uint32_t controlId, std::uint32_t channels, std::uint32_t items,
                                  std::vector<std::uint32_t>& values) override;
  MMRESULT MixerSetControlDetails(HMIXER handle, std::uint32_t controlId, std::uint32_t channels, std::uint32_t items,
                                  const std::vector<std::uint32_t>& values) override;
  MMRESULT MixerGetControlListText(HMIXER handle, std::uint32_t controlId, std::vector<MixerListText>& items) override;
  MMRESULT WaveOutGetPreferredDevice(std::uint32_t& device) override;
  // Playback on the server's default output (PulsePlayback); a failure names its cause in
  // LastFailure().
  MMRESULT WaveOutPlay(std::vector<std::int16_t> samples, std::uint32_t rate) override;
  MMRESULT WaveOutStop() override;

  // The cause of the latest failure that came from the server; empty when none.
  std::string LastFailure() const override;

  // Maps the port's 0 … 65535 onto the server's volume scale and back.
  static pa_volume_t ToServerVolume(std::uint32_t value);
  static std::uint32_t FromServerVolume(pa_volume_t volume);

private:
  enum class Kind { Selection, Volume, Mute };
  struct ControlRef {
    Kind kind;
    std::uint32_t lineId;
  };

  // With m_mutex held.
  bool Connect();
  bool Refresh();
  MMRESULT Fail(const std::string& cause, MMRESULT result = MMSYSERR_NODRIVER);
  const pulse::DeviceRecord* SourceOf(HMIXER handle, std::uint32_t* mixerId = nullptr) const;
  static std::vector<MixerControl> ControlsOf(const pulse::DeviceRecord& source, std::uint32_t lineId);
  void FillLine(std::uint32_t mixerId, const pulse::DeviceRecord& source, std::uint32_t lineId, MixerLine& line) const;
  static bool Decode(const pulse::DeviceRecord& source, std::uint32_t controlId, ControlRef& ref);
  std::optional<pulse::DeviceRecord> Live(const std::string& name);

  mutable std::mutex m_mutex;
  std::shared_ptr<pulse::PulseConnection> m_connection;
  std::vector<pulse::DeviceRecord> m_sources;  // the wave-in devices, as last read
  std::string m_failure;
  std::map<HMIXER, std::string> m_openMixers;  // by source name
  std::map<HWAVEIN, std::pair<std::uint32_t, std::shared_ptr<PulseCapture>>> m_openWaveIns;
  std::uintptr_t m_nextHandle{0x100};
  std::unique_ptr<PulsePlayback> m_playback;  // made at the first playback
};

}  // namespace platform
