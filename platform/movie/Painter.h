#pragma once
// Draws on a Picture: filled and outlined rectangles and lines of text in the built-in font, all
// clipped to a rectangle (the picture itself unless narrowed with Clip).
//
// Threading: one thread per painter and picture.

#include <cstdint>
#include <string_view>

#include "platform/movie/Picture.h"

namespace platform {

class Painter {
public:
  explicit Painter(Picture& picture);

  // Narrows drawing to LEFT, TOP, RIGHT, BOTTOM (right and bottom excluded) within the picture.
  void Clip(int left, int top, int right, int bottom);
  void Fill(int left, int top, int right, int bottom, std::uint32_t colour);
  void Outline(int left, int top, int right, int bottom, std::uint32_t colour);
  // One line of TEXT (UTF-8) with its cell's top-left at X, Y; returns the x after the last cell.
  int Text(int x, int y, std::string_view text, std::uint32_t colour);
  // Width in pixels of TEXT drawn on one line.
  static int TextWidth(std::string_view text);

private:
  Picture& m_picture;
  int m_left, m_top, m_right, m_bottom;
};

}  // namespace platform
