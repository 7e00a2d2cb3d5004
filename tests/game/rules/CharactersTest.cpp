// The characters: folder names made from names and ids, player.sv written and read back and
// refused when it is bad, the list of characters with bad files among good ones, creating a
// character without touching an existing one, making a character current, loading a
// character's creature for the menu, the multiplayer character's save and the conversion of a
// single-player character into a multiplayer one.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoGame.h"
#include "SaveFileSupport.h"
#include "TestSupport.h"
#include "core/File.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/PlayerSaveID.h"
#include "world/creatures/CreatureObj_KX.h"

namespace fs = std::filesystem;

namespace {

// The on-disk form of a path made with backslashes.
std::string DiskPath(const String& path) {
  std::string out = path.CStr();
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

FieldBytes GoodPlayerSv(uint16_t version, uint8_t kind, const std::u16string& name, int32_t id,
                        const std::string& cls) {
  FieldBytes b;
  b.U16(version).U8(kind).Wide(name).I32(id).Str(cls).U16(0x1234);
  return b;
}

void Put(const std::string& path, const std::string& data) {
  fs::create_directories(fs::path(path).parent_path());
  WriteWholeFile(path, data);
}

void SetTime(const std::string& path, int secondsAgo) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

class CharactersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    fs::remove_all("save");
    fs::remove_all("saveMP");
  }
  void TearDown() override {
    fs::remove_all("save");
    fs::remove_all("saveMP");
  }
};

// The folder of a name and id: kept characters stay, every other becomes two letters or
// digits, the id follows in upper-case hex; nothing that could leave the kind's folder.
TEST_F(CharactersTest, FolderNamesAreSafeAndFollowTheRule) {
  struct Case {
    std::u16string name;
    int32_t id;
    bool multiplayer;
    const char* folder;
  };
  const Case cases[] = {
      {u"Ann", 0x1F, false, "save\\Ann_1F\\"},
      {u"Ann", 0x1F, true, "saveMP\\Ann_1F\\"},
      {u"Ann", 0x20, false, "save\\Ann_20\\"},
      {u"Ann", 0, false, "save\\Ann_0\\"},
      {u"Ann", -1, false, "save\\Ann_FFFFFFFF\\"},
      {u"Ann", int32_t(0x80000000u), false, "save\\Ann_80000000\\"},
      {u"Sir Bo-x_9", 0xABC, false, "save\\Sir Bo-x_9_ABC\\"},
      // '.' (46) is "ob", '/' (47) "pb", '\' (92) "2c", ':' (58) "0b".
      {u"..", 1, false, "save\\obob_1\\"},
      {u"../x", 1, false, "save\\obobpbx_1\\"},
      {u"..\\..\\etc", 2, false, "save\\obob2cobob2cetc_2\\"},
      {u"C:", 3, true, "saveMP\\C0b_3\\"},
      // 0xE4 is "eh"; a name of nothing kept still names a folder.
      {u"\u00e4\u00e4", 4, false, "save\\eheh_4\\"},
      // Device names never stand alone: the id always follows.
      {u"CON", 1, false, "save\\CON_1\\"},
      {u"NUL", 0x10, false, "save\\NUL_10\\"},
      {u"", 5, false, "save\\_5\\"},
      {u" ", 6, false, "save\\ _6\\"},
  };
  for (const Case& c : cases) {
    PlayerSaveID identity;
    identity.name = c.name.c_str();
    identity.id = c.id;
    SetPlayerSaveFolder(identity, c.multiplayer);
    EXPECT_STREQ(identity.folder.CStr(), c.folder) << identity.folder.CStr();
    const std::string part = CharacterFolderName(identity.name, c.id).CStr();
    EXPECT_EQ(part.find_first_of("./\\:*?\"<>|"), std::string::npos) << part;
  }
}

// The longest name of characters that each take two places stays a valid single folder name.
TEST_F(CharactersTest, LongestNameGivesAFolderNameTheFileSystemTakes) {
  const std::u16string dots(kMaxCharacterNameLength, u'.');
  const String part = CharacterFolderName(wString(dots.c_str()), -1);
  EXPECT_EQ(part.GetLength(), 2 * kMaxCharacterNameLength + 9);
  EXPECT_LE(part.GetLength(), 255);
  const PlayerSaveID made = MakeCharacterEntry(wString(dots.c_str()), "hero", false, 7);
  EXPECT_TRUE(fs::is_regular_file(DiskPath(made.folder) + "player.sv"));
}

TEST_F(CharactersTest, PlayerSvIsWrittenByteForByte) {
  PlayerSaveID identity;
  identity.name = u"Ann";
  identity.id = 0x1F;
  identity.className = "hero";
  fs::create_directories("save");
  ASSERT_TRUE(WritePlayerSv("save\\p.sv", identity, true));
  EXPECT_EQ(ReadWholeFile("save/p.sv"), GoodPlayerSv(276, 1, u"Ann", 0x1F, "hero").data);
  EXPECT_FALSE(fs::exists("save/p.sv.tmp"));
}

