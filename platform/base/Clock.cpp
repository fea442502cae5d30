/*
 * Keeps the process clock and the clock listeners in one function-local registry guarded by a
 * mutex, with the registry's own steady clock in force at first. ScopedClock swaps a clock in and
 * later restores the previous one, notifying the listeners both times. NotifyClockListeners copies
 * the listeners out under the lock and calls them after releasing it.
 */
#include "platform/base/Clock.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/SteadyClock.h"

namespace platform {
namespace {

struct ClockRegistry {
  SteadyClock steady;
  std::mutex mutex;
  Clock* current{&steady};
  ClockListenerId nextListener{1};
  // Held by shared pointer so that a snapshot taken by NotifyClockListeners can still call a
  // listener that is removed while the snapshot is running.
  std::map<ClockListenerId, std::shared_ptr<std::function<void()>>> listeners;
};

ClockRegistry& Registry() {
  static ClockRegistry registry;
  return registry;
}

}  // namespace

Clock& CurrentClock() {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  return *registry.current;
}

ClockListenerId AddClockListener(std::function<void()> listener) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  // Ids start at 1 and only increase, so a removed id is never handed out again.
  const ClockListenerId id = registry.nextListener++;
  registry.listeners.emplace(id, std::make_shared<std::function<void()>>(std::move(listener)));
  return id;
}

void RemoveClockListener(ClockListenerId id) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.listeners.erase(id);
}

void NotifyClockListeners() {
  std::vector<std::shared_ptr<std::function<void()>>> listeners;
  {
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    for (const auto& [id, listener] : registry.listeners) listeners.push_back(listener);
  }
  // Called without the registry's lock: a listener takes locks of its own.
  for (const auto& listener : listeners) (*listener)();
}

ScopedClock::ScopedClock(Clock& clock) {
  auto& registry = Registry();
  {
    std::lock_guard lock(registry.mutex);
    m_previous = registry.current;
    registry.current = &clock;
  }
  NotifyClockListeners();
}

ScopedClock::~ScopedClock() {
  auto& registry = Registry();
  {
    std::lock_guard lock(registry.mutex);
    registry.current = m_previous;
  }
  NotifyClockListeners();
}

}  // namespace platform
