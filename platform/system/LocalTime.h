#pragma once
// Calendar time for the program: the local time of log lines, and the UTC time of reports.

#include <string>

namespace platform {

struct CalendarTime {
  int year{0};
  int month{0};  // 1-12
  int day{0};    // 1-31
  int hour{0};
  int minute{0};
  int second{0};
};

// The current local time; nullopt-free: a failed conversion gives the epoch's fields.
CalendarTime LocalNow();
// The current UTC time formatted with strftime FORMAT (at most MAX characters); empty on failure.
// The compiler checks FORMAT at every call.
std::string FormatUtcNow(const char* format, size_t max = 128) __attribute__((format(strftime, 1, 0)));

}  // namespace platform
