/*
 * Reads /proc/meminfo into byte figures, lets the machine profile override the physical ones, and
 * derives the load percentage from the result.
 */
#include "platform/system/MemoryStatus.h"

#include <fstream>
#include <map>
#include <sstream>

#include "platform/system/MachineProfile.h"

namespace platform {

MemoryStatus ParseMemInfo(const std::string& text) {
  std::map<std::string, std::uint64_t> kb;
  std::istringstream lines(text);
  std::string name;
  std::uint64_t value = 0;
  std::string unit;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    // A line such as "MemTotal:  8000 kB" gives key MemTotal and 8000 * 1024 = 8192000 bytes;
    // lines without a name and a number are skipped.
    if (fields >> name >> value) kb[name.substr(0, name.find(':'))] = value * 1024;
  }
  MemoryStatus status;
  status.totalPhys = kb["MemTotal"];
  // Missing keys read as 0 through operator[]; without MemAvailable, MemFree is used.
  status.availPhys = kb.count("MemAvailable") ? kb["MemAvailable"] : kb["MemFree"];
  status.totalPageFile = kb["SwapTotal"] + status.totalPhys;
  status.availPageFile = kb["SwapFree"] + status.availPhys;
  status.totalVirtual = kb["VmallocTotal"];
  status.availVirtual = kb["VmallocTotal"] > kb["VmallocUsed"] ? kb["VmallocTotal"] - kb["VmallocUsed"] : 0;
  return status;
}

MemoryStatus QueryMemoryStatus() {
  std::ifstream in("/proc/meminfo");
  std::ostringstream text;
  if (in) text << in.rdbuf();
  MemoryStatus status = ParseMemInfo(text.str());
  const auto& profile = Machine().memory();
  if (profile.totalPhys) status.totalPhys = *profile.totalPhys;
  if (profile.availPhys) status.availPhys = *profile.availPhys;
  // Keeps availPhys at most totalPhys so the percentage cannot go negative; 8 GiB total with 2 GiB
  // available gives 100 - 25 = 75.
  if (status.availPhys > status.totalPhys) status.totalPhys = status.availPhys;
  status.memoryLoad = status.totalPhys
                          ? static_cast<std::uint32_t>(100 - status.availPhys * 100 / status.totalPhys)
                          : 0;
  return status;
}

}  // namespace platform
