#pragma once
// The machine's memory figures, in bytes: /proc/meminfo, with the physical figures replaced by the
// machine profile's where it gives them (so tests can set the available memory exactly).

#include <cstdint>
#include <string>

namespace platform {

struct MemoryStatus {
  std::uint32_t length{32};     // size of the status record the program reports
  std::uint32_t memoryLoad{0};  // percent of physical memory in use
  std::uint64_t totalPhys{0};
  std::uint64_t availPhys{0};
  std::uint64_t totalPageFile{0};
  std::uint64_t availPageFile{0};
  std::uint64_t totalVirtual{0};
  std::uint64_t availVirtual{0};
};

MemoryStatus QueryMemoryStatus();
// Parses a /proc/meminfo text (values in kB) into a status; exposed for tests.
MemoryStatus ParseMemInfo(const std::string& text);

}  // namespace platform
