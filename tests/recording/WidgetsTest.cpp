#include <gtest/gtest.h>

#include "platform/base/ManualClock.h"
#include "platform/framework/Desktop.h"
#include "ui/widgets/CCountdownTimer.h"
#include "ui/widgets/CMediaButton.h"
#include "ui/widgets/CTimer_Control.h"
#include "ui/widgets/DrawTransparent.h"

namespace {

using namespace platform;

class WidgetTest : public ::testing::Test {
protected:
  WidgetTest() {
    Desktop::Instance().Reset();
    parent.Create("panel", Rect{0, 0, 188, 65}, nullptr, 0);
  }
  ~WidgetTest() override {
    parent.DestroyWindow();
    Desktop::Instance().Reset();
  }
  // What views that draw real windows see of WINDOW's last paint.
  static Drawing Shown(const Window& window) {
    const DesktopSnapshot snapshot = Desktop::Instance().Snapshot();
    const WindowInfo* info = snapshot.Find(window.Handle());
    return info != nullptr ? info->drawing : Drawing{};
  }
  void Advance(int milliseconds) {
    clock.Advance(std::chrono::milliseconds(milliseconds));
    Desktop::Instance().RunUntilIdle();
  }

  ManualClock clock;
  ScopedClock useClock{clock};
  Window parent;
};

TEST(TimerControl, FormatsElapsedTime) {
  const std::vector<std::pair<int, std::string>> cases{
      {-5, "00:00"}, {0, "00:00"}, {65, "01:05"}, {3599, "59:59"}, {3661, "01:01:01"},
      {86400, "00:00"}, {90061, "01:01:01"},  // hours within the day; whole days fall back to MM:SS
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(CTimer_Control::FormatTime(seconds), text) << seconds;
}

TEST_F(WidgetTest, TimerControlBlinksRedEveryHalfSecondAndStopsSteadyInBlack) {
  CTimer_Control display;
  ASSERT_TRUE(display.Create("", Rect{4, 8, 59, 24}, &parent, 65535));
  display.SetSeconds(65);
  display.StartBlinking();
  auto drawn = [&]() -> std::optional<TextRun> {
    if (display.DrawnText().empty()) return std::nullopt;
    return display.DrawnText().back();
  };
  EXPECT_FALSE(drawn());  // the invisible phase comes first: an empty white field
  EXPECT_EQ(display.Surface().GetPixel(10, 8), RGB(255, 255, 255));
  for (int phase = 1; phase <= 4; ++phase) {
    Advance(500);
    if (phase % 2) {
      ASSERT_TRUE(drawn());
      EXPECT_EQ(drawn()->text, "01:05");
      EXPECT_EQ(drawn()->color, RGB(221, 23, 16));
    } else {
      EXPECT_FALSE(drawn());
    }
    // Views see the same paint: a white field, the red time in the visible phase only.
    const Drawing shown = Shown(display);
    EXPECT_TRUE(shown.painted);
    EXPECT_EQ(shown.fill, RGB(255, 255, 255));
    ASSERT_EQ(shown.texts.size(), phase % 2 ? 1u : 0u) << phase;
    if (phase % 2) {
      EXPECT_EQ(shown.texts[0].color, RGB(221, 23, 16));
    }
  }
  display.StopBlinking();
  ASSERT_TRUE(drawn());
  EXPECT_EQ(drawn()->color, RGB(0, 0, 0));
  Advance(1500);
  ASSERT_TRUE(drawn());  // steady
  EXPECT_EQ(drawn()->color, RGB(0, 0, 0));
}

TEST_F(WidgetTest, CountdownShowsLargeThenSmallCountsAndHidesAtZero) {
  CCountdownTimer countdown(&parent, Rect{5, 5, 45, 45});
  EXPECT_EQ(CCountdownTimer::Current(), &countdown);
  EXPECT_FALSE(countdown.IsWindowVisible());
  EXPECT_EQ(countdown.Font().height, 180);  // 18 pt at 96 DPI, in tenths of a point
  EXPECT_EQ(countdown.Font().weight, 700);
  EXPECT_EQ(countdown.Font().faceName, "Arial");

  countdown.Start();
  Desktop::Instance().RunUntilIdle();
  struct Step {
    CCountdownTimer::Shown shown;
    std::string text;
  };
  const std::vector<Step> steps{{CCountdownTimer::Shown::LargeCount, ""},
                                {CCountdownTimer::Shown::LargeCount, ""},
                                {CCountdownTimer::Shown::SmallCount, "3"},
                                {CCountdownTimer::Shown::SmallCount, "2"},
                                {CCountdownTimer::Shown::SmallCount, "1"}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(countdown.IsWindowVisible());
    EXPECT_EQ(countdown.LastShown(), steps[i].shown);
    EXPECT_EQ(countdown.LastText(), steps[i].text);
    // Views see the picture and the digit drawn over it.
    const Drawing shown = Shown(countdown);
    EXPECT_TRUE(shown.image.ends_with(steps[i].shown == CCountdownTimer::Shown::LargeCount ? "197.png" : "195.png"))
        << shown.image;
    EXPECT_EQ(shown.texts.empty() ? std::string() : shown.texts[0].text, steps[i].text);
    if (!shown.texts.empty()) {
      EXPECT_EQ(shown.texts[0].fontHeight, 180);
    }
    Advance(1000);
  }
  EXPECT_FALSE(countdown.IsWindowVisible());
  EXPECT_FALSE(countdown.IsRunning());
  // The small-count image is under the digit: its backdrop colour is in the surface.
  EXPECT_EQ(countdown.Surface().GetPixel(20, 20), RGB(90, 90, 90));
}

TEST_F(WidgetTest, MediaButtonIsPushedWhileHoveredAndRelaysToItsTooltip) {
  CMediaButton button;
  ASSERT_TRUE(button.LoadBitmaps(154, 176, 171));
  ASSERT_TRUE(button.Create("", Rect{50, 5, 75, 30}, &parent, 109));
  constexpr UINT kMouseMove = 0x0200, kMouseHover = 0x02A1, kMouseLeave = 0x02A3;
  button.SendMessage(kMouseMove);
  EXPECT_TRUE(button.IsTracking());
  EXPECT_TRUE(button.HasToolTip());
  button.SendMessage(kMouseHover);
  EXPECT_TRUE(button.GetState());
  EXPECT_TRUE(button.IsHovering());
  EXPECT_EQ(&button.CurrentBitmap(), &button.CurrentBitmap());
  EXPECT_NE(button.CurrentBitmap().GetPixel(0, 0), button.NormalBitmap().GetPixel(0, 0));  // the selected image
  button.SendMessage(kMouseLeave);
  EXPECT_FALSE(button.GetState());
  EXPECT_FALSE(button.IsTracking());
  EXPECT_GE(button.RelayedToToolTip(), 3);
}

TEST(DrawTransparent, LeavesTheDestinationWhereTheBitmapHasItsTransparentColour) {
  const COLORREF magenta = RGB(255, 0, 255), blue = RGB(0, 0, 200), green = RGB(0, 160, 0);
  Bitmap image(4, 3, false, magenta);
  image.SetPixel(1, 1, blue);
  image.SetPixel(2, 1, RGB(255, 255, 255));  // white is opaque here
  CBLBitmap bitmap(image, magenta);

  Bitmap screen(8, 6, false, green);
  DeviceContext dc;
  dc.SelectObject(&screen);
  DrawTransparent(dc, bitmap, 2, 2);

  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      COLORREF expected = green;
      if (x == 3 && y == 3) expected = blue;
      if (x == 4 && y == 3) expected = RGB(255, 255, 255);
      EXPECT_EQ(screen.GetPixel(x, y), expected) << x << "," << y;
    }
  // The bitmap itself is as it was.
  EXPECT_EQ(bitmap.GetPixel(0, 0), magenta);
  EXPECT_EQ(bitmap.GetPixel(1, 1), blue);
}

}  // namespace
