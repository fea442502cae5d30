/*
 * Drives the framework's tester against small scripted applications on the headless desktop,
 * checking each run's exit status, its report lines and its narration. Each test gives a
 * ScriptedApp a body that shows dialogs modally, then passes it with AppRunOptions to
 * RunApplication, which carries out the script's lines, read either from text or from a pipe
 * standing in for standard input, while the program runs. Reports and narration are collected
 * through callbacks that lock a mutex, so they can be called from any thread. hardExit is replaced
 * by a test failure, so a run that would end the process is reported instead. The last test checks
 * TesterScript's parser on its own, with no application.
 */
#include <unistd.h>

#include <functional>
#include <mutex>
#include <vector>

#include "DesktopFixture.h"
#include "platform/framework/Application.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/EditBox.h"
#include "platform/framework/Slider.h"
#include "platform/framework/StaticText.h"
#include "platform/framework/Tester.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Id of the static text that the scripts wait on with "wait-for text".
constexpr int kStatus = 1000;
// Id of the Exit button, which the scripts address as "click 1064"; tests that click it enable it
// first in WM_INITDIALOG.
constexpr int kExit = 1064;
constexpr int kEmail = 1001;

// A dialog titled "Main" with the text "Ready" and an Exit button; the narration and the help
// output name it by that title.
DialogTemplate MainTemplate() {
  return DialogTemplate{102, "Main", {0, 0, 790, 90},
                        {{ControlKind::Static, kStatus, "Ready", {}},
                         {ControlKind::Button, kExit, "Exit", {}, true, false}},
                        true};
}

// An application whose InitInstance runs BODY and returns FALSE, as the program's does.
struct ScriptedApp : Application {
  // Must be set before the run: InitInstance calls it unconditionally, and an empty std::function
  // throws std::bad_function_call.
  std::function<void()> body;
  bool InitInstance() override {
    body();
    return false;
  }
};

// status receives RunApplication's return value; reports gathers failure lines and help output;
// narration gathers what the tester says it sees, such as window and text lines.
struct RunResult {
  int status{-1};
  std::vector<std::string> reports;
  std::vector<std::string> narration;
};

// FromText parses the whole script before the run starts and throws TesterScriptError on a bad
// line, so every script passed here must parse. timeout bounds how long each line may wait, and it
// shows in reports: 200ms prints as "waited 0.2 s".
RunResult RunWithScript(ScriptedApp& app, const std::string& script, std::chrono::milliseconds timeout = 5s) {
  RunResult run;
  std::mutex mutex;
  AppRunOptions options;
  options.testerMode = AppRunOptions::TesterMode::Script;
  options.script = TesterScript::FromText(script);
  options.lineTimeout = timeout;
  // Both callbacks capture run and mutex by reference; this is valid because RunApplication has
  // returned before run is copied out.
  options.report = [&](const std::string& line) {
    std::lock_guard lock(mutex);
    run.reports.push_back(line);
  };
  options.narrator = [&](const std::string& line) {
    std::lock_guard lock(mutex);
    run.narration.push_back(line);
  };
  // A forced exit would end the test process, so here it becomes a test failure instead.
  options.hardExit = [](int) { ADD_FAILURE() << "hard exit"; };
  run.status = RunApplication(app, options);
  return run;
}

}  // namespace

