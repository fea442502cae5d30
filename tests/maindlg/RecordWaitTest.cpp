// Record waits for the diagnostic-log upload worker before the recorder starts: at most 2000 ms of
// clock time, serving messages sent to the UI thread meanwhile, and only when diagnostic uploads
// are on.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "RecordingTestSupport.h"
#include "platform/framework/Desktop.h"
#include "ui/upload/UploadState.h"
#include "ui/messages/WindowMessages.h"

namespace {

using namespace rectest;
using namespace std::chrono_literals;
using Worker = UploadState::Worker;

// A diagnostic-log worker that runs until released (or told to stop when the process ends).
class HeldWorker {
public:
  explicit HeldWorker(std::function<void()> first = {}) {
    UploadState::Instance().Start(Worker::DiagLog, [this, first](std::stop_token stop) {
      if (first) first();
      std::unique_lock lock(m_mutex);
      m_released.wait(lock, stop, [this] { return m_release; });
    });
  }
  ~HeldWorker() {
    {
      std::lock_guard lock(m_mutex);
      m_release = true;
    }
    m_released.notify_all();
    UploadState::Instance().WaitFor(Worker::DiagLog, 10s);
  }

private:
  std::mutex m_mutex;
  std::condition_variable_any m_released;
  bool m_release{false};
};

// Serves the desktop until the diagnostic worker has ended.
void WaitForWorkerEnd() { ASSERT_TRUE(UploadState::Instance().WaitFor(Worker::DiagLog, 10s)); }

bool Received(const ParentWindow& parent, platform::LPARAM tag) {
  for (const auto& [message, lParam] : parent.received)
    if (message == WM_UPDATE_STATUS && lParam == tag) return true;
  return false;
}

TEST_F(PanelTest, RecordWaitsForTheDiagnosticUploadAndServesWhatItSendsMeanwhile) {
  app.m_config.UploadDiagLogs = true;
  CreatePanel();
  // The worker ends only once the UI thread has served its sent message: a wait that served
  // nothing would never see it end.
  const platform::WindowHandle target = parent.Handle();
  UploadState::Instance().Start(Worker::DiagLog, [target](std::stop_token) {
    platform::Desktop::Instance().Send(target, WM_UPDATE_STATUS, 0, 7);
  });

  panel.Button(CRecordingControls::IDC_RECORD).Click();
  EXPECT_FALSE(UploadState::Instance().IsRunning(Worker::DiagLog));
  EXPECT_TRUE(Received(parent, 7));
  EXPECT_EQ(log.Count("CRecordingControls::SetRecordingParameters"), 1);
  WaitForWorkerEnd();
}

TEST_F(PanelTest, RecordStartsAfterTwoSecondsWhenTheDiagnosticUploadGoesOn) {
  app.m_config.UploadDiagLogs = true;
  CreatePanel();
  HeldWorker worker;

  // Another thread moves the clock: at 1999 ms the panel must still be waiting, at 2000 ms it goes
  // on. Only the panel's wait serves sent messages, so once the first probe has been served the
  // wait has begun and its 2000 ms count from clock time 0; the second probe, served at 1999 ms,
  // shows it is still waiting then.
  const platform::WindowHandle target = parent.Handle();
  std::jthread clockMover([this, target] {
    platform::Desktop::Instance().Send(target, WM_UPDATE_STATUS, 0, 1998);
    clock.Advance(1999ms);
    platform::Desktop::Instance().Send(target, WM_UPDATE_STATUS, 0, 1999);
    clock.Advance(1ms);
  });

  panel.Button(CRecordingControls::IDC_RECORD).Click();
  EXPECT_TRUE(Received(parent, 1998));
  EXPECT_TRUE(Received(parent, 1999));
  EXPECT_TRUE(UploadState::Instance().IsRunning(Worker::DiagLog));
  EXPECT_EQ(log.Count("CRecordingControls::SetRecordingParameters"), 1);
  EXPECT_EQ(panel.State(), CRecordingControls::kRecording);
  platform::Desktop::Instance().RunUntilIdle();  // a probe left unserved, if the wait gave up early
}

TEST_F(PanelTest, RecordDoesNotWaitWhenDiagnosticUploadsAreOff) {
  app.m_config.UploadDiagLogs = false;
  CreatePanel();
  HeldWorker worker;
  const auto before = clock.Now();
  panel.Button(CRecordingControls::IDC_RECORD).Click();  // would hang on the unmoved clock
  EXPECT_EQ(clock.Now(), before);
  EXPECT_EQ(log.Count("CRecordingControls::SetRecordingParameters"), 1);
}

}  // namespace
