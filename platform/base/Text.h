#pragma once
// Small text helpers shared by the whole program: printf-style formatting into a string, whose
// format the compiler checks against the arguments, and ASCII case folding (the lower-case form
// that keys, names and headers are compared in). Pure functions, any thread.

#include <string>
#include <string_view>

namespace platform {

// The text FORMAT produces with the arguments, as snprintf would print it, of any length. An
// encoding error gives an empty text.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// TEXT with the ASCII letters A-Z in lower case; every other byte as it is.
std::string Lower(std::string_view text);

}  // namespace platform
