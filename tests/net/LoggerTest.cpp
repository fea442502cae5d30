// The HTTP logger against the local service's real-time logging page.

#include <gtest/gtest.h>

#include "LocalServices.h"
#include "NetTestSupport.h"
#include "net/CHttpLogger.h"
#include "net/CHttpLoggerException.h"

namespace {

// The local service records each message posted to this page with its type and text.
constexpr const char* kPage = "/uploadsink/Logger.aspx";

class LoggerTest : public ::testing::Test {
protected:
  // Throws the logger's exception message as a string, or "" when Log returned.
  std::string LogThrough(CHttpLogger& logger, int type, const std::string& message) {
    try {
      logger.Log(type, message, true);
      return {};
    } catch (const CHttpLoggerException& e) {
      // An exception whose message is empty would read as success here, since "" is what a
      // returned Log gives.
      return e.m_strMessage;
    }
  }

  // Only the HTTP side is needed, so the options are built in a lambda that turns FTP off before
  // the member is constructed.
  testsupport::LocalServices services{[] {
    testsupport::LocalServices::Options o;
    o.startFtp = false;
    return o;
  }()};
  nettest::RunningClock clock;  // the logger's 5-second pauses pass at once
};

TEST_F(LoggerTest, PostsTheTrimmedMessageUnderItsType) {
  CHttpLogger logger(services.httpUrl(kPage));
  // The message has CRs, LFs and spaces on both ends; all three accepted types must return, and
  // the page must receive only the trimmed text.
  for (int type : {1001, 2001, 2002}) EXPECT_EQ(LogThrough(logger, type, "\r\n\r\n<Doc>x</Doc>\r\n \n"), "");
  const auto messages = services.messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0]["type"], "1001");
  EXPECT_EQ(messages[2]["type"], "2002");
  EXPECT_EQ(messages[0]["text"], "<Doc>x</Doc>");
  EXPECT_EQ(logger.m_statusCode, 200u);
  EXPECT_EQ(logger.m_response.rfind("OK ", 0), 0u);

  // Each request is an HTTP/1.0 POST with the type in the query string and no Content-Type header.
  const auto records = services.requestsTo(kPage);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["target"], std::string(kPage) + "?type=1001");
  EXPECT_EQ(records[0]["version"], "HTTP/1.0");
  EXPECT_EQ(records[0]["method"], "POST");
  EXPECT_FALSE(records[0]["headers"].contains("Content-Type"));
  EXPECT_EQ(records[0]["headers"]["User-Agent"], "Brindle CHttpUploadBase");
}

TEST_F(LoggerTest, RefusesBadInputWithoutTraffic) {
  CHttpLogger logger(services.httpUrl(kPage));
  // Types 2000 and 2003 lie next to the accepted 2001 and 2002; these and a message of only
  // whitespace throw before anything is sent, as the empty request list then shows.
  EXPECT_EQ(LogThrough(logger, 2000, "x"), "Invalid nTypeCode '2000'");
  EXPECT_EQ(LogThrough(logger, 2003, "x"), "Invalid nTypeCode '2003'");
  EXPECT_EQ(LogThrough(logger, 1001, " \r\n\t \n"), "Message is empty.");
  EXPECT_TRUE(services.requestsTo(kPage).empty());
  // An unparseable URL throws from the constructor, so ADD_FAILURE is reached only if construction
  // succeeds.
  try {
    CHttpLogger bad("nonsense");
    ADD_FAILURE();
  } catch (const CHttpLoggerException& e) {
    EXPECT_EQ(e.m_strMessage, "Unable to parse URL 'nonsense' in CHttpLogger::ctor().");
  }
}

TEST_F(LoggerTest, StatusAnswers) {
  struct Case {
    const char* what;
    nlohmann::json steps;
    std::string thrown;
    std::size_t requests;
  };
  // One 503 followed by the default 200 succeeds on the second request; four 503s give up after
  // four requests quoting the last body; a 403 is given up after one request.
  const Case cases[] = {
      {"503 then 200", {{{"status", 503}}}, "", 2},
      {"503 four times",
       {{{"status", 503}, {"body", "busy"}, {"times", 4}}},
       "Server is not accepting the request after 4 attempts. The response message is 'busy'.",
       4},
      {"403", {{{"status", 403}, {"body", "no"}}}, "Server is not accepting the request. The response message is 'no'.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Scripted answers are cleared and requests counted from before each case, so one case cannot
    // change the next one's figures.
    services.clearFaults();
    services.setFaults({{kPage, c.steps}});
    const auto before = services.requestsTo(kPage).size();
    CHttpLogger logger(services.httpUrl(kPage));
    EXPECT_EQ(LogThrough(logger, 1001, "<x/>"), c.thrown);
    EXPECT_EQ(services.requestsTo(kPage).size() - before, c.requests);
  }
}

TEST_F(LoggerTest, UnreachablePageThrowsTheConnectMessage) {
  CHttpLogger logger(services.httpUrl(kPage));
  // The port is read before stopping because the expected message names the address that could not
  // be reached.
  const auto port = services.httpPort();
  services.stopService();
  EXPECT_EQ(LogThrough(logger, 1001, "<x/>"),
            "Unable to connect to server '127.0.0.1:" + std::to_string(port) + "'.");
  // A failed connection must leave a nonzero error code readable afterwards.
  EXPECT_NE(CHttpUploadBase::LastInternetError(), 0u);
}

TEST_F(LoggerTest, ReplyIsCutAt4096BytesAndAtANulByte) {
  CHttpLogger logger(services.httpUrl(kPage));
  // A 5000-byte body is kept as its first 4096 bytes, and a body with a NUL at index 2 ends at
  // "ab"; both posts still count as successes.
  services.setFaults({{kPage, {{{"body", std::string(5000, 'r')}}}}});
  ASSERT_EQ(LogThrough(logger, 1001, "x"), "");
  EXPECT_EQ(logger.m_response, std::string(4096, 'r'));
  services.setFaults({{kPage, {{{"body", std::string("ab\0cd", 5)}}}}});
  ASSERT_EQ(LogThrough(logger, 1001, "x"), "");
  EXPECT_EQ(logger.m_response, "ab");
}

}  // namespace
