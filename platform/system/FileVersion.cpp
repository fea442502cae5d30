/*
 * Finds a path's version text in the machine profile and packs its four parts into two 32-bit
 * words.
 */
#include "platform/system/FileVersion.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/base/Text.h"
#include "platform/system/MachineProfile.h"

namespace platform {
namespace {

}  // namespace

std::optional<FileVersion> QueryFileVersion(const std::string& path) {
  const auto& doc = Machine().document();
  if (!doc.contains("fileVersions")) return std::nullopt;
  const std::string wanted = Lower(path);
  for (const auto& [file, text] : doc["fileVersions"].items()) {
    // The first path that matches ends the search, even when its text is then rejected.
    if (Lower(file) != wanted || !text.is_string()) continue;
    unsigned parts[4]{};
    char rest = 0;
    const auto value = text.get<std::string>();
    if (std::sscanf(value.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &rest) != 4)
      return std::nullopt;
    for (unsigned part : parts)
      if (part > 0xFFFF) return std::nullopt;
    return FileVersion{(parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3]};
  }
  return std::nullopt;
}

}  // namespace platform
