#pragma once
// Dialog templates are drawn in dialog units; the windows of the desktop are placed in pixels.
// With the dialogs' font (MS Shell Dlg 8 at 96 pixels per inch) a horizontal unit is 6/4 of a
// pixel and a vertical one 13/8.

#include "platform/base/WinTypes.h"

constexpr int DialogUnitsToPixelsX(int units) { return units * 6 / 4; }
constexpr int DialogUnitsToPixelsY(int units) { return units * 13 / 8; }

constexpr platform::Rect DialogUnitsToPixels(int x, int y, int width, int height) {
  return platform::Rect{DialogUnitsToPixelsX(x), DialogUnitsToPixelsY(y), DialogUnitsToPixelsX(x + width),
                        DialogUnitsToPixelsY(y + height)};
}
