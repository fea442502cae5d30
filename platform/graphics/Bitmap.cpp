/*
 * Pixels are kept one COLORREF per pixel in rows, top row first, so the pixel at (x, y) is at y ×
 * width + x. Reading and writing PNG goes through libpng's simplified API with packed 3-byte RGB
 * rows. Loading copies each pixel through SetPixel; saving widens a monochrome 1 to white and 0 to
 * black.
 */
#include "platform/graphics/Bitmap.h"

#include <png.h>

#include <cstdio>
#include <algorithm>
#include <memory>

namespace platform {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// Negative sizes become 0, which gives an empty pixel vector. A monochrome fill is reduced to 0 or
// 1, and a colour fill is stored as given. Example: Bitmap(3, 2) holds 6 pixels.
Bitmap::Bitmap(int width, int height, bool monochrome, COLORREF fill)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_monochrome(monochrome),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), monochrome ? (fill ? 1u : 0u) : fill) {}

COLORREF Bitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  // Example: with width 3, pixel (2, 1) is at index 1 × 3 + 2 = 5.
  return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)];
}

void Bitmap::SetPixel(int x, int y, COLORREF value) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] =
      m_monochrome ? (value ? 1u : 0u) : (value & 0xFFFFFFu);
}

std::optional<Bitmap> Bitmap::LoadPng(const std::string& path, std::string* why) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    if (why) *why = path + ": " + image.message;
    return std::nullopt;
  }
  // Asking for RGB makes libpng convert whatever the file holds into 3 bytes per pixel.
  // PNG_IMAGE_SIZE is then width × height × 3.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows are packed with no padding, which the offset arithmetic below
  // relies on.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    if (why) *why = path + ": " + image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
  for (int y = 0; y < bitmap.m_height; ++y)
    for (int x = 0; x < bitmap.m_width; ++x) {
      // Example: with width 4, pixel (1, 1) starts at byte (1 × 4 + 1) × 3 = 15.
      const std::size_t at = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 3;
      bitmap.SetPixel(x, y, RGB(rgb[at], rgb[at + 1], rgb[at + 2]));
    }
  return bitmap;
}

bool Bitmap::SavePng(const std::string& path) const {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(m_width);
  image.height = static_cast<png_uint_32>(m_height);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb;
  rgb.reserve(m_pixels.size() * 3);
  for (const COLORREF p : m_pixels) {
    // A monochrome 1 becomes 0xFFFFFF (white) and 0 stays black.
    const COLORREF c = m_monochrome ? (p ? RGB(255, 255, 255) : 0) : p;
    rgb.push_back(GetRValue(c));
    rgb.push_back(GetGValue(c));
    rgb.push_back(GetBValue(c));
  }
  // Uses packed rows and no colour map. libpng returns nonzero on success.
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace platform
