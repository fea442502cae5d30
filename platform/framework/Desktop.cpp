/*
 * Implements the process-wide desktop. Under m_stateMutex it keeps a registry of windows by handle
 * and the activation order of top-level windows. Its MessageQueue is drained on the UI thread by
 * the loops through Dispatch. Each state change raises m_generation and wakes both the WaitFor
 * waiters and any attached event pump. Snapshot copies the registry for readers on other threads.
 * Narration lines compare a window's state before and after a change, and they reach the narrator
 * under a mutex of their own.
 */
#include "platform/framework/Desktop.h"

#include <algorithm>

#include "platform/framework/MessageBoxWindow.h"
#include "platform/framework/Window.h"

namespace platform {

Desktop& Desktop::Instance() {
  static Desktop desktop;
  return desktop;
}

Desktop::Desktop() {
  // Clock changes are forwarded to the queue for as long as the desktop lives; the destructor
  // removes this listener.
  m_clockListener = AddClockListener([this] { m_queue.TimeChanged(); });
}

Desktop::~Desktop() { RemoveClockListener(m_clockListener); }

void Desktop::AttachUiThread() {
  std::lock_guard lock(m_uiThreadMutex);
  m_uiThread = std::this_thread::get_id();
}

bool Desktop::IsUiThread() const {
  std::lock_guard lock(m_uiThreadMutex);
  return m_uiThread == std::this_thread::get_id();
}

void Desktop::Reset() {
  m_queue.Reset();
  {
    std::lock_guard lock(m_stateMutex);
    // Drops the activation entries of windows that have been unregistered and keeps those of
    // windows that still exist.
    std::erase_if(m_activation, [this](WindowHandle handle) { return m_windows.count(handle) == 0; });
    StateChangedLocked();
  }
  m_stateChanged.notify_all();
  AttachUiThread();
}

bool Desktop::RunModalLoop(const std::function<bool()>& keepRunning) {
  for (;;) {
    // Quit is checked before KEEP_RUNNING, so a pending quit request ends even a loop whose
    // condition still holds, and the loop returns false.
    if (m_queue.QuitRequested()) return false;
    if (!keepRunning()) return true;
    // The wait may come back empty, which only sends the loop round to test its conditions again.
    if (auto item = m_queue.Next(MessageQueue::Filter::All, true)) Dispatch(*item);
  }
}

std::size_t Desktop::RunUntilIdle() {
  std::size_t served = 0;
  // With false, Next does not wait, so the loop stops at the first moment nothing is due.
  while (auto item = m_queue.Next(MessageQueue::Filter::All, false)) {
    Dispatch(*item);
    ++served;
  }
  return served;
}

bool Desktop::WaitDispatchingSent(const std::function<bool()>& done, std::optional<Clock::Duration> timeout) {
  // The deadline is absolute clock time: with ClockNow() at 100 and a timeout of 5, the wait gives
  // up once the clock reaches 105.
  const std::optional<Clock::Duration> deadline =
      timeout ? std::optional<Clock::Duration>(ClockNow() + *timeout) : std::nullopt;
  for (;;) {
    if (done()) return true;
    if (deadline && ClockNow() >= *deadline) return false;
    // Only sent messages are served here. Posted messages and tasks wait for an outer loop, while
    // another thread's Send can still complete.
    if (auto item = m_queue.Next(MessageQueue::Filter::SentOnly, true, deadline)) Dispatch(*item);
  }
}

void Desktop::Wake() { m_queue.Wake(); }

void Desktop::PostQuitMessage(int exitCode) {
  m_queue.RequestQuit(exitCode);
  StateChanged();  // message boxes of worker threads give up
}

bool Desktop::QuitRequested() const { return m_queue.QuitRequested(); }

int Desktop::QuitCode() const { return m_queue.QuitCode(); }

void Desktop::Shutdown() {
  m_queue.Shutdown();
  StateChanged();
}

bool Desktop::IsShutDown() const { return m_queue.IsShutDown(); }

bool Desktop::Post(WindowHandle target, UINT message, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard lock(m_stateMutex);
    // A post to a handle that is not registered is refused without touching the queue.
    if (m_windows.find(target) == m_windows.end()) return false;
  }
  return m_queue.Post(target, message, wParam, lParam);
}

LRESULT Desktop::Send(WindowHandle target, UINT message, WPARAM wParam, LPARAM lParam) {
  // On the UI thread the window procedure is called directly, instead of queuing a send that this
  // same thread would have to serve.
  if (IsUiThread()) {
    Window* window = FindWindow(target);
    return window != nullptr ? window->WindowProc(message, wParam, lParam) : 0;
  }
  {
    std::lock_guard lock(m_stateMutex);
    auto it = m_windows.find(target);
    // From other threads, a window that is being destroyed or is owned by a worker gets 0 at once,
    // without anything being queued.
    if (it == m_windows.end() || it->second->m_destroying || it->second->m_workerOwned) return 0;
  }
  return m_queue.SendAndWait(target, message, wParam, lParam);
}

