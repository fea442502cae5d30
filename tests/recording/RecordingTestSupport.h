#pragma once
// Helpers of the recording tests: the log lines written during a test, a recorder stand-in that
// answers every member and remembers the calls, and a panel whose question pages and phone calls
// are answered by the test.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/COrvellApp.h"
#include "tests/support/LogCapture.h"
#include "platform/components/ComponentRegistry.h"
#include "platform/components/DispatchObject.h"
#include "platform/framework/Desktop.h"
#include "platform/base/ManualClock.h"
#include "recording/CFBDorodizu.h"
#include "recording/CFBPlayer.h"
#include "recording/CRecordingControls.h"
#include "tests/support/ModalWatchdog.h"

namespace rectest {

using testsupport::LogCapture;

// Answers every member with S_OK; property reads give the last value written, or a preset.
class FakeRecorder : public platform::DispatchObject {
public:
  struct Call {
    platform::DISPID id;
    platform::DispatchKind kind;
    std::vector<platform::Variant> args;
  };
  platform::HRESULT Invoke(platform::DISPID id, platform::DispatchKind kind, std::vector<platform::Variant>& args,
                           platform::Variant& result) override;
  void Preset(platform::DISPID id, platform::Variant value);
  std::vector<Call> Calls() const;
  // Values written to property ID, in order.
  std::vector<platform::Variant> Puts(platform::DISPID id) const;

private:
  mutable std::mutex m_mutex;
  std::map<platform::DISPID, platform::Variant> m_values;
  std::vector<Call> m_calls;
};

class TestPanel : public CRecordingControls {
public:
  std::deque<platform::INT_PTR> answers;  // results of the question pages, in order (default IDOK)
  std::vector<int> pagesShown;
  std::vector<std::string> phoneScripts;

protected:
  platform::INT_PTR ShowQuestionPage(int pageId) override;
  void SendPhoneNotification(const std::string& script) override;
};

// The main dialog's part: a window that keeps the messages the panel posts.
class ParentWindow : public platform::Window {
public:
  ParentWindow();
  std::vector<std::pair<platform::UINT, platform::LPARAM>> received;
  int Count(platform::UINT message) const;
};

// An application object, an empty desktop on a manual clock, and the data folder of the run.
class PanelTest : public ::testing::Test {
protected:
  testsupport::ModalWatchdog watchdog;  // first: it goes last
  PanelTest();
  ~PanelTest() override;

  // Creates the panel inside the parent with the recorder DRIVER (a fake unless told otherwise).
  void CreatePanel();
  void Tick(int seconds);
  // Answers the next message box with OK when it appears during ACTION.
  void AnswerNextMessageBox();
  std::string MoviePath() const;
  std::vector<bool> ButtonStates();

  COrvellApp app{"no-such-config.cfg"};
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  LogCapture log;
  std::shared_ptr<FakeRecorder> fake = std::make_shared<FakeRecorder>();
  CFBDorodizu recorder;
  CFBPlayer player;
  std::string jobNumber{"1372N"};
  ParentWindow parent;
  TestPanel panel;
};

std::filesystem::path DataFolder();

}  // namespace rectest
