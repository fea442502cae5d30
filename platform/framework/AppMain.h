#pragma once
// The entry point the program's main() calls:
//
//   int main(int argc, char** argv) { return platform::AppMain(argc, argv); }
//
// Parses the command line (CommandLine.h); --help prints the usage and returns 0; a bad option
// prints the usage on standard error and returns 2; a machine profile that cannot be read prints
// its error and returns 2. Otherwise runs the registered application (Application::Current())
// with the tester (a script, or interactive commands from standard input) and the desktop's
// narration on standard error ("desktop: " before each line when a script runs), and returns
// its exit status.
//
// --view picks the view: "text" (the default) is always there; other views come from VIEWS, the
// ones the composition root links ("screen"). A view that cannot start (no display) prints why
// and returns 2.

//
// The computer: --machine FILE a profile, --machine simulated the built-in simulated computer, and
// without --machine this machine (RealMachine.h), which must have a display and a sound server;
// a missing one prints what is missing and how to run simulated, and returns 2. On this machine
// the view is "screen" unless --view says otherwise. When the machine's screen is the real one
// (this machine, or a profile whose "screen" is "system"), REAL_SCREEN is called before the run
// and what it returns (the recorder of the real screen) is kept until the run ends.

#include <functional>
#include <memory>

#include "platform/framework/DesktopView.h"

namespace platform {

using RealScreenParts = std::function<std::shared_ptr<void>()>;

int AppMain(int argc, char** argv, const ViewFactories& views = {}, const RealScreenParts& realScreen = {});

}  // namespace platform
