#pragma once
// The application object's base: the program derives its one application class from it and
// makes exactly one global instance, constructed during static initialisation. The constructor
// registers the object as the process's application (Current()).
//
// Start-up: the program's main() calls AppMain (AppMain.h), which parses the command line,
// installs the machine profile, starts the desktop and the tester and calls InitInstance. A FALSE
// result ends the program (as the program's own application always returns); TRUE runs a message
// loop until a quit message. RunApplication is the same run without the command line, for tests.
//
// Threading: construct and run on the main thread (it becomes the UI thread). AppName and
// MainWindow may be read from any thread.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/framework/TesterScript.h"
#include "platform/framework/WinTypes.h"

namespace platform {

class DesktopView;
class Window;

class Application {
public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The registered application object, or null.
  static Application* Current();

  virtual bool InitInstance() { return true; }
  virtual int ExitInstance() { return 0; }

  // The caption of the program's message boxes.
  void SetAppName(const std::string& name);
  std::string AppName() const;

  // The program's main window (not owned).
  void SetMainWindow(Window* window);
  Window* MainWindow() const;

  // A message box with the application name as caption.
  int MessageBox(const std::string& text, UINT flags = MB_OK) const;

private:
  Application* m_previous{nullptr};
  mutable std::mutex m_mutex;
  std::string m_appName;
  Window* m_mainWindow{nullptr};
};

struct AppRunOptions {
  // The tester: a script, or interactive commands from a file descriptor, or none at all
  // (tests that drive the desktop themselves).
  enum class TesterMode { Script, Interactive, None };
  TesterMode testerMode{TesterMode::None};
  TesterScript script;
  int interactiveFd{0};
  std::chrono::milliseconds lineTimeout{std::chrono::seconds(20)};
  // Narration of the desktop (default: none). AppMain tells it on standard error.
  std::function<void(const std::string&)> narrator;
  // Tester failure reports (default: standard error) and the hard exit (default: flush, _Exit).
  std::function<void(const std::string&)> report;
  std::function<void(int)> hardExit;
  // The view attached for the run (not owned; none: the desktop alone). Its screenshots serve the
  // tester's "screenshot" command.
  DesktopView* view{nullptr};
};

// Runs APP: desktop, tester, InitInstance (and a message loop when it returns TRUE), ExitInstance.
// Returns the exit status: the tester's failure status (3) when it failed, else ExitInstance's
// result (or the quit code of the message loop).
int RunApplication(Application& app, const AppRunOptions& options);

}  // namespace platform