TEST_F(CharactersTest, PlayerSvRoundTrips) {
  struct Case {
    std::u16string name;
    int32_t id;
    const char* className;
    bool multiplayer;
  };
  const Case cases[] = {
      {u"Ann", 0x1F, "hero_warrior", false},
      {u"\u00c5sa \u6728", -12345, "hero_mage", true},
      {u"", 0, "h", false},
      {std::u16string(kMaxCharacterNameLength, u'x'), 0x7FFFFFFF, "hero", true},
  };
  fs::create_directories("save");
  for (const Case& c : cases) {
    PlayerSaveID written;
    written.name = c.name.c_str();
    written.id = c.id;
    written.className = c.className;
    ASSERT_TRUE(WritePlayerSv("save\\p.sv", written, c.multiplayer));
    PlayerSaveID read;
    ASSERT_EQ(ReadPlayerSv("save\\p.sv", c.multiplayer, read), PlayerSvStatus::kRead);
    EXPECT_TRUE(read.name == written.name);
    EXPECT_EQ(read.name.GetLength(), int(c.name.size()));
    EXPECT_EQ(read.id, c.id);
    EXPECT_STREQ(read.className.CStr(), c.className);
    EXPECT_NE(read.fileTime, -1);
    EXPECT_EQ(ReadPlayerSv("save\\p.sv", !c.multiplayer, read), PlayerSvStatus::kOtherKind);
  }
}

// Bad files are refused whole; only the corrupt ones are warned about.
TEST_F(CharactersTest, BadPlayerSvIsRefused) {
  struct Case {
    const char* what;
    std::string data;
    PlayerSvStatus status;
  };
  const std::string good = GoodPlayerSv(276, 0, u"Ann", 1, "hero").data;
  const std::vector<Case> cases = {
      {"empty", "", PlayerSvStatus::kCorrupt},
      // The compressed-file mark followed by a damaged header.
      {"damaged container header", std::string("\xa7\x51\x4d\xa7\x01\x6f\x00\x14\x01\x6e", 10),
       PlayerSvStatus::kCorrupt},
      {"version only", FieldBytes().U16(276).data, PlayerSvStatus::kCorrupt},
      {"no name", FieldBytes().U16(276).U8(0).data, PlayerSvStatus::kCorrupt},
      {"newer version", GoodPlayerSv(277, 0, u"Ann", 1, "hero").data, PlayerSvStatus::kNewer},
      {"other kind", GoodPlayerSv(276, 1, u"Ann", 1, "hero").data, PlayerSvStatus::kOtherKind},
      {"kind byte 2", GoodPlayerSv(276, 2, u"Ann", 1, "hero").data, PlayerSvStatus::kCorrupt},
      {"negative name length", FieldBytes().U16(276).U8(0).I32(-1).I32(1).Str("hero").U16(0x1234).data,
       PlayerSvStatus::kCorrupt},
      {"name too long", GoodPlayerSv(276, 0, std::u16string(kMaxCharacterNameLength + 1, u'x'), 1, "hero").data,
       PlayerSvStatus::kCorrupt},
      {"name past the end", FieldBytes().U16(276).U8(0).I32(1000).U16('A').data, PlayerSvStatus::kCorrupt},
      {"huge name length", FieldBytes().U16(276).U8(0).I32(0x7FFFFFFF).data, PlayerSvStatus::kCorrupt},
      {"zero in the name", GoodPlayerSv(276, 0, std::u16string(u"A\0B", 3), 1, "hero").data,
       PlayerSvStatus::kCorrupt},
      {"id cut short", FieldBytes().U16(276).U8(0).Wide(u"Ann").U16(1).data, PlayerSvStatus::kCorrupt},
      {"no class name", FieldBytes().U16(276).U8(0).Wide(u"Ann").I32(1).data, PlayerSvStatus::kCorrupt},
      {"empty class name", GoodPlayerSv(276, 0, u"Ann", 1, "").data, PlayerSvStatus::kCorrupt},
      {"class name too long", GoodPlayerSv(276, 0, u"Ann", 1, std::string(kMaxCharacterClassNameLength + 1, 'h')).data,
       PlayerSvStatus::kCorrupt},
      {"class name cut short", good.substr(0, good.size() - 4), PlayerSvStatus::kCorrupt},
      // Older versions are read, and the end mark is not needed.
      {"version 200", GoodPlayerSv(200, 0, u"Ann", 1, "hero").data, PlayerSvStatus::kRead},
      {"no end mark", good.substr(0, good.size() - 2), PlayerSvStatus::kRead},
      // A damaged end mark, or bytes after it, are damage.
      {"a wrong end mark", good.substr(0, good.size() - 2) + std::string("\x34\x13", 2), PlayerSvStatus::kCorrupt},
      {"half an end mark", good.substr(0, good.size() - 1), PlayerSvStatus::kCorrupt},
      {"bytes after the end mark", good + std::string(16, '\0'), PlayerSvStatus::kCorrupt},
  };
  int n = 0;
  for (const Case& c : cases) {
    ResetLog();
    const std::string name = "bad" + std::to_string(n++) + ".sv";
    Put("save/" + name, c.data);
    PlayerSaveID identity;
    identity.name = u"untouched";
    const String path = String("save\\") + name.c_str();
    EXPECT_EQ(ReadPlayerSv(path, false, identity), c.status) << c.what;
    const bool warned = ReadLog().find("Corrupt file: save\\" + name) != std::string::npos;
    EXPECT_EQ(warned, c.status == PlayerSvStatus::kCorrupt) << c.what;
    if (c.status != PlayerSvStatus::kRead) {
      EXPECT_TRUE(identity.name == u"untouched") << c.what;
    }
  }
  PlayerSaveID identity;
  EXPECT_EQ(ReadPlayerSv("save\\missing.sv", false, identity), PlayerSvStatus::kMissing);
}

