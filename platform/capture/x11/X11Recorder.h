#pragma once
// The real machine's screen recorder: the recorder component with its pictures grabbed from an X11
// display (X11ScreenGrabber) and its sound from the audio port's wave-in capture, whichever adapter
// serves that port. Install puts it in the component table under the recorder's class id for the
// life of the returned scope.
//
// Threading: install at start-up or in tests.

#include <memory>
#include <string>

#include "platform/components/ComponentRegistry.h"

namespace platform {

class X11Recorder {
public:
  // DISPLAY: an X display name; empty takes the DISPLAY environment variable.
  static std::unique_ptr<ScopedComponent> Install(std::string display = {});
};

}  // namespace platform
