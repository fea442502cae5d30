#include "platform/system/WorkerGroup.h"

#include <algorithm>

namespace platform {

WorkerGroup::WorkerGroup(std::function<void()> onEnd) : m_onEnd(std::move(onEnd)) {}

WorkerGroup::~WorkerGroup() { JoinAll(); }

WorkerGroup::Id WorkerGroup::Start(std::function<void(std::stop_token)> body, int kind) {
  JoinEnded();
  auto worker = std::make_unique<Worker>();
  Worker* self = worker.get();
  std::lock_guard lock(m_mutex);
  self->id = m_nextId++;
  self->kind = kind;
  // The entry is in the list before the body can end: the end waits for this lock.
  self->thread = std::jthread([this, self, body = std::move(body)](std::stop_token stop) {
    body(stop);
    {
      std::lock_guard ended(m_mutex);
      self->ended = true;
    }
    if (m_onEnd) m_onEnd();
  });
  m_workers.push_back(std::move(worker));
  return self->id;
}

bool WorkerGroup::IsRunning(Id id) const {
  std::lock_guard lock(m_mutex);
  return std::any_of(m_workers.begin(), m_workers.end(),
                     [id](const std::unique_ptr<Worker>& w) { return w->id == id && !w->ended; });
}

bool WorkerGroup::AnyRunning(int kind) const {
  std::lock_guard lock(m_mutex);
  return std::any_of(m_workers.begin(), m_workers.end(),
                     [kind](const std::unique_ptr<Worker>& w) { return w->kind == kind && !w->ended; });
}

bool WorkerGroup::AllEnded() const {
  std::lock_guard lock(m_mutex);
  return std::all_of(m_workers.begin(), m_workers.end(), [](const std::unique_ptr<Worker>& w) { return w->ended; });
}

std::size_t WorkerGroup::Size() const {
  std::lock_guard lock(m_mutex);
  return m_workers.size();
}

void WorkerGroup::JoinEnded() {
  std::vector<std::unique_ptr<Worker>> ended;
  {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_workers, [&](std::unique_ptr<Worker>& w) {
      if (!w->ended) return false;
      ended.push_back(std::move(w));
      return true;
    });
  }
  ended.clear();  // joins outside the lock; each body has returned already
}

void WorkerGroup::RequestStopAll() {
  std::lock_guard lock(m_mutex);
  for (auto& w : m_workers) w->thread.request_stop();
}

void WorkerGroup::JoinAll() {
  std::vector<std::unique_ptr<Worker>> all;
  {
    std::lock_guard lock(m_mutex);
    all.swap(m_workers);
  }
  for (auto& w : all) w->thread.request_stop();
  all.clear();  // joins outside the lock: an ending worker takes it
}

}  // namespace platform
