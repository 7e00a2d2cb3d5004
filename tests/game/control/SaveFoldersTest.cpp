// The savegame folders: names by type, creating a folder with the level states of "current",
// deleting level states, removing "current", resetting a level, and folder names made from
// player names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

namespace {

std::string Listing(const std::string& folder) {
  std::string names;
  std::vector<std::string> sorted;
  for (const auto& entry : fs::directory_iterator(folder))
    sorted.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) names += name + " ";
  return names;
}

// A save is made beside its folder and put in its place whole: the staging folder takes the
// level states of "current" (the one the save writes itself excepted) and the folder's other
// files, and replaces the folder in one step; an abandoned one leaves the folder as it was.
TEST_F(SaveFoldersTest, AStagedSaveReplacesTheFolderWhole) {
  ctrl.SetLevel("levels\\village\\village.cfg");
  Touch("save/Ayla/current/village.cfg.ld", "current village");
  Touch("save/Ayla/current/cellar.cfg.ld", "current cellar");
  Touch("save/Ayla/save 7/game.sv", "old game");
  Touch("save/Ayla/save 7/character.sv", "old hero");
  Touch("save/Ayla/save 7/village.cfg.ld", "old village");
  Touch("save/Ayla/save 7/gone.cfg.ld", "a level current no longer has");
  Touch("save/Ayla/save 7/notes.txt", "kept");

  String into = ctrl.BeginStagedSave(7, true);
  ASSERT_STREQ(into.CStr(), "save\\Ayla\\save 7.new\\");
  EXPECT_EQ(Listing("save/Ayla/save 7.new"), "cellar.cfg.ld notes.txt ");
  WriteWholeFile("save/Ayla/save 7.new/game.sv", "new game");
  ctrl.AbandonStagedSave(7);
  EXPECT_FALSE(fs::exists("save/Ayla/save 7.new"));
  EXPECT_EQ(ReadWholeFile("save/Ayla/save 7/game.sv"), "old game");

  into = ctrl.BeginStagedSave(7, true);
  for (const char* name : {"game.sv", "character.sv", "village.cfg.ld"})
    WriteWholeFile(std::string("save/Ayla/save 7.new/") + name, std::string("new ") + name);
  ASSERT_TRUE(ctrl.CommitStagedSave(7));
  EXPECT_EQ(Listing("save/Ayla"), "current/ save 7/ ");
  EXPECT_EQ(Listing("save/Ayla/save 7"), "cellar.cfg.ld character.sv game.sv notes.txt village.cfg.ld ");
  EXPECT_EQ(ReadWholeFile("save/Ayla/save 7/game.sv"), "new game.sv");
  EXPECT_EQ(ReadWholeFile("save/Ayla/save 7/cellar.cfg.ld"), "current cellar");

  // The working folder keeps its own level states; a folder not there yet is made.
  into = ctrl.BeginStagedSave(-1, true);
  EXPECT_EQ(Listing("save/Ayla/current.new"), "cellar.cfg.ld ");
  ASSERT_TRUE(ctrl.CommitStagedSave(-1));
  EXPECT_EQ(Listing("save/Ayla/current"), "cellar.cfg.ld ");
  ctrl.BeginStagedSave(3, false);
  ASSERT_TRUE(ctrl.CommitStagedSave(3));
  EXPECT_EQ(Listing("save/Ayla/save 3"), "cellar.cfg.ld ");
}

// Loading a numbered save gives "current" the save's level states in one step: "current" keeps
// its other files, and a copy that fails part way (two states whose names differ only in case
// meet in one folder) leaves "current" wholly as it was.
TEST_F(SaveFoldersTest, LoadingASaveReplacesTheLevelStatesOfCurrentWhole) {
  Touch("save/Ayla/current/game.sv", "working game");
  Touch("save/Ayla/current/village.cfg.ld", "current village");
  Touch("save/Ayla/current/gone.cfg.ld", "a level the save has no state of");
  Touch("save/Ayla/save 7/game.sv", "saved game");
  Touch("save/Ayla/save 7/village.cfg.ld", "saved village");
  Touch("save/Ayla/save 7/cellar.cfg.ld", "saved cellar");

  ASSERT_TRUE(ctrl.TakeLevelStates(7));
  EXPECT_EQ(Listing("save/Ayla"), "current/ save 7/ ");
  EXPECT_EQ(Listing("save/Ayla/current"), "cellar.cfg.ld game.sv village.cfg.ld ");
  EXPECT_EQ(ReadWholeFile("save/Ayla/current/village.cfg.ld"), "saved village");
  EXPECT_EQ(ReadWholeFile("save/Ayla/current/game.sv"), "working game");

  Touch("save/Ayla/save 8/a.cfg.ld", "first");
  Touch("save/Ayla/save 8/b.cfg.ld", "second");
  Touch("save/Ayla/save 8/B.CFG.LD", "the same name again");
  EXPECT_FALSE(ctrl.TakeLevelStates(8));
  EXPECT_EQ(Listing("save/Ayla"), "current/ save 7/ save 8/ ");
  EXPECT_EQ(Listing("save/Ayla/current"), "cellar.cfg.ld game.sv village.cfg.ld ");
  EXPECT_EQ(ReadWholeFile("save/Ayla/current/village.cfg.ld"), "saved village");
}

