/*
 * Forwards every operation to the shared clock: constructing attaches the event, destroying
 * detaches it, and signal and wait run inside the clock.
 */
#include "platform/endpoints/SimulatedEvent.h"

#include "platform/endpoints/SimulatedClock.h"

namespace platform::endpoints {

SimulatedEvent::SimulatedEvent(std::shared_ptr<SimulatedClock> clock) : m_clock(std::move(clock)) {
  m_clock->attach(this);
}

SimulatedEvent::~SimulatedEvent() { m_clock->detach(this); }

void SimulatedEvent::signal() { m_clock->signal(*this); }

WaitableEvent::WaitResult SimulatedEvent::wait(std::int64_t timeout) { return m_clock->wait(*this, timeout); }

}  // namespace platform::endpoints