bool Desktop::PostTask(std::function<void()> task) { return m_queue.PostTask(std::move(task)); }

Window* Desktop::FindWindow(WindowHandle handle) const {
  std::lock_guard lock(m_stateMutex);
  auto it = m_windows.find(handle);
  // Worker-owned windows are invisible to the UI thread, so Dispatch answers their sent messages
  // with 0 and drops their posted messages, timers and paints.
  if (it == m_windows.end() || it->second->m_workerOwned) return nullptr;
  return it->second;
}

void Desktop::Dispatch(MessageQueue::Item& item) {
  using Kind = MessageQueue::Item::Kind;
  switch (item.kind) {
    case Kind::Task:
      item.task();
      return;
    case Kind::Sent: {
      Window* window = FindWindow(item.target);
      const LRESULT result = window != nullptr ? window->WindowProc(item.message, item.wParam, item.lParam) : 0;
      // The sender is always released, with 0 when the window is gone.
      m_queue.Finish(item.call, result);
      return;
    }
    case Kind::Posted:
      // A posted WM_QUIT turns into a quit request, which ends every running modal loop.
      if (item.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(item.wParam));
        return;
      }
      if (Window* window = FindWindow(item.target)) window->WindowProc(item.message, item.wParam, item.lParam);
      return;
    case Kind::Timer:
      if (Window* window = FindWindow(item.target)) window->DispatchTimer(static_cast<UINT_PTR>(item.wParam));
      return;
    case Kind::Paint:
      if (Window* window = FindWindow(item.target)) window->DeliverPaint();
      return;
  }
}

void Desktop::Activate(Window& window) {
  const WindowHandle handle = window.Handle();
  // Erasing first keeps each handle in the list once, at the back, which is the most recent end.
  std::erase(m_activation, handle);
  m_activation.push_back(handle);
}

void Desktop::StateChangedLocked() {
  ++m_generation;
  if (EventPump* pump = m_pump.load()) pump->WakeUp();
}

void Desktop::SetEventPump(EventPump* pump) {
  m_pump = pump;
  m_queue.SetPump(pump);
}

void Desktop::StateChanged() {
  {
    std::lock_guard lock(m_stateMutex);
    StateChangedLocked();
  }
  m_stateChanged.notify_all();
}

void Desktop::DescribeLocked(const Window& window, DesktopSnapshot& snapshot) const {
  // Starts from the window's stored state, then overwrites the fields that come from the window
  // tree: handle, parent, shown, usable and the child handles.
  WindowInfo info = window.m_state;
  info.handle = window.Handle();
  info.parent = window.m_parent != nullptr ? window.m_parent->Handle() : kNoWindow;
  info.shown = window.IsWindowVisibleLocked();
  info.usable = info.shown && window.IsWindowEnabledLocked();
  info.children.clear();
  for (const Window* child : window.m_children) info.children.push_back(child->Handle());
  snapshot.windows.push_back(std::move(info));
}

DesktopSnapshot Desktop::Snapshot() const {
  std::lock_guard lock(m_stateMutex);
  DesktopSnapshot snapshot;
  snapshot.generation = m_generation;
  // Top-level windows by recency of activation, then the rest.
  for (auto it = m_activation.rbegin(); it != m_activation.rend(); ++it) {
    auto found = m_windows.find(*it);
    if (found == m_windows.end()) continue;
    DescribeLocked(*found->second, snapshot);
    // Active means the most recently activated window whose own visible flag is set; the shown
    // value computed above is not used here.
    if (snapshot.active == kNoWindow && found->second->m_state.visible) snapshot.active = *it;
  }
  // Windows that are not in the activation list follow in ascending handle order.
  for (const auto& [handle, window] : m_windows)
    if (std::find(m_activation.begin(), m_activation.end(), handle) == m_activation.end())
      DescribeLocked(*window, snapshot);
  return snapshot;
}

std::pair<DesktopSnapshot, bool> Desktop::WaitFor(const std::function<bool(const DesktopSnapshot&)>& condition,
                                                  std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(m_stateMutex);
  for (;;) {
    // The generation is read before the snapshot is taken. If anything changes while the snapshot
    // is built and tested, the wait below returns at once.
    const std::uint64_t generation = m_generation;
    // Snapshot takes m_stateMutex itself, so the lock has to be released first.
    lock.unlock();
    DesktopSnapshot snapshot = Snapshot();
    if (condition(snapshot)) return {std::move(snapshot), true};
    lock.lock();
    // The deadline is checked only after the condition fails, so a condition that already holds is
    // reported as met even past the deadline.
    if (std::chrono::steady_clock::now() >= deadline) return {std::move(snapshot), false};
    m_stateChanged.wait_until(lock, deadline, [&] { return m_generation != generation; });
  }
}

