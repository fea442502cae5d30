#pragma once
// A picture of the screen in memory: width × height pixels, each 0x00RRGGBB, rows top to bottom.
// Movies store their frames as pictures, the desktop painter and the screen grabbers fill them,
// and the movie tools read them.
//
// Plain value type; no threading rule beyond that of any value.

#include <cstdint>
#include <vector>

namespace platform {

constexpr std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
}

struct Picture {
  int width{0};
  int height{0};
  std::vector<std::uint32_t> pixels;

  Picture() = default;
  Picture(int w, int h, std::uint32_t colour = 0)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour) {}

  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
  std::uint32_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }
  const std::uint32_t* Row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }
  bool operator==(const Picture&) const = default;
};

}  // namespace platform
