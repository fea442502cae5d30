/*
 * Finds the running program through the /proc/self/exe link; a failed read gives an empty path
 * and, for the folder, "/".
 */
#include "platform/system/ProgramPath.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string ProgramFilePath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string{} : path.string();
}

std::string ProgramFolder() {
  const std::string file = ProgramFilePath();
  if (file.empty()) return "/";
  const auto folder = std::filesystem::path(file).parent_path().string();
  return folder.empty() ? "/" : folder;
}

}  // namespace platform