bool Desktop::AnswerMessageBox(WindowHandle box, int result) {
  bool accepted = false;
  {
    std::lock_guard lock(m_stateMutex);
    auto it = m_windows.find(box);
    // An unknown handle, or a window that is not a message box, gives false without any change of
    // state.
    if (it == m_windows.end() || it->second->m_state.kind != WindowKind::MessageBox) return false;
    accepted = static_cast<MessageBoxWindow*>(it->second)->AnswerLocked(result);
    if (accepted) StateChangedLocked();
  }
  if (accepted) {
    m_stateChanged.notify_all();
    // The queue is woken as well, so waiting loops test their conditions against the answer.
    m_queue.Wake();
  }
  return accepted;
}

void Desktop::SetNarrator(std::function<void(const std::string&)> narrator) {
  std::lock_guard lock(m_narratorMutex);
  m_narrator = std::move(narrator);
}

void Desktop::Narrate(const std::string& line) {
  std::lock_guard lock(m_narratorMutex);
  // The narrator runs under m_narratorMutex: lines from different threads do not interleave, and
  // SetNarrator waits for a line in progress.
  if (m_narrator) m_narrator(line);
}

std::string Desktop::MessageBoxLine(const WindowInfo& info) {
  std::string line = "message box \"" + info.text + "\": " + DesktopSnapshot::CollapseSpaces(info.plainText);
  // Only the button-type bits pick the labels. For example, MB_YESNO gives " [Yes] [No]", while
  // MB_OK and any unlisted type give " [OK]".
  switch (info.messageBoxFlags & MB_TYPEMASK) {
    case MB_OKCANCEL: return line + " [OK] [Cancel]";
    case MB_ABORTRETRYIGNORE: return line + " [Abort] [Retry] [Ignore]";
    case MB_YESNOCANCEL: return line + " [Yes] [No] [Cancel]";
    case MB_YESNO: return line + " [Yes] [No]";
    case MB_RETRYCANCEL: return line + " [Retry] [Cancel]";
    default: return line + " [OK]";
  }
}

std::vector<std::string> Desktop::NarrationLocked(const Window& window, const WindowInfo& before,
                                                  bool shownBefore) const {
  std::vector<std::string> lines;
  const WindowInfo& now = window.m_state;
  // SHOWNBEFORE and BEFORE describe the window before the change; comparing them with its state
  // now yields only the lines a person would notice.
  const bool shownNow = window.IsWindowVisibleLocked();
  const auto textLine = [](const WindowInfo& info) -> std::string {
    // Only static and rich-edit windows narrate their text. Other kinds give an empty string,
    // which callers skip.
    if (info.kind != WindowKind::Static && info.kind != WindowKind::RichEdit) return {};
    const std::string text = DesktopSnapshot::CollapseSpaces(info.ReadableText());
    return text.empty() ? std::string{} : "text: " + text;
  };

  // A top-level window narrates its opening, closing and caption changes. A message box that opens
  // gives only its summary line, with nothing about its children.
  if (window.m_parent == nullptr) {
    if (!shownBefore && shownNow) {
      if (now.kind == WindowKind::MessageBox) {
        lines.push_back(MessageBoxLine(now));
        return lines;
      }
      lines.push_back("window: \"" + now.text + "\"");
      // What the window shows as it opens: its status texts, depth first.
      std::vector<const Window*> pending(window.m_children.rbegin(), window.m_children.rend());
      while (!pending.empty()) {
        const Window* child = pending.back();
        pending.pop_back();
        // A child whose own visible flag is clear is skipped together with its whole subtree.
        if (!child->m_state.visible) continue;
        if (auto line = textLine(child->m_state); !line.empty()) lines.push_back(line);
        pending.insert(pending.end(), child->m_children.rbegin(), child->m_children.rend());
      }
    } else if (shownBefore && !shownNow) {
      lines.push_back((now.kind == WindowKind::MessageBox ? "message box closed: \"" : "window closed: \"") +
                      now.text + "\"");
    } else if (shownNow && before.text != now.text && now.kind != WindowKind::MessageBox) {
      lines.push_back("window: \"" + now.text + "\"");
    }
    return lines;
  }

  if (shownNow) {
    const std::string line = textLine(now);
    // A child's text is told when the child first shows, or when its text line changes while it
    // stays shown.
    if (!line.empty() && (!shownBefore || line != textLine(before))) lines.push_back(line);
  }
  return lines;
}

}  // namespace platform
