#pragma once
// A group of background workers owned by one object: each worker runs a body on a thread of its
// own, which gets a stop token. The group knows which workers have ended, joins the ended ones
// when asked (and at every start, so finished threads never pile up), and at its end asks every
// worker to stop and joins it. No thread is ever detached.
//
// A worker's body must return soon after its stop token is set (it checks the token between
// steps and in its waits); the group's destructor and JoinAll block until every body returned.
// A body that may block on the owner's thread (a message sent to one of its windows) is waited
// for by that thread while it serves such messages (the desktop's WaitDispatchingSent with
// AllEnded or IsRunning as the condition) before it is joined.
//
// Threading: Start, JoinEnded, JoinAll and the destructor belong to the owner's thread (one
// thread); IsRunning, AnyRunning, AllEnded and RequestStopAll are safe from any thread, the
// workers included. The end callback runs on the worker's thread after the body returned and
// the worker counts as ended.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace platform {

class WorkerGroup {
public:
  using Id = std::uint64_t;

  // ON_END (optional) runs on each worker's thread once its body has returned: a hook to wake a
  // thread that waits for a condition on the group.
  explicit WorkerGroup(std::function<void()> onEnd = {});
  ~WorkerGroup();
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;

  // Joins the ended workers, then runs BODY on a new thread. KIND is the caller's label for
  // AnyRunning. Throws std::system_error when no thread can be made.
  Id Start(std::function<void(std::stop_token)> body, int kind = 0);

  bool IsRunning(Id id) const;
  // Some worker of KIND has not ended yet.
  bool AnyRunning(int kind) const;
  bool AllEnded() const;
  std::size_t Size() const;  // workers not joined yet, ended or not

  // Joins the workers whose bodies have returned; never waits for a running one.
  void JoinEnded();
  // Asks every worker to stop.
  void RequestStopAll();
  // Asks every worker to stop and joins them all.
  void JoinAll();

private:
  struct Worker {
    Id id{0};
    int kind{0};
    bool ended{false};    // under m_mutex
    std::jthread thread;  // last: joined before the rest of the entry goes
  };

  std::function<void()> m_onEnd;
  mutable std::mutex m_mutex;
  std::vector<std::unique_ptr<Worker>> m_workers;
  Id m_nextId{1};
};

}  // namespace platform
