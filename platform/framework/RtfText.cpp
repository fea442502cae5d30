#include "platform/framework/RtfText.h"

#include <cctype>
#include <cstdint>
#include <set>
#include <vector>

namespace platform {
namespace {

// Encodes by code point range. Example: 0xE9 gives the bytes 0xC3 0xA9.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Windows-1252 byte to Unicode.
std::uint32_t FromCodePage1252(unsigned char byte) {
  static constexpr std::uint16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Only 0x80...0x9F differ from Latin-1; every other byte is its own code point.
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return byte;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const std::set<std::string>& SkippedDestinations() {
  static const std::set<std::string> names{
      "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr",
      "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "fldinst", "themedata",
      "colorschememapping", "datastore", "latentstyles", "listtable", "listoverridetable", "rsidtbl",
      "generator", "xmlnstbl", "filetbl", "revtbl", "pgdsctbl", "mmathPr", "nonshppict", "shppict"};
  return names;
}

struct Group {
  bool skip{false};
  int unicodeSkip{1};
};

}  // namespace

std::string RtfText::ToPlainText(std::string_view rtf) {
  std::string out;
  std::vector<Group> groups{Group{}};
  int pendingSkip = 0;  // characters to drop after \uN
  // \uN gives UTF-16 units: a character beyond the basic plane comes as a high surrogate \uN
  // followed by a low one \uM, and only the pair makes the character.
  std::uint32_t highSurrogate = 0;
  std::size_t i = 0;

  const auto isHigh = [](std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto isLow = [](std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  // A high surrogate that no low one followed stands for nothing readable.
  const auto flushHighSurrogate = [&] {
    if (highSurrogate == 0) return;
    highSurrogate = 0;
    AppendUtf8(out, 0xFFFD);
  };
  const auto emit = [&](std::uint32_t code) {
    if (pendingSkip > 0) {
      --pendingSkip;
      return;
    }
    if (groups.back().skip) return;
    flushHighSurrogate();
    AppendUtf8(out, code);
  };
  const auto emitUnit = [&](std::uint32_t unit) {
    if (pendingSkip > 0) {
      --pendingSkip;
      return;
    }
    if (groups.back().skip) return;
    if (highSurrogate != 0 && isLow(unit)) {
      AppendUtf8(out, 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
      highSurrogate = 0;
      return;
    }
    flushHighSurrogate();
    if (isHigh(unit)) {
      highSurrogate = unit;
      return;
    }
    AppendUtf8(out, isLow(unit) ? 0xFFFD : unit);  // a low surrogate on its own
  };

  while (i < rtf.size()) {
    const char c = rtf[i];
    if (c == '{') {
      groups.push_back(groups.back());
      pendingSkip = 0;
      ++i;
    } else if (c == '}') {
      // The outer group is never popped, so an extra '}' leaves it in place.
      if (groups.size() > 1) groups.pop_back();
      pendingSkip = 0;
      ++i;
    } else if (c == '\r' || c == '\n') {
      ++i;
    } else if (c != '\\') {
      emit(static_cast<unsigned char>(c) < 0x80 ? static_cast<unsigned char>(c)
                                                 : FromCodePage1252(static_cast<unsigned char>(c)));
      ++i;
    } else if (i + 1 >= rtf.size()) {
      // A backslash as the very last character is dropped.
      ++i;
    } else if (!std::isalpha(static_cast<unsigned char>(rtf[i + 1]))) {
      const char symbol = rtf[i + 1];
      i += 2;
      switch (symbol) {
        case '\\': case '{': case '}': emit(static_cast<unsigned char>(symbol)); break;
        case '~': emit(0xA0); break;
        case '_': emit('-'); break;
        // \* marks the group as ignorable, and its text is dropped like that of the named
        // destinations.
        case '*': groups.back().skip = true; break;
        case '\r': case '\n': emit('\n'); break;
        case '\'':
          // This needs two hex digits. Otherwise nothing is emitted, and the characters after \'
          // are read as ordinary text.
          if (i + 1 < rtf.size() && HexValue(rtf[i]) >= 0 && HexValue(rtf[i + 1]) >= 0) {
            emit(FromCodePage1252(static_cast<unsigned char>(HexValue(rtf[i]) * 16 + HexValue(rtf[i + 1]))));
            i += 2;
          }
          break;
        default: break;
      }
    } else {
      std::size_t j = i + 1;
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
      const std::string word(rtf.substr(i + 1, j - i - 1));
      bool hasNumber = false;
      long number = 0;
      bool negative = false;
      if (j < rtf.size() && rtf[j] == '-') {
        negative = true;
        ++j;
      }
      while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) {
        hasNumber = true;
        number = number * 10 + (rtf[j] - '0');
        // The number is capped at 1000000000, so a long run of digits cannot overflow.
        if (number > 1000000000L) number = 1000000000L;
        ++j;
      }
      if (negative) number = -number;
      // One space after a control word is its delimiter, not text.
      if (j < rtf.size() && rtf[j] == ' ') ++j;
      i = j;

      if (word == "par" || word == "line" || word == "sect" || word == "row") {
        emit('\n');
      } else if (word == "tab" || word == "cell") {
        emit('\t');
      } else if (word == "u" && hasNumber) {
        emitUnit(static_cast<std::uint32_t>(number < 0 ? number + 65536 : number) & 0xFFFF);
        pendingSkip = groups.back().unicodeSkip;
      } else if (word == "uc" && hasNumber) {
        groups.back().unicodeSkip = static_cast<int>(number);
      } else if (word == "bin" && hasNumber) {
        // \binN skips N raw bytes, which would otherwise be read as text.
        i += static_cast<std::size_t>(number > 0 ? number : 0);
      } else if (word == "emdash") {
        emit(0x2014);
      } else if (word == "endash") {
        emit(0x2013);
      } else if (word == "bullet") {
        emit(0x2022);
      } else if (word == "lquote") {
        emit(0x2018);
      } else if (word == "rquote") {
        emit(0x2019);
      } else if (word == "ldblquote") {
        emit(0x201C);
      } else if (word == "rdblquote") {
        emit(0x201D);
      } else if (SkippedDestinations().count(word) > 0) {
        groups.back().skip = true;
      }
    }
  }
  flushHighSurrogate();
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  return out;
}

}  // namespace platform
