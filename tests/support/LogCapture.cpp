/*
 * Registers itself as a log appender while it lives, keeping each message at or above the
 * threshold (the "%m" pattern keeps only the message text). Append stores lines under m_mutex and
 * signals m_changed, so WaitForText can block until a line arrives from another thread. All
 * readers take the same mutex.
 */
#include "LogCapture.h"

#include <algorithm>

namespace testsupport {

LogCapture::LogCapture(LogLevel threshold) : CLogAppender("%m") {
  m_threshold = threshold;
  AddAppender(this);
}

LogCapture::~LogCapture() { RemoveAppender(this); }

bool LogCapture::Append(LogLevel level, const std::string& message) {
  // Messages below the threshold are dropped but still report success.
  if (level < m_threshold) return true;
  {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(message);
  }
  // Waiters are woken after the lock is released, so they need not block on it again.
  m_changed.notify_all();
  return true;
}

void LogCapture::Clear() {
  std::lock_guard lock(m_mutex);
  m_lines.clear();
}

std::vector<std::string> LogCapture::Lines() const {
  std::lock_guard lock(m_mutex);
  return m_lines;
}

bool LogCapture::Contains(const std::string& line) const { return Count(line) > 0; }

int LogCapture::Count(const std::string& line) const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(std::count(m_lines.begin(), m_lines.end(), line));
}

std::vector<std::string> LogCapture::StartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  // Lines() gives a copy, so the scan runs without holding the lock.
  for (const auto& line : Lines())
    if (line.starts_with(prefix)) found.push_back(line);
  return found;
}

int LogCapture::Find(const std::string& prefix, int from) const {
  std::lock_guard lock(m_mutex);
  // A negative start is treated as 0.
  for (int i = std::max(from, 0); i < static_cast<int>(m_lines.size()); ++i)
    if (m_lines[static_cast<std::size_t>(i)].starts_with(prefix)) return i;
  return -1;
}

bool LogCapture::WaitForText(const std::string& text, std::chrono::milliseconds limit) const {
  std::unique_lock lock(m_mutex);
  // The predicate is checked before any waiting, so text already captured returns true at once;
  // each Append re-checks every line.
  return m_changed.wait_for(lock, limit, [&] {
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  });
}

}  // namespace testsupport
