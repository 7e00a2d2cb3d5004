// A game saved, quit and started again: the test character (TestChar 2) plays the demo in the
// village and the cellar with a fixed seed (it loots the chest, sets the ruby into the sword,
// moves the well, clears the cellar's dart trap and kills a rat, fills the mission log and the
// quest state), saves through the script function "SaveGame", and the game is ended. A new
// game of the same character then starts as the program does and loads the quick save. The
// world, the hero, the inventory, the quest state and both levels' states are written out
// field by field after the save and after the load; the two must be equal, and equal to
// data/save_run_expected.txt (BRASK_UPDATE_EXPECTED=1 stores it anew).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "DemoGame.h"
#include "DemoTranscript.h"
#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/rules/Item_KX.h"
#include "game/rules/SkillTreeEntry.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSeed = 2026;
constexpr float kStep = 0.05f;
const char kVillage[] = "levels\\village\\village.cfg";

// The game's controller as the test character's program makes it, with the mission log in reach.
class RunCtrl : public KorvexGameCtrl {
 public:
  RunCtrl() { testChar = 2; }
  MissionLogGui& MissionLog() { return missionLogGui; }
};

// One start of the program: the test character's game in the village, with its class skills.
struct ProgramRun {
  RunCtrl* ctrl = new RunCtrl;
  DemoGame game{kVillage, kSeed, true, ctrl};
  ProgramRun() {
    WriteWholeFile("hero_class.cfg", "MainChar1=\"Hero\"\nMainCharSkillsCfg1=\"cfg\\skills_hero.cfg\"\n");
    ctrl->LoadSettingsFile("hero_class.cfg");
    ctrl->LoadSkills();
    // The first frames: the first level's save is made.
    Steps(2);
  }
  void Steps(int count) {
    for (int i = 0; i < count; ++i) game.Step(kStep);
  }
  WorldCtrl& World() { return game.World(); }
  CreatureObj_KX* Hero() { return dynamic_cast<CreatureObj_KX*>(game.Hero()); }
  WorldElem* Find(const char* worldId) {
    for (int i = 0; i < World().GetElementCount(); ++i)
      if (auto* e = dynamic_cast<WorldElem*>(World().GetElementByOrder(i)); e && e->worldID.EqualsNoCase(worldId)) return e;
    return nullptr;
  }
  // A level change as the levels' scripts ask for it, carried out by the next frame.
  void ChangeLevel(const char* script) {
    ctrl->RunMobScript(script);
    Steps(1);
  }
};

const char kToCellar[] = "LoadLevel(\"levels\\\\cellar\\\\cellar.cfg\");";
const char kToVillage[] = "LoadLevel(\"levels\\\\village\\\\village.cfg\", \"fromcellar\");";

std::string ItemLine(const ItemBase* item) {
  std::string out = Format("%s x%d value %d grid %d", item->itemId.CStr(), item->count, item->GetValue(), item->gridPos);
  if (const auto* kx = dynamic_cast<const Item_KX*>(item))
    for (int s = 0; s < kx->socketItems.GetCount(); ++s) out += std::string(" socket ") + kx->socketItems.GetAt(s)->CStr();
  for (int a = 0; a < item->GetAbilityCount(); ++a)
    if (const ItemAbility* ability = item->GetAbility(a))
      out += Format(" [%d/%d %.2f]", ability->key, ability->subKey, ability->value);
  return out;
}

std::string InventoryLines(const char* title, const Inventory* inventory) {
  std::string out;
  if (!inventory) return out;
  for (int i = 0; i < inventory->GetCount(); ++i)
    if (const ItemBase* item = inventory->GetItem(i)) out += std::string("  ") + title + ": " + ItemLine(item) + "\n";
  return out;
}

