// Complete test runs against the local service and FTP server: the setup wizard, a short
// recording, and the upload of the movie and the log with the switch between the chunked HTTP
// upload and FTP. The tester script drives the program; the test reads the log, what the tester
// saw, the service's request records and the files that arrived.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/OrvellRun.h"
#include "tests/support/LocalServices.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LocalServices;

const char kJob[] = "20417";  // the service's built-in job

// After the wizard (OrvellRun::WizardWalk), a recording of about a second after the countdown,
// finished with Movie Done.
const char kRecording[] = R"(wait-for text Vorevu Vuvuradi
click 109
wait-for text 00:01
click 111
click ButtonOK
)";
const char kSuccessAndExit[] = "wait-for text Your file uploaded successfully!\nclick 1064\n";

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class UploadRun : public ::testing::Test {
protected:
  // Starts the servers and prepares the run folder: status texts, a machine profile whose hosts
  // point the service at the local servers, and a configuration with short delays plus EXTRA.
  void Prepare(LocalServices::Options options, const std::string& extra = "") {
    services = std::make_unique<LocalServices>(std::move(options));
    const std::string http = "127.0.0.1:" + std::to_string(services->httpPort());
    // Without an FTP server, FTP goes to a port where nothing listens.
    const std::string ftp = services->ftpPort() ? services->ftpHost() : "127.0.0.1:1";
    run.SetMachine(R"({"hosts": {"www.brindle.example": ")" + http + R"(", "videos.brindle.example:80": ")" + http +
                   R"(", "videos.brindle.example:21": ")" + ftp + R"(", "info.brindle.example": ")" + http +
                   R"(", "tvr.brindle.example": ")" + http + R"("}})");
    for (const auto& entry : fs::directory_iterator(fs::path(ORVELL_SOURCE_DIR) / "data"))
      fs::copy_file(entry.path(), run.work() / entry.path().filename(), fs::copy_options::overwrite_existing);
    run.SetConfig(
        "[misc]\nShowIntroDialog = false\nMinMovieTime = 1\nMaxAudioTestTime = 2\n"
        "[audio]\nSampleInterval = 100\nSampleCount = 10\n"
        "[uploadsink]\nRetryCount = 0\nRetryDelay = 1\nChunkSize = 65536\nProtocolSwitchDelay = 1\n"
        "[upload]\nFTPUploadTimeout = 5\nFTPTrialTimeout = 100\nUploadTries = 2\n"
        "[logging]\nRetryCountDiagLog = 0\nRetryDelayDiagLog = 1\n" +
        extra);
  }

  int Run(const std::string& ending) { return run.Run(OrvellRun::WizardWalk() + kRecording + ending, {"--tester-timeout", "60"}); }

  fs::path DataFolder() const { return run.home() / "Documents" / "Brindle"; }
  std::string LocalMovie() const { return ReadFile(DataFolder() / (std::string(kJob) + ".fbr")); }
  fs::path FtpFile(const std::string& name) const { return services->ftpRoot() / "RawFiles" / name; }
  std::string DataPath(const std::string& name) const { return (DataFolder() / name).string(); }

  // Index of the first log message equal to TEXT (or starting with it when PREFIX), else -1.
  long Find(const std::string& text, bool prefix = false) const {
    const auto messages = run.LogMessages();
    const auto it = std::find_if(messages.begin(), messages.end(), [&](const std::string& m) {
      return prefix ? m.starts_with(text) : m == text;
    });
    return it == messages.end() ? -1 : static_cast<long>(it - messages.begin());
  }
  long Count(const std::string& prefix) const {
    const auto messages = run.LogMessages();
    return std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.starts_with(prefix); });
  }
  // Expects the messages to come in this order (each found).
  void ExpectInOrder(const std::vector<std::string>& texts) const {
    long previous = -1;
    for (const auto& text : texts) {
      const long at = Find(text);
      EXPECT_GT(at, previous) << "not found, or out of order: " << text;
      previous = std::max(previous, at);
    }
  }
  // Targets of the requests to PATH, in order.
  std::vector<std::string> Targets(const std::string& path) const {
    std::vector<std::string> targets;
    for (const auto& r : services->requestsTo(path)) targets.push_back(r["target"]);
    return targets;
  }
  std::vector<std::string> DiagCopies(const fs::path& folder) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (std::regex_match(entry.path().filename().string(), std::regex("BL[0-9a-f]{8}\\.log")))
        names.push_back(entry.path().filename().string());
    return names;
  }

  std::unique_ptr<LocalServices> services;
  OrvellRun run;
};

