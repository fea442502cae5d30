// Runs of the orvell program that record and reach the review phase without uploading: offline
// (the service's connection test fails, so the run goes on without the service's job) and in test
// mode (the built-in job). The service is up in both, so the test can tell that nothing reached it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/OrvellRun.h"
#include "tests/support/LocalServices.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LocalServices;

// A recording of about a second after the countdown, finished with Movie Done, then the offline
// text in the upload status; the tester closes the bar.
const char kRecordAndClose[] = R"(wait-for text Vorevu Vuvuradi
click 109
wait-for text 00:01
click 111
click ButtonOK
wait-for text Your recording is saved on this computer.
close
)";

class ReviewRun : public ::testing::Test {
protected:
  ReviewRun() {
    LocalServices::Options options;
    options.startFtp = false;
    services = std::make_unique<LocalServices>(std::move(options));
    const std::string http = "127.0.0.1:" + std::to_string(services->httpPort());
    run.SetMachine(R"({"hosts": {"www.brindle.example": ")" + http + R"(", "videos.brindle.example": ")" + http +
                   R"(", "info.brindle.example": ")" + http + R"(", "tvr.brindle.example": ")" + http + R"("}})");
    for (const auto& entry : fs::directory_iterator(fs::path(ORVELL_SOURCE_DIR) / "data"))
      fs::copy_file(entry.path(), run.work() / entry.path().filename(), fs::copy_options::overwrite_existing);
  }

  // Short delays, no diagnostic uploads; MISC is added to [misc], MORE after the sections.
  void Configure(const std::string& misc, const std::string& more = "") {
    run.SetConfig("[misc]\nShowIntroDialog = false\nMinMovieTime = 1\nMaxAudioTestTime = 2\nMaxSleepTime = 500\n" + misc +
                  "[audio]\nSampleInterval = 100\nSampleCount = 10\n"
                  "[logging]\nUploadDiagLogs = false\n" +
                  more);
  }

  bool Logged(const std::string& text, bool prefix = false) const {
    const auto messages = run.LogMessages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return prefix ? m.starts_with(text) : m == text; });
  }
  // The program's requests to the service whose path begins with PREFIX.
  std::size_t RequestsTo(const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& r : services->requests())
      if (r["target"].get<std::string>().starts_with(prefix)) ++n;
    return n;
  }
  std::string JobFromLog(const std::string& prefix) const {
    for (const auto& m : run.LogMessages())
      if (m.starts_with(prefix)) return m.substr(prefix.size());
    return {};
  }
  fs::path DataFolder() const { return run.home() / "Documents" / "Brindle"; }
  void ExpectNothingUploaded() const {
    EXPECT_EQ(RequestsTo("/uploadsink/UploadSink.aspx"), 0u);
    EXPECT_EQ(RequestsTo("/Uploads/"), 0u);
    EXPECT_EQ(RequestsTo("/JobUploaded.aspx"), 0u);
  }

  std::unique_ptr<LocalServices> services;
  OrvellRun run;
};

TEST_F(ReviewRun, OfflineRecordsWithoutTheServicesJobAndUploadsNothing) {
  // The connection test finds no "ConnectionIsOk": the run is offline. Ctrl+R ends the wizard with
  // a job number made on the spot.
  Configure("", "[urls]\nConnectionTestUrl = http://www.brindle.example/NoSuchPage.htm\n");
  // The review page opens in a browser window of its own, which takes the focus when it appears:
  // wait for it and close it first, so that the last close reaches the bar.
  std::string script = std::string("wait-for page 107\nkey ctrl+r\n") + kRecordAndClose;
  script.insert(script.rfind("close\n"), "wait-for text JobReview.aspx?JobID=\nclose\n");
  ASSERT_EQ(run.Run(script, {"--tester-timeout", "60"}), 0) << run.errors();

  EXPECT_TRUE(Logged("COrvellDlg::OnMovieComplete: Offline"));
  EXPECT_FALSE(Logged("COrvellDlg::Upload"));
  // The review page still opens in the browser, for the locally made job number.
  const std::string review = "COrvellDlg::LaunchBrowser: Url: http://www.brindle.example/JobReview.aspx?JobID=";
  const std::string job = JobFromLog(review);
  ASSERT_EQ(job.size(), 7u) << "a seven-digit job number";
  EXPECT_TRUE(fs::exists(DataFolder() / (job + ".fbr")));
  EXPECT_EQ(RequestsTo("/GetTask.aspx"), 0u);
  ExpectNothingUploaded();
}

TEST_F(ReviewRun, TestModeUsesTheBuiltInJobAndOpensNoReviewPage) {
  Configure("TestMode = 1\n");
  ASSERT_EQ(run.Run(OrvellRun::WizardWalk() + kRecordAndClose, {"--tester-timeout", "60"}), 0) << run.errors();

  EXPECT_TRUE(Logged("COrvellDlg::OnMovieComplete: Testmode"));
  EXPECT_FALSE(Logged("COrvellDlg::OnMovieComplete: Online"));
  EXPECT_FALSE(Logged("COrvellDlg::Upload"));
  EXPECT_TRUE(Logged("COrvellDlg::LaunchBrowser: Url: about:blank"));
  EXPECT_FALSE(Logged("COrvellDlg::LaunchBrowser: Url: http://www.brindle.example/JobReview.aspx", true));
  EXPECT_TRUE(fs::exists(DataFolder() / "1372N.fbr"));
  EXPECT_EQ(RequestsTo("/GetTask.aspx"), 0u);  // the job document is the built-in one
  ExpectNothingUploaded();
}

}  // namespace
