/*
 * Turns RTF text into an HTML string in one forward pass. Converter reads the input byte by byte:
 * braces save and restore a Format on a stack, backslashes start control words that change the
 * format, the alignment or the colour table, and other bytes are text or colour-table separators.
 * Every character reaches the output through Raw. Raw opens a paragraph with the current
 * alignment, and opens a new span only when the format differs from the one the open span was
 * styled with.
 */
#include "platform/framework/qt/RtfHtml.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace platform::qt {
namespace {

// The character state a group inherits. It is pushed at '{', restored at '}', and compared as a
// whole to decide whether the open span still fits.
struct Format {
  bool bold{false};
  bool italic{false};
  bool underline{false};
  int color{0};          // index into the colour table (0: the default)
  int halfPoints{24};    // \fsN
  bool hidden{false};    // inside a destination
  // The comparison covers hidden too, but Raw never runs while hidden is set: Text, Code,
  // Paragraph and the line and tab words all return first.
  bool operator==(const Format&) const = default;
};

// Windows-1252 bytes 0x80-0x9F as Unicode; the rest of the range is Latin-1.
std::uint32_t FromCp1252(unsigned byte) {
  static constexpr std::uint16_t kHigh[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                              0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  // Only 0x80-0x9F go through the 32-entry table (0x85 reads kHigh[5]); every other value passes
  // through as its own code point.
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

// Picks one to four bytes by range. For example, 0xE9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 =
// 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Nothing resets m_at or m_html, so each conversion needs a new Converter, as ToHtml makes.
class Converter {
public:
  std::string Run(std::string_view rtf) {
    m_rtf = rtf;
    while (m_at < m_rtf.size()) Step();
    CloseParagraph();
    return "<html><body style=\"margin:0\">" + m_html + "</body></html>";
  }

private:
  void Step() {
    const char c = m_rtf[m_at];
    if (c == '{') {
      m_stack.push_back(m_format);
      ++m_at;
    } else if (c == '}') {
      if (!m_stack.empty()) {
        // The table ends at the brace that closes the group holding \colortbl. At \colortbl the
        // stack had this size, and that group's '}' sees the same size before it pops.
        if (m_inColorTable && m_stack.size() == m_colorTableDepth) m_inColorTable = false;
        m_format = m_stack.back();
        m_stack.pop_back();
      }
      ++m_at;
    } else if (c == '\\') {
      ControlWord();
    } else if (c == '\r' || c == '\n') {
      ++m_at;
    } else {
      // Inside the colour table, text is only separators. Each ';' commits the colour gathered so
      // far, so the entry before the first ';' becomes index 0.
      if (m_inColorTable) {
        if (c == ';') {
          m_colors.push_back(m_pending);
          m_pending = {};
        }
      } else {
        Text(static_cast<unsigned char>(c));
      }
      ++m_at;
    }
  }

  // After a backslash comes either one non-letter symbol or a word of ASCII letters with an
  // optional signed decimal parameter.
  void ControlWord() {
    ++m_at;
    if (m_at >= m_rtf.size()) return;
    const char c = m_rtf[m_at];
    if (!IsLetter(c)) {
      ++m_at;
      // With fewer than two bytes left, only the quote is consumed.
      if (c == '\'' && m_at + 2 <= m_rtf.size()) {
        unsigned value = 0;
        std::sscanf(std::string(m_rtf.substr(m_at, 2)).c_str(), "%2x", &value);
        m_at += 2;
        Code(FromCp1252(value));
      } else if (c == '*') {
        m_format.hidden = true;
      } else if (c == '~') {
        Code(0xA0);
      } else if (c == '\\' || c == '{' || c == '}') {
        Text(static_cast<unsigned char>(c));
      } else if (c == '\r' || c == '\n') {
        Paragraph();
      }
      return;
    }
    std::size_t end = m_at;
    while (end < m_rtf.size() && IsLetter(m_rtf[end])) ++end;
    const std::string word(m_rtf.substr(m_at, end - m_at));
    bool hasNumber = false;
    int number = 0;
    bool negative = false;
    // \fs-20 gives "fs" and -20, and \b0 gives hasNumber with 0. A '-' with no digits leaves
    // hasNumber false.
    if (end < m_rtf.size() && m_rtf[end] == '-') {
      negative = true;
      ++end;
    }
    while (end < m_rtf.size() && IsDigit(m_rtf[end])) {
      hasNumber = true;
      number = number * 10 + (m_rtf[end] - '0');
      ++end;
    }
    if (negative) number = -number;
    // One space is the control word's delimiter and is dropped; any further spaces are text.
    if (end < m_rtf.size() && m_rtf[end] == ' ') ++end;
    m_at = end;
    Apply(word, hasNumber, number);
  }

  void Apply(const std::string& word, bool hasNumber, int number) {
    // Hidden is part of the saved format, so the whole destination group is skipped up to its
    // closing brace.
    if (word == "fonttbl" || word == "stylesheet" || word == "info" || word == "pict" || word == "header" ||
        word == "footer" || word == "object" || word == "listtable" || word == "listoverridetable") {
      m_format.hidden = true;
    } else if (word == "colortbl") {
      m_format.hidden = true;
      m_inColorTable = true;
      m_colorTableDepth = m_stack.size();
      m_colors.clear();
      m_pending = {};
    } else if (word == "red" || word == "green" || word == "blue") {
      if (m_inColorTable) (word == "red" ? m_pending.r : word == "green" ? m_pending.g : m_pending.b) = number;
    } else if (word == "b") {
      m_format.bold = !hasNumber || number != 0;
    } else if (word == "i") {
      m_format.italic = !hasNumber || number != 0;
    } else if (word == "ul") {
      m_format.underline = !hasNumber || number != 0;
    } else if (word == "ulnone") {
      m_format.underline = false;
    } else if (word == "cf") {
      m_format.color = number;
    } else if (word == "fs") {
      m_format.halfPoints = number > 0 ? number : 24;
    } else if (word == "plain") {
      // \plain keeps hidden, so a \plain inside a skipped destination does not make its text show.
      const bool hidden = m_format.hidden;
      m_format = Format{};
      m_format.hidden = hidden;
    } else if (word == "pard") {
      // Alignment is not part of Format, so '}' does not undo it; it applies from the next
      // paragraph that Raw opens.
      m_align = "left";
    } else if (word == "qc") {
      m_align = "center";
    } else if (word == "qr") {
      m_align = "right";
    } else if (word == "ql") {
      m_align = "left";
    } else if (word == "par") {
      Paragraph();
    } else if (word == "line") {
      if (!m_format.hidden) Raw("<br>");
    } else if (word == "tab") {
      if (!m_format.hidden) Raw("&emsp;&emsp;");
    } else if (word == "u") {
      Code(static_cast<std::uint32_t>(static_cast<std::uint16_t>(number)));
      // The fallback character after \uN (one, as \uc1 says) is not shown.
      if (m_at < m_rtf.size() && m_rtf[m_at] != '\\' && m_rtf[m_at] != '{' && m_rtf[m_at] != '}') ++m_at;
    }
  }

  void Text(unsigned char c) {
    if (m_format.hidden) return;
    if (c == '<') Raw("&lt;");
    else if (c == '>') Raw("&gt;");
    else if (c == '&') Raw("&amp;");
    else if (c >= 0x80) Code(FromCp1252(c));
    else Raw(std::string(1, static_cast<char>(c)));
  }

  // A high surrogate waits for the next code point, and a low surrogate then joins it: 0xD83D and
  // 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  void Code(std::uint32_t cp) {
    if (m_format.hidden) return;
    if (cp >= 0xD800 && cp < 0xDC00) {
      m_highSurrogate = cp;
      return;
    }
    if (cp >= 0xDC00 && cp < 0xE000 && m_highSurrogate != 0) {
      cp = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (cp - 0xDC00);
      m_highSurrogate = 0;
    }
    std::string utf8;
    AppendUtf8(utf8, cp);
    Raw(utf8);
  }

  // Appends HTML in the current format, opening a span when the format changed.
  void Raw(const std::string& html) {
    if (!m_paragraphOpen) {
      m_html += "<p style=\"margin:0; text-align:" + m_align + "\">";
      m_paragraphOpen = true;
    }
    if (!m_spanOpen || !(m_spanFormat == m_format)) {
      if (m_spanOpen) m_html += "</span>";
      m_html += "<span style=\"" + Style(m_format) + "\">";
      m_spanOpen = true;
      m_spanFormat = m_format;
    }
    m_html += html;
  }

  std::string Style(const Format& format) const {
    // An odd half-point count adds ".5": 25 gives "12.5pt" and 24 gives "12pt".
    std::string style = "font-size:" + std::to_string(format.halfPoints / 2) + (format.halfPoints % 2 ? ".5" : "") + "pt;";
    if (format.bold) style += "font-weight:bold;";
    if (format.italic) style += "font-style:italic;";
    if (format.underline) style += "text-decoration:underline;";
    if (format.color > 0 && static_cast<std::size_t>(format.color) < m_colors.size()) {
      // Entry 0 of the table is the "auto" colour before the first semicolon.
      const Color& color = m_colors[static_cast<std::size_t>(format.color)];
      char hex[16];
      // Each component is masked to one byte, so \red300 prints as 2c.
      std::snprintf(hex, sizeof hex, "#%02x%02x%02x", color.r & 0xFF, color.g & 0xFF, color.b & 0xFF);
      style += std::string("color:") + hex + ";";
    }
    return style;
  }

  // An empty paragraph gets a non-breaking space, so it still takes a line's height.
  void Paragraph() {
    if (m_format.hidden) return;
    if (!m_paragraphOpen) Raw("&nbsp;");
    CloseParagraph();
  }

  void CloseParagraph() {
    if (m_spanOpen) m_html += "</span>";
    if (m_paragraphOpen) m_html += "</p>";
    m_spanOpen = false;
    m_paragraphOpen = false;
  }

  struct Color {
    int r{0};
    int g{0};
    int b{0};
  };

  std::string_view m_rtf;
  std::size_t m_at{0};
  Format m_format;
  std::vector<Format> m_stack;
  std::vector<Color> m_colors;
  Color m_pending;
  bool m_inColorTable{false};
  std::size_t m_colorTableDepth{0};
  std::string m_align{"left"};
  std::string m_html;
  bool m_paragraphOpen{false};
  bool m_spanOpen{false};
  Format m_spanFormat;
  std::uint32_t m_highSurrogate{0};
};

}  // namespace

std::string RtfHtml::ToHtml(std::string_view rtf) { return Converter().Run(rtf); }

}  // namespace platform::qt
