// The request controller: request types, GET, PUT and the resumable FTP upload against the local
// service and FTP server.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "LocalServices.h"
#include "NetTestSupport.h"
#include "net/FtpResumeUpload.h"
#include "net/HTTPRequestController.h"

namespace {

using Opt = std::optional<std::string>;

// One call of the progress handler: the percentage and the trial number it was given.
struct Progress {
  float percent;
  int trial;
};

// One request in the callers' calling order.
std::string Request(const std::string& url, Opt user = {}, Opt password = {}, Opt file = {},
                const std::filesystem::path& folder = {}, ProgressHandler handler = {},
                FtpUploadSettings ftp = {"RawFiles", 5, 3, 0}, PageLimits limits = {}) {
  // Each call sets libcurl up and tears it down around its own easy handle, and frees the handle
  // before curl_global_cleanup, so no call shares connection state with another.
  curl_global_init(CURL_GLOBAL_ALL);
  std::string result;
  {
    HTTPRequestController hrc;
    hrc.m_curl = curl_easy_init();
    if (!folder.empty()) hrc.m_localFolder = folder.string();
    hrc.m_ftp = ftp;
    hrc.m_limits = limits;
    // SetURL chooses the request type from the URL and from which of user, password and file are
    // given; Execute then acts on that type.
    hrc.SetURL(url, user, password, file, std::move(handler));
    result = hrc.Execute();
    curl_easy_cleanup(hrc.m_curl);
  }
  curl_global_cleanup();
  return result;
}

TEST(RequestTypeTest, ChosenFromWhatIsGiven) {
  struct Case {
    const char* url;
    Opt user, password, file;
    int type;
  };
  // Type 1 for an http URL unless both user and file are given, then 2, even as empty strings;
  // type 4 for a non-http URL with user and file, whatever the password; otherwise 0. "xhttpx"
  // counts as http, so "http" anywhere in the URL is enough.
  const Case cases[] = {
      {"http://h/p", {}, {}, {}, 1},       {"http://h/p", "u", "p", {}, 1},  {"http://h/p", {}, "p", "f", 1},
      {"http://h/p", "u", {}, "f", 2},     {"http://h/p", "", "", "", 2},    {"ftp.host", "u", "p", "f", 4},
      {"ftp.host", "u", {}, "f", 4},       {"ftp.host", {}, "p", "f", 0},    {"ftp.host", "u", "p", {}, 0},
      {"xhttpx", "u", "p", {}, 1},
  };
  for (const auto& c : cases) {
    HTTPRequestController hrc;
    hrc.SetURL(c.url, c.user, c.password, c.file);
    EXPECT_EQ(hrc.m_requestType, c.type) << c.url;
    // For a plain request the given user, password and file are dropped, so the request carries
    // none of them.
    if (c.type == 1) {
      EXPECT_TRUE(hrc.m_user.empty() && hrc.m_password.empty() && hrc.m_fileName.empty());
    }
  }
  nettest::LogCapture log;
  // Executing type 0 returns an error string instead of throwing, and SetURL and Execute both log
  // their inputs.
  EXPECT_EQ(Request("ftp.host"), "Error: Unknown request type");
  EXPECT_TRUE(log.Contains("HTTPRequestController::SetURL: url=ftp.host user= fname="));
  EXPECT_TRUE(log.Contains("HTTPRequestController::Execute: m_requestType=0"));
}

class ControllerTest : public ::testing::Test {
protected:
  testsupport::LocalServices::Options options;
  std::unique_ptr<testsupport::LocalServices> services;
  nettest::ScratchFolder scratch;
  std::vector<Progress> progress;
  // Appends every progress callback, so tests can check the last report and each trial's
  // announcement.
  ProgressHandler Recorder() {
    return [this](float p, int t) { progress.push_back({p, t}); };
  }
  // Options must be set before Start, because the services read them once when constructed.
  void Start() { services = std::make_unique<testsupport::LocalServices>(options); }
};

TEST_F(ControllerTest, GetReturnsThePageWhateverItsStatus) {
  options.startFtp = false;
  Start();
  nettest::LogCapture log;
  // A GET returns the page's body even under a 404; only a transport failure, as after
  // stopService, gives the error string.
  EXPECT_EQ(Request(services->httpUrl("/getsrversion.aspx")), "1,8,0,206");
  EXPECT_TRUE(log.Contains("HTTPRequestController::ProcessHTTPRequest: HTTP GET result: No error"));
  services->setFaults({{"/GetTask.aspx", {{{"status", 404}, {"body", "not here"}}}}});
  EXPECT_EQ(Request(services->httpUrl("/GetTask.aspx")), "not here");
  std::string result;
  // The static overload both fills result and returns the same text.
  EXPECT_EQ(HTTPRequestController::Execute(services->httpUrl("/GetNetworkInfo.aspx"), result), "127.0.0.1\r\n");
  EXPECT_EQ(result, "127.0.0.1\r\n");
  services->stopService();
  EXPECT_EQ(Request(services->httpUrl("/getsrversion.aspx")), "Error: HTTP easy perform failed!");
}

TEST_F(ControllerTest, PagesCutShortTooLongOrSilentAreFailures) {
  options.startFtp = false;
  Start();
  // These limits allow at most 1000 bytes of reply, as the expected log line states; one byte more
  // is refused, and a connection dropped after 10 of 20 body bytes or a 4-second silence fail as
  // transport errors.
  const PageLimits limits{15, 1, 1000};
  struct Case {
    const char* name;
    nlohmann::json fault;
    std::string result;
  } cases[] = {
      {"at the limit", {{"body", std::string(1000, 'a')}}, std::string(1000, 'a')},
      {"one byte beyond", {{"body", std::string(1001, 'b')}}, "Error: reply too long"},
      {"cut short", {{"body", "0123456789abcdefghij"}, {"dropAfter", 10}}, "Error: HTTP easy perform failed!"},
      {"no answer", {{"delayMs", 4000}}, "Error: HTTP easy perform failed!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nettest::LogCapture log;
    services->setFaults({{"/GetTask.aspx", {c.fault}}});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Request(services->httpUrl("/GetTask.aspx"), {}, {}, {}, {}, {}, {"RawFiles", 5, 3, 0}, limits), c.result);
    // Every case must end within 3.5 s, so the silent page is given up on by the limits rather
    // than waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3500));
    const bool tooLong = c.result == "Error: reply too long";
    EXPECT_EQ(log.Contains("HTTPRequestController::ProcessHTTPRequest: Error: reply of 1001 bytes is longer than the "
                           "1000 bytes a page may have; dropped"),
              tooLong);
    // No line may hold ten b's, so a refused reply is logged by its size and never quoted.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.find("bbbbbbbbbb"), std::string::npos) << line;
  }
  // Quoted in a log line, a reply shows its first 4 KiB and its size.
  EXPECT_EQ(LogQuote(std::string(4096, 'x')), std::string(4096, 'x'));
  // 4097 bytes show as the first 4096 followed by the size in brackets.
  EXPECT_EQ(LogQuote(std::string(4097, 'x')), std::string(4096, 'x') + " ... [4097 bytes]");
}

TEST_F(ControllerTest, PutSendsTheFileAndRefusalsAreFailures) {
  options.startFtp = false;
  Start();
  scratch.Write("20417.log", 70000);
  const std::string url = services->httpUrl("/Uploads");
  // A successful PUT returns "", stores the file under its name, and reports 100 percent as its
  // last progress, on trial 0.
  EXPECT_EQ(Request(url, "uploader", "k71mvtqe5", "20417.log", scratch.Path(), Recorder()), "");
  nettest::ExpectSameBytes(nettest::ReadFile(services->putFile("20417.log")), nettest::Pattern(70000));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().percent, 100.0f);
  EXPECT_EQ(progress.back().trial, 0);