// Good characters are listed oldest first with folders made from their names and ids; bad
// files, the other kind and folders without player.sv are left out.
TEST_F(CharactersTest, ListKeepsGoodCharactersAmongBadOnes) {
  Put("save/Ann_1F/player.sv", GoodPlayerSv(276, 0, u"Ann", 0x1F, "hero_a").data);
  Put("save/Bo_2/player.sv", GoodPlayerSv(200, 0, u"Bo", 2, "hero_b").data);
  // A renamed folder: its identity names the folder the game uses.
  Put("save/renamed/player.sv", GoodPlayerSv(276, 0, u"Cy", 3, "hero_c").data);
  Put("save/Mp_4/player.sv", GoodPlayerSv(276, 1, u"Mp", 4, "hero_m").data);
  Put("save/New_5/player.sv", GoodPlayerSv(277, 0, u"New", 5, "hero").data);
  Put("save/Cut_6/player.sv", FieldBytes().U16(276).U8(0).I32(50).data);
  Put("save/Huge_7/player.sv", FieldBytes().U16(276).U8(0).I32(0x40000000).data);
  Put("save/Empty_8/save 1/x.sv", "x");
  SetTime("save/Ann_1F/player.sv", 100);
  SetTime("save/Bo_2/player.sv", 300);
  SetTime("save/renamed/player.sv", 10);

  DynaMemSort<PlayerSaveID, 4, 1> list;
  list.Add(PlayerSaveID{});  // an old entry is cleared
  KorvexGameCtrl::ReadCharacterList(list, false);
  ASSERT_EQ(list.GetCount(), 3);
  struct Expected {
    const char16_t* name;
    int32_t id;
    const char* folder;
    const char* className;
  };
  const Expected expected[] = {{u"Bo", 2, "save\\Bo_2\\", "hero_b"},
                               {u"Ann", 0x1F, "save\\Ann_1F\\", "hero_a"},
                               {u"Cy", 3, "save\\Cy_3\\", "hero_c"}};
  for (int i = 0; i < 3; ++i) {
    const PlayerSaveID& got = *list.GetAt(i);
    EXPECT_TRUE(got.name == expected[i].name) << i;
    EXPECT_EQ(got.id, expected[i].id);
    EXPECT_STREQ(got.folder.CStr(), expected[i].folder);
    EXPECT_STREQ(got.className.CStr(), expected[i].className);
  }
  EXPECT_LT(list.GetAt(0)->fileTime, list.GetAt(1)->fileTime);
  const std::string log = ReadLog();
  EXPECT_NE(log.find("Corrupt file: save\\Cut_6\\player.sv"), std::string::npos);
  EXPECT_NE(log.find("Corrupt file: save\\Huge_7\\player.sv"), std::string::npos);
  // What the list leaves out, or takes from another folder, is named: a newer version, the
  // other kind of character, a name and id that make another folder's name.
  EXPECT_NE(log.find("Corrupt file: save\\New_5\\player.sv (a version newer"), std::string::npos) << log;
  EXPECT_NE(log.find("Corrupt file: save\\Mp_4\\player.sv (a multiplayer character"), std::string::npos) << log;
  EXPECT_NE(log.find("Corrupt file: save\\renamed\\player.sv (its name and id belong to the folder 'save\\Cy_3\\')"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Ann_1F"), std::string::npos) << log;

  DynaMemSort<PlayerSaveID, 4, 1> multi;
  KorvexGameCtrl::ReadCharacterList(multi, true);
  EXPECT_EQ(multi.GetCount(), 0);  // no "saveMP" folder
  Put("saveMP/Mp_4/player.sv", GoodPlayerSv(276, 1, u"Mp", 4, "hero_m").data);
  KorvexGameCtrl::ReadCharacterList(multi, true);
  ASSERT_EQ(multi.GetCount(), 1);
  EXPECT_STREQ(multi.GetAt(0)->folder.CStr(), "saveMP\\Mp_4\\");
}

TEST_F(CharactersTest, CreatedCharacterIsListedAgain) {
  const PlayerSaveID made = MakeCharacterEntry(u"Ann", "hero", true, 0x1F);
  EXPECT_STREQ(made.folder.CStr(), "saveMP\\Ann_1F\\");
  DynaMemSort<PlayerSaveID, 4, 1> list;
  KorvexGameCtrl::ReadCharacterList(list, true);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_TRUE(list.GetAt(0)->name == u"Ann");
  EXPECT_EQ(list.GetAt(0)->id, 0x1F);
  EXPECT_STREQ(list.GetAt(0)->className.CStr(), "hero");
}

// A name and id whose folder exists draws new ids until a folder is free; no existing
// character's player.sv is ever written, even after many taken draws.
TEST_F(CharactersTest, CreatingNeverOverwritesAnExistingCharacter) {
  const std::string first = GoodPlayerSv(276, 0, u"Ann", 0x1F, "first").data;
  Put("save/Ann_1F/player.sv", first);
  ResetRandom();
  std::vector<int32_t> draws;
  for (int i = 0; i < 12; ++i) draws.push_back(int32_t(RandomUInt32()));
  // The given id and the first ten draws are taken.
  for (int i = 0; i < 10; ++i) {
    PlayerSaveID taken;
    taken.name = u"Ann";
    taken.id = draws[i];
    SetPlayerSaveFolder(taken, false);
    Put(DiskPath(taken.folder) + "player.sv", "taken");
  }
  ResetRandom();
  const PlayerSaveID made = MakeCharacterEntry(u"Ann", "second", false, 0x1F);
  EXPECT_EQ(made.id, draws[10]);
  EXPECT_EQ(ReadWholeFile("save/Ann_1F/player.sv"), first);
  int taken = 0;
  for (const auto& entry : fs::directory_iterator("save"))
    if (ReadWholeFile(entry.path().string() + "/player.sv") == "taken") ++taken;
  EXPECT_EQ(taken, 10);
  PlayerSaveID read;
  ASSERT_EQ(ReadPlayerSv(made.folder + "player.sv", false, read), PlayerSvStatus::kRead);
  EXPECT_STREQ(read.className.CStr(), "second");

  // Id 0 draws at once; a name too long is cut.
  ResetRandom();
  const PlayerSaveID drawn = MakeCharacterEntry(std::u16string(200, u'z').c_str(), "hero", false, 0);
  EXPECT_EQ(drawn.id, draws[0]);
  EXPECT_EQ(drawn.name.GetLength(), kMaxCharacterNameLength);
}

// Creating a character makes it current: player name, profile folder, configuration id and
// the current record, whose creature is cleared.
TEST_F(CharactersTest, CreateCharacterEntryMakesItCurrent) {
  std::unique_ptr<KorvexGameCtrl> ctrl(static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl()));
  const PlayerSaveID made = ctrl->CreateCharacterEntry(u"Ann", "hero_mage", false, 0x1F);
  EXPECT_STREQ(ctrl->GetProfileFolder().CStr(), "save\\Ann_1F\\");
  EXPECT_TRUE(ctrl->currentCharacterName == u"Ann");
  EXPECT_STREQ(ctrl->GetPlayerCharacterConfig().CStr(), "hero_mage");
  EXPECT_EQ(ctrl->GetCurrentCharacter().id, 0x1F);
  EXPECT_TRUE(fs::is_regular_file("save/Ann_1F/player.sv"));

  PlayerSaveID other = made;
  other.name = u"Bo";
  other.id = 2;
  other.className = "hero_b";
  SetPlayerSaveFolder(other, true);
  ctrl->SetCurrentCharacter(other);
  EXPECT_STREQ(ctrl->GetProfileFolder().CStr(), "saveMP\\Bo_2\\");
  EXPECT_STREQ(ctrl->GetCurrentCharacter().className.CStr(), "hero_b");
  EXPECT_EQ(ctrl->GetCurrentCharacter().creature.Get(), nullptr);

  EXPECT_FALSE(ctrl->IsMultiplayerCharacterMode());
  ctrl->menuMultiplayerMode = 1;
  EXPECT_TRUE(ctrl->IsMultiplayerCharacterMode());
}

// --- the characters' creatures, the multiplayer save and the conversion ---------------------

// Exposes the game clock, which tells the numbered saves' ages apart.
class CharacterCtrl : public KorvexGameCtrl {
 public:
  double& Clock() { return gameClock; }
  bool multiplayer = false;
  bool IsMultiplayer() override { return multiplayer; }
};

class CharacterGameTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    ctrl = new CharacterCtrl;
    game = std::make_unique<DemoGame>("levels\\cellar\\cellar.cfg", 2026, false, ctrl);
  }
  void TearDown() override {
    game.reset();
    fs::remove_all("current");
    CharactersTest::TearDown();
  }

  CreatureObj_KX* Hero() { return dynamic_cast<CreatureObj_KX*>(game->Hero()); }
  // Saves the running game as the numbered type with the hero's skill points and the clock.
  void SaveAs(int type, int32_t skillPoints, double clock) {
    Hero()->skillPoints = skillPoints;
    ctrl->Clock() = clock;
    ASSERT_TRUE(ctrl->SaveGame(type, nullptr, -1, nullptr, 0, wString(), 0)) << type;
  }
  // The count that keeps new elements from running their "OnInit" scripts is back at 0.
  int SilentCreationDepth() {
    game->World().BeginSilentCreation();
    return game->World().EndSilentCreation();
  }
  int CreatureCount() {
    int n = 0;
    WorldCtrl& world = game->World();
    for (int i = 0; i < world.GetElementCount(); ++i)
      if (dynamic_cast<CreatureObj*>(world.GetElementByOrder(i))) ++n;
    return n;
  }

  CharacterCtrl* ctrl = nullptr;
  std::unique_ptr<DemoGame> game;
};

