/*
 * Answers registry-style key paths from the desktop's XDG settings. Query and KeyExists strip
 * trailing backslashes and pass the path to DefaultValue, which recognises three shapes: the http
 * and https command keys go through DefaultBrowser and CommandOf, ".EXT" keys through MimeTypeOf
 * and DefaultApplication, and "ID\shell\open\command" keys through CommandOf. KeyExists also tries
 * the path with command suffixes appended, so parents of those keys exist. Every answer reads the
 * files again.
 */
#include "platform/system/xdg/XdgClassesRoot.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/system/xdg/DesktopEntry.h"

namespace platform {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// It is matched against the lower-cased path, so it must stay in lower case.
constexpr const char* kCommandSuffix = "\\shell\\open\\command";

// Types of the extensions a browser run cares about, for machines without /etc/mime.types.
std::string WellKnownType(const std::string& ext) {
  if (ext == "htm" || ext == "html") return "text/html";
  if (ext == "xhtml") return "application/xhtml+xml";
  if (ext == "swf") return "application/x-shockwave-flash";
  if (ext == "pdf") return "application/pdf";
  return {};
}

}  // namespace

std::optional<std::string> XdgClassesRoot::DefaultBrowser(bool secure) const {
  // The scheme handler for http or https is preferred; text/html is the fall-back.
  if (auto id = m_applications.DefaultApplication(secure ? "x-scheme-handler/https" : "x-scheme-handler/http"))
    return id;
  return m_applications.DefaultApplication("text/html");
}

std::string XdgClassesRoot::MimeTypeOf(const std::string& ext) const {
  const std::string wanted = Lower(ext);
  std::ifstream in(m_mimeTypes);
  // Each mime.types line is a type followed by its extensions; the first line that lists the
  // extension wins, and a missing file reads as no lines.
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream words(line);
    std::string type, word;
    words >> type;
    while (words >> word)
      if (Lower(word) == wanted) return type;
  }
  // The built-in types are used only when the file is missing or does not list the extension.
  return WellKnownType(wanted);
}

std::optional<std::string> XdgClassesRoot::CommandOf(const std::string& id) const {
  const auto file = m_applications.FindEntry(id);
  if (!file) return std::nullopt;
  const auto entry = DesktopEntry::Load(*file);
  if (!entry) return std::nullopt;
  std::string command = entry->CommandLine();
  // An empty command line means the Exec quoting was broken.
  if (command.empty()) return std::nullopt;
  return command;
}

// The default value of key PATH (no trailing backslash), when the key holds one.
std::optional<std::string> XdgClassesRoot::DefaultValue(const std::string& path) const {
  const std::string lowerPath = Lower(path);
  // The path is compared in lower case, so "HTTP\Shell\Open\Command" matches too.
  if (lowerPath == "http\\shell\\open\\command" || lowerPath == "https\\shell\\open\\command") {
    const auto browser = DefaultBrowser(lowerPath.starts_with("https"));
    return browser ? CommandOf(*browser) : std::nullopt;
  }
  // Only a single segment beginning with a dot qualifies: ".PDF" looks up "pdf".
  if (lowerPath.size() > 1 && lowerPath.front() == '.' && lowerPath.find('\\') == std::string::npos) {
    const std::string type = MimeTypeOf(lowerPath.substr(1));
    if (type.empty()) return std::nullopt;
    return m_applications.DefaultApplication(type);
  }
  if (lowerPath.ends_with(kCommandSuffix)) {
    // Desktop entry ids keep their case: file names are case-sensitive here.
    const std::string id = path.substr(0, path.size() - std::char_traits<char>::length(kCommandSuffix));
    if (Lower(id).ends_with(".desktop")) return CommandOf(id);
  }
  return std::nullopt;
}

bool XdgClassesRoot::KeyExists(const std::string& path) const {
  std::string key = path;
  while (!key.empty() && key.back() == '\\') key.pop_back();
  if (DefaultValue(key)) return true;
  // A parent of a key that exists: "HTTP", "HTTP\shell", "ID\shell\open"...
  for (const char* tail : {"\\shell\\open\\command", "\\open\\command", "\\command"})
    if (DefaultValue(key + tail)) return true;
  return false;
}

std::optional<std::string> XdgClassesRoot::Query(const std::string& path, const std::string& name) const {
  // Only the default value, named "", is held; any named value gives nullopt.
  if (!name.empty()) return std::nullopt;
  std::string key = path;
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return DefaultValue(key);
}

}  // namespace platform
