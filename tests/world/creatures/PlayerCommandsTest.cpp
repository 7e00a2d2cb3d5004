// The player's controller: its construction and reset, the four commands and what they do
// to the command fields, the ends of the commands (StopAttack, Disable), the mana test, the
// first Default entry of an attack strategy, the reach and blocked-move tests of a go-to
// command, and the creature's dodge in a world direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "KeyboardWindow.h"
#include "SdlTestEvents.h"
#include "TestSupport.h"
#include "WorldFixture.h"
#include "WorldTestSupport.h"
#include "core/KeyNames.h"
#include "core/Log.h"
#include "core/Time.h"
#include "engine/gui/Controls.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/GameConfig.h"
#include "game/data/BalanceConstants.h"
#include "game/data/KI_Strategy.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"
#include "world/objects/VSD_WallIntern.h"

namespace {

// A player's controller whose mana test always fails.
class NoManaCtrl : public KorvexInputCtrl {
 public:
  NoManaCtrl() : KorvexInputCtrl(1) {}
  bool CanUseStrategy(CreatureObj*, KI_Strategy*) override { return false; }
};

// A player's controller with a fixed ground point under the mouse.
class GroundPointCtrl : public KorvexInputCtrl {
 public:
  GroundPointCtrl() : KorvexInputCtrl(1) {}
  bool GetMouseGroundPoint(float* out, bool) override {
    out[0] = 1300.0f, out[1] = 900.0f;
    return true;
  }
};

// The game's controller with a hand-made world: an 8 x 8 cell grid, every cell active, the
// hero at (1000, 1000) facing along +x, held by a player's controller of its own.
class PlayerCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    savedConstants = g_BalanceConstants;
    ctrl.reset(static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl()));
    World().ResetElementGrid(8, 8);
    World().ActivateAllCells();
    World().SetRandomSeed(1234);
    // The demo's action entries ("HeroSwing"), loaded while the world is still empty.
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    ctrl->LoadActions();
    hero = static_cast<CreatureObj_KX*>(ctrl->NewCreatureObj());
    hero->cfgID = "hero";
    hero->size = hero->movementSize = 16.0f;
    hero->x = hero->y = 1000.0f;
    hero->party = 1;
    hero->playerCharacter = true;
    hero->dodgeEnergy = 2.0f;
    World().AddObj(hero, 0, false);
    pc = MakeController<KorvexInputCtrl>();
    weapon = AddStrategy("Swing", true);
    skill = AddStrategy("Bolt", true);
    empty = AddStrategy("Nothing", false);
  }
  void TearDown() override {
    pc.reset();
    ctrl.reset();
    g_BalanceConstants = savedConstants;
    g_LogTimeSuffix = true;
  }

  template <class C>
  std::unique_ptr<C> MakeController() {
    auto c = std::make_unique<C>();
    c->kind = 1;
    c->SetWorld(&World());
    c->SetMainElement(c->AddElement(hero));
    return c;
  }
  WorldCtrl& World() { return ctrl->GetWorld(); }
  // A strategy whose Default block holds one ACTION entry (or none).
  KI_Strategy* AddStrategy(const char* name, bool withEntry) {
    KI_Strategy* s = World().strategyEntries.Insert(name);
    s->name = name;
    if (withEntry) {
      KI_StratBlock& block = s->blocks[kEventDefault];
      KI_StratEntry* entry = block.GetSlot(block.Add());
      entry->kind = kStratAction;
      entry->id = "HeroSwing";
      entry->owner = s;
    }
    return s;
  }
  WorldElem* AddElement(float x, float y, float size, const char* onUse = "") {
    WorldElem* e = NewElement(x, y, size, "thing");
    e->onUse = onUse;
    World().AddObj(e, 0, false);
    return e;
  }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
  static bool Recent(const KorvexInputCtrl& c) { return c.attackStartTime > KorvexInputCtrl::kNoAttackTime; }

  std::unique_ptr<KorvexGameCtrl> ctrl;
  std::unique_ptr<KorvexInputCtrl> pc;
  CreatureObj_KX* hero = nullptr;
  KI_Strategy *weapon = nullptr, *skill = nullptr, *empty = nullptr;
  BalanceConstants savedConstants;
};

// --- construction and reset ---------------------------------------------------------------------

