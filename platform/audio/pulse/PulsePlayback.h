#pragma once
// Plays 16-bit sound through the sound server's default output (libpulse): Play() hands the
// samples to a playback stream and returns at once; the server plays them in real time. Stop()
// ends the sound at once; Playing() tells whether any is still to be heard. A server that cannot
// be reached makes Play() fail with the cause in Failure().
//
// Threading: every member is safe from any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pulse/PulseConnection.h"

namespace platform {

class PulsePlayback {
public:
  PulsePlayback() = default;
  ~PulsePlayback();
  PulsePlayback(const PulsePlayback&) = delete;
  PulsePlayback& operator=(const PulsePlayback&) = delete;

  // Plays SAMPLES (interleaved CHANNELS, RATE samples a second), replacing what played before.
  bool Play(std::vector<std::int16_t> samples, std::uint32_t rate, std::uint8_t channels);
  void Stop();
  bool Playing() const;
  std::string Failure() const;

private:
  static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
  void releaseStream();  // with the main loop's lock

  mutable std::mutex m_mutex;
  std::shared_ptr<pulse::PulseConnection> m_connection;
  pa_stream* m_stream{nullptr};
  std::vector<std::int16_t> m_samples;  // written by the main loop's thread while the stream lives
  std::size_t m_written{0};
  bool m_drained{true};
  std::string m_failure;
};

}  // namespace platform
