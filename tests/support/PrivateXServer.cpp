/*
 * Starts a private Xvfb, with openbox if asked, and reads its windows and screen through X
 * command-line tools. The constructor holds a file lock across Xvfb's start so that parallel tests
 * get distinct displays. It then sets DISPLAY and, if a window manager was asked for, waits for it
 * to announce itself. Windows parses xwininfo's tree, and WaitForWindow polls that tree until the
 * named window is also viewable. Grab runs ImageMagick's import. Each of these names the display
 * with -display.
 */
#include "PrivateXServer.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "ChildProcess.h"

namespace testsupport {
namespace {

// Runs COMMAND through the shell and returns all it wrote to standard output. A command that
// cannot be started gives an empty string, so callers simply find no match.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    ::pclose(pipe);
  }
  return text;
}

// Waits for CONDITION, looking again every few milliseconds (the X server tells no one).
template <class F>
bool WaitUntil(std::chrono::milliseconds timeout, F condition) {
  // The condition is tried before the deadline is checked, so a zero timeout still looks once.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

PrivateXServer::PrivateXServer() : PrivateXServer(Options{}) {}

PrivateXServer::PrivateXServer(Options options) {
  // The defaults give 1280x800x24.
  const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
  {
    // Two servers that start at the same moment can both pick the same free display. Tests run in
    // parallel, so each server starts alone: the lock is held until the server has told its display.
    const int lockFd = ::open("/tmp/orvell-tests-xvfb.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    // If the lock file cannot be opened, the server starts without the lock.
    if (lockFd >= 0) ::flock(lockFd, LOCK_EX);
    m_server = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    // With -displayfd 1, Xvfb writes its display number on standard output; this waits up to 20
    // seconds for that line.
    const std::string number = m_server->readLine(std::chrono::seconds(20));
    // Closing the descriptor releases the flock, so the next test's server can pick its display.
    if (lockFd >= 0) ::close(lockFd);
    // Anything but a run of digits is refused, including an empty line; "3" becomes ":3".
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
      throw std::runtime_error("PrivateXServer: Xvfb told no display number: " + number);
    m_display = ":" + number;
  }
  if (const char* previous = std::getenv("DISPLAY")) m_previous = previous;
  ::setenv("DISPLAY", m_display.c_str(), 1);
  if (options.windowManager) {
    m_windowManager = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"});
    // The window manager is in charge once it names itself on the root window.
    const bool ready = WaitUntil(std::chrono::seconds(60), [&] {
      // _NET_SUPPORTING_WM_CHECK on the root names the window manager's check window; xprop prints
      // "window id" only once that property is set.
      return Output("xprop -display " + m_display + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
             std::string::npos;
    });
    if (!ready) throw std::runtime_error("PrivateXServer: the window manager did not start");
  }
}

PrivateXServer::~PrivateXServer() {
  m_windowManager.reset();
  m_server.reset();
  if (m_previous)
    ::setenv("DISPLAY", m_previous->c_str(), 1);
  else
    ::unsetenv("DISPLAY");
}

std::vector<PrivateXServer::XWindow> PrivateXServer::Windows() const {
  // Lines such as:   0x400007 "Caption": ("orvell" "orvell")  640x480+0+0  +320+160
  static const std::regex kLine(R"re(0x[0-9a-f]+ "(.*)":.*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+([+-])(-?\d+)([+-])(-?\d+)\s*$)re");
  // The number may carry its own minus sign: "+" with "-5" gives -5, and "-" with "5" gives -5.
  const auto offset = [](const std::string& sign, const std::string& number) {
    return (sign == "-" ? -1 : 1) * std::stoi(number);
  };
  std::vector<XWindow> windows;
  const std::string tree = Output("xwininfo -display " + m_display + " -root -tree 2>/dev/null");
  std::size_t start = 0;
  // The output is split into lines by hand; the last line need not end in a newline.
  while (start < tree.size()) {
    std::size_t end = tree.find('\n', start);
    if (end == std::string::npos) end = tree.size();
    const std::string line = tree.substr(start, end - start);
    start = end + 1;
    std::smatch match;
    if (!std::regex_search(line, match, kLine)) continue;
    // XWindow's order is name, x, y, width, height, so the absolute offsets come before the size.
    windows.push_back({match[1], offset(match[4], match[5]), offset(match[6], match[7]), std::stoi(match[2]),
                       std::stoi(match[3])});
  }
  return windows;
}

std::optional<PrivateXServer::XWindow> PrivateXServer::WaitForWindow(const std::string& name,
                                                                     std::chrono::milliseconds timeout) const {
  std::optional<XWindow> found;
  // WaitUntil's result is ignored: on timeout, found simply stays empty.
  WaitUntil(timeout, [&] {
    for (const XWindow& window : Windows()) {
      if (window.name != name) continue;
      // Mapped: xwininfo on the window says so.
      const std::string state = Output("xwininfo -display " + m_display + " -name '" + name + "' 2>/dev/null");
      // The first window with this name decides the round. If it is not viewable yet, the poll
      // tries again later.
      if (state.find("IsViewable") == std::string::npos) return false;
      found = window;
      return true;
    }
    return false;
  });
  return found;
}

bool PrivateXServer::Grab(const std::string& file) const {
  // import picks the output format from the file's extension; the name is single-quoted for the
  // shell.
  const std::string command = "import -display " + m_display + " -window root '" + file + "' 2>/dev/null";
  // system gives 0 only when the shell, and so import, exited with status 0.
  return std::system(command.c_str()) == 0;
}

}  // namespace testsupport
