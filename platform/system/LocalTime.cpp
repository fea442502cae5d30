/*
 * Reads the clock with std::time and turns it into local calendar fields or a UTC text, through
 * the reentrant _r conversions, which share no static tm.
 */
#include "platform/system/LocalTime.h"

#include <ctime>
#include <vector>

namespace platform {

CalendarTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string FormatUtcNow(const char* format, size_t max) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (!gmtime_r(&now, &utc)) return {};
  // One byte beyond MAX holds strftime's terminating NUL; when the text would not fit, strftime
  // returns 0 and the result is empty.
  std::vector<char> buffer(max + 1);
  // FORMAT was checked where FormatUtcNow was called (the attribute on its declaration).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const size_t n = std::strftime(buffer.data(), buffer.size(), format, &utc);
#pragma GCC diagnostic pop
  return std::string(buffer.data(), n);
}

}  // namespace platform
