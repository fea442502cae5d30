#pragma once
// A small fixed-width font built in, so that pictures of the screen can be drawn without a font
// file: printable ASCII in cells of kWidth × kHeight pixels, each pixel a coverage from 0 to 15.
// Other characters draw as '?' (a UTF-8 sequence counts as one character).
//
// Threading: read-only data, any thread.

#include <cstdint>

namespace platform {

class PixelFont {
public:
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 15;

  // Coverage (0…15) of pixel X, Y of the glyph for CODE.
  static int Coverage(char32_t code, int x, int y);
};

}  // namespace platform
