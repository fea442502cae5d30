#pragma once
// The views of the headless desktop. The desktop stays the model and the one truth (windows,
// controls, pages, values); a view shows it to a person and turns their input into the same events
// that tester commands make. A run has one view: the adapter that the machine profile's "view"
// section names ("text" by default: the desktop told line by line on standard error). Starting a
// view may set how the application runs (its narrator, for one) and gives an object that keeps the
// view alive until the run has ended.
//
// Threading: a view is started, and its object destroyed, on the thread that runs the application,
// before and after RunApplication.

#include <functional>
#include <memory>

#include "platform/base/AdapterSet.h"
#include "platform/framework/Application.h"

namespace platform {

class View {
public:
  virtual ~View() = default;
};

inline constexpr const char* kViewSection = "view";
inline constexpr const char* kDefaultView = "text";
using ViewFactory = std::function<std::unique_ptr<View>(AppRunOptions& run)>;
AdapterSet<ViewFactory>& ViewAdapters();

}  // namespace platform
