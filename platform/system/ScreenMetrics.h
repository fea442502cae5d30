#pragma once
// The screen as the machine profile describes it ("screen" section): size in pixels, horizontal
// DPI, colour depth and the number of monitors. When the section is "system", the size is the real
// display's ($DISPLAY, read once per process) and the rest a usual desktop's. Threading: any thread.

namespace platform {

struct ScreenMetrics {
  int width{1920};
  int height{1080};
  int dpi{96};
  int colorDepth{32};
  int monitors{1};
};

ScreenMetrics QueryScreenMetrics();

}  // namespace platform
