#pragma once
// A bitmap in memory: width × height pixels, either colour (0x00BBGGRR per pixel, as COLORREF) or
// monochrome (0 black, 1 white, stored one value per pixel). Images of the program are PNG files;
// LoadPng reads one into a colour bitmap (alpha is ignored: the program's images mark transparency
// by a colour of their own).
//
// Plain value type; no threading rule beyond that of any value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using COLORREF = std::uint32_t;
constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GetGValue(COLORREF c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(COLORREF c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

struct Size {
  int cx{0};
  int cy{0};
  bool operator==(const Size&) const = default;
};

class Bitmap {
public:
  Bitmap() = default;
  // A bitmap of WIDTH × HEIGHT filled with FILL (monochrome: 0 or 1).
  Bitmap(int width, int height, bool monochrome = false, COLORREF fill = 0);

  // Reads a PNG file; nullopt (and WHY, when given) when it cannot be read.
  static std::optional<Bitmap> LoadPng(const std::string& path, std::string* why = nullptr);
  bool SavePng(const std::string& path) const;

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  Size GetSize() const { return {m_width, m_height}; }
  bool IsMonochrome() const { return m_monochrome; }
  bool IsEmpty() const { return m_width == 0 || m_height == 0; }

  // Out-of-range reads give 0; out-of-range writes are ignored.
  COLORREF GetPixel(int x, int y) const;
  void SetPixel(int x, int y, COLORREF value);

private:
  int m_width{0};
  int m_height{0};
  bool m_monochrome{false};
  std::vector<COLORREF> m_pixels;
};

}  // namespace platform
