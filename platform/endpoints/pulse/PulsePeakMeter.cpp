/*
 * Reads peak levels of a server source through a record stream with the server's peak detection.
 * open() builds the meter, connects the stream and waits until it is ready. From then on onRead
 * runs on the main loop's thread and stores the latest reading and its arrival time in atomics,
 * which peakValue() and age() read from any thread. The destructor unhooks both callbacks before
 * releasing the stream.
 */
#include "platform/endpoints/pulse/PulsePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace platform::endpoints {
namespace {

std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PulsePeakMeter::PulsePeakMeter(std::shared_ptr<pulse::PulseConnection> connection)
    : m_connection(std::move(connection)) {}

std::unique_ptr<PulsePeakMeter> PulsePeakMeter::open(std::shared_ptr<pulse::PulseConnection> connection,
                                                     const std::string& source) {
  // The meter is declared before the lock, so on an early return the lock is released before the
  // meter's destructor takes it again to free the stream.
  std::unique_ptr<PulsePeakMeter> meter(new PulsePeakMeter(connection));
  pulse::PulseConnection::Lock lock(*connection);
  if (pa_context_get_state(connection->context()) != PA_CONTEXT_READY) return nullptr;
  // One float channel at 50 frames a second: with peak detection each frame is the peak over 1/50
  // s, i.e. 20 ms.
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kReadingsPerSecond, 1};
  meter->m_stream = pa_stream_new(connection->context(), "peak meter", &spec, nullptr);
  if (!meter->m_stream) return nullptr;
  pa_stream_set_state_callback(
      meter->m_stream, [](pa_stream*, void* c) { static_cast<pulse::PulseConnection*>(c)->signal(); },
      connection.get());
  // The read callback is set before connecting so no reading is missed; it gets the meter's raw
  // pointer, and the destructor clears it.
  pa_stream_set_read_callback(meter->m_stream, &PulsePeakMeter::onRead, meter.get());
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
  // One float per fragment asks the server to deliver each reading as soon as it is made.
  attr.fragsize = sizeof(float);
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                                    PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_record(meter->m_stream, source.c_str(), &attr, flags) < 0 ||
      !connection->waitUntil([&] { return pa_stream_get_state(meter->m_stream) != PA_STREAM_CREATING; }) ||
      pa_stream_get_state(meter->m_stream) != PA_STREAM_READY)
    return nullptr;  // the destructor releases the stream
  return meter;
}

PulsePeakMeter::~PulsePeakMeter() {
  if (!m_stream) return;
  pulse::PulseConnection::Lock lock(*m_connection);
  pa_stream_set_read_callback(m_stream, nullptr, nullptr);
  pa_stream_set_state_callback(m_stream, nullptr, nullptr);
  pa_stream_disconnect(m_stream);
  pa_stream_unref(m_stream);
}

void PulsePeakMeter::onRead(pa_stream* stream, std::size_t, void* self) {
  auto* meter = static_cast<PulsePeakMeter*>(self);
  const void* data = nullptr;
  std::size_t bytes = 0;
  // Drains every fragment that is ready, so the stored reading is the newest one even when several
  // piled up.
  while (pa_stream_readable_size(stream) > 0) {
    if (pa_stream_peek(stream, &data, &bytes) < 0) return;
    if (bytes == 0) break;
    // Holes (null data) and fragments shorter than one float are dropped without a reading.
    if (data && bytes >= sizeof(float)) {
      float latest = 0.0f;
      const std::size_t count = bytes / sizeof(float);
      // The last float is copied bytewise, which needs no float alignment; e.g. 12 bytes give
      // count 3 and the copy starts at byte 8.
      std::copy_n(static_cast<const char*>(data) + (count - 1) * sizeof(float), sizeof(float),
                  reinterpret_cast<char*>(&latest));
      // Only the magnitude is kept, so a negative peak reads as positive.
      meter->m_peak.store(std::fabs(latest));
      meter->m_readAt.store(SteadyNanoseconds());
    }
    pa_stream_drop(stream);
  }
}

std::optional<float> PulsePeakMeter::peakValue() {
  // Once the connection is gone there is no value; before the first reading the value is 0.
  if (!m_connection->alive()) return std::nullopt;
  return m_peak.load();
}

std::optional<std::chrono::nanoseconds> PulsePeakMeter::age() const {
  const std::int64_t at = m_readAt.load();
  // A zero time stands for no reading yet, so nothing is returned.
  if (at == 0) return std::nullopt;
  return std::chrono::nanoseconds(SteadyNanoseconds() - at);
}

}  // namespace platform::endpoints