// Two buckets a second of the averaging time, truncated, and never fewer than one (a short or
// broken averaging time would leave the history without a bucket).
TEST_F(PlayerCommandsTest, ConstructionSizesTheDamageHistoryByTheAveragingTime) {
  const struct {
    float window;
    int buckets;
  } cases[] = {{15.0f, 30},
               {2.6f, 5},
               {0.75f, 1},
               {0.2f, 1},
               {0.0f, 1},
               {-3.0f, 1},
               {std::numeric_limits<float>::quiet_NaN(), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    g_BalanceConstants.damageDealAverageTime = c.window;
    KorvexInputCtrl fresh(1);
    ASSERT_EQ(fresh.GetHistoryBucketCount(), c.buckets);
    ASSERT_NE(fresh.GetDamageHistory(), nullptr);
    for (int i = 0; i < c.buckets; ++i) EXPECT_EQ(fresh.GetDamageHistory()[i], 0.0f);
    EXPECT_STREQ(fresh.GetClassName(), "KorvexInputCtrl");
    EXPECT_EQ(fresh.historyTime, 0.0f);
    EXPECT_EQ(fresh.attackStartTime, KorvexInputCtrl::kNoAttackTime);
    EXPECT_EQ(fresh.dodgeKeyTime, -1.0);
    EXPECT_EQ(fresh.lastMouseSendTime, -1.0);
    EXPECT_EQ(fresh.activeSkill, nullptr);
    EXPECT_EQ(fresh.hotkeySkill, nullptr);
  }
}

// Reset forgets the commands, the input state, the history and the slots, lets the elements go
// and enables the controller again; the hotkey skill is rebuilt every frame and stays.
TEST_F(PlayerCommandsTest, ResetForgetsCommandsInputAndSlots) {
  SkillTreeEntry slot, hotkey;
  WorldElem* box = AddElement(1100, 1000, 10);
  pc->GoToElement(box);
  pc->AttackElement(box, weapon, false);
  pc->damageHistory[0] = 5.0f;
  pc->historyTime = 3.0f;
  pc->noMoveCounter = 4.0f;
  pc->dodgeKeyTime = 12.0;
  pc->lastAim[0] = 9.0f;
  pc->skillUseCount = 3;
  pc->lastMouseSendTime = 7.0;
  pc->activeSkill = pc->defensiveSkill = pc->offensiveSkill = &slot;
  pc->hotkeySkill = &hotkey;
  pc->held[0] = pc->held[3] = 1;
  pc->releasePending[2] = 1;
  pc->Disable(false);

  pc->Reset();
  EXPECT_EQ(pc->moveCommand, 0);
  EXPECT_EQ(pc->moveElement.Get(), nullptr);
  EXPECT_EQ(pc->attackCommand, 0);
  EXPECT_EQ(pc->attackElement.Get(), nullptr);
  EXPECT_EQ(pc->attackStrategy, nullptr);
  EXPECT_EQ(pc->weaponStrategy, nullptr);
  EXPECT_EQ(pc->damageHistory[0], 0.0f);
  EXPECT_EQ(pc->historyTime, 0.0f);
  EXPECT_EQ(pc->noMoveCounter, 0.0f);
  EXPECT_EQ(pc->dodgeKeyTime, -1.0);
  EXPECT_EQ(pc->lastAim[0], 0.0f);
  EXPECT_EQ(pc->skillUseCount, 0);
  EXPECT_EQ(pc->lastMouseSendTime, -1.0);
  EXPECT_EQ(pc->activeSkill, nullptr);
  EXPECT_EQ(pc->defensiveSkill, nullptr);
  EXPECT_EQ(pc->offensiveSkill, nullptr);
  EXPECT_EQ(pc->hotkeySkill, &hotkey);
  for (int b = 0; b < KorvexInputCtrl::kButtonCount; ++b) {
    EXPECT_EQ(pc->held[b], 0) << b;
    EXPECT_EQ(pc->releasePending[b], 0) << b;
  }
  EXPECT_EQ(pc->disableCount, 0);
  EXPECT_EQ(pc->GetElementCount(), 0);
  EXPECT_EQ(pc->mainIndex, -1);
  EXPECT_EQ(hero->controller, nullptr);
  EXPECT_EQ(pc->GetKind(), 1);
  EXPECT_EQ(pc->world, &World());
}

// --- the commands ------------------------------------------------------------------------------

// Each command from a start state, with "AllowMoveAndAttack" off or on: the move and attack
// fields afterwards.
TEST_F(PlayerCommandsTest, CommandsSetTheMoveAndAttackFields) {
  WorldElem* monster = AddElement(1200, 1000, 16);
  WorldElem* chest = AddElement(900, 1000, 12, "OpenChest");
  enum Start { kIdle, kWalkToPoint, kWalkToChest, kWeaponAttack, kWeaponAttackHeld, kPointAttack };
  enum Which { kNone, kMonster, kChest };
  struct Fields {
    int move;
    Which moveElement;
    float movePoint[2];
    int attack;
    Which attackElement;
    float attackPoint[2];
    KI_Strategy* strategy;
    KI_Strategy* weaponStrategy;
    bool skillAttack;
  };
  struct Case {
    const char* name;
    Start start;
    bool allowMoveAndAttack;
    std::function<void()> command;
    Fields expected;
  };
  KorvexInputCtrl& c = *pc;
  const std::vector<Case> cases = {
      {"go to a point stops the attack",
       kWeaponAttack,
       false,
       [&] { c.GoToPoint(5, 6); },
       {1, kNone, {5, 6}, 0, kNone, {0, 0}, nullptr, nullptr, false}},
      {"go to a point while moving and attacking",
       kWeaponAttack,
       true,
       [&] { c.GoToPoint(5, 6); },
       {1, kNone, {5, 6}, 3, kMonster, {0, 0}, weapon, weapon, false}},
      {"go to an element stops the attack",
       kPointAttack,
       false,
       [&] { c.GoToElement(chest); },
       {2, kChest, {0, 0}, 0, kNone, {3, 4}, nullptr, nullptr, false}},
      {"go to an element replaces a walk to a point",
       kWalkToPoint,
       false,
       [&] { c.GoToElement(chest); },
       {2, kChest, {0, 0}, 0, kNone, {0, 0}, nullptr, nullptr, false}},
      {"a weapon attack ends the walk to an element",
       kWalkToChest,
       false,
       [&] { c.AttackElement(monster, weapon, false); },
       {0, kNone, {0, 0}, 3, kMonster, {0, 0}, weapon, weapon, false}},
      {"a weapon attack keeps the walk to a point",
       kWalkToPoint,
       false,
       [&] { c.AttackElement(monster, weapon, false); },
       {1, kNone, {40, 50}, 3, kMonster, {0, 0}, weapon, weapon, false}},
      {"moving and attacking keeps the walk to an element",
       kWalkToChest,
       true,
       [&] { c.AttackElement(monster, weapon, false); },
       {2, kChest, {0, 0}, 3, kMonster, {0, 0}, weapon, weapon, false}},
      {"a skill attack keeps the weapon strategy",
       kWeaponAttack,
       false,
       [&] { c.AttackElement(monster, skill, true); },
       {0, kNone, {0, 0}, 3, kMonster, {0, 0}, skill, weapon, true}},
      {"a point attack",
       kIdle,
       false,
       [&] { c.AttackPoint(skill, true, 7, 8); },
       {0, kNone, {0, 0}, 4, kNone, {7, 8}, skill, nullptr, true}},
      {"a point attack keeps the weapon strategy and lets the element go",
       kWeaponAttack,
       false,
       [&] { c.AttackPoint(skill, true, 7, 8); },
       {0, kNone, {0, 0}, 4, kNone, {7, 8}, skill, weapon, true}},
      {"a skill used while the weapon attack is held goes to its element",
       kWeaponAttackHeld,
       false,
       [&] { c.AttackPoint(skill, true, 7, 8); },
       {0, kNone, {0, 0}, 3, kMonster, {0, 0}, skill, weapon, true}},
      {"a weapon point attack while the weapon attack is held",
       kWeaponAttackHeld,
       false,
       [&] { c.AttackPoint(weapon, false, 7, 8); },
       {0, kNone, {0, 0}, 4, kNone, {7, 8}, weapon, weapon, false}},
      {"a point attack ends the walk to an element",
       kWalkToChest,
       false,
       [&] { c.AttackPoint(weapon, false, 7, 8); },
       {0, kNone, {0, 0}, 4, kNone, {7, 8}, weapon, nullptr, false}},
  };
  const auto element = [&](Which w) -> WorldElem* { return w == kMonster ? monster : w == kChest ? chest : nullptr; };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c.Reset();
    c.SetMainElement(c.AddElement(hero));
    c.attackPoint[0] = c.attackPoint[1] = 0.0f;
    ctrl->allowMoveAndAttack = k.allowMoveAndAttack;
    switch (k.start) {
      case kIdle:
        break;
      case kWalkToPoint:
        c.GoToPoint(40, 50);
        break;
      case kWalkToChest:
        c.GoToElement(chest);
        break;
      case kWeaponAttackHeld:
        c.held[1] = 1;
        [[fallthrough]];
      case kWeaponAttack:
        c.AttackElement(monster, weapon, false);
        break;
      case kPointAttack:
        c.AttackPoint(weapon, false, 3, 4);
        break;
    }
    // What every command does to the hero's AI and the release marks.
    hero->aiActions.GetSlot(hero->aiActions.Add())->code = 5;
    hero->forcedStrategyPriority = 4;
    hero->reassessTimer = 2.0f;
    hero->shieldRechargeTimer = 3.0f;
    c.entryExecuted = c.primaryReleased = c.attackReleased = true;
    c.skillUseCount = 2;
    const double before = GetTimeSinceStart();

    k.command();

    const Fields& e = k.expected;
    EXPECT_EQ(c.moveCommand, e.move);
    EXPECT_EQ(c.moveElement.Get(), element(e.moveElement));
    EXPECT_EQ(c.movePoint[0], e.movePoint[0]);
    EXPECT_EQ(c.movePoint[1], e.movePoint[1]);
    EXPECT_FALSE(c.resumeMove);
    EXPECT_EQ(c.attackCommand, e.attack);
    EXPECT_EQ(c.attackElement.Get(), element(e.attackElement));
    EXPECT_EQ(c.attackPoint[0], e.attackPoint[0]);
    EXPECT_EQ(c.attackPoint[1], e.attackPoint[1]);
    EXPECT_EQ(c.attackStrategy, e.strategy);
    EXPECT_EQ(c.weaponStrategy, e.weaponStrategy);
    EXPECT_EQ(c.skillAttack, e.skillAttack);
    EXPECT_FALSE(c.entryExecuted);
    EXPECT_EQ(hero->aiActions.GetCount(), 0);
    EXPECT_EQ(hero->forcedStrategyPriority, -1);
    EXPECT_EQ(hero->reassessTimer, 0.0f);
    if (std::string(k.name).rfind("go to", 0) == 0) {
      EXPECT_FALSE(c.primaryReleased);
    } else {
      // An attack command: the shield recharge restarts, the command is recent.
      EXPECT_FALSE(c.attackReleased);
      EXPECT_EQ(c.skillUseCount, 0);
      EXPECT_EQ(hero->shieldRechargeTimer, 0.0f);
      EXPECT_GE(c.attackStartTime, before);
    }
  }
}

