/*
 * Keeps the UI thread's pending work behind one mutex. Posted messages and tasks share one FIFO
 * deque. Sends from other threads wait in a second deque, each with a shared SentCall that its
 * sender blocks on. Timers are keyed by window and id, and paints are a set, so repeated requests
 * for one window merge. Next hands these out in a fixed order, and every change goes through
 * NotifyLocked so a waiting Next or pump wakes. Quit, Shutdown and Reset cancel pending sends, so
 * no sender stays blocked.
 */
#include "platform/framework/MessageQueue.h"

#include <algorithm>

namespace platform {

bool MessageQueue::Post(WindowHandle target, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard lock(m_mutex);
  if (m_shutDown) return false;
  m_posted.push_back(Item{Item::Kind::Posted, target, message, wParam, lParam, {}, {}});
  NotifyLocked();
  return true;
}

bool MessageQueue::PostTask(std::function<void()> task) {
  std::lock_guard lock(m_mutex);
  if (m_shutDown) return false;
  m_posted.push_back(Item{Item::Kind::Task, kNoWindow, 0, 0, 0, std::move(task), {}});
  NotifyLocked();
  return true;
}

LRESULT MessageQueue::SendAndWait(WindowHandle target, UINT message, WPARAM wParam, LPARAM lParam) {
  auto call = std::make_shared<SentCall>();
  std::unique_lock lock(m_mutex);
  // After quit or shut-down no loop serves the send, so it returns 0 at once instead of blocking.
  if (m_shutDown || m_quit) return 0;
  m_sent.push_back(Item{Item::Kind::Sent, target, message, wParam, lParam, {}, call});
  NotifyLocked();
  // The shared_ptr keeps the SentCall alive for whichever side, sender or queue item, finishes
  // last.
  m_sendFinished.wait(lock, [&] { return call->finished; });
  return call->result;
}

void MessageQueue::Finish(const std::shared_ptr<SentCall>& call, LRESULT result) {
  std::lock_guard lock(m_mutex);
  // A call already cancelled with 0 keeps that result, and a late Finish changes nothing.
  if (call->finished) return;
  call->result = result;
  call->finished = true;
  m_sendFinished.notify_all();
}

void MessageQueue::CancelSendsLocked(const std::function<bool(const Item&)>& which) {
  for (auto it = m_sent.begin(); it != m_sent.end();) {
    if (which(*it)) {
      it->call->finished = true;
      it->call->result = 0;
      it = m_sent.erase(it);
    } else {
      ++it;
    }
  }
  m_sendFinished.notify_all();
}

void MessageQueue::ForgetWindow(WindowHandle target) {
  std::lock_guard lock(m_mutex);
  CancelSendsLocked([target](const Item& item) { return item.target == target; });
  // Only Posted items match here: tasks carry kNoWindow and stay queued.
  std::erase_if(m_posted, [target](const Item& item) {
    return item.kind == Item::Kind::Posted && item.target == target;
  });
  std::erase_if(m_timers, [target](const auto& entry) { return entry.first.first == target; });
  m_paints.erase(target);
}

void MessageQueue::SetTimer(WindowHandle target, UINT_PTR id, Clock::Duration period) {
  std::lock_guard lock(m_mutex);
  // A period under one tick is raised to one, since with a zero period the timer would be due
  // again at once after each firing.
  if (period.count() < 1) period = Clock::Duration{1};
  m_timers[{target, id}] = Timer{period, CurrentClock().Now() + period};
  NotifyLocked();
}

bool MessageQueue::KillTimer(WindowHandle target, UINT_PTR id) {
  std::lock_guard lock(m_mutex);
  return m_timers.erase({target, id}) > 0;
}

void MessageQueue::RequestPaint(WindowHandle target) {
  std::lock_guard lock(m_mutex);
  m_paints.insert(target);
  NotifyLocked();
}

bool MessageQueue::TakePaint(WindowHandle target) {
  std::lock_guard lock(m_mutex);
  return m_paints.erase(target) > 0;
}

std::optional<MessageQueue::Item> MessageQueue::Next(Filter filter, bool wait,
                                                    std::optional<Clock::Duration> deadline) {
  std::unique_lock lock(m_mutex);
  for (;;) {
    // Sends come first, under either filter and even after quit, so any loop, modal or not, serves
    // a blocked sender.
    if (!m_sent.empty()) {
      Item item = std::move(m_sent.front());
      m_sent.pop_front();
      return item;
    }
    // Only a waiting call consumes a Wake, so a polling Next leaves it for the next wait.
    if (m_wake && wait) {
      m_wake = false;
      return std::nullopt;
    }
    if (m_quit && filter == Filter::All) return std::nullopt;

    const Clock::Duration now = CurrentClock().Now();
    std::optional<Clock::Duration> wakeAt = deadline;
    if (filter == Filter::All) {
      if (!m_posted.empty()) {
        Item item = std::move(m_posted.front());
        m_posted.pop_front();
        return item;
      }
      if (!m_paints.empty()) {
        const WindowHandle target = *m_paints.begin();
        m_paints.erase(m_paints.begin());
        return Item{Item::Kind::Paint, target, 0, 0, 0, {}, {}};
      }
      // The most overdue timer first; it next fires one period from now (no catching up).
      auto due = m_timers.end();
      for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        // Example: timers due at 5 and 8 with now at 10. The one due at 5 fires and becomes due at
        // 10 plus its period, and the one due at 8 fires on a later call.
        if (it->second.due <= now && (due == m_timers.end() || it->second.due < due->second.due)) due = it;
        // wakeAt ends as the earliest of the deadline and every timer's due time, and it bounds
        // the wait below.
        if (!wakeAt || it->second.due < *wakeAt) wakeAt = it->second.due;
      }
      if (due != m_timers.end()) {
        due->second.due = now + due->second.period;
        return Item{Item::Kind::Timer, due->first.first, 0, due->first.second, 0, {}, {}};
      }
    }
    if (!wait) return std::nullopt;
    if (deadline && now >= *deadline) return std::nullopt;

    const auto realWait = wakeAt ? CurrentClock().RealTimeUntil(*wakeAt) : std::nullopt;
    if (EventPump* pump = m_pump) {
      // The lock is dropped while the pump waits, so other threads can queue items and notify in
      // the meantime.
      lock.unlock();
      pump->Wait(realWait);
      lock.lock();
    } else if (realWait)
      m_changed.wait_for(lock, *realWait);
    else
      m_changed.wait(lock);
  }
}

