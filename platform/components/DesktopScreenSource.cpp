/*
 * Supplies the simulated screen's pictures: Open fixes the picture size from the screen metrics,
 * and Take paints the desktop snapshot again only when its generation or the caller's picture size
 * differs from the last one painted; otherwise it reports the picture unchanged.
 */
#include "platform/components/DesktopScreenSource.h"

#include <algorithm>

#include "platform/components/DesktopPainter.h"
#include "platform/framework/Desktop.h"
#include "platform/system/ScreenMetrics.h"

namespace platform {

bool DesktopScreenSource::Open(std::string* why) {
  const ScreenMetrics screen = QueryScreenMetrics();
  // Each side is clamped to 1..8192, so a zero or negative metric still gives a drawable picture.
  m_width = std::clamp(screen.width, 1, 8192);
  m_height = std::clamp(screen.height, 1, 8192);
  m_drawn = false;
  if (why) why->clear();
  return true;
}

ScreenSource::Grab DesktopScreenSource::Take(Picture& picture) {
  DesktopSnapshot snapshot = Desktop::Instance().Snapshot();
  if (m_drawn && snapshot.generation == m_generation && picture.width == m_width && picture.height == m_height)
    return Grab::Same;
  picture = DesktopPainter::Paint(snapshot, m_width, m_height);
  m_generation = snapshot.generation;
  m_drawn = true;
  return Grab::Changed;
}

}  // namespace platform
