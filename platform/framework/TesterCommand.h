#pragma once
// One tester command, parsed from its line:
//   click ID | type ID TEXT | choose ID | slide ID POSITION | key KEYS | answer yes|no|ok|cancel | close
//   wait-for page N | wait-for text TEXT | sleep SECONDS | screenshot FILE | help
// ID is a control id (a number) or a page element id. Pure value, any thread.

#include <optional>
#include <string>

namespace platform {

class TesterCommand {
public:
  enum class Verb { Click, Type, Choose, Slide, Key, Answer, Close, WaitForPage, WaitForText, Sleep, Screenshot, Help };

  // The command of LINE, or nothing with WHY set (unknown command, missing or bad argument).
  static std::optional<TesterCommand> Parse(const std::string& line, std::string& why);

  Verb verb{Verb::Close};
  std::string target;  // click, type, choose: the id as written
  std::string text;    // type: the text; key: the keys; answer: the answer; wait-for text: the text;
                       // screenshot: the file
  int page{0};         // wait-for page; slide: the position
  double seconds{0};   // sleep

  // The target as a control id, when it is a number.
  std::optional<int> ControlId() const;

  // The commands, one a line with what each does (for help texts).
  static std::string Summary();
};

}  // namespace platform
