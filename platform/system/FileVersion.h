#pragma once
// File version data: the product version that a program file carries. Files of the machine the
// program was designed for carry it in a resource; here the machine profile's "fileVersions"
// section gives it per path (case-insensitive), as "a.b.c.d".
// Threading: any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FileVersion {
  std::uint32_t mostSignificant{0};   // high 16 bits: first part, low 16 bits: second
  std::uint32_t leastSignificant{0};  // high 16 bits: third part, low 16 bits: fourth
};

// The product version of PATH; nullopt when the file has no version data.
std::optional<FileVersion> QueryFileVersion(const std::string& path);

}  // namespace platform
