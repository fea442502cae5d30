/*
 * Turns the sound server's source records into the wave-in device list and each device's recording
 * lines. WaveInSources drops sink monitors and keeps the server's order. LinesOf makes one line
 * per port, or one line for the whole source, and types each line from the port's type, falling
 * back on words in its name and description.
 */
#include "platform/pulse/SourceLines.h"

#include <algorithm>
#include <cctype>

namespace platform::pulse {
namespace {

// Classic source component types.
constexpr std::uint32_t kUndefined = 0x1000;
constexpr std::uint32_t kDigital = 0x1001;
constexpr std::uint32_t kLine = 0x1002;
constexpr std::uint32_t kMicrophone = 0x1003;
constexpr std::uint32_t kTelephone = 0x1006;
constexpr std::uint32_t kAuxiliary = 0x1009;
constexpr std::uint32_t kAnalog = 0x100A;

// Lowers byte by byte; the cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::uint32_t PortType(const PortRecord& port) {
  switch (port.type) {
    case PA_DEVICE_PORT_TYPE_MIC:
    case PA_DEVICE_PORT_TYPE_HEADSET:
    case PA_DEVICE_PORT_TYPE_HANDSET:
    case PA_DEVICE_PORT_TYPE_HANDSFREE: return kMicrophone;
    case PA_DEVICE_PORT_TYPE_LINE: return kLine;
    case PA_DEVICE_PORT_TYPE_SPDIF:
    case PA_DEVICE_PORT_TYPE_HDMI: return kDigital;
    case PA_DEVICE_PORT_TYPE_PHONE: return kTelephone;
    case PA_DEVICE_PORT_TYPE_AUX: return kAuxiliary;
    case PA_DEVICE_PORT_TYPE_ANALOG: return kAnalog;
    default: break;
  }
  // Only an unknown port type gets here. Microphone words are checked before "line", so "Headset
  // Line" comes out as a microphone and "Front Line In" as a line.
  const std::string text = Lower(port.name + " " + port.description);
  if (text.find("mic") != std::string::npos || text.find("headset") != std::string::npos) return kMicrophone;
  if (text.find("line") != std::string::npos) return kLine;
  return kUndefined;
}

}  // namespace

std::vector<DeviceRecord> WaveInSources(const std::vector<DeviceRecord>& sources) {
  std::vector<DeviceRecord> result;
  for (const auto& source : sources)
    if (!source.isMonitor) result.push_back(source);
  return result;
}

std::vector<SourceLine> LinesOf(const DeviceRecord& source) {
  std::vector<SourceLine> lines;
  for (const auto& port : source.ports)
    lines.push_back({port.description.empty() ? port.name : port.description, port.name, PortType(port)});
  // With no ports, the source itself is the one line, with an empty port name. An empty form
  // factor or "webcam" gives a microphone; "internal" gives undefined.
  if (lines.empty()) {
    const std::string form = Lower(source.formFactor);
    const bool other = !form.empty() && form != "microphone" && form != "webcam" && form != "headset";
    lines.push_back({source.description.empty() ? source.name : source.description, "",
                     other ? kUndefined : kMicrophone});
  }
  return lines;
}

}  // namespace platform::pulse
