#pragma once
// The process-wide state of the upload workflow, shared by the UI thread and the upload workers:
// the two worker references (the movie-or-log worker and the diagnostic-log worker), the
// diagnostic log's name and running flag, the progress state, and the window whose controls the
// progress reports update.
//
// A worker is started with Start, which remembers it before it runs; it counts as running until
// its body returns. The threads are a worker group's: joined by the next start, by StopAll, or
// when the process ends, so no thread is ever left detached.
// StopAll asks every worker to stop (its stop token) and waits for it with a time limit; a worker
// checks its token between steps, in its pauses and in its progress reports.
//
// Threading: Start, WaitFor and StopAll on the UI thread; the rest from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "platform/base/Clock.h"
#include "platform/system/WorkerGroup.h"
#include "ui/upload/UploadProgress.h"

class COrvellDlg;

namespace platform {
class ProgressBar;
class RichEdit;
class StaticText;
}  // namespace platform

// What a progress report may touch: the dialog's upload texts and its three progress controls,
// looked up once on the UI thread.
struct UploadProgressTarget {
  COrvellDlg* dialog{nullptr};
  platform::ProgressBar* bar{nullptr};
  platform::StaticText* percent{nullptr};
  platform::RichEdit* status{nullptr};
};

class UploadState {
public:
  enum class Worker { Upload, DiagLog };

  static UploadState& Instance();
  ~UploadState();
  UploadState(const UploadState&) = delete;
  UploadState& operator=(const UploadState&) = delete;

  // Forgets the diagnostic name, the running flag and the progress state (a new main dialog).
  // Workers that still run keep running and are joined as usual.
  void Reset();

  // Starts BODY on a new thread remembered as WORKER. Throws std::system_error when the thread
  // cannot be made.
  void Start(Worker worker, std::function<void(std::stop_token)> body);
  // The worker's reference is set: it was started and has not ended.
  bool IsRunning(Worker worker) const;
  // UI thread: waits up to LIMIT of clock time for WORKER to end, serving sent messages meanwhile.
  // True when it is not running (any more).
  bool WaitFor(Worker worker, platform::Clock::Duration limit);
  // The program ends: every worker is asked to stop; waits up to LIMIT for all of them. Workers
  // that have not ended by then are joined when the process ends.
  bool StopAll(platform::Clock::Duration limit);

  // The diagnostic log's name ("BL%08.8x.log"), empty until the first diagnostic upload chose it.
  std::string DiagName() const;
  void SetDiagName(std::string name);
  // Set by the diagnostic worker at its start, cleared at its end.
  void SetDiagRunning(bool running);
  bool DiagRunning() const;

  // The progress of the running transfer. Runs REPORT with the progress state and the controls
  // that show it, under the state's lock; nothing is run when no target is set.
  void WithProgress(const std::function<void(UploadProgress&, const UploadProgressTarget&)>& report);
  void ResetProgress(std::uint32_t now, std::uint32_t checkTime);
  std::uint32_t CheckTime() const;
  // Where the progress reports show (an empty target: nowhere, from the dialog's end on).
  void SetProgressTarget(const UploadProgressTarget& target);

private:
  UploadState();

  mutable std::mutex m_mutex;
  std::string m_diagName;
  bool m_diagRunning{false};

  mutable std::mutex m_progressMutex;
  UploadProgress m_progress;
  std::uint32_t m_checkTime{10000};
  UploadProgressTarget m_progressTarget;

  // Last: its end stops and joins the workers before the state they use goes.
  platform::WorkerGroup m_workers;
};
