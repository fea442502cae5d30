#include "platform/system/ScreenMetrics.h"

#include "platform/system/MachineProfile.h"
#include "platform/system/x11/X11Windows.h"

namespace platform {

ScreenMetrics QueryScreenMetrics() {
  ScreenMetrics metrics;
  if (Machine().fromSystem("screen")) {
    // The real display's size, read once (the display of a run does not change); the other
    // figures are those of a usual desktop.
    static const ScreenMetrics real = [] {
      ScreenMetrics m;
      if (const auto x11 = X11Windows::Open()) {
        const auto screen = x11->Screen();
        m.width = screen.width;
        m.height = screen.height;
      }
      return m;
    }();
    return real;
  }
  const auto& doc = Machine().document();
  if (!doc.contains("screen")) return metrics;
  const auto& screen = doc["screen"];
  metrics.width = screen.value("width", metrics.width);
  metrics.height = screen.value("height", metrics.height);
  metrics.dpi = screen.value("dpi", metrics.dpi);
  metrics.colorDepth = screen.value("colorDepth", metrics.colorDepth);
  metrics.monitors = screen.value("monitors", metrics.monitors);
  return metrics;
}

}  // namespace platform
