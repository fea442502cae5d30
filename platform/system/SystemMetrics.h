#pragma once
// System metrics of the primary screen as the program asks for them by number: the screen's size
// (from the machine profile), the heights of window parts, the work area and the screen's
// horizontal pixels per logical inch.
//
// Window parts follow the classic desktop theme at 96 pixels per inch (small caption 23, edge 2,
// fixed dialog frame 3) and grow with the profile's DPI. The work area is the screen less a task
// bar of 40 pixels (scaled likewise) along the bottom edge. Threading: any thread.

namespace platform {

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CYSMCAPTION = 51;

inline constexpr int kTaskBarHeight = 40;

struct ScreenRect {
  int left{0};
  int top{0};
  int right{0};
  int bottom{0};
  bool operator==(const ScreenRect&) const = default;
};

// The metric INDEX (SM_...); 0 for an index not known here.
int GetSystemMetrics(int index);
// The primary screen's work area (what SPI_GETWORKAREA answers).
ScreenRect GetWorkArea();
// Horizontal pixels per logical inch of the screen (LOGPIXELSX).
int GetScreenPixelsPerInchX();

}  // namespace platform