// The menu's creature of a character carries the newer of its numbered saves (ties go to
// save 1); it stands at the origin, never the hero itself, and the character becomes current.
TEST_F(CharacterGameTest, AMenuCharacterCarriesItsNewestSave) {
  const PlayerSaveID ann = ctrl->CreateCharacterEntry(u"Ann", "Hero", false, 0x1F);
  struct Case {
    double firstClock, secondClock;
    int32_t expectedPoints;
  };
  const Case cases[] = {{10.0, 20.0, 7}, {30.0, 20.0, 5}, {40.0, 40.0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstClock);
    SaveAs(1, 5, c.firstClock);
    SaveAs(2, 7, c.secondClock);
    ASSERT_TRUE(fs::is_regular_file("save/Ann_1F/save 1/character.sv"));
    ctrl->SetCurrentCharacter(PlayerSaveID{});
    const int before = CreatureCount();
    CreatureObj_KX* creature = ctrl->LoadMenuCharacter(ann, false);
    ASSERT_NE(creature, nullptr);
    EXPECT_NE(creature, Hero());
    EXPECT_EQ(creature->skillPoints, c.expectedPoints);
    EXPECT_STREQ(creature->cfgID.CStr(), "Hero");
    EXPECT_FLOAT_EQ(creature->x, 0.0f);
    EXPECT_FLOAT_EQ(creature->y, 0.0f);
    EXPECT_EQ(CreatureCount(), before + 1);
    EXPECT_STREQ(ctrl->GetProfileFolder().CStr(), "save\\Ann_1F\\");
    EXPECT_EQ(ctrl->GetCurrentCharacter().creature.Get(), nullptr);
    EXPECT_EQ(SilentCreationDepth(), 0);
    game->World().DelObj(creature->objectId, true);
  }
}

