// The savegame folders: names by type, creating a folder with the level states of "current",
// deleting level states, removing "current", resetting a level, and folder names made from
// player names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"

namespace fs = std::filesystem;

namespace {

class FolderCtrl : public GameCtrl {
 public:
  std::string loads;
  void SetProfile(const char* folder) { profileFolder = folder; }
  void SetTestChar(int value) { testChar = value; }
  void SetLevel(const char* name) { currentLevelName = name; }
  int LoadGame(int type, int a, int b) override {
    loads += std::to_string(type) + "," + std::to_string(a) + "," + std::to_string(b) + " ";
    return 1;
  }
};

class SaveFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    fs::remove_all("save");
    ctrl.SetProfile("save\\Ayla\\");
  }
  static void Touch(const std::string& path, const std::string& text = "x") {
    fs::create_directories(fs::path(path).parent_path());
    WriteWholeFile(path, text);
  }
  FolderCtrl ctrl;
};

TEST_F(SaveFoldersTest, FolderNamesByType) {
  struct Case {
    int type;
    const char* folder;
  } cases[] = {{-3, "save\\Ayla\\"},         {-2, "save\\Ayla\\current\\"}, {-1, "save\\Ayla\\current\\"},
               {0, "save\\Ayla\\quick\\"},   {7, "save\\Ayla\\save 7\\"},   {10, "save\\Ayla\\save10\\"},
               {99, "save\\Ayla\\save99\\"}};
  for (const Case& c : cases) EXPECT_STREQ(ctrl.GetSaveGameDir(c.type).CStr(), c.folder) << c.type;
  for (int bad : {-4, 100}) {
    EXPECT_THROW(ctrl.GetSaveGameDir(bad), ErrorMsg) << bad;
    EXPECT_NE(ReadWholeFile("logfile.txt").find("Invalid savegame type: " + std::to_string(bad)), std::string::npos);
  }
}

TEST_F(SaveFoldersTest, CreatingAFolderMirrorsTheLevelStatesOfCurrent) {
  Touch("save/Ayla/current/village.ld", "v");
  Touch("save/Ayla/current/cellar.ld", "c");
  Touch("save/Ayla/current/notes.txt");
  Touch("save/Ayla/save 3/old.ld");  // a level state current lacks goes
  ctrl.CreateSaveGameDir(3);
  EXPECT_EQ(ReadWholeFile("save/Ayla/save 3/village.ld"), "v");
  EXPECT_TRUE(fs::exists("save/Ayla/save 3/cellar.ld"));
  EXPECT_FALSE(fs::exists("save/Ayla/save 3/old.ld"));
  EXPECT_FALSE(fs::exists("save/Ayla/save 3/notes.txt"));

  ctrl.CreateSaveGameDir(0);  // a new folder below an existing profile
  EXPECT_TRUE(fs::exists("save/Ayla/quick/cellar.ld"));
}

// The current level's state in a slot is the previous save's until the save replaces it: the
// mirror neither deletes it nor copies current's over it; a save of type 1 writes no level
// state, so there the slot is mirrored whole.
TEST_F(SaveFoldersTest, TheCurrentLevelsStateStaysUntilTheSaveReplacesIt) {
  Touch("save/Ayla/current/village.ld", "current village");
  ctrl.SetLevel("levels\\cellar\\cellar.cfg");
  struct Case {
    int type;
    const char* folder;
    bool kept;
  };
  for (const Case& c : {Case{3, "save 3", true}, Case{1, "save 1", false}}) {
    SCOPED_TRACE(c.type);
    const std::string slot = std::string("save/Ayla/") + c.folder + "/";
    Touch(slot + "cellar.cfg.ld", "saved cellar");
    Touch(slot + "village.cfg.ld", "saved village");
    ctrl.CreateSaveGameDir(c.type);
    EXPECT_EQ(fs::exists(slot + "cellar.cfg.ld"), c.kept);
    if (c.kept) {
      EXPECT_EQ(ReadWholeFile(slot + "cellar.cfg.ld"), "saved cellar");
    }
    EXPECT_FALSE(fs::exists(slot + "village.cfg.ld"));
    EXPECT_EQ(ReadWholeFile(slot + "village.ld"), "current village");
  }
}

