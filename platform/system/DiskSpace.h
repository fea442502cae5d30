#pragma once
// Space on the file system that holds a path. Threading: any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct DiskSpace {
  std::uint64_t totalBytes{0};
  std::uint64_t freeBytes{0};  // free for any user
};

// nullopt when the file system of PATH cannot be queried.
std::optional<DiskSpace> QueryDiskSpace(const std::string& path);

}  // namespace platform
