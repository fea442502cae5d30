#pragma once
// Starting programs as new processes, from a command line written the way the program's platform
// writes them: the program first, arguments separated by blanks, double quotes around parts that
// hold blanks ("C:\Program Files\Browser\browser.exe" -- "http://...").
//
// The program file is looked up as that platform does: without regard to case. A command line may
// reach us upper-cased ("/USR/BIN/XDG-OPEN"), which a case-sensitive file system would refuse; the
// lookup therefore tries the name as written first and then matches every path component (or the
// bare name in each folder of PATH) ignoring case. Arguments are passed exactly as written, except
// that a command line beginning with the registered browser's command (the part before "%1" of the
// classes view's "HTTP\shell\open\command"), case ignored, gets that part back in its registered
// case: the browser's options are case-sensitive here.
//
// The browser that the machine profile registers (the program of its "HTTP\shell\open\command")
// starts through the browser adapter that the profile's "browser" section chooses when no such file
// exists here; the simulated machine's starts a process of the headless desktop with a process id
// of its own and opens one top-level window showing the address it was given (see
// platform/framework/SimulatedBrowser.h). Any other program, and a registered browser that
// does exist, really starts (posix_spawn) in this process's folder and environment; it is not
// owned: nobody waits for it to end, and the platform reaps it when it does.
//
// Threading: any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/AdapterSet.h"

namespace platform {

struct ProcessInformation {
  std::uint32_t processId{0};
  std::uint32_t threadId{0};  // the main thread
};

// The browser adapters linked into the program: each starts the registered browser with ARGUMENTS
// (the last one is the address to show). The profile's "browser" section names one ("simulated"
// unless it says otherwise).
inline constexpr const char* kBrowserSection = "browser";
using BrowserStarter = std::function<std::optional<ProcessInformation>(std::vector<std::string> arguments)>;
AdapterSet<BrowserStarter>& BrowserAdapters();

// Starts COMMAND_LINE; nullopt when it is empty or its program cannot be found or started.
std::optional<ProcessInformation> CreateProcess(const std::string& commandLine);

// The parts of COMMAND_LINE, quotes and backslashes treated as the program's platform does.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
// The program file PROGRAM names (a path, or a bare name looked up in PATH), case ignored where
// the name as written does not exist; nullopt when there is none.
std::optional<std::filesystem::path> FindProgramFile(std::string_view program);

std::uint32_t GetCurrentProcessId();

}  // namespace platform
