/*
 * Checks how an engine object's errors and warnings reach the log: names and messages are cut to
 * fixed lengths, and identical warnings are counted instead of written. The last warning, its
 * repeat count and the warning total outlive the single object, so the fixture resets them before
 * each test. Each test then compares the whole log file, which makes the order of calls part of
 * the expectation.
 */
#include "engine/gfx/RVM_Base.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "core/Log.h"

namespace {

class RVM_BaseTest : public testing::Test {
 protected:
  void SetUp() override {
    RVM_ResetReportState();
    ResetLog();
    // With a time suffix on the lines, the exact comparisons of the log would fail.
    g_LogTimeSuffix = false;
  }
  void TearDown() override { g_LogTimeSuffix = true; }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
};

class Engine : public RVM_Base {
 public:
  explicit Engine(const char* objectName) { SetName(objectName); }
};

}  // namespace

TEST_F(RVM_BaseTest, NameIsCutAt31Characters) {
  RVM_Base object;
  EXPECT_STREQ(object.GetName(), "Undefined");
  EXPECT_EQ(object.errorSet, 0);
  // A cut name returns 32, one more than the 31 characters kept; a name that fits returns its
  // length.
  EXPECT_EQ(object.SetName("0123456789012345678901234567890123456789"), 32);
  EXPECT_STREQ(object.GetName(), "0123456789012345678901234567890");
  EXPECT_EQ(object.SetName("RVM_Gfx"), 7);
  EXPECT_STREQ(object.GetName(), "RVM_Gfx");
}

TEST_F(RVM_BaseTest, ErrorLogsAndThrowsTheCutMessage) {
  Engine object("RVM_Gfx");
  try {
    object.Error("%s", std::string(2000, 'x').c_str());
    FAIL() << "Error returned";
  } catch (const RVM_Error& e) {
    EXPECT_STREQ(e.name, "RVM_Gfx");
    EXPECT_EQ(std::string(e.text), std::string(1023, 'x'));
  }
  EXPECT_EQ(object.errorSet, 1);
  // The log writer keeps room for the line end in its 1,024-byte line.
  std::string line = "Error:RVM_Gfx: " + std::string(1022 - 15, 'x') + "\n";
  // The prefix takes 15 characters, so 1007 of the x's fit: 1022 characters, the line end and a
  // terminator fill the 1,024 bytes.
  EXPECT_EQ(Log(), line);
}

TEST_F(RVM_BaseTest, RepeatedWarningsAreCounted) {
  Engine object("RVM_Texture");
  object.Warning("first");
  // The first is logged and four are counted; the count is written only when a different warning
  // arrives.
  for (int i = 0; i < 5; ++i) object.Warning("same %i", 1);
  object.Warning("other");
  EXPECT_EQ(Log(),
            "Warning:RVM_Texture: first\n"
            "Warning:RVM_Texture: same 1\n"
            "Warning Repeat: 4\n"
            "Warning:RVM_Texture: other\n");
}

TEST_F(RVM_BaseTest, TheFirstWarningOfARunIsLoggedTwice) {
  Engine object("RVM_Font");
  // From the default reset state the second warning is still logged, leaving three of the five
  // counted. Tests that reset to 1 avoid this.
  for (int i = 0; i < 5; ++i) object.Warning("again");
  EXPECT_EQ(Log(), "Warning:RVM_Font: again\nWarning:RVM_Font: again\n");
  EXPECT_EQ(RVM_GetWarningRepeatCount(), 3);
}

TEST_F(RVM_BaseTest, WarningsStopAtTheLimit) {
  RVM_ResetReportState(65534);
  Engine object("RVM_Gfx");
  object.Warning("a");
  object.Warning("b");
  object.Warning("c");
  // Equal to the last logged warning, yet not counted as a repeat once the limit is reached.
  object.Warning("b");
  EXPECT_EQ(Log(), "Warning:RVM_Gfx: a\nWarning:RVM_Gfx: b\nRVM_Base: Maximum number of warnings reached!\n");
  EXPECT_EQ(RVM_GetWarningCount(), 65536);
  EXPECT_EQ(RVM_GetWarningRepeatCount(), 0);
}

TEST_F(RVM_BaseTest, RepeatCountStopsAtItsCapAndIsLoggedAsSuch) {
  RVM_ResetReportState(1);
  Engine object("RVM_Gfx");
  object.Warning("a");
  RVM_SetWarningRepeatCount(0x0FFFFFFE);
  object.Warning("a");
  object.Warning("a");
  EXPECT_EQ(RVM_GetWarningRepeatCount(), 0x0FFFFFFF);
  object.Warning("b");
  EXPECT_EQ(Log(), "Warning:RVM_Gfx: a\nWarning Repeat: >268435455\nWarning:RVM_Gfx: b\n");
}

TEST_F(RVM_BaseTest, TheLastObjectFlushesPendingRepeats) {
  int32_t live = RVM_GetLiveObjectCount();
  // Makes the object below the only live one, so its destruction brings the count back to zero and
  // triggers the flush.
  RVM_SetLiveObjectCount(0);
  RVM_ResetReportState(1);
  {
    Engine object("RVM_Gfx");
    object.Warning("a");
    object.Warning("a");
    object.Warning("a");
  }
  EXPECT_EQ(Log(), "Warning:RVM_Gfx: a\nWarning Repeat: 2\n");
  EXPECT_EQ(RVM_GetWarningRepeatCount(), 0);
  RVM_SetLiveObjectCount(live);
}

TEST_F(RVM_BaseTest, EngineAndCoreReportersKeepTheirOwnRepeats) {
  RVM_ResetReportState(1);
  ResetErrorState(1);
  Engine engine("RVM_Gfx");
  ErrorClass core;
  core.SetClassName("File");
  engine.Warning("a");
  core.Warning("a");
  // Still a repeat for the engine, although the core reporter wrote in between.
  engine.Warning("a");
  EXPECT_EQ(Log(), "Warning:RVM_Gfx: a\nWarning:File: a\n");
  EXPECT_EQ(RVM_GetWarningRepeatCount(), 1);
}