void MessageQueue::NotifyLocked() {
  m_changed.notify_all();
  if (m_pump != nullptr) m_pump->WakeUp();
}

void MessageQueue::SetPump(EventPump* pump) {
  std::lock_guard lock(m_mutex);
  m_pump = pump;
}

void MessageQueue::Wake() {
  std::lock_guard lock(m_mutex);
  m_wake = true;
  NotifyLocked();
}

void MessageQueue::TimeChanged() {
  std::lock_guard lock(m_mutex);
  NotifyLocked();
}

void MessageQueue::RequestQuit(int exitCode) {
  std::lock_guard lock(m_mutex);
  // Only the first quit's code is kept: RequestQuit(1) then RequestQuit(2) leaves 1.
  if (!m_quit) m_quitCode = exitCode;
  m_quit = true;
  // No loop serves sends any more once every loop has ended.
  CancelSendsLocked([](const Item&) { return true; });
  NotifyLocked();
}

bool MessageQueue::QuitRequested() const {
  std::lock_guard lock(m_mutex);
  return m_quit;
}

int MessageQueue::QuitCode() const {
  std::lock_guard lock(m_mutex);
  return m_quitCode;
}

void MessageQueue::Shutdown() {
  std::lock_guard lock(m_mutex);
  // Unlike Reset, this leaves the queue shut down, so Post, PostTask and SendAndWait keep
  // refusing.
  m_shutDown = true;
  CancelSendsLocked([](const Item&) { return true; });
  m_posted.clear();
  m_timers.clear();
  m_paints.clear();
  NotifyLocked();
}

bool MessageQueue::IsShutDown() const {
  std::lock_guard lock(m_mutex);
  return m_shutDown;
}

void MessageQueue::Reset() {
  std::lock_guard lock(m_mutex);
  CancelSendsLocked([](const Item&) { return true; });
  m_posted.clear();
  m_timers.clear();
  m_paints.clear();
  m_wake = false;
  m_quit = false;
  m_quitCode = 0;
  m_shutDown = false;
}

}  // namespace platform
