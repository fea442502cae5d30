/*
 * Keeps the process-wide appender list behind a single mutex and fans each Log call out to it
 * after masking secrets. Logging, registration, removal and clearing all take the same lock, so
 * the list never changes during a fan-out. The list stores raw pointers, which the appenders'
 * owners keep alive.
 */
#include "logging/Log.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "logging/CLogAppender.h"
#include "platform/system/SecretMask.h"

const char* const LOG_NAME_DEBUG = "debug";
const char* const LOG_NAME_INFO = "info";
const char* const LOG_NAME_WARN = "warn";
const char* const LOG_NAME_ERROR = "error";
const char* const LOG_NAME_FATAL = "fatal";
const char* const LOGGER_NAME = "Orvell";

namespace {

// The logger's process-wide state: the appender list and the one lock around the fan-out.
struct Logger {
  std::mutex lock;
  std::vector<CLogAppender*> appenders;
};

Logger& TheLogger() {
  // A function-local static, so the logger exists before any appender is added, even during static
  // initialisation.
  static Logger logger;
  return logger;
}

}  // namespace

bool Log(LogLevel level, std::string message) {
  // Masking runs before the lock is taken, so it does not hold up other callers.
  message = platform::MaskSecrets(message);
  Logger& logger = TheLogger();
  std::lock_guard guard(logger.lock);
  for (CLogAppender* appender : logger.appenders)
    if (!appender->Append(level, message)) return false;
  return true;
}

std::string LogQuote(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // With a limit of 4, a 10-byte text becomes its first 4 bytes followed by " ... [10 bytes]".
  return std::string(text.substr(0, limit)) + " ... [" + std::to_string(text.size()) + " bytes]";
}

void AddAppender(CLogAppender* appender) {
  Logger& logger = TheLogger();
  std::lock_guard guard(logger.lock);
  logger.appenders.push_back(appender);
}

void RemoveAppender(CLogAppender* appender) {
  Logger& logger = TheLogger();
  std::lock_guard guard(logger.lock);
  std::erase(logger.appenders, appender);
}

void ClearLogs() {
  Logger& logger = TheLogger();
  std::lock_guard guard(logger.lock);
  for (CLogAppender* appender : logger.appenders) appender->Clear();
}
