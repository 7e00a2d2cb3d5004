/*
 * Checks the text log by writing through WriteLog and LogSystemInfo, then reading the file back
 * and comparing it with exact text or a pattern. The log keeps its state in globals (entry count,
 * file name, suffix switch, hook), so the fixture sets them up and puts them back around each
 * test. ResetLog has to come before the first write, because a count of 0 makes the next line
 * start the file afresh instead of continuing it.
 */
#include "core/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/SystemInfo.h"

namespace {

class LogTest : public testing::Test {
 protected:
  // The suffix carries a time and a memory figure that differ from run to run, so it is off here
  // and a test that wants it switches it on.
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
  }
  // Undoes what single tests change: a hook left set would go on filling g_hooked, and a file name
  // that cannot be opened would lose the next test's lines.
  void TearDown() override {
    g_LogTimeSuffix = true;
    g_LogHook = nullptr;
    std::strcpy(g_LogFileName, "logfile.txt");
  }
  // The name is relative, so a test that changes the current folder must change back before
  // calling this.
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
};

// The fixture does not clear this; a test that installs RecordLine empties it first.
std::vector<std::string> g_hooked;
void RecordLine(const char* line) { g_hooked.emplace_back(line); }

// std::getline drops the newline and gives no empty item after the last one, so the size is the
// number of finished log lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST_F(LogTest, FirstLineTruncatesLaterLinesAppend) {
  WriteWholeFile("logfile.txt", "left by the previous run\n");
  WriteLog("first %d", 1);
  EXPECT_EQ(Log(), "first 1\n");
  WriteLog("second");
  EXPECT_EQ(Log(), "first 1\nsecond\n");
  EXPECT_EQ(GetLogEntryCount(), 2);
}

TEST_F(LogTest, SuffixGivesTimeAndFreeMemory) {
  g_LogTimeSuffix = true;
  WriteLog("Program entrance");
  WriteLog("next");
  std::vector<std::string> lines = Lines(Log());
  ASSERT_EQ(lines.size(), 2u);
  // The suffix follows the text without a space. regex_match must fit the whole line, so nothing
  // may come after the closing bracket.
  std::regex first(R"(Program entrance\(Time:\d+\.\d\d, free sysmem:\d+\))");
  std::regex second(R"(next\(Time:\d+\.\d\d, free sysmem:\d+\))");
  EXPECT_TRUE(std::regex_match(lines[0], first)) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], second)) << lines[1];
}

TEST_F(LogTest, LogStaysInTheFirstFolder) {
  WriteLog("here");
  std::filesystem::create_directory("elsewhere");
  // The name is still relative, but the first write has fixed the folder, so this line must not
  // start a second log here.
  ASSERT_EQ(::chdir("elsewhere"), 0);
  WriteLog("still here");
  ASSERT_EQ(::chdir(".."), 0);
  EXPECT_EQ(Log(), "here\nstill here\n");
  EXPECT_FALSE(std::filesystem::exists("elsewhere/logfile.txt"));
}

TEST_F(LogTest, EntryCapEndsTheLog) {
  WriteLog("start");
  // A count above 0 also makes the log continue the existing file, which is why "start" survives.
  // Two more lines bring the count to 500000; the third is dropped, and the closing message is not
  // counted.
  ResetLog(499998);
  WriteLog("line 499999");
  WriteLog("line 500000");
  WriteLog("line 500001");
  EXPECT_EQ(GetLogEntryCount(), 500000);
  EXPECT_EQ(Log(), "start\nline 499999\nline 500000\nMaximum number of log entries reached!\n");
}

TEST_F(LogTest, HookGetsEveryFinishedLine) {
  g_hooked.clear();
  g_LogHook = RecordLine;
  WriteLog("a %s", "b");
  g_LogTimeSuffix = true;
  WriteLog("c");
  g_LogHook = nullptr;
  WriteLog("not hooked");
  ASSERT_EQ(g_hooked.size(), 2u);
  EXPECT_EQ(g_hooked[0], "a b\n");
  // rfind with position 0 can only match at the start, so this asks whether the line begins with
  // the text.
  EXPECT_EQ(g_hooked[1].rfind("c(Time:", 0), 0u);
  EXPECT_EQ(g_hooked[1].back(), '\n');
}

TEST_F(LogTest, UnopenableFileDropsTheLine) {
  g_hooked.clear();
  g_LogHook = RecordLine;
  std::strcpy(g_LogFileName, "no such folder/log.txt");
  WriteLog("lost");
  // A line that could not be written is neither counted nor hooked, so "kept" is still the first
  // line and starts the file.
  EXPECT_EQ(GetLogEntryCount(), 0);
  EXPECT_TRUE(g_hooked.empty());
  std::strcpy(g_LogFileName, "logfile.txt");
  WriteLog("kept");
  EXPECT_EQ(Log(), "kept\n");
}

