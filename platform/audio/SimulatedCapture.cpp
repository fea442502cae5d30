/*
 * Runs one simulated wave-in device. Callers prepare and queue headers, and Start launches an
 * audio thread plus a clock listener that wakes it. Run returns the front buffer once the process
 * clock has passed the moment its last frame would have been recorded. Fill asks the renderer for
 * mono samples and writes them in the open format, and WIM_DATA callbacks run without the lock.
 * The queue, flags and timing fields live under m_shared->mutex. m_signalFrame keeps counting
 * across starvation and Reset, so the rendered signal goes on where it stopped.
 */
#include "platform/audio/SimulatedCapture.h"

#include <algorithm>
#include <vector>

namespace platform {

SimulatedCapture::SimulatedCapture(HWAVEIN handle, const WaveFormat& format, WaveInProc callback, Renderer renderer,
                                   Failures failures)
    : m_handle(handle),
      m_format(format),
      m_callback(std::move(callback)),
      m_renderer(std::move(renderer)),
      m_failures(failures) {}

SimulatedCapture::~SimulatedCapture() { StopThread(); }

void SimulatedCapture::NotifyOpen() {
  if (m_callback) m_callback(m_handle, WIM_OPEN, nullptr);
}

MMRESULT SimulatedCapture::Prepare(WaveHeader& header) {
  // A buffer must hold at least one whole frame; the injected failure is only reached after that
  // check.
  if (header.lpData == nullptr || header.dwBufferLength < m_format.nBlockAlign) return MMSYSERR_INVALPARAM;
  if (m_failures.prepare) return MMSYSERR_NOMEM;
  std::lock_guard lock(m_shared->mutex);
  header.dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedCapture::Unprepare(WaveHeader& header) {
  std::lock_guard lock(m_shared->mutex);
  // A queued header cannot be unprepared until Run or Reset has returned it.
  if (header.dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header.dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedCapture::AddBuffer(WaveHeader& header) {
  if (!(header.dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (m_failures.addBuffer) return MMSYSERR_ERROR;
  std::lock_guard lock(m_shared->mutex);
  if (header.dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  // The queue keeps only a pointer, so the header must stay alive until WIM_DATA returns it;
  // clearing DONE and the recorded count makes a returned header reusable.
  header.dwFlags = (header.dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  header.dwBytesRecorded = 0;
  m_queue.push_back(&header);
  m_shared->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedCapture::Start() {
  std::lock_guard lock(m_shared->mutex);
  if (m_closed) return MMSYSERR_INVALHANDLE;
  // Only the first Start after a Reset sets the time base; a repeated Start leaves a running
  // capture's pacing alone.
  if (!m_started) {
    m_started = true;
    m_starved = false;
    m_base = ClockNow();
    m_framesSinceBase = 0;
  }
  if (!m_thread.joinable()) {
    // The listener holds the shared state rather than this, so a late wake-up still finds a live
    // mutex.
    m_listener = AddClockListener([shared = m_shared] {
      std::lock_guard wakeLock(shared->mutex);
      shared->wake.notify_all();
    });
    m_thread = std::thread([this] { Run(); });
  }
  m_shared->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedCapture::Reset() {
  std::deque<WaveHeader*> returned;
  std::int64_t pending = 0;  // frames captured but not yet handed over
  std::int64_t first = 0;
  {
    std::unique_lock lock(m_shared->mutex);
    // Waiting here from the audio thread would never end, so a Reset made inside the callback
    // skips the wait.
    if (std::this_thread::get_id() != m_thread.get_id())
      m_shared->wake.wait(lock, [this] { return !m_inCallback; });
    // Like a device, the buffers come back with what was captured into them so far.
    if (m_started && !m_starved) {
      const std::uint32_t rate = m_format.nSamplesPerSec;
      // Frames the clock says were recorded but not yet delivered: at 8000 Hz, 250 ms past the
      // base with 1000 frames delivered, 250 * 8000 / 1000 - 1000 = 1000.
      pending = std::max<std::int64_t>(0, (ClockNow() - m_base).count() * rate / 1000 - m_framesSinceBase);
      first = m_signalFrame;
    }
    m_started = false;
    m_starved = true;
    returned.swap(m_queue);
  }
  // Pending frames fill the returned buffers in queue order; a buffer left with none comes back
  // DONE with zero bytes, as AddBuffer zeroed the count.
  for (WaveHeader* header : returned) {
    const auto frames = static_cast<std::uint32_t>(std::min<std::int64_t>(pending, header->dwBufferLength / m_format.nBlockAlign));
    if (frames > 0) {
      Fill(*header, first, frames);
      first += frames;
      pending -= frames;
      std::lock_guard lock(m_shared->mutex);
      m_signalFrame = first;
    } else {
      std::lock_guard lock(m_shared->mutex);
      header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    }
    if (m_callback) m_callback(m_handle, WIM_DATA, header);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT SimulatedCapture::Close() {
  {
    std::lock_guard lock(m_shared->mutex);
    if (m_closed) return MMSYSERR_INVALHANDLE;
    if (!m_queue.empty()) return WAVERR_STILLPLAYING;
    // Close from the audio thread's callback is refused; m_closed is set only after every check
    // passes, so a refused Close leaves the capture open.
    if (m_thread.joinable() && std::this_thread::get_id() == m_thread.get_id()) return MMSYSERR_ERROR;
    m_closed = true;
  }
  // The join happens outside the lock, because Run must take it to see m_closing.
  StopThread();
  if (m_callback) m_callback(m_handle, WIM_CLOSE, nullptr);
  return MMSYSERR_NOERROR;
}

void SimulatedCapture::StopThread() {
  std::thread thread;
  ClockListenerId listener = 0;
  {
    std::lock_guard lock(m_shared->mutex);
    m_closing = true;
    m_shared->wake.notify_all();
    // Moving the thread and listener out under the lock means a second call, such as the
    // destructor after Close, finds nothing to join.
    thread.swap(m_thread);
    std::swap(listener, m_listener);
  }
  if (thread.joinable()) {
    if (thread.get_id() == std::this_thread::get_id())
      thread.detach();  // closed from its own callback: the loop ends by itself
    else
      thread.join();
  }
  if (listener != 0) RemoveClockListener(listener);
}

void SimulatedCapture::Run() {
  const std::uint32_t rate = m_format.nSamplesPerSec;
  std::unique_lock lock(m_shared->mutex);
  while (!m_closing) {
    // Idle time counts as starvation, so the next buffer restarts the time base instead of
    // catching up for the gap.
    if (!m_started || m_queue.empty()) {
      m_starved = true;
      m_shared->wake.wait(lock);
      continue;
    }
    if (m_starved) {
      // Capture ran dry: time starts again now, the signal goes on where it stopped.
      m_starved = false;
      m_base = ClockNow();
      m_framesSinceBase = 0;
    }
    WaveHeader* header = m_queue.front();
    const std::uint32_t frames = header->dwBufferLength / m_format.nBlockAlign;
    const std::int64_t endFrame = m_framesSinceBase + frames;
    // Deadline in ms, rounded up: at 8000 Hz a buffer ending at frame 1001 is due 126 ms past the
    // base, not 125.
    const Clock::Duration deadline = m_base + Clock::Duration((endFrame * 1000 + rate - 1) / rate);
    if (ClockNow() < deadline) {
      // Without a real-time wait the thread sleeps until AddBuffer, Start, StopThread or the clock
      // listener wakes it; either way the loop rechecks every condition.
      if (const auto real = CurrentClock().RealTimeUntil(deadline))
        m_shared->wake.wait_for(lock, *real);
      else
        m_shared->wake.wait(lock);
      continue;
    }
    // The header leaves the queue before the lock is dropped, so Reset cannot return it too;
    // m_inCallback makes Reset wait for this callback.
    m_queue.pop_front();
    m_framesSinceBase = endFrame;
    const std::int64_t firstFrame = m_signalFrame;
    m_signalFrame += frames;
    m_inCallback = true;
    lock.unlock();

    Fill(*header, firstFrame, frames);
    if (m_callback) m_callback(m_handle, WIM_DATA, header);

    lock.lock();
    m_inCallback = false;
    m_shared->wake.notify_all();
  }
}

void SimulatedCapture::Fill(WaveHeader& header, std::int64_t firstFrame, std::uint32_t frames) {
  std::vector<std::int16_t> mono(frames);
  m_renderer(firstFrame, m_format.nSamplesPerSec, mono);
  std::byte* out = header.lpData;
  for (const std::int16_t sample : mono) {
    for (std::uint16_t c = 0; c < m_format.nChannels; ++c) {
      if (m_format.wBitsPerSample == 16) {
        // 16-bit output is little-endian; 8-bit output is the top byte made unsigned, so -32768
        // becomes 0 and 32767 becomes 255.
        const auto bits = static_cast<std::uint16_t>(sample);
        *out++ = static_cast<std::byte>(bits & 0xFF);
        *out++ = static_cast<std::byte>(bits >> 8);
      } else {
        *out++ = static_cast<std::byte>((sample >> 8) + 128);
      }
    }
  }
  // Byte count and DONE are written last and under the lock, so a thread that sees DONE also sees
  // the data.
  std::lock_guard lock(m_shared->mutex);
  header.dwBytesRecorded = frames * m_format.nBlockAlign;
  header.dwFlags = (header.dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
}

}  // namespace platform
