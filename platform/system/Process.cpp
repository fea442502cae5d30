/*
 * Splits a command line, finds its program file with case-insensitive lookup, and starts it with
 * posix_spawn, handing the child to ChildReaper. Before lookup, a leading match of the registered
 * browser command from the classes view gets its registered case back; when that browser's file
 * cannot then be found, the browser adapter named by the profile starts it instead.
 */
#include "platform/system/Process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/system/ChildReaper.h"
#include "platform/system/MachineProfile.h"
#include "platform/system/Registry.h"

extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsProgramFile(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

// FOLDER's entry named NAME, case ignored; nullopt when there is none.
std::optional<fs::path> EntryIgnoringCase(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  // The exact name is tried first, so a case-sensitive match wins; otherwise the first entry
  // matching ignoring case, in directory order, is returned, and an unreadable folder gives
  // nullopt.
  if (fs::exists(folder / name, ec)) return folder / name;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (SameIgnoringCase(it->path().filename().string(), name)) return it->path();
  return std::nullopt;
}

std::optional<fs::path> ResolvePathIgnoringCase(const fs::path& path) {
  fs::path current = path.is_absolute() ? path.root_path() : fs::current_path();
  for (const auto& part : path.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      current = current.parent_path();
      continue;
    }
    auto entry = EntryIgnoringCase(current, name);
    if (!entry) return std::nullopt;
    current = *entry;
  }
  return current;
}

// The registered browser's command (the program and its options, up to the place of the
// address), as written in the classes view.
std::vector<std::string> RegisteredBrowserCommand() {
  const auto key = RegistryKey::Open(Hive::ClassesRoot, "HTTP\\shell\\open\\command");
  if (!key) return {};
  const auto value = key->Query("");
  if (!value || !value->AsString()) return {};
  auto parts = SplitCommandLine(*value->AsString());
  // Drops "%1" and everything after it; a command without "%1" is kept whole, since find then
  // returns end.
  parts.erase(std::find(parts.begin(), parts.end(), "%1"), parts.end());
  return parts;
}

// The browser's command line reaches us upper-cased; options are case-sensitive here, so when
// PARTS begin with the registered command (case ignored), those parts take the registered case.
void RestoreRegisteredCase(std::vector<std::string>& parts, const std::vector<std::string>& registered) {
  if (registered.empty() || parts.size() < registered.size()) return;
  for (std::size_t i = 0; i < registered.size(); ++i)
    if (!SameIgnoringCase(parts[i], registered[i])) return;
  // Only the matched prefix is replaced; the address and later arguments keep the case they
  // arrived in.
  std::copy(registered.begin(), registered.end(), parts.begin());
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string part;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        std::size_t slashes = 0;
        while (i < line.size() && line[i] == '\\') ++slashes, ++i;
        if (i < line.size() && line[i] == '"') {
          // Backslashes count only before a quote: a run of 2n gives n backslashes and the quote
          // then toggles quoting, a run of 2n+1 gives n backslashes and a literal quote, so a\"b
          // gives a"b.
          part.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            part += '"';
            ++i;
          }
        } else {
          // Away from a quote, backslashes stay as written, so C:\Program Files keeps its
          // separators.
          part.append(slashes, '\\');
        }
      } else if (line[i] == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          part += '"';  // "" inside quotes: a literal quote
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
      } else {
        part += line[i++];
      }
    }
    // A quoted empty "" still yields an empty part, since a part is pushed once any non-blank was
    // seen.
    parts.push_back(std::move(part));
  }
  return parts;
}

std::optional<fs::path> FindProgramFile(std::string_view program) {
  if (program.empty()) return std::nullopt;
  const std::string name(program);
  // A name with a slash is a path: tried as written, then resolved component by component ignoring
  // case; PATH is not searched.
  if (name.find('/') != std::string::npos) {
    if (IsProgramFile(name)) return fs::path(name);
    if (auto resolved = ResolvePathIgnoringCase(name); resolved && IsProgramFile(*resolved)) return resolved;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The <= bound visits the empty piece after a trailing colon: "/usr/bin:" gives /usr/bin and
  // then "", which, like any empty piece, means the current folder.
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const fs::path folder = folders.substr(start, end - start).empty() ? fs::path(".") : fs::path(folders.substr(start, end - start));
    if (auto entry = EntryIgnoringCase(folder, name); entry && IsProgramFile(*entry)) return entry;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<ProcessInformation> CreateProcess(const std::string& commandLine) {
  auto parts = SplitCommandLine(commandLine);
  if (parts.empty()) return std::nullopt;
  const auto browser = RegisteredBrowserCommand();
  RestoreRegisteredCase(parts, browser);
  const auto program = FindProgramFile(parts.front());
  if (!program) {
    // Only the registered browser may fall back to an adapter; any other missing program fails.
    if (browser.empty() || !SameIgnoringCase(browser.front(), parts.front())) return std::nullopt;
    const auto start = BrowserAdapters().Find(Machine().adapter(kBrowserSection));
    if (!start) return std::nullopt;
    return (*start)(std::vector<std::string>(parts.begin() + 1, parts.end()));
  }

  std::vector<char*> argv;
  // argv points into PARTS, which must stay unchanged until posix_spawn returns.
  for (auto& part : parts) argv.push_back(part.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program->c_str(), nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  // Not owned, but reaped when it ends, so that it leaves no zombie behind.
  ChildReaper::Instance().Adopt(pid);
  return ProcessInformation{static_cast<std::uint32_t>(pid), static_cast<std::uint32_t>(pid)};
}

AdapterSet<BrowserStarter>& BrowserAdapters() {
  static AdapterSet<BrowserStarter> adapters;
  return adapters;
}

std::uint32_t GetCurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace platform
