#pragma once
// The peak meter of a sound-server source (a sink's monitor for a render endpoint): a record
// stream with the server's peak detection, 50 readings a second of the highest magnitude in each
// 20 ms. peakValue() returns the latest reading; age() tells how old it is.
// Threading: peakValue() and age() from any thread; the readings arrive on the main loop's thread.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "platform/endpoints/PeakMeter.h"
#include "platform/pulse/PulseConnection.h"

namespace platform::endpoints {

class PulsePeakMeter final : public PeakMeter {
public:
  // Nothing when the stream cannot be opened.
  static std::unique_ptr<PulsePeakMeter> open(std::shared_ptr<pulse::PulseConnection> connection,
                                              const std::string& source);
  ~PulsePeakMeter() override;

  std::optional<float> peakValue() override;
  // Time since the latest reading arrived; nothing before the first.
  std::optional<std::chrono::nanoseconds> age() const;

  static constexpr std::uint32_t kReadingsPerSecond = 50;

private:
  explicit PulsePeakMeter(std::shared_ptr<pulse::PulseConnection> connection);
  static void onRead(pa_stream* stream, std::size_t bytes, void* self);

  std::shared_ptr<pulse::PulseConnection> m_connection;
  pa_stream* m_stream{nullptr};
  std::atomic<float> m_peak{0.0f};
  std::atomic<std::int64_t> m_readAt{0};  // steady clock, nanoseconds; 0 before the first reading
};

}  // namespace platform::endpoints
