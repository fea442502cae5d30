#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest-spi.h>

#include "DesktopFixture.h"
#include "platform/framework/Dialog.h"
#include "platform/base/WinTypes.h"

using namespace platform;

namespace {

constexpr UINT kOpenInner = 101;
constexpr UINT kRecord = 113;
constexpr UINT kPeak = 114;

}  // namespace

TEST_F(DesktopTest, NestedModalLoopsReturnToTheOuterLoop) {
  std::vector<std::string> events;
  Dialog outer(DialogTemplate{1, "Outer", {0, 0, 100, 100}, {}, true});
  Dialog inner(DialogTemplate{2, "Inner", {0, 0, 50, 50}, {}, true}, &outer);

  inner.MapMessage(kRecord, [&](WPARAM w, LPARAM) {
    events.push_back("inner got " + std::to_string(w));
    inner.EndDialog(static_cast<int>(w));
    return LRESULT{0};
  });
  outer.MapMessage(kOpenInner, [&](WPARAM, LPARAM) {
    events.push_back("outer opens inner");
    EXPECT_FALSE(inner.PostMessage(kRecord, 42));  // not created yet: the post is refused
    inner.MapMessage(WM_INITDIALOG, [&](WPARAM, LPARAM) {
      EXPECT_FALSE(outer.IsWindowEnabled());  // the owner is disabled while the inner dialog runs
      inner.PostMessage(kRecord, 42);
      return LRESULT{1};
    });
    const INT_PTR result = inner.DoModal();
    events.push_back("inner returned " + std::to_string(result));
    EXPECT_TRUE(outer.IsWindowEnabled());
    outer.EndDialog(IDOK);
    return LRESULT{0};
  });
  outer.MapMessage(WM_INITDIALOG, [&](WPARAM, LPARAM) {
    outer.PostMessage(kOpenInner);
    return LRESULT{1};
  });

  EXPECT_EQ(outer.DoModal(), IDOK);
  EXPECT_EQ(events, (std::vector<std::string>{"outer opens inner", "inner got 42", "inner returned 42"}));
  EXPECT_FALSE(outer.IsCreated());
  EXPECT_FALSE(inner.IsCreated());
}

TEST_F(DesktopTest, PostedMessagesArriveInOrderAndQuitEndsEveryLoop) {
  Dialog outer(DialogTemplate{1, "Outer", {}, {}, true});
  Dialog inner(DialogTemplate{2, "Inner", {}, {}, true}, &outer);
  std::vector<WPARAM> seen;
  outer.MapMessage(kRecord, [&](WPARAM w, LPARAM) {
    seen.push_back(w);
    return LRESULT{0};
  });
  outer.MapMessage(kOpenInner, [&](WPARAM, LPARAM) {
    // Messages posted to the outer dialog keep flowing while the inner loop runs; the quit
    // message ends both loops.
    for (WPARAM i = 3; i <= 5; ++i) outer.PostMessage(kRecord, i);
    outer.PostMessage(WM_QUIT, 9);
    EXPECT_EQ(inner.DoModal(), -1);
    return LRESULT{0};
  });
  outer.MapMessage(WM_INITDIALOG, [&](WPARAM, LPARAM) {
    for (WPARAM i = 0; i < 3; ++i) outer.PostMessage(kRecord, i);
    outer.PostMessage(kOpenInner);
    return LRESULT{1};
  });

  EXPECT_EQ(outer.DoModal(), -1);
  EXPECT_EQ(seen, (std::vector<WPARAM>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(desktop().QuitRequested());
  EXPECT_EQ(desktop().QuitCode(), 9);
  Dialog later(DialogTemplate{3, "Later", {}, {}, true});
  EXPECT_EQ(later.DoModal(), -1);  // the quit request stays
}

TEST_F(DesktopTest, SendFromWorkerWaitsForTheUiThreadAndReturnsTheResult) {
  Dialog dialog(DialogTemplate{1, "Level", {}, {}, true});
  std::thread::id handledOn;
  dialog.MapMessage(kPeak, [&](WPARAM w, LPARAM l) {
    handledOn = std::this_thread::get_id();
    return static_cast<LRESULT>(w * 10 + static_cast<WPARAM>(l));
  });
  std::future<LRESULT> sent;
  dialog.MapMessage(WM_INITDIALOG, [&](WPARAM, LPARAM) {
    sent = std::async(std::launch::async, [&] {
      const LRESULT result = dialog.SendMessage(kPeak, 4, 2);
      dialog.PostMessage(WM_CLOSE);  // the send is over before the dialog closes
      return result;
    });
    return LRESULT{1};
  });

  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(sent.get(), 42);
  EXPECT_EQ(handledOn, std::this_thread::get_id());
  // On the UI thread a send is a direct call.
  dialog.Create("again", {}, nullptr, 0);
  EXPECT_EQ(dialog.SendMessage(kPeak, 1, 1), 11);
  dialog.DestroyWindow();
}

TEST_F(DesktopTest, WaitingUiThreadStillServesSendsSoNeitherSideDeadlocks) {
  // The UI thread stops a capture worker and waits for it; the worker is just then sending its
  // last measurement to the window.
  Window window;
  ASSERT_TRUE(window.Create("sampler", {}, nullptr, 0));
  int served = 0;
  window.MapMessage(kPeak, [&](WPARAM, LPARAM) { return LRESULT{++served}; });
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    window.SendMessage(kPeak);
    workerDone = true;
    desktop().Wake();
  });
  EXPECT_TRUE(desktop().WaitDispatchingSent([&] { return workerDone.load(); }));
  worker.join();
  EXPECT_EQ(served, 1);
  window.DestroyWindow();
}

