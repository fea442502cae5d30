#pragma once
// The program's command line: --tester FILE, --machine simulated|FILE, --tester-timeout SECONDS,
// --view text|screen, --help
// (also in the form --option=VALUE). Parsing only; AppMain acts on the result. Pure, any thread.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class CommandLine {
public:
  std::optional<std::filesystem::path> testerScript;
  std::optional<std::filesystem::path> machineFile;  // none: this machine
  std::chrono::milliseconds testerTimeout{std::chrono::seconds(20)};
  std::string view;  // "text" or "screen"; empty: as the machine profile says
  bool help{false};

  // The options of ARGS (without the program name), or nothing with ERROR set.
  static std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& error);
  static std::string Usage(const std::string& programName);
};

}  // namespace platform
