// brindle-service end to end: each test starts the service (and, where needed, the FTP server)
// through LocalServices and talks to it over HTTP as the tester's program would.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "HttpTestClient.h"
#include "tests/support/LocalServices.h"

using namespace servicetest;
using testsupport::LocalServices;

namespace {

constexpr const char* kSink = "/uploadsink/UploadSink.aspx";

HttpRequest request(std::string method, std::string url, std::string body = {}) {
  HttpRequest r;
  r.method = std::move(method);
  r.url = std::move(url);
  r.body = std::move(body);
  return r;
}

HttpReply get(const std::string& url) { return perform(request("GET", url)); }

LocalServices::Options serviceOnly() {
  LocalServices::Options options;
  options.startFtp = false;
  return options;
}

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(generator() & 0xff);
  return bytes;
}

// Sends `file` to the sink in chunks as the chunked uploader does; every chunk must be echoed.
void uploadInChunks(const std::string& sinkUrl, const std::string& name, const std::string& file,
                    std::size_t chunkSize) {
  for (std::size_t first = 0; first < file.size(); first += chunkSize) {
    const auto length = std::min(chunkSize, file.size() - first);
    const auto descriptor = name + ";" + std::to_string(first) + "-" +
                            std::to_string(first + length - 1) + ";" + std::to_string(file.size());
    const auto reply = postToSink(sinkUrl, descriptor, file.substr(first, length));
    ASSERT_EQ(reply.curlCode, 0);
    ASSERT_EQ(reply.status, 200) << reply.body;
    ASSERT_EQ(reply.body, descriptor);
  }
}

TEST(BrindleService, PagesOfTheWebHostAndTheJobCheckServer) {
  LocalServices services(serviceOnly());
  struct Case {
    std::string path;
    long status;
    std::string body;  // expected text, or a part of it when `partial`
    bool partial;
  };
  const Case cases[] = {
      {"/ConnectionTest.htm", 200, "ConnectionIsOk", true},
      {"/uploadsink/connectiontest.aspx", 200, "ConnectionIsOk", false},
      {"/GetTask.aspx?'somebody@example.com'", 200, "<job>20417</job><tsk>You are", true},
      {"/GetTask.aspx?''", 200, "<job></job><tsk></tsk><url></url>", false},
      {"/getsrversion.aspx", 200, "1,8,0,206", false},
      {"/GetNetworkInfo.aspx", 200, "127.0.0.1\r\n", false},
      {"/JobRecorded.aspx?JobID=20417", 200, "20417", true},
      {"/JobUploaded.aspx?JobID=20417", 200, "20417", true},
      {"/JobReview.aspx?JobID=20417", 200, "Review of job 20417", true},
      {"/JobUploaded.aspx", 400, "JobID is missing", true},
      {"/cgi-bin/check_job.cgi?jobnum=20417", 200, "success", false},
      {"/cgi-bin/start.pl?jnum=AB1234", 200, "OK", false},
      {"/cgi-bin/stop.pl?jobnum=1", 400, "jnum is missing", true},
      {"/NoSuchPage.aspx", 404, "404 Not Found: no such endpoint\r\n", false},
  };
  for (const auto& c : cases) {
    const auto reply = get(services.httpUrl(c.path));
    ASSERT_EQ(reply.curlCode, 0) << c.path;
    EXPECT_EQ(reply.status, c.status) << c.path;
    if (c.partial) {
      EXPECT_NE(reply.body.find(c.body), std::string::npos) << c.path << ": " << reply.body;
    } else {
      EXPECT_EQ(reply.body, c.body) << c.path;
    }
  }

  const auto records = services.requests();
  ASSERT_EQ(records.size(), std::size(cases));
  EXPECT_EQ(records[0]["method"], "GET");
  EXPECT_EQ(records[0]["target"], "/ConnectionTest.htm");
  EXPECT_EQ(records[0]["status"], 200);
  EXPECT_TRUE(records[0]["violation"].is_null());
  EXPECT_EQ(records[2]["target"], "/GetTask.aspx?'somebody@example.com'");
  EXPECT_EQ(records[9]["violation"], "JobID is missing");
  EXPECT_EQ(records.back()["status"], 404);
  EXPECT_EQ(records.back()["violation"], "no such endpoint");
  EXPECT_TRUE(std::filesystem::exists(services.serviceRoot() / "requests.jsonl"));
}

