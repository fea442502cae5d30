#pragma once
// The desktop's choice of applications: which desktop entry opens a kind of document or address by
// default, and where that entry's file lies.
//
// The defaults come from the mimeapps.list files in the order the desktop reads them (the user's
// configuration folder, the system's configuration folders, then the data folders' applications/;
// in each, the current desktop's own list first), then the older defaults.list of the data folders.
// The first listed entry that is installed wins. Folders come from the XDG_* variables with their
// standard fall-backs. Settings kept elsewhere by one desktop alone are not read.
// Pure (files only); any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class XdgApplications {
public:
  struct Folders {
    std::filesystem::path configHome;                 // $XDG_CONFIG_HOME, else ~/.config
    std::vector<std::filesystem::path> configDirs;    // $XDG_CONFIG_DIRS, else /etc/xdg
    std::filesystem::path dataHome;                   // $XDG_DATA_HOME, else ~/.local/share
    std::vector<std::filesystem::path> dataDirs;      // $XDG_DATA_DIRS, else /usr/local/share, /usr/share
    std::vector<std::string> desktops;                // $XDG_CURRENT_DESKTOP, lower case
  };

  // The folders of this process's environment.
  static Folders FromEnvironment();
  explicit XdgApplications(Folders folders) : m_folders(std::move(folders)) {}

  // The id ("name.desktop") of the default application for MIME_TYPE; nullopt when none is set or
  // none of those set is installed.
  std::optional<std::string> DefaultApplication(const std::string& mimeType) const;
  // The file of the installed desktop entry ID; nullopt when there is none.
  std::optional<std::filesystem::path> FindEntry(const std::string& id) const;

private:
  Folders m_folders;
};

}  // namespace platform
