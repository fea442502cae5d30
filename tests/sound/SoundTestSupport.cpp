#include "SoundTestSupport.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/audio/SoundHardware.h"

namespace soundtest {

namespace {

std::unique_ptr<platform::AudioSystem> Make(const nlohmann::json& section, platform::SimulatedAudioSystem*& out) {
  auto system = std::make_unique<platform::SimulatedAudioSystem>(platform::SoundHardware::FromJson(section, "test"));
  out = system.get();
  return system;
}

}  // namespace

Hardware::Hardware(const nlohmann::json& section) : m_system(nullptr), m_scope(Make(section, m_system)) {}

CAppConfig SoundConfig() {
  CAppConfig config;
  config.Threshold = 9000;
  config.Threshold2 = 2000;
  config.StartingRecordingLevel = 6000;
  config.SampleInterval = 250;
  config.SampleCount = 40;
  config.ThresholdCount = 2;
  config.SetMicChecked = true;
  config.ShowSoundDialog = false;
  config.SystemMic = false;
  return config;
}

}  // namespace soundtest
