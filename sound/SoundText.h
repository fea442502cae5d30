#pragma once
// printf-style texts and the trace lines of the sound classes: "Name: text" at level info.

#include <string>

// The formatted text (the format is checked by the compiler).
std::string SoundText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs NAME, ": " and TEXT at level info.
void LogSound(const char* name, const std::string& text);
// Logs NAME alone (an operation's entry).
void LogSoundEntry(const char* name);
