#pragma once
// Every framework test starts and ends with an empty desktop whose UI thread is the test's thread.

#include <gtest/gtest.h>

#include "platform/framework/Desktop.h"
#include "tests/support/ModalWatchdog.h"

class DesktopTest : public ::testing::Test {
protected:
  testsupport::ModalWatchdog watchdog;  // first: it goes last
  void SetUp() override { platform::Desktop::Instance().Reset(); }
  void TearDown() override { platform::Desktop::Instance().Reset(); }

  platform::Desktop& desktop() { return platform::Desktop::Instance(); }
};