// Without mana for the strategy an attack command only shows the no-mana message; without a
// hero it does nothing at all.
TEST_F(PlayerCommandsTest, AttackWithoutManaOrHeroChangesNothing) {
  WorldElem* monster = AddElement(1200, 1000, 16);
  auto noMana = MakeController<NoManaCtrl>();
  KorvexInputCtrl heroless(1);
  heroless.SetWorld(&World());
  const struct {
    const char* name;
    KorvexInputCtrl* controller;
    bool point;
    size_t messages;
  } cases[] = {{"element, no mana", noMana.get(), false, 1},
               {"point, no mana", noMana.get(), true, 1},
               {"element, no hero", &heroless, false, 0},
               {"point, no hero", &heroless, true, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ClearQueuedSounds(World());
    KorvexInputCtrl& c = *k.controller;
    c.GoToElement(monster);
    hero->shieldRechargeTimer = 2.0f;
    if (k.point)
      c.AttackPoint(weapon, false, 7, 8);
    else
      c.AttackElement(monster, weapon, false);
    EXPECT_EQ(c.attackCommand, 0);
    EXPECT_EQ(c.attackStrategy, nullptr);
    EXPECT_EQ(c.attackPoint[0], 0.0f);
    EXPECT_FALSE(Recent(c));
    EXPECT_EQ(c.moveCommand, 2);
    EXPECT_EQ(hero->shieldRechargeTimer, 2.0f);
    const std::vector<std::string> sounds = QueuedSounds(World());
    EXPECT_EQ(sounds.size(), k.messages);
    if (!sounds.empty()) {
      EXPECT_EQ(sounds[0], "NoMana");
    }
  }
}

TEST_F(PlayerCommandsTest, SkillsWithoutStrategyNeedNoMana) {
  auto noMana = MakeController<NoManaCtrl>();
  SkillTreeEntry passive, active;
  active.strategy = skill;
  EXPECT_TRUE(noMana->CanUseSkill(hero, &passive));
  EXPECT_TRUE(noMana->CanUseSkill(hero, nullptr));
  EXPECT_FALSE(noMana->CanUseSkill(hero, &active));
  EXPECT_TRUE(pc->CanUseSkill(hero, &active));
  EXPECT_TRUE(pc->CanUseStrategy(hero, nullptr));
}

// --- the ends of the commands ------------------------------------------------------------------

// The first Disable clears both commands; a second only counts, and the commands given in
// between stay. Enabling twice returns to an enabled controller.
TEST_F(PlayerCommandsTest, DisablingTwiceClearsTheCommandsOnce) {
  WorldElem* monster = AddElement(1200, 1000, 16);
  pc->GoToPoint(5, 6);
  pc->AttackElement(monster, weapon, false);
  pc->Disable(false);
  EXPECT_EQ(pc->disableCount, 1);
  EXPECT_EQ(pc->moveCommand, 0);
  EXPECT_EQ(pc->attackCommand, 0);
  EXPECT_EQ(pc->attackElement.Get(), nullptr);

  pc->GoToPoint(5, 6);
  pc->AttackElement(monster, weapon, false);
  pc->Disable(true);
  EXPECT_EQ(pc->disableCount, 2);
  EXPECT_EQ(pc->moveCommand, 1);
  EXPECT_EQ(pc->attackCommand, 3);
  EXPECT_EQ(pc->attackElement.Get(), monster);
  EXPECT_EQ(pc->weaponStrategy, weapon);

  pc->Enable();
  pc->Enable();
  EXPECT_EQ(pc->disableCount, 0);
  EXPECT_FALSE(pc->IsDisabled());
}

TEST_F(PlayerCommandsTest, StopPlayerAttackNeedsAHero) {
  WorldElem* monster = AddElement(1200, 1000, 16);
  pc->AttackElement(monster, weapon, false);
  pc->GoToPoint(5, 6);
  ctrl->allowMoveAndAttack = true;
  pc->AttackElement(monster, weapon, false);
  const int slot = pc->mainIndex;
  pc->mainIndex = -1;
  pc->StopPlayerAttack();
  EXPECT_EQ(pc->attackCommand, 3);
  pc->mainIndex = slot;
  pc->StopPlayerAttack();
  EXPECT_EQ(pc->attackCommand, 0);
  EXPECT_EQ(pc->attackStrategy, nullptr);
  EXPECT_EQ(pc->weaponStrategy, nullptr);
  EXPECT_FALSE(Recent(*pc));
  EXPECT_EQ(pc->moveCommand, 1);  // the walk goes on
}

// --- the first Default entry of an attack ------------------------------------------------------

TEST_F(PlayerCommandsTest, DefaultEntryRunsAtThePointInPlaceOrAgainstTheElement) {
  WorldElem* monster = AddElement(1200, 1100, 16);
  enum Mode { kAtPoint, kInPlace, kAgainstElement };
  const struct {
    const char* name;
    Mode mode;
    float aim[2];
  } cases[] = {{"at the attack point", kAtPoint, {700, 800}},
               {"where the hero stands", kInPlace, {700, 800}},
               {"against the element", kAgainstElement, {1200, 1100}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    hero->aiActions.Clear();
    hero->ClearAction();
    ASSERT_EQ(ErrorOf([&] {
                if (k.mode == kAgainstElement)
                  pc->AttackElement(monster, weapon, false);
                else
                  pc->AttackPoint(weapon, false, 700, 800);
              }),
              "");
    ASSERT_TRUE(Recent(*pc));
    bool ran = false;
    EXPECT_EQ(ErrorOf([&] { ran = pc->RunDefaultStrategyEntry(hero, weapon, k.mode == kAtPoint, k.mode == kInPlace); }),
              "");
    EXPECT_TRUE(ran);
    EXPECT_EQ(pc->lastAim[0], k.aim[0]);
    EXPECT_EQ(pc->lastAim[1], k.aim[1]);
    EXPECT_FALSE(Recent(*pc));
    EXPECT_NE(pc->attackCommand, 0);  // the attack goes on
    const KI_ActionData* record = hero->GetCurrentAIActionRecord();
    switch (k.mode) {
      case kAtPoint:
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->name == "HeroSwing");
        EXPECT_EQ(record->target.Get(), nullptr);
        EXPECT_EQ(record->position[0], 700.0f);
        EXPECT_EQ(record->position[1], 800.0f);
        break;
      case kInPlace:
        EXPECT_EQ(record, nullptr);
        ASSERT_NE(hero->actionState.actionEntry, nullptr);
        EXPECT_TRUE(hero->actionState.actionName == "HeroSwing");
        break;
      case kAgainstElement:
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->target.Get(), monster);
        break;
    }
  }
}

