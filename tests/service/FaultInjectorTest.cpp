#include "service/FaultInjector.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(FaultInjector, StepsAreUsedUpCallByCallThenTheEndpointAnswersNormally) {
  FaultInjector faults;
  faults.set(nlohmann::json::parse(R"({
    "/a": [ {"status": 503, "times": 2}, {}, {"wrongEcho": true, "delayMs": 20, "dropAfter": 4} ],
    "/b": [ {"body": "failed"} ] })"));

  EXPECT_EQ(faults.take("/a").status, 503);
  EXPECT_EQ(faults.take("/a").status, 503);
  EXPECT_FALSE(faults.take("/a").any()) << "an empty step lets one call pass";
  const auto third = faults.take("/a");
  EXPECT_TRUE(third.wrongEcho);
  EXPECT_EQ(third.delayMs, 20u);
  EXPECT_EQ(third.dropAfter, 4u);
  EXPECT_EQ(third.describe(), "delay 20 ms, wrong echo, drop after 4");
  EXPECT_FALSE(faults.take("/a").any());
  EXPECT_FALSE(faults.take("/c").any());
  EXPECT_EQ(faults.take("/b").body, "failed");
  EXPECT_EQ(faults.pending(), nlohmann::json::object());
}

TEST(FaultInjector, SetReplacesOnlyTheEndpointsItNames) {
  FaultInjector faults;
  faults.set({{"/a", {{{"status", 500}, {"times", 3}}}}, {"/b", {{{"status", 404}}}}});
  faults.set({{"/a", nlohmann::json::array()}, {"/b", {{{"status", 408}}}}});
  EXPECT_FALSE(faults.take("/a").any());
  EXPECT_EQ(faults.take("/b").status, 408);
}

TEST(FaultInjector, RefusesMalformedDocumentsAndKeepsWhatItHad) {
  FaultInjector faults;
  faults.set({{"/a", {{{"status", 500}}}}});
  const char* bad[] = {
      R"([])",
      R"({"a": []})",
      R"({"/a": {"status": 500}})",
      R"({"/a": [ {"status": 42} ]})",
      R"({"/a": [ {"status": "500"} ]})",
      R"({"/a": [ {"times": 0} ]})",
      R"({"/a": [ {"dropAfter": -1} ]})",
      R"({"/a": [ {"delay": 5} ]})",
      R"({"/a": [ 7 ]})",
  };
  for (const char* text : bad)
    EXPECT_THROW(faults.set(nlohmann::json::parse(text)), std::invalid_argument) << text;
  EXPECT_EQ(faults.take("/a").status, 500);
}

}  // namespace
}  // namespace brindle
