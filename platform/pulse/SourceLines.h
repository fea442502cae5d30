#pragma once
// How the sound server's sources map onto the classic picture of wave-in devices and mixer lines,
// shared by the audio port and the endpoints port so that both number the devices alike:
// - the wave-in devices are the server's sources without the monitors of its sinks, in the
//   server's order;
// - each such source has a recording destination whose source lines are its ports, in the
//   server's order; a source without ports has one line, the source itself;
// - a port whose type or name says microphone (a headset's too) is a microphone line; a source
//   without ports is a microphone line unless its form factor names something else.
// Plain functions over plain records; no state.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pulse/PulseConnection.h"

namespace platform::pulse {

struct SourceLine {
  std::string name;         // the port's description (or name), or the source's description
  std::string port;         // the port's name; empty for a source without ports
  std::uint32_t componentType{0};  // a classic source component type (0x1000 …)
};

// The sources that are wave-in devices, in order.
std::vector<DeviceRecord> WaveInSources(const std::vector<DeviceRecord>& sources);
// The lines of one source's recording destination, in order.
std::vector<SourceLine> LinesOf(const DeviceRecord& source);

}  // namespace platform::pulse
