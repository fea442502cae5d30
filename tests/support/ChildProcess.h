#pragma once
// A program started for a test, with its standard output on a pipe so the test can read the line
// it prints when it is ready. Standard error is shared with the test, so its messages show up in
// the test's output.
//
// The destructor stops the program like stop(): SIGTERM, then a wait of up to ten seconds, then
// SIGKILL. Use from one thread.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class ChildProcess {
public:
  // Starts argv[0] (a path) with the arguments; throws std::runtime_error when it cannot.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of standard output without its line end; throws std::runtime_error when none
  // arrives within `timeout` or the program closed its output.
  std::string readLine(std::chrono::milliseconds timeout);
  // Sends SIGTERM and waits; returns the exit status (128 + signal when a signal ended it).
  // Further calls return the same status.
  int stop();
  bool running() const { return m_pid > 0 && !m_exited; }
  pid_t pid() const { return m_pid; }

private:
  pid_t m_pid{-1};
  int m_output{-1};
  bool m_exited{false};
  int m_status{-1};
  std::string m_buffer;
};

}  // namespace testsupport