// A strategy that cannot run: without a Default entry or without a strategy the attack stops
// with a warning; without mana the attack stays (it is tried again) and stays recent.
TEST_F(PlayerCommandsTest, DefaultEntryRefusals) {
  auto noMana = MakeController<NoManaCtrl>();
  const struct {
    const char* name;
    KorvexInputCtrl* controller;
    KI_Strategy* strategy;
    const char* warning;
    bool attackStays;
  } cases[] = {
      {"no Default entry", pc.get(), empty, "Warning:KorvexInputCtrl: Strategy 'Nothing' has no Default action entry",
       false},
      {"no strategy", pc.get(), nullptr, "Warning:KorvexInputCtrl: No strategy specified for player attack", false},
      {"no mana", noMana.get(), weapon, nullptr, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ResetLog();
    KorvexInputCtrl& c = *k.controller;
    // A command set directly: the mana test of the command itself is not asked here.
    c.attackCommand = 4;
    c.attackStrategy = k.strategy;
    c.attackStartTime = GetTimeSinceStart();
    c.lastAim[0] = 1.0f;
    EXPECT_FALSE(c.RunDefaultStrategyEntry(hero, k.strategy, true, false));
    EXPECT_EQ(c.attackCommand, k.attackStays ? 4 : 0);
    EXPECT_EQ(Recent(c), k.attackStays);
    EXPECT_EQ(c.lastAim[0], 1.0f);
    EXPECT_EQ(hero->GetCurrentAIActionRecord(), nullptr);
    if (k.warning) {
      EXPECT_NE(Log().find(k.warning), std::string::npos) << Log();
    }
  }
}

// --- reach and blocked moves of a go-to command ------------------------------------------------

// The element of a go-to command is in reach when it can be picked up or used, lies nearer
// than its use size + 64, and the hero sees its rim (or stands inside it).
TEST_F(PlayerCommandsTest, MoveTargetInReach) {
  enum Kind { kUsable, kPickUp, kPlain };
  const struct {
    const char* name;
    Kind kind;
    float distance;
    float useSize;
    float radius;
    bool wall;
    bool inReach;
  } cases[] = {
      {"usable, near", kUsable, 100, 40, 20, false, true},
      {"usable, just inside", kUsable, 103.9f, 40, 20, false, true},
      {"usable, at the limit", kUsable, 104, 40, 20, false, false},
      {"usable, far", kUsable, 300, 40, 20, false, false},
      {"to pick up, near", kPickUp, 60, 0, 10, false, true},
      {"neither usable nor to pick up", kPlain, 30, 40, 20, false, false},
      {"a wall before the rim", kUsable, 100, 40, 20, true, false},
      {"inside the element, the wall does not count", kUsable, 15, 40, 20, true, true},
  };
  float row = 300.0f;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case on a row of its own, far from the walls of the others.
    row += 450.0f;
    hero->x = 500.0f;
    hero->y = row;
    WorldElem* e = AddElement(500.0f + k.distance, row, k.radius, k.kind == kUsable ? "Use" : "");
    e->useSize = k.useSize;
    if (k.kind == kPickUp) {
      e->pickUp = 1;
      e->itemRecord = ctrl->NewItem();
    }
    if (k.wall) {
      VSD_WallIntern w;
      w.SetSegment({500.0f + k.distance * 0.5f, row - 100.0f}, {500.0f + k.distance * 0.5f, row + 100.0f});
      World().AddWall(&w);
    }
    pc->GoToElement(e);
    EXPECT_EQ(pc->IsMoveTargetInReach(), k.inReach);
  }
  pc->ClearMoveCommand();
  EXPECT_FALSE(pc->IsMoveTargetInReach());
  KorvexInputCtrl heroless(1);
  heroless.SetWorld(&World());
  heroless.moveElement.Set(AddElement(1010, 1000, 10, "Use"));
  EXPECT_FALSE(heroless.IsMoveTargetInReach());
}

