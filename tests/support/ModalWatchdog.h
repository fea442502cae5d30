#pragma once
// ModalWatchdog: a test that runs modal loops fails instead of hanging. Held by the test's fixture,
// it watches the test for LIMIT of real time; when the test is still running then, it tells every
// modal loop of the desktop to quit (the loops return, the test goes on to its end) and the test
// fails when the watchdog goes. Should the test still not have ended one more LIMIT later (stuck
// outside any loop), the process ends with a message naming the test.
//
// Header-only, so that any test binary that links the desktop can use it:
//   class MyTest : public ::testing::Test { testsupport::ModalWatchdog watchdog; ... };

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/framework/Desktop.h"

namespace testsupport {

class ModalWatchdog {
public:
  explicit ModalWatchdog(std::chrono::seconds limit = std::chrono::seconds(60))
      : m_limit(limit), m_test(CurrentTest()), m_thread([this](std::stop_token stop) { Watch(stop); }) {}
  ~ModalWatchdog() {
    m_thread.request_stop();
    m_thread.join();
    if (m_fired)
      ADD_FAILURE() << "still running after " << m_limit.count() << " s: the watchdog told every modal loop to quit";
  }
  ModalWatchdog(const ModalWatchdog&) = delete;
  ModalWatchdog& operator=(const ModalWatchdog&) = delete;

private:
  static std::string CurrentTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("a test");
  }

  void Watch(std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait_for(lock, stop, m_limit, [] { return false; });
    if (stop.stop_requested()) return;
    m_fired = true;
    std::fprintf(stderr, "watchdog: %s still running after %lld s; every modal loop is told to quit\n",
                 m_test.c_str(), static_cast<long long>(m_limit.count()));
    platform::Desktop::Instance().PostQuitMessage(-1);
    never.wait_for(lock, stop, m_limit, [] { return false; });
    if (stop.stop_requested()) return;
    std::fprintf(stderr, "watchdog: %s did not end after its loops were told to quit; ending the process\n",
                 m_test.c_str());
    std::abort();
  }

  const std::chrono::seconds m_limit;
  const std::string m_test;
  bool m_fired{false};  // written by the watch before the join, read after it
  std::jthread m_thread;
};

}  // namespace testsupport
