#include "core/Globals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "core/Error.h"
#include "core/KeyNames.h"
#include "core/Log.h"

namespace {

class GlobalsTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetErrorState();
    ResetLog();
    g_LogTimeSuffix = false;
    InitializeGlobals();
  }
  void TearDown() override {
    ShutdownGlobals();
    g_LogTimeSuffix = true;
  }
};

}  // namespace

TEST_F(GlobalsTest, KeyNameLookups) {
  struct Case {
    const char* name;
    int device, code;
  } cases[] = {{"ESC", 1, 1},      {"A", 1, 30},        {"Mouse3", 2, 3},   {"Mouse0", 2, 0},
               {"Mouse7", 2, 7},   {"F1", 1, 59},       {"F10", 1, 68},     {"F11", 1, 87},
               {"NumPad%", 1, 181}, {"NumPadEnter", 1, 156}, {"Grave", 1, 41}, {"BackSlash", 1, 43},
               {"", 0, 0}};
  for (const Case& c : cases) {
    const KeyNameEntry* byName = FindKeyByName(c.name);
    ASSERT_NE(byName, nullptr) << c.name;
    EXPECT_EQ(byName->device, c.device) << c.name;
    EXPECT_EQ(byName->code, c.code) << c.name;
    const KeyNameEntry* byCode = FindKeyByCode(c.device, c.code);
    ASSERT_NE(byCode, nullptr) << c.name;
    EXPECT_TRUE(byCode->name == c.name) << c.name;
  }
  // The first of the two "ESC" rows answers; the empty name finds the end row.
  EXPECT_EQ(FindKeyByCode(1, 1) - g_KeyNames, 90);
  EXPECT_EQ(FindKeyByName("") - g_KeyNames, 112);
  // No full-stop key (scan code 52), names are case-sensitive, and nothing past the table.
  EXPECT_EQ(FindKeyByCode(1, 52), nullptr);
  EXPECT_EQ(FindKeyByName("esc"), nullptr);
  EXPECT_EQ(FindKeyByName("Mouse8"), nullptr);
  EXPECT_EQ(FindKeyByCode(2, 8), nullptr);
}

TEST_F(GlobalsTest, KeyNameTableLayout) {
  int keyboard = 0, mouse = 0, empty = 0;
  for (const KeyNameEntry& entry : g_KeyNames) {
    if (entry.device == 1) ++keyboard;
    if (entry.device == 2) ++mouse;
    if (entry.device == 0 && entry.code == 0 && entry.name == "") ++empty;
  }
  EXPECT_EQ(keyboard, 104);
  EXPECT_EQ(mouse, 8);
  EXPECT_EQ(empty, 4);
  EXPECT_TRUE(g_KeyNames[0].name == "A");
  EXPECT_TRUE(g_KeyNames[103].name == "Grave");
  EXPECT_TRUE(g_KeyNames[104].name == "Mouse0");
}

TEST(GlobalsStartTest, OldLogsAreGoneBeforeTheProgramRuns) {
  const char* old[] = {"rvm_error.txt", "rvm_warn.txt", "warnmsg.txt", "errormsg.txt", "logfile.txt"};
  for (const char* name : old) WriteWholeFile(name, "previous run\n");
  WriteWholeFile("serverlog.txt", "kept\n");
  InitializeGlobals();
  for (const char* name : old) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  EXPECT_TRUE(std::filesystem::exists("serverlog.txt"));
  // Nothing to delete the second time is no fault.
  DeleteOldLogs();
  ShutdownGlobals();
  // The table is emptied at the end.
  EXPECT_EQ(g_KeyNames[0].name.GetText(), nullptr);
}

// The dedicated server, started by the client's menu in the client's folder, names its log
// before the start-up: its own previous log goes, the client's log being written stays.
TEST(GlobalsStartTest, TheServersStartUpDeletesItsOwnLogAndKeepsTheClients) {
  WriteWholeFile("logfile.txt", "the client's run\n");
  WriteWholeFile("serverlog.txt", "the server's previous run\n");
  char saved[sizeof g_LogFileName];
  std::snprintf(saved, sizeof saved, "%s", g_LogFileName);
  std::snprintf(g_LogFileName, sizeof g_LogFileName, "%s", "serverlog.txt");
  InitializeGlobals();
  std::snprintf(g_LogFileName, sizeof g_LogFileName, "%s", saved);
  ShutdownGlobals();
  EXPECT_FALSE(std::filesystem::exists("serverlog.txt"));
  EXPECT_EQ(ReadWholeFile("logfile.txt"), "the client's run\n");
  std::filesystem::remove("logfile.txt");
}
