#pragma once
// LogCapture: collects the messages logged (from any thread) while it lives, without date, time or
// level, for tests to read and wait for.
//
//   testsupport::LogCapture log;            // every level; LogCapture log(LOG_INFO) skips debug
//   ... run the code under test ...
//   EXPECT_TRUE(log.Contains("COrvellDlg::OnUploadComplete"));
//   EXPECT_TRUE(log.WaitForText("recorded"));   // bounded real-time wait

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "logging/CLogAppender.h"

namespace testsupport {

class LogCapture : public CLogAppender {
public:
  explicit LogCapture(LogLevel threshold = 0);
  ~LogCapture() override;
  bool Append(LogLevel level, const std::string& message) override;
  void Clear() override;

  std::vector<std::string> Lines() const;
  bool Contains(const std::string& line) const;
  int Count(const std::string& line) const;
  // Lines that begin with PREFIX, in order.
  std::vector<std::string> StartingWith(const std::string& prefix) const;
  // Index of the first line that begins with PREFIX at or after FROM; -1 when none.
  int Find(const std::string& prefix, int from = 0) const;
  // Waits until some line contains TEXT, up to LIMIT of real time; false when none did.
  bool WaitForText(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<std::string> m_lines;
};

}  // namespace testsupport
