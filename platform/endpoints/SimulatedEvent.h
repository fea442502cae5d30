#pragma once
// An auto-reset event that waits on a SimulatedClock. All of its state is guarded by the clock.

#include <cstdint>
#include <memory>

#include "platform/endpoints/WaitableEvent.h"

namespace platform::endpoints {

class SimulatedClock;

class SimulatedEvent final : public WaitableEvent {
public:
  explicit SimulatedEvent(std::shared_ptr<SimulatedClock> clock);
  ~SimulatedEvent() override;
  SimulatedEvent(const SimulatedEvent&) = delete;
  SimulatedEvent& operator=(const SimulatedEvent&) = delete;

  void signal() override;
  WaitResult wait(std::int64_t timeout) override;

private:
  friend class SimulatedClock;
  std::shared_ptr<SimulatedClock> m_clock;
  bool m_signalled{false};
  bool m_waiting{false};
  bool m_busy{false};  // woken by its deadline and not waiting again yet
  std::int64_t m_deadline{0};
};

}  // namespace platform::endpoints
