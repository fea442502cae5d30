/*
 * Tests desktop timers against a ManualClock installed by ScopedClock, so time moves only when a
 * test calls Advance. Due timers are delivered when the desktop runs its pending work with
 * RunUntilIdle, or inside a modal loop that is waiting for work. The tests show when ticks come
 * and in what order, that a late timer ticks only once, that a timer procedure takes the place of
 * the WM_TIMER handler, and that waits time out by this clock rather than by wall time.
 */
#include <thread>
#include <vector>

#include "DesktopFixture.h"
#include "platform/framework/Dialog.h"
#include "platform/base/ManualClock.h"

using namespace platform;
using namespace std::chrono_literals;

TEST_F(DesktopTest, TimersFireInMockTimeOncePerDuePeriod) {
  ManualClock clock;
  ScopedClock useClock(clock);
  Window window;
  ASSERT_TRUE(window.Create("panel", {}, nullptr, 0));
  std::vector<UINT_PTR> ticks;
  window.MapMessage(WM_TIMER, [&](WPARAM id, LPARAM) {
    ticks.push_back(id);
    return LRESULT{0};
  });
  window.SetTimer(1, 1000);
  window.SetTimer(2, 500);

  // Timer 2 falls due at 500ms, so nothing is due at 499ms.
  clock.Advance(499ms);
  desktop().RunUntilIdle();
  EXPECT_TRUE(ticks.empty());

  clock.Advance(1ms);
  desktop().RunUntilIdle();
  EXPECT_EQ(ticks, (std::vector<UINT_PTR>{2}));

  // At 1000ms both timers are due; timer 1 is delivered before timer 2.
  clock.Advance(500ms);
  desktop().RunUntilIdle();
  EXPECT_EQ(ticks, (std::vector<UINT_PTR>{2, 1, 2}));

  // A late timer fires once, not once for every period it missed.
  ticks.clear();
  window.KillTimer(2);
  // Timer 1 misses four periods here and yet produces only one tick.
  clock.Advance(5000ms);
  desktop().RunUntilIdle();
  EXPECT_EQ(ticks, (std::vector<UINT_PTR>{1}));

  window.KillTimer(1);
  clock.Advance(5000ms);
  // RunUntilIdle returns how much work it did; 0 shows that no timer is left once both are killed.
  EXPECT_EQ(desktop().RunUntilIdle(), 0u);
  window.DestroyWindow();
}

// Five seconds pass, but count stops at 0 rather than going negative, which shows that KillTimer
// called from inside the procedure takes effect at once. handlerCalled staying false shows that
// WM_TIMER never reached the mapped handler.
TEST_F(DesktopTest, TimerProcedureRunsInsteadOfTheWindowsHandlerAndMayKillItself) {
  ManualClock clock;
  ScopedClock useClock(clock);
  Window countdown;
  ASSERT_TRUE(countdown.Create("CCountdownTimer", {}, nullptr, 1));
  int count = 3;
  bool handlerCalled = false;
  countdown.MapMessage(WM_TIMER, [&](WPARAM, LPARAM) {
    handlerCalled = true;
    return LRESULT{0};
  });
  countdown.SetTimer(1, 1000, [&](UINT_PTR id) {
    if (--count == 0) countdown.KillTimer(id);
  });
  for (int second = 0; second < 5; ++second) {
    clock.Advance(1000ms);
    desktop().RunUntilIdle();
  }
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(handlerCalled);
  countdown.DestroyWindow();
}

// The mover advances one period and then waits until the title shows that tick, so every Advance
// lands after the loop has served the previous tick. Without that wait, several periods could pass
// at once and, as a late timer, fire only once, and the dialog would never count to 3.
TEST_F(DesktopTest, TimersFireInsideAModalLoopWhenAnotherThreadMovesTheClock) {
  ManualClock clock;
  ScopedClock useClock(clock);
  Dialog dialog(DialogTemplate{1, "Recording", {}, {}, true});
  int ticks = 0;
  dialog.MapMessage(WM_TIMER, [&](WPARAM, LPARAM) {
    dialog.SetWindowText("tick " + std::to_string(++ticks));
    if (ticks == 3) dialog.EndDialog(IDOK);
    return LRESULT{0};
  });
  std::thread mover;
  dialog.MapMessage(WM_INITDIALOG, [&](WPARAM, LPARAM) {
    dialog.SetTimer(1, 1000);
    // The mover captures locals by reference and is started only once the dialog exists; it is
    // joined after DoModal returns.
    mover = std::thread([&] {
      // One period at a time, each after the loop has served the previous tick.
      for (int tick = 1; tick <= 3; ++tick) {
        clock.Advance(1000ms);
        const std::string text = "tick " + std::to_string(tick);
        desktop().WaitFor(
            [&](const DesktopSnapshot& s) {
              for (const auto& window : s.windows)
                if (window.text == text) return true;
              // No windows left means the dialog has already ended, so the wait stops instead of
              // running for the full 10 seconds.
              return s.windows.empty();
            },
            std::chrono::steady_clock::now() + 10s);
      }
    });
    return LRESULT{1};
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  mover.join();
  EXPECT_EQ(ticks, 3);
}

// SendMessage blocks the mover until the UI thread serves the message inside WaitDispatchingSent.
// The mover then moves the clock 3000ms, past the 2000ms limit. The predicate never holds, so the
// wait returns false because of the clock, and served shows that sent messages were dispatched
// during the wait.
TEST_F(DesktopTest, WaitDispatchingSentTimesOutInClockTime) {
  ManualClock clock;
  ScopedClock useClock(clock);
  Window window;
  ASSERT_TRUE(window.Create("sampler", {}, nullptr, 0));
  bool served = false;
  window.MapMessage(114, [&](WPARAM, LPARAM) {
    served = true;
    return LRESULT{0};
  });
  std::thread mover([&] {
    window.SendMessage(114);  // returns once the UI thread is inside the wait
    clock.Advance(3000ms);
  });
  EXPECT_FALSE(desktop().WaitDispatchingSent([] { return false; }, 2000ms));
  mover.join();
  EXPECT_TRUE(served);
  window.DestroyWindow();
}
