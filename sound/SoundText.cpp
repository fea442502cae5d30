/*
 * Formats printf-style text into a std::string and writes the sound classes' trace lines at level
 * info.
 */
#include "sound/SoundText.h"

#include <cstdarg>
#include <cstdio>

#include "logging/Log.h"

std::string SoundText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Measures the length on a copy, because a va_list can be read only once; an error or an empty
  // result gives an empty string.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<std::size_t>(n) + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

void LogSound(const char* name, const std::string& text) { Log(LOG_INFO, std::string(name) + ": " + text); }

void LogSoundEntry(const char* name) { Log(LOG_INFO, name); }
