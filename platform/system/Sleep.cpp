#include "platform/system/Sleep.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// Shared with the clock listener, which may still run after the sleeper has gone.
struct Wakeup {
  std::mutex mutex;
  std::condition_variable moved;
  bool pending{false};
};

}  // namespace

void SleepUntil(Clock::Duration deadline) {
  if (ClockNow() >= deadline) return;
  auto wakeup = std::make_shared<Wakeup>();
  const auto listener = AddClockListener([wakeup] {
    std::lock_guard lock(wakeup->mutex);
    wakeup->pending = true;
    wakeup->moved.notify_all();
  });
  {
    std::unique_lock lock(wakeup->mutex);
    while (ClockNow() < deadline) {
      const auto realWait = CurrentClock().RealTimeUntil(deadline);
      if (realWait)
        wakeup->moved.wait_for(lock, *realWait, [&] { return wakeup->pending; });
      else
        wakeup->moved.wait(lock, [&] { return wakeup->pending; });
      wakeup->pending = false;
    }
  }
  RemoveClockListener(listener);
}

void SleepFor(Clock::Duration duration) {
  if (duration.count() <= 0) return;
  SleepUntil(ClockNow() + duration);
}

}  // namespace platform