TEST(BrindleService, JobsVersionAndCheckAnswerComeFromTheOptions) {
  auto options = serviceOnly();
  options.jobs = {{"t@example.com", {{"job", "555"}, {"task", "Find it"}, {"url", "http://s.example/"},
                                     {"httpUrl", "http://v.example/Uploads"}}}};
  options.version = "1.8.0.207\r\n";
  options.checkJobAnswer = "failed";
  LocalServices services(options);
  EXPECT_EQ(services.get("/GetTask.aspx?'T@example.com'").second,
            "<job>555</job><tsk>Find it</tsk><url>http://s.example/</url>"
            "<httpUrl>http://v.example/Uploads</httpUrl>");
  EXPECT_EQ(services.get("/GetTask.aspx?'other@example.com'").second,
            "<job></job><tsk></tsk><url></url>");
  EXPECT_EQ(services.get("/getsrversion.aspx").second, "1.8.0.207\r\n");
  EXPECT_EQ(services.get("/cgi-bin/check_job.cgi?jobnum=555").second, "failed");
}

TEST(BrindleService, TestSitePagesCarryTheHeaderBandAndMoveOnByThemselvesWhenAsked) {
  const std::regex band(R"(header\{background:#2A7AE2;height:(\d+)px;width:100%)");
  const std::regex refresh(R"re(<meta http-equiv="refresh" content="(\d+);url=([^"]+)">)re");
  for (const int advance : {0, 3}) {
    SCOPED_TRACE("advance " + std::to_string(advance));
    auto options = serviceOnly();
    if (advance > 0) options.serviceArguments = {"--site-advance", std::to_string(advance)};
    LocalServices services(options);
    // Follow the pages from the job's address; with the advance they come round to the first again.
    std::string path = "";
    std::set<std::string> seen;
    for (int step = 0; step < 8; ++step) {
      const auto reply = get(services.httpUrl("/testsite/" + path));
      ASSERT_EQ(reply.status, 200) << path;
      std::smatch m;
      ASSERT_TRUE(std::regex_search(reply.body, m, band)) << reply.body;
      EXPECT_GE(std::stoi(m[1]), 60);
      EXPECT_NE(reply.body.find("<body><header>"), std::string::npos);
      seen.insert(path.empty() ? "index.html" : path);
      if (!std::regex_search(reply.body, m, refresh)) {
        EXPECT_EQ(advance, 0) << path;
        break;
      }
      EXPECT_EQ(std::stoi(m[1]), advance);
      path = m[2];
      if (path == "index.html") break;
    }
    EXPECT_EQ(seen.size(), advance > 0 ? 5u : 1u);
    EXPECT_EQ(get(services.httpUrl("/testsite/nothing.html")).status, 404);
  }
}

TEST(BrindleService, ChunkedUploadReassemblesByteForByteThenSizeAndDeleteAnswer) {
  LocalServices services(serviceOnly());
  const auto sink = services.httpUrl(kSink);
  // The bytes include what looks like the closing boundary, so only the lengths may delimit data.
  auto file = randomBytes(300000, 1);
  file.replace(131000, 26, "\r\n------------------5EED--");
  uploadInChunks(sink, "20417.fbr", file, 131072);
  EXPECT_EQ(services.sinkFileText("20417.fbr"), file);

  const auto size = postToSink(sink, "20417.fbr;0-0;0", "");
  EXPECT_EQ(size.status, 200);
  EXPECT_EQ(size.body, "20417.fbr;0-299999;300000");
  const auto none = postToSink(sink, "nothing.log;0-0;0", "");
  EXPECT_EQ(none.body, "nothing.log;0-0;0");

  // The diagnostic copy is named by its local path in size queries and deletes.
  uploadInChunks(sink, "BL0a1b2c3d.log", "log text", 1024);
  const auto path = std::string(R"(C:\Users\t\Documents\Brindle\BL0a1b2c3d.log)");
  EXPECT_EQ(postToSink(sink, path + ";0-0;0", "").body, "BL0a1b2c3d.log;0-7;8");
  const auto wrongSize = postToSink(sink, path + ";1-0;7", "");
  EXPECT_EQ(wrongSize.status, 400);
  EXPECT_TRUE(std::filesystem::exists(services.sinkFile("BL0a1b2c3d.log")));
  const auto deleted = postToSink(sink, path + ";1-0;8", "");
  EXPECT_EQ(deleted.status, 200);
  EXPECT_EQ(deleted.body, path + ";1-0;8");
  EXPECT_FALSE(std::filesystem::exists(services.sinkFile("BL0a1b2c3d.log")));

  for (const auto& record : services.requestsTo(kSink)) {
    if (record["status"] == 200) {
      EXPECT_TRUE(record["violation"].is_null()) << record.dump();
    }
    EXPECT_EQ(record["version"], "HTTP/1.0");
  }
}

TEST(BrindleService, ANewUploadUnderAnOldNameReplacesItWithoutAStaleTail) {
  LocalServices services(serviceOnly());
  const auto sink = services.httpUrl(kSink);
  uploadInChunks(sink, "BL00000001.log", std::string(5000, 'a'), 1000);
  uploadInChunks(sink, "BL00000001.log", std::string(1500, 'b'), 1000);
  EXPECT_EQ(services.sinkFileText("BL00000001.log"), std::string(1500, 'b'));
}

TEST(BrindleService, ChunksLargerThanTheReceivingBufferArriveByteForByte) {
  LocalServices services(serviceOnly());
  // What looks like the closing line lies across the edge of the service's 256 KiB buffer, in
  // the middle and at the very end of a chunk's data.
  auto file = randomBytes(900000, 6);
  const std::string lookalike = "\r\n------------------5EED--\r\n";
  for (const std::size_t at : {std::size_t{262144 - 10}, std::size_t{450000 + 262144 - 30}, 450000 - lookalike.size(),
                               900000 - lookalike.size()})
    file.replace(at, lookalike.size(), lookalike);
  // The first chunk begins the file, the second is written in at its offset.
  uploadInChunks(services.httpUrl(kSink), "big.fbr", file, 450000);
  EXPECT_EQ(services.sinkFileText("big.fbr"), file);
}

TEST(BrindleService, CutOffOrBrokenBodiesLeaveStoredFilesAsTheyWere) {
  LocalServices services(serviceOnly());
  const auto sink = services.httpUrl(kSink);
  const auto file = randomBytes(3000, 7);
  for (const char* range : {"0-999", "1000-1999"}) {
    const auto first = static_cast<std::size_t>(std::stoul(range));
    const auto reply = postToSink(sink, std::string("held.fbr;") + range + ";3000", file.substr(first, 1000));
    ASSERT_EQ(reply.status, 200) << reply.body;
  }
  const std::string boundary = "----------------5EED";
  const auto sinkRequest = [&](const std::string& descriptor, const std::string& body) {
    return "POST /uploadsink/UploadSink.aspx HTTP/1.0\r\nUser-Agent: Brindle CHttpUploadBase\r\n"
           "Content-Type: multipart/form-data; boundary=" + boundary + "\r\nContent-Length: " +
           std::to_string(sinkBody(boundary, descriptor, std::string(1000, 'x')).size()) + "\r\n\r\n" + body;
  };
  const auto cut = [&](const std::string& descriptor) {
    const auto body = sinkBody(boundary, descriptor, std::string(1000, 'x'));
    return sinkRequest(descriptor, body.substr(0, body.size() - 600));
  };
  auto brokenClosing = sinkBody(boundary, "held.fbr;2000-2999;3000", std::string(1000, 'x'));
  brokenClosing[brokenClosing.size() - 4] = '+';
  const std::string put =
      "PUT /Uploads/cut.fbr HTTP/1.1\r\nHost: x\r\nAuthorization: Basic dXBsb2FkZXI6azcxbXZ0cWU1\r\n"
      "Content-Length: 5000\r\n\r\n" + std::string(3000, 'x');
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"next chunk cut off", cut("held.fbr;2000-2999;3000")},
      {"chunk that would begin the file anew, cut off", cut("held.fbr;0-999;3000")},
      {"first chunk of a new file, cut off", cut("fresh.fbr;0-999;1000")},
      {"next chunk with a broken closing line", sinkRequest("held.fbr;2000-2999;3000", brokenClosing)},
      {"PUT cut off", put},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sendRaw(services.httpPort(), c.bytes, true);
    EXPECT_EQ(services.sinkFileText("held.fbr"), file.substr(0, 2000));
    EXPECT_EQ(postToSink(sink, "held.fbr;0-0;0", "").body, "held.fbr;0-1999;2000");
    EXPECT_FALSE(std::filesystem::exists(services.sinkFile("fresh.fbr")));
    EXPECT_FALSE(std::filesystem::exists(services.putFile("cut.fbr")));
    // Nothing is left on its way to disk.
    EXPECT_TRUE(std::filesystem::is_empty(services.serviceRoot() / "incoming"));
  }
  // A whole chunk answered with an injected failure is not kept either; sent again, it is.
  services.setFaults({{kSink, {{{"status", 503}}}}});
  EXPECT_EQ(postToSink(sink, "held.fbr;2000-2999;3000", file.substr(2000)).status, 503);
  EXPECT_EQ(services.sinkFileText("held.fbr"), file.substr(0, 2000));
  EXPECT_EQ(postToSink(sink, "held.fbr;2000-2999;3000", file.substr(2000)).status, 200);
  EXPECT_EQ(services.sinkFileText("held.fbr"), file);
}

