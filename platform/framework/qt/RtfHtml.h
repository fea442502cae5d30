#pragma once
// An RTF document as the HTML a Qt text widget shows: bold, italic, underline, text colours from
// the colour table, font sizes, paragraphs and line breaks, tabs, centred and right-aligned
// paragraphs, Windows-1252 and Unicode characters. Destinations (font table, style sheet, "\*"
// groups, pictures) are skipped. Not a layout engine: tables come out as their text runs.
// Pure function, any thread.

#include <string>
#include <string_view>

namespace platform::qt {

class RtfHtml {
public:
  static std::string ToHtml(std::string_view rtf);
};

}  // namespace platform::qt