// The level's elements, one line each in a fixed order: kind, names, place and, for creatures,
// their life; what an element carries follows it.
std::string LevelState(ProgramRun& run) {
  WorldCtrl& world = run.World();
  std::vector<std::string> lines;
  for (int i = 0; i < world.GetElementCount(); ++i) {
    auto* e = dynamic_cast<WorldElem*>(world.GetElementByOrder(i));
    if (!e) continue;
    std::string line = Format("  %d %s '%s' at %.1f %.1f", e->GetType(), e->cfgID.CStr(), e->worldID.CStr(), e->x, e->y);
    if (auto* c = dynamic_cast<CreatureObj*>(e)) line += Format(" health %.1f%s", c->health, c->IsDead() ? " dead" : "");
    line += "\n";
    if (e != run.Hero()) line += InventoryLines("holds", e->GetInventory());
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string out = Format("level %s: %zu elements\n", run.ctrl->currentLevelName.CStr(), lines.size());
  for (const std::string& line : lines) out += line;
  return out;
}

std::string SkillName(const SkillTreeEntry* entry) { return entry ? entry->name.CStr() : "-"; }

// The whole game as a save must keep it.
std::string GameState(ProgramRun& run) {
  RunCtrl& ctrl = *run.ctrl;
  std::string out = Format("difficulty %d, game time %.2f\n", ctrl.GetDifficulty(), ctrl.GetGameClock());
  ScriptVariablesGame& variables = ctrl.GetScriptVariables();
  out += "script variables:";
  for (int i = 0; i < ScriptVariablesGame::kTempCount; ++i) {
    if (variables.iTmp[i] != 0) out += Format(" iTmp[%d]=%d", i, variables.iTmp[i]);
    if (variables.fTmp[i] != 0.0f) out += Format(" fTmp[%d]=%.3f", i, variables.fTmp[i]);
  }
  for (int i = 0; i < 32; ++i)
    if (!variables.sTmp[i].IsEmpty()) out += Format(" sTmp[%d]='%s'", i, variables.sTmp[i].CStr());
  out += "\n";
  const ScriptStackVariable* quest = variables.gameVariables.Find("questStage");
  out += Format("game variable questStage %s\n", quest ? std::to_string(quest->value.intValue).c_str() : "missing");
  out += "stories:";
  StoryTable& stories = ctrl.GetStories();
  char name[256];
  stories.ResetIterator();
  while (StoryVariable* story = stories.GetNext(name))
    if (story->value != 0) out += Format(" %s=%d", name, story->value);
  out += "\n";
  MissionLogGui& log = ctrl.MissionLog();
  out += Format("mission log: first unseen %d\n", log.GetNewEntryIndex());
  for (const MissionLogGui::Entry& entry : log.GetEntries()) out += Format("  kind %d '%s'\n", entry.kind, entry.key.CStr());

  CreatureObj_KX* hero = run.Hero();
  if (!hero) return out + "no hero\n";
  out += Format("hero %s at %.1f %.1f angle %.2f health %.1f mana %.1f level %d experience %.1f\n", hero->cfgID.CStr(),
                hero->x, hero->y, hero->angle, hero->health, hero->mana, hero->GetLevel(), hero->GetExperience());
  out += Format("  attribute points %d skill points %d level progress %d difficulty mark %d\n", hero->attributePoints,
                hero->skillPoints, int(hero->levelProgress), int(hero->progressDifficulty));
  out += "  learned:";
  SearchTree<SkillTreeEntry>& tree = ctrl.GetSkillTree();
  tree.ResetIterator();
  while (SkillTreeEntry* entry = tree.GetNext())
    if (entry->learned) out += std::string(" ") + entry->name.CStr();
  out += "\n";
  auto* input = dynamic_cast<KorvexInputCtrl*>(hero->controller);
  out += Format("  slots: active %s offensive %s defensive %s\n", SkillName(input ? input->activeSkill : nullptr).c_str(),
                SkillName(input ? input->offensiveSkill : nullptr).c_str(),
                SkillName(input ? input->defensiveSkill : nullptr).c_str());
  out += "  shortcuts:";
  for (int i = 0; i < KorvexGameCtrl::kSkillShortcutCount; ++i) out += " " + SkillName(ctrl.GetSkillShortcut(i));
  out += "\n  hotkeys:";
  for (int i = 0; i < KorvexGameCtrl::kSkillHotkeyCount; ++i) out += " " + SkillName(ctrl.GetSkillHotkey(i));
  out += "\n";
  out += InventoryLines("backpack", hero->GetInventory());
  for (int slot = 0; slot < 3; ++slot) {
    const Inventory* equipment = hero->GetEquipmentInventory(slot);
    if (equipment && equipment != hero->GetInventory()) out += InventoryLines(Format("equipped %d", slot).c_str(), equipment);
  }
  return out;
}

// The first run: play, save, and what the game holds once saved; the cellar as it was left.
struct Played {
  bool saved = false;
  std::string village, cellar;
};

Played PlayAndSave() {
  Played played;
  ProgramRun run;
  RunCtrl& ctrl = *run.ctrl;
  CreatureObj_KX* hero = run.Hero();
  if (!hero) return played;

  // The village: the chest looted, the ruby picked up and set into the rune sword.
  if (WorldElem* chest = run.Find("chest")) {
    hero->SetPos(chest->GetPos().x + 60.0f, chest->GetPos().y);
    ctrl.UseObject(chest, hero->objectId, 0);
    run.Steps(20);
    // What it held lies around it.
    PickUpAround(ctrl, *hero, chest->GetPos(), 200.0f);
  }
  if (WorldElem* ruby = run.Find("ruby")) {
    hero->SetPos(ruby->GetPos().x + 30.0f, ruby->GetPos().y);
    ctrl.PickUpItem(hero, ruby);
    run.Steps(10);
  }
  Inventory* backpack = hero->GetInventory();
  const int rubyAt = backpack ? backpack->FindItemByName("itm_ruby") : -1;
  const int swordAt = backpack ? backpack->FindItemByName("itm_runesword") : -1;
  if (rubyAt >= 0 && swordAt >= 0) {
    int position = 0;
    while (backpack->GetSlotIndexAt(position) != rubyAt) ++position;
    ctrl.RemoveInventoryItem(backpack, position, 0);
    ctrl.ApplyItemToSocket(backpack->GetEntryObject(swordAt), ctrl.GetHandItem(false));
    ctrl.ClearItemDrag();
  }
  ctrl.RunMobScript("SetPos(GetObject(\"Well\"), 1234.0, 876.0);");
  Give(ctrl, *hero, "itm_sword", 0, 1);
  Give(ctrl, *hero, "itm_cap", 1, 1);

  // The quest state: the difficulty, the temporaries, a game variable, stories, the mission log.
  ctrl.SetDifficulty(2, 0, 1);
  ScriptVariablesGame& variables = ctrl.GetScriptVariables();
  ctrl.RunMobScript("iTmp[20] = 17; fTmp[21] = 2.5;");
  variables.sTmp[0] = "the elder's riddle";
  variables.sTmp[31] = "last kept";
  variables.sTmp[40] = "not kept";
  if (ScriptStackVariable* quest = variables.gameVariables.AddVariable("questStage", kScriptInt, 0))
    quest->value.intValue = 3;
  StoryTable& stories = ctrl.GetStories();
  for (const char* story : {"ElderMet", "CellarCleared"}) {
    StoryVariable* entry = stories.Find(story);
    if (!entry) entry = stories.Insert(story);
    if (entry) entry->value = story[0] == 'E' ? 1 : 2;
  }
  ctrl.MissionLog().FillPage(1, "find_the_ruby");
  ctrl.MissionLog().FillPage(0, "village_news");
  ctrl.MissionLog().FillPage(3, "book_of_the_well");
  ctrl.MissionLog().Show(true);
  ctrl.MissionLog().Show(false);
  ctrl.MissionLog().FillPage(1, "clear_the_cellar");
  ctrl.MissionLog().FillPage(2, "itm_ruby");

  // The hero's skills: a skill learned, in the slots and on the bars.
  ctrl.LearnSkill("PowerStrike", false, false);
  ctrl.LearnSkill("IronSkin", false, false);
  SkillTreeEntry* strike = ctrl.FindSkillByName("PowerStrike");
  SkillTreeEntry* iron = ctrl.FindSkillByName("IronSkin");
  if (strike && iron) {
    ctrl.SetSkillSlot(1, strike);
    ctrl.SetSkillSlot(3, iron);
    ctrl.AssignSkillSlot(2, strike);
    ctrl.AssignSkillDirectSlot(4, iron);
  }
  hero->skillPoints = 2;
  hero->attributePoints = 4;

  // Down into the cellar: the dart trap goes, a rat dies; then back up.
  run.ChangeLevel(kToCellar);
  if (WorldElem* trap = run.Find("darttrap")) run.World().DelObj(trap->objectId, true);
  for (int i = 0; i < run.World().GetElementCount(); ++i) {
    auto* c = dynamic_cast<CreatureObj*>(run.World().GetElementByOrder(i));
    if (c && c != run.Hero() && !c->IsDead()) {
      c->health = 1.0f;
      c->SetPos(c->x + 10.0f, c->y);
      break;
    }
  }
  run.ChangeLevel(kToVillage);
  hero = run.Hero();
  if (!hero) return played;
  hero->SetPos(1100.0f, 700.0f);
  hero->SetAngle(1.0f);
  hero->health = hero->health - 7.0f;

  // The quick save, as a script makes it.
  const ScriptArgument result = ctrl.RunMobScript("return SaveGame(0);");
  played.saved = result.intValue == 1;
  played.village = GameState(run) + LevelState(run);
  run.ChangeLevel(kToCellar);
  played.cellar = LevelState(run);
  return played;
}

// The second run: the program starts again with the same character and loads the quick save.
Played StartAgainAndLoad(std::string& checks) {
  Played loaded;
  ProgramRun run;
  RunCtrl& ctrl = *run.ctrl;
  loaded.saved = ctrl.LoadGame(0, 0, 0) == 1;
  loaded.village = GameState(run) + LevelState(run);
  checks += Format("sTmp[40] after the load: '%s'\n", ctrl.GetScriptVariables().sTmp[40].CStr());
  run.ChangeLevel(kToCellar);
  loaded.cellar = LevelState(run);
  return loaded;
}

class SaveGameEndToEndTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    fs::remove_all("save");
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    CopyDemoItems(BRASK_BUILD_DATA_DIR);
    // The whole of the demo's configuration, as the program has it (the difficulties, the
    // stories), whatever an earlier test left in the folder.
    fs::copy(std::string(BRASK_BUILD_DATA_DIR) + "/cfg", "cfg",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    fs::remove_all("save");
    PlainLogTest::TearDown();
  }
};

