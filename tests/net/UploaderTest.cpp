// The chunked upload against the local service: bytes on the wire, result codes, retries and
// progress.

#include <gtest/gtest.h>

#include <filesystem>

#include "LocalServices.h"
#include "NetTestSupport.h"
#include "net/CHttpUploader.h"
#include "net/CHttpUploaderException.h"
#include "platform/system/MachineProfile.h"

namespace {

constexpr const char* kSink = "/uploadsink/UploadSink.aspx";

// One progress report, recorded with the fraction done and the attempt number.
struct Report {
  float fraction;
  int attempt;
};

class UploaderTest : public ::testing::Test {
protected:
  // Every report the uploader makes goes into reports. The delay defaults to 0 so that retries do
  // not wait.
  CHttpUploader Make(std::uint32_t retries = 2, std::uint32_t chunk = 131072, std::uint32_t delay = 0) {
    return CHttpUploader(services.httpUrl(kSink), retries, delay,
                         [this](float f, int a) { reports.push_back({f, a}); }, chunk);
  }
  std::vector<std::string> Targets() {
    std::vector<std::string> out;
    for (const auto& r : services.requestsTo(kSink)) out.push_back(r["target"]);
    return out;
  }

  testsupport::LocalServices services{[] {
    testsupport::LocalServices::Options o;
    o.startFtp = false;
    return o;
  }()};
  nettest::ScratchFolder scratch;
  std::vector<Report> reports;
};

// 300000 bytes in 131072-byte chunks give three requests of 131072, 131072 and 37856 bytes. The
// response is the descriptor of the last chunk: name, first-last byte and total.
TEST_F(UploaderTest, SendsAFileInChunksWithExactRequestsAndProgress) {
  const auto file = scratch.Write("20417.fbr", 300000);
  auto uploader = Make();
  ASSERT_EQ(uploader.Upload(file.string(), 0), 0u);

  nettest::ExpectSameBytes(services.sinkFileText("20417.fbr"), nettest::Pattern(300000));
  EXPECT_EQ(uploader.m_response, "20417.fbr;262144-299999;300000");
  const auto records = services.requestsTo(kSink);
  ASSERT_EQ(records.size(), 3u);
  const std::size_t lengths[] = {131072, 131072, 37856};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& r = records[i];
    // A null violation means the service found nothing wrong with the request's framing.
    EXPECT_TRUE(r["violation"].is_null()) << r.dump();
    EXPECT_EQ(r["method"], "POST");
    EXPECT_EQ(r["version"], "HTTP/1.0");
    EXPECT_EQ(r["target"], kSink);
    std::vector<std::string> names;
    for (const auto& [name, value] : r["headers"].items()) names.push_back(name);
    std::sort(names.begin(), names.end());
    // The request carries exactly these five headers and no others.
    EXPECT_EQ(names, (std::vector<std::string>{"Connection", "Content-Length", "Content-Type", "Host", "User-Agent"}));
    EXPECT_EQ(r["headers"]["User-Agent"], "Brindle CHttpUploadBase");
    // One kept connection serves every chunk.
    EXPECT_EQ(r["headers"]["Connection"], "Keep-Alive");
    // An equal remote port on every request shows the chunks shared one connection.
    EXPECT_EQ(r["remotePort"], records[0]["remotePort"]);
    // All chunks of one upload share the boundary.
    EXPECT_EQ(r["headers"]["Content-Type"], records[0]["headers"]["Content-Type"]);
    const std::string type = r["headers"]["Content-Type"];
    // The boundary is everything after the first '=' of the Content-Type.
    const std::string boundary = type.substr(type.find('=') + 1);
    // For i = 2 this gives "20417.fbr;262144-299999;300000".
    const std::string descriptor = "20417.fbr;" + std::to_string(i * 131072) + "-" +
                                   std::to_string(i * 131072 + lengths[i] - 1) + ";300000";
    // The body is the part header, which carries the descriptor as the filename, then the chunk,
    // then the closing boundary, so its size must equal the chunk length plus this framing.
    const std::size_t overhead = std::string("--" + boundary + "\r\nContent-Disposition: file; filename=\"" + descriptor +
                                             "\"\r\nContent-Type: application/octet-stream\r\n"
                                             "Content-Transfer-Encoding: binary\r\n\r\n\r\n--" + boundary + "--\r\n")
                                     .size();
    EXPECT_EQ(r["bodySize"], lengths[i] + overhead);
  }

