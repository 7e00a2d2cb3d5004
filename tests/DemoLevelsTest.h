#pragma once
// The fixture of the tests that play the demo levels: the demo levels and items copied into the
// test's folder (the targets that include this define BRASK_BUILD_DATA_DIR) and the log
// written exactly, without time suffixes.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Log.h"

class DemoLevelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    CopyDemoItems(BRASK_BUILD_DATA_DIR);
  }
  void TearDown() override { g_LogTimeSuffix = true; }
};
