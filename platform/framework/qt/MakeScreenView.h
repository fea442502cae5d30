#pragma once
// The composition root's way to the screen view (ScreenView.h) without the toolkit's headers: the
// view, or nothing with WHY set when there is no X display to show it on. UI thread.

#include <memory>
#include <string>

#include "platform/framework/DesktopView.h"

namespace platform::qt {

std::unique_ptr<DesktopView> MakeScreenView(std::string& why);

}  // namespace platform::qt
