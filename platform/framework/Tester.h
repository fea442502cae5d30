#pragma once
// The tester: a stand-in for the person at the computer. It carries out tester commands on the
// desktop, from a script or typed interactively, and ends the program when one cannot be done.
//
// Each command waits (up to the per-line time limit, in real time) until its target exists, is
// shown and is enabled, then acts by posting a task to the UI thread; the task looks for the target
// again when it runs and the command only counts as done once the UI thread has taken it. A click
// looks in the active window first, then in the other shown windows; keys and close go to the
// active window; answer goes to the message box on screen.
//
// When a line cannot be carried out, the tester reports "tester: line N: <the line>: <why>",
// marks the run failed and asks the desktop to quit with status 3; when the program has not ended
// one time limit later, the hard-exit function ends the process. In a forgiving (interactive)
// session the line is told and the session goes on. After the last line the program
// has one time limit to end by itself, or the run fails the same way. Input that ends while the
// program still runs counts as the end of the script.
//
// Threading: Start* run the tester on a thread of its own; Execute may be called from any thread
// except the UI thread (tests call it directly).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/framework/DesktopSnapshot.h"
#include "platform/framework/TesterCommand.h"
#include "platform/framework/TesterScript.h"

namespace platform {

class Desktop;

class Tester {
public:
  static constexpr int kFailureStatus = 3;

  struct Options {
    std::chrono::milliseconds lineTimeout{std::chrono::seconds(20)};
    // Where failure reports go (default: standard error, flushed).
    std::function<void(const std::string&)> report;
    // Ends the process when the program does not end after a failure (default: flush, _Exit).
    std::function<void(int)> hardExit;
    // Saves the screen as a PNG file on the UI thread (the view's); nothing when saved, else why
    // not. Without it "screenshot" cannot be carried out.
    std::function<std::optional<std::string>(const std::string& file)> screenshot;
    // Interactive sessions (a person at a terminal): a command that cannot be carried out is told
    // and the session goes on; a prompt is shown when the input is a terminal.
    bool forgiving{false};
  };

  // What "help" tells: the commands, and what can be clicked, typed and answered on SNAPSHOT.
  static std::string HelpText(const DesktopSnapshot& snapshot);

  Tester(Desktop& desktop, Options options);
  ~Tester();  // stops and joins the tester thread
  Tester(const Tester&) = delete;
  Tester& operator=(const Tester&) = delete;

  // Carries out one command; nothing when done, else why it could not be.
  std::optional<std::string> Execute(const TesterCommand& command);
  std::optional<std::string> Execute(const std::string& line);

  // Runs SCRIPT on the tester thread.
  void StartScript(TesterScript script);
  // Reads commands from file descriptor FD (standard input) on the tester thread.
  void StartInteractive(int fd);
  // The program has ended (called by the entry point): a line still waiting fails, the thread
  // ends. Returns whether the run failed.
  bool ProgramEnded();
  bool Failed() const { return m_failed; }

private:
  using Deadline = std::chrono::steady_clock::time_point;
  // What the UI thread found: an action to carry out, or why there is none.
  struct Resolution {
    std::string why;
    std::function<void()> act;
  };
  struct PendingAction;

  void RunLines(const std::function<std::optional<std::pair<int, std::string>>()>& nextLine);
  void Fail(const std::string& message);
  // Waits until READY holds, then has the UI thread RESOLVE the target and act; retries when the
  // target went away meanwhile. RESOLVE runs on the UI thread and must capture by value.
  std::optional<std::string> Perform(Deadline deadline, const std::function<bool(const DesktopSnapshot&)>& ready,
                                     const std::function<std::string(const DesktopSnapshot&)>& whyNotReady,
                                     const std::function<Resolution()>& resolve);
  std::pair<DesktopSnapshot, bool> WaitForDesktop(const std::function<bool(const DesktopSnapshot&)>& condition,
                                                  Deadline deadline);
  bool WaitUntilEndedOr(Deadline deadline);
  std::optional<std::pair<int, std::string>> ReadLine(int fd, std::string& pending, int& number);
  std::string Within() const;

  Desktop& m_desktop;
  Options m_options;
  std::thread m_thread;
  std::atomic<bool> m_failed{false};
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::atomic<bool> m_programEnded{false};
  std::shared_ptr<PendingAction> m_pendingAction;  // under m_mutex
  int m_wakePipe[2]{-1, -1};
};

}  // namespace platform
