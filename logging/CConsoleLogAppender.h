#pragma once
// Writes each log line to standard output, flushed.

#include "logging/CLogAppender.h"

class CConsoleLogAppender : public CLogAppender {
public:
  explicit CConsoleLogAppender(std::string layout) : CLogAppender(std::move(layout)) {}
  bool Append(LogLevel level, const std::string& message) override;
};
