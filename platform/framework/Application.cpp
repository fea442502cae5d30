/*
 * Keeps the process's registered application object in an atomic pointer and runs an application
 * against the desktop. Each constructor makes its object current and remembers the one it
 * replaced. The destructor puts that one back, but only while its own object is still current.
 * RunApplication resets the desktop, attaches the view and starts the tester before InitInstance.
 * After ExitInstance and the desktop's shut-down, it removes them in reverse order.
 */
#include "platform/framework/Application.h"

#include <atomic>
#include <memory>

#include "platform/framework/Desktop.h"
#include "platform/framework/DesktopView.h"
#include "platform/framework/MessageBoxWindow.h"
#include "platform/framework/Tester.h"

namespace platform {
namespace {

// The process's application object: set by its constructor during static initialisation.
std::atomic<Application*> g_application{nullptr};

}  // namespace

// exchange installs this object and returns the previous one in the same step, so a later object
// can hand the registration back when it is destroyed.
Application::Application() : m_previous(g_application.exchange(this)) {}

Application::~Application() {
  Application* self = this;
  // The swap happens only if this object is still current; if another object registered later and
  // is still alive, the pointer stays with it.
  g_application.compare_exchange_strong(self, m_previous);
}

Application* Application::Current() { return g_application.load(); }

void Application::SetAppName(const std::string& name) {
  std::lock_guard lock(m_mutex);
  m_appName = name;
}

std::string Application::AppName() const {
  std::lock_guard lock(m_mutex);
  return m_appName;
}

void Application::SetMainWindow(Window* window) {
  std::lock_guard lock(m_mutex);
  m_mainWindow = window;
}

Window* Application::MainWindow() const {
  std::lock_guard lock(m_mutex);
  return m_mainWindow;
}

int Application::MessageBox(const std::string& text, UINT flags) const {
  return platform::MessageBox(text, AppName(), flags);
}

int RunApplication(Application& app, const AppRunOptions& options) {
  Desktop& desktop = Desktop::Instance();
  // Reset comes first so that queued items, a quit request or a shut-down left from an earlier run
  // do not end this run at once.
  desktop.Reset();
  desktop.SetNarrator(options.narrator);

  std::unique_ptr<Tester> tester;
  if (options.view != nullptr) options.view->Attach(desktop);
  if (options.testerMode != AppRunOptions::TesterMode::None) {
    Tester::Options testerOptions{options.lineTimeout, options.report, options.hardExit};
    if (DesktopView* view = options.view)
      testerOptions.screenshot = [view](const std::string& file) { return view->SaveScreenshot(file); };
    testerOptions.forgiving = options.testerMode == AppRunOptions::TesterMode::Interactive;
    tester = std::make_unique<Tester>(desktop, std::move(testerOptions));
    if (options.testerMode == AppRunOptions::TesterMode::Script)
      tester->StartScript(options.script);
    else
      tester->StartInteractive(options.interactiveFd);
  }

  int status = 0;
  if (app.InitInstance()) {
    // The application asked for a message loop of its own: it runs until a quit message.
    desktop.RunModalLoop([] { return true; });
    // The quit code is the status unless ExitInstance returns something nonzero below.
    status = desktop.QuitCode();
  }
  const int exitStatus = app.ExitInstance();
  if (exitStatus != 0) status = exitStatus;

  desktop.Shutdown();
  // Whatever status the run produced, a tester that reports ProgramEnded() after the shut-down
  // replaces it with kFailureStatus.
  if (tester && tester->ProgramEnded()) status = Tester::kFailureStatus;
  tester.reset();
  if (options.view != nullptr) options.view->Detach(desktop);
  desktop.SetNarrator({});
  return status;
}

}  // namespace platform
