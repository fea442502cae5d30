#pragma once
// The web browser of the headless desktop: what starting the machine profile's registered browser
// does when no such program exists here (see platform/system/Process.h). Each start is a process
// of its own (a process id and a main-thread id that no real process has) that opens one visible
// top-level window, captioned with the address it was given and holding it in its "address"
// element, at the size a browser picks for itself. The window closes on WM_CLOSE like any other.
//
// Threading: Start and OwnerOf from any thread (the window is made on the UI thread, so it appears
// once the UI thread serves its queue); CloseAll on the UI thread.

#include <optional>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/system/Process.h"

namespace platform {

class SimulatedBrowser {
public:
  // Where a browser puts a new window of its own accord.
  static constexpr Rect kDefaultRect{120, 80, 1144, 848};

  // Starts a browser process with ARGUMENTS (the last one is the address to show).
  static std::optional<ProcessInformation> Start(std::vector<std::string> arguments);
  // The simulated process that owns window HANDLE, if one does.
  static std::optional<ProcessInformation> OwnerOf(WindowHandle handle);
  // Closes every browser window (tests, before the desktop is reset).
  static void CloseAll();
};

}  // namespace platform