// A walk to a point ends when the hero runs into the element whose radius + 10 covers the
// point, unless the primary button still steers it; walls count through their element.
TEST_F(PlayerCommandsTest, BlockedMoveEndsTheWalkAtTheClickedObject) {
  WorldElem* barrel = AddElement(1100, 1000, 20);
  VSD_WallIntern ownWall, barrelWall;
  ownWall.SetSegment({1050, 900}, {1050, 1100});
  barrelWall.SetSegment({1090, 990}, {1090, 1010});
  barrelWall.parent.Set(barrel);
  enum Blocker { kBarrel, kBarrelWall, kOwnWall };
  const struct {
    const char* name;
    int kind;
    int moveCommand;
    bool primaryHeld;
    float point[2];
    Blocker blocker;
    bool ends;
  } cases[] = {
      {"the point on the barrel", 1, 1, false, {1110, 1000}, kBarrel, true},
      {"the point just within radius + 10", 1, 1, false, {1129.9f, 1000}, kBarrel, true},
      {"the point beyond radius + 10", 1, 1, false, {1131, 1000}, kBarrel, false},
      {"the primary button still held", 1, 1, true, {1110, 1000}, kBarrel, false},
      {"a walk to an element", 1, 2, false, {1110, 1000}, kBarrel, false},
      {"an AI controller", 3, 1, false, {1110, 1000}, kBarrel, false},
      {"a wall of the barrel", 1, 1, false, {1110, 1000}, kBarrelWall, true},
      {"a wall of its own", 1, 1, false, {1050, 1000}, kOwnWall, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    pc->kind = k.kind;
    pc->held[0] = k.primaryHeld ? 1 : 0;
    pc->moveCommand = k.moveCommand;
    pc->movePoint[0] = k.point[0];
    pc->movePoint[1] = k.point[1];
    WorldElemBase* blocker = k.blocker == kBarrel       ? static_cast<WorldElemBase*>(barrel)
                             : k.blocker == kBarrelWall ? &barrelWall
                                                        : &ownWall;
    hero->OnMoveBlocked(blocker);
    EXPECT_EQ(pc->moveCommand, k.ends ? 0 : k.moveCommand);
    EXPECT_EQ(pc->movePoint[0], k.ends ? 0.0f : k.point[0]);
  }
}

TEST_F(PlayerCommandsTest, RefusedMoveMarksTheCreatureBlocked) {
  hero->OnMoveRefused();
  EXPECT_TRUE(hero->moveBlocked);
  EXPECT_EQ(hero->actionState.moveRefused, 1);
}

// --- the dodge in a world direction ------------------------------------------------------------

// The dodge of the four whose direction lies nearest to the wanted one (quarter turns rounded
// half away from zero), and the turn that makes it point along the wanted direction.
TEST_F(PlayerCommandsTest, DodgeTowardsChoosesTheNearestDodge) {
  const float pi = 3.14159265f;
  const struct {
    float facing;
    float direction;  // the wanted world angle
    int movement;     // 13 left, 14 right, 15 forward, 16 back
    float turned;
  } cases[] = {
      {0.0f, 0.0f, 15, 0.0f},
      {0.0f, pi / 2, 14, 0.0f},
      {0.0f, -pi / 2, 13, 0.0f},
      {0.0f, pi, 16, 0.0f},
      {0.0f, pi / 4, 14, -pi / 4},  // 0.5000002 quarter turns: to the right
      {0.0f, -pi / 4, 13, pi / 4},
      {1.0f, 1.6f, 15, 1.6f},
      {1.0f, 2.2f, 14, 2.2f - pi / 2},
      {1.0f, -0.8f, 13, -0.8f + pi / 2},
      {3.0f, -3.0f, 15, 2 * pi - 3.0f},  // across the half turn
      {2.0f, -1.0f, 16, 2.0f + (-1.0f + 2 * pi - 2.0f - pi)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.facing << " -> " << k.direction);
    hero->ClearAction();
    hero->SetMovementCode(0);
    hero->actionState.forcedActions.Clear();
    hero->RecalcForcedActionMaxima();
    hero->dodgeEnergy = 2.0f;
    hero->SetAngle(k.facing);
    const float d[2] = {5.0f * std::cos(k.direction), 5.0f * std::sin(k.direction)};
    EXPECT_TRUE(hero->DodgeTowards(d));
    EXPECT_EQ(hero->GetMovementCode(), k.movement);
    EXPECT_NEAR(hero->dodgeEnergy, 1.0f, 1e-6f);
    EXPECT_NEAR(std::remainder(hero->GetAngle() - k.turned, 2 * pi), 0.0f, 1e-4f);
    EXPECT_NEAR(std::remainder(hero->moveAngle - k.turned, 2 * pi), 0.0f, 1e-4f);
  }
}

// Without a dodge charge the dodge is refused, but the hero still turns.
TEST_F(PlayerCommandsTest, DodgeTowardsWithoutChargeOnlyTurns) {
  hero->dodgeEnergy = 0.5f;
  hero->SetAngle(0.0f);
  const float d[2] = {0.0f, 3.0f};
  EXPECT_TRUE(hero->DodgeTowards(d));
  EXPECT_EQ(hero->GetMovementCode(), 0);
  EXPECT_EQ(hero->dodgeEnergy, 0.5f);
  EXPECT_NEAR(hero->GetAngle(), 0.0f, 1e-5f);
  EXPECT_FALSE(hero->DodgeTowards(nullptr));
}

// --- the keys and buttons of a frame ------------------------------------------------------------

// The demo game's key bindings, a window with a keyboard and a mouse, and key and button states
// given as SDL events.
class PlayerKeysTest : public PlayerCommandsTest {
 protected:
  void SetUp() override {
    PlayerCommandsTest::SetUp();
    keys.emplace();
    ASSERT_NO_FATAL_FAILURE(keys->Open("BraskPlayerKeysTest", "keys", true));
    g_Keyboard = keys->keyboard.get();
    g_Mouse = keys->mouse.get();
    InitializeKeyNames();
    // The demo's controls: every action of the player's control is bound to a key.
    ASSERT_FALSE(g_Controls.LoadActionKeys((std::string(BRASK_BUILD_DATA_DIR) + "/cfg/controls.cfg").c_str()));
    for (const char* name :
         {"SkillDirect1", "SkillDirect5", "Attack2", "AttackSwitch", "Dodge", "Up", "Down", "Left", "Right"}) {
      VirtualKey key;
      ASSERT_TRUE(InputCtrl::GetActionKey(name, key)) << name;
      ASSERT_EQ(key.firstDevice, 1) << name;
    }
    ctrl->primaryButton = 0, ctrl->secondaryButton = 1, ctrl->skillActionButton = 2;
  }
  void TearDown() override {
    g_Controls.ClearBindings();
    ShutdownKeyNames();
    ReleaseAll();
    keys.reset();
    PlayerCommandsTest::TearDown();
  }
  // Puts the keys and buttons down, those down before and not named up, and samples both
  // devices once: the frame's key state.
  void Frame(std::vector<SDL_Scancode> pressed, std::vector<uint8_t> buttons = {}) {
    for (SDL_Scancode k : down)
      if (std::find(pressed.begin(), pressed.end(), k) == pressed.end()) PushKey(keys->window, k, false);
    for (SDL_Scancode k : pressed)
      if (std::find(down.begin(), down.end(), k) == down.end()) PushKey(keys->window, k, true);
    for (uint8_t b : buttonsDown)
      if (std::find(buttons.begin(), buttons.end(), b) == buttons.end()) PushButton(keys->window, b, false);
    for (uint8_t b : buttons)
      if (std::find(buttonsDown.begin(), buttonsDown.end(), b) == buttonsDown.end()) PushButton(keys->window, b, true);
    down = pressed;
    buttonsDown = buttons;
    keys->keyboard->Update(false);
    keys->mouse->Update();
  }
  void ReleaseAll() {
    if (keys && keys->keyboard && keys->mouse) Frame({}, {});
  }
  bool IsZero(const float* d) { return d[0] == 0.0f && d[1] == 0.0f; }

  std::optional<KeyboardWindow> keys;
  std::vector<SDL_Scancode> down;
  std::vector<uint8_t> buttonsDown;
};

// (up - down, right - left) of the direction actions, each counted once however many of its
// keys are down; Right Alt silences the first key of a binding, not the second.
TEST_F(PlayerKeysTest, DirectionKeysCountEachActionOnce) {
  const struct {
    const char* name;
    std::vector<SDL_Scancode> keys;
    int32_t expected[2];
  } cases[] = {
      {"none", {}, {0, 0}},
      {"up", {SDL_SCANCODE_W}, {1, 0}},
      {"down by the arrow", {SDL_SCANCODE_DOWN}, {-1, 0}},
      {"up and down", {SDL_SCANCODE_W, SDL_SCANCODE_S}, {0, 0}},
      {"up and right", {SDL_SCANCODE_UP, SDL_SCANCODE_D}, {1, 1}},
      {"both keys of left", {SDL_SCANCODE_A, SDL_SCANCODE_LEFT}, {0, -1}},
      {"right alt and the first key", {SDL_SCANCODE_RALT, SDL_SCANCODE_W}, {0, 0}},
      {"right alt and the second key", {SDL_SCANCODE_RALT, SDL_SCANCODE_UP}, {1, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Frame(k.keys);
    int32_t out[2] = {9, 9};
    pc->GetDirectionKeys(out);
    EXPECT_EQ(out[0], k.expected[0]);
    EXPECT_EQ(out[1], k.expected[1]);
  }
}

// A single direction key dodges "DodgeTimeFrame" seconds after its press; the press is
// remembered with the keys held.
TEST_F(PlayerKeysTest, OneDirectionKeyDodgesOnceTheTimeFrameHasPassed) {
  const struct {
    float timeFrame;
    double age;  // seconds since the press
    bool dodges;
  } cases[] = {{0.1f, 0.0, false}, {0.1f, 0.05, false}, {0.1f, 0.15, true}, {0.5f, 0.45, false}, {0.5f, 0.6, true}};
  // The press is moved back by its age on the program's clock, which must have run that long.
  while (GetTimeSinceStart() < 1.0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.timeFrame << " " << k.age);
    g_BalanceConstants.dodgeTimeFrame = k.timeFrame;
    pc->dodgeKeyTime = -1.0;
    Frame({});
    Frame({SDL_SCANCODE_W});
    float d[2] = {9, 9};
    EXPECT_TRUE(IsZero(pc->GetDodgeDirection(d, hero)));
    ASSERT_GE(pc->dodgeKeyTime, 0.0);
    EXPECT_EQ(pc->dodgeKeyDirection[0], 1);
    EXPECT_EQ(pc->dodgeKeyDirection[1], 0);
    // The key stays down: no new hit.
    Frame({SDL_SCANCODE_W});
    pc->dodgeKeyTime -= k.age;
    pc->GetDodgeDirection(d, hero);
    if (k.dodges) {
      EXPECT_NEAR(d[0], std::cos(World().GetCameraAngle()), 1e-5f);
      EXPECT_NEAR(d[1], std::sin(World().GetCameraAngle()), 1e-5f);
      EXPECT_EQ(pc->dodgeKeyTime, -1.0);
    } else {
      EXPECT_TRUE(IsZero(d));
      EXPECT_GE(pc->dodgeKeyTime, 0.0);
    }
  }
}

// A second direction key hit while a press is pending dodges at once in the combined
// direction, turned by the view's heading.
TEST_F(PlayerKeysTest, SecondDirectionKeyDodgesDiagonallyAtOnce) {
  g_BalanceConstants.dodgeTimeFrame = 100.0f;
  Frame({SDL_SCANCODE_W});
  float d[2] = {9, 9};
  EXPECT_TRUE(IsZero(pc->GetDodgeDirection(d, hero)));
  Frame({SDL_SCANCODE_W, SDL_SCANCODE_D});
  pc->GetDodgeDirection(d, hero);
  const float a = World().GetCameraAngle();
  EXPECT_NEAR(d[0], std::cos(a) - std::sin(a), 1e-5f);
  EXPECT_NEAR(d[1], std::cos(a) + std::sin(a), 1e-5f);
  EXPECT_EQ(pc->dodgeKeyTime, -1.0);
  EXPECT_EQ(pc->dodgeKeyDirection[0], 1);
  EXPECT_EQ(pc->dodgeKeyDirection[1], 1);
}

// No dodge with the free camera, without a whole dodge charge or for a creature without
// charges; the Dodge key aims at the ground under the mouse (none here: no view) and leaves a
// pending direction press alone; with Ctrl held the Dodge key is no dodge.
TEST_F(PlayerKeysTest, DodgeDirectionRefusals) {
  CreatureObj plain;
  const struct {
    const char* name;
    bool freeCamera;
    float energy;
    bool plainCreature;
    std::vector<SDL_Scancode> keys;
    bool pendingKept;  // a press pending before stays pending
    bool startsPress;  // a new press is remembered
  } cases[] = {
      {"free camera", true, 2.0f, false, {SDL_SCANCODE_W}, true, false},
      {"less than a charge", false, 0.99f, false, {SDL_SCANCODE_W}, true, false},
      {"a charge within the tolerance", false, 0.99995f, false, {SDL_SCANCODE_W}, false, true},
      {"a creature without charges", false, 2.0f, true, {SDL_SCANCODE_W}, true, false},
      {"the dodge key without a ground point", false, 2.0f, false, {SDL_SCANCODE_F}, true, false},
      {"the dodge key with ctrl", false, 2.0f, false, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_F}, true, false},
  };
  g_BalanceConstants.dodgeTimeFrame = 100.0f;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Frame({});
    ctrl->debugFreeCamera = k.freeCamera;
    hero->dodgeEnergy = k.energy;
    const bool pendingBefore = !k.startsPress;
    pc->dodgeKeyTime = pendingBefore ? GetTimeSinceStart() : -1.0;
    pc->dodgeKeyDirection[0] = 0, pc->dodgeKeyDirection[1] = -1;
    Frame(k.keys);
    float d[2] = {9, 9};
    EXPECT_TRUE(IsZero(pc->GetDodgeDirection(d, k.plainCreature ? &plain : hero)));
    if (k.startsPress) {
      EXPECT_GE(pc->dodgeKeyTime, 0.0);
      EXPECT_EQ(pc->dodgeKeyDirection[0], 1);
    } else {
      EXPECT_EQ(pc->dodgeKeyTime >= 0.0, k.pendingKept);
      EXPECT_EQ(pc->dodgeKeyDirection[1], -1);
    }
  }
}

