#pragma once
// Helpers of the network tests: the log lines written during a test, a clock that runs ahead by
// itself while a retry pause waits on it, and scratch files.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/ManualClock.h"
#include "tests/support/LogCapture.h"

namespace nettest {

using testsupport::LogCapture;

// A manual process clock that is moved a second at a time by a thread of its own, so that pauses
// measured on it end at once while their count of seconds stays exact.
class RunningClock {
public:
  RunningClock();
  ~RunningClock();
  platform::ManualClock& Clock() { return m_clock; }

private:
  platform::ManualClock m_clock;
  platform::ScopedClock m_use{m_clock};
  std::atomic<bool> m_stop{false};
  std::thread m_pump;
};

// A fresh folder removed at the end of the test.
class ScratchFolder {
public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& Path() const { return m_path; }
  // Writes SIZE bytes of a fixed pattern (or TEXT) to NAME and returns the file's path.
  std::filesystem::path Write(const std::string& name, std::size_t size) const;
  std::filesystem::path WriteText(const std::string& name, const std::string& text) const;

private:
  std::filesystem::path m_path;
};

std::string Pattern(std::size_t size);
std::string ReadFile(const std::filesystem::path& path);
// Fails the test, naming the sizes and the first differing offset, when A and B differ.
void ExpectSameBytes(const std::string& actual, const std::string& expected);

}  // namespace nettest
