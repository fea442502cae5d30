#pragma once
// printf-style formatting into a string, for the log texts of the network classes.

#include <algorithm>
#include <cstdio>
#include <string>

template <typename... Args>
std::string TextFormat(const char* format, Args... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, args...);
  text.resize(static_cast<size_t>(std::max(n, 0)));
  return text;
}
