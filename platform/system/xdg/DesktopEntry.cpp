/*
 * Reads a .desktop file's [Desktop Entry] group and turns its Exec line into an argument list and
 * then into a single command line. Load reads the file as raw bytes and hands the text to Parse,
 * which keeps Name, Icon and Exec and the file's path. Arguments splits Exec with SplitExec into
 * words that remember whether they were quoted, then expands field codes in unquoted words from
 * the stored name, icon and path, marking the document's place with "%1" at most once. CommandLine
 * passes that list to JoinCommandLine, which quotes arguments so that each one reads back as a
 * single argument.
 */
#include "platform/system/xdg/DesktopEntry.h"

#include <fstream>
#include <sstream>

namespace platform {
namespace {

// The trailing '\r' is also dropped, so files with CRLF line ends parse like LF ones.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The escapes of a string value: \s \n \t \r \\.
std::string Unescape(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    // The character after the backslash is consumed with it: "a\sb" becomes "a b".
    switch (value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += '\\', out += value[i];  // kept for the Exec quoting rules
    }
  }
  return out;
}

// The Exec line's words with their quoting undone; each word says whether it was quoted (field
// codes are not expanded inside quotes).
struct Word {
  std::string text;
  bool quoted{false};
};

// Empty or all-blank input gives an empty vector; nullopt comes from an unclosed quote, a quote
// glued to other text, or a quote inside an unquoted word. Example: "a b" c gives the quoted word
// a b and the word c.
std::optional<std::vector<Word>> SplitExec(std::string_view exec) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < exec.size()) {
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
    if (i >= exec.size()) break;
    Word word;
    if (exec[i] == '"') {
      word.quoted = true;
      ++i;
      bool closed = false;
      while (i < exec.size()) {
        const char c = exec[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // Inside quotes only these four escapes lose their backslash; \x keeps both characters.
        if (c == '\\' && i < exec.size()) {
          const char next = exec[i];
          if (next == '"' || next == '`' || next == '$' || next == '\\') {
            word.text += next;
            ++i;
            continue;
          }
        }
        word.text += c;
      }
      if (!closed) return std::nullopt;
      if (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') return std::nullopt;  // "a"b
    } else {
      while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') {
        if (exec[i] == '"') return std::nullopt;  // quotes must enclose a whole argument
        word.text += exec[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

bool IsDocumentCode(char c) { return c == 'u' || c == 'U' || c == 'f' || c == 'F'; }

}  // namespace

std::optional<DesktopEntry> DesktopEntry::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives nullopt before any parsing.
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file);
}

std::optional<DesktopEntry> DesktopEntry::Parse(std::string_view text, const std::filesystem::path& file) {
  DesktopEntry entry;
  entry.m_file = file;
  bool inGroup = false, sawGroup = false, hasExec = false, hidden = false;
  std::istringstream lines{std::string(text)};
  for (std::string raw; std::getline(lines, raw);) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Each group header switches reading on or off, so a second [Desktop Entry] later in the
      // file reopens it; a key given twice keeps its last value.
      inGroup = line == "[Desktop Entry]";
      sawGroup = sawGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // Keys are compared exactly, so localised keys such as Name[de] match none of the branches
    // below.
    const std::string_view key = Trim(line.substr(0, eq));
    // Every value is unescaped, Exec included, before SplitExec sees it, so \s in Exec becomes a
    // blank that separates words.
    const std::string value = Unescape(Trim(line.substr(eq + 1)));
    if (key == "Name") entry.m_name = value;
    else if (key == "Icon") entry.m_icon = value;
    else if (key == "Exec") entry.m_exec = value, hasExec = true;
    else if (key == "Hidden") hidden = value == "true";
  }
  if (!sawGroup || !hasExec || hidden) return std::nullopt;
  return entry;
}

std::optional<std::vector<std::string>> DesktopEntry::Arguments() const {
  const auto words = SplitExec(m_exec);
  // An Exec of blanks only gives no words and so nullopt.
  if (!words || words->empty()) return std::nullopt;
  std::vector<std::string> arguments;
  // document makes only the first document code produce "%1": "app %U %f" gives app and %1.
  bool document = false;
  for (const Word& word : *words) {
    // Quoted words pass unchanged, so a field code inside quotes stays literal text.
    if (word.quoted) {
      arguments.push_back(word.text);
      continue;
    }
    // A field code standing alone expands to whole arguments (or none).
    if (word.text.size() == 2 && word.text[0] == '%') {
      const char code = word.text[1];
      if (IsDocumentCode(code)) {
        if (!document) arguments.emplace_back("%1");
        document = true;
      } else if (code == 'i') {
        // %i becomes two arguments, or none when the entry has no icon.
        if (!m_icon.empty()) arguments.insert(arguments.end(), {"--icon", m_icon});
      } else if (code == 'c') {
        arguments.push_back(m_name);
      } else if (code == 'k') {
        arguments.push_back(m_file.string());
      } else if (code == '%') {
        arguments.emplace_back("%");
      }
      // Codes not handled above, such as %d or %n, produce no argument.
      continue;
    }
    std::string text;
    for (std::size_t i = 0; i < word.text.size(); ++i) {
      // Codes inside a word expand in place: "--file=%f" gives "--file=%1"; a lone trailing % is
      // kept, and unknown codes vanish together with their percent sign.
      if (word.text[i] != '%' || i + 1 == word.text.size()) {
        text += word.text[i];
        continue;
      }
      const char code = word.text[++i];
      if (code == '%') text += '%';
      else if (IsDocumentCode(code) && !document) text += "%1", document = true;
      else if (code == 'c') text += m_name;
      else if (code == 'k') text += m_file.string();
    }
    arguments.push_back(std::move(text));
  }
  return arguments;
}

std::string DesktopEntry::CommandLine() const {
  const auto arguments = Arguments();
  // Broken quoting gives the empty string.
  return arguments ? JoinCommandLine(*arguments) : std::string();
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    // Empty arguments are quoted so they are not lost, and "%1" is quoted so the inserted address
    // stays one argument.
    const bool quote = argument.empty() || argument == "%1" || argument.find_first_of(" \t\"") != std::string::npos;
    if (!quote) {
      line += argument;
      continue;
    }
    line += '"';
    // slashes counts the backslashes just written; before a quote they are doubled and one more is
    // added: a\"b becomes a\\\"b inside the quotes.
    std::size_t slashes = 0;
    for (const char c : argument) {
      if (c == '\\') {
        ++slashes;
      } else if (c == '"') {
        line.append(slashes + 1, '\\');  // backslashes before a quote double, and the quote is escaped
        slashes = 0;
      } else {
        slashes = 0;
      }
      line += c;
    }
    line.append(slashes, '\\');  // before the closing quote
    line += '"';
  }
  return line;
}

}  // namespace platform
