/*
 * Checks that CommandLine::Parse returns the parsed options, or an empty result with an exact
 * message in error, and that the usage text lists the tester option.
 */
#include <gtest/gtest.h>

#include "platform/framework/CommandLine.h"

using platform::CommandLine;

TEST(CommandLineTest, OptionsAndErrors) {
  std::string error;
  // Accepts both "--opt value" and "--opt=value"; a fractional timeout of "0.5" seconds becomes
  // 500 ms.
  auto options = CommandLine::Parse({"--tester", "run.txt", "--machine=pc.json", "--tester-timeout", "0.5"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->testerScript, std::filesystem::path("run.txt"));
  EXPECT_EQ(options->machineFile, std::filesystem::path("pc.json"));
  EXPECT_EQ(options->testerTimeout, std::chrono::milliseconds(500));
  EXPECT_FALSE(options->help);

  // No arguments gives the defaults: a 20 s tester timeout and no script.
  options = CommandLine::Parse({}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->testerTimeout, std::chrono::seconds(20));
  EXPECT_FALSE(options->testerScript);

  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // Each case must fail with exactly this message; zero is refused just like text that is not a
  // number.
  const Case bad[] = {
      {{"--record"}, "unknown option --record"},
      {{"--tester"}, "option --tester needs a value"},
      {{"--tester-timeout", "soon"}, "option --tester-timeout needs a number of seconds above 0, not \"soon\""},
      {{"--tester-timeout", "0"}, "option --tester-timeout needs a number of seconds above 0, not \"0\""},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(CommandLine::Parse(c.args, error));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_NE(CommandLine::Usage("orvell").find("--tester FILE"), std::string::npos);
}
