#pragma once
// The real screen of an X11 display as a ScreenSource: each grab copies the root window through a
// shared-memory segment (MIT-SHM, so the pixels do not travel through the socket) and draws the
// mouse pointer on it, as the XFixes extension gives its image and position.
//
// Limits: X11 only (a Wayland session needs the desktop portal instead); the root window must be
// 24 or 32 bits deep in 32-bit pixels (what Xorg and Xvfb give at depth 24); the display must be
// local, since shared memory does not cross machines. A display whose size changes is grabbed at
// the size it had when opened.
//
// Threading: one thread per grabber, from Open to destruction.

#include <memory>
#include <string>

#include "platform/components/ScreenSource.h"

namespace platform {

class X11ScreenGrabber : public ScreenSource {
public:
  // DISPLAY: an X display name (":1"); empty takes the DISPLAY environment variable.
  explicit X11ScreenGrabber(std::string display = {});
  ~X11ScreenGrabber() override;
  X11ScreenGrabber(const X11ScreenGrabber&) = delete;
  X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

  bool Open(std::string* why) override;
  Grab Take(Picture& picture) override;

  // A factory for recorders: a grabber of DISPLAY for each recording.
  static ScreenSourceFactory Factory(std::string display = {});

private:
  struct Connection;
  std::string m_display;
  std::unique_ptr<Connection> m_connection;
};

}  // namespace platform
