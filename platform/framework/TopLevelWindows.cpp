#include "platform/framework/TopLevelWindows.h"

#include <algorithm>
#include <memory>

#include "platform/framework/Desktop.h"
#include "platform/framework/SimulatedBrowser.h"
#include "platform/framework/Window.h"
#include "platform/system/MachineProfile.h"
#include "platform/system/Process.h"
#include "platform/system/SystemMetrics.h"
#include "platform/system/x11/X11Windows.h"

namespace platform {
namespace {

// Handles of other programs' windows on the X server: the X id with a tag that no handle of the
// desktop's own windows carries.
constexpr WindowHandle kForeignTag = WindowHandle{1} << 62;

bool IsForeign(WindowHandle handle) { return (handle & kForeignTag) != 0; }
std::uint32_t XIdOf(WindowHandle handle) { return static_cast<std::uint32_t>(handle & 0xFFFFFFFFu); }

// The real display ($DISPLAY) when the machine's screen is the real one and an X server answers
// there; none otherwise (the simulated screen has no other programs' windows).
std::unique_ptr<X11Windows> OpenDisplay() {
  if (!Machine().fromSystem("screen")) return nullptr;
  return X11Windows::Open();
}

}  // namespace

std::vector<TopLevelWindowInfo> EnumTopLevelWindows() {
  const DesktopSnapshot snapshot = Desktop::Instance().Snapshot();
  std::vector<TopLevelWindowInfo> windows;
  const std::uint32_t self = GetCurrentProcessId();
  for (const auto& window : snapshot.windows) {
    if (!window.IsTopLevel()) continue;
    TopLevelWindowInfo info{window.handle, window.shown, self, self};
    if (const auto owner = SimulatedBrowser::OwnerOf(window.handle)) {
      info.processId = owner->processId;
      info.threadId = owner->threadId;
    }
    windows.push_back(info);
  }
  std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.handle < b.handle; });
  // Then other programs' windows on the real screen (this program's own are the desktop's above).
  if (const auto x11 = OpenDisplay()) {
    for (const auto& top : x11->TopLevels()) {
      if (top.processId == self) continue;
      windows.push_back(TopLevelWindowInfo{kForeignTag | top.window, top.viewable, top.processId, top.processId});
    }
  }
  return windows;
}

bool RequestClose(WindowHandle handle) {
  if (handle == kNoWindow) return false;
  if (IsForeign(handle)) {
    const auto x11 = OpenDisplay();
    return x11 && x11->RequestClose(XIdOf(handle));
  }
  return Desktop::Instance().Post(handle, WM_CLOSE, 0, 0);
}

bool SetWindowPos(WindowHandle handle, int x, int y, int cx, int cy, bool show) {
  if (handle == kNoWindow) return false;
  if (IsForeign(handle)) {
    const auto x11 = OpenDisplay();
    return x11 && x11->MoveResize(XIdOf(handle), x, y, cx, cy, show);
  }
  return Desktop::Instance().PostTask([=] {
    if (Window* window = Desktop::Instance().FindWindow(handle)) {
      window->MoveWindow(x, y, cx, cy);
      if (show) window->ShowWindow(SW_SHOW);
    }
  });
}

bool ShowWindow(WindowHandle handle, int command) {
  if (handle == kNoWindow) return false;
  if (IsForeign(handle)) {
    // Maximising places the window on the work area (within the real screen); other commands
    // are the window's own business.
    const auto x11 = OpenDisplay();
    if (!x11) return false;
    if (command != SW_SHOWMAXIMIZED) return true;
    const ScreenRect area = GetWorkArea();
    const auto screen = x11->Screen();
    const int right = std::min(area.right, screen.width), bottom = std::min(area.bottom, screen.height);
    return x11->MoveResize(XIdOf(handle), area.left, area.top, right - area.left, bottom - area.top, true);
  }
  return Desktop::Instance().PostTask([=] {
    Window* window = Desktop::Instance().FindWindow(handle);
    if (window == nullptr) return;
    if (command == SW_SHOWMAXIMIZED) {
      const ScreenRect area = GetWorkArea();
      window->MoveWindow(Rect{area.left, area.top, area.right, area.bottom});
    }
    window->ShowWindow(command);
  });
}

}  // namespace platform
