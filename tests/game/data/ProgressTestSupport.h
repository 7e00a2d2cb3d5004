#pragma once
// Helpers of the tests of the experience, treasure and story loaders: a controller that
// exposes what the loaders fill, the exact log, and the fixture they share.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"

class ProgressCtrl : public GameCtrl {
 public:
  using GameCtrl::experienceTable;
  using GameCtrl::gameClock;
  using GameCtrl::itemEntries;
  using GameCtrl::MightProbFunct;
  using GameCtrl::MonsterLevelMightFunct;
  using GameCtrl::namedConstants;
  using GameCtrl::stories;
  using GameCtrl::treasureConfig;
  using GameCtrl::treasureLists;

  // Item classes of the game's kind: "gold" 101, "weapon" 3.
  bool mapClasses = false;
  int GetEquipmentSlotID(const char* name, bool report) override {
    if (!mapClasses) return GameCtrl::GetEquipmentSlotID(name, report);
    if (StrICmp(name, "gold") == 0) return 101;
    if (StrICmp(name, "weapon") == 0) return 3;
    return -1;
  }
  int guiUpdates = 0;
  void UpdateGameGuis() override { ++guiUpdates; }
  // A new game's level is not loaded: these tests look at the game data a new game reads.
  CreatureObj* ChangeLevel(const char*, String, bool, int, String, bool, bool, bool) override { return nullptr; }
  // Loads item definitions (entries named by desc) from a file.
  bool LoadItemNames(const char* file) { return OpenConfigFile(itemEntries, file); }
};

// The log as written, without time suffixes, from an empty start.
inline void StartExactLog() {
  ResetLog();
  g_LogTimeSuffix = false;
}
inline bool LogHas(const std::string& line) { return ReadLog().find(line + "\n") != std::string::npos; }

// Writes a data file below the test's folder, making its folders.
inline void WriteDataFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteWholeFile(path, text);
}

// The loaders' tests start from an empty cfg folder and the exact log.
class ProgressTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all("cfg");
    StartExactLog();
    // Every controller reads the animation cycles when it is built; an empty set keeps the
    // log free of the missing-file warning.
    WriteEmptyAnimationCycles();
  }
  void TearDown() override { g_LogTimeSuffix = true; }
};

// The message of the error that calling f throws, "" when none.
template <class F>
std::string ThrownMessage(F f) {
  try {
    f();
  } catch (const ErrorMsg& error) {
    return error.message;
  }
  return "";
}