// "close" ends the modal dialog the way its close box would, so DoModal returns IDCANCEL and the
// run ends with status 0 and no reports.
TEST_F(DesktopTest, ScriptThatClosesTheMainDialogEndsWithStatusZero) {
  ScriptedApp app;
  INT_PTR result = 0;
  app.body = [&] {
    Dialog main(MainTemplate());
    app.SetMainWindow(&main);
    result = main.DoModal();
    app.SetMainWindow(nullptr);
  };
  const RunResult run = RunWithScript(app, "wait-for text Ready\nclose\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.reports.empty());
  EXPECT_EQ(result, IDCANCEL);
  // Guards the indexing below: narration[0] is the window becoming active, narration[1] the text
  // that was waited for, and the last entry the window closing.
  ASSERT_GE(run.narration.size(), 3u);
  EXPECT_EQ(run.narration[0], "window: \"Main\" (active)");
  EXPECT_EQ(run.narration[1], "text: Ready");
  EXPECT_EQ(run.narration.back(), "window closed: \"Main\"");
}

TEST_F(DesktopTest, LineThatCannotBeCarriedOutInTimeFailsTheRunWithStatusThree) {
  ScriptedApp app;
  app.body = [&] {
    Dialog main(MainTemplate());
    main.DoModal();  // ended by the tester's failure
  };
  const RunResult run = RunWithScript(app, "wait-for text Ready\n\nclick 1064  # Exit is still disabled\n", 200ms);
  EXPECT_EQ(run.status, Tester::kFailureStatus);
  EXPECT_EQ(run.reports,
            (std::vector<std::string>{"tester: line 3: click 1064: control 1064 is disabled (waited 0.2 s)"}));
}

// Exit's command opens a nested modal Identity dialog owned by main. "type" fills 1001, and that
// fires EN_CHANGE only once for the whole text. "key enter" reaches IDOK, whose handler copies the
// text and ends the nested dialog, and only then does main's status text change to "Thanks ...",
// which the script waits for.
TEST_F(DesktopTest, TesterClicksTypesAndPressesKeysInNestedDialogs) {
  ScriptedApp app;
  std::string typed;
  int changes = 0;
  app.body = [&] {
    Dialog main(MainTemplate());
    main.MapMessage(WM_INITDIALOG, [&](WPARAM, LPARAM) {
      // Without this, the first line of the script would fail as it does in the test above.
      main.Control<Window>(kExit)->EnableWindow(true);
      return LRESULT{1};
    });
    main.MapCommand(kExit, [&] {
      Dialog identity(DialogTemplate{150, "Identity", {}, {{ControlKind::Edit, kEmail, "", {}}}, true}, &main);
      identity.MapNotify(kEmail, EN_CHANGE, [&] { ++changes; });
      identity.MapCommand(IDOK, [&] {
        typed = identity.Control<EditBox>(kEmail)->GetWindowText();
        identity.EndDialog(IDOK);
      });
      // The status text changes only when DoModal returns IDOK, so seeing it proves that Enter
      // reached the OK handler.
      if (identity.DoModal() == IDOK) main.Control<StaticText>(kStatus)->SetWindowText("Thanks " + typed);
    });
    main.DoModal();
  };
  const RunResult run = RunWithScript(app,
                                "click 1064\n"
                                "type 1001 tester@example.com\n"
                                "key enter\n"
                                "wait-for text Thanks tester@example.com\n"
                                "close\n");
  EXPECT_EQ(run.status, 0);
  // gtest evaluates the streamed message only when the check fails, that is when reports is not
  // empty, so front() is never called on an empty vector.
  EXPECT_TRUE(run.reports.empty()) << run.reports.front();
  EXPECT_EQ(typed, "tester@example.com");
  EXPECT_EQ(changes, 1);
}

// The slider's rectangle is 30 wide by 190 high, so it is upright. Both scroll messages are mapped
// so the test shows which one arrives. Each slide ends in one end-track notification, and the
// position is read inside the handler: 30 the first time, and 100 for 250 because the range is 0
// to 100.
TEST_F(DesktopTest, SlideDragsASliderAsAPersonDoesAndItsParentHearsTheTrackEnd) {
  constexpr int kLevel = 1051;
  ScriptedApp app;
  std::vector<std::pair<UINT, WPARAM>> heard;
  std::vector<int> positions;
  app.body = [&] {
    Dialog level(DialogTemplate{159, "Recording level", {0, 0, 60, 230},
                                {{ControlKind::Slider, kLevel, "", {10, 10, 40, 200}}}, true});
    level.MapMessage(WM_INITDIALOG, [&](WPARAM, LPARAM) {
      // The range is set at WM_INITDIALOG, before the tester can act on the slider.
      level.Control<Slider>(kLevel)->SetRange(0, 100);
      return LRESULT{1};
    });
    // message is captured by value, so each of the two handlers records its own message number.
    for (const UINT message : {WM_VSCROLL, WM_HSCROLL})
      level.MapMessage(message, [&, message](WPARAM wParam, LPARAM) {
        heard.emplace_back(message, wParam);
        positions.push_back(level.Control<Slider>(kLevel)->GetPos());
        return LRESULT{0};
      });
    level.DoModal();
  };
  // Past the end of the range the thumb stops at the end; help names the slider and its range
  // (the position it tells may be from before the last drag was carried out).
  const RunResult run = RunWithScript(app, "slide 1051 30\nslide 1051 250\nhelp\nclose\n");
  EXPECT_EQ(run.status, 0);
  // help writes through the report callback, so a run without failures has exactly one report
  // line: the help listing.
  ASSERT_EQ(run.reports.size(), 1u);
  EXPECT_NE(run.reports[0].find("slide 1051 POSITION    (0 to 100, now "), std::string::npos) << run.reports[0];
  // An upright slider tells its parent with WM_VSCROLL and TB_ENDTRACK (8).
  EXPECT_EQ(heard, (std::vector<std::pair<UINT, WPARAM>>{{WM_VSCROLL, 8}, {WM_VSCROLL, 8}}));
  EXPECT_EQ(positions, (std::vector<int>{30, 100}));
}

TEST_F(DesktopTest, RunFailsWhenTheProgramOutlivesTheScriptOrEndsBeforeIt) {
  {
    ScriptedApp app;
    app.body = [&] { Dialog(MainTemplate()).DoModal(); };
    const RunResult run = RunWithScript(app, "wait-for text Ready\n", 200ms);
    EXPECT_EQ(run.status, Tester::kFailureStatus);
    EXPECT_EQ(run.reports, (std::vector<std::string>{"tester: end of script: the program did not end within 0.2 s"}));
  }
  // Clears whatever the first run left, so the second run starts from an empty desktop.
  desktop().Reset();
  {
    ScriptedApp app;
    app.body = [] {};  // ends at once
    const RunResult run = RunWithScript(app, "wait-for text Ready\n", 5s);
    EXPECT_EQ(run.status, Tester::kFailureStatus);
    EXPECT_EQ(run.reports, (std::vector<std::string>{"tester: line 1: wait-for text Ready: the program has ended"}));
  }
}

// All input is written and the write end is closed before the run starts, so the tester reads the
// three lines and then end of file. The comment line is skipped as it would be in a script.
TEST_F(DesktopTest, InteractiveCommandsComeFromStandardInput) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string input = "# typed by a person\nwait-for text Ready\nclose\n";
  ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);

  ScriptedApp app;
  app.body = [&] { Dialog(MainTemplate()).DoModal(); };
  AppRunOptions options;
  options.testerMode = AppRunOptions::TesterMode::Interactive;
  options.interactiveFd = fds[0];
  options.lineTimeout = 5s;
  options.hardExit = [](int) { ADD_FAILURE() << "hard exit"; };
  EXPECT_EQ(RunApplication(app, options), 0);
  ::close(fds[0]);
}

