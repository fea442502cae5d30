#include "ui/upload/UploadState.h"

#include <algorithm>

#include "logging/DataFolder.h"
#include "net/CHttpUploadBase.h"
#include "platform/framework/Desktop.h"

UploadState& UploadState::Instance() {
  static UploadState state;
  return state;
}

UploadState::UploadState() {
  // Workers use these process-wide objects until they are joined, which may be as late as this
  // object's own end: made before it, they are destroyed after it.
  platform::Desktop::Instance();
  platform::CurrentClock();
  GetLogFilePath();
  CHttpUploadBase::OpenSession();
}

UploadState::~UploadState() {
  // The process ends: whatever still runs is asked to stop and joined before the objects it uses go.
  std::vector<std::unique_ptr<Thread>> threads;
  {
    std::lock_guard lock(m_mutex);
    threads.swap(m_threads);
  }
  for (auto& t : threads) t->thread.request_stop();
  threads.clear();
}

void UploadState::Reset() {
  {
    std::lock_guard lock(m_mutex);
    m_diagName.clear();
    m_diagRunning = false;
  }
  std::lock_guard lock(m_progressMutex);
  m_progress = UploadProgress{};
}

void UploadState::Start(Worker worker, std::function<void(std::stop_token)> body) {
  std::unique_lock lock(m_mutex);
  ReapEnded(lock);
  auto entry = std::make_unique<Thread>();
  entry->worker = worker;
  Thread* self = entry.get();
  // The reference is stored before the thread can clear it: the body's end waits for this lock.
  entry->thread = std::jthread([this, self, body = std::move(body)](std::stop_token stop) {
    body(stop);
    {
      std::lock_guard ended(m_mutex);
      self->ended = true;
    }
    platform::Desktop::Instance().Wake();
  });
  m_threads.push_back(std::move(entry));
}

void UploadState::ReapEnded(std::unique_lock<std::mutex>& lock) {
  std::vector<std::unique_ptr<Thread>> ended;
  std::erase_if(m_threads, [&](std::unique_ptr<Thread>& t) {
    if (!t->ended) return false;
    ended.push_back(std::move(t));
    return true;
  });
  lock.unlock();
  ended.clear();  // joins; each has returned from its body already
  lock.lock();
}

bool UploadState::IsRunning(Worker worker) const {
  std::lock_guard lock(m_mutex);
  return std::any_of(m_threads.begin(), m_threads.end(),
                     [worker](const std::unique_ptr<Thread>& t) { return t->worker == worker && !t->ended; });
}

bool UploadState::AllEnded() const {
  return std::all_of(m_threads.begin(), m_threads.end(), [](const std::unique_ptr<Thread>& t) { return t->ended; });
}

bool UploadState::WaitFor(Worker worker, platform::Clock::Duration limit) {
  return platform::Desktop::Instance().WaitDispatchingSent([this, worker] { return !IsRunning(worker); }, limit);
}

bool UploadState::StopAll(platform::Clock::Duration limit) {
  {
    std::lock_guard lock(m_mutex);
    for (auto& t : m_threads) t->thread.request_stop();
  }
  const bool ended = platform::Desktop::Instance().WaitDispatchingSent(
      [this] {
        std::lock_guard lock(m_mutex);
        return AllEnded();
      },
      limit);
  std::unique_lock lock(m_mutex);
  ReapEnded(lock);
  return ended;
}

std::string UploadState::DiagName() const {
  std::lock_guard lock(m_mutex);
  return m_diagName;
}

void UploadState::SetDiagName(std::string name) {
  std::lock_guard lock(m_mutex);
  m_diagName = std::move(name);
}

void UploadState::SetDiagRunning(bool running) {
  std::lock_guard lock(m_mutex);
  m_diagRunning = running;
}

bool UploadState::DiagRunning() const {
  std::lock_guard lock(m_mutex);
  return m_diagRunning;
}

void UploadState::WithProgress(const std::function<void(UploadProgress&, const UploadProgressTarget&)>& report) {
  std::lock_guard lock(m_progressMutex);
  if (m_progressTarget.dialog) report(m_progress, m_progressTarget);
}

void UploadState::ResetProgress(std::uint32_t now, std::uint32_t checkTime) {
  std::lock_guard lock(m_progressMutex);
  m_progress.Reset(now);
  m_checkTime = checkTime;
}

std::uint32_t UploadState::CheckTime() const {
  std::lock_guard lock(m_progressMutex);
  return m_checkTime;
}

void UploadState::SetProgressTarget(const UploadProgressTarget& target) {
  std::lock_guard lock(m_progressMutex);
  m_progressTarget = target;
}
