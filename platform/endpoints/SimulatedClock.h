#pragma once
// The clock of the simulated endpoints: real time (for trying the library by hand), or manual time
// that moves only when a test advances it.
//
// In manual time a test runs the capture machinery step by step without sleeping:
//
//   clock.awaitWaiters(1);           // the capture thread has reached its first wait
//   clock.advance(150 * kUnitsPerMillisecond);
//   // every wait that ran out on the way has woken at its deadline, and its thread has done its
//   // work and waits again: whatever those 150 ms cause has happened
//
// Events made by the clock (SimulatedEvent) wait on it. Threading: every member may be called from
// any thread; advance and awaitWaiters are for manual time only and give up (returning false) when
// the awaited threads do not come back within a real-time limit.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/endpoints/WaitableEvent.h"

namespace platform::endpoints {

class SimulatedEvent;

class SimulatedClock {
public:
  enum class Mode { Real, Manual };
  static constexpr std::int64_t kManualStart = 1'000'000'000;  // 100 s, in 100-ns units
  static constexpr std::chrono::milliseconds kDefaultLimit{10'000};

  explicit SimulatedClock(Mode mode);
  SimulatedClock(const SimulatedClock&) = delete;
  SimulatedClock& operator=(const SimulatedClock&) = delete;

  Mode mode() const { return m_mode; }
  std::int64_t now() const;

  // Moves manual time on by DELTA (100-ns units); see above.
  bool advance(std::int64_t delta, std::chrono::milliseconds limit = kDefaultLimit);
  // Waits until at least COUNT threads wait on events of this clock.
  bool awaitWaiters(std::size_t count, std::chrono::milliseconds limit = kDefaultLimit);

private:
  friend class SimulatedEvent;
  void attach(SimulatedEvent* event);
  void detach(SimulatedEvent* event);
  void signal(SimulatedEvent& event);
  WaitableEvent::WaitResult wait(SimulatedEvent& event, std::int64_t timeout);
  bool settled() const;  // no wait is due and no woken thread is still at work

  const Mode m_mode;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::int64_t m_now{kManualStart};
  std::vector<SimulatedEvent*> m_events;  // not owned: each event attaches and detaches itself
};

}  // namespace platform::endpoints
