/*
 * Plays a vector of 16-bit samples through a libpulse playback stream on the server's default
 * output. Play() first ends any earlier stream, reuses the connection or opens a new one, then
 * creates and connects a stream and waits until the server has finished creating it. From then on
 * the server pulls data through onWrite on the main loop's thread; onWrite copies from m_samples
 * and, once everything is written, asks for a drain whose completion sets m_drained. Each public
 * method takes m_mutex first and the connection's loop lock second, and releaseStream expects both
 * to be held.
 */
#include "platform/audio/pulse/PulsePlayback.h"

#include <algorithm>

namespace platform {

PulsePlayback::~PulsePlayback() { Stop(); }

bool PulsePlayback::Play(std::vector<std::int16_t> samples, std::uint32_t rate, std::uint8_t channels) {
  // Stop runs before m_mutex is taken here because Stop takes that mutex itself, and std::mutex
  // cannot be locked twice by one thread.
  Stop();
  std::lock_guard lock(m_mutex);
  // A connection whose server has gone away is replaced; open reports its cause through m_failure.
  if (!m_connection || !m_connection->alive()) {
    m_connection = pulse::PulseConnection::open("Orvell playback", &m_failure);
    if (!m_connection) return false;
  }
  pulse::PulseConnection::Lock loopLock(*m_connection);
  const pa_sample_spec spec{PA_SAMPLE_S16LE, rate, channels};
  m_stream = pa_stream_new(m_connection->context(), "test recording", &spec, nullptr);
  if (!m_stream) {
    m_failure = "the sound server refused the playback stream";
    return false;
  }
  // The buffer and both counters are reset before the write callback is installed, so the first
  // onWrite only ever sees the new samples.
  m_samples = std::move(samples);
  m_written = 0;
  m_drained = false;
  // The state callback wakes the connection so that the waitUntil below can check the stream's
  // state again.
  pa_stream_set_state_callback(
      m_stream, [](pa_stream*, void* c) { static_cast<pulse::PulseConnection*>(c)->signal(); }, m_connection.get());
  pa_stream_set_write_callback(m_stream, &PulsePlayback::onWrite, this);
  pa_stream* stream = m_stream;
  // The default output: no device named.
  if (pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0 ||
      !m_connection->waitUntil([stream] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; }) ||
      pa_stream_get_state(stream) != PA_STREAM_READY) {
    // On any failure the stream is released, so m_stream is null again and Playing() reports
    // false.
    m_failure = "the sound server refused the playback stream: " +
                pulse::ErrorText(pa_context_errno(m_connection->context()));
    releaseStream();
    return false;
  }
  return true;
}

// On the main loop's thread, with the lock of the loop held.
void PulsePlayback::onWrite(pa_stream* stream, std::size_t bytes, void* self) {
  auto* me = static_cast<PulsePlayback*>(self);
  // Counts the bytes still unwritten and rounds the request down to an even number, so a 16-bit
  // sample is never split; for example, a request for 7 bytes with 10 left writes 6 bytes, which
  // is 3 samples.
  const std::size_t left = (me->m_samples.size() - me->m_written) * sizeof(std::int16_t);
  const std::size_t n = std::min(bytes, left) & ~std::size_t{1};
  if (n > 0) {
    pa_stream_write(stream, me->m_samples.data() + me->m_written, n, nullptr, 0, PA_SEEK_RELATIVE);
    me->m_written += n / sizeof(std::int16_t);
  }
  // After the last sample the write callback is removed so the server stops asking for data. The
  // drain callback marks the end of the sound, and the operation is unreferenced at once because
  // only its callback matters.
  if (me->m_written == me->m_samples.size()) {
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_operation* op = pa_stream_drain(
        stream, [](pa_stream*, int, void* p) { static_cast<PulsePlayback*>(p)->m_drained = true; }, me);
    if (op) pa_operation_unref(op);
  }
}

void PulsePlayback::releaseStream() {
  if (!m_stream) return;
  pa_stream_set_state_callback(m_stream, nullptr, nullptr);
  pa_stream_set_write_callback(m_stream, nullptr, nullptr);
  pa_stream_disconnect(m_stream);
  pa_stream_unref(m_stream);
  m_stream = nullptr;
  // Counts as drained, so Playing() is false after Stop.
  m_drained = true;
}

void PulsePlayback::Stop() {
  std::lock_guard lock(m_mutex);
  // Without a connection no stream was ever created, so there is nothing to release.
  if (!m_connection) return;
  pulse::PulseConnection::Lock loopLock(*m_connection);
  releaseStream();
}

bool PulsePlayback::Playing() const {
  std::lock_guard lock(m_mutex);
  if (!m_connection) return false;
  pulse::PulseConnection::Lock loopLock(*m_connection);
  // Sound is still to be heard only while the stream is ready and its drain has not yet completed.
  return m_stream && !m_drained && pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

std::string PulsePlayback::Failure() const {
  std::lock_guard lock(m_mutex);
  return m_failure;
}

}  // namespace platform
