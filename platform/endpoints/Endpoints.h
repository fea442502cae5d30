#pragma once
// Chooses the adapter of the endpoints port for this process: with the environment variable
// AUDREL_ENDPOINTS naming a JSON file, the simulated computer that file describes (see
// SimulatedEndpointsConfig); otherwise the machine's sound server (PulseEndpoints).

#include <memory>
#include <string>

#include "platform/endpoints/EndpointEnumerator.h"

namespace platform::endpoints {

inline constexpr const char* kEndpointsVariable = "AUDREL_ENDPOINTS";

// The adapter, or nullptr when it cannot be set up (ERROR, when given, then tells why).
std::shared_ptr<EndpointEnumerator> openEndpoints(std::string* error = nullptr);

}  // namespace platform::endpoints
