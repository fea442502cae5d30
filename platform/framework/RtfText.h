#pragma once
// Plain text of an RTF document, as a reader sees it: control words and groups of destinations
// (font and colour tables, style sheets, pictures, "\*" groups) are dropped, \par and \line become
// line feeds, \tab a tab, \'hh a Windows-1252 character (as UTF-8), \uN a Unicode character.
// Not a layout engine: tables and fields come out as their text runs. Pure function, any thread.

#include <string>
#include <string_view>

namespace platform {

class RtfText {
public:
  static std::string ToPlainText(std::string_view rtf);
};

}  // namespace platform