// What a save cut off at any step leaves is cleared at the next start: its staging folder, a
// folder put aside (back in its place when the save had not put the new one there yet), the
// temporary files of replaced files; nothing else, and nothing outside the character folders.
TEST_F(SaveFoldersTest, TheLeftoversOfACutOffSaveAreClearedAtStart) {
  Touch("save/Ayla/save 7/game.sv", "whole");
  Touch("save/Ayla/save 7.new/game.sv", "half");
  Touch("save/Ayla/save 7.old/game.sv", "older");
  Touch("save/Ayla/quick.old/game.sv", "put aside");
  Touch("save/Ayla/current/game.sv.tmp", "half");
  Touch("save/Ayla/player.sv.tmp", "half");
  Touch("save/Ayla/player.sv", "id");
  Touch("save/Bo/save 2.new/game.sv", "half");
  Touch("saveMP/Cy/character.sv.tmp", "half");
  Touch("elsewhere.new/keep.txt", "not a save");
  GameCtrl::ClearAllInterruptedSaves();
  EXPECT_EQ(Listing("save/Ayla"), "current/ player.sv quick/ save 7/ ");
  EXPECT_EQ(ReadWholeFile("save/Ayla/save 7/game.sv"), "whole");
  EXPECT_EQ(ReadWholeFile("save/Ayla/quick/game.sv"), "put aside");
  EXPECT_EQ(Listing("save/Ayla/current"), "");
  EXPECT_EQ(Listing("save/Bo"), "");
  EXPECT_EQ(Listing("saveMP/Cy"), "");
  EXPECT_TRUE(fs::exists("elsewhere.new/keep.txt"));
  fs::remove_all("saveMP");
  fs::remove_all("elsewhere.new");
}

// The profile folder's own save (type -3) cannot be swapped as a folder (it holds player.sv and
// the save folders): it is staged beside the folder and, once a marker lists its files, moved
// in; the folder's other files and folders stay. A failure while it moves in leaves the save
// committed, never read half, and the next start completes it.
TEST_F(SaveFoldersTest, TheProfileFoldersSaveIsCommittedThenMovedIn) {
  ctrl.SetLevel("levels\\village\\village.cfg");
  Touch("save/Ayla/player.sv", "id");
  Touch("save/Ayla/current/village.cfg.ld", "current village");
  Touch("save/Ayla/current/cellar.cfg.ld", "current cellar");
  Touch("save/Ayla/save 2/game.sv", "numbered");
  Touch("save/Ayla/game.sv", "old game");
  Touch("save/Ayla/character.sv", "old hero");
  Touch("save/Ayla/village.cfg.ld", "old village");
  Touch("save/Ayla/gone.cfg.ld", "a level current no longer has");
  const auto stage = [&] {
    const String into = ctrl.BeginStagedSave(-3, true);
    EXPECT_STREQ(into.CStr(), "save\\Ayla.new\\");
    EXPECT_EQ(Listing("save/Ayla.new"), "cellar.cfg.ld ");
    for (const char* name : {"game.sv", "character.sv", "village.cfg.ld"})
      WriteWholeFile(std::string("save/Ayla.new/") + name, std::string("new ") + name);
  };
  stage();
  ASSERT_TRUE(ctrl.CommitStagedSave(-3));
  EXPECT_EQ(Listing("save"), "Ayla/ ");
  EXPECT_EQ(Listing("save/Ayla"), "cellar.cfg.ld character.sv current/ game.sv player.sv save 2/ village.cfg.ld ");
  EXPECT_EQ(ReadWholeFile("save/Ayla/game.sv"), "new game.sv");
  EXPECT_EQ(ReadWholeFile("save/Ayla/village.cfg.ld"), "new village.cfg.ld");
  EXPECT_EQ(ReadWholeFile("save/Ayla/cellar.cfg.ld"), "current cellar");
  EXPECT_EQ(ReadWholeFile("save/Ayla/player.sv"), "id");
  EXPECT_EQ(ReadWholeFile("save/Ayla/save 2/game.sv"), "numbered");

  // A failure while the files move in (a folder stands in game.sv's place): the save is
  // committed, the profile folder's save is not read, and once the obstacle is gone the next
  // start moves the rest in.
  fs::remove("save/Ayla/game.sv");
  Touch("save/Ayla/game.sv/in the way", "x");
  Touch("save/Ayla/village.cfg.ld", "older village");
  stage();
  ResetLog();
  EXPECT_TRUE(ctrl.CommitStagedSave(-3));
  EXPECT_TRUE(LogHas("Savegame folder not completed: 'save\\Ayla\\' - 'game.sv' not moved in")) << ReadWholeFile("logfile.txt");
  EXPECT_TRUE(fs::exists("save/Ayla.new/commit.lst"));
  EXPECT_FALSE(GameCtrl::ClearInterruptedSaves("save\\Ayla"));
  fs::remove_all("save/Ayla/game.sv");
  GameCtrl::ClearAllInterruptedSaves();
  EXPECT_EQ(Listing("save"), "Ayla/ ");
  EXPECT_EQ(Listing("save/Ayla"), "cellar.cfg.ld character.sv current/ game.sv player.sv save 2/ village.cfg.ld ");
  for (const char* name : {"game.sv", "character.sv", "village.cfg.ld"})
    EXPECT_EQ(ReadWholeFile(std::string("save/Ayla/") + name), std::string("new ") + name);
}

