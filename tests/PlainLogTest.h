#pragma once
// PlainLogTest: a fixture whose tests start on an empty log whose lines carry no time suffix,
// so that they compare as plain text; the suffix is back on after each test. A fixture that
// does more before or after its tests calls these first in its own SetUp and TearDown.

#include <gtest/gtest.h>

#include "core/Log.h"

class PlainLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
  }
  void TearDown() override { g_LogTimeSuffix = true; }
};
