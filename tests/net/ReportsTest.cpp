// The diagnostic reports: XML escaping, the two documents byte for byte, the system text from the
// platform, and the posts to the logging page.

#include <gtest/gtest.h>

#include <regex>

#include "LocalServices.h"
#include "NetTestSupport.h"
#include "app/COrvellApp.h"
#include "platform/system/MachineProfile.h"

namespace {

// Escaping '&' first keeps the entities made for the other four characters from being escaped
// again; text that already holds "&amp;" is treated as raw and escaped once more.
TEST(XmlEscapeTest, EscapesTheFiveCharactersAmpersandFirst) {
  EXPECT_EQ(XmlEscape("a&b<c>d'e\"f"), "a&amp;b&lt;c&gt;d&apos;e&quot;f");
  EXPECT_EQ(XmlEscape("&amp;"), "&amp;amp;");
  EXPECT_EQ(XmlEscape("plain"), "plain");
}

// SetUp points the application's logging and network-info URLs at the local HTTP service, so
// reports and address lookups in every test go there.
class ReportsTest : public ::testing::Test {
protected:
  void SetUp() override {
    app.m_config.RealTimeLoggingUrl = services.httpUrl("/uploadsink/Logger.aspx");
    app.m_config.GetNetworkInfoUrl = services.httpUrl("/GetNetworkInfo.aspx");
  }
  testsupport::LocalServices services{[] {
    testsupport::LocalServices::Options o;
    o.startFtp = false;
    return o;
  }()};
  COrvellApp app{"no-such-config.cfg"};
};

TEST_F(ReportsTest, MovieTooShortDocument) {
  // Every value is XML-escaped and each line ends in CRLF; passing true as the third argument
  // gives the Type "MovieTooShortTechProblem".
  EXPECT_EQ(app.BuildMovieTooShort("a&b<c'd@example.com", "20417", true, "it said \"stop\""),
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
            "<MovieTooShort>\r\n"
            "  <Entry name=\"TesterEmail\" value=\"a&amp;b&lt;c&apos;d@example.com\" />\r\n"
            "  <Entry name=\"JobID\" value=\"20417\" />\r\n"
            "  <Entry name=\"Type\" value=\"MovieTooShortTechProblem\" />\r\n"
            "  <Entry name=\"Note\" value=\"it said &quot;stop&quot;\" />\r\n"
            "</MovieTooShort>\r\n");
  // With false the Type entry reads "MovieTooShortExplanation" instead, even when all the strings
  // are empty.
  EXPECT_NE(app.BuildMovieTooShort("", "", false, "").find("value=\"MovieTooShortExplanation\" />"),
            std::string::npos);
}

TEST_F(ReportsTest, SystemProfileDocument) {
  // Fields are set directly so the document depends on nothing else but the clock; the trailing
  // space in the OS and the CR in the address are kept in the output, so values are written
  // untrimmed.
  app.m_osVersion = "10.0.19045 ";
  app.m_totalPhys = 8589934592ull;
  app.m_availPhys = 4294967296ull;
  app.m_browserExe = "c:\\b\\b.exe";
  app.m_browserVersion = "1.2.3.4";
  app.m_screenWidth = 1920;
  app.m_screenHeight = 1080;
  app.m_screenDpi = 96;
  app.m_colorDepth = 32;
  app.m_numberMonitors = 2;
  app.m_cpuName = "CPU <fast>";
  app.m_cpuSpeed = 2400;
  app.m_flashPath = "C:\\f.ocx";
  app.m_flashVersion = "10.0.45.2";
  app.m_publicAddress = "127.0.0.1\r";
  const std::string doc = app.BuildSystemProfile("t@example.com", "20417");
  // UTCTime is the only entry that changes between runs, so its value is replaced by "T" before
  // the byte-for-byte comparison.
  const std::string withoutTime =
      std::regex_replace(doc, std::regex("name=\"UTCTime\" value=\"[^\"]*\""), "name=\"UTCTime\" value=\"T\"");
  // The SRVersion entry comes from the program rather than these fields, and the browser, Flash
  // and address entries close with "/>" without the space the others have; any change must keep
  // this exact layout.
  EXPECT_EQ(withoutTime,
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
            "<SystemProfile>\r\n"
            "  <Entry name=\"TesterEmail\" value=\"t@example.com\" />\r\n"
            "  <Entry name=\"JobID\" value=\"20417\" />\r\n"
            "  <Entry name=\"SRVersion\" value=\"1.8.0.206\" />\r\n"
            "  <Entry name=\"UTCTime\" value=\"T\" />\r\n"
            "  <Entry name=\"OS\" value=\"10.0.19045 \" />\r\n"
            "  <Entry name=\"TotalMemory\" value=\"8589934592\" />\r\n"
            "  <Entry name=\"FreeMemory\" value=\"4294967296\" />\r\n"
            "  <Entry name=\"BrowserExe\" value=\"c:\\b\\b.exe\"/>\r\n"
            "  <Entry name=\"BrowserVersion\" value=\"1.2.3.4\"/>\r\n"
            "  <Entry name=\"VudedaResX\" value=\"1920\" />\r\n"
            "  <Entry name=\"VudedaResY\" value=\"1080\" />\r\n"
            "  <Entry name=\"VudedaDPI\" value=\"96\" />\r\n"
            "  <Entry name=\"VudedaColorDepth\" value=\"32\" />\r\n"
            "  <Entry name=\"NumberMonitors\" value=\"2\" />\r\n"
            "  <Entry name=\"CPUName\" value=\"CPU &lt;fast&gt;\" />\r\n"
            "  <Entry name=\"CPUSpeed\" value=\"2400\" />\r\n"
            "  <Entry name=\"FlashExe\" value=\"C:\\f.ocx\"/>\r\n"
            "  <Entry name=\"FlashVersion\" value=\"10.0.45.2\"/>\r\n"
            "  <Entry name=\"UserHostAddress\" value=\"127.0.0.1\r\"/>\r\n"
            "</SystemProfile>\r\n");
}

TEST_F(ReportsTest, SystemTextFromTheBuiltInMachine) {
  nettest::LogCapture log;
  std::string text;
  // The built-in machine profile supplies the browser, display and Flash details; only available
  // memory is overridden, with 1 GiB.
  platform::ScopedMachine machine(platform::MachineProfile::fromJson({{"memory", {{"availPhys", 1u << 30}}}}, "test"));
  ASSERT_TRUE(app.CollectSystemInfo(text));
  EXPECT_NE(text.find("Default browser: \"C:\\Program Files\\Browser\\browser.exe\" -- \"%1\"\n"), std::string::npos);
  EXPECT_NE(text.find("Browser version: 12.0.1.0\n"), std::string::npos);
  EXPECT_NE(text.find("Vudeda Data: # Monitors: 1, Resolution: 1920 x 1080, DPI: 96, Color Depth: 32\n"),
            std::string::npos);
  EXPECT_NE(text.find("Flash Path: C:\\Windows\\System32\\SwfPlayer\\swfplayer.ocx\nFlash Version: 10.0.45.2\n"),
            std::string::npos);
  EXPECT_NE(text.find("Space on drive: '"), std::string::npos);
  EXPECT_NE(text.find("UTC Time: "), std::string::npos);
  EXPECT_EQ(app.m_browserExe, "c:\\program files\\browser\\browser.exe");
  EXPECT_EQ(app.m_publicAddress, "127.0.0.1\r");
  // Find gives a negative number when no line matches, so a result of 0 or more means the
  // network-info lookup was logged.
  EXPECT_GE(log.Find("COrvellApp::GetNetworkInfo: Url: "), 0);
}

TEST_F(ReportsTest, SystemTextWithoutBrowserVersionOrFlash) {
  std::string text;
  // Empty fileVersions and a browser command of "/usr/bin/browser %1" leave the version
  // unavailable and every Flash line out, and the browser path and both Flash fields stay empty.
  platform::ScopedMachine machine(platform::MachineProfile::fromJson(
      {{"memory", {{"availPhys", 1u << 30}}},
       {"fileVersions", nlohmann::json::object()},
       {"classesRoot", {{"HTTP\\shell\\open\\command", {{"", "/usr/bin/browser %1"}}}}}},
      "test"));
  ASSERT_TRUE(app.CollectSystemInfo(text));
  EXPECT_NE(text.find("Unable to retrieve browser version.\n"), std::string::npos);
  EXPECT_EQ(text.find("Flash"), std::string::npos);
  EXPECT_TRUE(app.m_browserExe.empty() && app.m_flashPath.empty() && app.m_flashVersion.empty());

  platform::ScopedMachine noVersion(platform::MachineProfile::fromJson(
      {{"memory", {{"availPhys", 1u << 30}}}, {"fileVersions", nlohmann::json::object()}}, "test"));
  text.clear();
  ASSERT_TRUE(app.CollectSystemInfo(text));
  EXPECT_NE(text.find("Browser version: 0.0.0.0\n"), std::string::npos);
  EXPECT_TRUE(app.m_browserVersion.empty());
}

TEST_F(ReportsTest, ReportsArePostedAndFailuresOnlyLogged) {
  nettest::LogCapture log;
  // The system profile is posted as type 1001 and the movie-too-short text with false as type
  // 2002, each post logged with the server's reply.
  app.LogSystemInfo();
  app.LogMovieTooShortText(false, "short");
  const auto messages = services.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["type"], "1001");
  EXPECT_EQ(messages[0]["text"].get<std::string>().rfind("<?xml", 0), 0u);
  EXPECT_EQ(messages[1]["type"], "2002");
  EXPECT_TRUE(log.Contains("COrvellApp::LogSystemInfo: Posting system profile data"));
  EXPECT_TRUE(log.Contains("COrvellApp::LogSystemInfo: Posted system profile data. Server response was: OK 1\r\n"));

  // With the page answering 403, LogMovieTooShortText catches the logger's exception, logs its
  // message and returns instead of throwing.
  services.setFaults({{"/uploadsink/Logger.aspx", {{{"status", 403}, {"body", "no"}}}}});
  app.LogMovieTooShortText(true, "x");
  EXPECT_TRUE(log.Contains("COrvellApp::LogMovieTooShortText: Caught CHttpLoggerException logging movie too short "
                           "data. The message is: 'Server is not accepting the request. The response message is "
                           "'no'.'. Ignoring."));
}

}  // namespace