// The four buttons of a frame: primary and secondary from the mouse, the skill button from a
// held hotkey, the skill mouse button or "Attack2", the attack in place from "AttackSwitch";
// the later of two held hotkeys wins.
TEST_F(PlayerKeysTest, InputButtonsOfAFrame) {
  SkillTreeEntry first, third;
  ctrl->AssignSkillDirectSlot(0, &first);
  ctrl->AssignSkillDirectSlot(2, &third);
  const struct {
    const char* name;
    int clickScheme;
    std::vector<SDL_Scancode> keys;
    std::vector<uint8_t> buttons;
    uint8_t held[4];
    SkillTreeEntry* hotkey;
  } cases[] = {
      {"nothing", 1, {}, {}, {0, 0, 0, 0}, nullptr},
      {"left button", 1, {}, {SDL_BUTTON_LEFT}, {1, 0, 0, 0}, nullptr},
      {"right button", 1, {}, {SDL_BUTTON_RIGHT}, {0, 1, 0, 0}, nullptr},
      {"middle button", 1, {}, {SDL_BUTTON_MIDDLE}, {0, 0, 1, 0}, nullptr},
      {"one button for both actions", 0, {}, {SDL_BUTTON_LEFT}, {1, 1, 0, 0}, nullptr},
      {"the skill on the right button", 0, {}, {SDL_BUTTON_RIGHT}, {0, 0, 1, 0}, nullptr},
      {"Attack2", 1, {SDL_SCANCODE_E}, {}, {0, 0, 1, 0}, nullptr},
      {"AttackSwitch", 1, {SDL_SCANCODE_LSHIFT}, {}, {0, 0, 0, 1}, nullptr},
      {"a hotkey", 1, {SDL_SCANCODE_1}, {}, {0, 0, 1, 0}, &first},
      {"a hotkey without a skill", 1, {SDL_SCANCODE_2}, {}, {0, 0, 0, 0}, nullptr},
      {"two hotkeys", 1, {SDL_SCANCODE_1, SDL_SCANCODE_3}, {}, {0, 0, 1, 0}, &third},
      {"a hotkey under right alt", 1, {SDL_SCANCODE_RALT, SDL_SCANCODE_1}, {}, {0, 0, 0, 0}, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ctrl->primaryButton = 0;
    ctrl->secondaryButton = k.clickScheme == 0 ? 0 : 1;
    ctrl->skillActionButton = k.clickScheme == 0 ? 1 : 2;
    Frame(k.keys, k.buttons);
    pc->ReadInputButtons();
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(pc->held[b], k.held[b]) << b;
      EXPECT_EQ(pc->IsButtonHeld(b), k.held[b] != 0) << b;
    }
    EXPECT_EQ(pc->hotkeySkill, k.hotkey);
  }
  EXPECT_FALSE(pc->IsButtonHeld(4));
  EXPECT_FALSE(pc->IsButtonHeld(-1));
}

