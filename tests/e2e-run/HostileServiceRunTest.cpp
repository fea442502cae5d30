// Runs of the orvell program against a service that misbehaves: a version page that stops the
// program, a start-up request that is never answered.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/OrvellRun.h"
#include "tests/support/LocalServices.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LocalServices;

// Fixture for runs against a local service that misbehaves; each test calls Start with its options
// before run.Run, since Start creates the service and prepares the run folder.
class HostileServiceRun : public ::testing::Test {
protected:
  void Start(LocalServices::Options options) {
    // FTP is turned off whatever the caller set.
    options.startFtp = false;
    services = std::make_unique<LocalServices>(std::move(options));
    const std::string http = "127.0.0.1:" + std::to_string(services->httpPort());
    run.SetMachine(R"({"hosts": {"www.brindle.example": ")" + http + R"(", "videos.brindle.example": ")" + http +
                   R"(", "info.brindle.example": ")" + http + R"(", "tvr.brindle.example": ")" + http + R"("}})");
    // Each file in the source's data folder is copied into the run's work folder, replacing any
    // copy already there.
    for (const auto& entry : fs::directory_iterator(fs::path(ORVELL_SOURCE_DIR) / "data"))
      fs::copy_file(entry.path(), run.work() / entry.path().filename(), fs::copy_options::overwrite_existing);
    run.SetConfig("[misc]\nShowIntroDialog = false\n[logging]\nUploadDiagLogs = false\n");
  }

  // Reads the log afresh on each call and is true if any message begins with PREFIX.
  bool LoggedStartingWith(const std::string& prefix) const {
    const auto messages = run.LogMessages();
    return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) { return m.starts_with(prefix); });
  }

  // Null until Start runs.
  std::unique_ptr<LocalServices> services;
  OrvellRun run;
};

TEST_F(HostileServiceRun, NewerVersionShowsAPlainBoxAndEnds) {
  LocalServices::Options options;
  options.version = "1,8,0,207";
  Start(std::move(options));
  ASSERT_EQ(run.Run("wait-for text You are not running the latest version\nanswer ok\n"), 0) << run.errors();
  EXPECT_NE(run.errors().find("You are not running the latest version of Vorevu Vuvuradi. Please go to the Your "
                              "Account page and click \"Launch Vorevu Vuvuradi\". [OK]"),
            std::string::npos)
      << run.errors();
  // The box is a plain one, not the program's own message box, and the wizard is never set up.
  EXPECT_FALSE(LoggedStartingWith("COrvellApp::MessageBoxExcl"));
  EXPECT_FALSE(LoggedStartingWith("CBLWizardDlg::OnInitDialog"));
}

TEST_F(HostileServiceRun, UnansweredFirstRequestGivesUpAndTheWizardStillComes) {
  // The service takes the first request of start-up and says nothing for longer than the tester
  // waits; the program gives up on it and goes on to the wizard.
  LocalServices::Options options;
  // The delay is 600000 ms, ten minutes, well past the 40-second tester limit given below.
  options.faults = {{"/GetNetworkInfo.aspx", {{{"delayMs", 600000}}}}};
  Start(std::move(options));
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run.Run("wait-for page 107\nclose\n", {"--tester-timeout", "40"}), 0) << run.errors();
  // The time is printed for reading only; no expectation rests on it.
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("first wizard page after %.1f s with the first request unanswered\n", seconds);
  EXPECT_TRUE(LoggedStartingWith("COrvellApp::GetNetworkInfo: hrc.Execute returned: Error"));
  EXPECT_TRUE(LoggedStartingWith("CBLWizardDlg::OnInitDialog"));
}

}  // namespace
