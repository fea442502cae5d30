/*
 * Implements the formatting that all log appenders share. FormatMessage reads the local clock,
 * renders the date and time as zero-padded digits, and substitutes the layout codes into a copy of
 * the layout, leaving the stored layout untouched.
 */
#include "logging/CLogAppender.h"

#include <cstdio>

#include "platform/system/LocalTime.h"

namespace {

void ReplaceFirst(std::string& text, const char* code, const std::string& with) {
  const auto at = text.find(code);
  // Replaces exactly two characters, the length of every code passed in. A layout without the code
  // stays unchanged.
  if (at != std::string::npos) text.replace(at, 2, with);
}

}  // namespace

CLogAppender::CLogAppender(std::string layout) : m_layout(std::move(layout)) {}

const char* CLogAppender::LevelName(LogLevel level) {
  switch (level) {
    case LOG_DEBUG: return "debug  ";
    case LOG_INFO: return "info   ";
    case LOG_WARNING: return "warning";
    case LOG_ERROR: return "error  ";
    case LOG_FATAL: return "fatal  ";
    default: return "unknown";
  }
}

std::optional<std::string> CLogAppender::FormatMessage(LogLevel level, const std::string& message) const {
  const platform::CalendarTime now = platform::LocalNow();
  char date[32];
  char time[32];
  // Each field is zero-padded: hour 9, minute 5, second 7 give "090507". Either call failing makes
  // the whole line fail, and Append then returns false.
  if (std::snprintf(date, sizeof date, "%02d%02d%04d", now.month, now.day, now.year) < 0 ||
      std::snprintf(time, sizeof time, "%02d%02d%02d", now.hour, now.minute, now.second) < 0)
    return std::nullopt;
  std::string text = m_layout;
  ReplaceFirst(text, "%d", date);
  ReplaceFirst(text, "%t", time);
  ReplaceFirst(text, "%e", LevelName(level));
  ReplaceFirst(text, "%s", m_source);
  ReplaceFirst(text, "%m", message);
  return text;
}
