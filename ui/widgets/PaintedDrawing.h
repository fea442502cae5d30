#pragma once
// What an owner-drawn control of the program painted, as the desktop keeps it for views that draw
// real windows (WindowInfo::drawing): its fill, its image file and the texts its device context
// recorded.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/DesktopSnapshot.h"
#include "platform/graphics/DeviceContext.h"

// FILL (0x00BBGGRR, -1 for none), IMAGE (a file, empty for none) and TEXTS as a drawing.
platform::Drawing PaintedDrawing(std::int64_t fill, std::string image, const std::vector<platform::TextRun>& texts);
