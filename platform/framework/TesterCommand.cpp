/*
 * Turns one tester line into a TesterCommand. The first word picks the verb, and the rest of the
 * line is split and checked the way that verb needs. Any problem comes back as a reason in WHY
 * with no command. Numbers go through a strict integer parse, so an id, page or position must be
 * the whole word. Summary supplies the fixed command list that help texts print.
 */
#include "platform/framework/TesterCommand.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace platform {
namespace {

// Splits off the first word of TEXT; TEXT keeps the rest without its leading blanks.
std::string TakeWord(std::string& text) {
  // Example: "  slide  4 90 " gives the word "slide" and leaves "4 90 ". Blank or empty text gives
  // an empty word and leaves the text empty.
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  std::size_t end = start;
  while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  std::string word = text.substr(start, end - start);
  std::size_t rest = end;
  while (rest < text.size() && std::isspace(static_cast<unsigned char>(text[rest]))) ++rest;
  text.erase(0, rest);
  return word;
}

// Accepts only a string that is wholly a decimal int, with an optional leading minus. "12" gives
// 12, while "12a", "+3", " 3" and "" give nothing. A value too large for int also gives nothing,
// because from_chars reports out of range.
std::optional<int> ParseInt(const std::string& text) {
  int value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || ptr != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

// "7" gives 7 and "ok-button" gives nothing. Callers tell a control id from a page element id by
// this.
std::optional<int> TesterCommand::ControlId() const { return ParseInt(target); }

// Two-space indent and aligned columns so the lines read as a table under a heading.
std::string TesterCommand::Summary() {
  return "  click ID             click control ID (a number) or page element ID\n"
         "  type ID TEXT         set the text of edit box ID or the value of input element ID\n"
         "  choose ID            select radio button or radio element ID\n"
         "  slide ID POSITION    drag slider ID (a number) to POSITION\n"
         "  key KEYS             press keys in the active window: enter, esc, ctrl+r, ...\n"
         "  answer yes|no|ok|cancel  answer the message box on screen\n"
         "  close                close the active window by its close box\n"
         "  wait-for page N      wait until page N is shown\n"
         "  wait-for text TEXT   wait until TEXT is on screen\n"
         "  sleep SECONDS        wait\n"
         "  screenshot FILE      save the screen (text view: the active window) as a PNG file\n"
         "  help                 list the commands and what can be clicked now\n";
}

std::optional<TesterCommand> TesterCommand::Parse(const std::string& line, std::string& why) {
  std::string rest = line;
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
  const std::string verb = TakeWord(rest);
  TesterCommand command;

  // Takes exactly one word into target. It fails when the word is missing, or when anything
  // follows it ("click 7 8" fails with "unexpected text after the id").
  const auto needOne = [&](const char* what) -> bool {
    command.target = TakeWord(rest);
    if (command.target.empty()) {
      why = std::string("missing ") + what;
      return false;
    }
    if (!rest.empty()) {
      why = "unexpected text after the " + std::string(what);
      return false;
    }
    return true;
  };

  if (verb == "click" || verb == "choose") {
    command.verb = verb == "click" ? Verb::Click : Verb::Choose;
    if (!needOne("id")) return std::nullopt;
  } else if (verb == "type") {
    command.verb = Verb::Type;
    // Only the id is split off. The text is the rest of the line with inner blanks kept, and it
    // may be empty.
    command.target = TakeWord(rest);
    if (command.target.empty()) {
      why = "missing id";
      return std::nullopt;
    }
    command.text = rest;
  } else if (verb == "slide") {
    command.verb = Verb::Slide;
    command.target = TakeWord(rest);
    // Both words must be integers, so a slider can only be named by a numeric control id. The
    // position must be the whole remaining text, so "slide 4 90 x" fails.
    const auto position = ParseInt(rest);
    if (!command.ControlId() || !position) {
      why = "slide needs a slider id and a position (numbers)";
      return std::nullopt;
    }
    // The slide position is kept in the page field.
    command.page = *position;
  } else if (verb == "key") {
    command.verb = Verb::Key;
    command.text = rest;
    if (command.text.empty()) {
      why = "missing keys";
      return std::nullopt;
    }
  } else if (verb == "answer") {
    command.verb = Verb::Answer;
    if (!needOne("answer")) return std::nullopt;
    // The answer word moves from target to text, so target stays empty for answer.
    command.text = command.target;
    command.target.clear();
    static const char* const kAnswers[] = {"yes", "no", "ok", "cancel", "abort", "retry", "ignore"};
    bool known = false;
    // Compared exactly, so "Yes" or "OK" is refused.
    for (const char* answer : kAnswers) known = known || command.text == answer;
    if (!known) {
      why = "unknown answer \"" + command.text + "\" (yes, no, ok or cancel)";
      return std::nullopt;
    }
  } else if (verb == "close") {
    command.verb = Verb::Close;
    if (!rest.empty()) {
      why = "close takes no argument";
      return std::nullopt;
    }
  } else if (verb == "wait-for") {
    const std::string what = TakeWord(rest);
    if (what == "page") {
      command.verb = Verb::WaitForPage;
      // The rest must be exactly one integer: "wait-for page 3" works, while "wait-for page 3 x"
      // fails.
      const auto page = ParseInt(rest);
      if (!page) {
        why = "wait-for page needs a page number";
        return std::nullopt;
      }
      command.page = *page;
    } else if (what == "text") {
      command.verb = Verb::WaitForText;
      // The text is the whole rest of the line, blanks included.
      command.text = rest;
      if (command.text.empty()) {
        why = "wait-for text needs a text";
        return std::nullopt;
      }
    } else {
      why = "wait-for needs \"page N\" or \"text TEXT\"";
      return std::nullopt;
    }
  } else if (verb == "sleep") {
    command.verb = Verb::Sleep;
    char* end = nullptr;
    const double seconds = std::strtod(rest.c_str(), &end);
    // strtod must consume all of the rest. "!(seconds >= 0)" rejects negatives and NaN, and the
    // upper bound rejects "inf" and anything above 86400. "1.5" is accepted as 1.5 seconds.
    if (rest.empty() || end == nullptr || *end != '\0' || !(seconds >= 0) || seconds > 86400) {
      why = "sleep needs a number of seconds";
      return std::nullopt;
    }
    command.seconds = seconds;
  } else if (verb == "screenshot") {
    command.verb = Verb::Screenshot;
    // The file name is the rest of the line, so it may contain blanks.
    command.text = rest;
    if (command.text.empty()) {
      why = "screenshot needs a file name";
      return std::nullopt;
    }
  } else if (verb == "help") {
    command.verb = Verb::Help;
    if (!rest.empty()) {
      why = "help takes no argument";
      return std::nullopt;
    }
  } else {
    // A line of only blanks reaches here with an empty verb.
    why = verb.empty() ? "empty command" : "unknown command \"" + verb + "\"";
    return std::nullopt;
  }
  return command;
}

}  // namespace platform
