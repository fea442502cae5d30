#pragma once
// The audio port: the computer's sound hardware as the program's sound code sees it — mixer
// devices with destination and source lines and their controls, wave-in devices tied to their
// mixers, and capture from a wave-in device in buffers handed back on an audio thread.
//
// The shape is the classic multimedia one on purpose: numeric ids, handles, result codes
// (MMSYSERR_NOERROR is success) and the records of AudioTypes.h. Every call reports failure by its
// result and never throws, with one exception kept for callers that guard against it:
// WaveInGetNumDevs throws AudioDeviceError when the device query itself breaks down.
//
// Capture: open a wave-in device with a format and a callback, prepare headers, queue them with
// WaveInAddBuffer and start. The device fills each queued buffer in real time (its pace comes from
// the process clock, so tests move it with a manual clock) and hands it to the callback with
// WIM_DATA on the device's audio thread. The callback may queue buffers again. WIM_OPEN and
// WIM_CLOSE reach the callback on the thread that opens and closes the device. WaveInReset stops
// capturing and returns every queued buffer (WHDR_DONE, WIM_DATA on the calling thread); it and
// WaveInClose first wait for a running callback to return, so never call them while that callback
// may be waiting for the calling thread.
//
// Threading: every call is safe from any thread. The process has one port in force (Audio()): the
// simulated sound hardware of the machine profile unless a test installs another with
// ScopedAudioSystem.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio/AudioTypes.h"
#include "platform/framework/WinTypes.h"

namespace platform {

struct AudioDeviceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Called with the handle, the message (WIM_OPEN, WIM_DATA, WIM_CLOSE) and, for WIM_DATA, the
// buffer's header.
using WaveInProc = std::function<void(HWAVEIN, std::uint32_t message, WaveHeader* header)>;

// How MixerOpen names the mixer: by its own id, or as the mixer of a wave-in device.
enum class MixerOpenBy { MixerId, WaveInDevice };

class AudioSystem {
public:
  virtual ~AudioSystem() = default;

  // Auxiliary audio devices (counted only).
  virtual std::uint32_t AuxGetNumDevs() = 0;

  // Wave-in devices.
  virtual std::uint32_t WaveInGetNumDevs() = 0;
  virtual MMRESULT WaveInGetDevCaps(std::uint32_t device, WaveInCaps& caps) = 0;
  // CALLBACK may be empty (open only to ask about the device).
  virtual MMRESULT WaveInOpen(HWAVEIN& handle, std::uint32_t device, const WaveFormat& format,
                              WaveInProc callback) = 0;
  virtual MMRESULT WaveInPrepareHeader(HWAVEIN handle, WaveHeader& header) = 0;
  virtual MMRESULT WaveInUnprepareHeader(HWAVEIN handle, WaveHeader& header) = 0;
  virtual MMRESULT WaveInAddBuffer(HWAVEIN handle, WaveHeader& header) = 0;
  virtual MMRESULT WaveInStart(HWAVEIN handle) = 0;
  virtual MMRESULT WaveInReset(HWAVEIN handle) = 0;
  // WAVERR_STILLPLAYING while buffers are queued.
  virtual MMRESULT WaveInClose(HWAVEIN handle) = 0;

  // Mixer devices.
  virtual std::uint32_t MixerGetNumDevs() = 0;
  virtual MMRESULT MixerGetDevCaps(std::uint32_t mixerId, MixerCaps& caps) = 0;
  // The mixer id of a wave-in device (by number) or of an open wave-in handle; on failure the id
  // is all ones.
  virtual MMRESULT MixerGetIdOfWaveInDevice(std::uint32_t waveInDevice, std::uint32_t& mixerId) = 0;
  virtual MMRESULT MixerGetIdOfWaveIn(HWAVEIN handle, std::uint32_t& mixerId) = 0;
  // NOTIFY_WINDOW receives the mixer's change notifications (kNoWindow: none).
  virtual MMRESULT MixerOpen(HMIXER& handle, std::uint32_t id, MixerOpenBy by,
                             WindowHandle notifyWindow = kNoWindow) = 0;
  virtual MMRESULT MixerClose(HMIXER handle) = 0;
  virtual MMRESULT MixerGetId(HMIXER handle, std::uint32_t& mixerId) = 0;

  // Fills LINE from the fields that QUERY names.
  virtual MMRESULT MixerGetLineInfo(HMIXER handle, MixerLine& line, LineQuery query) = 0;
  // The line's control of TYPE; MIXERR_INVALCONTROL when the line has none.
  virtual MMRESULT MixerGetLineControlByType(HMIXER handle, std::uint32_t lineId, std::uint32_t type,
                                             MixerControl& control) = 0;
  // The control with CONTROL_ID and the id of its line.
  virtual MMRESULT MixerGetLineControlById(HMIXER handle, std::uint32_t controlId, MixerControl& control,
                                           std::uint32_t& lineId) = 0;
  virtual MMRESULT MixerGetLineControls(HMIXER handle, std::uint32_t lineId, std::vector<MixerControl>& controls) = 0;

  // Values of a control: CHANNELS × max(ITEMS, 1) unsigned (or boolean) values, channel by channel.
  // One channel reads the first channel and writes all of them.
  virtual MMRESULT MixerGetControlDetails(HMIXER handle, std::uint32_t controlId, std::uint32_t channels,
                                          std::uint32_t items, std::vector<std::uint32_t>& values) = 0;
  virtual MMRESULT MixerSetControlDetails(HMIXER handle, std::uint32_t controlId, std::uint32_t channels,
                                          std::uint32_t items, const std::vector<std::uint32_t>& values) = 0;
  // The item texts of a multiple-item control.
  virtual MMRESULT MixerGetControlListText(HMIXER handle, std::uint32_t controlId,
                                           std::vector<MixerListText>& items) = 0;

  // The wave mapper's preferred output device.
  virtual MMRESULT WaveOutGetPreferredDevice(std::uint32_t& device) = 0;

  // Why the latest call that failed on the sound server's side failed, in words for the log;
  // empty when the adapter has nothing to add to the result code.
  virtual std::string LastFailure() const { return {}; }

  // Playback on the default output (the movie player plays a movie's sound through it): hands
  // SAMPLES, 16-bit mono at RATE, to the output and returns at once while they play; a later call
  // or WaveOutStop cuts what still plays. An adapter without an output answers
  // MMSYSERR_NOTSUPPORTED.
  virtual MMRESULT WaveOutPlay(std::vector<std::int16_t> samples, std::uint32_t rate) {
    (void)samples;
    (void)rate;
    return MMSYSERR_NOTSUPPORTED;
  }
  virtual MMRESULT WaveOutStop() { return MMSYSERR_NOTSUPPORTED; }
};

// The port in force: the installed one, or the simulated sound hardware of the machine profile
// in force when it is first asked for.
AudioSystem& Audio();

// Installs SYSTEM as the port for the life of a scope (tests), restoring the previous one.
// Install while no other thread uses the port.
class ScopedAudioSystem {
public:
  explicit ScopedAudioSystem(std::unique_ptr<AudioSystem> system);
  ~ScopedAudioSystem();
  ScopedAudioSystem(const ScopedAudioSystem&) = delete;
  ScopedAudioSystem& operator=(const ScopedAudioSystem&) = delete;

  AudioSystem& Get() { return *m_system; }

private:
  std::unique_ptr<AudioSystem> m_system;
  AudioSystem* m_previous;
};

}  // namespace platform
