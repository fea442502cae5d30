/*
 * Keeps one upload state for the whole process. The diagnostic name and flag sit under one mutex,
 * and the progress state with its target under another. Worker threads are delegated to a worker
 * group keyed by the Worker value.
 */
#include "ui/upload/UploadState.h"

#include "logging/DataFolder.h"
#include "net/CHttpUploadBase.h"
#include "platform/framework/Desktop.h"

UploadState& UploadState::Instance() {
  static UploadState state;
  return state;
}

UploadState::UploadState() : m_workers([] { platform::Desktop::Instance().Wake(); }) {
  // Workers use these process-wide objects until they are joined, which may be as late as this
  // object's own end: made before it, they are destroyed after it.
  platform::Desktop::Instance();
  platform::CurrentClock();
  GetLogFilePath();
  CHttpUploadBase::OpenSession();
}

// The process ends: the worker group asks whatever still runs to stop and joins it before the
// objects it uses go.
UploadState::~UploadState() = default;

void UploadState::Reset() {
  {
    // The two locks are taken one after the other; no method here holds both at once, so no order
    // between them has to be kept.
    std::lock_guard lock(m_mutex);
    m_diagName.clear();
    m_diagRunning = false;
  }
  std::lock_guard lock(m_progressMutex);
  m_progress = UploadProgress{};
}

void UploadState::Start(Worker worker, std::function<void(std::stop_token)> body) {
  m_workers.Start(std::move(body), static_cast<int>(worker));
}

bool UploadState::IsRunning(Worker worker) const { return m_workers.AnyRunning(static_cast<int>(worker)); }

bool UploadState::WaitFor(Worker worker, platform::Clock::Duration limit) {
  // Serving sent messages while waiting lets a worker that sends to the UI thread finish, rather
  // than block on the thread that is waiting for it.
  return platform::Desktop::Instance().WaitDispatchingSent([this, worker] { return !IsRunning(worker); }, limit);
}

bool UploadState::StopAll(platform::Clock::Duration limit) {
  // Stop is requested first so the workers being waited for see their tokens. Only workers that
  // have ended are joined, so a late one does not block past LIMIT.
  m_workers.RequestStopAll();
  const bool ended = platform::Desktop::Instance().WaitDispatchingSent([this] { return m_workers.AllEnded(); }, limit);
  m_workers.JoinEnded();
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
  // The report runs under the same lock SetProgressTarget takes. Once an empty target has been
  // set, no report can still be using the old controls.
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
