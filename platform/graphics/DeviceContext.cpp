/*
 * A DC keeps a non-owning pointer to the selected bitmap plus colours, modes and a font. Each
 * setter returns the previous value through std::exchange, so a caller can put it back. Pixel
 * operations work on the selected bitmap and do nothing, or return false, when there is none. Text
 * is only appended to m_text.
 */
#include "platform/graphics/DeviceContext.h"

#include <algorithm>
#include <utility>

namespace platform {

// Only the mapping mode is copied. The new DC has default colours, no bitmap and no text runs.
DeviceContext DeviceContext::CreateCompatibleDC(const DeviceContext& other) {
  DeviceContext dc;
  dc.m_mapMode = other.m_mapMode;
  return dc;
}

Bitmap* DeviceContext::SelectObject(Bitmap* bitmap) { return std::exchange(m_bitmap, bitmap); }
COLORREF DeviceContext::SetBkColor(COLORREF color) { return std::exchange(m_bkColor, color); }
COLORREF DeviceContext::SetTextColor(COLORREF color) { return std::exchange(m_textColor, color); }
int DeviceContext::SetBkMode(int mode) { return std::exchange(m_bkMode, mode); }
int DeviceContext::SetMapMode(int mode) { return std::exchange(m_mapMode, mode); }
LogFont DeviceContext::SelectFont(const LogFont& font) { return std::exchange(m_font, font); }

bool DeviceContext::BitBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy,
                           std::uint32_t rop) {
  // Each pixel of the WIDTH × HEIGHT block is handled on its own: pixels outside either bitmap are
  // skipped, the source value is converted to the destination's format, and the raster operation
  // is applied.
  if (m_bitmap == nullptr || source.m_bitmap == nullptr) return false;
  Bitmap& dest = *m_bitmap;
  const Bitmap& src = *source.m_bitmap;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const int dx = x + col, dy = y + row, fx = sx + col, fy = sy + row;
      if (dx < 0 || dy < 0 || dx >= dest.Width() || dy >= dest.Height()) continue;
      if (fx < 0 || fy < 0 || fx >= src.Width() || fy >= src.Height()) continue;
      // Bring the source pixel into the destination's format.
      COLORREF s = src.GetPixel(fx, fy);
      // Monochrome to colour uses this (destination) DC's colours. Colour to monochrome compares
      // against the source DC's background. Example: a source background of white and a white
      // source pixel give 1.
      if (src.IsMonochrome() && !dest.IsMonochrome())
        s = s ? m_bkColor : m_textColor;
      else if (!src.IsMonochrome() && dest.IsMonochrome())
        s = s == source.m_bkColor ? 1u : 0u;
      // The mask keeps results within the destination's range: 1 bit for monochrome, 24 bits for
      // colour.
      const COLORREF mask = dest.IsMonochrome() ? 1u : 0xFFFFFFu;
      const COLORREF d = dest.GetPixel(dx, dy);
      COLORREF out = s;
      switch (rop) {
        case SRCCOPY: out = s; break;
        case SRCPAINT: out = d | s; break;
        case SRCAND: out = d & s; break;
        case SRCINVERT: out = d ^ s; break;
        // Example: a colour s of 0x0000FF gives 0xFFFF00.
        case NOTSRCCOPY: out = ~s & mask; break;
        // An unknown ROP returns false at the first in-range pixel, before anything is written. If
        // no pixel is in range, the call returns true.
        default: return false;
      }
      dest.SetPixel(dx, dy, out & mask);
    }
  return true;
}

void DeviceContext::FillSolidRect(const Rect& rect, COLORREF color) {
  if (m_bitmap == nullptr) return;
  // Right and bottom are exclusive, and an empty or inverted rect fills nothing. Pixels outside
  // the bitmap are dropped by SetPixel.
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) m_bitmap->SetPixel(x, y, color);
}

void DeviceContext::Rectangle(const Rect& rect) {
  if (m_bitmap == nullptr || rect.Width() <= 0 || rect.Height() <= 0) return;
  // Fills white, then draws a black 1-pixel outline on the rows top and bottom − 1 and the columns
  // left and right − 1. Example: a 3 × 3 rect keeps only its centre pixel white. On a monochrome
  // bitmap the white becomes 1.
  FillSolidRect(rect, RGB(255, 255, 255));
  for (int x = rect.left; x < rect.right; ++x) {
    m_bitmap->SetPixel(x, rect.top, 0);
    m_bitmap->SetPixel(x, rect.bottom - 1, 0);
  }
  for (int y = rect.top; y < rect.bottom; ++y) {
    m_bitmap->SetPixel(rect.left, y, 0);
    m_bitmap->SetPixel(rect.right - 1, y, 0);
  }
}

void DeviceContext::DrawText(const std::string& text, const Rect& rect, UINT format) {
  // Records the current text colour and font at the time of the call. Background colour and mode
  // are not recorded.
  m_text.push_back({text, rect, format, m_textColor, m_font});
}

}  // namespace platform
