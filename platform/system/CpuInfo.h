#pragma once
// Processor data as the registry's processor key gives it, read from /proc/cpuinfo.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct CpuInfo {
  std::string name;        // "model name"
  std::string vendor;      // "vendor_id"
  std::string identifier;  // e.g. "x86 Family 6 Model 85 Stepping 7"
  std::uint32_t mhz{0};    // "cpu MHz", whole megahertz
};

// Parses the first processor of a /proc/cpuinfo text.
CpuInfo ParseCpuInfo(const std::string& text);
// The machine's first processor; nullopt when /proc/cpuinfo cannot be read.
std::optional<CpuInfo> ReadCpuInfo();

}  // namespace platform
