#include "platform/framework/qt/ScreenView.h"

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <set>

#include "platform/framework/Desktop.h"
#include "platform/framework/qt/TopLevelWindow.h"
#include "platform/inet/HostMap.h"
#include "platform/system/ScreenMetrics.h"

// The application's global shared GL context (Qt's own, exported by QtGui; what the attribute
// Qt::AA_ShareOpenGLContexts makes at start-up).
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace platform::qt {
namespace {

// The web engine's switch that sends connections for the machine's service hosts (the profile's
// "hosts" section) to their local addresses, as the program's own requests go; empty without
// such hosts. Entries for one port only (FTP) do not concern pages and are left out.
std::string HostResolverRules() {
  std::string rules;
  const inet::HostMap hosts = inet::HostMap::FromMachine();
  for (const std::string& entry : hosts.ConnectToEntries()) {
    // "host:port:address:port", a port empty for "any" or "the same".
    const auto first = entry.find(':');
    const auto second = entry.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos || second != first + 1) continue;
    const std::string host = entry.substr(0, first);
    std::string address = entry.substr(second + 1);
    if (!address.empty() && address.back() == ':') address.pop_back();
    if (host.empty() || address.empty()) continue;
    rules += (rules.empty() ? "" : ",") + std::string("MAP ") + host + " " + address;
  }
  return rules.empty() ? std::string() : "--host-resolver-rules=" + rules;
}

long long EpochMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ScreenView::ScreenView() {
  if (std::getenv("ORVELL_SCREEN_TIMING") != nullptr) Timing("view starting");
  // The web engine draws through a GL context shared with the widgets. Asked for by the
  // application attribute, that context would be made while the application object is built,
  // before any window can show; it is made when the first page is about to show (AllowPages).
  // The web engine tells its start-up parameters at info level; standard error is the view's.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  // QApplication keeps its arguments for its whole life; the web engine reads its switches there.
  // It reads those after --webEngineArgs (with QTWEBENGINE_CHROMIUM_FLAGS set, from there alone).
  m_arguments = {"orvell", "--webEngineArgs"};
  if (::geteuid() == 0) m_arguments.emplace_back("--disable-gpu");  // test machines: root, no GPU
  if (std::string rules = HostResolverRules(); !rules.empty()) m_arguments.push_back(std::move(rules));
  for (std::string& argument : m_arguments) m_argv.push_back(argument.data());
  m_argv.push_back(nullptr);
  m_argc = static_cast<int>(m_arguments.size());
  m_application = std::make_unique<QApplication>(m_argc, m_argv.data());
  QApplication::setQuitOnLastWindowClosed(false);  // the desktop decides when the program ends
  m_dispatcher = QAbstractEventDispatcher::instance();
  m_timeout = std::make_unique<QTimer>();
  m_timeout->setSingleShot(true);
  m_timeout->setTimerType(Qt::PreciseTimer);
  QObject::connect(m_timeout.get(), &QTimer::timeout, [] {});  // its only job is to end a wait
  m_timing = std::getenv("ORVELL_SCREEN_TIMING") != nullptr;
  if (m_timing) Timing("view started");
  m_pagesTimer = std::make_unique<QTimer>();
  m_pagesTimer->setSingleShot(true);
  QObject::connect(m_pagesTimer.get(), &QTimer::timeout, [this] { AllowPages(); });
}

void ScreenView::AllowPages() {
  if (m_pagesReady) return;
  m_pagesReady = true;
  if (m_timing) Timing("web engine starting");
  if (qt_gl_global_share_context() == nullptr) {
    m_shareContext = std::make_unique<QOpenGLContext>();
    if (m_shareContext->create())
      qt_gl_set_global_share_context(m_shareContext.get());
    else
      m_shareContext.reset();
  }
  m_generation = ~std::uint64_t{0};  // bring every window in line again, pages included
}

ScreenView::~ScreenView() {
  m_windows.clear();
  m_pagesTimer.reset();
  m_timeout.reset();
  m_dispatcher = nullptr;
  if (m_shareContext && qt_gl_global_share_context() == m_shareContext.get()) qt_gl_set_global_share_context(nullptr);
  m_shareContext.reset();
  m_application.reset();
}

void ScreenView::Attach(Desktop& desktop) {
  // The program places its windows for the machine's screen; on a display of another size they
  // land elsewhere than it meant (or off the display). Say so once.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const ScreenMetrics machine = QueryScreenMetrics();
    const QSize real = screen->size();
    if (real.width() != machine.width || real.height() != machine.height)
      std::cerr << "screen: the machine's screen is " << machine.width << "x" << machine.height
                << " pixels, the display's " << real.width() << "x" << real.height()
                << "; windows are placed for the machine's screen" << std::endl;
  }
  m_desktop = &desktop;
  m_input = std::make_unique<DesktopInput>(desktop);
  desktop.SetEventPump(this);
  m_pagesTimer->start(300);
  if (m_timing) Timing("desktop attached");
  Sync();
}

