// The service checks: version comparison, first lines, and the requests to the service.

#include <gtest/gtest.h>

#include "LocalServices.h"
#include "NetTestSupport.h"
#include "app/COrvellApp.h"
#include "platform/system/Cursor.h"

namespace {

// Comma and dot both separate components, and components compare as text: "206" ranks below "2060"
// and "21", and "8" ranks above "10", so "9" beats "10". A trailing CR LF, surrounding whitespace
// and a doubled separator change nothing, and an empty version ranks below any other.
TEST(CompareVersionsTest, ComponentsCompareAsText) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"1,8,0,206", "1,8,0,206", 0},   {"1,8,0,206", "1.8.0.207", -1}, {"1,8,0,206", "1.8.0.2060", -1},
      {"1,8,0,206", "1.8.0.21", -1},   {"1,8,0,206", "1.10.0.0", 1},   {"1,8,0,206", "1,8,0,205\r\n", 1},
      {"1,8,0,206", "", 1},            {"1,8,0,206", " 1..8.0.206\t", 0}, {"9", "10", 1},
  };
  for (const auto& c : cases) {
    const int result = CompareVersions(c.a, c.b);
    // Only the sign of the result is checked, so any magnitude CompareVersions returns passes.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
}

// The cut is at the later of the first CR and the first LF. In "a\r\nb" the CR is at 1 and the LF
// at 2, giving "a\r". In "a\nb\rc" the LF is at 1 and the CR at 3, giving "a\nb". With only one of
// them the cut is there, and with neither the whole text comes back.
TEST(FirstLineTest, EndsAtTheLaterOfTheFirstCrAndLf) {
  EXPECT_EQ(FirstLine("a\r\nb"), "a\r");
  EXPECT_EQ(FirstLine("a\nb\rc"), "a\nb");
  EXPECT_EQ(FirstLine("a\rb"), "a");
  EXPECT_EQ(FirstLine("a\nb"), "a");
  EXPECT_EQ(FirstLine("abc"), "abc");
  EXPECT_EQ(FirstLine(""), "");
}

class ServiceChecksTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Both the version query and the job-check base point at the local HTTP service, so no outside
    // host is reached.
    app.m_config.GetVersionUrl = services.httpUrl("/getsrversion.aspx");
    app.m_jobCheckServer = services.httpUrl();
  }
  testsupport::LocalServices services{[] {
    testsupport::LocalServices::Options o;
    o.startFtp = false;
    return o;
  }()};
  COrvellApp app{"no-such-config.cfg"};
};

// CheckSRVersion returns false only when the answer ranks above the version it compares against,
// under the same rules as CompareVersions. Text that is not a version, and any line after the
// first, does not stop the run.
TEST_F(ServiceChecksTest, VersionCheckAgainstTheServiceAnswer) {
  struct Case {
    const char* answer;
    bool runs;
  };
  const Case cases[] = {{"1,8,0,206", true},  {"1.8.0.207", false},       {"1.8.0.2060", false},
                        {"1.8.0.21", false},  {"1.10.0.0", true},         {"1,8,0,205\r\n", true},
                        {"", true},           {"Error 9.9.9.9", true},    {"1.8.0.205\r\n9.9.9.9", true}};
  for (const auto& c : cases) {
    services.setFaults({{"/getsrversion.aspx", {{{"body", c.answer}}}}});
    EXPECT_EQ(app.CheckSRVersion(), c.runs) << c.answer;
  }
  nettest::LogCapture log;
  // With the service gone the check still answers true and only logs the failed request.
  services.stopService();
  EXPECT_TRUE(app.CheckSRVersion());
  EXPECT_TRUE(log.Contains("COrvellApp::CheckSRVersion: hrc.Execute returned: Error: HTTP easy perform failed!"));
}

// "AB-12 34" reaches start.pl as AB1234, with letters and digits kept, and check_job.cgi as 1234,
// with digits only.
TEST_F(ServiceChecksTest, JobCheckRequestsFilterTheJobNumber) {
  nettest::LogCapture log;
  app.m_loadedJobNumber = "AB-12 34";
  // The clip is cleared first, so the check at the end shows that the requests leave none behind.
  platform::ClipCursor(std::nullopt);
  EXPECT_EQ(app.TVRRequest("start.pl"), "OK");
  EXPECT_EQ(app.TVRRequest2(), "success");
  const auto records = services.requests();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["target"], "/cgi-bin/start.pl?jnum=AB1234");
  EXPECT_EQ(records[1]["target"], "/cgi-bin/check_job.cgi?jobnum=1234");
  EXPECT_TRUE(log.Contains("COrvellApp::TVRRequest: url=" + services.httpUrl() + "/cgi-bin/start.pl?jnum=AB1234"));
  EXPECT_TRUE(log.Contains("COrvellApp::TVRRequest2: res=success"));
  EXPECT_EQ(platform::GetCursorShape(), platform::CursorShape::Arrow);
  EXPECT_FALSE(platform::GetClipCursor().has_value());
}

}  // namespace
