/*
 * Runs one open wave-in device. open builds a corked record stream on the named source and starts
 * a capture thread. onRead, on the main loop's thread, appends recorded bytes to m_pending, and
 * run, on the capture thread, copies them in order into the queued headers and hands each back
 * with WIM_DATA. m_mutex and m_changed join the two threads: each change to the queue, the pending
 * bytes or the flags wakes run. The stream is touched only under the connection's lock, and
 * releaseStream clears its callbacks first so that no later callback reaches this object.
 */
#include "platform/audio/pulse/PulseCapture.h"

#include <algorithm>

namespace platform {

PulseCapture::PulseCapture(std::shared_ptr<pulse::PulseConnection> connection, HWAVEIN handle,
                           const WaveFormat& format, WaveInProc callback)
    : m_connection(std::move(connection)), m_handle(handle), m_format(format), m_callback(std::move(callback)) {}

std::unique_ptr<PulseCapture> PulseCapture::open(std::shared_ptr<pulse::PulseConnection> connection,
                                                 const std::string& source, HWAVEIN handle, const WaveFormat& format,
                                                 WaveInProc callback, std::string* error) {
  std::unique_ptr<PulseCapture> capture(new PulseCapture(connection, handle, format, std::move(callback)));
  // 8 bits per sample opens unsigned 8-bit; any other width opens signed 16-bit little-endian.
  const pa_sample_spec spec{format.wBitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE, format.nSamplesPerSec,
                            static_cast<std::uint8_t>(format.nChannels)};
  pulse::PulseConnection::Lock lock(*connection);
  // A context that is not ready means the connection broke, so the cause is the connection's own.
  if (pa_context_get_state(connection->context()) != PA_CONTEXT_READY) {
    if (error) *error = connection->failure();
    return nullptr;
  }
  capture->m_stream = pa_stream_new(connection->context(), "wave-in capture", &spec, nullptr);
  if (!capture->m_stream) {
    if (error) *error = "the sound server refused the capture stream: " + pulse::ErrorText(pa_context_errno(connection->context()));
    return nullptr;
  }
  // The callbacks hold a raw pointer, so the stream must be released before the object dies, as
  // the destructor and Close do.
  pa_stream_set_state_callback(capture->m_stream, &PulseCapture::onState, capture.get());
  pa_stream_set_read_callback(capture->m_stream, &PulseCapture::onRead, capture.get());
  pa_buffer_attr attr{};
  // -1 leaves these sizes to the server.
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
  // Asks for 20 ms fragments: at 44100 Hz, stereo, 16-bit, that is 44100 × 0.02 × 4 = 3528 bytes.
  attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(20 * PA_USEC_PER_MSEC, &spec));
  // Corked, nothing is recorded until Start. With DONT_MOVE, losing the source ends the stream
  // instead of moving it to another source.
  const auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  pa_stream* stream = capture->m_stream;
  // waitUntil blocks until the stream leaves CREATING. Only READY counts as success.
  if (pa_stream_connect_record(stream, source.c_str(), &attr, flags) < 0 ||
      !connection->waitUntil([stream] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; }) ||
      pa_stream_get_state(stream) != PA_STREAM_READY) {
    if (error) *error = "the sound server refused the capture stream on \"" + source +
                        "\": " + pulse::ErrorText(pa_context_errno(connection->context()));
    capture->releaseStream();
    return nullptr;
  }
  // The thread starts only once the stream is ready. The pointer stays valid because moving the
  // unique_ptr does not move the object.
  capture->m_thread = std::thread([c = capture.get()] { c->run(); });
  return capture;
}

// The stream goes first, under the lock, so that no callback arrives while the thread is stopped.
PulseCapture::~PulseCapture() {
  {
    pulse::PulseConnection::Lock lock(*m_connection);
    releaseStream();
  }
  stopThread();
}

void PulseCapture::releaseStream() {
  if (!m_stream) return;
  pa_stream_set_state_callback(m_stream, nullptr, nullptr);
  pa_stream_set_read_callback(m_stream, nullptr, nullptr);
  pa_stream_disconnect(m_stream);
  pa_stream_unref(m_stream);
  m_stream = nullptr;
}

// On the main loop's thread.
void PulseCapture::onRead(pa_stream* stream, std::size_t, void* self) {
  auto* me = static_cast<PulseCapture*>(self);
  const void* data = nullptr;
  std::size_t bytes = 0;
  // Drains all that is readable in this one callback.
  while (pa_stream_readable_size(stream) > 0) {
    if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) break;
    {
      std::lock_guard lock(me->m_mutex);
      const auto* begin = static_cast<const std::byte*>(data);
      if (begin)
        me->m_pending.insert(me->m_pending.end(), begin, begin + bytes);
      else  // a hole: the server lost this much; keep the time with silence
        me->m_pending.insert(me->m_pending.end(), bytes,
                             me->m_format.wBitsPerSample == 8 ? std::byte{128} : std::byte{0});
      me->m_changed.notify_all();
    }
    // Each successful peek needs its drop, holes included.
    pa_stream_drop(stream);
  }
}

// On the main loop's thread.
void PulseCapture::onState(pa_stream* stream, void* self) {
  auto* me = static_cast<PulseCapture*>(self);
  // Wakes the waitUntil in open, which is waiting on the state.
  me->m_connection->signal();
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED) return;
  const int code = pa_context_errno(pa_stream_get_context(stream));
  std::lock_guard lock(me->m_mutex);
  // Only the first failure is kept.
  if (me->m_failed) return;
  me->m_failed = true;
  me->m_failure = state == PA_STREAM_TERMINATED ? "the capture stream ended: the source is gone"
                                                : "the capture stream failed: " + pulse::ErrorText(code);
  // Wakes run, which then hands out what is pending without waiting for full buffers.
  me->m_changed.notify_all();
}