  const auto before = services->requests().size();
  // An empty password or a missing file returns "" without sending any request, as the unchanged
  // count shows, so "" alone does not prove the file arrived.
  EXPECT_EQ(Request(url, "uploader", "", "20417.log", scratch.Path()), "");
  EXPECT_EQ(Request(url, "uploader", "k71mvtqe5", "missing.log", scratch.Path()), "");
  EXPECT_EQ(services->requests().size(), before);

  // A refused password comes back as an error naming status 401.
  EXPECT_EQ(Request(url, "uploader", "wrong", "20417.log", scratch.Path()), "Error: HTTP PUT answered with status 401");
}

TEST_F(ControllerTest, FtpUploadArrivesWhole) {
  Start();
  scratch.Write("20417.fbr", 300000);
  nettest::LogCapture log;
  // The file lands in the RawFiles folder under the FTP root and must match the pattern byte for
  // byte.
  EXPECT_EQ(Request(services->ftpHost(), "uploader", "k71mvtqe5", "20417.fbr", scratch.Path(), Recorder()), "");
  nettest::ExpectSameBytes(nettest::ReadFile(services->ftpRoot() / "RawFiles" / "20417.fbr"), nettest::Pattern(300000));
  EXPECT_TRUE(log.Contains("HTTPRequestController::ProcessFTPResumeRequest: FTP Upload completed."));
  EXPECT_EQ(progress.back().percent, 100.0f);

  // An empty file is no upload, however willingly the server would take it.
  scratch.Write("20417.log", 0);
  // A 0-byte file fails before any transfer, so no remote file is created.
  EXPECT_EQ(Request(services->ftpHost(), "uploader", "k71mvtqe5", "20417.log", scratch.Path()), "FTP Upload failed.");
  EXPECT_TRUE(log.Contains("upload: the local file is empty: nothing uploaded."));
  EXPECT_FALSE(std::filesystem::exists(services->ftpRoot() / "RawFiles" / "20417.log"));
}

