/*
 * Console appender: drops levels below the threshold, formats through the base class, and writes
 * each line to standard output with a flush.
 */
#include "logging/CConsoleLogAppender.h"

#include <iostream>

bool CConsoleLogAppender::Append(LogLevel level, const std::string& message) {
  if (level < m_threshold) return true;
  const auto line = FormatMessage(level, message);
  if (!line) return false;
  std::cout << *line << std::endl;
  return true;
}
