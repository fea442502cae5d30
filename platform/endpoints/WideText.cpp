/*
 * Converts between UTF-8 byte strings and wide strings one code point at a time, putting U+FFFD in
 * place of anything malformed instead of failing. Decoding classifies each lead byte, gathers its
 * continuation bytes and rejects overlong or non-scalar results; encoding writes the shortest
 * UTF-8 form of each wide unit.
 */
#include "platform/endpoints/WideText.h"

#include <cstdint>

namespace platform::endpoints {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Scalar values exclude the surrogate range D800 to DFFF and everything above 10FFFF.
bool isScalarValue(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// Writes 1 to 4 bytes by range; e.g. U+00E9 is below 0x800 and gives 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& out, char32_t c) {
  if (!isScalarValue(c)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::wstring wideFromUtf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      length = 1, c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, c = lead & 0x07, minimum = 0x10000;
    }
    // A lead byte matching no pattern, such as a stray continuation byte, leaves length 0 and is
    // invalid, as is a sequence cut off by the end of the text.
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (next & 0x3F);
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80, so it yields U+FFFD for
    // C0 and another for the lone 80.
    if (valid && (c < minimum || !isScalarValue(c))) valid = false;
    if (!valid) {
      out += static_cast<wchar_t>(kReplacement);
      ++i;  // resynchronise on the next byte
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += length;
  }
  return out;
}

std::string utf8FromWide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  // Each wide unit is encoded on its own, so a surrogate unit becomes U+FFFD rather than joining
  // its partner.
  for (wchar_t c : text) appendUtf8(out, static_cast<char32_t>(static_cast<std::uint32_t>(c)));
  return out;
}

std::string utf8FromWide(std::wstring_view text, std::size_t maxBytes) {
  std::string out;
  std::string one;
  for (wchar_t c : text) {
    one.clear();
    appendUtf8(one, static_cast<char32_t>(static_cast<std::uint32_t>(c)));
    // Stops at the first character that would overflow, so the result never ends mid-sequence:
    // with maxBytes 2, "aé" gives only "a".
    if (out.size() + one.size() > maxBytes) break;
    out += one;
  }
  return out;
}

}  // namespace platform::endpoints
