#pragma once
// The UI thread's queue, as the desktop uses it: posted messages and tasks in order, messages sent
// from other threads (their senders wait), window timers in clock time, pending paints, the quit
// request and the shut-down state. It knows nothing of windows beyond their handles.
//
// Threading: every function is safe from any thread; Next is called by the UI thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "platform/framework/Clock.h"
#include "platform/framework/EventPump.h"
#include "platform/framework/WinTypes.h"

namespace platform {

class MessageQueue {
public:
  // A message sent from another thread; its sender waits until finished.
  struct SentCall {
    LRESULT result{0};
    bool finished{false};
  };

  struct Item {
    enum class Kind { Posted, Sent, Task, Timer, Paint };
    Kind kind{Kind::Posted};
    WindowHandle target{kNoWindow};
    UINT message{0};
    WPARAM wParam{0};
    LPARAM lParam{0};
    std::function<void()> task;
    std::shared_ptr<SentCall> call;
  };

  enum class Filter { All, SentOnly };

  // False after shut-down.
  bool Post(WindowHandle target, UINT message, WPARAM wParam, LPARAM lParam);
  bool PostTask(std::function<void()> task);
  // Queues a send and blocks until the UI thread finished it or it was cancelled (result 0).
  LRESULT SendAndWait(WindowHandle target, UINT message, WPARAM wParam, LPARAM lParam);
  void Finish(const std::shared_ptr<SentCall>& call, LRESULT result);
  // Sends still queued for TARGET return 0; its posted messages, timers and paints are dropped.
  void ForgetWindow(WindowHandle target);

  void SetTimer(WindowHandle target, UINT_PTR id, Clock::Duration period);
  bool KillTimer(WindowHandle target, UINT_PTR id);
  void RequestPaint(WindowHandle target);
  // Takes TARGET's pending paint request; false when there was none.
  bool TakePaint(WindowHandle target);

  // The next item to serve. When none is ready: returns nothing at once unless WAIT; otherwise
  // waits until one is, until Wake(), until a quit request, or until DEADLINE (clock time).
  std::optional<Item> Next(Filter filter, bool wait, std::optional<Clock::Duration> deadline = std::nullopt);
  void Wake();
  // Hands the UI thread's waits to PUMP (null: back to the queue's own wait). Set it while no
  // loop waits, and clear it before the pump goes away.
  void SetPump(EventPump* pump);
  // Makes a waiting Next look at the clock again.
  void TimeChanged();

  void RequestQuit(int exitCode);
  bool QuitRequested() const;
  int QuitCode() const;
  void Shutdown();
  bool IsShutDown() const;
  // Empties the queue and clears the quit and shut-down states (pending sends return 0).
  void Reset();

private:
  struct Timer {
    Clock::Duration period{0};
    Clock::Duration due{0};
  };

  void NotifyLocked();
  void CancelSendsLocked(const std::function<bool(const Item&)>& which);

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::condition_variable m_sendFinished;
  std::deque<Item> m_posted;
  std::deque<Item> m_sent;
  std::map<std::pair<WindowHandle, UINT_PTR>, Timer> m_timers;
  std::set<WindowHandle> m_paints;
  bool m_wake{false};
  bool m_quit{false};
  int m_quitCode{0};
  bool m_shutDown{false};
  EventPump* m_pump{nullptr};
};

}  // namespace platform
