#pragma once
// The debugger output: a side channel for developers' traces (the wire trace of uploads, libcurl's
// verbose text), never the program's log.
//
// Off by default. It is switched on by the environment variable ORVELL_DEBUG_OUTPUT ("stderr" for
// standard error, any other text names a file that is appended to) or by SetDebugOutput.
// Threading: any thread; writes are serialised.

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

void OutputDebugString(std::string_view text);
// A stream for libraries that write their own trace text: standard error, the file, or a null
// device when the output is off. Never null; valid for the life of the process.
std::FILE* DebugOutputStream();
bool DebugOutputEnabled();
// TARGET: "" switches the output off, "stderr" sends it to standard error, anything else is a file
// to append to. False when that file cannot be opened (the output is then off).
bool SetDebugOutput(const std::string& target);

}  // namespace platform
