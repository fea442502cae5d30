#pragma once
// One open wave-in device of the simulated sound hardware: the queue of capture buffers and the
// audio thread that fills them in real time.
//
// The pace comes from the process clock: a buffer of N frames is handed back when the clock has
// moved N / rate seconds past the end of the previous one (or past the start, or past the moment
// the queue ran dry). With a manual clock nothing is captured until the test moves the clock. The
// samples come from RENDERER (mono, 16-bit range, by frame index since capture began) and are
// written in the open format (8 or 16 bits, every channel the same).
//
// Threading: every member is safe from any thread. The callback runs on the audio thread without
// any lock held, so it may queue buffers again. Reset and Close wait for a running callback.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "platform/audio/AudioSystem.h"
#include "platform/base/Clock.h"

namespace platform {

class SimulatedCapture {
public:
  using Renderer = std::function<void(std::int64_t firstFrame, std::uint32_t sampleRate, std::span<std::int16_t> out)>;
  struct Failures {
    bool prepare{false};
    bool addBuffer{false};
  };

  SimulatedCapture(HWAVEIN handle, const WaveFormat& format, WaveInProc callback, Renderer renderer, Failures failures);
  // Stops the audio thread; buffers still queued are dropped without a callback.
  ~SimulatedCapture();
  SimulatedCapture(const SimulatedCapture&) = delete;
  SimulatedCapture& operator=(const SimulatedCapture&) = delete;

  // WIM_OPEN to the callback (on the calling thread).
  void NotifyOpen();
  MMRESULT Prepare(WaveHeader& header);
  MMRESULT Unprepare(WaveHeader& header);
  MMRESULT AddBuffer(WaveHeader& header);
  MMRESULT Start();
  MMRESULT Reset();
  // Ends the audio thread and sends WIM_CLOSE; WAVERR_STILLPLAYING while buffers are queued.
  MMRESULT Close();

private:
  // The lock and wake-up shared with the clock listener, which may outlive this object briefly.
  struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
  };

  void Run();
  void Fill(WaveHeader& header, std::int64_t firstFrame, std::uint32_t frames);
  void StopThread();

  const HWAVEIN m_handle;
  const WaveFormat m_format;
  const WaveInProc m_callback;
  const Renderer m_renderer;
  const Failures m_failures;
  std::shared_ptr<Shared> m_shared{std::make_shared<Shared>()};

  // Under m_shared->mutex.
  std::deque<WaveHeader*> m_queue;
  bool m_started{false};
  bool m_starved{true};
  bool m_closing{false};
  bool m_closed{false};
  bool m_inCallback{false};
  Clock::Duration m_base{0};
  std::int64_t m_framesSinceBase{0};
  std::int64_t m_signalFrame{0};

  std::thread m_thread;
  ClockListenerId m_listener{0};
};

}  // namespace platform