// Without a save the creature is made fresh; a corrupt save, an unknown class and a class that
// is no creature give no creature, with a warning and nothing left in the world.
TEST_F(CharacterGameTest, AMenuCharacterWithoutAUsableSave) {
  const PlayerSaveID fresh = ctrl->CreateCharacterEntry(u"New", "Hero", false, 2);
  const int before = CreatureCount();
  CreatureObj_KX* made = ctrl->LoadMenuCharacter(fresh, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(CreatureCount(), before + 1);
  game->World().DelObj(made->objectId, true);

  const PlayerSaveID ann = ctrl->CreateCharacterEntry(u"Ann", "Hero", false, 0x1F);
  SaveAs(1, 5, 10.0);
  // The file's content cut in half, in its container again: its version and game time still
  // make it the newest save.
  {
    File in;
    ASSERT_TRUE(in.Open("save\\Ann_1F\\save 1\\character.sv", true, File::kDiskInMemory, false));
    const std::string content(reinterpret_cast<const char*>(in.GetBuffer()), size_t(in.GetCurrentSize()));
    in.Close();
    File out;
    ASSERT_TRUE(out.Create("save\\Ann_1F\\save 1\\character.sv", false, false));
    out.SetCompression(8);
    out.Write(content.data(), int32_t(content.size() / 2));
    ASSERT_TRUE(out.Close());
  }
  ASSERT_EQ(ctrl->SelectCharacterSave(false), 1);
  PlayerSaveID unknown = ann, item = ann;
  unknown.className = "Nobody";
  item.className = "Bucket";
  struct Case {
    const char* what;
    PlayerSaveID identity;
    const char* warning;
  };
  const Case cases[] = {
      {"corrupt save", ann, "Corrupt file: save\\Ann_1F\\save 1\\character.sv"},
      {"unknown class", unknown, "Corrupt file: save\\Ann_1F\\player.sv (the class name: World object 'Nobody' not found)"},
      {"no creature", item, "Corrupt file: save\\Ann_1F\\player.sv (the class name: World object 'Bucket' is no character)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLog();
    CreatureObj_KX* creature = reinterpret_cast<CreatureObj_KX*>(1);
    EXPECT_EQ(ErrorOf([&] { creature = ctrl->LoadMenuCharacter(c.identity, false); }), "");
    EXPECT_EQ(creature, nullptr);
    EXPECT_NE(ReadLog().find(c.warning), std::string::npos) << ReadLog();
    EXPECT_EQ(CreatureCount(), before);
    EXPECT_EQ(SilentCreationDepth(), 0);
  }

  // A save whose container header is damaged is no save: the creature is made fresh.
  WriteWholeFile("save/Ann_1F/save 1/character.sv", std::string("\xa7\x51\x4d\xa7\x01\x6f\x00\x14\x01\x6e", 10));
  ResetLog();
  CreatureObj_KX* remade = nullptr;
  EXPECT_EQ(ErrorOf([&] { remade = ctrl->LoadMenuCharacter(ann, false); }), "");
  ASSERT_NE(remade, nullptr);
  EXPECT_EQ(remade->skillPoints, 0);
  EXPECT_EQ(CreatureCount(), before + 1);
}

// A character whose game went on after its last numbered save (the save of the working folder
// made as the hero changed level) continues that game when it is started from the menu: the
// menu's creature and the started game carry that save, in the level the hero entered; the
// load starts no new game, and the working folder is kept.
TEST_F(CharacterGameTest, AStartedCharacterContinuesWhereItsGameWasLeft) {
  const PlayerSaveID ann = ctrl->CreateCharacterEntry(u"Ann", "Hero", false, 0x1F);
  SaveAs(1, 5, 10.0);
  Hero()->skillPoints = 9;
  ctrl->Clock() = 50.0;
  ASSERT_NE(ctrl->GotoLevel("levels\\village\\village.cfg", 0, ""), nullptr);
  for (const char* file : {"character.sv", "game.sv", "cellar.cfg.ld"})
    ASSERT_TRUE(fs::is_regular_file(std::string("save/Ann_1F/current/") + file)) << file;

  ctrl->SetCurrentCharacter(PlayerSaveID{});
  CreatureObj_KX* menu = ctrl->LoadMenuCharacter(ann, false);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->skillPoints, 9) << "the menu shows the game as it was left";
  game->World().DelObj(menu->objectId, true);

  // Start: the character becomes current and the game state is entered.
  ctrl->SetCurrentCharacter(ann);
  Hero()->skillPoints = 0;
  ctrl->Clock() = 0.0;
  ResetLog();
  EXPECT_EQ(ErrorOf([&] { ctrl->EnterGameState(); }), "");
  const std::string log = ReadLog();
  EXPECT_NE(log.find("Load game"), std::string::npos) << log;
  EXPECT_EQ(log.find("Start new game"), std::string::npos) << log;
  EXPECT_NE(log.find("Level village.cfg loaded with hero"), std::string::npos) << log;
  ASSERT_NE(Hero(), nullptr);
  EXPECT_EQ(Hero()->skillPoints, 9);
  EXPECT_DOUBLE_EQ(ctrl->Clock(), 50.0);
  EXPECT_STREQ(ctrl->currentLevelName.CStr(), "levels\\village\\village.cfg");
  for (const char* file : {"character.sv", "game.sv", "cellar.cfg.ld"})
    EXPECT_TRUE(fs::is_regular_file(std::string("save/Ann_1F/current/") + file)) << file << " is kept";
}

// A character with a save whose character file is missing, or has a folder in its place, is
// not started afresh: the load is refused with the file's name, the menu stays, and nothing of
// the save is deleted.
TEST_F(CharacterGameTest, AStartedCharacterWithoutItsCharacterFileKeepsItsSave) {
  // Both characters are saved first: a start that is refused leaves the menu, without a hero.
  const PlayerSaveID missing = ctrl->CreateCharacterEntry(u"Ann", "Hero", false, 0x1F);
  SaveAs(1, 5, 10.0);
  ASSERT_TRUE(ctrl->SaveGame(-1, "levels\\cellar\\cellar.cfg", -1, nullptr, 0, wString(), 0));
  const PlayerSaveID folder = ctrl->CreateCharacterEntry(u"Bo", "Hero", false, 0x2B);
  SaveAs(1, 5, 10.0);
  ASSERT_TRUE(ctrl->SaveGame(-1, "levels\\cellar\\cellar.cfg", -1, nullptr, 0, wString(), 0));
  for (const PlayerSaveID* identity : {&missing, &folder}) {
    const std::string base = std::string(identity->folder.CStr()).replace(4, 1, "/");
    SCOPED_TRACE(base);
    for (const char* save : {"save 1/character.sv", "current/character.sv"}) {
      const std::string path = base.substr(0, base.size() - 1) + "/" + save;
      ASSERT_TRUE(fs::remove(path)) << path;
      if (identity == &folder) fs::create_directories(path);
    }
  }
  for (const PlayerSaveID* identity : {&missing, &folder}) {
    const std::string name = identity->folder.CStr();
    const std::string base = std::string(name).replace(4, 1, "/").substr(0, name.size() - 1) + "/";
    SCOPED_TRACE(base);
    ctrl->SetCurrentCharacter(*identity);
    ResetLog();
    ResetErrorState(0);
    EXPECT_EQ(ErrorOf([&] { ctrl->EnterGameState(); }), "");
    const std::string log = ReadLog();
    EXPECT_NE(log.find("Corrupt file: " + name + "save 1\\character.sv"), std::string::npos) << log;
    // No game is loaded or started: the menu's level comes back (without a working folder).
    EXPECT_EQ(log.find("Load game"), std::string::npos) << log;
    EXPECT_NE(log.find("Savegame not loaded: '" + name + "'"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_regular_file(base + "save 1/game.sv"));
    EXPECT_TRUE(fs::is_regular_file(base + "current/game.sv"));
    EXPECT_TRUE(fs::is_regular_file(base + "current/cellar.cfg.ld"));
  }
}

// A new game in a save tree that cannot be written: the working folder cannot be cleared, so
// the start is refused with the folder's name (the game state is then left for the menu) and
// the previous game's level state is neither read nor lost. The tree is a read-only file system where that can be
// mounted (root), else a tree without write permissions.
TEST_F(CharacterGameTest, ANewGameInAReadOnlySaveTreeIsRefused) {
  fs::create_directories("save");
  struct Mount {
    bool mounted = geteuid() == 0 && mount("brask", "save", "tmpfs", 0, "size=4m") == 0;
    ~Mount() {
      if (mounted) umount("save");
    }
  } tree;
  const bool mounted = tree.mounted;
  if (geteuid() == 0 && !mounted) GTEST_SKIP() << "no file system to make read-only";
  const PlayerSaveID ann = ctrl->CreateCharacterEntry(u"Ann", "Hero", false, 0x1F);
  ASSERT_TRUE(ctrl->SaveGame(-1, "levels\\cellar\\cellar.cfg", -1, nullptr, 0, wString(), 0));
  const auto readOnly = [mounted](bool on) {
    if (mounted) {
      ASSERT_EQ(mount(nullptr, "save", nullptr, MS_REMOUNT | (on ? MS_RDONLY : 0), nullptr), 0);
      return;
    }
    for (const char* path : {"save/Ann_1F/current", "save/Ann_1F", "save"})
      fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      on ? fs::perm_options::remove : fs::perm_options::add);
  };
  readOnly(true);
  ctrl->SetCurrentCharacter(ann);
  ResetLog();
  // A new game, as the start of the test character or a new character makes it.
  int started = -1;
  const std::string error = ErrorOf([&] { started = ctrl->LoadGame(-2, 0, 0); });
  readOnly(false);
  EXPECT_EQ(started, 0);
  const bool stateKept = fs::is_regular_file("save/Ann_1F/current/cellar.cfg.ld");
  EXPECT_EQ(error, "");
  const std::string log = ReadLog();
  EXPECT_NE(log.find("Savegame folder can not be written: 'save\\Ann_1F\\"), std::string::npos) << log;
  EXPECT_EQ(log.find("No main character"), std::string::npos) << log;
  EXPECT_EQ(log.find("Start new game"), std::string::npos) << log;
  EXPECT_TRUE(stateKept);
}

// A multiplayer character keeps its hero in its own folder: the save writes only that file,
// and the menu reads it back with full energies.
TEST_F(CharacterGameTest, AMultiplayerCharacterIsSavedInItsFolder) {
  ctrl->SaveCharacter(0);  // a single-player character: nothing
  EXPECT_FALSE(fs::exists("character.sv"));

  ctrl->menuMultiplayerMode = 1;
  const PlayerSaveID mp = ctrl->CreateCharacterEntry(u"Bo", "Hero", true, 4);
  Hero()->skillPoints = 9;
  Hero()->health = 1.0f;
  ResetLog();
  ctrl->SaveCharacter(0);
  ASSERT_TRUE(fs::is_regular_file("saveMP/Bo_4/character.sv"));
  EXPECT_NE(ReadLog().find("saveMP\\Bo_4\\character.sv saved"), std::string::npos) << ReadLog();
  // No savegame folder: the profile folder holds the files (and the mirrored log) only.
  for (const auto& entry : fs::directory_iterator("saveMP/Bo_4")) EXPECT_FALSE(entry.is_directory()) << entry.path();
  EXPECT_FALSE(fs::exists("save"));

  CreatureObj_KX* creature = ctrl->LoadMenuCharacter(mp, true);
  ASSERT_NE(creature, nullptr);
  EXPECT_EQ(creature->skillPoints, 9);
  EXPECT_FLOAT_EQ(creature->health, creature->effectiveAttributes.hitpointsMax);
  EXPECT_GT(creature->health, 1.0f);

  // The save of a network game writes the character alone, into the profile folder.
  ctrl->menuMultiplayerMode = 0;
  ctrl->multiplayer = true;
  Hero()->skillPoints = 12;
  EXPECT_TRUE(ctrl->SaveGame(5, nullptr, -1, nullptr, 0, wString(), 0));
  ctrl->multiplayer = false;
  EXPECT_FALSE(fs::exists("saveMP/Bo_4/save 5"));
  EXPECT_FALSE(fs::exists("save 5"));
  CreatureObj_KX* again = ctrl->LoadMenuCharacter(mp, true);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->skillPoints, 12);
}

