#include "platform/system/SystemMetrics.h"

#include "platform/system/ScreenMetrics.h"

namespace platform {
namespace {

int Scaled(int pixelsAt96) {
  const int dpi = QueryScreenMetrics().dpi;
  return dpi > 0 ? pixelsAt96 * dpi / 96 : pixelsAt96;
}

}  // namespace

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return QueryScreenMetrics().width;
    case SM_CYSCREEN: return QueryScreenMetrics().height;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return Scaled(3);
    case SM_CXEDGE:
    case SM_CYEDGE: return Scaled(2);
    case SM_CYSMCAPTION: return Scaled(23);
    default: return 0;
  }
}

ScreenRect GetWorkArea() {
  const ScreenMetrics screen = QueryScreenMetrics();
  return ScreenRect{0, 0, screen.width, screen.height - Scaled(kTaskBarHeight)};
}

int GetScreenPixelsPerInchX() { return QueryScreenMetrics().dpi; }

}  // namespace platform
