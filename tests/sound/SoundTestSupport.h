#pragma once
// Shared pieces of the sound tests: a log that collects message texts, simulated sound hardware
// from a JSON profile section, and the configuration values the sound classes read.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/config/CAppConfig.h"
#include "logging/CLogAppender.h"
#include "platform/audio/SimulatedAudioSystem.h"

namespace soundtest {

// Collects every logged message (any thread) while it lives.
class CollectingLog : public CLogAppender {
public:
  CollectingLog();
  ~CollectingLog() override;
  bool Append(LogLevel level, const std::string& message) override;
  std::vector<std::string> Lines() const;
  // The lines that start with PREFIX, in order.
  std::vector<std::string> LinesStartingWith(const std::string& prefix) const;
  bool Contains(const std::string& line) const;
  // Waits (real time, bounded) until some line contains TEXT.
  bool WaitForText(const std::string& text) const;
  void Clear();

private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<std::string> m_lines;
};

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
