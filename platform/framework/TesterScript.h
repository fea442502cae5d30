#pragma once
// A tester script: one command a line, "#" starts a comment, blank lines are ignored. Parsing the
// whole script first lets a typo fail before the program starts. Pure value, any thread.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/TesterCommand.h"

namespace platform {

struct TesterScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TesterScript {
public:
  struct Line {
    int number{0};     // 1-based line number in the file
    std::string text;  // the line as written, without comment and surrounding blanks
    TesterCommand command;
  };

  // Throws TesterScriptError "tester: line N: <line>: <why>" on the first bad line.
  static TesterScript FromText(std::string_view text);
  // Throws TesterScriptError when the file cannot be read or a line is bad.
  static TesterScript FromFile(const std::filesystem::path& file);

  // The text of LINE without its comment and surrounding blanks.
  static std::string StripLine(std::string_view line);

  const std::vector<Line>& Lines() const { return m_lines; }

private:
  std::vector<Line> m_lines;
};

}  // namespace platform
