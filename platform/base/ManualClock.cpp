#include "platform/base/ManualClock.h"

namespace platform {

ManualClock::ManualClock(Duration start) : m_now(start.count()) {}

Clock::Duration ManualClock::Now() const { return Duration{m_now.load()}; }

// A deadline already reached needs no sleep at all; a later one waits until Advance wakes the
// listeners.
std::optional<std::chrono::steady_clock::duration> ManualClock::RealTimeUntil(Duration deadline) const {
  if (Now() >= deadline) return std::chrono::steady_clock::duration::zero();
  return std::nullopt;  // only Advance brings the deadline nearer
}

void ManualClock::Advance(Duration by) {
  // A zero or negative step leaves the time as it is, so time never goes backwards, but the
  // listeners are still woken.
  if (by.count() > 0) m_now.fetch_add(by.count());
  NotifyClockListeners();
}

}  // namespace platform
