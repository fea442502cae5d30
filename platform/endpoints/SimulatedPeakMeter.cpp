/*
 * Holds shared ownership of the endpoints and answers each reading by asking them for the current
 * peak of its endpoint id.
 */
#include "platform/endpoints/SimulatedPeakMeter.h"

#include "platform/endpoints/SimulatedEndpoints.h"

namespace platform::endpoints {

SimulatedPeakMeter::SimulatedPeakMeter(std::shared_ptr<const SimulatedEndpoints> endpoints, std::wstring id)
    : m_endpoints(std::move(endpoints)), m_id(std::move(id)) {}

std::optional<float> SimulatedPeakMeter::peakValue() { return m_endpoints->peakOf(m_id); }

}  // namespace platform::endpoints