// The skill key "Attack2" presses the skill button at the cursor through the GUI, so that the
// press reaches the world (or the window under the cursor) as a click would; in a network game
// too, where the player's frame only reports its input to the server.
int g_skillPresses = 0;
void CountSkillPresses(int button, int kind, int, int) {
  if (button == 2 && kind == 0) ++g_skillPresses;
}

TEST_F(PlayerKeysTest, TheSkillKeyPressesTheSkillButtonAtTheCursorAlsoInANetworkGame) {
  RVM_Gui gui;
  gui.SetScreenSize(1024, 768);
  gui.Init(nullptr, nullptr, nullptr);
  gui.SetMouseHook(CountSkillPresses);
  RVM_Gui* saved = g_Gui;
  g_Gui = &gui;
  gui.SetMouseWindowPos(500, 400);
  for (const bool network : {false, true}) {
    SCOPED_TRACE(network ? "network game" : "single player");
    ctrl->SetConnectionState(network ? GameNetworkNode::eConnected : GameNetworkNode::eDisconnected);
    ASSERT_EQ(ctrl->IsMultiplayer(), network);
    g_skillPresses = 0;
    Frame({SDL_SCANCODE_E});
    pc->UpdatePlayerCreature(0.01f);
    gui.Run(1, 1);
    EXPECT_EQ(g_skillPresses, 1);
    // Held on, the key presses nothing more.
    Frame({SDL_SCANCODE_E});
    pc->UpdatePlayerCreature(0.01f);
    gui.Run(1, 1);
    EXPECT_EQ(g_skillPresses, 1);
    ReleaseAll();
  }
  ctrl->SetConnectionState(GameNetworkNode::eDisconnected);
  g_Gui = saved;
}

