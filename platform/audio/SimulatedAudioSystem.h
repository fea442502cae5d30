#pragma once
// The audio port over simulated sound hardware (SoundHardware, from the machine profile): mixer
// lines and controls hold their values for the life of the object, and capture from a wave-in
// device hears the sources of its mixer's wave-in destination — each scaled by its volume control,
// silenced by its mute control, and counted only while the destination's selection control (when
// it has one) selects it — mixed and cut to the 16-bit range.
//
// The switches of the profile make chosen calls fail, so every failure branch of a caller can be
// reached. Mixer change notifications are accepted but never sent.
//
// Threading: safe from any thread (one lock over the state; callbacks run without it). Destroying
// the object ends every capture still open.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SimulatedCapture.h"
#include "platform/audio/SoundHardware.h"
#include "platform/framework/Clock.h"

namespace platform {

class SimulatedAudioSystem final : public AudioSystem {
public:
  explicit SimulatedAudioSystem(SoundHardware hardware);
  ~SimulatedAudioSystem() override;

  std::uint32_t AuxGetNumDevs() override;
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
  MMRESULT WaveOutPlay(std::vector<std::int16_t> samples, std::uint32_t rate) override;
  MMRESULT WaveOutStop() override;

  // For tests: what the output was last given to play, when (process clock), and when it was cut
  // (nothing while it plays on or ran to its end).
  struct Playback {
    std::vector<std::int16_t> samples;
    std::uint32_t rate{0};
    Clock::Duration startedAt{0};
    std::optional<Clock::Duration> stoppedAt;
  };
  std::optional<Playback> LastPlayback() const;

  // For tests: the first channel's value of a control (its first item for selection controls).
  std::optional<std::uint32_t> ControlValue(std::uint32_t mixerId, std::uint32_t controlId) const;
  // For tests: handles still open.
  std::size_t OpenMixers() const;
  std::size_t OpenWaveIns() const;

private:
  struct ControlState {
    std::uint32_t channels{1};      // channels stored (1 for a uniform control)
    std::vector<std::uint32_t> values;  // channel by channel, each with one value per item
  };
  struct WaveInState {
    std::uint32_t device{0};
    std::shared_ptr<SimulatedCapture> capture;
  };
  struct LineRef {
    const SoundHardware::Line* line{nullptr};
    const SoundHardware::Line* destination{nullptr};  // the line itself for a destination
    std::uint32_t destinationIndex{0};
    std::uint32_t sourceIndex{0};
    bool isSource{false};
  };
  struct ControlRef {
    const SoundHardware::Control* control{nullptr};
    LineRef line;
  };

  // With m_mutex held.
  const SoundHardware::Mixer* MixerOf(HMIXER handle, std::uint32_t* mixerId = nullptr) const;
  std::optional<LineRef> FindLine(std::uint32_t mixerId, std::uint32_t lineId) const;
  std::optional<ControlRef> FindControl(std::uint32_t mixerId, std::uint32_t controlId) const;
  void FillLine(std::uint32_t mixerId, const LineRef& ref, MixerLine& line) const;
  static void FillControl(const SoundHardware::Control& control, MixerControl& out);
  double LineGain(std::uint32_t mixerId, const SoundHardware::Line& line) const;
  std::shared_ptr<SimulatedCapture> CaptureOf(HWAVEIN handle) const;

  void RenderInput(std::uint32_t device, std::int64_t firstFrame, std::uint32_t sampleRate,
                   std::span<std::int16_t> out) const;

  const SoundHardware m_hardware;
  mutable std::mutex m_mutex;
  std::vector<std::map<std::uint32_t, ControlState>> m_controls;  // per mixer, by control id
  std::map<HMIXER, std::uint32_t> m_openMixers;
  std::map<HWAVEIN, WaveInState> m_openWaveIns;
  std::uintptr_t m_nextHandle{0x100};
  std::optional<Playback> m_playback;
};

}  // namespace platform
