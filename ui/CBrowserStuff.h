#pragma once
// Opens a URL in the tester's default browser: reads the browser's command from the registry,
// starts it as a new process with the URL, waits until a visible window of that process exists and
// can place and maximise that window. All the work happens in the constructor, on the caller's
// thread (the main dialog's browser worker), which it blocks for up to MaxSleepTime milliseconds.

#include <stop_token>
#include <string>

#include "platform/base/WinTypes.h"

class CBrowserStuff {
public:
  // The limit of a command line, the terminating zero included.
  static constexpr std::size_t kCommandLineBuffer = 1024;

  // MAX_SLEEP_TIME is the configuration's MaxSleepTime (milliseconds); STOP ends the wait for the
  // window early (the program is closing).
  CBrowserStuff(const std::string& url, bool placeWindow, int left, int top, int right, int bottom,
                int maxSleepTime = 15000, std::stop_token stop = {});
  virtual ~CBrowserStuff() = default;

  platform::WindowHandle m_hBrowserWnd{platform::kNoWindow};
};

// The default browser's command line from the registry, or an empty text.
std::string ReadBrowserCommand();
// The command line that opens URL with browser command COMMAND: the command upper-cased, cut
// before a quoted "%1" when it has one, then a blank and the URL as it is.
std::string BuildBrowserCommandLine(std::string command, const std::string& url);
// Starts COMMAND_LINE and waits (MAX_SLEEP_TIME ms, in steps of 100 ms) for a visible top-level window
// of the new process; the window found, or none. ARGS appears only in the log. A command line that
// does not fit its buffer is refused with a log line and nothing is started.
platform::WindowHandle ExecuteExternalFile(const std::string& commandLine, const std::string& args,
                                           int maxSleepTime = 15000, std::stop_token stop = {});