TEST(BrindleService, RejectedRequestsGetAReasonAndLeaveStoredFilesAlone) {
  LocalServices services(serviceOnly());
  const auto sink = services.httpUrl(kSink);
  uploadInChunks(sink, "keep.fbr", "original", 100);

  auto http11 = request("POST", sink, sinkBody("----------------5EED", "keep.fbr;0-3;4", "XXXX"));
  http11.headers = {"User-Agent: Brindle CHttpUploadBase",
                    "Content-Type: multipart/form-data; boundary=----------------5EED"};
  HttpRequest agent = http11;
  agent.http10 = true;
  agent.headers[0] = "User-Agent: Mozilla/4.0";
  const HttpReply replies[] = {
      perform(http11),
      perform(agent),
      postToSink(sink, "keep.fbr;0-4;4", "XXXX"),     // range past the total
      postToSink(sink, "keep.fbr;0-3;4", "XXXXX"),    // data longer than the range
      postToSink(sink, "../keep.fbr;0-3;4", "XXXX"),  // path
      postToSink(sink, "keep.fbr;0-0;0", "X"),        // size query with data
      postToSink(sink, "keep.fbr;0-3;4", "XXXX", "----------------05EED"),
      get(sink),
  };
  for (const auto& reply : replies) {
    EXPECT_EQ(reply.status, 400) << reply.body;
    EXPECT_EQ(reply.body.rfind("400 Bad Request: ", 0), 0u) << reply.body;
  }
  EXPECT_EQ(services.sinkFileText("keep.fbr"), "original");

  const auto records = services.requestsTo(kSink);
  ASSERT_GE(records.size(), std::size(replies));
  for (std::size_t i = records.size() - std::size(replies); i < records.size(); ++i) {
    EXPECT_EQ(records[i]["status"], 400);
    EXPECT_TRUE(records[i]["violation"].is_string()) << records[i].dump();
  }
}