// The menu's single-player character becomes a multiplayer one with a copy of its newest save
// (file time and all) and joins the multiplayer menu list; the single-player character stays.
TEST_F(CharacterGameTest, ConvertingTheMenusCharacterCopiesItsNewestSave) {
  const PlayerSaveID ann = ctrl->CreateCharacterEntry(u"Ann", "Hero", false, 0x1F);
  SaveAs(1, 5, 10.0);
  SaveAs(2, 7, 20.0);
  const std::string newest = "save/Ann_1F/save 2/character.sv";
  fs::last_write_time(newest, fs::file_time_type::clock::now() - std::chrono::hours(3));
  CreatureObj_KX* menuCreature = ctrl->LoadMenuCharacter(ann, false);
  ASSERT_NE(menuCreature, nullptr);
  ctrl->currentCharacter.creature = menuCreature;

  ctrl->SaveCharacter(1);
  PlayerSaveID expected;
  expected.name = menuCreature->name;
  expected.id = 0x1F;
  SetPlayerSaveFolder(expected, true);
  const std::string folder = DiskPath(expected.folder);
  PlayerSaveID read;
  ASSERT_EQ(ReadPlayerSv(expected.folder + "player.sv", true, read), PlayerSvStatus::kRead);
  EXPECT_STREQ(read.className.CStr(), "Hero");
  EXPECT_EQ(read.id, 0x1F);
  EXPECT_EQ(ReadWholeFile(folder + "character.sv"), ReadWholeFile(newest));
  EXPECT_EQ(fs::last_write_time(folder + "character.sv"), fs::last_write_time(newest));
  EXPECT_STREQ(ctrl->GetProfileFolder().CStr(), expected.folder.CStr());
  ASSERT_EQ(ctrl->multiplayerCharacters.GetCount(), 1);
  CreatureObj_KX* added = ctrl->multiplayerCharacters.GetAt(0)->creature.Get();
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added, menuCreature);
  EXPECT_EQ(added->skillPoints, 7);
  EXPECT_TRUE(fs::is_regular_file("save/Ann_1F/player.sv"));
}

