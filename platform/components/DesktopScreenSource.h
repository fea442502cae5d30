#pragma once
// The simulated machine's screen: the headless desktop drawn by DesktopPainter at the size the
// machine profile gives the screen. A picture is drawn again only when the desktop has changed.
//
// Threading: one thread per source.

#include <cstdint>

#include "platform/components/ScreenSource.h"

namespace platform {

class DesktopScreenSource : public ScreenSource {
public:
  bool Open(std::string* why) override;
  Grab Take(Picture& picture) override;

private:
  int m_width{0};
  int m_height{0};
  std::uint64_t m_generation{0};
  bool m_drawn{false};
};

}  // namespace platform
