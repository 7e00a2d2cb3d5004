/*
 * Checks how errors and warnings are reported, logged and counted. A reporter formats its message,
 * writes a line to the log, keeps it as the last error and, for an error, throws an ErrorMsg
 * unless throwing is switched off. Repeated warnings are held back as a count, which is written
 * when a different warning follows or the last living reporter goes. The last error, the counters
 * and the log are shared by the whole process, so the ErrorTest fixture resets them before each
 * test.
 */
#include "core/Error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"

namespace {

// Each test starts a fresh log without time suffix and fresh warning counters.
class ErrorTest : public testing::Test {
 protected:
  // The time suffix is switched off because the tests compare whole log lines, which would
  // otherwise differ from run to run.
  void SetUp() override {
    ResetErrorState();
    ResetLog();
    g_LogTimeSuffix = false;
  }
  // The suffix is a global setting, so it is switched on again for the tests of other suites.
  void TearDown() override { g_LogTimeSuffix = true; }

  static std::string Log() { return ReadWholeFile("logfile.txt"); }
};

// Gives a reporter a class name of its own, which appears in the record and in the log line.
class Named : public ErrorClass {
 public:
  explicit Named(const char* name) { SetClassName(name); }
};

}  // namespace

TEST_F(ErrorTest, ErrorThrowsTheRecordWithClassAndMessage) {
  Named reporter("File");
  try {
    reporter.Error("bad %i", 7);
    FAIL() << "Error did not throw";
  } catch (const ErrorMsg& e) {
    EXPECT_STREQ(e.className, "File");
    EXPECT_STREQ(e.message, "bad 7");
  }
  EXPECT_TRUE(reporter.IsErrorSet());
  EXPECT_EQ(Log(), "Error:File: bad 7\n");
  ErrorMsg last = GetLastError();
  EXPECT_STREQ(last.className, "File");
  EXPECT_STREQ(last.message, "bad 7");
}

// Relies on the reset in SetUp: the last error belongs to the process, so an earlier test would
// otherwise leave its message here.
TEST_F(ErrorTest, StartStateOfTheLastError) {
  ErrorMsg last = GetLastError();
  EXPECT_STREQ(last.className, "*undefined*");
  EXPECT_STREQ(last.message, "*noerror*");
  ErrorClass fresh;
  EXPECT_STREQ(fresh.GetClassName(), "Undefined");
  EXPECT_FALSE(fresh.IsErrorSet());
  EXPECT_TRUE(fresh.GetThrowOnError());
}

TEST_F(ErrorTest, ErrorWithThrowingOffLogsAndReturns) {
  Named reporter("SearchTree");
  // The setting belongs to this one reporter. The error flag and the log line come about just as
  // when it throws.
  reporter.SetThrowOnError(false);
  EXPECT_NO_THROW(reporter.Error("Empty name string"));
  EXPECT_TRUE(reporter.IsErrorSet());
  EXPECT_EQ(Log(), "Error:SearchTree: Empty name string\n");
  // A copy carries the name and all flags.
  Named copy = reporter;
  EXPECT_STREQ(copy.GetClassName(), "SearchTree");
  EXPECT_TRUE(copy.IsErrorSet());
  EXPECT_FALSE(copy.GetThrowOnError());
}

// Neither the simple class nor the free function has a name to set, so both report under the fixed
// name ErrorClassSimple.
TEST_F(ErrorTest, SimpleFormsAlwaysThrowUnderTheirOwnName) {
  ErrorClassSimple simple;
  try {
    simple.Error("slot %d", 3);
    FAIL();
  } catch (const ErrorMsg& e) {
    EXPECT_STREQ(e.className, "ErrorClassSimple");
    EXPECT_STREQ(e.message, "slot 3");
  }
  try {
    RaiseError("thread %s", "gone");
    FAIL();
  } catch (const ErrorMsg& e) {
    EXPECT_STREQ(e.className, "ErrorClassSimple");
    EXPECT_STREQ(e.message, "thread gone");
  }
  EXPECT_EQ(Log(), "Error:ErrorClassSimple: slot 3\nError:ErrorClassSimple: thread gone\n");
}

