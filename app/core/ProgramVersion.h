#pragma once
// The program's version: comma-separated as it is logged and reported, with points where users see it.

#include <string>

inline constexpr const char* kProgramVersion = "1,8,0,206";

// The version as users see it: commas replaced by points (1.8.0.206).
std::string ProgramVersionForDisplay();
