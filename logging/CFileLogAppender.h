#pragma once
// Writes each log line to a file, flushed, so every line is on disk when Log returns. The file is
// created or truncated when the appender is made: each run starts a fresh log. When the file cannot
// be opened its lines are lost silently; the other appenders still get them.

#include <fstream>
#include <string>

#include "logging/CLogAppender.h"

class CFileLogAppender : public CLogAppender {
public:
  CFileLogAppender(std::string layout, const std::string& path);
  bool Append(LogLevel level, const std::string& message) override;

private:
  std::ofstream m_stream;
};
