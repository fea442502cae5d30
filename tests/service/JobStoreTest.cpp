#include "service/JobStore.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(JobStore, WritesTheFlatDocumentForTheTestersAddress) {
  const JobStore jobs(nlohmann::json::parse(R"({
    "Tester@Example.com": { "job": "31337", "task": "Buy \"A & B\" <now>, it's cheap", "url": "http://shop.example/",
                            "ftpUrl": "ftp.example", "uploadUser": "u", "uploadPassword": "p" } })"));
  EXPECT_EQ(jobs.documentFor("'tester@example.com'"),
            "<job>31337</job><tsk>Buy &quot;A &amp; B&quot; &lt;now&gt;, it''s cheap</tsk>"
            "<url>http://shop.example/</url><ftpUrl>ftp.example</ftpUrl><uploadUser>u</uploadUser>"
            "<uploadPassword>p</uploadPassword>");
  EXPECT_EQ(jobs.documentFor("%27tester%40example.com%27"), jobs.documentFor("'tester@example.com'"));
  EXPECT_TRUE(jobs.acceptsAccount("u", "p"));
  EXPECT_FALSE(jobs.acceptsAccount("u", "x"));
}

TEST(JobStore, UnknownAndEmptyAddressesGetNoJobWhileTheDefaultServesEveryone) {
  const JobStore file(nlohmann::json::parse(R"({"a@b.c": {"job": "1", "task": "t", "url": "u"}})"));
  EXPECT_EQ(file.documentFor("'x@y.z'"), "<job></job><tsk></tsk><url></url>");

  const JobStore builtIn;
  EXPECT_EQ(builtIn.documentFor("'anyone@example.com'").substr(0, 16), "<job>20417</job>");
  EXPECT_EQ(builtIn.documentFor("''"), "<job></job><tsk></tsk><url></url>");
}

TEST(JobStore, RefusesMalformedJobs) {
  const char* bad[] = {
      R"([])",
      R"({"a@b.c": "1"})",
      R"({"a@b.c": {"task": "t", "url": "u"}})",
      R"({"a@b.c": {"job": "", "task": "t", "url": "u"}})",
      R"({"a@b.c": {"job": "1", "url": "u"}})",
      R"({"a@b.c": {"job": 1, "task": "t", "url": "u"}})",
      R"({"a@b.c": {"job": "1", "task": "t", "url": "u", "color": "red"}})",
  };
  for (const char* text : bad)
    EXPECT_THROW(JobStore(nlohmann::json::parse(text)), std::invalid_argument) << text;
}

}  // namespace
}  // namespace brindle
