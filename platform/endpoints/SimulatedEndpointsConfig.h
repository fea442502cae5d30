#pragma once
// The configuration of the simulated endpoints: a JSON document, or the built-in default (one
// microphone with its wave-in device, one speaker playing a tone with pauses, real time).
//
// {
//   "clock": "real",                       // or "manual": time moves only when a test advances it
//   "endpoints": [ {
//       "id": "{0.0.0.00000000}.{…}",       // required, unique
//       "flow": "render",                   // required: "render" or "capture"
//       "state": "active",                  // "active", "disabled", "not_present", "unplugged"
//       "default": true,                    // the default endpoint of its direction
//       "interface_name": "…", "description": "…", "friendly_name": "…",  // absent: not in the store
//       "peak": 0.5,                        // what the peak meter reads, 0.0 … 1.0
//       "mix_format": { "type": "float", "rate": 48000, "channels": 2, "bits": 32, "extensible": true },
//                                           // type: "pcm", "float", or "adpcm" (neither)
//       "signal": { "loop": true, "packet_ms": 10, "segments": [
//           { "tone": 440, "ms": 1000, "amplitude": 0.5, "flags": ["silent"], "skew_ms": 0 },
//           { "pause": 500 } ] },            // flags: "discontinuity", "silent", "timestamp_error"
//       "fail": ["activate", "mix_format", "initialize", "start", "meter", "meter_reading", "properties"]
//   } ],
//   "wave_in": [ { "instance_id": "{0.0.1.00000000}.{…}", "mixer_sources": [4099] } ]
//                                           // "mixer_sources": null: the device's mixer fails
// }
//
// Every key is known: an unknown key or a wrong value is refused with an EndpointsError that names
// the document and the key. Without a "default" the first active endpoint of a direction is the
// default.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/endpoints/SimulatedClock.h"
#include "platform/endpoints/SimulatedEndpoint.h"

namespace platform::endpoints {

struct EndpointsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SimulatedEndpointsConfig {
  SimulatedClock::Mode clockMode{SimulatedClock::Mode::Real};
  std::vector<SimulatedEndpoint> endpoints;
  std::optional<std::wstring> defaultCapture;
  std::optional<std::wstring> defaultRender;
  std::vector<SimulatedWaveIn> waveIns;

  static SimulatedEndpointsConfig builtIn();
  static SimulatedEndpointsConfig fromJson(const nlohmann::json& doc, const std::string& origin);
  static SimulatedEndpointsConfig fromFile(const std::filesystem::path& file);
};

}  // namespace platform::endpoints
