#pragma once
// Conversions between the wide strings of the endpoints port and the byte strings of callers.
// Byte strings are UTF-8, which serves as this platform's ANSI code page. Malformed UTF-8 turns
// into U+FFFD; wide characters that are not Unicode scalar values are written as U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::endpoints {

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);
// Like utf8FromWide, but at most MAXBYTES bytes, cut before a character that does not fit whole.
std::string utf8FromWide(std::wstring_view text, std::size_t maxBytes);

}  // namespace platform::endpoints