// The first line where two texts part, for a readable failure.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string x, y;
  for (int line = 1;; ++line) {
    const bool moreA = bool(std::getline(a, x)), moreB = bool(std::getline(b, y));
    if (!moreA && !moreB) return "";
    if (!moreA || !moreB || x != y)
      return Format("line %d:\n  before: %s\n  after:  %s", line, moreA ? x.c_str() : "(end)", moreB ? y.c_str() : "(end)");
  }
}

TEST_F(SaveGameEndToEndTest, AGameSavedQuitAndLoadedIsAsItWasSaved) {
  Played before, after;
  std::string checks;
  const std::string playError = ErrorOf([&] { before = PlayAndSave(); });
  ASSERT_EQ(playError, "") << ReadWholeFile("logfile.txt");
  ASSERT_TRUE(before.saved) << ReadWholeFile("logfile.txt");
  for (const char* file : {"game.sv", "character.sv", "village.cfg.ld", "cellar.cfg.ld"})
    EXPECT_TRUE(fs::exists(std::string("save/Avatar/quick/") + file)) << file;
  const std::string loadError = ErrorOf([&] { after = StartAgainAndLoad(checks); });
  ASSERT_EQ(loadError, "") << ReadWholeFile("logfile.txt");
  ASSERT_TRUE(after.saved) << ReadWholeFile("logfile.txt");

  EXPECT_EQ(before.village, after.village) << FirstDifference(before.village, after.village) << "\n" << after.village;
  EXPECT_EQ(before.cellar, after.cellar) << FirstDifference(before.cellar, after.cellar) << "\n" << after.cellar;
  // Only the first 32 text temporaries are kept.
  EXPECT_EQ(checks, "sTmp[40] after the load: ''\n");

  const std::string transcript = "after the save\n" + before.village + "the cellar, left after the save\n" + before.cellar;
  const std::string expectedFile = std::string(BRASK_TEST_DATA) + "/save_run_expected.txt";
  if (std::getenv("BRASK_UPDATE_EXPECTED")) WriteWholeFile(expectedFile, transcript);
  const std::string expected = ReadWholeFile(expectedFile);
  EXPECT_EQ(transcript, expected) << FirstDifference(expected, transcript);
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
  EXPECT_EQ(log.find("Corrupt"), std::string::npos) << log;
  // The loaded village came from the quick save's state; the save's level states all reached
  // the working folder.
  EXPECT_NE(log.find("LoadLevelFromSaveGame: save\\Avatar\\quick\\village.cfg.ld"), std::string::npos) << log;
  EXPECT_EQ(log.find("Can not copy the level states"), std::string::npos) << log;
}

