#pragma once
// A device context over a bitmap in memory, with the classic drawing state (background and text
// colour, background mode, mapping mode) and operations: block transfers with raster operations,
// rectangle fills and text.
//
// Block transfers follow the classic colour rules: colour → monochrome gives white (1) where the
// source pixel equals the source DC's background colour and black (0) elsewhere; monochrome →
// colour gives the destination DC's background colour for white and its text colour for black.
// Text is not rasterised: DrawText fills nothing and records what was drawn, where and in which
// colour (TextRuns), which is what a reader of the headless desktop can see.
//
// Threading: a DC and its bitmap belong to one thread at a time.

#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/graphics/Bitmap.h"

namespace platform {

// Raster operations.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086;   // dest | src
inline constexpr std::uint32_t SRCAND = 0x008800C6;     // dest & src
inline constexpr std::uint32_t SRCINVERT = 0x00660046;  // dest ^ src
inline constexpr std::uint32_t NOTSRCCOPY = 0x00330008;

// Mapping modes (logical units; only MM_TEXT maps one unit to one pixel, the others are kept for
// callers that copy a DC's mode, and map as MM_TEXT here).
inline constexpr int MM_TEXT = 1;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// DrawText formats.
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_SINGLELINE = 0x0020;

struct LogFont {
  int height{0};
  int weight{400};
  int charSet{1};
  std::string faceName;  // at most 31 characters
};

struct TextRun {
  std::string text;
  Rect rect;
  UINT format{0};
  COLORREF color{0};
  LogFont font;
};

class DeviceContext {
public:
  DeviceContext() = default;
  // A DC compatible with OTHER (same mapping mode); no bitmap selected.
  static DeviceContext CreateCompatibleDC(const DeviceContext& other);

  // Selects BITMAP (not owned; null selects none); returns the previous one.
  Bitmap* SelectObject(Bitmap* bitmap);
  Bitmap* SelectedBitmap() const { return m_bitmap; }

  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return m_bkColor; }
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return m_textColor; }
  int SetBkMode(int mode);
  int SetMapMode(int mode);
  int GetMapMode() const { return m_mapMode; }
  LogFont SelectFont(const LogFont& font);

  // Device → logical units (identity in MM_TEXT).
  Size DPtoLP(Size size) const { return size; }

  // Copies WIDTH × HEIGHT from SOURCE at (SX, SY) to (X, Y) with raster operation ROP; false when a
  // DC has no bitmap. Pixels outside either bitmap are skipped.
  bool BitBlt(int x, int y, int width, int height, const DeviceContext& source, int sx, int sy, std::uint32_t rop);
  void FillSolidRect(const Rect& rect, COLORREF color);
  // Draws the current pen and brush rectangle (white inside, black outline).
  void Rectangle(const Rect& rect);
  void DrawText(const std::string& text, const Rect& rect, UINT format);

  const std::vector<TextRun>& TextRuns() const { return m_text; }
  void ClearTextRuns() { m_text.clear(); }

private:
  Bitmap* m_bitmap{nullptr};
  COLORREF m_bkColor{RGB(255, 255, 255)};
  COLORREF m_textColor{RGB(0, 0, 0)};
  int m_bkMode{OPAQUE};
  int m_mapMode{MM_TEXT};
  LogFont m_font;
  std::vector<TextRun> m_text;
};

}  // namespace platform
