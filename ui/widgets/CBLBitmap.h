#pragma once
// A bitmap with a transparent colour, drawn by DrawTransparent. The program's bitmaps are PNG files
// in res/bitmaps, named by resource number ("154.png").

#include <string>

#include "platform/graphics/Bitmap.h"

class CBLBitmap : public platform::Bitmap {
public:
  CBLBitmap() = default;
  explicit CBLBitmap(platform::Bitmap bitmap, platform::COLORREF transparent = platform::RGB(255, 255, 255))
      : platform::Bitmap(std::move(bitmap)), m_transparentColor(transparent) {}

  // Loads bitmap resource RESOURCE_ID; false (and an empty bitmap) when it cannot be read.
  bool LoadBitmap(int resourceId);
  void SetTransparentColor(platform::COLORREF color) { m_transparentColor = color; }
  platform::COLORREF GetTransparentColor() const { return m_transparentColor; }

  // The file that holds bitmap resource RESOURCE_ID.
  static std::string ResourcePath(int resourceId);

private:
  platform::COLORREF m_transparentColor{platform::RGB(255, 255, 255)};
};
