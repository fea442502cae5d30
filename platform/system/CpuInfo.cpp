/*
 * Takes the first processor's name, vendor, family/model/stepping identifier and clock from
 * /proc/cpuinfo text, which holds one colon-separated block per processor.
 */
#include "platform/system/CpuInfo.h"

#include <fstream>
#include <sstream>

namespace platform {
namespace {

// Strips spaces and tabs at both ends, so "model name\t" compares exactly; an all-blank string
// gives empty.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

CpuInfo ParseCpuInfo(const std::string& text) {
  CpuInfo info;
  std::string family, model, stepping;
  std::istringstream lines(text);
  std::string line;
  bool seenProcessor = false;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    if (key == "processor") {
      // The second "processor" key starts the next block and ends the scan.
      if (seenProcessor) break;  // only the first processor
      seenProcessor = true;
    } else if (key == "model name") {
      info.name = value;
    } else if (key == "vendor_id") {
      info.vendor = value;
    } else if (key == "cpu family") {
      family = value;
    } else if (key == "model") {
      model = value;
    } else if (key == "stepping") {
      stepping = value;
    } else if (key == "cpu MHz") {
      try {
        // Truncated, not rounded: "2399.998" gives 2399; a value stod rejects leaves 0.
        info.mhz = static_cast<std::uint32_t>(std::stod(value));
      } catch (const std::exception&) {
      }
    }
  }
  // Built only when a family was seen; a missing model or stepping leaves its slot empty.
  if (!family.empty())
    info.identifier = "x86 Family " + family + " Model " + model + " Stepping " + stepping;
  return info;
}

std::optional<CpuInfo> ReadCpuInfo() {
  std::ifstream in("/proc/cpuinfo");
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return ParseCpuInfo(text.str());
}

}  // namespace platform
