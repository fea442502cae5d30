/*
 * Runs the program from the command line to the application's exit. It parses the options, starts
 * the machine, checking the real parts first, then the view and the tester. Each failure prints a
 * message and returns 2 before the application runs.
 */
#include "platform/machine/AppMain.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Application.h"
#include "platform/framework/CommandLine.h"
#include "platform/framework/View.h"
#include "platform/machine/MachineStart.h"
#include "platform/machine/RealMachine.h"

namespace platform {

int AppMain(int argc, char** argv) {
  // Whatever the program writes from here on (movies, log copies) is for the user alone.
  ::umask(077);
  // Without argv[0], messages and the usage text use a fixed name.
  const std::string programName =
      argc > 0 && argv[0] != nullptr ? std::filesystem::path(argv[0]).filename().string() : std::string("orvell");
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  std::string error;
  const auto options = CommandLine::Parse(args, error);
  if (!options) {
    std::cerr << programName << ": " << error << "\n" << CommandLine::Usage(programName);
    return 2;
  }
  if (options->help) {
    std::cout << CommandLine::Usage(programName);
    return 0;
  }

  Application* app = Application::Current();
  if (app == nullptr) {
    std::cerr << programName << ": no application object\n";
    return 2;
  }

  // The computer to run on: a profile, the built-in simulated one, or (by default) this machine,
  // whose parts must all be there before anything starts.
  if (!options->machineFile) {
    // The check is made only for this machine. A profile given with --machine, the simulated one
    // included, starts without a display or sound server.
    if (const auto missing = MissingRealPart()) {
      std::cerr << programName << ": " << *missing << ".\n"
                << "To run on the simulated computer instead: " << programName << " --machine simulated\n";
      return 2;
    }
  }
  try {
    if (options->machineFile)
      StartMachine(options->machineFile->string());
    else
      StartMachine(ThisMachine(), "this machine");
  } catch (const ProfileError& e) {
    std::cerr << e.what() << std::endl;
    return 2;
  }

  // --view wins over the profile's view section, which wins over kDefaultView.
  const std::string viewName = !options->view.empty() ? options->view : Machine().adapter(kViewSection, kDefaultView);
  const auto factory = ViewAdapters().Find(viewName);
  std::string why = factory ? std::string() : "this build has no " + viewName + " view";
  // The factory fills WHY when it returns null; without a factory, WHY already says the view is
  // missing.
  const std::unique_ptr<DesktopView> view = factory ? (*factory)(why) : nullptr;
  if (!view) {
    std::cerr << programName << ": cannot start the " << viewName << " view: " << why << std::endl;
    return 2;
  }

  AppRunOptions run;
  run.view = view.get();
  run.lineTimeout = options->testerTimeout;
  // A script sends the narration to standard error with a "desktop: " prefix. Otherwise tester
  // commands come from file descriptor 0 and the narration is printed bare.
  if (options->testerScript) {
    try {
      run.script = TesterScript::FromFile(*options->testerScript);
    } catch (const TesterScriptError& e) {
      std::cerr << e.what() << std::endl;
      return 2;
    }
    run.testerMode = AppRunOptions::TesterMode::Script;
    run.narrator = [](const std::string& line) { std::cerr << "desktop: " << line << std::endl; };
  } else {
    run.testerMode = AppRunOptions::TesterMode::Interactive;
    run.interactiveFd = 0;
    run.narrator = [](const std::string& line) { std::cerr << line << std::endl; };
  }
  // An application without a name takes the program's file name without its extension.
  if (app->AppName().empty()) app->SetAppName(std::filesystem::path(programName).stem().string());
  return RunApplication(*app, run);
}

}  // namespace platform
