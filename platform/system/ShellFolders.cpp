#include "platform/system/ShellFolders.h"

#include <cstdlib>
#include <filesystem>

namespace platform {

std::optional<std::string> GetEnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> DocumentsFolder() {
  if (auto xdg = GetEnvironmentVariable("XDG_DOCUMENTS_DIR"); xdg && !xdg->empty()) return xdg;
  if (auto home = GetEnvironmentVariable("HOME"); home && !home->empty()) return *home + "/Documents";
  return std::nullopt;
}

bool CreateDirectory(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

}  // namespace platform
