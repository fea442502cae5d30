#pragma once
// Reaps child processes that nobody waits for (programs started and left to run), so that an
// ended child leaves no zombie behind. One thread for the whole process watches every adopted
// child through a process descriptor and collects its exit status when it ends; it starts with
// the first adopted child, sleeps while none is left, and stops when the process ends.
//
// Only adopted children are reaped: children that their starter waits for itself (waitpid on its
// own process id) are never touched.
//
// Threading: Adopt and Watched from any thread.

#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class ChildReaper {
public:
  static ChildReaper& Instance();
  ~ChildReaper();
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;

  // Reaps PID once it ends. A child that cannot be watched (no process descriptor) is waited for
  // at once if it has ended already, else by the reaper's periodic look.
  void Adopt(pid_t pid);
  // Adopted children that have not been reaped yet.
  std::size_t Watched() const;

private:
  ChildReaper();
  void Run();

  struct Child {
    pid_t pid{0};
    int fd{-1};  // process descriptor; -1 when the kernel gave none
  };

  mutable std::mutex m_mutex;
  std::vector<Child> m_children;
  bool m_stop{false};
  int m_wakeFd{-1};  // eventfd: a new child or the end
  std::thread m_thread;
};

}  // namespace platform
