/*
 * Turns the argument list into a CommandLine and builds the usage text. Parsing stops at the first
 * bad argument and puts a message in ERROR. Each option takes its value either after an '=' or
 * from the argument that follows it.
 */
#include "platform/framework/CommandLine.h"

#include <cmath>
#include <cstdlib>

#include "platform/framework/TesterCommand.h"

namespace platform {

std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args, std::string& error) {
  CommandLine options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Only arguments that start with "--" are split, at the first '='. For example, "--view=text"
    // becomes the name "--view" with the value "text", while "-h=x" stays whole and is reported as
    // an unknown option.
    if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.erase(equals);
    }
    // Prefers the inline value. Otherwise it takes the next argument by advancing i, so the loop
    // does not read that argument again as an option. At the end of the list it sets ERROR.
    const auto takeValue = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 < args.size()) return args[++i];
      error = "option " + name + " needs a value";
      return std::nullopt;
    };

    if (name == "--help" || name == "-h") {
      // --help refuses an inline value, but an argument after it is still parsed as an option of
      // its own.
      if (value) {
        error = "option --help takes no value";
        return std::nullopt;
      }
      options.help = true;
    } else if (name == "--tester") {
      const auto file = takeValue();
      if (!file) return std::nullopt;
      options.testerScript = *file;
    } else if (name == "--machine") {
      const auto file = takeValue();
      if (!file) return std::nullopt;
      options.machineFile = *file;
    } else if (name == "--view") {
      const auto kind = takeValue();
      if (!kind) return std::nullopt;
      if (*kind != "text" && *kind != "screen") {
        error = "option --view needs \"text\" or \"screen\", not \"" + *kind + "\"";
        return std::nullopt;
      }
      options.view = *kind;
    } else if (name == "--tester-timeout") {
      const auto text = takeValue();
      if (!text) return std::nullopt;
      char* end = nullptr;
      const double seconds = std::strtod(text->c_str(), &end);
      // The whole text must be a finite number in the range (0, 86400]. An empty text, trailing
      // characters as in "5s", "inf" and "nan" are all refused.
      if (text->empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400) {
        error = "option --tester-timeout needs a number of seconds above 0, not \"" + *text + "\"";
        return std::nullopt;
      }
      options.testerTimeout = std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
      // Rounding can reach zero for tiny values: 0.0004 s gives llround(0.4) = 0, so the limit is
      // raised to 1 ms.
      if (options.testerTimeout.count() == 0) options.testerTimeout = std::chrono::milliseconds(1);
    } else {
      // The message quotes the full argument, including any "=value" part.
      error = "unknown option " + args[i];
      return std::nullopt;
    }
  }
  // When an option appears more than once, the later value overwrites the earlier one.
  return options;
}

std::string CommandLine::Usage(const std::string& programName) {
  return "usage: " + programName +
         " [--tester FILE] [--machine simulated|FILE] [--tester-timeout SECONDS] [--view text|screen] [--help]\n"
         "  --tester FILE             run the tester commands in FILE (default: read them from standard input)\n"
         "  --machine simulated|FILE  the machine to run on: the built-in simulated computer, or the one\n"
         "                            the machine profile FILE (JSON) describes (its sections set to\n"
         "                            \"system\" are taken from this machine); default: this machine,\n"
         "                            which needs a display and a sound server\n"
         "  --tester-timeout SECONDS  time limit of each tester command (default 20)\n"
         "  --view text|screen        how the windows reach a person: told on standard error (text) or\n"
         "                            drawn as real windows on the X display (screen); default: screen on\n"
         "                            this machine, else the profile's \"view\" (text when it has none)\n"
         "  --help                    show this text\n"
         "\n"
         "Tester commands (one a line in FILE, or typed at the prompt; # starts a comment):\n" +
         TesterCommand::Summary() +
         "\n"
         "Standard output carries the program's console log; what a person would see is told on\n"
         "standard error. To keep them apart: " + programName + " 2>view.txt   or   " + programName + " >console.log\n";
}

}  // namespace platform
