/*
 * Turns script text into numbered command lines. It parses every line up front and throws on the
 * first bad one, using the same report form the tester uses at run time.
 */
#include "platform/framework/TesterScript.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace platform {

std::string TesterScript::StripLine(std::string_view line) {
  // A '#' anywhere cuts the line, so no command text can contain one. The blank trimming also
  // removes a '\r' left by CRLF files.
  if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
  return std::string(line);
}

TesterScript TesterScript::FromText(std::string_view text) {
  TesterScript script;
  int number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Blank and comment lines still count, so reported numbers match the file. Text ending in a
    // newline yields one last empty line, which is skipped.
    ++number;
    const std::string line = StripLine(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    std::string why;
    auto command = TesterCommand::Parse(line, why);
    if (!command)
      throw TesterScriptError("tester: line " + std::to_string(number) + ": " + line + ": " + why);
    script.m_lines.push_back(Line{number, line, *command});
  }
  return script;
}

TesterScript TesterScript::FromFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TesterScriptError("tester: cannot read the script " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return FromText(text.str());
}

}  // namespace platform
