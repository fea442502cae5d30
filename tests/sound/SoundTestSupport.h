#pragma once
// Shared pieces of the sound tests: a log that collects message texts, simulated sound hardware
// from a JSON profile section, and the configuration values the sound classes read.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/config/CAppConfig.h"
#include "tests/support/LogCapture.h"
#include "platform/audio/SimulatedAudioSystem.h"

namespace soundtest {


// Installs the sound hardware of SECTION as the audio port for the life of the object.
class Hardware {
public:
  explicit Hardware(const nlohmann::json& section);
  platform::SimulatedAudioSystem& Audio() { return *m_system; }

private:
  platform::SimulatedAudioSystem* m_system;
  platform::ScopedAudioSystem m_scope;
};

// The configuration defaults of the values the sound classes read.
CAppConfig SoundConfig();

}  // namespace soundtest
