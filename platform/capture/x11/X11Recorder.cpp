#include "platform/capture/x11/X11Recorder.h"

#include "platform/capture/x11/X11ScreenGrabber.h"
#include "platform/components/SimulatedRecorder.h"

namespace platform {

std::unique_ptr<ScopedComponent> X11Recorder::Install(std::string display) {
  // The lambda captures the display by value, so every recorder it makes builds its grabbers for
  // that same display.
  return std::make_unique<ScopedComponent>(SimulatedRecorder::kClassId, [display] {
    return std::make_shared<SimulatedRecorder>(X11ScreenGrabber::Factory(display));
  });
}

}  // namespace platform