TEST(BrindleService, MalformedRequestsAndOversizedBodiesNeverTakeTheServiceDown) {
  auto options = serviceOnly();
  options.serviceArguments = {"--max-body", "1000"};
  LocalServices services(options);
  const char* garbage[] = {
      "GARBAGE\r\n\r\n",
      "\x01\x02\x03\r\n\r\n",
      "GET /\xff\xfe HTTP/1.0\r\n\r\n",
  };
  for (const char* bytes : garbage) {
    const auto answer = sendRaw(services.httpPort(), bytes);
    EXPECT_EQ(answer.substr(0, 10), "HTTP/1.1 4") << bytes;
    EXPECT_NE(answer.find(": "), std::string::npos) << answer;
  }
  // A body that ends early: the connection closes; nothing may be kept.
  sendRaw(services.httpPort(),
          "POST /uploadsink/Logger.aspx?type=1001 HTTP/1.0\r\nContent-Length: 10\r\n\r\nshort", true);
  EXPECT_EQ(services.messages().size(), 0u);
  const auto big = postToSink(services.httpUrl(kSink), "big.fbr;0-1999;2000", std::string(2000, 'x'));
  EXPECT_EQ(big.status, 413);
  EXPECT_FALSE(std::filesystem::exists(services.sinkFile("big.fbr")));
  EXPECT_EQ(services.get("/ConnectionTest.htm").first, 200);
  EXPECT_EQ(services.requestsTo(kSink).back()["status"], 413);
}

TEST(BrindleService, PutNeedsTheAccountAndRefusesPathsOutsideTheFolder) {
  LocalServices services(serviceOnly());
  const auto movie = randomBytes(5000, 2);
  auto put = request("PUT", services.httpUrl("/Uploads/20417.fbr"), movie);
  EXPECT_EQ(perform(put).status, 401);
  put.userPassword = "uploader:wrong";
  EXPECT_EQ(perform(put).status, 401);
  put.userPassword = "uploader:k71mvtqe5";
  EXPECT_EQ(perform(put).status, 201);
  std::ifstream stored(services.putFile("20417.fbr"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), movie);

  for (const char* path : {"/Uploads/../escape.fbr", "/Uploads/..%2Fescape.fbr", "/Uploads/a%5Cb",
                           "/Uploads/.."}) {
    put.url = services.httpUrl(path);
    put.pathAsIs = true;
    const auto reply = perform(put);
    EXPECT_GE(reply.status, 400) << path;
    EXPECT_LT(reply.status, 500) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(services.serviceRoot() / "escape.fbr"));
}