  // Reset, one report before each step's attempt, one after each chunk.
  std::vector<float> afterChunks;
  // Reports made before an attempt repeat the previous fraction, so keeping only the changes
  // leaves the three chunk completions, the first about 0.436907.
  for (std::size_t i = 1; i < reports.size(); ++i)
    if (reports[i].fraction != reports[i - 1].fraction) afterChunks.push_back(reports[i].fraction);
  ASSERT_EQ(afterChunks.size(), 3u);
  EXPECT_NEAR(afterChunks[0], 131072.0 / 300000, 1e-6);
  EXPECT_NEAR(afterChunks[1], 262144.0 / 300000, 1e-6);
  EXPECT_EQ(afterChunks[2], 1.0f);
  EXPECT_EQ(reports.front().fraction, 0.0f);
}

// The ';' in the name is doubled in the descriptor, so ';' still separates its fields. The sink
// stores the file under its own name, and 1000 bytes fit in one 131072-byte chunk.
TEST_F(UploaderTest, SmallFileIsOneChunkAndSemicolonsAreDoubled) {
  const auto file = scratch.Write("a;b.fbr", 1000);
  auto uploader = Make();
  ASSERT_EQ(uploader.Upload(file.string(), 0), 0u);
  EXPECT_EQ(uploader.m_response, "a;;b.fbr;0-999;1000");
  EXPECT_EQ(services.requestsTo(kSink).size(), 1u);
  EXPECT_EQ(services.sinkFileText("a;b.fbr"), nettest::Pattern(1000));
}

// From offset 1000 with 2048-byte chunks, the sends are 1000-3047 and 3048-4999.
TEST_F(UploaderTest, StartOffsetSendsTheRestOnly) {
  const auto file = scratch.Write("rest.log", 5000);
  auto uploader = Make(2, 2048);
  ASSERT_EQ(uploader.Upload(file.string(), 1000), 0u);
  EXPECT_EQ(uploader.m_response, "rest.log;3048-4999;5000");
  EXPECT_EQ(services.requestsTo(kSink).size(), 2u);
}

// An empty name gives 1 and a missing file 4. An offset at or past the end gives 21, as does an
// empty file. Each of these fails before any request is made.
TEST_F(UploaderTest, LocalFailuresGiveTheirCodesWithoutTraffic) {
  const auto file = scratch.Write("x.fbr", 100);
  const auto empty = scratch.Write("empty.fbr", 0);
  auto uploader = Make();
  EXPECT_EQ(uploader.Upload("", 0), 1u);
  EXPECT_EQ(uploader.Upload((scratch.Path() / "missing.fbr").string(), 0), 4u);
  EXPECT_EQ(uploader.Upload(file.string(), 100), 21u);
  EXPECT_EQ(uploader.Upload(empty.string(), 0), 21u);
  std::uint32_t size = 7;
  EXPECT_EQ(uploader.QueryRemoteSize("", size), 1u);
  EXPECT_EQ(uploader.DeleteRemote("", 0), 1u);
  EXPECT_TRUE(services.requestsTo(kSink).empty());
}

// The fault has no count and lasts one request: the first send gets 503 and the retry succeeds.
// Attempts count from 0, so the last report carries 1.
TEST_F(UploaderTest, RetryableStatusIsTriedAgainThenSucceeds) {
  services.setFaults({{kSink, {{{"status", 503}}}}});
  const auto file = scratch.Write("retry.fbr", 1000);
  auto uploader = Make();
  ASSERT_EQ(uploader.Upload(file.string(), 0), 0u);
  EXPECT_EQ(services.requestsTo(kSink).size(), 2u);
  nettest::ExpectSameBytes(services.sinkFileText("retry.fbr"), nettest::Pattern(1000));
  EXPECT_EQ(reports.back().attempt, 1);
  EXPECT_EQ(reports.back().fraction, 1.0f);
}

