#pragma once
// The views of the headless desktop, by name. A run has one view (DesktopView.h): the one that
// --view names, else the one the machine profile's "view" section names, else "text" (the desktop
// told line by line on standard error). View adapters add their factory here, like the adapters
// of every other port (platform/base/AdapterSet.h); the composition root checks the profile's name
// before start-up.
//
// Threading: factories are added during static initialisation or in main before AppMain; a view is
// made, and destroyed, on the thread that runs the application.

#include "platform/base/AdapterSet.h"
#include "platform/framework/DesktopView.h"

namespace platform {

inline constexpr const char* kViewSection = "view";
inline constexpr const char* kDefaultView = "text";
AdapterSet<ViewFactory>& ViewAdapters();

}  // namespace platform
