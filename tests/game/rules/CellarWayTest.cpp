// The demo cellar as a player goes through it: the door to the east room is shut and keyed,
// the key lies in the west room where the hero arrives, the key opens the door, and the stairs
// by the start lead back up to the village. The trap before the door counts its own triggers,
// whatever the village's scripts counted before the hero came down.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "DemoGame.h"
#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/StateManager.h"
#include "game/rules/KorvexClickableElementCriteriaValidator.h"
#include "world/creatures/KorvexInputCtrl.h"
#include "world/objects/WorldElem.h"

namespace {

class CellarWayTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    CopyDemoItems(BRASK_BUILD_DATA_DIR);
  }
};

void Play(DemoGame& game, float seconds) {
  for (float t = 0; t < seconds; t += 0.05f) game.Step(0.05f);
}

// The hero walks from where it stands towards the point, as far as the world lets it, in
// steps of at most 10 units; answers where it ends.
Vec2 Walk(DemoGame& game, Vec2 to) {
  CreatureObj* hero = game.Hero();
  for (int i = 0; i < 60; ++i) {
    const Vec2 p = hero->GetPos();
    Vec2 d{to.x - p.x, to.y - p.y};
    const float length = std::hypot(d.x, d.y);
    if (length < 1.0f) break;
    if (length > 10.0f) d = {d.x * 10.0f / length, d.y * 10.0f / length};
    game.World().MoveBy(hero, 0.05f, 1, nullptr, nullptr, false, d.x, d.y);
    game.Step(0.05f);
  }
  return hero->GetPos();
}

TEST_F(CellarWayTest, TheKeyOfTheWestRoomOpensTheDoorAndTheStairsLeadBackUp) {
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, true);
  CreatureObj* hero = game.Hero();
  ASSERT_NE(hero, nullptr);
  WorldElem* door = game.FindElement("Cellar door");
  ASSERT_NE(door, nullptr);

  // Without the key the door stays shut: the hero's use leaves it so, and it stops him.
  hero->SetPos(440.0f, 500.0f);
  game.ctrl->UseObject(door, hero->objectId, 1);
  Play(game, 2.0f);
  hero->SetPos(440.0f, 500.0f);
  EXPECT_LT(Walk(game, {600.0f, 500.0f}).x, 500.0f) << "the door opens without the key";

  // The key lies in the west room, on the hero's side of the door.
  WorldElem* key = game.FindElement("Cellar key");
  ASSERT_NE(key, nullptr) << "no key in the cellar";
  EXPECT_LT(key->GetPos().x, 500.0f);
  hero->SetPos(key->GetPos().x + 30.0f, key->GetPos().y);
  EXPECT_TRUE(game.ctrl->PickUpItem(hero, key));
  Play(game, 0.5f);
  ASSERT_NE(hero->GetInventory(), nullptr);
  EXPECT_GE(hero->GetInventory()->FindItemByName("itm_cellar_key"), 0) << "the key is carried";

  // With the key the same use opens the door, and the hero walks through.
  hero->SetPos(440.0f, 500.0f);
  game.ctrl->UseObject(door, hero->objectId, 1);
  Play(game, 2.0f);
  hero->SetPos(440.0f, 500.0f);
  EXPECT_GT(Walk(game, {600.0f, 500.0f}).x, 550.0f) << "the key does not open the door";

  // The stairs up, by the start: the hero walks onto them and comes out at the top of the
  // village's cellar stairs.
  WorldElem* stairs = game.FindElement("Stairs up");
  ASSERT_NE(stairs, nullptr) << "the cellar places no stairs up";
  const Vec2 at = stairs->GetPos();
  hero->SetPos(250.0f, 250.0f);
  Walk(game, at);
  Play(game, 0.5f);
  EXPECT_EQ(game.ctrl->GetLevelName(), "levels\\village\\village.cfg");
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("Level village.cfg loaded with hero at pos (2150,500)"), std::string::npos) << log;
  EXPECT_EQ(log.find("Script file"), std::string::npos) << log;
}

TEST_F(CellarWayTest, TheTrapCountsItsOwnTriggersAfterTimeInTheVillage) {
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  // The village's tick counts the time spent there.
  Play(game, 5.0f);
  game.ctrl->RunMobScript("LoadLevel(\"levels\\\\cellar\\\\cellar.cfg\");");
  Play(game, 0.2f);
  ASSERT_EQ(game.ctrl->GetLevelName(), "levels\\cellar\\cellar.cfg");
  WorldElem* trap = game.FindElement("Trap");
  ASSERT_NE(trap, nullptr);
  game.Hero()->SetPos(trap->GetPos().x - 100.0f, trap->GetPos().y);
  Walk(game, trap->GetPos());
  Play(game, 0.5f);
  const std::string log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("Script:The trap before the cellar door goes off (1)"), std::string::npos) << log;
}

