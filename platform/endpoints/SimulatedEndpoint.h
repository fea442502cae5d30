#pragma once
// Records that describe the simulated audio hardware: endpoints (with the names of their property
// store, mix format, meter peak and render script), the legacy wave-in devices, and the failures a
// test can ask an endpoint to show.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/endpoints/EndpointTypes.h"
#include "platform/endpoints/RenderScript.h"

namespace platform::endpoints {

// Steps of an endpoint that fail on request.
struct SimulatedFailures {
  bool activate{false};      // activating an audio client
  bool mixFormat{false};     // reading the mix format
  bool initialize{false};    // initialising an audio client
  bool start{false};         // starting a stream
  bool meter{false};         // activating the peak meter
  bool meterReading{false};  // reading the peak
  bool properties{false};    // opening the property store
};

struct SimulatedEndpoint {
  std::wstring id;
  DataFlow flow{DataFlow::Capture};
  DeviceState state{DeviceState::Active};
  std::optional<std::wstring> interfaceName;  // the interface friendly name
  std::optional<std::wstring> description;    // the device description
  std::optional<std::wstring> friendlyName;
  MixFormat mixFormat{kFormatTagExtensible, 2, 48000, 384000, 8, 32, 32, 3, SampleType::IeeeFloat};
  float peak{0.0f};
  RenderScript signal;  // what a render endpoint plays
  SimulatedFailures failures;
};

struct SimulatedWaveIn {
  std::wstring functionInstanceId;  // compared with endpoint ids ignoring case
  // Component types of the source lines of its recording destination; nothing: the mixer fails.
  std::optional<std::vector<std::uint32_t>> sourceComponentTypes;
};

}  // namespace platform::endpoints
