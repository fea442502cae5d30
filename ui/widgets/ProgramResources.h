#pragma once
// Where the program's resources are: "res" beside the program file when it is installed there,
// else the source tree's "res" (a program run from its build folder).

#include <filesystem>

std::filesystem::path ProgramResourceFolder();
// The folder of the HTML pages ("<N>.htm").
std::filesystem::path HtmlPageFolder();
