/*
 * Answers version queries from the machine profile's os section, failing on demand, and leaves the
 * suite mask 0 in the basic record.
 */
#include "platform/system/OsVersion.h"

#include "platform/system/MachineProfile.h"

namespace platform {

std::optional<OsVersionInfo> QueryOsVersion(bool extended) {
  const auto& os = Machine().os();
  if (extended ? os.extendedQueryFails : os.basicQueryFails) return std::nullopt;
  return OsVersionInfo{os.major, os.minor, os.build, os.servicePack, extended ? os.suiteMask : std::uint16_t{0}};
}

}  // namespace platform
