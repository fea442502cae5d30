#pragma once
// The operating-system version the program sees: the machine profile's (by default a major version
// of 10, so the newer code paths run; a profile with major 5 reaches the older ones).

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct OsVersionInfo {
  std::uint32_t major{0};
  std::uint32_t minor{0};
  std::uint32_t build{0};
  std::string servicePack;
  std::uint16_t suiteMask{0};  // 0 in the basic record
};

// EXTENDED asks for the extended record (with the suite mask); nullopt when the query fails,
// which the profile can ask for.
std::optional<OsVersionInfo> QueryOsVersion(bool extended);

}  // namespace platform
