/*
 * Tests the browser launcher. BuildBrowserCommandLine and SplitCommandLine are tested as plain
 * functions. CBrowserStuff is tested end to end on a simulated machine whose registry holds the
 * browser command. The fixture resets the simulated desktop, makes a temporary folder and installs
 * a machine profile per test. Launch runs the launcher on a worker thread while the test thread
 * runs the desktop's modal loop. A shell script written by the fixture is started as the browser
 * and saves its arguments to a file, so a test sees exactly what was started and how.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "RecordingTestSupport.h"
#include "platform/framework/Desktop.h"
#include "platform/framework/SimulatedBrowser.h"
#include "platform/system/MachineProfile.h"
#include "platform/system/Process.h"
#include "platform/system/SystemMetrics.h"
#include "ui/CBrowserStuff.h"
#include "tests/support/ModalWatchdog.h"

namespace {

namespace fs = std::filesystem;

// The command is upper-cased and a quoted "%1" is removed, its surrounding spaces kept. The URL
// follows after one space, in its own case. An empty command gives just a space and the URL.
TEST(BrowserCommand, CommandLines) {
  const std::string url = "http://Shop.example/Boots?a=B";
  struct Case {
    const char* command;
    std::string line;
  } cases[] = {
      {R"("C:\Program Files\Browser\browser.exe" -- "%1")", R"("C:\PROGRAM FILES\BROWSER\BROWSER.EXE" --  )" + url},
      {R"("C:\Program Files\Other\other.exe" -nohome)", R"("C:\PROGRAM FILES\OTHER\OTHER.EXE" -NOHOME )" + url},
      {R"(browser.exe -url %1)", "BROWSER.EXE -URL %1 " + url},  // only the quoted placeholder is cut
      {"", " " + url},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildBrowserCommandLine(c.command, url), c.line) << c.command;
}

// Quotes group words and vanish, so "b c"d is one part. Two backslashes before a quote give one
// backslash, and the quote still toggles. A backslash before a quote gives a literal quote. Runs
// of spaces separate parts, and an empty line gives none.
TEST(BrowserCommand, SplitsAsTheProgramsPlatformDoes) {
  using Parts = std::vector<std::string>;
  struct Case {
    const char* line;
    Parts parts;
  } cases[] = {
      {R"("C:\PROGRAM FILES\B.EXE" --  http://x/)", Parts{R"(C:\PROGRAM FILES\B.EXE)", "--", "http://x/"}},
      {R"(a "b c"d e\\"f g" h\"i)", Parts{"a", "b cd", R"(e\f g)", R"(h"i)"}},
      {R"(  one   two  )", Parts{"one", "two"}},
      {"", Parts{}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::SplitCommandLine(c.line), c.parts) << c.line;
}

class BrowserLaunch : public ::testing::Test {
protected:
  testsupport::ModalWatchdog watchdog;  // first: it goes last
  void SetUp() override {
    // Reset before each test, so windows left by another test do not show in snapshots.
    platform::Desktop::Instance().Reset();
    std::random_device random;
    // A random folder name keeps parallel test runs apart.
    m_dir = fs::temp_directory_path() / ("orvell-browser-" + std::to_string(random()));
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    // Browser windows are closed and the desktop drained before the reset, so work they queue is
    // handled first.
    platform::SimulatedBrowser::CloseAll();
    platform::Desktop::Instance().RunUntilIdle();
    platform::Desktop::Instance().Reset();
    fs::remove_all(m_dir);
  }

  void UseBrowserCommand(const std::string& command) {
    // The default value (empty key) of HTTP\shell\open\command in classesRoot holds COMMAND; this
    // is where ReadBrowserCommand looks. The ScopedMachine stays installed until it is replaced or
    // the fixture goes.
    nlohmann::json doc = {{"classesRoot", {{"HTTP\\shell\\open\\command", {{"", command}}}}}};
    m_machine = std::make_unique<platform::ScopedMachine>(platform::MachineProfile::fromJson(doc, "test profile"));
  }

  // Runs the launcher on a worker while this thread serves the desktop, as the program does.
  platform::WindowHandle Launch(const std::string& url, bool place, int maxSleepTime) {
    // The work area is read on this thread and copied into the worker by value.
    const platform::ScreenRect area = platform::GetWorkArea();
    std::atomic<bool> done{false};
    // After done is set, Wake makes the modal loop on this thread look at done again and return.
    auto result = std::async(std::launch::async, [=, &done] {
      CBrowserStuff browser(url, place, area.left, area.top, area.right, area.bottom, maxSleepTime);
      done = true;
      platform::Desktop::Instance().Wake();
      return browser.m_hBrowserWnd;
    });
    platform::Desktop::Instance().RunModalLoop([&] { return !done; });
    platform::Desktop::Instance().RunUntilIdle();  // placement queued by the launcher
    // get() hands back the worker's window handle, or rethrows what the worker threw.
    return result.get();
  }

  // A real program that notes its arguments in a file.
  fs::path WriteRecorder() {
    // The script writes args.txt.tmp and then renames it, so RecordedArguments, which waits only
    // for args.txt to exist, never reads half a file. Each argument goes on its own line.
    const fs::path script = m_dir / "Recorder.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (m_dir / "args.txt").string() << ".tmp\"\nmv \""
                          << (m_dir / "args.txt").string() << ".tmp\" \"" << (m_dir / "args.txt").string() << "\"\n";
    // owner_all includes execute, so the script can be started as a program.
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  // Waits up to LIMIT for the file. A zero limit looks once. A missing file reads as an empty
  // string, which the tests take to mean nothing was started.
  std::string RecordedArguments(std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(m_dir / "args.txt") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(m_dir / "args.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path m_dir;
  std::unique_ptr<platform::ScopedMachine> m_machine;
};

// Placing is asked for, so the rect must equal the work area; the simulated browser's first
// element carries the URL it was given.
TEST_F(BrowserLaunch, ProfileBrowserOpensAWindowThatIsPlacedOnTheWorkAreaAndMaximised) {
  UseBrowserCommand(R"("C:\Program Files\Browser\browser.exe" -- "%1")");
  const std::string url = "http://www.Shop.example/Boots";
  const platform::WindowHandle window = Launch(url, true, 5000);
  ASSERT_NE(window, platform::kNoWindow);
  const auto snapshot = platform::Desktop::Instance().Snapshot();
  const platform::WindowInfo* info = snapshot.Find(window);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->shown);
  const platform::ScreenRect area = platform::GetWorkArea();
  EXPECT_EQ(info->rect, (platform::Rect{area.left, area.top, area.right, area.bottom}));
  ASSERT_FALSE(info->elements.empty());
  EXPECT_EQ(info->elements[0].value, url);  // the URL keeps its case
}

TEST_F(BrowserLaunch, UnplacedWindowKeepsTheBrowsersOwnRectangle) {
  UseBrowserCommand(R"("C:\Program Files\Browser\browser.exe" -- "%1")");
  const platform::WindowHandle window = Launch("about:blank", false, 5000);
  ASSERT_NE(window, platform::kNoWindow);
  // Without placing, the window keeps the simulated browser's own default rectangle.
  EXPECT_EQ(platform::Desktop::Instance().Snapshot().Find(window)->rect, platform::SimulatedBrowser::kDefaultRect);
}

TEST_F(BrowserLaunch, UpperCasedRealProgramStartsWithItsArgumentsAndShowsNoWindow) {
  const fs::path script = WriteRecorder();
  UseBrowserCommand("\"" + script.string() + "\" --new-window \"%1\"");
  const auto started = std::chrono::steady_clock::now();
  // The script never opens a window, so the launcher waits out the full 300 ms.
  const platform::WindowHandle window = Launch("http://Shop.example/Case", true, 300);
  EXPECT_EQ(window, platform::kNoWindow);
  // No window of the new process: the wait lasts the whole time.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  // The command was upper-cased, but the start restores the registered command's case (options
  // are case-sensitive here); the URL keeps its case throughout.
  EXPECT_EQ(RecordedArguments(), "--new-window\nhttp://Shop.example/Case\n");
  // FindProgramFile matches the path in any case and returns the real path; one extra letter finds
  // nothing.
  EXPECT_TRUE(platform::FindProgramFile(script.string()));
  std::string upper = script.string();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(platform::FindProgramFile(upper), script);
  EXPECT_FALSE(platform::FindProgramFile(upper + "X"));
}

TEST_F(BrowserLaunch, CommandLineBeyondItsBufferIsNotStarted) {
  const fs::path script = WriteRecorder();
  UseBrowserCommand("\"" + script.string() + "\" \"%1\"");
  // The 1100-letter URL makes the command line too long, so nothing starts and no 5000 ms wait
  // happens, which the 4-second bound shows.
  const std::string url = "http://shop.example/" + std::string(1100, 'a');
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Launch(url, true, 5000), platform::kNoWindow);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));  // no wait for a window
  // One second is enough to show that the recorder never wrote.
  EXPECT_EQ(RecordedArguments(std::chrono::seconds(1)), "");
}

TEST_F(BrowserLaunch, MissingRegistrationStartsNothing) {
  m_machine = std::make_unique<platform::ScopedMachine>(
      platform::MachineProfile::fromJson(nlohmann::json{{"classesRoot", nlohmann::json::object()}}, "no browser"));
  EXPECT_EQ(ReadBrowserCommand(), "");
  rectest::LogCapture log;
  EXPECT_EQ(Launch("http://shop.example/", true, 200), platform::kNoWindow);
  EXPECT_EQ(log.Count("CBrowserStuff::CBrowserStuff: Unable to launch browser"), 1);
  // The address is not taken for a program to start.
  const fs::path touched = m_dir / "touched";
  // Neither a program path nor a URL followed by a program gets started, so touch never makes the
  // file.
  EXPECT_EQ(Launch("/usr/bin/touch " + touched.string(), true, 200), platform::kNoWindow);
  EXPECT_EQ(Launch("http://x/ /usr/bin/touch " + touched.string(), true, 200), platform::kNoWindow);
  EXPECT_FALSE(fs::exists(touched));
}

// From the cases: http and https addresses with a host, and about:blank, are passed on. Spaces,
// tabs, control bytes, non-ASCII bytes, other schemes and plain paths are refused. Quotes and
// backslashes pass through inside one argument.
TEST_F(BrowserLaunch, OnlyWebAddressesGoToTheBrowserEachAsOneArgument) {
  const fs::path script = WriteRecorder();
  UseBrowserCommand("\"" + script.string() + "\" --new-window \"%1\"");
  struct Case {
    std::string url;
    const char* argument;  // what the browser got; null: not started
  } cases[] = {
      {"HTTPS://Shop.example/a?b=c&d", "HTTPS://Shop.example/a?b=c&d"},
      {"about:blank", "about:blank"},
      {R"(http://shop.example/a"b\"c)", R"(http://shop.example/a"b\"c)"},
      {"http://shop.example/a b", nullptr},
      {"http://shop.example/a\tb", nullptr},
      {"http://shop.example/\x01", nullptr},
      {"http://shop.example/\xc3\xa9", nullptr},
      {"http://", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"about:config", nullptr},
      {"/usr/bin/touch x", nullptr},
  };
  rectest::LogCapture log;
  int refused = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsBrowserAddress(c.url), c.argument != nullptr);
    fs::remove(m_dir / "args.txt");
    // The window is not placed; only the recorded arguments are checked.
    Launch(c.url, false, c.argument ? 200 : 5000);
    if (!c.argument) ++refused;
    // For a refused address the wait is zero seconds: a single look, and no file reads as empty.
    EXPECT_EQ(RecordedArguments(std::chrono::seconds(c.argument ? 10 : 0)),
              c.argument ? std::string("--new-window\n") + c.argument + "\n" : "");
  }
  // Each refused address logs the refusal exactly once, so the count equals refused.
  EXPECT_EQ(static_cast<int>(log.StartingWith("CBrowserStuff::CBrowserStuff: Error: not a web address, not opened").size()),
            refused);
}

}  // namespace
