#include "platform/framework/TopLevelWindows.h"

#include <algorithm>

#include "platform/framework/Desktop.h"
#include "platform/framework/SimulatedBrowser.h"
#include "platform/framework/Window.h"
#include "platform/system/Process.h"
#include "platform/system/SystemMetrics.h"

namespace platform {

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
  return windows;
}

bool SetWindowPos(WindowHandle handle, int x, int y, int cx, int cy, bool show) {
  if (handle == kNoWindow) return false;
  return Desktop::Instance().PostTask([=] {
    if (Window* window = Desktop::Instance().FindWindow(handle)) {
      window->MoveWindow(x, y, cx, cy);
      if (show) window->ShowWindow(SW_SHOW);
    }
  });
}

bool ShowWindow(WindowHandle handle, int command) {
  if (handle == kNoWindow) return false;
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
