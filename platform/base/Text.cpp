#include "platform/base/Text.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // A first pass on a copy of the arguments only measures the length, because a va_list can be
  // consumed just once.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // The extra byte holds vsnprintf's terminating zero, which the resize below drops; a negative n
  // leaves an empty text.
  std::string text(n > 0 ? static_cast<std::size_t>(n) + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace platform
