#pragma once
// The entry point the program's main() calls:
//
//   int main(int argc, char** argv) { return platform::AppMain(argc, argv); }
//
// Parses the command line (CommandLine.h); --help prints the usage and returns 0; a bad option
// prints the usage on standard error and returns 2; starts the machine that --machine names
// (MachineStart.h: "simulated" the built-in simulated computer, else a profile file), and a machine
// profile that cannot be read or that names an adapter this program lacks prints its error and
// returns 2. Without --machine the program runs on this machine (RealMachine.h): it needs a display
// and a sound server, and when one is missing prints which and how to run on the simulated
// computer (--machine simulated) and returns 2, before anything starts. Otherwise runs the
// registered application (Application::Current()) with the tester (a script, or interactive
// commands from standard input) and the desktop's narration on standard error ("desktop: " before
// each line when a script runs), and returns its exit status.
//
// --view picks the view, else the profile's "view" section ("screen" on this machine), else "text"
// (View.h); other views ("screen") are added to ViewAdapters() by the program that links them. A
// view that cannot start (no display) prints why and returns 2.

#include "platform/framework/View.h"

namespace platform {

int AppMain(int argc, char** argv);

}  // namespace platform