// A character that was never saved converts to a folder and player.sv without character.sv;
// without a menu character the running hero is written for the conversion.
TEST_F(CharacterGameTest, ConvertingWithoutASave) {
  const PlayerSaveID never = ctrl->CreateCharacterEntry(u"Cy", "Hero", false, 3);
  CreatureObj_KX* menuCreature = ctrl->LoadMenuCharacter(never, false);
  ASSERT_NE(menuCreature, nullptr);
  ctrl->currentCharacter.creature = menuCreature;
  ctrl->SaveCharacter(1);
  PlayerSaveID converted;
  converted.name = menuCreature->name;
  converted.id = 3;
  SetPlayerSaveFolder(converted, true);
  EXPECT_TRUE(fs::is_regular_file(DiskPath(converted.folder) + "player.sv"));
  EXPECT_FALSE(fs::exists(DiskPath(converted.folder) + "character.sv"));
  ASSERT_EQ(ctrl->multiplayerCharacters.GetCount(), 1);
  EXPECT_NE(ctrl->multiplayerCharacters.GetAt(0)->creature.Get(), nullptr);

  // The running hero, with no menu character: written, and the new folder gets a new id as
  // the first one is taken now.
  ctrl->SetCurrentCharacter(never);
  Hero()->skillPoints = 11;
  ResetLog();
  ctrl->SaveCharacter(1);
  const PlayerSaveID& current = ctrl->GetCurrentCharacter();
  EXPECT_NE(current.id, 3);
  EXPECT_STRNE(current.folder.CStr(), converted.folder.CStr());
  const String written = current.folder + "character.sv";
  EXPECT_NE(ReadLog().find(std::string(written.CStr()) + " saved for multiplayer conversion"), std::string::npos)
      << ReadLog();
  CreatureObj_KX* back = ctrl->LoadMenuCharacter(current, true);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->skillPoints, 11);
  EXPECT_EQ(ctrl->multiplayerCharacters.GetCount(), 1);
}

