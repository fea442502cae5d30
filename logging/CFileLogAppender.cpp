#include "logging/CFileLogAppender.h"

CFileLogAppender::CFileLogAppender(std::string layout, const std::string& path)
    : CLogAppender(std::move(layout)), m_stream(path, std::ios::out | std::ios::trunc) {}

bool CFileLogAppender::Append(LogLevel level, const std::string& message) {
  if (level < m_threshold) return true;
  const auto line = FormatMessage(level, message);
  if (!line) return false;
  m_stream << *line << '\n';
  m_stream.flush();
  return true;
}
