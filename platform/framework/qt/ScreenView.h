#pragma once
// The screen view: the desktop's windows as real windows on the X display, drawn with Qt Widgets,
// HTML pages in Qt WebEngine. The desktop stays the model: after every change the view brings its
// windows in line with a snapshot (windows come, change and go; the active one is raised), and a
// person's input goes back through DesktopInput as the tester's commands do.
//
// One thread serves both: the view is the desktop's event pump. When the desktop's queue has
// nothing to do, the UI thread waits inside Qt's event dispatcher (serving input, repaints and the
// web engine); a post, a send, a timer or a desktop change from any thread wakes the dispatcher.
// Nothing polls: an idle program sleeps in the dispatcher until something happens.
//
// Make it with MakeScreenView (MakeScreenView.h), which refuses (with the reason) when there is no X display. With
// ORVELL_SCREEN_TIMING set in the environment, the view tells on standard error when each window
// was first drawn and each page was drawn (milliseconds since the epoch), for timing tools.
//
// Threading: made, attached and used on the UI thread (Qt's GUI thread); WakeUp from any thread.

#include <QTimer>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/DesktopInput.h"
#include "platform/framework/DesktopView.h"
#include "platform/framework/EventPump.h"
#include "platform/base/WinTypes.h"

class QAbstractEventDispatcher;
class QApplication;
class QOpenGLContext;

namespace platform::qt {

class TopLevelWindow;

class ScreenView : public DesktopView, public EventPump {
public:
  ScreenView();
  ~ScreenView() override;

  void Attach(Desktop& desktop) override;
  void Detach(Desktop& desktop) override;
  std::optional<std::string> SaveScreenshot(const std::filesystem::path& file) override;

  void Wait(std::optional<std::chrono::steady_clock::duration> timeout) override;
  void WakeUp() override;

  // Brings the windows in line with the desktop now (done before and after every wait).
  void Sync();

private:
  void Timing(const std::string& what) const;
  void AllowPages();

  std::vector<std::string> m_arguments;  // the application's arguments, alive as long as it is
  std::vector<char*> m_argv;
  int m_argc{0};
  std::unique_ptr<QApplication> m_application;
  std::atomic<QAbstractEventDispatcher*> m_dispatcher{nullptr};
  std::unique_ptr<QTimer> m_timeout;
  Desktop* m_desktop{nullptr};
  std::unique_ptr<DesktopInput> m_input;
  std::map<WindowHandle, std::unique_ptr<TopLevelWindow>> m_windows;
  std::uint64_t m_generation{~std::uint64_t{0}};
  WindowHandle m_active{kNoWindow};
  bool m_timing{false};
  // The web engine starts once the first window has been drawn (or a moment after the start), so
  // that starting it does not hold back the first windows.
  bool m_pagesReady{false};
  std::unique_ptr<QTimer> m_pagesTimer;
  std::unique_ptr<QOpenGLContext> m_shareContext;  // made for the web engine, when it starts
};

}  // namespace platform::qt
