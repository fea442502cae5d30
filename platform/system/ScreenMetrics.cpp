#include "platform/system/ScreenMetrics.h"

#include "platform/system/MachineProfile.h"

namespace platform {

ScreenMetrics QueryScreenMetrics() {
  ScreenMetrics metrics;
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
