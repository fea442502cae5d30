// orvell-transfer run as support staff run it, against the local service and FTP server: resumed
// sink uploads, one-line failures with their reason, the password from the environment and masked
// in the trace, the summary line of a success, and refusals of what cannot be requested.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "LocalServices.h"
#include "NetTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The status is -1 when the process did not exit normally, for example when a signal killed it.
struct ToolRun {
  int status{-1};
  std::string out;
  std::string err;
  double seconds{0};
};

// A file that cannot be opened gives an empty string.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TransferTool : public ::testing::Test {
protected:
  // Runs the tool with ARGS (already quoted for the shell) and ENVIRONMENT assignments before it.
  ToolRun Run(const std::string& args, const std::string& environment = "") {
    const fs::path out = scratch.Path() / "out.txt";
    const fs::path err = scratch.Path() / "err.txt";
    // The environment text comes first, so it can be variable assignments or an env command that
    // runs the tool. Standard output and standard error go to files in the scratch folder, which
    // are read back after the run.
    const std::string command = environment + " '" + std::string(ORVELL_TRANSFER) + "' " + args + " >'" +
                                out.string() + "' 2>'" + err.string() + "'";
    const auto started = std::chrono::steady_clock::now();
    // std::system blocks until the shell ends, so the measured seconds include the shell's own
    // start.
    const int raw = std::system(command.c_str());
    ToolRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
  }
  std::string SinkUrl() const { return services.httpUrl("/uploadsink/UploadSink.aspx"); }
  // The sum counts the body of every request to the sink, size queries and multipart framing
  // included, so it measures traffic rather than file bytes.
  std::size_t SinkBytesReceived() const {
    std::size_t sent = 0;
    for (const auto& r : services.requestsTo("/uploadsink/UploadSink.aspx")) sent += r["bodySize"].get<std::size_t>();
    return sent;
  }

  testsupport::LocalServices services;
  nettest::ScratchFolder scratch;
};

// "sent N bytes in S s (R MiB/s), checksum C"
void ExpectSummary(const std::string& out, std::size_t bytes, const std::string& file) {
  // The checksum is the byte sum modulo 2^32, read as a signed 32-bit number, and it covers the
  // whole local file even when only part of it was sent.
  std::uint32_t sum = 0;
  for (unsigned char c : Slurp(file)) sum += c;
  // The time and the rate must each have two decimals, and the line must end in a newline.
  const std::regex line("sent " + std::to_string(bytes) + R"( bytes in \d+\.\d\d s \(\d+\.\d\d MiB/s\), checksum )" +
                        std::to_string(static_cast<std::int32_t>(sum)) + "\n");
  EXPECT_TRUE(std::regex_search(out, line)) << out;
}

TEST_F(TransferTool, ResumedSinkUploadSendsOnlyTheRest) {
  const fs::path file = scratch.Write("20417.fbr", 300000);
  const std::string whole = Slurp(file);
  fs::create_directories(services.sinkFile("20417.fbr").parent_path());
  // The first 100000 bytes are written straight into the sink's storage, so a resumed upload has
  // 200000 bytes left to send.
  std::ofstream(services.sinkFile("20417.fbr"), std::ios::binary) << whole.substr(0, 100000);

  const ToolRun rest = Run("sink-upload --resume --chunk-size 65536 '" + SinkUrl() + "' '" + file.string() + "'");
  ASSERT_EQ(rest.status, 0) << rest.err;
  EXPECT_EQ(services.sinkFileText("20417.fbr"), whole);
  ExpectSummary(rest.out, 200000, file.string());
  // The bound is 204000: the 200000 remaining bytes plus at most 4000 for everything else.
  EXPECT_LT(SinkBytesReceived(), 200000u + 4000u);  // the rest, the size query and the framing

  const std::size_t before = SinkBytesReceived();
  // The sink already holds the whole file, so the second run sends nothing and its summary reports
  // 0 bytes.
  const ToolRun complete = Run("sink-upload --resume '" + SinkUrl() + "' '" + file.string() + "'");
  ASSERT_EQ(complete.status, 0) << complete.err;
  ExpectSummary(complete.out, 0, file.string());
  EXPECT_LT(SinkBytesReceived() - before, 1000u);  // the size query only
}