// A click on the ground beyond a level's stairs walks the hero onto them, and the next level
// loads before he reaches the clicked point: he arrives at the level's start and stands there,
// instead of walking on towards a point of the level he left; so on the first way down, the
// way up and the second way down (whose cellar comes back from its saved state).
TEST_F(CellarWayTest, AWalkOntoTheStairsEndsWithTheLevelChange) {
  // A new game: no level states of the other cases' games.
  std::filesystem::remove_all("current");
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  auto* input = dynamic_cast<KorvexInputCtrl*>(game.ctrl->GetInputCtrl(0));
  ASSERT_NE(input, nullptr);
  struct Way {
    const char* what;
    Vec2 from, beyond;
    const char* level;
    Vec2 arrival;
  } ways[] = {
      {"down", {2150, 480}, {2150, 300}, "levels\\cellar\\cellar.cfg", {250, 250}},
      {"up", {250, 250}, {130, 130}, "levels\\village\\village.cfg", {2150, 500}},
      {"down again", {2150, 480}, {2150, 300}, "levels\\cellar\\cellar.cfg", {250, 250}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    game.Hero()->SetPos(way.from.x, way.from.y);
    input->GoToPoint(way.beyond.x, way.beyond.y);
    for (int i = 0; i < 100 && game.ctrl->GetLevelName() != way.level; ++i) game.Step(0.05f);
    ASSERT_EQ(game.ctrl->GetLevelName(), way.level);
    EXPECT_EQ(input->moveCommand, 0) << "the walk of the level left goes on";
    Play(game, 2.0f);
    const Vec2 p = game.Hero()->GetPos();
    EXPECT_LT(std::hypot(p.x - way.arrival.x, p.y - way.arrival.y), 5.0f)
        << "the hero walked from the start to (" << p.x << ", " << p.y << ")";
  }
  // Nor do the later cases find this game's level states.
  std::filesystem::remove_all("current");
}

// The hero walks from the cellar's start towards a point beyond the trap and dies on the way;
// the pause menu's restart of the level (without a checkpoint: the controller's byte event 0)
// brings him back at the start, where he stands: the walk he died on does not go on over the
// trap, which stays quiet. The restarted hero walked on to the old point and set the trap off.
TEST_F(CellarWayTest, ARestartedLevelLeavesTheWalkTheHeroDiedOn) {
  std::filesystem::remove_all("current");
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  game.ctrl->RunMobScript("LoadLevel(\"levels\\\\cellar\\\\cellar.cfg\");");
  Play(game, 0.5f);
  ASSERT_EQ(game.ctrl->GetLevelName(), "levels\\cellar\\cellar.cfg");
  auto* input = dynamic_cast<KorvexInputCtrl*>(game.ctrl->GetInputCtrl(0));
  ASSERT_NE(input, nullptr);
  WorldElem* trap = game.FindElement("Trap");
  ASSERT_NE(trap, nullptr);
  const Vec2 start = game.Hero()->GetPos();
  // The line from the start to this point crosses the trap.
  const Vec2 beyond = start + (trap->GetPos() - start) * 2.0f;
  input->GoToPoint(beyond.x, beyond.y);
  Play(game, 0.5f);
  ASSERT_GT(Length(game.Hero()->GetPos() - start), 10.0f) << "the hero does not walk";
  ASSERT_GT(Length(game.Hero()->GetPos() - trap->GetPos()), 100.0f) << "the hero reached the trap";
  game.Hero()->Kill(nullptr, -1);
  Play(game, 1.0f);
  ASSERT_TRUE(game.Hero()->IsDead());

  const size_t logBefore = ReadWholeFile("logfile.txt").size();
  game.ctrl->SendByteEvent(0);
  Play(game, 4.0f);
  const std::string log = ReadWholeFile("logfile.txt").substr(logBefore);
  EXPECT_NE(log.find("Reset level"), std::string::npos) << log;
  ASSERT_NE(game.Hero(), nullptr);
  EXPECT_FALSE(game.Hero()->IsDead());
  EXPECT_EQ(input->moveCommand, 0);
  EXPECT_LT(Length(game.Hero()->GetPos() - start), 5.0f) << "the hero walked on to " << game.Hero()->GetPos().x << ", "
                                                          << game.Hero()->GetPos().y;
  EXPECT_EQ(log.find("The trap before the cellar door goes off"), std::string::npos) << log;
  std::filesystem::remove_all("current");
}

// The cellar's entry is a player's checkpoint: the level's enter script saves the game (type 1)
// without a warning, as no script waits then, and the fallen hero's pause menu finds that save
// and loads it: he stands alive at the cellar's start again.
TEST_F(CellarWayTest, TheCellarsEntryIsTheCheckpointThatTheFallenHeroLoads) {
  std::filesystem::remove_all("save");
  std::filesystem::remove_all("current");
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  game.ctrl->RunMobScript("LoadLevel(\"levels\\\\cellar\\\\cellar.cfg\");");
  Play(game, 0.5f);
  ASSERT_EQ(game.ctrl->GetLevelName(), "levels\\cellar\\cellar.cfg");
  const std::string entered = ReadWholeFile("logfile.txt");
  EXPECT_EQ(entered.find("Trying to save during running script(s)"), std::string::npos) << entered;
  ASSERT_EQ(game.ctrl->SelectCharacterSave(false), 1) << entered;
  const Vec2 start = game.Hero()->GetPos();
  Walk(game, {start.x, start.y + 300.0f});
  game.Hero()->Kill(nullptr, -1);
  Play(game, 1.0f);
  ASSERT_TRUE(game.Hero()->IsDead());
  ASSERT_TRUE(game.ctrl->LoadGame(game.ctrl->SelectCharacterSave(false), 0, 0));
  Play(game, 1.0f);
  EXPECT_EQ(game.ctrl->GetLevelName(), "levels\\cellar\\cellar.cfg");
  ASSERT_NE(game.Hero(), nullptr);
  EXPECT_FALSE(game.Hero()->IsDead());
  EXPECT_LT(Length(game.Hero()->GetPos() - start), 5.0f);
  std::filesystem::remove_all("save");
  std::filesystem::remove_all("current");
}

// Every new game of the process writes its own checkpoint as the hero comes into the cellar:
// two games one after the other, each on a fresh controller without a character (as the tests'
// demo games play), and two games of one controller as the client plays them, the second
// started from the menu with a new character. The second demo game continued the checkpoint
// that the first one left in the folder, so its cellar entry wrote none.
TEST_F(CellarWayTest, EveryNewGameSavesItsCheckpointAtTheCellarsEntry) {
  const char kCellar[] = "levels\\cellar\\cellar.cfg";
  const struct {
    const char* what;
    bool throughTheMenu;
  } cases[] = {{"a new demo game after another", false}, {"a new character from the menu", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("save");
    ResetLog();
    auto* ctrl = static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
    if (c.throughTheMenu) ctrl->CreateCharacterEntry(u"Ann", "Hero", false, 1);
    auto game = std::make_unique<DemoGame>(kCellar, 2026, true, ctrl);
    Play(*game, 0.5f);
    const std::string firstLog = ReadWholeFile("logfile.txt");
    ASSERT_NE(firstLog.find(std::string(ctrl->GetSaveGameDir(1).CStr()) + "game.sv saved"), std::string::npos) << firstLog;

    if (c.throughTheMenu) {
      game->manager->SetState(StateManager::kStateMenu);
      Play(*game, 0.5f);
      ResetLog();
      ctrl->CreateCharacterEntry(u"Bo", "Hero", false, 2);
      game->manager->SetState(StateManager::kStateGame);
    } else {
      game.reset();
      ResetLog();
      game = std::make_unique<DemoGame>(kCellar, 2026, true);
    }
    Play(*game, 0.5f);
    const std::string log = ReadWholeFile("logfile.txt");
    EXPECT_NE(log.find("Start new game"), std::string::npos) << log;
    EXPECT_EQ(game->ctrl->GetLevelName(), kCellar);
    EXPECT_NE(log.find(std::string(game->ctrl->GetSaveGameDir(1).CStr()) + "game.sv saved"), std::string::npos) << log;
    EXPECT_EQ(game->ctrl->SelectCharacterSave(false), 1);
  }
  std::filesystem::remove_all("save");
  std::filesystem::remove_all("save 1");
  std::filesystem::remove_all("current");
}

// How many of the item the hero carries: in his equipment slots and in his backpack.
int SwordsCarried(CreatureObj& hero, const char* itemId) {
  int count = 0;
  std::vector<Inventory*> places{hero.GetInventory()};
  for (int slot = 0; slot < 3; ++slot) places.push_back(hero.GetEquipmentInventory(slot));
  for (Inventory* inventory : places)
    for (int i = 0; inventory && i < inventory->GetCount(); ++i)
      if (const ItemBase* item = inventory->GetItem(i); item && item->itemId.EqualsNoCase(itemId)) count += item->count;
  return count;
}

// A new hero of the demo's class starts with the short sword that the class's text promises in
// his weapon slot, and he keeps that one sword on the way down into the cellar and back up.
TEST_F(CellarWayTest, TheNewHeroHoldsHisShortSwordOnTheWayDownAndUp) {
  std::filesystem::remove_all("current");
  DemoGame game("levels\\village\\village.cfg", 2026, true);
  struct Level {
    const char* file;
    const char* script;  // the level change, as a script asks for it
  } levels[] = {{"", ""},
                {"levels\\cellar\\cellar.cfg", "LoadLevel(\"levels\\\\cellar\\\\cellar.cfg\");"},
                {"levels\\village\\village.cfg", "LoadLevel(\"levels\\\\village\\\\village.cfg\");"}};
  for (const Level& l : levels) {
    const char* level = l.file;
    SCOPED_TRACE(*level ? level : "the start");
    if (*level) {
      game.ctrl->RunMobScript(l.script);
      Play(game, 0.2f);
      ASSERT_EQ(game.ctrl->GetLevelName(), level);
    }
    CreatureObj* hero = game.Hero();
    ASSERT_NE(hero, nullptr);
    Inventory* weapon = hero->GetEquipmentInventory(0);
    ASSERT_NE(weapon, nullptr);
    ASSERT_EQ(weapon->GetCount(), 1) << "the weapon slot is empty";
    EXPECT_EQ(weapon->GetItem(0)->itemId, "itm_sword");
    EXPECT_EQ(SwordsCarried(*hero, "itm_sword"), 1);
  }
  std::filesystem::remove_all("current");
}

}  // namespace

namespace {

// The player's way to the door: the cursor on it (the hover search takes it), a click of the
// primary button, and the game played until the hero's walk to it ends (10 s at most) and the
// door has had time to swing.
void ClickTheDoor(DemoGame& game, WorldElem* door) {
  auto* input = dynamic_cast<KorvexInputCtrl*>(game.ctrl->GetInputCtrl(0));
  ASSERT_NE(input, nullptr);
  KorvexClickableElementCriteriaValidator hover(game.ctrl, KorvexClickableElementCriteriaValidator::kHoverFlags);
  ASSERT_TRUE(hover.IsValid(door)) << "the cursor cannot point at the door";
  game.ctrl->SetHoveredElement(door);
  game.ctrl->OnWorldClick(game.ctrl->primaryButton, true);
  ASSERT_EQ(input->moveCommand, 2) << "the click does not send the hero to the door";
  for (int steps = 0; input->moveCommand != 0 && steps < 200; ++steps) game.Step(0.05f);
  Play(game, 2.0f);
}

// A player opens the cellar door as he opens the chest: a click on it walks the hero there and
// uses it. Without the key it stays shut and says it is locked; with the key from the west room
// it swings open, says so, and the hero walks through into the east room.
TEST_F(CellarWayTest, AClickOnTheDoorOpensItOnlyWithTheKey) {
  DemoGame game("levels\\cellar\\cellar.cfg", 2026, true);
  CreatureObj* hero = game.Hero();
  ASSERT_NE(hero, nullptr);
  WorldElem* door = game.FindElement("Cellar door");
  ASSERT_NE(door, nullptr);

  hero->SetPos(300.0f, 500.0f);
  ASSERT_NO_FATAL_FAILURE(ClickTheDoor(game, door));
  std::string log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("Script:The cellar door is locked"), std::string::npos) << log;
  EXPECT_EQ(log.find("Script:The cellar door opens"), std::string::npos) << log;
  hero->SetPos(440.0f, 500.0f);
  EXPECT_LT(Walk(game, {600.0f, 500.0f}).x, 500.0f) << "the door opens without the key";

  WorldElem* key = game.FindElement("Cellar key");
  ASSERT_NE(key, nullptr);
  hero->SetPos(key->GetPos().x + 30.0f, key->GetPos().y);
  ASSERT_TRUE(game.ctrl->PickUpItem(hero, key));
  Play(game, 0.5f);

  hero->SetPos(300.0f, 500.0f);
  ASSERT_NO_FATAL_FAILURE(ClickTheDoor(game, door));
  log = ReadWholeFile("logfile.txt");
  EXPECT_NE(log.find("Script:The cellar door opens"), std::string::npos) << log;
  hero->SetPos(440.0f, 500.0f);
  EXPECT_GT(Walk(game, {600.0f, 500.0f}).x, 550.0f) << "the key does not open the door";
}

}  // namespace
