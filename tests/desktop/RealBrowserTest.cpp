// The desktop's default browser, really started: a private X server, private XDG folders whose
// default browser is Debian's Chromium (an entry written by the test), and the local service's test
// site. The launcher reads the command from the desktop's settings, finds the browser's window on
// the X server by its process and places it on the work area; the site's header band is then on
// the screen.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <thread>

#include "platform/framework/Desktop.h"
#include "platform/framework/TopLevelWindows.h"
#include "platform/system/x11/X11Windows.h"
#include "platform/system/MachineProfile.h"
#include "platform/system/ScreenMetrics.h"
#include "platform/system/SystemMetrics.h"
#include "tests/support/LocalServices.h"
#include "tests/support/PrivateXServer.h"
#include "ui/CBrowserStuff.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = 1280, kHeight = 800;

// Sets environment variables for a scope, restoring them afterwards.
class ScopedEnvironment {
public:
  explicit ScopedEnvironment(const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      m_old.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, old] : m_old) old ? ::setenv(name.c_str(), old->c_str(), 1) : ::unsetenv(name.c_str());
  }

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_old;
};

// The share of the screen's pixels that have colour RGB.
double ShareOfColour(std::uint32_t rgb) {
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  auto* image = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, kWidth, kHeight, ~0u), nullptr);
  double share = 0;
  if (image) {
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
    const int count = xcb_get_image_data_length(image) / 4;
    int matching = 0;
    for (int i = 0; i < count; ++i) matching += (pixels[i] & 0xFFFFFF) == rgb;
    share = count > 0 ? static_cast<double>(matching) / count : 0;
    std::free(image);
  }
  xcb_disconnect(c);
  return share;
}

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class RealBrowser : public ::testing::Test {
protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/chromium") || !fs::exists("/usr/bin/Xvfb"))
      GTEST_SKIP() << "needs chromium and xvfb (scripts/setup.sh installs them)";
    std::random_device random;
    m_dir = fs::temp_directory_path() / ("orvell-real-browser-" + std::to_string(random()));
    fs::create_directories(m_dir / "config");
    fs::create_directories(m_dir / "data/applications");
    platform::Desktop::Instance().Reset();
  }
  void TearDown() override {
    // The browser is not the program's to stop; the test stops what it started, by process id.
    if (m_browserPid > 0 && ::kill(m_browserPid, 0) == 0) {
      ::kill(m_browserPid, SIGTERM);
      WaitUntil([&] { return ::kill(m_browserPid, 0) != 0; }, 10s);
    }
    platform::Desktop::Instance().Reset();
    if (!m_dir.empty()) fs::remove_all(m_dir);
  }

  // Makes a desktop entry for Chromium the default web browser of the private XDG folders.
  void MakeChromiumTheDefault(std::uint16_t port) {
    std::string flags = ::geteuid() == 0 ? "--no-sandbox " : "";  // as root Chromium needs it
    flags += "--disable-gpu --no-first-run --disable-background-networking --disable-component-update "
             "--disable-sync --user-data-dir=" + (m_dir / "profile").string();
    std::ofstream(m_dir / "data/applications/test-chromium.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test Chromium\n"
        << "Exec=/usr/bin/chromium " << flags << " \"--host-resolver-rules=MAP www.brindle.example 127.0.0.1:"
        << port << "\" %U\n";
    std::ofstream(m_dir / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=test-chromium.desktop\n"
        << "x-scheme-handler/https=test-chromium.desktop\ntext/html=test-chromium.desktop\n";
  }

  platform::WindowHandle Launch(const std::string& url) {
    const platform::ScreenRect area = platform::GetWorkArea();
    std::atomic<bool> done{false};
    auto result = std::async(std::launch::async, [=, &done] {
      CBrowserStuff browser(url, true, area.left, area.top, area.right, area.bottom, 30000);
      done = true;
      platform::Desktop::Instance().Wake();
      return browser.m_hBrowserWnd;
    });
    platform::Desktop::Instance().RunModalLoop([&] { return !done; });
    return result.get();
  }

  fs::path m_dir;
  pid_t m_browserPid{0};
};

TEST_F(RealBrowser, DefaultBrowserOpensTheSiteInAWindowPlacedOnTheWorkAreaAndClosesOnRequest) {
  testsupport::PrivateXServer xserver(testsupport::PrivateXServer::Options{kWidth, kHeight, false});
  testsupport::LocalServices::Options options;
  options.startFtp = false;
  testsupport::LocalServices services(options);
  MakeChromiumTheDefault(services.httpPort());
  ScopedEnvironment environment({{"XDG_CONFIG_HOME", (m_dir / "config").string()},
                                 {"XDG_DATA_HOME", (m_dir / "data").string()},
                                 {"XDG_CURRENT_DESKTOP", "none"}});
  platform::ScopedMachine machine(
      platform::MachineProfile::fromJson({{"classesRoot", "system"}, {"screen", "system"}}, "test profile"));
  ASSERT_EQ(platform::QueryScreenMetrics().width, kWidth);  // the real display's size
  ASSERT_EQ(platform::QueryScreenMetrics().height, kHeight);

  const auto command = ReadBrowserCommand();
  ASSERT_TRUE(command.starts_with("/usr/bin/chromium ")) << command;
  EXPECT_TRUE(command.ends_with(" \"%1\"")) << command;

  const platform::WindowHandle window = Launch("http://www.brindle.example/testsite/");
  ASSERT_NE(window, platform::kNoWindow);
  platform::TopLevelWindowInfo info;
  for (const auto& top : platform::EnumTopLevelWindows())
    if (top.handle == window) info = top;
  ASSERT_EQ(info.handle, window);
  m_browserPid = static_cast<pid_t>(info.processId);
  EXPECT_NE(m_browserPid, ::getpid());

  // Placed on the work area of the screen.
  const auto x11 = platform::X11Windows::Open();
  ASSERT_TRUE(x11);
  const auto xid = static_cast<std::uint32_t>(window & 0xFFFFFFFFu);
  const platform::ScreenRect area = platform::GetWorkArea();
  EXPECT_TRUE(WaitUntil([&] {
    const auto g = x11->GeometryOf(xid);
    return g && g->x == area.left && g->y == area.top && g->width == area.right - area.left &&
           g->height == area.bottom - area.top;
  }, 20s)) << "the browser window did not take the work area";

  // The site, with its header band across the page, is on the screen: 80 px of 1280 x 800 is
  // 10 %; the browser's own bars take some of the width.
  double share = 0;
  EXPECT_TRUE(WaitUntil([&] { return (share = ShareOfColour(0x2A7AE2)) >= 0.05; }, 30s)) << "share " << share;

  // Closing asks the browser to close its window; it then ends.
  EXPECT_TRUE(platform::RequestClose(window));
  EXPECT_TRUE(WaitUntil([&] { return ::kill(m_browserPid, 0) != 0; }, 15s)) << "the browser did not end";
}

}  // namespace