TEST_F(UploadRun, HttpFirstSendsMovieAndLogToTheSinkAndRemovesTheDiagnosticCopy) {
  Prepare({});
  ASSERT_EQ(Run(kSuccessAndExit), 0) << run.errors();

  const std::string movie = LocalMovie();
  ASSERT_FALSE(movie.empty());
  EXPECT_EQ(services->sinkFileText(std::string(kJob) + ".fbr"), movie);
  EXPECT_FALSE(services->sinkFileText(std::string(kJob) + ".log").empty());
  EXPECT_FALSE(fs::exists(services->ftpRoot() / "RawFiles")) << "the FTP server was used";
  EXPECT_EQ(Count("COrvellDlg::UploadProc: Set URL:"), 0);
  EXPECT_FALSE(fs::exists(DataFolder() / (std::string(kJob) + ".log"))) << "the job log's copy stays behind";

  ExpectInOrder({"COrvellDlg::Upload", "COrvellDlg::UploadProc", "COrvellDlg::UploadProc: Beginning Upload:  ",
                 "COrvellDlg::UploadProc: Beginning CHttpUploader upload of '" + DataPath("20417.fbr") + "'.",
                 "COrvellDlg::UploadProc: Executed upload successfully:  ", "COrvellDlg::OnUploadComplete",
                 "COrvellDlg::UploadLog", "COrvellDlg::UploadLogProc", "COrvellDlg::UploadLogProc: Beginning Upload Log:  ",
                 "COrvellDlg::UploadLogProc: Executed upload successfully:  ", "COrvellDlg::OnUploadLogComplete"});
  // The start message is posted before the first byte goes out; the handler runs when the UI
  // thread gets to it.
  EXPECT_LT(Find("COrvellDlg::OnUploadStart"), Find("COrvellDlg::OnUploadComplete"));
  EXPECT_EQ(Targets("/JobRecorded.aspx"), std::vector<std::string>{"/JobRecorded.aspx?JobID=20417"});
  EXPECT_EQ(Targets("/JobUploaded.aspx"), std::vector<std::string>{"/JobUploaded.aspx?JobID=20417"});
  EXPECT_LT(Find("COrvellDlg::OnUploadStart: hrc.Execute: ", true), Find("COrvellDlg::OnUploadComplete: hrc.Execute: ", true));

  // One diagnostic name for the whole run; after the movie no more diagnostic uploads, and the copy
  // is deleted on the sink and on disk once the job log has arrived by HTTP.
  EXPECT_EQ(Count("COrvellDlg::UploadDiagLogProc: created random filename for diagnostic log: BL"), 1);
  const auto messages = run.LogMessages();
  std::string diagPath;
  for (const auto& m : messages) {
    std::smatch match;
    if (!std::regex_match(m, match, std::regex("COrvellDlg::UploadDiagLogProc: Beginning CHttpUploader upload of diagnostic log '(.*)'\\.")))
      continue;
    if (diagPath.empty()) diagPath = match[1];
    EXPECT_EQ(match[1], diagPath);
  }
  ASSERT_FALSE(diagPath.empty());
  EXPECT_GE(Count("COrvellDlg::UploadDiagLogProc: CHttpUploader upload of diagnostic log '" + diagPath + "' succeeded."), 1);
  long lastDiag = -1;
  for (long i = 0; i < static_cast<long>(messages.size()); ++i)
    if (messages[static_cast<std::size_t>(i)] == "COrvellDlg::UploadDiagLog") lastDiag = i;
  EXPECT_LT(lastDiag, Find("COrvellDlg::OnUploadComplete"));
  EXPECT_GE(Find("COrvellDlg::DeleteDiagLog: CHttpUploader successfully deleted temp log '" + diagPath + "' on server."), 0);
  EXPECT_TRUE(DiagCopies(services->serviceRoot() / "uploadsink").empty());
  EXPECT_TRUE(DiagCopies(DataFolder()).empty());
  for (const auto& r : services->requestsTo("/uploadsink/UploadSink.aspx")) EXPECT_TRUE(r["violation"].is_null()) << r.dump();

  // The percentage as the tester saw it.
  EXPECT_NE(run.errors().find("100% (1)"), std::string::npos) << run.errors();
  EXPECT_EQ(run.errors().find("101%"), std::string::npos);
}

