#pragma once
// The process clock: the one source of "now" for timers, tick counts and the waits of the UI thread.
//
// By default it is a real steady clock. Tests install a ManualClock with ScopedClock and move time
// forward themselves, so timers and time limits run in mock time without sleeping. Anything that
// blocks until a point in clock time asks RealTimeUntil() how long it may sleep in real time; a
// manual clock answers "until woken" and wakes the waiters registered with AddClockListener when it
// is advanced.
//
// Threading: Now() and the listeners are safe from any thread. Install a clock (ScopedClock) while
// no other thread is reading the clock, typically at the start of a test.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

class Clock {
public:
  // Milliseconds since an arbitrary starting point of this clock.
  using Duration = std::chrono::milliseconds;

  virtual ~Clock() = default;
  virtual Duration Now() const = 0;
  // How long a waiter for DEADLINE may block in real time before it looks at the clock again;
  // no value: until a clock listener wakes it.
  virtual std::optional<std::chrono::steady_clock::duration> RealTimeUntil(Duration deadline) const = 0;
};

// The clock in force (a real steady clock unless a test installed another one).
Clock& CurrentClock();
inline Clock::Duration ClockNow() { return CurrentClock().Now(); }

// Functions called whenever a manual clock moves; the desktop wakes its message loop with one.
using ClockListenerId = std::uint64_t;
ClockListenerId AddClockListener(std::function<void()> listener);
void RemoveClockListener(ClockListenerId id);
// Calls every listener (done by clocks that move by themselves being told to).
void NotifyClockListeners();

// Installs CLOCK as the process clock for the life of a scope and restores the previous one.
class ScopedClock {
public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

private:
  Clock* m_previous;
};

}  // namespace platform
