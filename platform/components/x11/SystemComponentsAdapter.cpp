// Registers the components adapter of the real machine under the name a profile uses:
// "components": "system" — the recorder grabs the X11 display named by DISPLAY (its sound comes
// from the audio port, whichever adapter serves it); playback and the recorder log are the same
// components as on the simulated machine. A library of its own, linked whole into the composition
// root.
#include <memory>

#include "platform/components/ComponentRegistry.h"
#include "platform/components/simulated/SimulatedLog.h"
#include "platform/components/simulated/SimulatedPlayer.h"
#include "platform/components/simulated/SimulatedRecorder.h"
#include "platform/components/x11/X11ScreenGrabber.h"

namespace platform {
namespace {

[[maybe_unused]] const bool kAdded = ComponentAdapters().Add("system", [] {
  return std::vector<ComponentClass>{
      {SimulatedRecorder::kClassId, [] { return std::make_shared<SimulatedRecorder>(X11ScreenGrabber::Factory()); }, {}},
      {SimulatedPlayer::kClassId, [] { return std::make_shared<SimulatedPlayer>(); }, {}},
      {SimulatedLog::kClassId, [] { return std::make_shared<SimulatedLog>(); }, {SimulatedLog::kInterfaceId}},
  };
});

}  // namespace
}  // namespace platform