TEST(BrindleService, LoggingPageKeepsEveryMessage) {
  LocalServices services(serviceOnly());
  const auto logger = services.httpUrl("/uploadsink/Logger.aspx");
  auto post = request("POST", logger + "?type=1001", "<SystemProfile/>");
  post.http10 = true;
  post.headers = {"Content-Type:"};
  EXPECT_EQ(perform(post).status, 200);
  EXPECT_EQ(get(logger + "?type=2001&msg=short").status, 200);
  EXPECT_EQ(perform(request("POST", logger + "?type=2002")).status, 400);
  EXPECT_EQ(perform(request("POST", logger, "x")).status, 400);

  const auto messages = services.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["type"], "1001");
  EXPECT_EQ(messages[0]["text"], "<SystemProfile/>");
  EXPECT_EQ(messages[1]["text"], "short");
  EXPECT_TRUE(std::filesystem::exists(services.serviceRoot() / "logger" /
                                      messages[0]["file"].get<std::string>()));
}

TEST(BrindleService, InjectedStatusesEchoesAndDelaysAreAnsweredInOrder) {
  LocalServices services(serviceOnly());
  const auto sink = services.httpUrl(kSink);
  services.setFaults({{kSink,
                       {{{"status", 503}, {"times", 2}},
                        {{"wrongEcho", true}},
                        {{"status", 200}, {"body", "x.log;5120"}},
                        {{"delayMs", 150}}}}});
  const auto descriptor = std::string("f.fbr;0-3;4");
  EXPECT_EQ(postToSink(sink, descriptor, "abcd").status, 503);
  EXPECT_EQ(postToSink(sink, descriptor, "abcd").status, 503);
  EXPECT_FALSE(std::filesystem::exists(services.sinkFile("f.fbr"))) << "a status answer stores nothing";
  const auto wrong = postToSink(sink, descriptor, "abcd");
  EXPECT_EQ(wrong.status, 200);
  EXPECT_NE(wrong.body, descriptor);
  EXPECT_EQ(postToSink(sink, "f.fbr;0-0;0", "").body, "x.log;5120");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(postToSink(sink, descriptor, "abcd").body, descriptor);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_EQ(postToSink(sink, descriptor, "abcd").body, descriptor);

  const auto records = services.requestsTo(kSink);
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0]["fault"], "status 503");
  EXPECT_EQ(records[2]["fault"], "wrong echo");
  EXPECT_EQ(records[4]["fault"], "delay 150 ms");
  EXPECT_TRUE(records[5]["fault"].is_null());
  // A violation is still reported while a fault is pending.
  services.setFaults({{kSink, {{{"status", 500}}}}});
  EXPECT_EQ(postToSink(sink, "f.fbr;0-9;4", "abcd").status, 400);
}

TEST(BrindleService, DroppedAnswerEndsTheTransferAfterTheGivenBytes) {
  auto options = serviceOnly();
  options.faults = {{"/GetTask.aspx", {{{"dropAfter", 10}}}}};
  LocalServices services(options);
  const auto reply = get(services.httpUrl("/GetTask.aspx?'a@b.c'"));
  EXPECT_NE(reply.curlCode, 0);
  EXPECT_EQ(reply.body, "<job>20417");
  EXPECT_EQ(get(services.httpUrl("/GetTask.aspx?'a@b.c'")).curlCode, 0);
  EXPECT_EQ(services.requestsTo("/GetTask.aspx")[0]["fault"], "drop after 10");
}

TEST(BrindleService, BadFaultsAreRefusedWithAReason) {
  LocalServices services(serviceOnly());
  EXPECT_THROW(services.setFaults({{kSink, {{{"status", "503"}}}}}), std::runtime_error);
  auto options = serviceOnly();
  options.faults = {{"nopath", nlohmann::json::array()}};
  EXPECT_THROW(LocalServices{options}, std::runtime_error);
}

TEST(BrindleService, TwoUploadsAtOnceDoNotMix) {
  LocalServices services(serviceOnly());
  const auto sink = services.httpUrl(kSink);
  const auto first = randomBytes(200000, 3);
  const auto second = randomBytes(180000, 4);
  std::thread a([&] { uploadInChunks(sink, "one.fbr", first, 4096); });
  std::thread b([&] { uploadInChunks(sink, "two.fbr", second, 4096); });
  a.join();
  b.join();
  EXPECT_EQ(services.sinkFileText("one.fbr"), first);
  EXPECT_EQ(services.sinkFileText("two.fbr"), second);
}

TEST(BrindleService, StopsCleanlyOnSigterm) {
  LocalServices services;
  EXPECT_EQ(services.stopService(), 0);
  EXPECT_EQ(services.stopFtp(), 0);
}

}  // namespace