std::string PulseCapture::failure() const {
  std::lock_guard lock(m_mutex);
  return m_failure;
}

void PulseCapture::NotifyOpen() {
  if (m_callback) m_callback(m_handle, WIM_OPEN, nullptr);
}

MMRESULT PulseCapture::Prepare(WaveHeader& header) {
  // A buffer must hold at least one block.
  if (header.lpData == nullptr || header.dwBufferLength < m_format.nBlockAlign) return MMSYSERR_INVALPARAM;
  std::lock_guard lock(m_mutex);
  header.dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT PulseCapture::Unprepare(WaveHeader& header) {
  std::lock_guard lock(m_mutex);
  if (header.dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header.dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT PulseCapture::AddBuffer(WaveHeader& header) {
  if (!(header.dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  std::lock_guard lock(m_mutex);
  if (m_failed) return MMSYSERR_NODRIVER;
  if (header.dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  // DONE is cleared and the byte count reset, so a header can be queued again after it came back.
  header.dwFlags = (header.dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  header.dwBytesRecorded = 0;
  m_queue.push_back(&header);
  m_changed.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT PulseCapture::Start() {
  {
    std::lock_guard lock(m_mutex);
    if (m_closed) return MMSYSERR_INVALHANDLE;
    if (m_failed) return MMSYSERR_NODRIVER;
    if (m_started) return MMSYSERR_NOERROR;
    m_started = true;
  }
  pulse::PulseConnection::Lock lock(*m_connection);
  // The uncork is awaited. On failure m_started is cleared so that a later Start can try again.
  if (!m_stream || !m_connection->wait(pa_stream_cork(m_stream, 0, nullptr, nullptr))) {
    std::lock_guard captureLock(m_mutex);
    m_started = false;
    return MMSYSERR_NODRIVER;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT PulseCapture::Reset() {
  {
    pulse::PulseConnection::Lock lock(*m_connection);
    if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY) {
      // Corking, then flushing, drops what the server still holds. Their results are ignored.
      m_connection->wait(pa_stream_cork(m_stream, 1, nullptr, nullptr));
      m_connection->wait(pa_stream_flush(m_stream, nullptr, nullptr));
    }
  }
  std::deque<WaveHeader*> returned;
  {
    std::unique_lock lock(m_mutex);
    m_started = false;
    // Waits for a running callback to end. From the callback itself, on the capture thread,
    // waiting would never end.
    if (std::this_thread::get_id() != m_thread.get_id()) m_changed.wait(lock, [this] { return !m_inCallback; });
    returned.swap(m_queue);
    m_pending.clear();
    // These headers were never filled, so dwBytesRecorded keeps the 0 that AddBuffer set.
    for (WaveHeader* header : returned) header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  }
  // The callbacks run without the lock, so they may queue buffers again.
  for (WaveHeader* header : returned)
    if (m_callback) m_callback(m_handle, WIM_DATA, header);
  return MMSYSERR_NOERROR;
}

MMRESULT PulseCapture::Close() {
  {
    std::lock_guard lock(m_mutex);
    if (m_closed) return MMSYSERR_INVALHANDLE;
    // Close is refused while buffers are queued; Reset must return them first.
    if (!m_queue.empty()) return WAVERR_STILLPLAYING;
    // From the capture thread, joining it would deadlock.
    if (std::this_thread::get_id() == m_thread.get_id()) return MMSYSERR_ERROR;
    m_closed = true;
  }
  {
    pulse::PulseConnection::Lock lock(*m_connection);
    releaseStream();
  }
  stopThread();
  if (m_callback) m_callback(m_handle, WIM_CLOSE, nullptr);
  return MMSYSERR_NOERROR;
}

void PulseCapture::stopThread() {
  {
    std::lock_guard lock(m_mutex);
    m_closing = true;
    m_changed.notify_all();
  }
  if (m_thread.joinable()) {
    // A thread cannot join itself, so it is detached when torn down from its own callback.
    if (m_thread.get_id() == std::this_thread::get_id())
      m_thread.detach();
    else
      m_thread.join();
  }
}

void PulseCapture::run() {
  std::unique_lock lock(m_mutex);
  while (!m_closing) {
    if (m_queue.empty()) {
      m_changed.wait(lock);
      continue;
    }
    WaveHeader* header = m_queue.front();
    // Rounds down to whole blocks: a 1000-byte buffer with nBlockAlign 6 takes 996 bytes.
    const std::size_t wanted = header->dwBufferLength - header->dwBufferLength % m_format.nBlockAlign;
    // Waits for a full buffer. After a failure it hands out what is left, possibly zero bytes.
    if (m_pending.size() < wanted && !m_failed) {
      m_changed.wait(lock);
      continue;
    }
    // A full buffer, or after a failure what is left.
    const std::size_t bytes = std::min(wanted, m_pending.size());
    std::copy_n(m_pending.begin(), bytes, header->lpData);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(bytes));
    m_queue.pop_front();
    header->dwBytesRecorded = static_cast<std::uint32_t>(bytes);
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    // Tells Reset that a callback is running.
    m_inCallback = true;
    lock.unlock();
    if (m_callback) m_callback(m_handle, WIM_DATA, header);
    lock.lock();
    m_inCallback = false;
    m_changed.notify_all();
  }
}

}  // namespace platform
