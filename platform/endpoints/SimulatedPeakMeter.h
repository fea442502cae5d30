#pragma once
// The peak meter of a simulated endpoint: reads the peak the simulation holds for it now.

#include <memory>
#include <string>

#include "platform/endpoints/PeakMeter.h"

namespace platform::endpoints {

class SimulatedEndpoints;

class SimulatedPeakMeter final : public PeakMeter {
public:
  SimulatedPeakMeter(std::shared_ptr<const SimulatedEndpoints> endpoints, std::wstring id);
  std::optional<float> peakValue() override;

private:
  std::shared_ptr<const SimulatedEndpoints> m_endpoints;
  std::wstring m_id;
};

}  // namespace platform::endpoints
