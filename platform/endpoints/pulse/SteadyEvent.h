#pragma once
// An auto-reset event on the monotonic clock, for adapters that run in real time.
// Threading: signal() from any thread; wait() from one thread at a time.

#include <condition_variable>
#include <mutex>

#include "platform/endpoints/WaitableEvent.h"

namespace platform::endpoints {

class SteadyEvent final : public WaitableEvent {
public:
  void signal() override;
  WaitResult wait(std::int64_t timeout) override;

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_signalled{false};
};

}  // namespace platform::endpoints
