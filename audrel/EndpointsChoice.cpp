/*
 * Chooses the endpoints adapter: a simulation read from a file when the environment names one,
 * otherwise the PulseAudio adapter.
 */
#include "audrel/EndpointsChoice.h"

#include <cstdlib>

#include "platform/endpoints/SimulatedEndpoints.h"
#include "platform/endpoints/pulse/PulseEndpoints.h"

namespace audrel {

namespace ep = platform::endpoints;

std::shared_ptr<ep::EndpointEnumerator> openEndpoints(std::string* error) {
  try {
    const char* file = std::getenv(kEndpointsVariable);
    // A set, non-empty variable always selects the simulation, even if PulseAudio is available.
    if (file && *file) return ep::SimulatedEndpoints::create(ep::SimulatedEndpointsConfig::fromFile(file));
    return ep::PulseEndpoints::open(error);
  } catch (const std::exception& e) {
    // Anything thrown, such as a bad simulation file, becomes a null adapter, and its message is
    // returned through ERROR when the caller gave one.
    if (error) *error = e.what();
    return nullptr;
  }
}

}  // namespace audrel
