#include "ui/StatusText.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace {

// True when TEXT ends in an RTF control word (a backslash, letters, perhaps a number) that NEXT
// would continue once the line end between them is gone.
bool WouldContinueControlWord(std::string_view text, char next) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::size_t i = text.size();
  const bool hasNumber = i > 0 && isDigit(text[i - 1]);
  if (hasNumber ? !isDigit(next) : !(isLetter(next) || isDigit(next) || next == '-')) return false;
  while (i > 0 && isDigit(text[i - 1])) --i;
  if (hasNumber && i > 0 && text[i - 1] == '-') --i;
  const std::size_t lettersEnd = i;
  while (i > 0 && ((text[i - 1] >= 'a' && text[i - 1] <= 'z') || (text[i - 1] >= 'A' && text[i - 1] <= 'Z'))) --i;
  if (i == lettersEnd || i == 0 || text[i - 1] != '\\') return false;
  // An escaped backslash ("\\\\") before the letters makes them plain text.
  std::size_t backslashes = 0;
  while (i > 0 && text[i - 1] == '\\') {
    ++backslashes;
    --i;
  }
  return backslashes % 2 == 1;
}

}  // namespace

std::string ReadTextFile(const std::string& fileName) {
  std::ifstream in(fileName);
  std::string text;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The line end delimited a control word that ends the line: a blank does that once joined.
    if (!line.empty() && WouldContinueControlWord(text, line.front())) text += ' ';
    text += line;
  }
  return text;
}

std::vector<std::string> MissingStatusTextFiles(const std::filesystem::path& folder) {
  std::vector<std::string> missing;
  for (const char* name : kStatusTextFiles)
    if (!std::ifstream(folder / name)) missing.emplace_back(name);
  return missing;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string StripUrlForDisplay(std::string url) {
  url = ReplaceAll(std::move(url), "http://", "");
  url = ReplaceAll(std::move(url), "https://", "");
  const auto last = url.find_last_not_of('/');
  url.erase(last == std::string::npos ? 0 : last + 1);
  url.erase(0, url.find_first_not_of('/'));
  return url;
}

std::string TrimWhiteSpace(std::string_view text) {
  const char* white = " \t\r\n";
  const auto first = text.find_first_not_of(white);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(white);
  return std::string(text.substr(first, last - first + 1));
}

namespace {

// The next code point of UTF-8 TEXT at I (advancing I); U+FFFD for a malformed sequence.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0 || i + static_cast<std::size_t>(more) > text.size()) return 0xFFFD;
  std::uint32_t cp = lead & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    if ((byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

void AppendUnicode(std::string& out, std::uint32_t unit) {
  out += "\\u" + std::to_string(static_cast<std::int16_t>(static_cast<std::uint16_t>(unit))) + "?";
}

}  // namespace

std::string RtfRun(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += c;
      ++i;
    } else if (c == '\r') {
      ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      out += "\\line ";
    } else if (c == '\n') {
      ++i;
      out += "\\line ";
    } else if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
      ++i;
    } else {
      const std::uint32_t cp = NextCodePoint(text, i);
      if (cp >= 0x10000) {
        AppendUnicode(out, 0xD800 + ((cp - 0x10000) >> 10));
        AppendUnicode(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        AppendUnicode(out, cp);
      }
    }
  }
  return out;
}

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the first PLACEHOLDER stands in what RTF shows: the raw range of an unbroken plain run
// outside the hidden groups (font and colour tables, "\*" destinations...), and whether a control
// word ends right before it without its delimiter.
struct ShownRun {
  std::size_t begin{std::string::npos};
  std::size_t end{0};
  bool afterControlWord{false};
};

ShownRun FindShown(std::string_view rtf, std::string_view placeholder) {
  static constexpr std::string_view kHidden[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict",
                                                 "header", "footer", "object", "listtable", "listoverridetable"};
  constexpr char kBreak = '\x01';  // stands for anything in the raw text that is not a plain character
  std::string shown;
  std::vector<std::size_t> rawAt;
  std::vector<bool> hiddenStack{false};
  std::size_t wordEnd = std::string::npos;  // just after a control word that took no delimiter
  std::vector<std::size_t> wordEndAt;       // for each shown character: did a control word end right before it
  const auto add = [&](char c, std::size_t at) {
    if (hiddenStack.back()) return;
    shown += c;
    rawAt.push_back(at);
    wordEndAt.push_back(wordEnd);
  };
  for (std::size_t i = 0; i < rtf.size();) {
    const char c = rtf[i];
    if (c == '{') {
      hiddenStack.push_back(hiddenStack.back());
      add(kBreak, i++);
    } else if (c == '}') {
      if (hiddenStack.size() > 1) hiddenStack.pop_back();
      add(kBreak, i++);
    } else if (c == '\r' || c == '\n') {
      ++i;  // line ends only delimit control words
    } else if (c != '\\') {
      add(c, i++);
    } else if (i + 1 < rtf.size() && IsLetter(rtf[i + 1])) {
      std::size_t j = i + 1;
      while (j < rtf.size() && IsLetter(rtf[j])) ++j;
      const std::string_view word = rtf.substr(i + 1, j - i - 1);
      if (j < rtf.size() && rtf[j] == '-') ++j;
      while (j < rtf.size() && IsDigit(rtf[j])) ++j;
      const bool delimited = j < rtf.size() && rtf[j] == ' ';
      for (std::string_view hidden : kHidden)
        if (word == hidden) hiddenStack.back() = true;
      add(kBreak, i);
      i = delimited ? j + 1 : j;
      wordEnd = delimited ? std::string::npos : j;
      continue;
    } else {
      if (i + 1 < rtf.size() && rtf[i + 1] == '*') hiddenStack.back() = true;
      add(kBreak, i);
      i += (i + 1 < rtf.size() && rtf[i + 1] == '\'') ? 4 : 2;
    }
    wordEnd = std::string::npos;
  }
  ShownRun run;
  const auto at = shown.find(placeholder);
  if (at == std::string::npos || placeholder.empty()) return run;
  run.begin = rawAt[at];
  run.end = rawAt[at + placeholder.size() - 1] + 1;
  run.afterControlWord = wordEndAt[at] == run.begin;
  return run;
}

}  // namespace

bool ReplaceFirstInRtf(std::string& rtf, std::string_view placeholder, std::string_view text) {
  const ShownRun shown = FindShown(rtf, placeholder);
  if (shown.begin == std::string::npos) return false;
  // A control word right before would swallow a run that begins with a letter or digit: give it
  // the blank that ends it (the reader drops that blank).
  std::string run = (shown.afterControlWord ? " " : "") + RtfRun(text);
  rtf.replace(shown.begin, shown.end - shown.begin, run);
  return true;
}

bool ReplaceAllInRtf(std::string& rtf, std::string_view placeholder, std::string_view text) {
  bool any = false;
  // The text may itself show the placeholder: stop once the document shows no more than it did.
  for (int guard = 0; guard < 1000 && ReplaceFirstInRtf(rtf, placeholder, text); ++guard) {
    any = true;
    if (text.find(placeholder) != std::string_view::npos) break;
  }
  return any;
}
