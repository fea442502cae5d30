/*
 * Reaps adopted children on one background thread, started with the first adoption. Adopt records
 * a child with its process descriptor and wakes the thread through the eventfd. Run reaps ended
 * children, then polls the wake descriptor and every process descriptor; children without a
 * descriptor fall back to a periodic timeout. The mutex guards the child list and the stop flag,
 * which the destructor sets before waking and joining the thread.
 */
#include "platform/system/ChildReaper.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {
namespace {

// How often children without a process descriptor are looked at.
constexpr int kPollMs = 200;

// Returns -1 when the headers lack the call or the kernel refuses it; the child is then found by
// the periodic look.
int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// True when PID has ended and was collected, or is no child of ours (any more).
bool Collect(pid_t pid) {
  const pid_t result = ::waitpid(pid, nullptr, WNOHANG);
  // WNOHANG returns 0 for a running child, which stays watched. ECHILD means it was reaped
  // elsewhere, so it is dropped too.
  return result == pid || (result < 0 && errno == ECHILD);
}

}  // namespace

ChildReaper& ChildReaper::Instance() {
  static ChildReaper reaper;
  return reaper;
}

ChildReaper::ChildReaper() : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ChildReaper::~ChildReaper() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  if (m_wakeFd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
  }
  if (m_thread.joinable()) m_thread.join();
  for (const Child& child : m_children)
    if (child.fd >= 0) ::close(child.fd);
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

void ChildReaper::Adopt(pid_t pid) {
  if (pid <= 0) return;
  const int fd = OpenProcessDescriptor(pid);
  if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  std::lock_guard lock(m_mutex);
  m_children.push_back(Child{pid, fd});
  // The write makes a sleeping thread rebuild its poll set with the new descriptor.
  if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
  const std::uint64_t one = 1;
  if (m_wakeFd >= 0) [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

std::size_t ChildReaper::Watched() const {
  std::lock_guard lock(m_mutex);
  return m_children.size();
}

void ChildReaper::Run() {
  std::vector<pollfd> fds;
  for (;;) {
    bool undescribed = false;
    {
      std::lock_guard lock(m_mutex);
      if (m_stop) return;
      std::erase_if(m_children, [](const Child& child) {
        if (!Collect(child.pid)) return false;
        if (child.fd >= 0) ::close(child.fd);
        return true;
      });
      fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
      for (const Child& child : m_children) {
        if (child.fd >= 0)
          fds.push_back(pollfd{child.fd, POLLIN, 0});
        else
          undescribed = true;
      }
    }
    // Without an eventfd the loop cannot be woken: it looks periodically instead.
    const int timeout = undescribed || m_wakeFd < 0 ? kPollMs : -1;
    // A readable process descriptor needs nothing here, because the next round's Collect reaps it.
    // Reading the eventfd resets its counter so the next poll sleeps again.
    if (::poll(fds.data(), fds.size(), timeout) > 0 && (fds[0].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const auto got = ::read(m_wakeFd, &count, sizeof count);
    }
  }
}

}  // namespace platform
