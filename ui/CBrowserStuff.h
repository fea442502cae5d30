#pragma once
// Opens a URL in the tester's default browser: reads the browser's command from the registry,
// starts it as a new process with the URL, waits until a visible window of that process exists and
// can place and maximise that window. All the work happens in the constructor, on the caller's
// thread (the main dialog's browser worker), which it blocks for up to MaxSleepTime milliseconds.
// Only web addresses are opened (IsBrowserAddress), each as one argument of the browser's command
// line; anything else, and any address when no browser is registered, starts nothing.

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

// True for an address a browser may be given: "http://" or "https://" (any case) followed by
// printable ASCII without blanks, or "about:blank". Anything else could start a program or slip
// extra arguments into the browser's command line.
bool IsBrowserAddress(const std::string& url);

// The default browser's command line from the registry, or an empty text.
std::string ReadBrowserCommand();
// The command line that opens URL with browser command COMMAND: the command upper-cased, cut
// before a quoted "%1" when it has one, then a blank and the URL as it is (a double quote in it
// escaped, so that it stays one argument).
std::string BuildBrowserCommandLine(std::string command, const std::string& url);
// Starts COMMAND_LINE and waits (MAX_SLEEP_TIME ms, in steps of 100 ms) for a visible top-level window
// of the new process; the window found, or none. ARGS appears only in the log. A command line that
// does not fit its buffer is refused with a log line and nothing is started.
platform::WindowHandle ExecuteExternalFile(const std::string& commandLine, const std::string& args,
                                           int maxSleepTime = 15000, std::stop_token stop = {});