TEST_F(ErrorTest, LongMessagesAreCutToTheirRecords) {
  std::string longText(2000, 'm');
  Named reporter("Long");
  try {
    reporter.Error("%s", longText.c_str());
    FAIL();
  } catch (const ErrorMsg& e) {
    EXPECT_EQ(std::strlen(e.message), 1023u);
  }
  try {
    RaiseError("%s", longText.c_str());
    FAIL();
  } catch (const ErrorMsg& e) {
    // RaiseError keeps one character less than ErrorClass::Error, 1022 against 1023.
    EXPECT_EQ(std::strlen(e.message), 1022u);
  }
}

// A message too long for its record is cut in the middle: the start and the end, which say
// what is wrong around a quoted argument, are kept, also once it is quoted in a longer one.
TEST_F(ErrorTest, ALongQuotedArgumentIsCutAndTheReasonKept) {
  // 1 << 20 is 1048576 characters, far more than the 1023 a message can hold.
  const std::string argument(1 << 20, 'a');
  Named reporter("Long");
  try {
    reporter.Error("Item '%s' not found in function %s", argument.c_str(), "AddItem");
    FAIL();
  } catch (const ErrorMsg& e) {
    const std::string message = e.message;
    EXPECT_EQ(message.size(), 1023u);
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // message.
    EXPECT_EQ(message.rfind("Item 'aaa", 0), 0u) << message;
    EXPECT_NE(message.find("' not found in function AddItem"), std::string::npos) << message;
    EXPECT_NE(message.find(" characters cut ...]"), std::string::npos) << message;
    // Quoted again in a report of its own, the reason still stands.
    try {
      // The message is 1023 characters long already, so with this text before it the new one has
      // to be cut again, and the end must survive a second time.
      reporter.Error("Script 'levels\\village\\enter.txt' line 3 error: %s", e.message);
      FAIL();
    } catch (const ErrorMsg& outer) {
      const std::string report = outer.message;
      EXPECT_EQ(report.rfind("Script 'levels\\village\\enter.txt' line 3 error: Item 'a", 0), 0u) << report;
      EXPECT_NE(report.find("' not found in function AddItem"), std::string::npos) << report;
    }
  }
  EXPECT_NE(Log().find("' not found in function AddItem\n"), std::string::npos);
}

// 40 characters go in and the first 31 stay, up to the 0 that opens the fourth group of ten.
TEST_F(ErrorTest, ClassNameKeepsAtMost31Characters) {
  Named reporter("0123456789012345678901234567890123456789");
  EXPECT_STREQ(reporter.GetClassName(), "0123456789012345678901234567890");
}

// The second "door" is still written, because the first warning after a reset is not compared with
// its successor; the third is held back as one repeat. The "key" warning differs, so the pending
// count is written before it. The warning count is 3, as it covers the lines written and not the
// repeats.
TEST_F(ErrorTest, IdenticalWarningsAreCountedNotRepeated) {
  Named reporter("Level");
  reporter.Warning("missing %s", "door");
  reporter.Warning("missing %s", "door");
  reporter.Warning("missing %s", "door");
  reporter.Warning("missing %s", "key");
  EXPECT_EQ(Log(),
            "Warning:Level: missing door\n"
            "Warning:Level: missing door\n"
            "Warning Repeat: 1\n"
            "Warning:Level: missing key\n");
  EXPECT_EQ(GetWarningCount(), 3);
  ErrorMsg last = GetLastError();
  EXPECT_STREQ(last.className, "Level");
  EXPECT_STREQ(last.message, "missing key");
}