TEST_F(DesktopTest, SendToAWindowThatGoesAwayReturnsZeroWithoutBlocking) {
  Window window;
  ASSERT_TRUE(window.Create("going", {}, nullptr, 0));
  window.MapMessage(kPeak, [](WPARAM, LPARAM) { return LRESULT{7}; });
  std::promise<void> queued;
  std::future<LRESULT> pending = std::async(std::launch::async, [&] {
    queued.set_value();
    return window.SendMessage(kPeak);  // nobody serves the queue: it waits
  });
  queued.get_future().wait();
  // Whether the send is already queued or not yet, destroying the window must release it.
  window.DestroyWindow();
  EXPECT_EQ(pending.get(), 0);

  const WindowHandle gone = window.Handle();
  EXPECT_EQ(desktop().Send(gone, kPeak, 0, 0), 0);
  EXPECT_FALSE(desktop().Post(gone, kPeak, 0, 0));

  // After shut-down, sends from any thread return at once.
  Window late;
  ASSERT_TRUE(late.Create("late", {}, nullptr, 0));
  late.MapMessage(kPeak, [](WPARAM, LPARAM) { return LRESULT{7}; });
  desktop().Shutdown();
  EXPECT_EQ(std::async(std::launch::async, [&] { return late.SendMessage(kPeak); }).get(), 0);
  EXPECT_FALSE(late.PostMessage(kPeak));
  late.DestroyWindow();
}

// Workers send while the UI thread destroys the window, many times over, so that a send's
// existence check and its queueing fall on both sides of the destroy in some rounds. Nobody serves
// the queue: a send that slipped in after the destroy would wait for ever, so each round allows
// 5 s and then shuts the desktop down to release it and fail.
TEST_F(DesktopTest, SendsRacingADestroyNeverBlock) {
  constexpr int kRounds = 5000;
  constexpr int kSenders = 3;
  std::mutex mutex;
  std::condition_variable changed;
  WindowHandle target = kNoWindow;
  int round = 0;
  int sendsDone = 0;
  bool stop = false;
  std::vector<std::jthread> senders;
  for (int n = 0; n < kSenders; ++n)
    senders.emplace_back([&] {
      for (int seen = 0;;) {
        WindowHandle handle;
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return stop || round > seen; });
          if (stop) return;
          seen = round;
          handle = target;
        }
        desktop().Send(handle, kPeak, 0, 0);
        std::lock_guard lock(mutex);
        ++sendsDone;
        changed.notify_all();
      }
    });
  int blocked = 0;
  for (int i = 1; i <= kRounds && blocked == 0; ++i) {
    Window window;
    ASSERT_TRUE(window.Create("racing", {}, nullptr, 0));
    {
      std::lock_guard lock(mutex);
      target = window.Handle();
      round = i;
    }
    changed.notify_all();
    if (i % 2 == 0) std::this_thread::yield();
    window.DestroyWindow();
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return sendsDone == i * kSenders; })) {
      blocked = i;
      lock.unlock();
      desktop().Shutdown();
      lock.lock();
      changed.wait(lock, [&] { return sendsDone == i * kSenders; });
    }
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  EXPECT_EQ(blocked, 0) << "a send of round " << blocked << " waited on a destroyed window";
}

TEST_F(DesktopTest, CommandsReachTheCommandMapOrTheDialogDefaults) {
  struct Recorder : Dialog {
    using Dialog::Dialog;
    int oks{0};
    void OnOK() override { ++oks; }
  };
  Recorder dialog(DialogTemplate{1, "Main", {}, {{ControlKind::Button, 1064, "Exit", {}}}, true});
  int exits = 0;
  dialog.MapCommand(1064, [&] { ++exits; });
  ASSERT_TRUE(dialog.CreateModeless());
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1064, BN_CLICKED));
  EXPECT_TRUE(dialog.OnKeys("Return"));
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(dialog.oks, 1);
  dialog.AddAccelerator("Ctrl+R", 1064);
  EXPECT_TRUE(dialog.OnKeys("ctrl+r"));
  EXPECT_EQ(exits, 2);
  // Esc cancels, and a modeless dialog is destroyed by it.
  EXPECT_TRUE(dialog.OnKeys("esc"));
  EXPECT_FALSE(dialog.IsCreated());
}

TEST(ModalWatchdog, EndsAModalLoopThatWouldNeverEndAndFailsTheTest) {
  Desktop::Instance().Reset();
  EXPECT_NONFATAL_FAILURE(
      {
        testsupport::ModalWatchdog watchdog(std::chrono::seconds(1));
        EXPECT_FALSE(Desktop::Instance().RunModalLoop([] { return true; }));
      },
      "the watchdog told every modal loop to quit");
  Desktop::Instance().Reset();
}