// At a terminal a line that cannot be carried out is told and the session goes on; help tells
// what can be clicked on the window shown.
TEST_F(DesktopTest, InteractiveSessionGoesOnAfterALineThatCannotBeCarriedOut) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // A misspelled command and a click on an id that is not on screen. Interactively, each is
  // reported with its line number and the session goes on, so the run still ends with 0. A script
  // given to FromText would instead be refused as a whole.
  const std::string input = "clik 5\nclick 4242\nwait-for text Ready\nhelp\nclose\n";
  ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);

  ScriptedApp app;
  app.body = [&] { Dialog(MainTemplate()).DoModal(); };
  std::vector<std::string> reports;
  std::mutex reportsMutex;
  AppRunOptions options;
  options.testerMode = AppRunOptions::TesterMode::Interactive;
  options.interactiveFd = fds[0];
  options.lineTimeout = 300ms;
  options.report = [&](const std::string& line) {
    std::lock_guard lock(reportsMutex);
    reports.push_back(line);
  };
  options.hardExit = [](int) { ADD_FAILURE() << "hard exit"; };
  EXPECT_EQ(RunApplication(app, options), 0);
  ::close(fds[0]);
  // Two failures plus the help listing; the click on 4242 waited the full 300ms before its failure
  // was reported.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], "tester: line 1: clik 5: unknown command \"clik\"");
  EXPECT_EQ(reports[1], "tester: line 2: click 4242: there is no control 4242 on screen (waited 0.3 s)");
  EXPECT_NE(reports[2].find("active window: \"Main\""), std::string::npos) << reports[2];
}

TEST(TesterScriptTest, BadLinesAreRefusedWithTheirNumberAndReason) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"clik 5", "tester: line 1: clik 5: unknown command \"clik\""},
      {"\n# comment\nanswer maybe", "tester: line 3: answer maybe: unknown answer \"maybe\" (yes, no, ok or cancel)"},
      {"wait-for page x", "tester: line 1: wait-for page x: wait-for page needs a page number"},
      {"sleep -1", "tester: line 1: sleep -1: sleep needs a number of seconds"},
      {"close now", "tester: line 1: close now: close takes no argument"},
      {"click", "tester: line 1: click: missing id"},
      {"slide 1051", "tester: line 1: slide 1051: slide needs a slider id and a position (numbers)"},
      {"slide level 5", "tester: line 1: slide level 5: slide needs a slider id and a position (numbers)"},
  };
  for (const auto& c : cases) {
    try {
      TesterScript::FromText(c.script);
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const TesterScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  // The first word is the target and the rest is the text: leading spaces, the spaces after the
  // target, and the comment with the spaces before it are dropped. A target that is not a number
  // has no ControlId, and sleep accepts a decimal fraction.
  const auto script = TesterScript::FromText("  type ButtonOK  two words  # note\nwait-for text a  b\nsleep 0.5\n");
  ASSERT_EQ(script.Lines().size(), 3u);
  EXPECT_EQ(script.Lines()[0].command.target, "ButtonOK");
  EXPECT_EQ(script.Lines()[0].command.text, "two words");
  EXPECT_FALSE(script.Lines()[0].command.ControlId());
  EXPECT_EQ(script.Lines()[1].number, 2);
  EXPECT_DOUBLE_EQ(script.Lines()[2].command.seconds, 0.5);
}
