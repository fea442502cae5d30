/*
 * Finds default applications and the files of desktop entries in the XDG folder layout.
 * FromEnvironment turns HOME and the XDG_* variables into Folders. DefaultApplication builds an
 * ordered list of list files, reads each one with ListedDefaults for the MIME type's ids, and
 * returns the first id that FindEntry can locate. FindEntry searches only the applications folders
 * of the data directories, the user's first. Nothing is cached; every call reads the files again.
 */
#include "platform/system/xdg/XdgApplications.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads the same as an empty one, which selects the fall-backs below.
  return value ? value : "";
}

// Empty parts are dropped: "a::b:" with ':' gives a and b; letting start reach text.size() still
// takes the last part.
std::vector<std::string> SplitList(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    // find gives npos after the last separator, and min clamps that to the end of the text.
    const std::size_t end = std::min(text.find(separator, start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Trimmed(std::string s) {
  const auto notBlank = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notBlank));
  s.erase(std::find_if(s.rbegin(), s.rend(), notBlank).base(), s.end());
  return s;
}

// The entries listed for MIME_TYPE in group [Default Applications] of FILE, in order.
std::vector<std::string> ListedDefaults(const fs::path& file, const std::string& mimeType) {
  std::ifstream in(file);
  std::vector<std::string> ids;
  bool inGroup = false;
  // A missing or unreadable file yields no lines and so no ids.
  for (std::string line; std::getline(in, line);) {
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inGroup = line == "[Default Applications]";
      continue;
    }
    if (!inGroup) continue;
    const auto eq = line.find('=');
    // The MIME type is compared case-sensitively after trimming.
    if (eq == std::string::npos || Trimmed(line.substr(0, eq)) != mimeType) continue;
    // "a.desktop;b.desktop;" gives two ids, in order; the empty part after the final ';' is
    // dropped.
    for (auto& id : SplitList(Trimmed(line.substr(eq + 1)), ';')) ids.push_back(Trimmed(id));
  }
  return ids;
}

}  // namespace

XdgApplications::Folders XdgApplications::FromEnvironment() {
  Folders folders;
  // With HOME unset the path is empty, so the fall-backs become the relative paths .config and
  // .local/share.
  const fs::path home = Env("HOME");
  const std::string configHome = Env("XDG_CONFIG_HOME"), dataHome = Env("XDG_DATA_HOME");
  folders.configHome = configHome.empty() ? home / ".config" : fs::path(configHome);
  folders.dataHome = dataHome.empty() ? home / ".local/share" : fs::path(dataHome);
  for (const auto& dir : SplitList(Env("XDG_CONFIG_DIRS").empty() ? "/etc/xdg" : Env("XDG_CONFIG_DIRS"), ':'))
    folders.configDirs.emplace_back(dir);
  for (const auto& dir :
       SplitList(Env("XDG_DATA_DIRS").empty() ? "/usr/local/share:/usr/share" : Env("XDG_DATA_DIRS"), ':'))
    folders.dataDirs.emplace_back(dir);
  // Desktop names are lower-cased so "GNOME" selects gnome-mimeapps.list.
  for (auto desktop : SplitList(Env("XDG_CURRENT_DESKTOP"), ':')) {
    std::transform(desktop.begin(), desktop.end(), desktop.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    folders.desktops.push_back(desktop);
  }
  return folders;
}

std::optional<std::string> XdgApplications::DefaultApplication(const std::string& mimeType) const {
  std::vector<fs::path> lists;
  const auto addFolder = [&](const fs::path& folder) {
    // In each folder the current desktops' lists come before the plain mimeapps.list.
    for (const auto& desktop : m_folders.desktops) lists.push_back(folder / (desktop + "-mimeapps.list"));
    lists.push_back(folder / "mimeapps.list");
  };
  addFolder(m_folders.configHome);
  for (const auto& dir : m_folders.configDirs) addFolder(dir);
  addFolder(m_folders.dataHome / "applications");
  for (const auto& dir : m_folders.dataDirs) addFolder(dir / "applications");
  // defaults.list files come only after every mimeapps.list.
  lists.push_back(m_folders.dataHome / "applications/defaults.list");
  for (const auto& dir : m_folders.dataDirs) lists.push_back(dir / "applications/defaults.list");

  // An id that is listed but not installed is skipped, and the search goes on to the next id and
  // then the next file.
  for (const auto& list : lists)
    for (const auto& id : ListedDefaults(list, mimeType))
      if (FindEntry(id)) return id;
  return std::nullopt;
}

std::optional<fs::path> XdgApplications::FindEntry(const std::string& id) const {
  // 9 is the length of ".desktop" plus at least one character of name; a slash is refused so the
  // id cannot name a path outside the folder.
  if (id.empty() || id.find('/') != std::string::npos || id.size() < 9 || !id.ends_with(".desktop"))
    return std::nullopt;
  std::vector<fs::path> folders{m_folders.dataHome / "applications"};
  for (const auto& dir : m_folders.dataDirs) folders.push_back(dir / "applications");
  for (const auto& folder : folders) {
    // The error_code overload makes unreadable paths count as absent instead of throwing.
    std::error_code ec;
    if (fs::is_regular_file(folder / id, ec)) return folder / id;
    // "vendor-name.desktop" may lie in the vendor's subfolder as "vendor/name.desktop".
    std::string nested = id;
    // Dashes become slashes left to right and stay replaced: "a-b-c.desktop" tries a/b-c.desktop,
    // then a/b/c.desktop.
    for (std::size_t dash = nested.find('-'); dash != std::string::npos; dash = nested.find('-', dash + 1)) {
      nested[dash] = '/';
      if (fs::is_regular_file(folder / nested, ec)) return folder / nested;
    }
  }
  return std::nullopt;
}

}  // namespace platform