// The script function answers whether it saved; a type it cannot save into is refused.
TEST_F(SaveGameEndToEndTest, TheScriptFunctionSavesIntoTheTypesFolder) {
  ProgramRun run;
  struct Case {
    const char* script;
    int result;
    const char* folder;  // written, or "" when nothing is
  } cases[] = {
      {"return SaveGame(7);", 1, "save/Avatar/save 7/"},
      {"return SaveGame(0, \"further arguments\", 3);", 1, "save/Avatar/quick/"},
      {"return SaveGame();", 0, ""},
      {"return SaveGame(\"7\");", 0, ""},
      {"return SaveGame(100);", 0, ""},
      {"return SaveGame(-2);", 0, ""},
      {"return SaveGame(-3);", 1, "save/Avatar/"},
      {"return SaveGame(-4);", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove_all("save/Avatar/save 7");
    fs::remove_all("save/Avatar/quick");
    for (const char* name : {"game.sv", "character.sv", "village.cfg.ld"}) fs::remove(std::string("save/Avatar/") + name);
    ResetLog();
    EXPECT_EQ(run.ctrl->RunMobScript(c.script).intValue, c.result);
    const std::string log = ReadWholeFile("logfile.txt");
    if (*c.folder) {
      EXPECT_TRUE(fs::exists(std::string(c.folder) + "game.sv"));
      EXPECT_TRUE(fs::exists(std::string(c.folder) + "character.sv"));
      EXPECT_TRUE(fs::exists(std::string(c.folder) + "village.cfg.ld"));
    } else {
      EXPECT_NE(log.find("Invalid arguments in function SaveGame"), std::string::npos) << log;
      EXPECT_FALSE(fs::exists("save/Avatar/save 7"));
      EXPECT_FALSE(fs::exists("save/Avatar/quick"));
      EXPECT_FALSE(fs::exists("save/Avatar/game.sv"));
    }
  }
}

}  // namespace