TEST_F(TransferTool, FailuresAreOneLineWithTheirReason) {
  const fs::path file = scratch.Write("20417.fbr", 1000);
  // The 503 fault is set for 100 requests, more than the two attempts that --retries 1 allows, so
  // every attempt fails.
  services.setFaults({{"/uploadsink/UploadSink.aspx", {{{"status", 503}, {"times", 100}}}}});
  const ToolRun sink = Run("sink-upload --retries 1 --retry-delay 0 '" + SinkUrl() + "' '" + file.string() + "'");
  EXPECT_EQ(sink.status, 115);
  EXPECT_NE(sink.err.find("orvell-transfer: sink-upload failed with result 115: the sink kept failing, last status 503\n"),
            std::string::npos)
      << sink.err;
  services.clearFaults();

  struct Case {
    std::string args;
    std::string line;  // the end of standard error
  } cases[] = {
      {"get 'ftp://127.0.0.1/x'", "orvell-transfer: cannot request ftp://127.0.0.1/x (not an http or https address)\n"},
      {"get '" + services.httpUrl("/GetTask.aspx") + "'", ""},
  };
  // The page is 20 bytes, but the connection drops after 10, so the fetch is cut short.
  services.setFaults({{"/GetTask.aspx", {{{"body", "0123456789abcdefghij"}, {"dropAfter", 10}}}}});
  cases[1].line = "orvell-transfer: no page from " + services.httpUrl("/GetTask.aspx") + " (no answer, cut short or too slow)\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = Run(c.args);
    // Both refusals exit with 1, print exactly one line on standard error and leave standard
    // output empty.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.line);
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(TransferTool, PasswordFromTheEnvironmentAndMaskedInTheTrace) {
  const fs::path file = scratch.Write("20417.log", 5000);
  // The password comes only from the environment; the command line names the account alone.
  const ToolRun put = Run("--trace put '" + services.httpUrl("/Uploads") + "' uploader '" + file.string() + "'",
                          "ORVELL_UPLOAD_PASSWORD=k71mvtqe5");
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(Slurp(services.putFile("20417.log")), Slurp(file));
  ExpectSummary(put.out, 5000, file.string());
  EXPECT_NE(put.err.find("Authorization: ***"), std::string::npos);
  // Neither the encoded credentials nor, below, the plain password may appear anywhere in the
  // trace.
  EXPECT_EQ(put.err.find("dXBsb2FkZXI6azcxbXZ0cWU1"), std::string::npos);  // base64 of the account

  const ToolRun ftp = Run("--trace ftp '" + services.ftpHost() + "' uploader '" + file.string() + "'",
                          "ORVELL_UPLOAD_PASSWORD=k71mvtqe5");
  ASSERT_EQ(ftp.status, 0) << ftp.err;
  EXPECT_NE(ftp.err.find("PASS ***"), std::string::npos);
  EXPECT_EQ(ftp.err.find("k71mvtqe5"), std::string::npos);

  // env -u starts the tool without the variable, and the tool then exits with 2.
  const ToolRun missing = Run("put '" + services.httpUrl("/Uploads") + "' uploader '" + file.string() + "'",
                              "env -u ORVELL_UPLOAD_PASSWORD");
  EXPECT_EQ(missing.status, 2);
}

// The second service drops each FTP connection after 1000, so the 50000-byte upload needs its
// second try. A run of at least one second shows the delay of 1 is in seconds, and the file must
// still arrive whole.
TEST_F(TransferTool, FtpRetryDelayIsInSeconds) {
  testsupport::LocalServices::Options options;
  options.startFtp = true;
  options.ftpDropAfter = 1000;
  testsupport::LocalServices dropping(options);
  const fs::path file = scratch.Write("20417.fbr", 50000);
  const ToolRun run = Run("ftp '" + dropping.ftpHost() + "' uploader k71mvtqe5 '" + file.string() +
                          "' --tries 2 --retry-delay 1 --timeout 5");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_GE(run.seconds, 1.0);
  EXPECT_EQ(Slurp(dropping.ftpRoot() / "RawFiles" / "20417.fbr"), Slurp(file));
}

}  // namespace
