#pragma once
// A clock that moves only when told to: tests advance it, and every timer and clock-time wait that
// has become due is served by the desktop's loop. Time never goes backwards.
//
//   platform::ManualClock clock;
//   platform::ScopedClock use(clock);
//   window.SetTimer(1, 1000);
//   clock.Advance(std::chrono::seconds(1));
//   platform::Desktop::Instance().RunUntilIdle();   // the timer fires once
//
// Threading: Now() and Advance() are safe from any thread; Advance() wakes clock waiters.

#include <atomic>

#include "platform/base/Clock.h"

namespace platform {

class ManualClock final : public Clock {
public:
  explicit ManualClock(Duration start = Duration{1000});

  Duration Now() const override;
  std::optional<std::chrono::steady_clock::duration> RealTimeUntil(Duration deadline) const override;

  void Advance(Duration by);

private:
  std::atomic<Duration::rep> m_now;
};

}  // namespace platform