// The copy keeps the file time, replaces an older file and refuses a link as its source.
TEST_F(CharactersTest, TheCopyKeepsTheFileTimeAndRefusesLinks) {
  Put("save/a/source.sv", "new");
  Put("save/b/target.sv", "old");
  SetTime("save/a/source.sv", 5000);
  ASSERT_TRUE(CopyFileKeepingTime("save\\a\\source.sv", "save\\b\\target.sv"));
  EXPECT_EQ(ReadWholeFile("save/b/target.sv"), "new");
  EXPECT_EQ(fs::last_write_time("save/b/target.sv"), fs::last_write_time("save/a/source.sv"));
  fs::create_symlink(fs::absolute("save/a/source.sv"), "save/a/link.sv");
  EXPECT_FALSE(CopyFileKeepingTime("save\\a\\link.sv", "save\\b\\linked.sv"));
  EXPECT_FALSE(CopyFileKeepingTime("save\\a\\missing.sv", "save\\b\\missing.sv"));
  EXPECT_FALSE(fs::exists("save/b/linked.sv"));
  EXPECT_EQ(std::distance(fs::directory_iterator("save/b"), fs::directory_iterator()), 1);
}

}  // namespace

namespace {

TEST(CharacterNameTest, TypedNamesAreCheckedBeforeAFolderIsMade) {
  struct Case {
    std::u16string name;
    CharacterNameCheck expected;
  };
  const Case cases[] = {
      {u"Aldric", CharacterNameCheck::kValid},
      {u"Jo Ann-Marie_2", CharacterNameCheck::kValid},
      {u"\u00c6lfr\u00e6d", CharacterNameCheck::kValid},
      {u"", CharacterNameCheck::kEmpty},
      {u"   ", CharacterNameCheck::kEmpty},
      {std::u16string(kMaxCharacterNameLength, u'a'), CharacterNameCheck::kValid},
      {std::u16string(kMaxCharacterNameLength + 1, u'a'), CharacterNameCheck::kTooLong},
      {u"..\\..\\evil", CharacterNameCheck::kBadCharacter},
      {u"a/b", CharacterNameCheck::kBadCharacter},
      {u"c:", CharacterNameCheck::kBadCharacter},
      {u"what?", CharacterNameCheck::kBadCharacter},
      {u"star*", CharacterNameCheck::kBadCharacter},
      {u"\"quoted\"", CharacterNameCheck::kBadCharacter},
      {u"<a>", CharacterNameCheck::kBadCharacter},
      {u"pi|pe", CharacterNameCheck::kBadCharacter},
      {u"tab\there", CharacterNameCheck::kBadCharacter},
      {u"line\nbreak", CharacterNameCheck::kBadCharacter},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckCharacterName(wString(c.name.c_str())), c.expected)
        << "case " << (&c - cases) << " length " << c.name.size();
}

}  // namespace