TEST_F(UploaderTest, FinalFailuresOfTheSendStep) {
  struct Case {
    const char* what;
    nlohmann::json fault;
    std::uint32_t retries;
    unsigned code;
    std::size_t requests;
  };
  // A 403 ends after one request with 22. The lasting faults use up all retries + 1 attempts
  // before giving their codes, and with no retries the single attempt ends it.
  const Case cases[] = {
      {"403 ends at once", {{"status", 403}, {"times", 5}}, 2, 22u, 1},
      {"a wrong echo kept up", {{"wrongEcho", true}, {"times", 5}}, 2, 120u, 3},
      {"503 kept up", {{"status", 503}, {"times", 5}}, 2, 115u, 3},
      {"no retries: one attempt", {{"status", 503}}, 0, 115u, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Requests add up across cases, so each case counts only those made after this point.
    services.clearFaults();
    const auto before = services.requestsTo(kSink).size();
    services.setFaults({{kSink, {c.fault}}});
    const auto file = scratch.Write("fail.fbr", 10);
    auto uploader = Make(c.retries);
    EXPECT_EQ(uploader.Upload(file.string(), 0), c.code);
    EXPECT_EQ(services.requestsTo(kSink).size() - before, c.requests);
  }
}

// With nothing listening, both the upload and the size query give 112 and leave a non-zero last
// internet error.
TEST_F(UploaderTest, UnreachableSinkGives112) {
  const auto file = scratch.Write("x.fbr", 10);
  auto uploader = Make(1);
  services.stopService();
  EXPECT_EQ(uploader.Upload(file.string(), 0), 112u);
  EXPECT_NE(CHttpUploadBase::LastInternetError(), 0u);
  std::uint32_t size = 0;
  EXPECT_EQ(uploader.QueryRemoteSize("x.fbr", size), 112u);
}

TEST_F(UploaderTest, FileShorterThanItsSizeGives16) {
  const auto file = scratch.Write("short.fbr", 5000);
  // The file loses its tail after its size was taken: the first report comes before it is read.
  CHttpUploader uploader(services.httpUrl(kSink), 0, 0,
                         [&](float, int) { std::filesystem::resize_file(file, 100); }, 131072);
  // The read comes up short, so the upload ends with 16 before any request.
  EXPECT_EQ(uploader.Upload(file.string(), 0), 16u);
  EXPECT_TRUE(services.requestsTo(kSink).empty());
}

TEST_F(UploaderTest, SizeQueryAndDelete) {
  const auto file = scratch.Write("BL0000ABCD.log", 5120);
  // 1024-byte chunks send the 5120-byte file in five requests.
  auto uploader = Make(2, 1024);
  ASSERT_EQ(uploader.Upload(file.string(), 0), 0u);
  std::uint32_t size = 0;
  // The diagnostic copy is named by its local path; the sink keeps the file-name part.
  ASSERT_EQ(uploader.QueryRemoteSize(file.string(), size), 0u);
  EXPECT_EQ(size, 5120u);
  // After the delete, a size query by bare name finds 0.
  ASSERT_EQ(uploader.DeleteRemote(file.string(), size), 0u);
  ASSERT_EQ(uploader.QueryRemoteSize("BL0000ABCD.log", size), 0u);
  EXPECT_EQ(size, 0u);
}

TEST_F(UploaderTest, MalformedSizeRepliesGive20) {
  // Each reply lacks some part of the name;first-last;total form. It is rejected with 20, and the
  // size passed in keeps its 99.
  for (const char* reply : {"x.log;5120", "x.log;0-;5120", "x.log", "", "x.log;0-0"}) {
    SCOPED_TRACE(reply);
    services.setFaults({{kSink, {{{"body", reply}}}}});
    auto uploader = Make(0);
    std::uint32_t size = 99;
    EXPECT_EQ(uploader.QueryRemoteSize("x.log", size), 20u);
    EXPECT_EQ(size, 99u);
  }
}

TEST(SizeReplyTest, ParsesTheDescriptorForm) {
  struct Case {
    const char* reply;
    bool ok;
    std::uint32_t total;
  };
  // The total comes from the last field, and a trailing CR LF is allowed. The range values are not
  // checked against the total, so "0-0" with 5120 passes. A missing range end or start, a missing
  // total, a total above 4294967295 or a reply without ';' is rejected.
  const Case cases[] = {
      {"x.log;0-0;5120", true, 5120},   {"x.log;0-5119;5120\r\n", true, 5120}, {"a;;b.log;0-9;10", true, 10},
      {"x.log;5120", false, 0},             {"x.log;0-;5120", false, 0},
      {"x.log;-0;5120", false, 0},      {"x.log;0-0;", false, 0},             {"x.log;0-0;99999999999", false, 0},
      {"", false, 0},                   {"nosemicolon", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    std::uint32_t total = 0;
    EXPECT_EQ(CHttpUploader::ParseSizeReply(c.reply, total), c.ok);
    if (c.ok) {
      EXPECT_EQ(total, c.total);
    }
  }
}

TEST_F(UploaderTest, WaitReportsEverySecondOnTheProcessClock) {
  nettest::RunningClock clock;
  services.setFaults({{kSink, {{{"status", 503}}}}});
  const auto file = scratch.Write("wait.fbr", 10);
  // One retry and a 3-second delay: the single 503 makes the uploader wait before its second
  // attempt.
  auto uploader = Make(1, 131072, 3);
  ASSERT_EQ(uploader.Upload(file.string(), 0), 0u);
  // reset, open, connect, open request, send attempt 0, three seconds of waiting, send attempt 1,
  // after the chunk.
  ASSERT_EQ(reports.size(), 10u);
  // Each report made while waiting still carries the failed attempt 0.
  for (int i : {5, 6, 7}) EXPECT_EQ(reports[static_cast<size_t>(i)].attempt, 0) << i;
  EXPECT_EQ(reports[8].attempt, 1);
}

TEST(UploaderUrlTest, UnparsableUrlThrows) {
  // The constructor rejects an empty text, text that is not a URL, a URL with no host, a scheme
  // other than http, and a port above 65535. The message is the fixed prefix followed by the URL
  // as given.
  for (const char* url : {"", "not a url", "http://", "ftp://host/x", "http://host:99999/x"}) {
    SCOPED_TRACE(url);
    try {
      CHttpUploader uploader(url, 1, 1, {}, 1);
      ADD_FAILURE() << "no exception";
    } catch (const CHttpUploaderException& e) {
      EXPECT_EQ(e.m_strMessage, std::string("Failed to parse URL: ") + url);
    }
  }
}

TEST_F(UploaderTest, HostMapSendsServiceHostsToTheLocalService) {
  // The machine profile maps the service's host name to the local HTTP port while machine is in
  // scope.
  platform::ScopedMachine machine(platform::MachineProfile::fromJson(
      {{"hosts", {{"videos.brindle.example", "127.0.0.1:" + std::to_string(services.httpPort())}}}}, "test"));
  const auto file = scratch.Write("mapped.fbr", 10);
  CHttpUploader uploader("http://videos.brindle.example/uploadsink/UploadSink.aspx", 0, 0, {}, 131072);
  ASSERT_EQ(uploader.Upload(file.string(), 0), 0u);
  const auto records = services.requestsTo(kSink);
  ASSERT_EQ(records.size(), 1u);
  // The request goes to the mapped address, but the Host header keeps the name from the URL.
  EXPECT_EQ(records[0]["headers"]["Host"], "videos.brindle.example");
}

}  // namespace
