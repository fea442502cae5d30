#include "platform/framework/qt/MakeScreenView.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/framework/qt/ScreenView.h"

namespace platform::qt {

std::unique_ptr<DesktopView> MakeScreenView(std::string& why) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    why = "there is no X display (DISPLAY is not set)";
    return nullptr;
  }
  // Ask the X server first: the toolkit ends the process when it cannot connect.
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  const bool reachable = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  if (!reachable) {
    why = std::string("cannot connect to the X display \"") + display + "\"";
    return nullptr;
  }
  if (::geteuid() == 0) {
    // As root the web engine refuses to start inside its sandbox; test machines (Xvfb) run as root
    // and have no GPU either (the view then passes --disable-gpu). A person's desktop, not root,
    // keeps both.
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  }
  return std::make_unique<ScreenView>();
}

}  // namespace platform::qt
