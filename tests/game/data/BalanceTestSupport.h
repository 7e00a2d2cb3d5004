#pragma once
// Shared by the tests of the game functions, the level configuration, the difficulty and the
// game state: a controller whose data members the tests may reach, files of the demo game
// copied into the test's folder, and the log.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/ConfigFileReader.h"
#include "core/Error.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"

struct BalanceCtrl : GameCtrl {
  using GameCtrl::difficultyConfig;
  using GameCtrl::functionsConfig;
  using GameCtrl::gameFunctions;
  using GameCtrl::levelConfig;
  using GameCtrl::lowestDifficultyPlayed;
  using GameCtrl::musicFadeLevel;
  using GameCtrl::musicFadeSpeed;
  using GameCtrl::interactiveSceneHeight;
  using GameCtrl::surfacesRecreated;
  using GameCtrl::bloomShader;
  using GameCtrl::consoleUsed;
  using GameCtrl::gameClock;
  using GameCtrl::inventoryStorage;
  using GameCtrl::mainCharacter;
};

// Each test starts with an empty log and without the files that these tests write.
class BalanceTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    std::filesystem::remove_all("cfg");
    std::filesystem::remove_all("levels");
    std::filesystem::create_directories("cfg");
    // Every controller reads the animation cycles when it is built; an empty set keeps the
    // log free of the missing-file warning.
    WriteWholeFile("cfg/anicycles.cfg", "");
  }

  static std::string Log() { return ReadWholeFile("logfile.txt"); }
  // Whether the log holds this line exactly.
  static bool Logged(const std::string& line) {
    std::string log = "\n" + Log();
    return log.find("\n" + line + "\n") != std::string::npos || log.find("\n" + line + "\r\n") != std::string::npos;
  }
  // Copies a file of the demo game into the same place below the test's folder.
  static void UseDemoFile(const std::string& path) {
    WriteWholeFile(path, ReadWholeFile(std::string(BRASK_DATA_DIR) + "/" + path));
    ASSERT_FALSE(ReadWholeFile(path).empty()) << path;
  }
  // Sets a file's modification time apart from the one it had.
  static void Touch(const std::string& path) {
    auto time = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, time + std::chrono::seconds(10));
  }
};

// A reader of the text, parsed as a configuration file.
inline void ParseConfig(ConfigFileReader& reader, const std::string& text) {
  reader.SetIndexKey("desc");
  ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.data()), 0);
}

