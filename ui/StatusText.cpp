#include "ui/StatusText.h"

#include <cstdint>
#include <fstream>

#include "platform/framework/RtfText.h"

std::string ReadTextFile(const std::string& fileName) {
  std::ifstream in(fileName);
  std::string text;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += line;
  }
  return text;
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

bool ReplaceFirstInRtf(std::string& rtf, std::string_view placeholder, std::string_view text) {
  if (platform::RtfText::ToPlainText(rtf).find(placeholder) == std::string::npos) return false;
  const auto at = rtf.find(placeholder);
  if (at == std::string::npos) return false;
  std::string run = RtfRun(text);
  // A control word just before would swallow a run that begins with a letter or digit.
  rtf.replace(at, placeholder.size(), run);
  return true;
}
