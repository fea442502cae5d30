#pragma once
// The headless desktop: the one window system of the process. It keeps every window as state,
// knows the active window, owns the UI thread's message queue (posted and sent messages, tasks,
// timers, paints), runs the modal loops, and tells the tester what changed.
//
// The UI thread is the thread that called AttachUiThread (the entry point, or a test). Loops:
// RunModalLoop serves the queue until its condition ends or a quit message arrives; loops nest.
// Sent messages from other threads are served first, then posted messages and tasks in order,
// then paints, then due timers (one WM_TIMER per due timer and pass; a late timer is not caught
// up). A UI-thread operation that must block for another thread (waiting for a worker that may be
// sending to a window right now) uses WaitDispatchingSent, which keeps serving sent messages so
// the two cannot deadlock.
//
// Readers on other threads take a Snapshot, or wait for a condition on snapshots with WaitFor;
// every change of window state wakes them. Narration (one line per change a person would notice)
// goes to the narrator when one is set.
//
// Threading: Post, Send, PostTask, PostQuitMessage, Wake, Snapshot, WaitFor and SetNarrator are safe
// from any thread; the loop functions and FindWindow belong to the UI thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/framework/Clock.h"
#include "platform/framework/DesktopSnapshot.h"
#include "platform/framework/MessageQueue.h"
#include "platform/framework/WinTypes.h"

namespace platform {

class Window;

class Desktop {
public:
  static Desktop& Instance();

  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Makes the calling thread the UI thread.
  void AttachUiThread();
  bool IsUiThread() const;
  // A fresh start (the entry point, and tests between cases): forgets queued messages, timers, the
  // quit request and the shut-down state, and makes the calling thread the UI thread. Windows that
  // still exist stay on the desktop.
  void Reset();

  // Serves the queue while KEEP_RUNNING() holds; false when a quit message ended the loop.
  bool RunModalLoop(const std::function<bool()>& keepRunning);
  // Serves everything that is due now without waiting; returns the number of items served.
  std::size_t RunUntilIdle();
  // Blocks the UI thread until DONE() holds, serving only sent messages meanwhile. TIMEOUT counts
  // in clock time. The thread that makes DONE() true must call Wake(). False on timeout.
  bool WaitDispatchingSent(const std::function<bool()>& done,
                           std::optional<Clock::Duration> timeout = std::nullopt);
  // Makes waiting loops look at their conditions again.
  void Wake();

  // Ends every modal loop; the request stays until Reset, so later loops end at once too.
  void PostQuitMessage(int exitCode);
  bool QuitRequested() const;
  int QuitCode() const;
  // The program has ended: sends return 0 at once, posts are refused, message boxes give 0.
  void Shutdown();
  bool IsShutDown() const;

  bool Post(WindowHandle target, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Send(WindowHandle target, UINT message, WPARAM wParam, LPARAM lParam);
  // Runs TASK on the UI thread in order with posted messages; false after shut-down.
  bool PostTask(std::function<void()> task);

  // The live window with HANDLE (UI thread; null when gone).
  Window* FindWindow(WindowHandle handle) const;

  DesktopSnapshot Snapshot() const;
  // Waits until CONDITION holds for a snapshot or DEADLINE (real time) passes; returns the last
  // snapshot taken and whether the condition held.
  std::pair<DesktopSnapshot, bool> WaitFor(const std::function<bool(const DesktopSnapshot&)>& condition,
                                           std::chrono::steady_clock::time_point deadline) const;

  // Answers message box BOX with RESULT, from any thread (the box may belong to a worker thread);
  // false when BOX is no message box on screen, has no such button or was answered already.
  bool AnswerMessageBox(WindowHandle box, int result);
  // Wakes everyone waiting in WaitFor (for conditions that involve more than the desktop).
  void NotifyChanged() { StateChanged(); }

  // Hands the UI thread's waits to a view's event pump (null: the queue's own wait). Every
  // change of window state wakes the pump too, so the view can redraw. UI thread, while no loop
  // waits.
  void SetEventPump(EventPump* pump);

  void SetNarrator(std::function<void(const std::string&)> narrator);
  void Narrate(const std::string& line);

private:
  friend class Window;
  friend class MessageBoxWindow;
  Desktop();
  ~Desktop();

  WindowHandle Register(Window& window);
  void Unregister(Window& window);
  void Activate(Window& window);  // under m_stateMutex
  void StateChanged();            // wakes snapshot waiters; takes m_stateMutex
  void StateChangedLocked();      // with m_stateMutex held
  void SetTimer(WindowHandle target, UINT_PTR id, Clock::Duration period);
  bool KillTimer(WindowHandle target, UINT_PTR id);
  void RequestPaint(WindowHandle target);
  void Dispatch(MessageQueue::Item& item);
  void DescribeLocked(const Window& window, DesktopSnapshot& snapshot) const;
  std::vector<std::string> NarrationLocked(const Window& window, const WindowInfo& before, bool shownBefore) const;
  static std::string MessageBoxLine(const WindowInfo& info);

  mutable std::mutex m_stateMutex;
  mutable std::condition_variable m_stateChanged;
  std::map<WindowHandle, Window*> m_windows;
  std::vector<WindowHandle> m_activation;  // top-level windows, least recently activated first
  WindowHandle m_nextHandle{1};
  std::uint64_t m_generation{0};
  std::function<void(const std::string&)> m_narrator;
  std::mutex m_narratorMutex;

  MessageQueue m_queue;
  std::thread::id m_uiThread;
  mutable std::mutex m_uiThreadMutex;
  ClockListenerId m_clockListener{0};
  std::atomic<EventPump*> m_pump{nullptr};
};

}  // namespace platform
