/*
 * An auto-reset event: signal sets a flag under the mutex and wakes one waiter; wait consumes the
 * flag or times out.
 */
#include "platform/endpoints/pulse/SteadyEvent.h"

#include <chrono>

#include "platform/endpoints/EndpointTypes.h"

namespace platform::endpoints {

void SteadyEvent::signal() {
  std::lock_guard lock(m_mutex);
  m_signalled = true;
  m_changed.notify_one();
}

WaitableEvent::WaitResult SteadyEvent::wait(std::int64_t timeout) {
  std::unique_lock lock(m_mutex);
  // TIMEOUT counts in 100-nanosecond units, so 10000 waits 1 ms.
  const auto limit = std::chrono::nanoseconds(timeout * 100);
  if (!m_changed.wait_for(lock, limit, [this] { return m_signalled; })) return WaitResult::TimedOut;
  m_signalled = false;
  return WaitResult::Signalled;
}

}  // namespace platform::endpoints
