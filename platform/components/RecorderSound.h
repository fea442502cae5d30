#pragma once
// The recorder's view of the sound hardware, through the audio port: the wave-in devices with the
// recording sources of each device's mixer (its wave-in destination's source lines and their
// selection, mute and volume controls), and capture from one wave-in device into a buffer that the
// recorder empties as it writes the movie.
//
// Threading: Enumerate from any thread. A capture object belongs to the recording thread; its
// buffer is filled on the audio thread under its own lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/AudioTypes.h"

namespace platform {

class RecorderSound {
public:
  static constexpr std::uint32_t kSampleRate = 11025;

  struct Source {
    std::int32_t lineId{0};
    std::int32_t muxId{0};
    std::int32_t muteId{0};
    std::int32_t volumeId{0};
    std::int32_t componentType{0};
    std::string name;
  };

  struct Device {
    std::string name;
    std::int32_t deviceId{0};  // the wave-in device number
    std::int32_t mixerIndex{-1};
    std::int32_t selectorIndex{-1};  // the source the selection control selects, -1: none
    std::int32_t micIndex{-1};       // the first microphone source, -1: none
    std::vector<Source> sources;
  };

  // The wave-in devices in number order; empty when the device query fails.
  static std::vector<Device> Enumerate();
  // The wave mapper's preferred device, else 0.
  static std::int32_t DefaultDevice();

  RecorderSound() = default;
  ~RecorderSound();
  RecorderSound(const RecorderSound&) = delete;
  RecorderSound& operator=(const RecorderSound&) = delete;

  // Starts capturing from DEVICE (16-bit mono at kSampleRate); false with WHY when it cannot.
  bool Start(std::uint32_t device, std::string* why);
  // While muted, captured sound is dropped (a paused recording keeps no sound).
  void SetMuted(bool muted) { m_muted = muted; }
  // The samples captured since the last call; with LAST_BLOCK_AT_MS, when the last of them
  // arrived (process clock, ms; -1 when none did). A block arrives when its last sample has been
  // captured, so a recorder can line the first sound up with its pictures.
  std::vector<std::int16_t> Take(std::int64_t* lastBlockAtMs = nullptr);
  void Stop();

private:
  static constexpr int kBuffers = 4;
  static constexpr std::uint32_t kBufferSamples = kSampleRate / 10;

  HWAVEIN m_handle{kNoWaveIn};
  std::vector<std::vector<std::int16_t>> m_data;
  std::vector<WaveHeader> m_headers;
  std::mutex m_mutex;
  std::vector<std::int16_t> m_captured;
  std::atomic<bool> m_muted{false};
  std::atomic<bool> m_stopping{false};
  std::int64_t m_lastAtMs{-1};
};

}  // namespace platform
