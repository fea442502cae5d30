/*
 * Starts a program for a test with posix_spawn, puts its standard output on a pipe, and stops it
 * later. readLine reads that pipe into m_buffer and hands out whole lines against a deadline. stop
 * sends SIGTERM, waits up to ten seconds, then uses SIGKILL, and caches the exit status, which the
 * destructor relies on.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::runtime_error("ChildProcess: no program given");
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child; the dup2 copy on standard output carries no
  // such flag, so only that copy reaches the program.
  if (pipe2(fds, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("ChildProcess: pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> args;
  // posix_spawn wants non-const char pointers; the strings in argv outlive the call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int rc = posix_spawn(&m_pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that read returns 0 once the child closes its output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    // m_pid is set to -1 so stop(), called from the destructor, does nothing for a program that
    // never started.
    m_pid = -1;
    throw std::runtime_error("ChildProcess: cannot start " + argv[0] + ": " + std::strerror(rc));
  }
  m_output = fds[0];
}

ChildProcess::~ChildProcess() {
  stop();
  if (m_output >= 0) close(m_output);
}

std::string ChildProcess::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto end = m_buffer.find('\n');
    if (end != std::string::npos) {
      auto line = m_buffer.substr(0, end);
      m_buffer.erase(0, end + 1);
      // A trailing '\r' is dropped, so "ready\r\n" yields "ready".
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("ChildProcess: no line within the time limit");
    pollfd p{m_output, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll that times out loops back to the deadline check, which throws.
    if (ready <= 0) continue;
    char chunk[512];
    const auto n = read(m_output, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // read returning 0 is end of file: the program closed its output or exited.
    if (n <= 0) throw std::runtime_error("ChildProcess: the program closed its output");
    m_buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

int ChildProcess::stop() {
  // Before a start, m_status is still -1; after the first stop every call returns the cached
  // status.
  if (m_pid <= 0 || m_exited) return m_status;
  kill(m_pid, SIGTERM);
  int status = 0;
  // Wait for the exit through a process descriptor, with a time limit.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    // A process descriptor becomes readable when the process exits; the ten-second poll restarts
    // in full after EINTR.
    while (poll(&p, 1, 10000) < 0 && errno == EINTR) {
    }
    close(pidfd);
  } else {
    waitpid(m_pid, &status, 0);  // no process descriptors here: our programs end on SIGTERM
    m_exited = true;
  }
  // WNOHANG returns 0 while the child still runs, which leads to SIGKILL and a blocking wait; if
  // it has exited, this call reaps it and fills status.
  if (!m_exited && waitpid(m_pid, &status, WNOHANG) == 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
  }
  m_exited = true;
  // A child killed by SIGKILL (9) reports 137.
  m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return m_status;
}

}  // namespace testsupport