TEST_F(ErrorTest, TheLastReporterFlushesPendingRepeats) {
  // As though the program's global reporters were already gone.
  int32_t globalReporters = GetLiveReporterCount();
  // Makes the reporter below the only one counted, so its destructor acts as that of the last
  // reporter. The saved number has to be put back, or later destructors would flush at the wrong
  // time.
  SetLiveReporterCount(0);
  {
    ErrorClassSimple reporter;
    EXPECT_EQ(GetLiveReporterCount(), 1);
    reporter.Warning("first");
    // The first of the six is written and the other five are held back, which gives the repeat
    // count of 5.
    for (int i = 0; i < 6; ++i) reporter.Warning("again");
    EXPECT_EQ(GetWarningRepeatCount(), 5);
  }
  EXPECT_EQ(GetLiveReporterCount(), 0);
  SetLiveReporterCount(globalReporters);
  EXPECT_EQ(GetWarningRepeatCount(), 0);
  EXPECT_EQ(Log(),
            "Warning:ErrorClassSimple: first\n"
            "Warning:ErrorClassSimple: again\n"
            "Warning Repeat: 5\n");
}

// The inner reporter goes while the outer one still lives, so the held back "b" stays pending and
// no repeat line is written.
TEST_F(ErrorTest, OnlyTheLastReporterFlushes) {
  ErrorClassSimple outer;
  {
    ErrorClassSimple inner;
    inner.Warning("a");
    inner.Warning("b");
    inner.Warning("b");
  }
  EXPECT_EQ(GetWarningRepeatCount(), 1);
  EXPECT_EQ(Log(), "Warning:ErrorClassSimple: a\nWarning:ErrorClassSimple: b\n");
  // Drops the pending repeat, so that it cannot turn up in the log of a later test.
  ResetErrorState();
}

TEST_F(ErrorTest, LongWarningLinesNeverCountAsRepeats) {
  Named reporter("Long");
  std::string text(300, 'w');
  // The first warning after a reset is not compared with the next, so without this line the two
  // long ones would both be written in any case and the test would show nothing.
  reporter.Warning("%s", "seed");
  reporter.Warning("%s", text.c_str());
  reporter.Warning("%s", text.c_str());
  EXPECT_EQ(GetWarningCount(), 3);
  EXPECT_EQ(GetWarningRepeatCount(), 0);
}

// The count starts at 65534, so two warnings bring it to the cap of 65536. The notice about the
// maximum is logged once; what follows is dropped and counts neither as a warning nor as a repeat.
TEST_F(ErrorTest, WarningsStopAtTheCap) {
  ResetErrorState(65534);
  Named reporter("Cap");
  reporter.Warning("w%i", 65534);
  reporter.Warning("w%i", 65535);
  EXPECT_EQ(GetWarningCount(), 65536);
  reporter.Warning("past the cap");
  reporter.Warning("past the cap");
  EXPECT_EQ(GetWarningCount(), 65536);
  EXPECT_EQ(GetWarningRepeatCount(), 0);
  EXPECT_EQ(Log(), "Warning:Cap: w65534\nWarning:Cap: w65535\nErrorClass: Maximum number of warnings reached!\n");
  // Nothing was formatted for the dropped warnings either.
  EXPECT_STREQ(GetLastError().message, "w65535");
}

TEST_F(ErrorTest, WarningsFromSeveralThreadsAreAllCounted) {
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, as the loop changes t while the threads run.
    threads.emplace_back([t] {
      Named reporter("Thread");
      // Thread and step number make every text unique, so none is folded into a repeat and the
      // total must be exactly 4 * 200 = 800, however the threads interleave.
      for (int i = 0; i < kEach; ++i) reporter.Warning("t%d n%d", t, i);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(GetWarningCount(), kThreads * kEach);
  EXPECT_EQ(GetLogEntryCount(), kThreads * kEach);
}

TEST(ExceptionTest, ThrowExceptionNamesThePlace) {
  try {
    BRASK_THROW_EXCEPTION("Cannot initialize critical section");
    FAIL();
  } catch (const rkException& e) {
    EXPECT_STREQ(e.message, "Cannot initialize critical section");
    EXPECT_NE(std::strstr(e.sourceFile, "ErrorTest.cpp"), nullptr);
    EXPECT_GT(e.line, 0);
    // GoogleTest puts the body of a test into a method named TestBody. File and function are
    // searched for a part, as compilers add paths and signatures of their own.
    EXPECT_NE(std::strstr(e.function, "TestBody"), nullptr);
  }
}