TEST_F(UploadRun, SinkDownSwitchesToFtpAfterThePauseAndTheLogFollows) {
  LocalServices::Options options;
  options.faults = {{"/uploadsink/UploadSink.aspx", {{{"status", 503}, {"times", 100000}}}}};
  Prepare(options);
  ASSERT_EQ(Run(kSuccessAndExit), 0) << run.errors();

  EXPECT_EQ(ReadFile(FtpFile(std::string(kJob) + ".fbr")), LocalMovie());
  EXPECT_FALSE(ReadFile(FtpFile(std::string(kJob) + ".log")).empty());
  ExpectInOrder({"COrvellDlg::UploadProc: CHttpUploader upload of '" + DataPath("20417.fbr") +
                     "' failed with error code: 115. Switching to FTP.",
                 "COrvellDlg::UploadProc: Set URL:  ", "COrvellDlg::UploadProc: Executed upload successfully:  ",
                 "COrvellDlg::OnUploadComplete", "COrvellDlg::UploadLogProc: Set URL:  ",
                 "COrvellDlg::UploadLogProc: Executed upload successfully:  ", "COrvellDlg::OnUploadLogComplete"});
  // By FTP as the fallback the diagnostic copy is left where it is.
  EXPECT_EQ(Count("COrvellDlg::DeleteDiagLog"), 0);
  EXPECT_EQ(DiagCopies(DataFolder()).size(), 1u);
}

TEST_F(UploadRun, FtpFirstFailingPausesThenUsesHttp) {
  LocalServices::Options options;
  options.startFtp = false;
  Prepare(options, "[upload]\nHTTPPutFirst = false\n");
  ASSERT_EQ(Run(kSuccessAndExit), 0) << run.errors();

  EXPECT_EQ(services->sinkFileText(std::string(kJob) + ".fbr"), LocalMovie());
  ExpectInOrder({"COrvellDlg::UploadProc: Set URL:  ", "FTP Upload failed.",
                 "COrvellDlg::UploadProc: Beginning CHttpUploader upload of '" + DataPath("20417.fbr") + "'.",
                 "COrvellDlg::UploadProc: Executed HTTP upload successfully:  ",
                 "COrvellDlg::UploadLogProc: Executed HTTP upload successfully:  ", "COrvellDlg::OnUploadLogComplete"});
  // The job log arrived by HTTP: the diagnostic copy is deleted on the sink.
  EXPECT_GE(Find("COrvellDlg::DeleteDiagLog: CHttpUploader successfully deleted temp log '", true), 0);
}

// Both transports fail: the run ends in the error state without the log's upload. One program run
// per case, each a test of its own so that the runs can go side by side.
struct TransportFailure {
  const char* name;
  nlohmann::json faults;
  bool startFtp;
  std::string ftpPassword;
  std::string config;
  // The log messages in their order, given the movie's path.
  std::vector<std::string> (*order)(const std::string& movie);
};

// Names the case in test listings.
void PrintTo(const TransportFailure& c, std::ostream* out) { *out << c.name; }

class UploadRunFailure : public UploadRun, public ::testing::WithParamInterface<TransportFailure> {};

TEST_P(UploadRunFailure, EndsInTheErrorStateWithoutLogUpload) {
  const TransportFailure& c = GetParam();
  LocalServices::Options options;
  options.faults = c.faults;
  options.startFtp = c.startFtp;
  options.ftpPassword = c.ftpPassword;
  Prepare(options, c.config);
  ASSERT_EQ(Run("wait-for page 123\nwait-for text 20417\nclick ButtonOK\n"
                "wait-for text There was a problem uploading your movie!\nclick 1064\n"),
            0)
      << run.errors();
  ExpectInOrder(c.order(DataPath("20417.fbr")));
  EXPECT_EQ(Find("COrvellDlg::UploadLog"), -1);
  EXPECT_TRUE(Targets("/JobUploaded.aspx").empty());
  EXPECT_EQ(Targets("/JobRecorded.aspx").size(), 1u);
  EXPECT_EQ(Find("COrvellDlg::OnUploadLogComplete"), -1);
}

