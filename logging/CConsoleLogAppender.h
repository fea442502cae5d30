#pragma once
// Writes each log line to standard output, flushed.

#include <ios>

#include "logging/CLogAppender.h"

class CConsoleLogAppender : public CLogAppender {
public:
  explicit CConsoleLogAppender(std::string layout) : CLogAppender(std::move(layout)) {}
  bool Append(LogLevel level, const std::string& message) override;

private:
  // The application object makes its appenders during static initialisation, possibly before the
  // standard streams of this program exist: holding an initialiser guarantees them.
  std::ios_base::Init m_streams;
};
