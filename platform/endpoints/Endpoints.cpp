/*
 * Picks the endpoints adapter: the simulated computer described by the named file when the
 * variable is set and not empty, otherwise the sound server.
 */
#include "platform/endpoints/Endpoints.h"

#include <cstdlib>

#include "platform/endpoints/SimulatedEndpoints.h"
#include "platform/endpoints/pulse/PulseEndpoints.h"

namespace platform::endpoints {

std::shared_ptr<EndpointEnumerator> openEndpoints(std::string* error) {
  try {
    const char* file = std::getenv(kEndpointsVariable);
    if (file && *file) return SimulatedEndpoints::create(SimulatedEndpointsConfig::fromFile(file));
    return PulseEndpoints::open(error);
  } catch (const std::exception& e) {
    // An exception while building either adapter becomes a null result carrying its message.
    if (error) *error = e.what();
    return nullptr;
  }
}

}  // namespace platform::endpoints
