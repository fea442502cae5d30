// Registers the audio port's adapter over the sound server under the name a profile uses:
// "sound": "system". A library of its own, linked whole into the composition root; the adapter's
// classes stay in orvell_platform_audio_pulse, which other libraries may link normally.
#include <memory>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/pulse/PulseAudioSystem.h"

namespace platform {
namespace {

[[maybe_unused]] const bool kAdded =
    AudioAdapters().Add("system", [] { return std::make_unique<PulseAudioSystem>(); });

}  // namespace
}  // namespace platform