TEST_F(SaveFoldersTest, TypeMinusOneCreatesTheFolderButCopiesNothing) {
  ctrl.SetProfile("save\\Brand\\");
  ctrl.CreateSaveGameDir(-1);
  EXPECT_TRUE(fs::is_directory("save/Brand/current"));
  Touch("save/Brand/current/a.ld");
  ctrl.CreateSaveGameDir(-2);  // current with itself: unchanged
  EXPECT_TRUE(fs::exists("save/Brand/current/a.ld"));
}

TEST_F(SaveFoldersTest, AFolderThatCannotBeMadeIsAnError) {
  Touch("save/Ayla/quick");  // a file where the folder should be
  EXPECT_THROW(ctrl.CreateSaveGameDir(0), ErrorMsg);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Can not create directory 'save\\Ayla\\quick\\'"), std::string::npos);
}

TEST_F(SaveFoldersTest, DeletingLevelStatesAndCurrentHonoursTestChar) {
  Touch("save/Ayla/save 1/a.ld");
  Touch("save/Ayla/save 1/game.sv");
  Touch("save/Ayla/current/b.ld");
  ctrl.SetTestChar(1);
  ctrl.DeleteLevelStates(1);
  ctrl.ClearCurrentSaveDir();
  ctrl.SetLevel("levels\\village\\village.vsd");
  ctrl.ResetLevel(1);
  EXPECT_TRUE(fs::exists("save/Ayla/save 1/a.ld"));
  EXPECT_TRUE(fs::exists("save/Ayla/current/b.ld"));
  EXPECT_EQ(ctrl.loads, "");

  ctrl.SetTestChar(0);
  ctrl.DeleteLevelStates(1);
  EXPECT_FALSE(fs::exists("save/Ayla/save 1/a.ld"));
  EXPECT_TRUE(fs::exists("save/Ayla/save 1/game.sv"));
  ctrl.ClearCurrentSaveDir();
  EXPECT_FALSE(fs::exists("save/Ayla/current"));
}

TEST_F(SaveFoldersTest, ResetLevelDeletesTheStateNamedAfterTheLevelFileAndReloads) {
  Touch("save/Ayla/current/village.vsd.ld");
  Touch("save/Ayla/current/cellar.vsd.ld");
  ctrl.SetLevel("levels/village\\village.vsd");
  ctrl.ResetLevel(1);
  EXPECT_FALSE(fs::exists("save/Ayla/current/village.vsd.ld"));
  EXPECT_TRUE(fs::exists("save/Ayla/current/cellar.vsd.ld"));
  EXPECT_EQ(ctrl.loads, "-1,1,1 ");
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Reset level"), std::string::npos);
  ctrl.ResetLevel(0);  // a missing file is no error
  EXPECT_EQ(ctrl.loads, "-1,1,1 -1,0,1 ");
}

TEST(FolderNameTest, PlayerNamesBecomeFolderNames) {
  EXPECT_STREQ(EncodeFolderName(wString(u"Ayla the_Bold-2")).CStr(), "Ayla the_Bold-2");
  EXPECT_STREQ(EncodeFolderName(wString(u"Ren\u00e9")).CStr(), "Renjh");
  // Codes that differ only in bits 10 to 15 encode alike.
  EXPECT_STREQ(EncodeFolderNameChar(u'\u00e9').CStr(), EncodeFolderNameChar(char16_t(0x04e9)).CStr());
  EXPECT_STREQ(EncodeFolderNameChar(u'.').CStr(), "ob");  // 0x2e: bits 0-4 = 14, 5-9 = 1
  EXPECT_STREQ(EncodeFolderNameChar(char16_t(0x3ff)).CStr(), "55");
}

TEST(FolderNameTest, ListsTheFoldersHoldingAFile) {
  fs::remove_all("profiles");
  WriteWholeFile("profiles/Ayla/player.sv", "x");
  WriteWholeFile("profiles/Brand/other.sv", "x");
  WriteWholeFile("profiles/Cael/player.sv", "x");
  DynaMem<wString, 8, 1> list;
  ListFoldersContaining(list, wString(u"player.sv"), "profiles");
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_TRUE(*list.GetAt(0) == wString(u"Ayla"));
  EXPECT_TRUE(*list.GetAt(1) == wString(u"Cael"));
}

}  // namespace