void ScreenView::Detach(Desktop& desktop) {
  desktop.SetEventPump(nullptr);
  m_windows.clear();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  m_input.reset();
  m_desktop = nullptr;
}

void ScreenView::Wait(std::optional<std::chrono::steady_clock::duration> timeout) {
  Sync();
  if (timeout && *timeout <= std::chrono::steady_clock::duration::zero()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  } else {
    if (timeout) {
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*timeout).count();
      m_timeout->start(static_cast<int>(std::min<long long>(ms, 24LL * 3600 * 1000)));
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    m_timeout->stop();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Sync();
}

void ScreenView::WakeUp() {
  if (QAbstractEventDispatcher* dispatcher = m_dispatcher.load()) dispatcher->wakeUp();
}

void ScreenView::Sync() {
  if (m_desktop == nullptr) return;
  const DesktopSnapshot snapshot = m_desktop->Snapshot();
  if (snapshot.generation == m_generation) return;
  m_generation = snapshot.generation;

  // A window of the desktop keeps its real window while it exists, shown or hidden, so that other
  // programs see one window for it.
  std::set<WindowHandle> existing;
  for (const WindowInfo& info : snapshot.windows) {
    if (!info.IsTopLevel()) continue;
    existing.insert(info.handle);
    auto found = m_windows.find(info.handle);
    if (!info.shown) {
      if (found != m_windows.end() && found->second->isVisible()) found->second->hide();
      continue;
    }
    auto& window = m_windows[info.handle];
    if (!window) {
      window = std::make_unique<TopLevelWindow>(info, *m_input);
      window->onMapped = [this](const std::string& caption) {
        if (m_timing) Timing("drawn window \"" + caption + "\"");
        if (!m_pagesReady) m_pagesTimer->start(0);
      };
      if (m_timing) window->onPageDrawn = [this](int page) { Timing("drawn page " + std::to_string(page)); };
      // A window manager focuses windows as they map: the desktop's active window takes the focus
      // back whenever another of them is mapped.
      window->onExposed = [this] {
        if (auto it = m_windows.find(m_active); it != m_windows.end() && it->second->IsExposed()) it->second->Activate();
      };
      // The desktop decides which of the program's windows takes the keys. When the window manager
      // hands the focus to another of them (a window newly mapped, a focus falling back), the
      // desktop's active window asks for it again; other programs' windows are left alone.
      window->onActivated = [this, handle = info.handle, self = window.get()] {
        if (handle == m_active) return;
        QTimer::singleShot(0, self, [this] {
          if (auto it = m_windows.find(m_active); it != m_windows.end() && it->second->IsExposed())
            it->second->Activate();
        });
      };
    }
    window->Update(info, snapshot, m_pagesReady);
  }
  std::erase_if(m_windows, [&](const auto& entry) { return existing.count(entry.first) == 0; });

  if (snapshot.active != m_active) {
    m_active = snapshot.active;
    for (auto& [handle, window] : m_windows)
      if (handle != m_active) window->ForgetActivation();
    if (auto it = m_windows.find(m_active); it != m_windows.end()) it->second->Activate();
  }
}

std::optional<std::string> ScreenView::SaveScreenshot(const std::filesystem::path& file) {
  // What the desktop shows now, drawn: wait (a few seconds at most) until every window and page is
  // on the screen, serving Qt's events meanwhile.
  Sync();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto allDrawn = [this] {
    return std::all_of(m_windows.begin(), m_windows.end(),
                       [](const auto& entry) { return !entry.second->isVisible() || entry.second->IsDrawn(); });
  };
  while (!allDrawn() && std::chrono::steady_clock::now() < deadline) {
    m_timeout->start(50);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    m_timeout->stop();
    Sync();
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);  // the last paints reach the server
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::string("there is no screen");
  const QPixmap picture = screen->grabWindow(0);
  if (picture.isNull()) return std::string("the screen could not be grabbed");
  if (!picture.save(QString::fromStdString(file.string()), "PNG")) return "cannot write " + file.string();
  return std::nullopt;
}

void ScreenView::Timing(const std::string& what) const {
  std::cerr << "screen: " << EpochMilliseconds() << " " << what << std::endl;
}

}  // namespace platform::qt
