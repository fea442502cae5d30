#pragma once
// The top-level windows of the desktop as other threads see them: enumerated with the process and
// main thread they belong to (the program's own windows belong to this process; a simulated
// browser's to its own process), placed, shown and sent messages by handle. When the machine's
// screen is the real one ("screen": "system") and $DISPLAY names an X server that answers, other
// programs' windows there (a real browser's) follow the desktop's own, with their process ids (see
// platform/system/x11/X11Windows.h); they are placed on the real screen at once, and maximising
// puts them on the work area.
//
// Placement and showing from a thread other than the UI thread are queued to the UI thread and
// happen when it next serves its queue, in the order asked for (wait on the desktop to see them).
// Maximising moves a window onto the work area of the screen and shows it.
// Threading: any thread.

#include <cstdint>
#include <vector>

#include "platform/base/WinTypes.h"

namespace platform {

struct TopLevelWindowInfo {
  WindowHandle handle{kNoWindow};
  bool visible{false};
  std::uint32_t processId{0};
  std::uint32_t threadId{0};
};

// Every top-level window, oldest first.
std::vector<TopLevelWindowInfo> EnumTopLevelWindows();
// Moves window HANDLE to (X, Y) with size CX by CY, showing it when SHOW; false when the desktop
// takes no more work.
bool SetWindowPos(WindowHandle handle, int x, int y, int cx, int cy, bool show);
// SW_HIDE, SW_SHOW... and SW_SHOWMAXIMIZED for window HANDLE; false as above.
bool ShowWindow(WindowHandle handle, int command);
// Asks window HANDLE to close (WM_CLOSE; for another program's window, its close request); false
// when the window is gone or takes no such request.
bool RequestClose(WindowHandle handle);

}  // namespace platform
