// The simulated computer: registers the "simulated" adapter of every port whose adapter the
// machine profile chooses, and the built-in sections that describe it where a profile says
// nothing. Linked whole into the program (platform/README.md), like every adapter library.
#include <memory>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/components/ComponentRegistry.h"
#include "platform/components/SimulatedLog.h"
#include "platform/components/SimulatedPlayer.h"
#include "platform/components/SimulatedRecorder.h"
#include "platform/framework/SimulatedBrowser.h"
#include "platform/system/MachineProfile.h"
#include "platform/system/Process.h"

namespace platform {
namespace {

const char* const kBuiltInSound = R"json({
  "mixers": [ {
    "name": "Sound Card Mixer",
    "destinations": [
      { "name": "Master Volume", "type": "Speakers",
        "controls": [ { "type": "VOLUME", "name": "Master Volume", "value": 45000 },
                      { "type": "MUTE", "name": "Master Mute" } ],
        "sources": [ { "name": "Wave", "type": "WaveOut", "channels": 2,
                       "controls": [ { "type": "VOLUME", "name": "Wave Volume", "value": 45000 },
                                     { "type": "MUTE", "name": "Wave Mute" } ] } ] },
      { "name": "Recording Control", "type": "WaveIn",
        "controls": [ { "type": "MUX", "name": "Recording Source", "value": [0, 1] } ],
        "sources": [
          { "name": "Microphone", "type": "Microphone", "signal": { "kind": "counting", "level": 24000 },
            "controls": [ { "type": "VOLUME", "name": "Microphone Volume", "value": 20000 },
                          { "type": "ONOFF", "name": "Microphone Boost" } ] },
          { "name": "Line In", "type": "Line", "channels": 2,
            "controls": [ { "type": "VOLUME", "name": "Line In Volume", "value": 30000 } ] } ] } ] } ],
  "waveIn": [ { "name": "Sound Card Wave In", "mixer": 0 } ]
})json";

// The sound hardware: the "sound" section describes it; the built-in one has one sound card with
// a microphone that counts.
[[maybe_unused]] const bool kSoundSectionAdded = RegisterPortSection(
    kAudioSection, [](const nlohmann::json& section, const std::string& origin) { SoundHardware::FromJson(section, origin); },
    nlohmann::json::parse(kBuiltInSound));
[[maybe_unused]] const bool kAudioAdded =
    AudioAdapters().Add("simulated", [] { return std::make_unique<SimulatedAudioSystem>(SoundHardware::FromMachine()); });

// The recording components: recorder, playback and recorder log.
[[maybe_unused]] const bool kComponentsSectionAdded = RegisterPortSection(kComponentsSection);
[[maybe_unused]] const bool kComponentsAdded = ComponentAdapters().Add("simulated", [] {
  return std::vector<ComponentClass>{
      {SimulatedRecorder::kClassId, [] { return std::make_shared<SimulatedRecorder>(); }, {}},
      {SimulatedPlayer::kClassId, [] { return std::make_shared<SimulatedPlayer>(); }, {}},
      {SimulatedLog::kClassId, [] { return std::make_shared<SimulatedLog>(); }, {SimulatedLog::kInterfaceId}},
  };
});

// The browser: a window of the headless desktop.
[[maybe_unused]] const bool kBrowserSectionAdded = RegisterPortSection(kBrowserSection);
[[maybe_unused]] const bool kBrowserAdded = BrowserAdapters().Add("simulated", &SimulatedBrowser::Start);

}  // namespace
}  // namespace platform
