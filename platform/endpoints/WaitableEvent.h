#pragma once
// An auto-reset event whose waits are measured on the endpoint clock. Signalling wakes one wait
// (or the next one, when nobody waits yet) and resets the event.
//
// Waits follow the clock of the adapter that made the event: real time for a real adapter, the
// test's clock for the simulated one, so a 100 ms wait in a test ends when the test moves time on.
// Threading: signal() from any thread; wait() from one thread at a time.

#include <cstdint>

namespace platform::endpoints {

class WaitableEvent {
public:
  enum class WaitResult { Signalled, TimedOut, Failed };

  virtual ~WaitableEvent() = default;
  virtual void signal() = 0;
  // Waits until the event is signalled or TIMEOUT (100-ns units) has passed on the endpoint clock.
  virtual WaitResult wait(std::int64_t timeout) = 0;
};

}  // namespace platform::endpoints
