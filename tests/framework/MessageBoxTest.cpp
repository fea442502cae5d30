/*
 * Checks message boxes against the scripted Tester. It covers a box on the UI thread answered by a
 * running script, and a box on a worker thread answered through Execute calls from the test
 * thread. It also checks key and close handling for each button set, and an answer naming a
 * missing button. QuickTester supplies the shared tester options.
 */
#include <future>
#include <mutex>
#include <vector>

#include "DesktopFixture.h"
#include "platform/framework/Application.h"
#include "platform/framework/MessageBoxWindow.h"
#include "platform/framework/Tester.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Five seconds per script line. Report lines are collected only when a vector is passed, and a
// hard exit is recorded as a test failure.
Tester::Options QuickTester(std::vector<std::string>* reports = nullptr) {
  Tester::Options options;
  options.lineTimeout = 5s;
  // The vector is captured by pointer; with null, reports are dropped.
  options.report = [reports](const std::string& line) {
    if (reports != nullptr) reports->push_back(line);
  };
  options.hardExit = [](int) { ADD_FAILURE() << "hard exit"; };
  return options;
}

}  // namespace

TEST_F(DesktopTest, MessageBoxOnTheUiThreadIsAnsweredByTheScriptedTester) {
  std::vector<std::string> narration;
  std::mutex narrationMutex;
  desktop().SetNarrator([&](const std::string& line) {
    std::lock_guard lock(narrationMutex);
    narration.push_back(line);
  });
  Tester tester(desktop(), QuickTester());
  // The script is started before the box is shown, so it answers while MessageBox blocks this
  // thread. The "#" line is a comment.
  tester.StartScript(TesterScript::FromText("# the microphone question\nanswer yes\n"));

  EXPECT_EQ(MessageBox("Would you like to check your microphone again?", "Vorevu Vuvuradi",
                       MB_YESNO | MB_ICONQUESTION),
            IDYES);
  EXPECT_FALSE(tester.ProgramEnded());
  // The narrator is cleared before comparing, so no further lines are added during the check.
  desktop().SetNarrator({});
  EXPECT_EQ(narration, (std::vector<std::string>{
                           "message box \"Vorevu Vuvuradi\": Would you like to check your microphone again? [Yes] [No]",
                           "message box closed: \"Vorevu Vuvuradi\""}));
}

TEST_F(DesktopTest, MessageBoxOnAWorkerBlocksUntilAnsweredWithoutTheUiThread) {
  // An empty Application subclass; its app name is what the snapshot reports as the box's text.
  struct App : Application {} app;
  app.SetAppName("Orvell");
  // Runs the box on a worker so that this thread can drive the tester. Execute returns nullopt on
  // success, or a reason text on failure.
  auto shown = std::async(std::launch::async, [&] { return app.MessageBox("Upload failed.", MB_OK | MB_ICONEXCLAMATION); });
  Tester tester(desktop(), QuickTester());
  EXPECT_EQ(tester.Execute("wait-for text Upload failed."), std::nullopt);
  const DesktopSnapshot snapshot = desktop().Snapshot();
  ASSERT_NE(snapshot.MessageBoxOnScreen(), nullptr);
  EXPECT_EQ(snapshot.MessageBoxOnScreen()->text, "Orvell");
  EXPECT_EQ(tester.Execute("answer ok"), std::nullopt);
  EXPECT_EQ(shown.get(), IDOK);
  EXPECT_EQ(desktop().Snapshot().MessageBoxOnScreen(), nullptr);
}

TEST_F(DesktopTest, KeysAndCloseBoxOnMessageBoxes) {
  struct Case {
    UINT flags;
    const char* command;
    int expected;  // 0: the box stays open
  };
  // Enter picks Yes on a Yes/No box, where Esc does nothing. On an OK box, Esc and close give OK;
  // where Cancel exists, they give Cancel.
  const Case cases[] = {
      {MB_YESNO, "key enter", IDYES},  {MB_YESNO, "key esc", 0},       {MB_OK, "key esc", IDOK},
      {MB_OK, "close", IDOK},          {MB_OKCANCEL, "close", IDCANCEL}, {MB_YESNOCANCEL, "key esc", IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " on flags " + std::to_string(c.flags));
    // Each case shows a new box on its own worker and uses a fresh tester.
    auto shown = std::async(std::launch::async, [&] { return MessageBox("Question?", "Caption", c.flags); });
    Tester tester(desktop(), QuickTester());
    ASSERT_EQ(tester.Execute("wait-for text Question?"), std::nullopt);
    const auto why = tester.Execute(c.command);
    if (c.expected == 0) {
      // Esc does nothing on a Yes/No box; answering it still works.
      EXPECT_EQ(why, std::nullopt);
      EXPECT_NE(desktop().Snapshot().MessageBoxOnScreen(), nullptr);
      // Closing is refused too, with this reason, on a box that has neither OK nor Cancel.
      EXPECT_EQ(tester.Execute("close"), std::optional<std::string>("the message box cannot be closed"));
      EXPECT_EQ(tester.Execute("answer no"), std::nullopt);
      EXPECT_EQ(shown.get(), IDNO);
    } else {
      EXPECT_EQ(why, std::nullopt);
      EXPECT_EQ(shown.get(), c.expected);
    }
  }
}

TEST_F(DesktopTest, AnsweringWithAMissingButtonFailsAfterTheTimeLimit) {
  auto shown = std::async(std::launch::async, [] { return MessageBox("Done.", "Caption", MB_OK); });
  auto options = QuickTester();
  // A 100 ms limit; the failure message reports it as 0.1 s.
  options.lineTimeout = 100ms;
  Tester tester(desktop(), options);
  // A separate tester with the normal limit waits for the box, so that only the answer runs under
  // the short limit.
  ASSERT_EQ(Tester(desktop(), QuickTester()).Execute("wait-for text Done."), std::nullopt);
  EXPECT_EQ(tester.Execute("answer no"), std::optional<std::string>("the message box has no \"no\" button (waited 0.1 s)"));
  // A quit request releases a worker's box with 0.
  desktop().PostQuitMessage(0);
  // The worker's MessageBox returns 0 after the quit request.
  EXPECT_EQ(shown.get(), 0);
}
