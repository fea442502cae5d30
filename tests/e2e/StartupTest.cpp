/*
 * End-to-end tests that start the program through OrvellRun with a tester script, then check its
 * exit code, its log messages, its console and error output, and the files it leaves in the run's
 * home. Most tests give the run the quick configuration, which turns the diagnostic upload off.
 * Several tests call Run more than once on the same OrvellRun, so the registry and data folder
 * written by one run are what the next run starts from. Helpers build the expected log as regex
 * patterns and compare it line for line. They also pull the installation id out of the log.
 * RunRegistry points the registry API at the run's home, so that a test can read or damage stored
 * values between runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <optional>
#include <regex>

#include "tests/support/OrvellRun.h"
#include "tests/support/PrivatePulse.h"
#include "tests/support/PrivateXServer.h"
#include "platform/system/Registry.h"

namespace {

namespace fs = std::filesystem;

// Start-up ends with the setup wizard on its first page; closing it ends the program.
const char kCloseScript[] = "wait-for page 107\nclose\n";
// No diagnostic upload on the way out, where no service answers: the runs stay short.
const char kQuickConfig[] = "[logging]\nUploadDiagLogs=false\n";
// Upper-case hex in groups of 8-4-4-4-12 characters. It serves both as the capture group in
// InstallationId and as the expected pattern in the fresh-start log.
const char kIdPattern[] = "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}";

// Returns the id from the first log message whose whole text matches the id line, or an empty
// string when no message does; callers treat empty as failure.
std::string InstallationId(const OrvellRun& run) {
  const std::regex line(std::string("^COrvellApp::InitInstance: Installation id: (") + kIdPattern + ")$");
  for (const auto& message : run.LogMessages()) {
    std::smatch m;
    // m[1] is the id group alone, without the message prefix.
    if (std::regex_match(message, m, line)) return m[1];
  }
  return {};
}

// Expects MESSAGES to match PATTERNS line for line.
void ExpectLines(const std::vector<std::string>& messages, const std::vector<std::string>& patterns) {
  // Runs to the longer of the two lists so that a surplus on either side fails. With 3 messages
  // and 5 patterns, index 3 trips the first assertion and reports the first pattern left
  // unmatched.
  for (size_t i = 0; i < std::max(messages.size(), patterns.size()); ++i) {
    ASSERT_LT(i, messages.size()) << "log ends before: " << patterns[i];
    ASSERT_LT(i, patterns.size()) << "unexpected log line: " << messages[i];
    // Each pattern must match the whole message, not just a part of it.
    EXPECT_TRUE(std::regex_match(messages[i], std::regex(patterns[i]))) << "line " << i << ": " << messages[i]
                                                                        << "\n  expected: " << patterns[i];
  }
}

// The lines of one request of the request controller to a service that cannot be reached.
std::vector<std::string> UnreachableGet(const std::string& caller, const std::string& url) {
  // Escapes '.' and '?' so that they match literally; "$&" puts the matched character back after a
  // backslash. For example, "GetNetworkInfo.aspx" becomes "GetNetworkInfo\.aspx".
  const std::string quoted = std::regex_replace(url, std::regex(R"([.?])"), "\\$&");
  // The GET result and the returned value vary with how the connection fails, so those two lines
  // accept any text.
  return {caller + ": Url: " + quoted,
          "HTTPRequestController::SetURL",
          "HTTPRequestController::SetURL: url=" + quoted + " user= fname=",
          "HTTPRequestController::Execute",
          "HTTPRequestController::Execute: m_requestType=1",
          "HTTPRequestController::ProcessHTTPRequest",
          "HTTPRequestController::ProcessHTTPRequest: HTTP GET result: .*",
          caller + ": hrc\\.Execute returned: .*"};
}

// With no configuration file, checks the exact order of the start-up log up to the mixer dump, and
// then the order of the later dialog markers.
TEST(Startup, FreshStartLogsEveryStepInOrder) {
  // No Orvell.cfg at all: every default, the last diagnostic upload included (it gives up in time).
  OrvellRun run;
  // Raises the tester's time limit from the 20 s default to 40 s, because this run keeps the
  // diagnostic upload switched on.
  ASSERT_EQ(run.Run(kCloseScript, {"--tester-timeout", "40"}), 0) << run.errors();

  // LogLines are the raw file lines, with timestamp and level. LogMessages, used below, hold the
  // message text alone.
  const auto lines = run.LogLines();
  ASSERT_FALSE(lines.empty());
  // The first raw line carries an eight-digit date, a six-digit time and the level before the
  // message.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d{8}-\d{6}\|warning\| COrvellApp::COrvellApp)"))) << lines[0];

  // Every entry is a regex, which is why literal dots and parentheses are escaped with
  // backslashes.
  std::vector<std::string> expected{
      "COrvellApp::COrvellApp",
      "",  // the banner begins with two line feeds...
      "",
      "-- START ORVELL --",
      "",  // ...and ends with one
      "COrvellApp::InitInstance",
      "GetVersionInfo: dwMajorVersion=10 dwMinorVersion=0 dwBuildNumber=19045 wSuiteMask=256 szCSDVersion=",
      "COrvellApp::InitInstance: Program Version: 1,8,0,206",
  };
  for (auto& line : UnreachableGet("COrvellApp::GetNetworkInfo", "http://www.brindle.example/GetNetworkInfo.aspx"))
    expected.push_back(line);
  for (const char* line : {
           "COrvellApp::InitInstance: The MemoryStatus structure is 32 bytes long\\. It should be 32\\.",
           "\\d+ percent of memory is in use\\.",
           "There are +\\d+ total Kbytes of physical memory\\.",
           "There are +\\d+ free Kbytes of physical memory\\.",
           "There are +\\d+ total Kbytes of paging file\\.",
           "There are +\\d+ free Kbytes of paging file\\.",
           "There are +\\d+ total Kbytes of virtual memory\\.",
           "There are +\\d+ free Kbytes of virtual memory\\.",
           "CPU Data: Speed \\(MHz\\): \\d+, Name: .*, Identifier: .*",
           "Default browser: \"C:\\\\Program Files\\\\Browser\\\\browser\\.exe\" -- \"%1\"",
           "Browser version: [0-9.]+",
           "Space on drive: '.*' total: \\d+ free: \\d+",
           "UTC Time: .+",
           "Vudeda Data: # Monitors: 1, Resolution: 1920 x 1080, DPI: 96, Color Depth: 32",
           "Flash Path: .*",
           "Flash Version: [0-9.]+",
           "",
           "log: connectionTestUrl: http://www\\.brindle\\.example/ConnectionTest\\.htm",
       })
    expected.push_back(line);
  // Exactly 46 configuration lines of any content lie between the connection-test URL and the
  // retry delay. The count must be exact, since ExpectLines pairs the lines one to one.
  for (int i = 0; i < 46; ++i) expected.push_back("log: .*");
  expected.push_back("log: retrydelaydiaglog: 5");
  expected.push_back(std::string("COrvellApp::InitInstance: Installation id: ") + kIdPattern);
  // The version check comes after the installation id and fails the same way as the network query.
  for (auto& line : UnreachableGet("COrvellApp::CheckSRVersion", "http://www.brindle.example/getsrversion.aspx"))
    expected.push_back(line);
  expected.push_back("mixerDev: .*");  // the mixer dump follows: an unreachable service counts as current

  // Only the first expected.size() messages are compared line by line. Later messages vary and are
  // checked by the marker search below.
  auto messages = run.LogMessages();
  ASSERT_GE(messages.size(), expected.size());
  ExpectLines({messages.begin(), messages.begin() + static_cast<long>(expected.size())}, expected);

  // Then, in this order: the main dialog, which warns that the run's folder holds none of the
  // status texts, the wizard.
  const std::string missingTexts = "COrvellDlg::OnInitDialog: Status text files missing in " +
                                   run.work().string() +
                                   ": MainText.rtf, MainTextSmall.rtf, Step1.rtf, AskForReview.rtf, "
                                   "UploadOffline.rtf, UploadNoProgress.rtf (their texts stay empty)";
  // Each search starts where the previous marker was found, so a marker that appears only before
  // its predecessor counts as missing.
  size_t at = expected.size();
  for (const std::string& marker : {std::string("COrvellDlg::OnInitDialog"), missingTexts,
                                    std::string("COrvellDlg::OnStartWizard"), std::string("CBLWizardDlg::OnInitDialog"),
                                    std::string("COrvellDlg::OnDestroy")}) {
    const auto found = std::find(messages.begin() + static_cast<long>(at), messages.end(), marker);
    ASSERT_NE(found, messages.end()) << "missing, or out of order: " << marker;
    at = static_cast<size_t>(found - messages.begin());
  }
  // The missing-texts message must also appear in the raw log at warning level.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.ends_with("|warning| " + missingTexts); }));

  // The console gets the same messages in its own layout.
  EXPECT_TRUE(std::regex_search(run.console(), std::regex(R"(\d{8}-\d{6} \| Orvell \| warning \| COrvellApp::COrvellApp)")))
      << run.console().substr(0, 300);
}

// Switching the version check off in the configuration removes the version request, while the
// network query and the wizard still happen.
TEST(Startup, NoVersionRequestWhenTheCheckIsOff) {
  OrvellRun run;
  // The [misc] section is appended to the quick configuration, so that the upload stays off as
  // well.
  run.SetConfig(std::string(kQuickConfig) + "[misc]\nDoVersionCheck=false\n");
  ASSERT_EQ(run.Run(kCloseScript), 0) << run.errors();
  const auto messages = run.LogMessages();
  // True when any log message starts with the given prefix.
  const auto has = [&](const std::string& prefix) {
    return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) { return m.starts_with(prefix); });
  };
  EXPECT_FALSE(has("COrvellApp::CheckSRVersion"));
  EXPECT_TRUE(has("COrvellApp::GetNetworkInfo"));  // made in any case
  EXPECT_TRUE(has("CBLWizardDlg::OnInitDialog"));
}

// Points the registry API at the run's home for the life of a scope.
struct RunRegistry {
  // Stays empty when the variable was unset, so that the destructor unsets the variable instead of
  // setting it to an empty value.
  std::optional<std::string> saved;
  explicit RunRegistry(const OrvellRun& run) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved = old;
    setenv("XDG_CONFIG_HOME", (run.home() / ".config").c_str(), 1);
  }
  ~RunRegistry() {
    if (saved)
      setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  // Opens the program's key under the current user; the result is empty when the key cannot be
  // opened.
  static std::optional<platform::RegistryKey> Key() {
    return platform::RegistryKey::Open(platform::Hive::CurrentUser, "Software\\Brindle\\Vorevu Vuvuradi", true);
  }
};

// The id survives a second run unchanged. Each kind of damage yields a new id, stored as a plain
// string, and an expandable string holding a valid id is kept as it is.
TEST(Startup, InstallationIdIsKeptAndReplacedWhenUnusable) {
  OrvellRun run;
  run.SetConfig(kQuickConfig);
  ASSERT_EQ(run.Run(kCloseScript), 0) << run.errors();
  const std::string first = InstallationId(run);
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(run.Run(kCloseScript), 0) << run.errors();
  EXPECT_EQ(InstallationId(run), first);

  // Each damage has a name for the failure trace and an action that spoils the stored value
  // through an open key.
  struct Damage {
    const char* name;
    std::function<void(const platform::RegistryKey&)> apply;
  } damages[] = {
      {"missing", [](const platform::RegistryKey& key) { key.Delete("InstallationID"); }},
      {"another type",
       [](const platform::RegistryKey& key) { key.Set("InstallationID", platform::RegistryValue::FromDWord(5)); }},
      {"not zero-terminated",
       [](const platform::RegistryKey& key) {
         // A String value of two bytes with no terminating zero.
         key.Set("InstallationID", {platform::RegistryType::String, {std::byte{'A'}, std::byte{'B'}}});
       }},
  };
  // Tracks the id before each damage, so that every replacement must differ from the id it
  // replaced.
  std::string previous = first;
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    {
      RunRegistry registry(run);
      const auto key = RunRegistry::Key();
      ASSERT_TRUE(key);
      damage.apply(*key);
    }
    ASSERT_EQ(run.Run(kCloseScript), 0) << run.errors();
    const std::string replaced = InstallationId(run);
    EXPECT_FALSE(replaced.empty());
    EXPECT_NE(replaced, previous);
    // The registry is opened again after the run to check what the program stored: the same id,
    // with String type.
    RunRegistry registry(run);
    EXPECT_EQ(RunRegistry::Key()->Query("InstallationID")->AsString(), replaced);
    EXPECT_EQ(RunRegistry::Key()->Query("InstallationID")->type, platform::RegistryType::String);
    previous = replaced;
  }
  // An expandable string is as good as a plain one.
  {
    // Stores the last valid id as an expandable string. The next run must report that same id
    // rather than a new one.
    RunRegistry registry(run);
    RunRegistry::Key()->Set("InstallationID",
                            platform::RegistryValue::FromString(previous, platform::RegistryType::ExpandString));
  }
  ASSERT_EQ(run.Run(kCloseScript), 0) << run.errors();
  EXPECT_EQ(InstallationId(run), previous);
}

// Loosened modes left from earlier runs must be tightened: 0700 for folders and 0600 for files, on
// both the registry and the data folder.
TEST(Startup, RegistryAndDataFolderAreTheOwnersOnly) {
  OrvellRun run;
  run.SetConfig(kQuickConfig);
  // Folders left by an earlier version with everybody's read access are closed as well.
  const fs::path data = run.LogFile().parent_path();
  fs::create_directories(data);
  // Prepares the data folder as 0755 and a log file as 0644, both readable by others.
  fs::permissions(data, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  std::ofstream(run.LogFile()) << "an earlier run\n";
  fs::permissions(run.LogFile(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read);
  ASSERT_EQ(run.Run(kCloseScript), 0) << run.errors();
  // Masks to the permission bits only.
  const auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
  const auto file = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(mode(run.RegistryFile()), file);
  EXPECT_EQ(mode(run.RegistryFile().parent_path()), fs::perms::owner_all);
  EXPECT_EQ(mode(data), fs::perms::owner_all);
  // Guards the loop below, which would pass with nothing to check if the folder were empty.
  ASSERT_FALSE(fs::is_empty(data));
  for (const auto& entry : fs::directory_iterator(data)) EXPECT_EQ(mode(entry.path()), file) << entry.path();
}

// A registry file that is not valid gets moved aside under a name beginning
// "registry.json.corrupt-". Start-up continues and creates a new id, and the error output names
// the moved file.
TEST(Startup, CorruptRegistryIsSetAsideAndStartUpGoesOn) {
  OrvellRun run;
  run.SetConfig(kQuickConfig);
  fs::create_directories(run.RegistryFile().parent_path());
  // Plain text where the registry file is expected.
  std::ofstream(run.RegistryFile()) << "not a registry";
  ASSERT_EQ(run.Run(kCloseScript), 0) << run.errors();
  EXPECT_FALSE(InstallationId(run).empty());
  bool keptAside = false;
  for (const auto& entry : fs::directory_iterator(run.RegistryFile().parent_path()))
    keptAside = keptAside || entry.path().filename().string().starts_with("registry.json.corrupt-");
  EXPECT_TRUE(keptAside);
  EXPECT_NE(run.errors().find("registry.json.corrupt-"), std::string::npos) << run.errors();
}

// The memory check passes at exactly 30 MiB of available memory and fails one byte below.
TEST(Startup, MemoryCheckBoundary) {
  // 1 << 20 is 1048576, so 30 * kMiB is 31457280 bytes.
  constexpr std::uint64_t kMiB = 1 << 20;
  for (const std::uint64_t avail : {30 * kMiB, 30 * kMiB - 1}) {
    SCOPED_TRACE(avail);
    OrvellRun run;
    run.SetConfig(kQuickConfig);
    // The machine description sets available and total physical memory in bytes; the total is 1
    // GiB.
    run.SetMachine(R"({"memory": {"availPhys": )" + std::to_string(avail) + R"(, "totalPhys": 1073741824}})");
    const bool enough = avail >= 30 * kMiB;
    // On the failing side, the script waits for the warning text and confirms it instead of
    // waiting for the wizard.
    ASSERT_EQ(run.Run(enough ? kCloseScript : "wait-for text At least 30 MB\nanswer ok\n"), 0) << run.errors();
    const auto messages = run.LogMessages();
    const bool shown = std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
      return m.starts_with("COrvellApp::MessageBoxExcl: Your system doesn't have enough available memory (RAM). "
                           "At least 30 MB of available physical memory is needed to run this screen recorder.");
    });
    const bool configLogged = std::any_of(messages.begin(), messages.end(),
                                          [](const std::string& m) { return m.starts_with("log: "); });
    EXPECT_EQ(shown, !enough);
    EXPECT_EQ(configLogged, enough);  // a failed check ends start-up before the configuration is logged
    EXPECT_EQ(std::find(messages.begin(), messages.end(), "CBLWizardDlg::OnInitDialog") != messages.end(), enough);
  }
}

// With the real machine, a missing display or sound server ends the run with exit code 2 before
// InitInstance. The error output names the cause and mentions the simulated machine option.
TEST(Startup, ThisMachineNeedsADisplayAndASoundServerBeforeStartUp) {
  testsupport::PrivateXServer xserver;  // answers at $DISPLAY for the last case
  // A socket path in the temp folder that nothing listens on.
  const std::string nowhere = (fs::temp_directory_path() / "orvell-no-such-socket").string();
  const struct {
    std::string environment;
    std::string missing;
  } cases[] = {
      {"-u DISPLAY", "no display: $DISPLAY is not set"},
      {"DISPLAY=:9993", "no display: no X server answers at :9993"},
      {"PULSE_SERVER=unix:" + nowhere, "no sound server: nothing answers at " + nowhere},
  };
  // Each case changes only one variable in the environment the program runs in.
  for (const auto& c : cases) {
    OrvellRun run;
    run.SetConfig(kQuickConfig);
    run.UseThisMachine(c.environment);
    EXPECT_EQ(run.Run(kCloseScript), 2) << c.environment;
    EXPECT_NE(run.errors().find(c.missing), std::string::npos) << run.errors();
    EXPECT_NE(run.errors().find("--machine simulated"), std::string::npos) << run.errors();
    const auto messages = run.LogMessages();
    // InitInstance must not be logged, because the check comes before start-up.
    EXPECT_EQ(std::find(messages.begin(), messages.end(), "COrvellApp::InitInstance"), messages.end())
        << "started up: " << c.environment;
  }
}

// With a 1024 x 768 display and a default browser set through desktop files in the run's home, the
// system lines report both.
TEST(Startup, ThisMachineIsTheDefaultComputer) {
  // A display of an unusual size, a sound server, and desktop settings whose default browser is
  // a program of the test's: the system text tells them all.
  testsupport::PrivateXServer xserver(testsupport::PrivateXServer::Options{1024, 768, false});
  testsupport::PrivatePulse pulse;
  OrvellRun run;
  run.SetConfig(kQuickConfig);
  // Both folders lie inside the run's home and are handed to the program through the XDG
  // variables.
  const fs::path config = run.home() / "xdg-config", data = run.home() / "xdg-data";
  fs::create_directories(config);
  fs::create_directories(data / "applications");
  std::ofstream(data / "applications" / "test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=/usr/bin/true --new-window %U\n";
  // Maps the http scheme to the desktop entry written above.
  std::ofstream(config / "mimeapps.list") << "[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n";
  run.UseThisMachine("XDG_CONFIG_HOME=" + config.string() + " XDG_DATA_HOME=" + data.string() +
                     " XDG_CURRENT_DESKTOP=none");
  // "--view text" is passed to the program for this run.
  ASSERT_EQ(run.Run(kCloseScript, {"--view", "text"}), 0) << run.errors();
  std::string screen, browser;
  for (const auto& message : run.LogMessages()) {
    if (message.starts_with("Vudeda Data: ")) screen = message;
    if (message.starts_with("Default browser: ")) browser = message;
  }
  EXPECT_EQ(screen, "Vudeda Data: # Monitors: 1, Resolution: 1024 x 768, DPI: 96, Color Depth: 32");
  // The %U in the desktop entry's Exec line is reported as a quoted "%1": "/usr/bin/true
  // --new-window %U" becomes "/usr/bin/true --new-window \"%1\"".
  EXPECT_EQ(browser, "Default browser: /usr/bin/true --new-window \"%1\"");
}

// Invalid machine descriptions and tester lines that cannot be carried out end the run with codes
// 2 and 3. A data folder that cannot be created still lets start-up reach the wizard.
TEST(Startup, BadInputStopsBeforeStartUpOrDegradesQuietly) {
  {
    OrvellRun run;
    // This description is rejected with exit code 2; the error output names the file and the
    // "speakers" entry.
    run.SetMachine(R"({"os": {"major": 6}, "speakers": 2})");
    EXPECT_EQ(run.Run(kCloseScript), 2);
    EXPECT_NE(run.errors().find("machine.json"), std::string::npos) << run.errors();
    EXPECT_NE(run.errors().find("speakers"), std::string::npos) << run.errors();
  }
  {
    // Only the parts this machine can answer may be "system".
    OrvellRun run;
    // classesRoot may be "system", but random may not, and the error names the section that is
    // refused.
    run.SetMachine(R"({"classesRoot": "system", "random": "system"})");
    EXPECT_EQ(run.Run(kCloseScript), 2);
    EXPECT_NE(run.errors().find("the real machine cannot answer section 'random'"), std::string::npos) << run.errors();
  }
  {
    // The data folder cannot be made: the log still reaches standard output.
    OrvellRun run;
    run.SetConfig(kQuickConfig);
    fs::create_directories(run.home() / "Documents");
    // A regular file stands where the data folder would be created.
    std::ofstream(run.home() / "Documents" / "Brindle") << "a file where the folder should be";
    ASSERT_EQ(run.Run(kCloseScript), 0) << run.errors();
    EXPECT_NE(run.console().find("CBLWizardDlg::OnInitDialog"), std::string::npos);
  }
  {
    // A tester line that cannot be carried out ends the program, naming the line.
    OrvellRun run;
    // With a 1 s limit, the wait fails and the run exits with code 3. The error output names the
    // script's line number and text.
    EXPECT_EQ(run.Run("wait-for text Nothing like this\n", {"--tester-timeout", "1"}), 3);
    EXPECT_NE(run.errors().find("line 1"), std::string::npos) << run.errors();
    EXPECT_NE(run.errors().find("wait-for text Nothing like this"), std::string::npos) << run.errors();
  }
}

}  // namespace
