#pragma once
// Chooses the adapter of the endpoints port for this process. Today the only adapter is the
// simulated one: with the environment variable AUDREL_ENDPOINTS naming a JSON file it is
// configured from that file (see SimulatedEndpointsConfig), otherwise from the built-in default.

#include <memory>
#include <string>

#include "platform/endpoints/EndpointEnumerator.h"

namespace platform::endpoints {

inline constexpr const char* kEndpointsVariable = "AUDREL_ENDPOINTS";

// The adapter, or nullptr when it cannot be set up (ERROR, when given, then tells why).
std::shared_ptr<EndpointEnumerator> openEndpoints(std::string* error = nullptr);

}  // namespace platform::endpoints
