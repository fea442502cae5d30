/*
 * Draws into the referenced Picture and clips every write to m_left..m_right by m_top..m_bottom.
 * That rectangle is the whole picture until Clip narrows it.
 */
#include "platform/movie/Painter.h"

#include <algorithm>

#include "platform/movie/PixelFont.h"

namespace platform {

namespace {

// Mixes each channel linearly by COVERAGE out of 15. Under 0, over 255 and coverage 8 give
// 255·8/15 = 136; coverage 15 gives OVER.
std::uint32_t Blend(std::uint32_t under, std::uint32_t over, int coverage) {
  const auto mix = [&](int shift) {
    const int a = static_cast<int>((under >> shift) & 0xFF);
    const int b = static_cast<int>((over >> shift) & 0xFF);
    return static_cast<std::uint32_t>(a + (b - a) * coverage / 15) << shift;
  };
  return mix(16) | mix(8) | mix(0);
}

// The code points of a UTF-8 text; a malformed byte counts as one character.
template <typename F>
void ForEachCode(std::string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte's high bits, and following bytes are not checked. A
    // sequence cut off by the text's end is shortened. Single bytes pass as they are, longer
    // sequences as '?'.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    length = std::min(length, text.size() - i);
    f(length == 1 ? static_cast<char32_t>(c) : U'?');
    i += length;
  }
}

}  // namespace

Painter::Painter(Picture& picture)
    : m_picture(picture), m_left(0), m_top(0), m_right(picture.width), m_bottom(picture.height) {}

void Painter::Clip(int left, int top, int right, int bottom) {
  // Right and bottom never fall below left and top, so an inverted rectangle becomes empty.
  m_left = std::clamp(left, 0, m_picture.width);
  m_top = std::clamp(top, 0, m_picture.height);
  m_right = std::clamp(right, m_left, m_picture.width);
  m_bottom = std::clamp(bottom, m_top, m_picture.height);
}

void Painter::Fill(int left, int top, int right, int bottom, std::uint32_t colour) {
  left = std::max(left, m_left);
  top = std::max(top, m_top);
  right = std::min(right, m_right);
  bottom = std::min(bottom, m_bottom);
  // std::max keeps the end from falling before the start when the rectangle misses the clip.
  for (int y = top; y < bottom; ++y) std::fill(m_picture.Row(y) + left, m_picture.Row(y) + std::max(left, right), colour);
}

void Painter::Outline(int left, int top, int right, int bottom, std::uint32_t colour) {
  // Four one-pixel Fills, each clipped on its own; the corner pixels are painted twice.
  Fill(left, top, right, top + 1, colour);
  Fill(left, bottom - 1, right, bottom, colour);
  Fill(left, top, left + 1, bottom, colour);
  Fill(right - 1, top, right, bottom, colour);
}

int Painter::Text(int x, int y, std::string_view text, std::uint32_t colour) {
  ForEachCode(text, [&](char32_t code) {
    // Spaces and cells outside the clip columns draw nothing, but every code point still advances
    // X by one cell.
    if (x < m_right && x + PixelFont::kWidth > m_left && code != U' ') {
      for (int gy = 0; gy < PixelFont::kHeight; ++gy) {
        const int py = y + gy;
        if (py < m_top || py >= m_bottom) continue;
        std::uint32_t* row = m_picture.Row(py);
        for (int gx = 0; gx < PixelFont::kWidth; ++gx) {
          const int px = x + gx;
          if (px < m_left || px >= m_right) continue;
          if (const int coverage = PixelFont::Coverage(code, gx, gy)) row[px] = Blend(row[px], colour, coverage);
        }
      }
    }
    x += PixelFont::kWidth;
  });
  return x;
}

// Matches Text's advance of 8 pixels per code point, so three characters measure 24.
int Painter::TextWidth(std::string_view text) {
  int width = 0;
  ForEachCode(text, [&](char32_t) { width += PixelFont::kWidth; });
  return width;
}

}  // namespace platform
