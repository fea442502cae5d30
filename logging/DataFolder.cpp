#include "logging/DataFolder.h"

#include <filesystem>
#include <iostream>

#include "platform/system/ShellFolders.h"

std::string LocateDataFolder() {
  if (const auto documents = platform::DocumentsFolder()) {
    const std::string folder = *documents + "/Brindle";
    platform::CreateDirectory(folder);
    // Recordings, logs and their copies are the tester's own.
    std::error_code ec;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    return folder;
  }
  // No documents folder: the home directory's "My Documents" (not created), else the current one.
  const auto home = platform::GetEnvironmentVariable("HOME");
  if (home) {
    std::cout << *home << '\n';
    return *home + "/My Documents/Brindle";
  }
  return ".";
}

std::string GetDataFolder() {
  static const std::string folder = LocateDataFolder();
  return folder;
}

std::string GetLogFilePath() {
  static const std::string path = GetDataFolder() + "/brindle.log";
  return path;
}
