// Background workers and started programs: a worker group joins what ended and stops the rest at
// its end; a started program that nobody waits for is reaped when it ends.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "platform/system/ChildReaper.h"
#include "platform/system/Process.h"
#include "platform/system/WorkerGroup.h"

using namespace platform;

// The group's callback runs once for each worker that ends, and ended(count) waits up to 10
// seconds for that many ends. The three workers end at once, on release, and on a stop request
// respectively. The second argument to Start is the value AnyRunning asks about.
TEST(WorkerGroup, JoinsTheEndedKeepsTheRunningAndStopsEveryWorkerAtItsEnd) {
  std::mutex mutex;
  std::condition_variable changed;
  int ends = 0;
  auto ended = [&](int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return ends >= count; });
  };
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool stopped = false;
  {
    WorkerGroup group([&] {
      std::lock_guard lock(mutex);
      ++ends;
      changed.notify_all();
    });
    const auto quick = group.Start([](std::stop_token) {}, 1);
    const auto held = group.Start([released](std::stop_token) { released.wait(); }, 2);
    group.Start(
        [&](std::stop_token stop) {
          std::mutex own;
          std::condition_variable_any never;
          std::unique_lock lock(own);
          // The predicate never holds, so this wait returns only when the group requests a stop.
          never.wait(lock, stop, [] { return false; });
          stopped = stop.stop_requested();
        },
        3);

    ASSERT_TRUE(ended(1));
    // Only ended workers are joined and removed: Size drops from 3 to 2 while held keeps running.
    group.JoinEnded();
    EXPECT_FALSE(group.IsRunning(quick));
    EXPECT_TRUE(group.IsRunning(held));
    EXPECT_TRUE(group.AnyRunning(2));
    EXPECT_EQ(group.Size(), 2u);
    EXPECT_FALSE(group.AllEnded());

    release.set_value();
    ASSERT_TRUE(ended(2));
    group.JoinEnded();
    EXPECT_EQ(group.Size(), 1u);
    EXPECT_TRUE(group.AnyRunning(3));
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(ends, 3);
}

// "true" exits at once. Its /proc entry disappears only after it has been reaped, so the loop
// polls for up to 10 seconds, and Watched being 0 shows that the reaper no longer tracks it.
TEST(ChildReaper, AStartedProgramThatEndsLeavesNoZombie) {
  const auto started = CreateProcess("true");
  ASSERT_TRUE(started);
  const std::filesystem::path entry = "/proc/" + std::to_string(started->processId);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // An ended child that nobody reaped stays in /proc as a zombie.
  while (std::filesystem::exists(entry) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(ChildReaper::Instance().Watched(), 0u);
}
