/*
 * Sizes the file system holding a path with statvfs, scaling block counts by the fragment size, or
 * the block size when that is zero.
 */
#include "platform/system/DiskSpace.h"

#include <sys/statvfs.h>

namespace platform {

std::optional<DiskSpace> QueryDiskSpace(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  const std::uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
  return DiskSpace{unit * info.f_blocks, unit * info.f_bfree};
}

}  // namespace platform
