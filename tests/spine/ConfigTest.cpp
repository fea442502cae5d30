#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/config/CAppConfig.h"
#include "tests/support/LogCapture.h"
#include "logging/Log.h"

namespace {

struct TempConfig {
  std::filesystem::path path;
  explicit TempConfig(const std::string& text) {
    path = std::filesystem::temp_directory_path() /
           ("orvell-cfg-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".cfg");
    std::ofstream(path) << text;
  }
  ~TempConfig() { std::filesystem::remove(path); }
};

CAppConfig Load(const std::string& text) {
  TempConfig file(text);
  CAppConfig config;
  config.LoadDefaults(file.path.string());
  return config;
}

struct Case {
  const char* name;
  const char* text;
  std::function<void(const CAppConfig&)> check;
};

TEST(Config, MissingFileGivesEveryDefault) {
  CAppConfig config;
  config.LoadDefaults("/nonexistent/Orvell.cfg");
  EXPECT_EQ(config.ConnectionTestUrl, "http://www.brindle.example/ConnectionTest.htm");
  EXPECT_EQ(config.TaskUrl, "http://www.brindle.example/GetTask.aspx");
  EXPECT_EQ(config.FTPUrl, "videos.brindle.example");
  EXPECT_EQ(config.HTTPUrl, "http://videos.brindle.example/Uploads");
  EXPECT_EQ(config.UploadSinkUrl, "http://videos.brindle.example/uploadsink/UploadSink.aspx");
  EXPECT_EQ(config.RealTimeLoggingUrl, "http://videos.brindle.example/uploadsink/Logger.aspx");
  EXPECT_EQ(config.TesterFAQUrl, "http://info.brindle.example/testerfaq.htm");
  EXPECT_EQ(config.GetNetworkInfoUrl, "http://www.brindle.example/GetNetworkInfo.aspx");
  EXPECT_EQ(config.Threshold, 9000);
  EXPECT_EQ(config.ChunkSize, 131072);
  EXPECT_EQ(config.UploadUser, "uploader");
  EXPECT_EQ(config.UploadPassword, "k71mvtqe5");
  EXPECT_EQ(config.FTPUploadFolder, "RawFiles");
  EXPECT_EQ(config.MaxSleepTime, 15000);
  EXPECT_EQ(config.MinAvailPhys, 30);
  EXPECT_EQ(config.MovieTimeCheck, 1200);
  EXPECT_EQ(config.MinMovieTime, 600);
  EXPECT_EQ(config.MaxAudioTestTime, 60);
  EXPECT_TRUE(config.CompressSound);
  EXPECT_TRUE(config.ClearLogAtStart);
  EXPECT_TRUE(config.DoVersionCheck);
  EXPECT_TRUE(config.ShowIntroDialog);
  EXPECT_FALSE(config.PhoneMode);
  EXPECT_FALSE(config.ShowSoundDialog);
  EXPECT_EQ(config.UserID, "");
}

TEST(Config, FileRules) {
  const std::vector<Case> cases{
      {"case-insensitive section and key, blanks trimmed", "[AUDIO]\n  threshold = 123  \n",
       [](const CAppConfig& c) { EXPECT_EQ(c.Threshold, 123); }},
      {"non-numeric integer gives 0", "[uploadsink]\nChunkSize=abc\n",
       [](const CAppConfig& c) { EXPECT_EQ(c.ChunkSize, 0); }},
      {"leading digits count", "[uploadsink]\nChunkSize=64k\n",
       [](const CAppConfig& c) { EXPECT_EQ(c.ChunkSize, 64); }},
      {"empty integer keeps the default", "[uploadsink]\nChunkSize=\n",
       [](const CAppConfig& c) { EXPECT_EQ(c.ChunkSize, 131072); }},
      {"huge integer is clamped, not undefined", "[uploadsink]\nChunkSize=99999999999999999999\n",
       [](const CAppConfig& c) { EXPECT_EQ(c.ChunkSize, 2147483647); }},
      {"unknown boolean keeps the default", "[audio]\nRecordSound=Yes\n",
       [](const CAppConfig& c) { EXPECT_TRUE(c.RecordSound); }},
      {"FALSE in any case", "[audio]\nRecordSound=FaLsE\n", [](const CAppConfig& c) { EXPECT_FALSE(c.RecordSound); }},
      {"0 is false", "[audio]\nRecordSound=0\n", [](const CAppConfig& c) { EXPECT_FALSE(c.RecordSound); }},
      {"1 is true", "[misc]\nPhoneMode=1\n", [](const CAppConfig& c) { EXPECT_TRUE(c.PhoneMode); }},
      {"a value is cut at its first equals sign", "[urls]\nTaskUrl=http://host/GetTask.aspx?a=b\n",
       [](const CAppConfig& c) { EXPECT_EQ(c.TaskUrl, "http://host/GetTask.aspx?a"); }},
      {"runs of equals signs separate like a tokenizer", "[audio]\n==threshold==77\n",
       [](const CAppConfig& c) { EXPECT_EQ(c.Threshold, 77); }},
      {"keys outside any section have no effect", "threshold=1\n[audio]\n",
       [](const CAppConfig& c) { EXPECT_EQ(c.Threshold, 9000); }},
      {"keys of an unused section have no effect", "[other]\nthreshold=1\n",
       [](const CAppConfig& c) { EXPECT_EQ(c.Threshold, 9000); }},
      {"the later of two lines wins", "[audio]\nthreshold=1\nthreshold=2\n",
       [](const CAppConfig& c) { EXPECT_EQ(c.Threshold, 2); }},
      {"a section continues where it occurs again", "[audio]\nthreshold=1\n[misc]\nUserID=a@b\n[Audio]\nthreshold2=5\n",
       [](const CAppConfig& c) {
         EXPECT_EQ(c.Threshold, 1);
         EXPECT_EQ(c.Threshold2, 5);
         EXPECT_EQ(c.UserID, "a@b");
       }},
      {"comments, blank lines and lines without equals are skipped",
       "[audio]\n   ; threshold=1\n # threshold=2\n\nthreshold 3\n[misc\nUserID=Me@Example\n",
       [](const CAppConfig& c) {
         EXPECT_EQ(c.Threshold, 9000);
         EXPECT_EQ(c.UserID, "Me@Example");  // "[misc" without "]" still opens the section
       }},
      {"an empty value is kept for strings", "[upload]\nUploadUser=\n",
       [](const CAppConfig& c) { EXPECT_EQ(c.UploadUser, ""); }},
      {"a CR-LF file reads like any other", "[video]\r\nFPS=5\r\n",
       [](const CAppConfig& c) { EXPECT_EQ(c.FPS, 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(Load(c.text));
  }
}

TEST(Config, LogConfigWritesTheLabelledValuesInFieldOrder) {
  CAppConfig config;
  config.LoadDefaults("/nonexistent/Orvell.cfg");
  testsupport::LogCapture capture(LOG_INFO);
  config.LogConfig();
  const std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ(lines.size(), 48u);
  EXPECT_EQ(lines.front(), "log: connectionTestUrl: http://www.brindle.example/ConnectionTest.htm");
  EXPECT_EQ(lines[6], "log: uploadPassword: ***");
  EXPECT_EQ(lines[7], "log: ftpUploadTimeout: 30");
  EXPECT_EQ(lines[13], "log: httpPutFirst: 1");
  EXPECT_EQ(lines[27], "log: showSoundDialog: 0");
  EXPECT_EQ(lines[45], "log: diaglogging: 1");
  EXPECT_EQ(lines.back(), "log: retrydelaydiaglog: 5");
}

}  // namespace
