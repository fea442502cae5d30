/*
 * Drives the simulated waits. In real mode a wait blocks on a condition variable for real time. In
 * manual mode an event records a deadline and sleeps until it is signalled or advance moves time
 * past that deadline. One mutex and condition variable guard the time and every attached event's
 * flags, and they wake both the waiting threads and advance.
 */
#include "platform/endpoints/SimulatedClock.h"

#include <algorithm>
#include <optional>

#include "platform/endpoints/EndpointTypes.h"
#include "platform/endpoints/SimulatedEvent.h"

namespace platform::endpoints {

namespace {

std::int64_t realNow() {
  using Units = std::chrono::duration<std::int64_t, std::ratio<1, kUnitsPerSecond>>;
  return std::chrono::duration_cast<Units>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SimulatedClock::SimulatedClock(Mode mode) : m_mode(mode) {}

std::int64_t SimulatedClock::now() const {
  if (m_mode == Mode::Real) return realNow();
  std::lock_guard lock(m_mutex);
  return m_now;
}

void SimulatedClock::attach(SimulatedEvent* event) {
  std::lock_guard lock(m_mutex);
  m_events.push_back(event);
}

void SimulatedClock::detach(SimulatedEvent* event) {
  std::lock_guard lock(m_mutex);
  std::erase(m_events, event);
  m_changed.notify_all();
}

void SimulatedClock::signal(SimulatedEvent& event) {
  std::lock_guard lock(m_mutex);
  event.m_signalled = true;
  m_changed.notify_all();
}

WaitableEvent::WaitResult SimulatedClock::wait(SimulatedEvent& event, std::int64_t timeout) {
  std::unique_lock lock(m_mutex);
  // Reaching a wait means the thread's previous work is done, which settled relies on.
  event.m_busy = false;
  if (m_mode == Mode::Real) {
    // Converts 100-ns units to microseconds; for example, 1,500,000 units waits 150,000 µs.
    const auto signalled = m_changed.wait_for(lock, std::chrono::microseconds(std::max<std::int64_t>(timeout, 0) / 10),
                                              [&] { return event.m_signalled; });
    if (!signalled) return WaitableEvent::WaitResult::TimedOut;
    event.m_signalled = false;
    return WaitableEvent::WaitResult::Signalled;
  }
  event.m_waiting = true;
  event.m_deadline = m_now + std::max<std::int64_t>(timeout, 0);
  // Lets advance and awaitWaiters see the new waiter.
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return event.m_signalled || m_now >= event.m_deadline; });
  event.m_waiting = false;
  if (event.m_signalled) {
    event.m_signalled = false;
    m_changed.notify_all();
    return WaitableEvent::WaitResult::Signalled;
  }
  // A timed-out thread counts as busy until its next wait, so advance keeps waiting for the work
  // it does after waking.
  event.m_busy = true;
  m_changed.notify_all();
  return WaitableEvent::WaitResult::TimedOut;
}

bool SimulatedClock::settled() const {
  return std::none_of(m_events.begin(), m_events.end(), [&](const SimulatedEvent* e) {
    return e->m_busy || (e->m_waiting && !e->m_signalled && e->m_deadline <= m_now);
  });
}

bool SimulatedClock::advance(std::int64_t delta, std::chrono::milliseconds limit) {
  if (m_mode != Mode::Manual || delta < 0) return false;
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(m_mutex);
  const std::int64_t target = m_now + delta;
  for (;;) {
    // Stop at the earliest deadline on the way, so each woken thread sees the time it woke at.
    std::optional<std::int64_t> next;
    for (const SimulatedEvent* e : m_events) {
      if (e->m_waiting && e->m_deadline <= target && (!next || e->m_deadline < *next)) next = e->m_deadline;
    }
    // The max keeps time from going backwards when a deadline already lies in the past; with no
    // deadline left, time lands on the target.
    m_now = next ? std::max(m_now, *next) : target;
    m_changed.notify_all();
    // Returns false if the woken threads do not get back to waiting within the real-time limit.
    if (!m_changed.wait_until(lock, giveUp, [&] { return settled(); })) return false;
    // For example, advancing 150 ms with a thread that waits 10 ms at a time steps through each 10
    // ms deadline, and then a final pass lands on the target.
    if (!next) return true;
  }
}

bool SimulatedClock::awaitWaiters(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, limit, [&] {
    return static_cast<std::size_t>(std::count_if(m_events.begin(), m_events.end(),
                                                  [](const SimulatedEvent* e) { return e->m_waiting; })) >= count;
  });
}

}  // namespace platform::endpoints
