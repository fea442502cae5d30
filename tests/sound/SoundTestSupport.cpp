#include "SoundTestSupport.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/audio/simulated/SoundHardware.h"

namespace soundtest {

CollectingLog::CollectingLog() : CLogAppender("%m") { AddAppender(this); }

CollectingLog::~CollectingLog() { RemoveAppender(this); }

bool CollectingLog::Append(LogLevel, const std::string& message) {
  {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(message);
  }
  m_changed.notify_all();
  return true;
}

std::vector<std::string> CollectingLog::Lines() const {
  std::lock_guard lock(m_mutex);
  return m_lines;
}

std::vector<std::string> CollectingLog::LinesStartingWith(const std::string& prefix) const {
  std::vector<std::string> result;
  for (const auto& line : Lines())
    if (line.rfind(prefix, 0) == 0) result.push_back(line);
  return result;
}

bool CollectingLog::Contains(const std::string& line) const {
  const auto lines = Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool CollectingLog::WaitForText(const std::string& text) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  });
}

void CollectingLog::Clear() {
  std::lock_guard lock(m_mutex);
  m_lines.clear();
}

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
