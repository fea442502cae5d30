// The program's windows on a real X server: a private Xvfb with a window manager, the program run
// with the screen view, its windows read back from the server and its screen grabbed by another
// program. Pictures are compared by structure (windows, geometry, regions that are not blank).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "OrvellRun.h"
#include "PrivateXServer.h"
#include "platform/graphics/Bitmap.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char kQuickConfig[] = "[logging]\nUploadDiagLogs=false\n";
const char kWizardCaption[] = "Set Up Voice Recording";
const char kBarCaption[] = "Vorevu Vuvuradi - Version  1.8";

// The share of the pixels of REGION (clipped to the picture) that differ from its commonest colour:
// 0 for a blank region.
double DrawnShare(const platform::Bitmap& picture, const testsupport::PrivateXServer::XWindow& region) {
  std::map<platform::COLORREF, int> counts;
  int total = 0;
  for (int y = std::max(region.y, 0); y < std::min(region.y + region.height, picture.Height()); ++y)
    for (int x = std::max(region.x, 0); x < std::min(region.x + region.width, picture.Width()); ++x) {
      ++counts[picture.GetPixel(x, y)];
      ++total;
    }
  int commonest = 0;
  for (const auto& [color, count] : counts) commonest = std::max(commonest, count);
  return total == 0 ? 0.0 : 1.0 - static_cast<double>(commonest) / total;
}

bool WaitForFile(const fs::path& file, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!fs::exists(file) || fs::file_size(file) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(ScreenView, WindowsAreRealAndThePageIsDrawnAndTakesAPersonsKeys) {
  // The screen of the built-in simulated computer, for which the program places its windows.
  testsupport::PrivateXServer x({1920, 1080, true});
  OrvellRun run;
  run.SetConfig(kQuickConfig);
  for (const auto& entry : fs::directory_iterator(fs::path(ORVELL_SOURCE_DIR) / "data"))
    fs::copy_file(entry.path(), run.work() / entry.path().filename());  // the bar's status texts
  const fs::path shot = run.work() / "shot.png";
  const fs::path movedOn = run.work() / "moved-on.png";
  // The program shows page 107 and its screenshot; the person (this test, through the X server)
  // presses the page's first button, which leads to the sound check; then the wizard is closed.
  // A web engine that has just started on a loaded machine can be slow to its first page, so the
  // tester's lines get a generous time limit.
  const std::string script = "wait-for page 107\nscreenshot " + shot.string() +
                             "\nwait-for text Start sound check\nscreenshot " + movedOn.string() + "\nclose\n";
  int status = -1;
  std::jthread program([&] {
    status = run.Run(script, {"--view", "screen", "--machine", "simulated", "--tester-timeout", "60"});
  });

  auto wizard = x.WaitForWindow(kWizardCaption, 30s);
  auto bar = x.WaitForWindow(kBarCaption, 30s);
  const bool shotSaved = WaitForFile(shot, 30s);
  if (shotSaved) {
    // Drawn by now, and framed by the window manager: where they stay.
    wizard = x.WaitForWindow(kWizardCaption, 1s);
    bar = x.WaitForWindow(kBarCaption, 1s);
  }
  const fs::path grab = run.work() / "grab.png";
  const bool grabbed = shotSaved && x.Grab(grab.string());
  if (wizard && shotSaved) {
    // The wizard is the active window: the keys go to its page. A page whose renderer is still
    // warming up can drop them, so the person presses again while the page has not moved on.
    for (int attempt = 0; attempt < 5 && !WaitForFile(movedOn, attempt == 0 ? 0s : 5s); ++attempt)
      std::system("xdotool key --delay 100 Tab space");
  }
  program.join();

  ASSERT_TRUE(wizard) << run.errors();
  ASSERT_TRUE(bar) << run.errors();
  EXPECT_EQ(status, 0) << run.errors();

  // Where the program put them, under a window manager that draws title bars of its own: the bar
  // 790 pixels wide (its client area 780 by 68) centred at the top of the 1920-pixel screen; the
  // wizard centred below it, its client area (the page) not under the bar.
  EXPECT_EQ(bar->width, 780);
  EXPECT_EQ(bar->height, 68);
  EXPECT_GE(bar->x, (1920 - 790) / 2);
  EXPECT_LE(bar->x, (1920 - 790) / 2 + 5);
  EXPECT_LE(bar->y, 40);
  EXPECT_GE(wizard->y, bar->y + bar->height);
  EXPECT_NEAR(wizard->x + wizard->width / 2, bar->x + bar->width / 2, 2);
  EXPECT_GT(wizard->width, 300);
  EXPECT_GT(wizard->height, 200);

  // The grab by another program while page 107 was up shows the drawn page, as does the program's
  // own screenshot.
  ASSERT_TRUE(grabbed);
  for (const fs::path& picture : {grab, shot}) {
    const auto image = platform::Bitmap::LoadPng(picture.string());
    ASSERT_TRUE(image) << picture;
    EXPECT_EQ(image->Width(), 1920);
    EXPECT_EQ(image->Height(), 1080);
    EXPECT_GT(DrawnShare(*image, *wizard), 0.01) << picture;
    EXPECT_GT(DrawnShare(*image, *bar), 0.01) << picture;
  }
}

}  // namespace