TEST_F(ControllerTest, FtpUploadCutMidTransferResumesFromTheServersSize) {
  // The server cuts each of the first two uploads after 100000 bytes, so the third trial is the
  // one that completes.
  options.ftpDropAfter = 100000;
  options.ftpDropUploads = 2;  // the first trial and the first resume are both cut
  Start();
  scratch.Write("cut.fbr", 300000);
  // An older copy of that name on the server is written over by the first trial.
  std::filesystem::create_directories(services->ftpRoot() / "RawFiles");
  // If the first trial appended rather than replaced, these leftover bytes would break the byte
  // comparison below.
  std::ofstream(services->ftpRoot() / "RawFiles" / "cut.fbr") << "old contents";
  EXPECT_EQ(Request(services->ftpHost(), "uploader", "k71mvtqe5", "cut.fbr", scratch.Path(), Recorder(),
                {"RawFiles", 5, 3, 0}),
            "");
  nettest::ExpectSameBytes(nettest::ReadFile(services->ftpRoot() / "RawFiles" / "cut.fbr"), nettest::Pattern(300000));
  // Each new trial is announced with -1, and its percentages go on from what the server held.
  std::vector<std::size_t> announcements;
  // A report of -1 marks the start of each new trial; two cuts give exactly two, for trials 1 and
  // 2.
  for (std::size_t i = 0; i < progress.size(); ++i)
    if (progress[i].percent == -1.0f) announcements.push_back(i);
  ASSERT_EQ(announcements.size(), 2u);
  EXPECT_EQ(progress[announcements[0]].trial, 1);
  EXPECT_EQ(progress[announcements[1]].trial, 2);
  const auto& firstOfResume = progress[announcements[0] + 1];
  EXPECT_EQ(firstOfResume.trial, 1);
  // The first report of the resume must exceed 33.3 percent, the 100000 of 300000 bytes already on
  // the server, which shows the resume starts from the server's size and not from zero.
  EXPECT_GT(firstOfResume.percent, 100000 * 100.0f / 300000);
  EXPECT_EQ(progress.back().percent, 100.0f);
  EXPECT_EQ(progress.back().trial, 2);
}

TEST_F(ControllerTest, FtpSizeQueryFailingOnEveryTrial) {
  // The first upload is cut after 1000 bytes and SIZE queries are refused, so no retry can learn
  // what the server holds; the test expects two failed queries and then the whole upload failing.
  options.ftpDropAfter = 1000;
  options.ftpDropUploads = 1;
  options.ftpRefuseSize = true;
  Start();
  scratch.Write("size.fbr", 300000);
  nettest::LogCapture log;
  EXPECT_EQ(Request(services->ftpHost(), "uploader", "k71mvtqe5", "size.fbr", scratch.Path(), {}, {"RawFiles", 5, 3, 0}),
            "FTP Upload failed.");
  int failedQueries = 0;
  // Counts exact matches of the short line; the longer variant with a reason after the colon is
  // checked separately by Find.
  for (const auto& line : log.Lines()) failedQueries += line == "upload: curl_easy_perform failed.";
  EXPECT_EQ(failedQueries, 2);
  EXPECT_GE(log.Find("upload: curl_easy_perform failed: "), 0);
  EXPECT_TRUE(log.Contains("HTTPRequestController::ProcessFTPResumeRequest: FTP Upload failed."));
}

TEST_F(ControllerTest, FtpWithNoTriesPerformsNothing) {
  Start();
  const auto file = scratch.Write("none.fbr", 10);
  CURL* handle = curl_easy_init();
  const std::string remote = "ftp://uploader:k71mvtqe5@" + services->ftpHost() + "/RawFiles/none.fbr";
  // A tries count of 0 and a missing local file both return 0, and neither leaves a file on the
  // server.
  EXPECT_EQ(upload(handle, remote, file.string(), 5, 0, {}, 0), 0);
  EXPECT_EQ(upload(handle, remote, (scratch.Path() / "missing").string(), 5, 3, {}, 0), 0);
  curl_easy_cleanup(handle);
  EXPECT_FALSE(std::filesystem::exists(services->ftpRoot() / "RawFiles" / "none.fbr"));
}

}  // namespace
