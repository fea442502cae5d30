#pragma once
// The program's log: one entry point, Log(level, message), fanned out to the appenders in the order
// they were added. Concurrent callers are serialised, so their lines never mix. Passwords in a
// message are masked before any appender sees it (platform/system/SecretMask.h).

#include <cstddef>
#include <string>
#include <string_view>

class CLogAppender;

using LogLevel = int;

constexpr LogLevel LOG_DEBUG = 100;
constexpr LogLevel LOG_INFO = 200;
constexpr LogLevel LOG_WARNING = 300;
constexpr LogLevel LOG_ERROR = 400;
constexpr LogLevel LOG_FATAL = 500;

// Short level names kept by the program.
extern const char* const LOG_NAME_DEBUG;
extern const char* const LOG_NAME_INFO;
extern const char* const LOG_NAME_WARN;
extern const char* const LOG_NAME_ERROR;
extern const char* const LOG_NAME_FATAL;

// The logger's name, given to every appender as its source.
extern const char* const LOGGER_NAME;

bool Log(LogLevel level, std::string message);
// TEXT as a log line quotes a reply from elsewhere: the first LIMIT bytes (4 KiB), and when it is
// longer, " ... [N bytes]" with its whole size.
std::string LogQuote(std::string_view text, std::size_t limit = 4096);
// Appends APPENDER to the list. The list does not own it: the owner keeps it alive for the process.
void AddAppender(CLogAppender* appender);
// Removes APPENDER again (for owners that end before the process, such as tests).
void RemoveAppender(CLogAppender* appender);
void ClearLogs();