// What a profile save cut off at each step leaves is decided at the next start: staged without
// its marker, the previous save stays whole; committed, the new one is completed, whether none,
// some or all of its files had moved in; a marker that lists anything but files of a save is
// no commit.
TEST_F(SaveFoldersTest, ACutOffProfileSaveIsTheOldOrTheNewOneAtTheNextStart) {
  struct Case {
    const char* what;
    const char* marker;  // nullptr: none
    std::vector<const char*> moved;  // the files already moved in
    bool newSave;
  };
  const Case cases[] = {
      {"staged, not committed", nullptr, {}, false},
      {"committed, nothing moved", "cellar.cfg.ld\ncharacter.sv\ngame.sv\n", {}, true},
      {"committed, part moved", "cellar.cfg.ld\ncharacter.sv\ngame.sv\n", {"cellar.cfg.ld", "character.sv"}, true},
      {"committed, all moved", "cellar.cfg.ld\ncharacter.sv\ngame.sv\n", {"cellar.cfg.ld", "character.sv", "game.sv"}, true},
      {"a marker naming a path", "cellar.cfg.ld\n../../escape.ld\n", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("save");
    Touch("save/Ayla/player.sv", "id");
    Touch("save/Ayla/game.sv", "old game.sv");
    Touch("save/Ayla/character.sv", "old character.sv");
    Touch("save/Ayla/village.cfg.ld", "old village.cfg.ld");
    for (const char* name : {"cellar.cfg.ld", "character.sv", "game.sv"})
      Touch(std::string("save/Ayla.new/") + name, std::string("new ") + name);
    if (c.marker) WriteWholeFile("save/Ayla.new/commit.lst", c.marker);
    for (const char* name : c.moved) fs::rename(std::string("save/Ayla.new/") + name, std::string("save/Ayla/") + name);
    GameCtrl::ClearAllInterruptedSaves();
    EXPECT_EQ(Listing("save"), "Ayla/ ");
    EXPECT_FALSE(fs::exists("escape.ld"));
    if (c.newSave) {
      EXPECT_EQ(Listing("save/Ayla"), "cellar.cfg.ld character.sv game.sv player.sv ");
      for (const char* name : {"cellar.cfg.ld", "character.sv", "game.sv"})
        EXPECT_EQ(ReadWholeFile(std::string("save/Ayla/") + name), std::string("new ") + name);
    } else {
      EXPECT_EQ(Listing("save/Ayla"), "character.sv game.sv player.sv village.cfg.ld ");
      for (const char* name : {"character.sv", "game.sv", "village.cfg.ld"})
        EXPECT_EQ(ReadWholeFile(std::string("save/Ayla/") + name), std::string("old ") + name);
    }
  }
}

}  // namespace
