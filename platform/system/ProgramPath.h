#pragma once
// Where the running program's file is. Threading: any thread.

#include <string>

namespace platform {

// The program file's full path; empty when it cannot be found out.
std::string ProgramFilePath();
// The folder that holds the program file; "/" when it cannot be found out.
std::string ProgramFolder();

}  // namespace platform
