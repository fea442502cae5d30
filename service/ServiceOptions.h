#pragma once
// The command line of brindle-service.
//
// parse() reads the options into a record; it throws std::invalid_argument with a one-line reason
// for anything it cannot use. usage() is the --help text.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

struct ServiceOptions {
  std::string address{"127.0.0.1"};
  std::uint16_t port{0};  // 0: a free port, printed when listening
  std::filesystem::path root{"brindle-root"};
  std::optional<std::filesystem::path> jobsFile;
  std::optional<std::filesystem::path> faultsFile;
  std::string version{"1,8,0,206"};
  std::string checkJobAnswer{"success"};
  std::string uploadUser{"uploader"};
  std::string uploadPassword{"k71mvtqe5"};
  std::size_t maxBody{256u * 1024u * 1024u};
  int siteAdvanceSeconds{0};  // 0: the test site's pages stay until the tester moves on
  bool verbose{false};
  bool help{false};

  static ServiceOptions parse(const std::vector<std::string>& arguments);
  static std::string usage();
};

}  // namespace brindle