// "AllowMoveAndAttack" and "ControlType" of the user settings, with the mouse buttons that
// the click scheme chooses.
TEST_F(PlayerCommandsTest, SettingsChooseMoveAndAttackAndTheMouseButtons) {
  const struct {
    const char* text;
    bool allow;
    int scheme;
    int buttons[3];
  } cases[] = {
      {"; nothing set\n", false, 1, {0, 1, 2}},
      {"AllowMoveAndAttack=1\nControlType=0\n", true, 0, {0, 0, 1}},
      {"AllowMoveAndAttack=0.4\nControlType=2.7\n", false, 2, {0, 1, 2}},
      {"AllowMoveAndAttack=0.6\nControlType=-1\n", true, -1, {0, 1, 2}},
  };
  WriteWholeFile("cfg/settings.cfg", "");  // the game constants, which the settings step reads too
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    const std::string text = k.text;
    ASSERT_EQ(g_GameConfig.LoadFromMemory(int(text.size()), text.c_str()), 0);
    KorvexGameCtrl* fresh = static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
    fresh->LoadSettings();
    EXPECT_EQ(fresh->allowMoveAndAttack, k.allow);
    EXPECT_EQ(fresh->clickScheme, k.scheme);
    EXPECT_EQ(fresh->primaryButton, k.buttons[0]);
    EXPECT_EQ(fresh->secondaryButton, k.buttons[1]);
    EXPECT_EQ(fresh->skillActionButton, k.buttons[2]);
    delete fresh;
  }
  g_GameConfig.Clear();
  std::filesystem::remove("cfg/settings.cfg");
}

// The Dodge key dodges toward the ground point under the mouse at once and leaves a pending
// direction press as it was.
TEST_F(PlayerKeysTest, DodgeKeyAimsAtTheGroundUnderTheMouse) {
  auto aimed = MakeController<GroundPointCtrl>();
  const double pressed = GetTimeSinceStart();
  aimed->dodgeKeyTime = pressed;
  aimed->dodgeKeyDirection[0] = -1;
  Frame({SDL_SCANCODE_F});
  float d[2] = {9, 9};
  aimed->GetDodgeDirection(d, hero);
  EXPECT_EQ(d[0], 300.0f);
  EXPECT_EQ(d[1], -100.0f);
  EXPECT_EQ(aimed->dodgeKeyTime, pressed);
  EXPECT_EQ(aimed->dodgeKeyDirection[0], -1);
  // Held on, the key is not hit again.
  Frame({SDL_SCANCODE_F});
  aimed->dodgeKeyTime = -1.0;
  aimed->GetDodgeDirection(d, hero);
  EXPECT_TRUE(IsZero(d));
}

// A network client's game: the hero's dodge and the point attack's release go to the server.
class NetworkClientGame : public KorvexGameCtrl {
 public:
  NetworkClientGame() { SetConnectionState(eRunningGame); }
  bool IsMultiplayer() override { return true; }
};

TEST_F(PlayerCommandsTest, NetworkClientAsksTheServerToDodgeAndAwaitsThePointAttacksRelease) {
  NetworkClientGame client;
  WorldCtrl& world = client.GetWorld();
  world.ResetElementGrid(8, 8);
  world.ActivateAllCells();
  auto* own = static_cast<CreatureObj_KX*>(client.NewCreatureObj());
  own->x = own->y = 1000.0f;
  own->dodgeEnergy = 2.0f;
  world.AddObj(own, 0, false);
  KorvexInputCtrl remote(1);
  remote.SetWorld(&world);
  remote.SetMainElement(remote.AddElement(own));

  own->SetAngle(0.5f);
  const float d[2] = {0.0f, -4.0f};
  EXPECT_TRUE(own->DodgeTowards(d));
  EXPECT_EQ(own->GetMovementCode(), 0);
  EXPECT_EQ(own->dodgeEnergy, 2.0f);
  EXPECT_NEAR(own->GetAngle(), 0.5f, 1e-6f);

  remote.AttackPoint(weapon, false, 7, 8);
  EXPECT_EQ(remote.attackCommand, 4);
  EXPECT_EQ(remote.releasePending[3], 1);
  // A single-player game sends nothing and waits for no release.
  pc->AttackPoint(weapon, false, 7, 8);
  EXPECT_EQ(pc->releasePending[3], 0);
}

}  // namespace