TEST_F(LogTest, LongLinesAreCutToFitWithTheirSuffix) {
  std::string text(3000, 'x');
  WriteLog("%s", text.c_str());
  g_LogTimeSuffix = true;
  WriteLog("%s", text.c_str());
  std::vector<std::string> lines = Lines(Log());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(1022, 'x'));
  // The suffix is not what gets cut: the run of x is shortened until text and suffix together fill
  // the same 1022 characters.
  EXPECT_EQ(lines[1].size(), 1022u);
  EXPECT_NE(lines[1].find("x(Time:"), std::string::npos);
  EXPECT_EQ(lines[1].back(), ')');
}

TEST_F(LogTest, LinesFromSeveralThreadsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kEach = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Each line ends in 28 dots, so two lines mixed together would break the pattern below, and
      // a lost one would break the count of 4 * 250 = 1000.
      for (int i = 0; i < kEach; ++i) WriteLog("thread %d line %d %s", t, i, "............................");
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(GetLogEntryCount(), kThreads * kEach);
  std::vector<std::string> lines = Lines(Log());
  ASSERT_EQ(lines.size(), size_t(kThreads * kEach));
  std::regex form(R"(thread \d line \d+ \.{28})");
  for (const std::string& line : lines) ASSERT_TRUE(std::regex_match(line, form)) << line;
}

TEST_F(LogTest, SystemBlock) {
  g_LogTimeSuffix = true;
  LogSystemInfo();
  // The block's own lines carry no suffix although the switch is on, and the switch must be on
  // again afterwards.
  EXPECT_TRUE(g_LogTimeSuffix);
  std::vector<std::string> lines = Lines(Log());
  ASSERT_EQ(lines.size(), 7u) << Log();
  EXPECT_EQ(lines[0], "=== SystemInfo ===");
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(Local Time: \d\d:\d\d Date: .+)"))) << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(CPU: .* \((\d+\.\d\d GHz|-?\d+ MHz)\))"))) << lines[2];
  EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(RAM: \d+/\d+ MB)"))) << lines[3];
  EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(OS: Linux \S+ (64|32)-bit)"))) << lines[4];
  EXPECT_EQ(lines[5], "Current directory: '" + platform::GetStartDirectory() + "'");
  EXPECT_EQ(lines[6], "==================");
}

// While the block's clock is measured, the lines of other work (any thread) wait in memory
// with their own times; the file then has the block in its place and those lines after it.
TEST_F(LogTest, LinesWrittenWhileTheBlockIsMeasuredFollowIt) {
  EXPECT_FALSE(HoldLinesForSystemInfo());  // no first line yet: nothing to hold
  LogSystemInfo(2600);
  ResetLog();
  g_hooked.clear();
  g_LogHook = RecordLine;
  WriteLog("Program entrance");
  ASSERT_TRUE(HoldLinesForSystemInfo());
  g_LogTimeSuffix = true;
  WriteLog("RVM_Gfx initialised");
  std::thread([] { WriteLog("from %s", "a thread"); }).join();
  g_LogTimeSuffix = false;
  // Written with the switch off and saved to the file only after it is on again: a held line keeps
  // the form it had when it was made.
  WriteLog("Window init");
  EXPECT_EQ(Log(), "Program entrance\n");
  EXPECT_EQ(GetLogEntryCount(), 4);
  EXPECT_EQ(g_hooked.size(), 4u);  // the hook sees each line as it is made

  g_LogTimeSuffix = true;
  LogSystemInfo(2600);
  WriteLog("Program init");
  std::vector<std::string> lines = Lines(Log());
  // 1 entrance line, 7 of the block, 3 held lines and 1 written afterwards make 12.
  ASSERT_EQ(lines.size(), 12u) << Log();
  EXPECT_EQ(lines[0], "Program entrance");
  EXPECT_EQ(lines[1], "=== SystemInfo ===");
  EXPECT_EQ(lines[3], "CPU: " + platform::ReadCpuBrand() + " (2.60 GHz)");
  EXPECT_EQ(lines[7], "==================");
  EXPECT_TRUE(std::regex_match(lines[8], std::regex(R"(RVM_Gfx initialised\(Time:\d+\.\d\d, free sysmem:\d+\))")))
      << lines[8];
  EXPECT_TRUE(std::regex_match(lines[9], std::regex(R"(from a thread\(Time:.*\))"))) << lines[9];
  EXPECT_EQ(lines[10], "Window init");
  EXPECT_TRUE(std::regex_match(lines[11], std::regex(R"(Program init\(Time:.*\))"))) << lines[11];
  EXPECT_EQ(GetLogEntryCount(), 12);
}

// Below 1000 the clock is printed in whole MHz, which includes -1; from 1000 on it is GHz with two
// decimals, so 3417 gives 3.42. The brand is inserted as it stands, so an empty one leaves two
// spaces.
TEST_F(LogTest, CpuLine) {
  LogCpuLine("", 800);
  LogCpuLine(" Brand CPU", 999);
  LogCpuLine("Brand", 1000);
  LogCpuLine("Brand", 3417);
  LogCpuLine("Brand", -1);
  EXPECT_EQ(Log(),
            "CPU:  (800 MHz)\n"
            "CPU:  Brand CPU (999 MHz)\n"
            "CPU: Brand (1.00 GHz)\n"
            "CPU: Brand (3.42 GHz)\n"
            "CPU: Brand (-1 MHz)\n");
}
