#pragma once
// Base of the log's outputs: a threshold, a layout with conversion codes and a source name.
//
// Layout codes, each replaced at its first occurrence only, in the order %d %t %e %s %m:
// %d local date (MMDDYYYY), %t local time (HHMMSS), %e seven-character level name, %s the source,
// %m the message. The message goes in last, so codes inside a message are never expanded.

#include <optional>
#include <string>

#include "logging/Log.h"

class CLogAppender {
public:
  explicit CLogAppender(std::string layout);
  virtual ~CLogAppender() = default;
  CLogAppender(const CLogAppender&) = delete;
  CLogAppender& operator=(const CLogAppender&) = delete;

  // Formats and writes one message; false stops the fan-out.
  virtual bool Append(LogLevel level, const std::string& message) = 0;
  virtual void Clear() {}

  void SetSource(std::string source) { m_source = std::move(source); }
  const std::string& Source() const { return m_source; }

  // The seven-character name for %e.
  static const char* LevelName(LogLevel level);

protected:
  // The formatted line, or nullopt when formatting fails.
  std::optional<std::string> FormatMessage(LogLevel level, const std::string& message) const;

  int m_threshold{LOG_INFO};
  std::string m_layout;
  std::string m_source{"unknown"};
};