INSTANTIATE_TEST_SUITE_P(
    BothTransports, UploadRunFailure,
    ::testing::Values(
        TransportFailure{"FtpFirstWithoutAServerThenTheSinkDown",
                         {{"/uploadsink/UploadSink.aspx", {{{"status", 503}, {"times", 100000}}}}},
                         false,
                         "k71mvtqe5",
                         "[upload]\nHTTPPutFirst = false\n",
                         [](const std::string& movie) {
                           return std::vector<std::string>{
                               "FTP Upload failed.",
                               "COrvellDlg::UploadProc: CHttpUploader upload of '" + movie +
                                   "' failed with error code: 115. Giving up.",
                               "COrvellDlg::OnUploadError"};
                         }},
        TransportFailure{"SinkAnswersGarbageThenFtpRefusesTheLogin",
                         {{"/uploadsink/UploadSink.aspx", {{{"body", "garbage"}, {"times", 100000}}}}},
                         true,
                         "another password",
                         "",
                         [](const std::string& movie) {
                           return std::vector<std::string>{
                               "COrvellDlg::UploadProc: CHttpUploader upload of '" + movie +
                                   "' failed with error code: 120. Switching to FTP.",
                               "FTP Upload failed.", "COrvellDlg::OnUploadError"};
                         }}),
    [](const ::testing::TestParamInfo<TransportFailure>& info) { return std::string(info.param.name); });

TEST_F(UploadRun, WithoutUploadLogTheRunEndsAfterTheMovie) {
  Prepare({}, "[logging]\nUploadLog = false\n");
  ASSERT_EQ(Run(kSuccessAndExit), 0) << run.errors();
  EXPECT_EQ(services->sinkFileText(std::string(kJob) + ".fbr"), LocalMovie());
  EXPECT_TRUE(services->sinkFileText(std::string(kJob) + ".log").empty());
  EXPECT_EQ(Find("COrvellDlg::UploadLog"), -1);
  // The log-complete handling comes at once, before the job-uploaded notification.
  ExpectInOrder({"COrvellDlg::OnUploadComplete", "COrvellDlg::OnUploadLogComplete",
                 "COrvellDlg::OnUploadComplete: hrc.Execute: http://www.brindle.example/JobUploaded.aspx?JobID=20417"});
}

TEST_F(UploadRun, StalledTransferShowsTheNoProgressTextAndClosingAnsweredNoKeepsItGoing) {
  LocalServices::Options options;
  // The first sink requests fail: the diagnostic uploads give up at once, the movie's first chunk
  // waits a second between retries without moving.
  options.faults = {{"/uploadsink/UploadSink.aspx", {{{"status", 503}, {"times", 4}}}}};
  Prepare(options, "[uploadsink]\nRetryCount = 6\n[upload]\nFTPUploadCheckTime = 300\n");
  // The review page's browser window comes to the front; closed, it leaves the bar active.
  ASSERT_EQ(Run("wait-for text JobReview.aspx?JobID=20417 - Browser\nclose\n"
                "wait-for text Your upload is not moving at the moment.\nclose\n"
                "wait-for text Your recording is still uploading.\nanswer no\n" +
                std::string(kSuccessAndExit)),
            0)
      << run.errors();
  EXPECT_GE(Find("COrvellDlg::ProgressFunc: ProgressFunc 0.000000 0.000000"), 0);
  EXPECT_GE(Find("COrvellDlg::OnClose: Your recording is still uploading.", true), 0);
  EXPECT_EQ(services->sinkFileText(std::string(kJob) + ".fbr"), LocalMovie());
  EXPECT_GE(Find("COrvellDlg::OnUploadLogComplete"), 0);
}

TEST_F(UploadRun, ClosingExchangesAfterTheLogBringNoProgressTextBack) {
  LocalServices::Options options;
  // Movie and log go by FTP; the sink refuses everything, so the size query of the diagnostic
  // copy's deletion waits between its retries.
  options.faults = {{"/uploadsink/UploadSink.aspx", {{{"status", 503}, {"times", 100000}}}}};
  Prepare(options, "[upload]\nHTTPPutFirst = false\nFTPUploadCheckTime = 300\n"
                   "[logging]\nRetryCountDiagLog = 2\nRetryDelayDiagLog = 1\n");
  ASSERT_EQ(Run("wait-for text JobReview.aspx?JobID=20417 - Browser\nclose\n" + std::string(kSuccessAndExit)), 0)
      << run.errors();
  const long logArrived = Find("COrvellDlg::UploadLogProc: Executed upload successfully:  ");
  ASSERT_GE(logArrived, 0);
  EXPECT_GT(Find("COrvellDlg::DeleteDiagLog: CHttpUploader get file size during delete of diagnostic log", true),
            logArrived);
  const auto messages = run.LogMessages();
  for (auto it = messages.begin() + logArrived; it != messages.end(); ++it)
    EXPECT_FALSE(it->starts_with("COrvellDlg::ProgressFunc")) << *it;
}

}  // namespace
