#pragma once
// Draws BITMAP into DC at (X, Y), leaving the destination untouched wherever the bitmap has its
// transparent colour (the mask technique: AND the destination with the mask, AND the bitmap with
// the inverted mask, OR the two).

#include "platform/graphics/DeviceContext.h"
#include "ui/widgets/CBLBitmap.h"

void DrawTransparent(platform::DeviceContext& dc, CBLBitmap& bitmap, int x, int y);
