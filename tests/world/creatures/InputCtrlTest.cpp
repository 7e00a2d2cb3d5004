// Input controllers: the element list and its back-references, disabling, the AI pass (which
// creatures decide, are only supervised or are only ticked), the half-second snapshot, the
// mobs (by name and enemy, switching, destruction, mob script timers and nesting) and the key
// binding parser.
#include <gtest/gtest.h>

#include <string>

#include "../WorldFixture.h"
#include "TestSupport.h"
#include "core/KeyNames.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"

namespace {

// A game controller whose multiplayer, dedicated-server and AI-hold answers the test sets.
class TestGame : public GameCtrl {
 public:
  bool IsMultiplayer() override { return multiplayer; }
  bool IsDedicatedServer() override { return server; }
  bool IsInputBlocked(int) override { return aiHold; }
  bool multiplayer = false, server = false, aiHold = false;
};

// Counts the three per-creature steps of the AI pass instead of running the AI.
class CountingCtrl : public InputCtrl {
 public:
  explicit CountingCtrl(int kind) : InputCtrl(kind) {}
  void DecideCreature(CreatureObj*, float) override { ++decided; }
  void SuperviseCreature(CreatureObj*, float) override { ++supervised; }
  void TickCreature(CreatureObj*, float) override { ++ticked; }
  int decided = 0, supervised = 0, ticked = 0;
};

class InputCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    world().ResetElementGrid(8, 8);
    world().ActivateAllCells();
    game.AddGameTime(10.0f);
  }
  void TearDown() override { g_LogTimeSuffix = true; }

  WorldCtrl& world() { return game.GetWorld(); }
  CreatureObj* AddCreature(float x, float y, const char* strategy = "") {
    CreatureObj* c = NewCreature(x, y, -2);  // of no party
    c->strategyName = strategy;
    world().AddObj(c, 0, false);
    return c;
  }
  KI_Strategy* AddStrategy(const char* name, const char* mobScript = "", float interval = 1.0f) {
    KI_Strategy* s = world().strategyEntries.Insert(name);
    s->name = name;
    s->MobScript = mobScript;
    s->MobScriptInterval = interval;
    return s;
  }
  struct Rats {
    CreatureObj *hero, *guard, *a, *b;
  };
  // Under ai, in this world: rats a at (100, 100) and b at (200, 100) of the strategy "Rat",
  // and the hero and the guard they may fight.
  Rats AddRats(InputCtrl& ai) {
    AddStrategy("Rat");
    ai.SetWorld(&world());
    Rats r{AddCreature(500, 500), AddCreature(600, 500), AddCreature(100, 100, "Rat"), AddCreature(200, 100, "Rat")};
    ai.AddElement(r.a);
    ai.AddElement(r.b);
    return r;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  TestGame game;
};

TEST_F(InputCtrlTest, ElementsKeepTheirControllerAndIndex) {
  InputCtrl a(3), b(3);
  a.SetWorld(&world());
  CreatureObj* orc = AddCreature(100, 100);
  WorldElem* box = new WorldElem();
  world().AddObj(box, 0, false);

  EXPECT_EQ(a.AddElement(orc), 0);
  EXPECT_EQ(a.AddElement(box), 1);
  EXPECT_EQ(orc->controller, &a);
  EXPECT_EQ(box->controllerIndex, 1);
  // With noDuplicate an element already held keeps its slot.
  EXPECT_EQ(a.AddElement(orc, true), 0);
  EXPECT_EQ(a.GetElementCount(), 2);
  EXPECT_EQ(a.FindElement(box), 1);

  // Another controller takes it away from the first.
  EXPECT_EQ(b.AddElement(orc), 0);
  EXPECT_EQ(orc->controller, &b);
  EXPECT_FALSE(a.HasElement(0));
  EXPECT_EQ(a.FindElement(orc), -1);

  // Main element: only a used slot, and only a creature is the main creature.
  a.SetMainElement(0);
  EXPECT_EQ(a.mainIndex, -1);
  a.SetMainElement(1);
  EXPECT_EQ(a.mainIndex, 1);
  EXPECT_EQ(a.GetMainCreature(), nullptr);
  EXPECT_EQ(a.mainIndex, 1);
  b.SetMainElement(0);
  EXPECT_EQ(b.GetMainCreature(), orc);

  // An element that dies leaves an empty pointer; asking for the main creature then resets
  // the main index.
  delete box;
  EXPECT_FALSE(a.HasElement(1));
  EXPECT_EQ(a.GetElementCount(), 1);
  EXPECT_EQ(a.GetMainCreature(), nullptr);
  EXPECT_EQ(a.mainIndex, -1);
  a.RemoveElementAt(1);
  EXPECT_EQ(a.GetElementCount(), 0);

  // Bad and empty slots are ignored.
  a.RemoveElementAt(-1);
  a.RemoveElementAt(7);
  a.RemoveElementAt(0);
  EXPECT_EQ(a.GetMob(0), nullptr);

  // Reset lets every element go and keeps kind and world.
  b.disableCount = 2;
  b.totalTime = 3.0;
  b.Reset();
  EXPECT_EQ(orc->controller, nullptr);
  EXPECT_EQ(orc->controllerIndex, -1);
  EXPECT_EQ(b.GetElementCount(), 0);
  EXPECT_EQ(b.mainIndex, -1);
  EXPECT_EQ(b.disableCount, 0);
  EXPECT_EQ(b.totalTime, 0.0);
  EXPECT_EQ(b.GetKind(), 3);
  EXPECT_EQ(a.world, &world());
}

TEST_F(InputCtrlTest, EnableWithoutDisableOnlyLogs) {
  InputCtrl ai(3);
  ai.SetWorld(&world());
  ai.Enable();
  EXPECT_EQ(ai.disableCount, 0);
  EXPECT_FALSE(ai.IsDisabled());
  EXPECT_EQ(Count(ReadWholeFile("logfile.txt"), "InputCtrl::Enable() without prior Disable()"), 1);

  ai.Disable(false);
  ai.Disable(true);
  EXPECT_EQ(ai.disableCount, 2);
  ai.Enable();
  EXPECT_TRUE(ai.IsDisabled());
  ai.Enable();
  EXPECT_FALSE(ai.IsDisabled());

  // The game's AI hold disables an AI controller unless the hold is ignored; a player
  // controller never.
  game.aiHold = true;
  EXPECT_TRUE(ai.IsDisabled(false));
  EXPECT_FALSE(ai.IsDisabled(true));
  InputCtrl player(1);
  player.SetWorld(&world());
  EXPECT_FALSE(player.IsDisabled(false));
}

// One AI step per case: which creatures decide, which only have their action supervised, and
// that every creature in an active cell is ticked.
TEST_F(InputCtrlTest, TheAIPassDecidesSupervisesAndTicks) {
  struct Case {
    const char* name;
    bool disabled, hold, multiplayer;
    float dt;
    int decided, supervised, ticked;
  };
  const Case cases[] = {
      {"normal", false, false, false, 0.1f, 2, 0, 2},
      {"disabled", true, false, false, 0.1f, 0, 2, 2},
      {"AI hold", false, true, false, 0.1f, 0, 2, 2},
      {"no time", false, false, false, 0.0f, 0, 0, 2},
      {"multiplayer", false, false, true, 0.1f, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingCtrl ai(3);
    ai.SetWorld(&world());
    ai.AddElement(AddCreature(100, 100));
    ai.AddElement(AddCreature(200, 100));
    auto* box = new WorldElem();
    world().AddObj(box, 0, false);
    ai.AddElement(box);  // not a creature: skipped
    if (c.disabled) ai.Disable(false);
    game.aiHold = c.hold;
    game.multiplayer = c.multiplayer;
    ai.UpdateAI(c.dt);
    EXPECT_EQ(ai.decided, c.decided);
    EXPECT_EQ(ai.supervised, c.supervised);
    EXPECT_EQ(ai.ticked, c.ticked);
    EXPECT_EQ(ai.frameCounter, 1);
    game.aiHold = game.multiplayer = false;
  }
}

TEST_F(InputCtrlTest, OnlyCreaturesInActiveCellsAreProcessed) {
  CountingCtrl ai(3);
  ai.SetWorld(&world());
  CreatureObj* near = AddCreature(100, 100);
  CreatureObj* far = AddCreature(7 * 512 + 100, 7 * 512 + 100);
  ai.AddElement(near);
  ai.AddElement(far);
  // An active radius of 0: only the cell of (100, 100).
  world().tileW = 0.0f;
  world().SetActiveArea(100, 100);
  ai.UpdateAI(0.1f);
  EXPECT_EQ(ai.decided, 1);
  EXPECT_EQ(ai.ticked, 1);
}

TEST_F(InputCtrlTest, ACreatureWithAnObjectScriptWaitsOneStepBeforeDeciding) {
  CountingCtrl ai(3);
  ai.SetWorld(&world());
  CreatureObj* scripted = AddCreature(100, 100);
  scripted->onAction = "OnAction.txt";
  CreatureObj* plain = AddCreature(200, 100);
  ai.AddElement(scripted);
  ai.AddElement(plain);
  ai.UpdateAI(0.1f);  // the creation step
  EXPECT_EQ(ai.decided, 1);
  EXPECT_EQ(ai.supervised, 1);
  game.AddGameTime(0.1f);
  ai.UpdateAI(0.1f);
  EXPECT_EQ(ai.decided, 3);
  EXPECT_EQ(ai.supervised, 1);
}

TEST_F(InputCtrlTest, UpdateByKindAndGame) {
  CountingCtrl ai(3), player(1);
  ai.SetWorld(&world());
  player.SetWorld(&world());
  ai.AddElement(AddCreature(100, 100));
  CreatureObj* hero = AddCreature(300, 100);
  player.SetMainElement(player.AddElement(hero));
  CreatureObj* remote = AddCreature(400, 100);
  player.AddElement(remote);

  ai.Update(0.25f);
  player.Update(0.25f);
  EXPECT_EQ(ai.totalTime, 0.25);
  EXPECT_EQ(ai.decided, 1);
  EXPECT_EQ(ai.ticked, 1);
  EXPECT_EQ(player.ticked, 1);  // the main creature only
  EXPECT_EQ(player.decided, 0);

  // A multiplayer client: the AI controller neither decides nor ticks; the player's goes on.
  game.multiplayer = true;
  ai.Update(0.25f);
  player.Update(0.25f);
  EXPECT_EQ(ai.ticked, 1);
  EXPECT_EQ(ai.frameCounter, 1);
  EXPECT_EQ(player.ticked, 2);

  // The dedicated server ticks every player creature in turn.
  game.server = true;
  player.Update(0.25f);
  EXPECT_EQ(player.ticked, 4);
}

TEST_F(InputCtrlTest, TheLastPositionIsTakenEveryHalfSecondOfActionTime) {
  struct Case {
    float timeInAction, dt;
    bool snapshot;
  };
  const Case cases[] = {{0.4f, 0.2f, true}, {0.1f, 0.2f, false}, {0.9f, 0.05f, false}, {0.95f, 0.1f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeInAction);
    CountingCtrl ai(3);
    ai.SetWorld(&world());
    CreatureObj* orc = AddCreature(120, 130);
    orc->timeInAction = c.timeInAction;
    ai.AddElement(orc);
    ai.UpdateAI(c.dt);
    EXPECT_EQ(ai.halfSecondTick, c.snapshot ? 1 : 0);
    EXPECT_EQ(orc->lastPosition[0], c.snapshot ? 120.0f : 0.0f);
    EXPECT_EQ(orc->lastPosition[1], c.snapshot ? 130.0f : 0.0f);
  }
}

TEST_F(InputCtrlTest, MobsAreKeyedByNameAndEnemy) {
  InputCtrl ai(3);
  auto [hero, guard, a, b] = AddRats(ai);

  // No enemy: no mob.
  a->JoinMob(&ai);
  EXPECT_EQ(a->mob.Get(), nullptr);

  a->lastEnemy = hero;
  b->lastEnemy = guard;
  a->JoinMob(&ai);
  b->JoinMob(&ai);
  ASSERT_NE(a->mob.Get(), nullptr);
  ASSERT_NE(b->mob.Get(), nullptr);
  EXPECT_NE(a->mob.Get(), b->mob.Get());
  EXPECT_EQ(ai.mobs.GetCount(), 2);
  EXPECT_EQ(ai.GetMob(a->mob->index), a->mob.Get());

  // Joining again changes nothing; the name is compared without case.
  MobData* first = a->mob.Get();
  a->strategyName = "RAT";
  a->JoinMob(&ai);
  EXPECT_EQ(a->mob.Get(), first);
  EXPECT_EQ(first->members.GetCount(), 1);

  // Switching to the other's enemy joins the other's mob.
  a->lastEnemy = guard;
  a->JoinMob(&ai);
  EXPECT_EQ(a->mob.Get(), b->mob.Get());
  EXPECT_EQ(b->mob->members.GetCount(), 2);
  EXPECT_EQ(first->members.GetCount(), 0);

  // The emptied mob goes at the next update; nothing happens without time.
  ai.UpdateMobs(0.0f);
  EXPECT_EQ(ai.mobs.GetCount(), 2);
  ai.UpdateMobs(0.1f);
  EXPECT_EQ(ai.mobs.GetCount(), 1);

  // Leaving the controller leaves the mob.
  ai.RemoveElementAt(a->controllerIndex);
  EXPECT_EQ(a->mob.Get(), nullptr);
  EXPECT_EQ(b->mob->members.GetCount(), 1);
}

TEST_F(InputCtrlTest, MobsEndWithTheirLastMemberOrTheirEnemy) {
  InputCtrl ai(3);
  auto [hero, guard, a, b] = AddRats(ai);
  a->lastEnemy = hero;
  b->lastEnemy = guard;
  a->JoinMob(&ai);
  b->JoinMob(&ai);
  ASSERT_EQ(ai.mobs.GetCount(), 2);

  world().DelObj(a->objectId, false);  // the last member dies
  world().DelObj(guard->objectId, false);  // the other mob's enemy dies
  ai.UpdateMobs(0.1f);
  EXPECT_EQ(ai.mobs.GetCount(), 0);
  EXPECT_EQ(b->mob.Get(), nullptr);
}

// Removing a creature that already left its mob is a warning, not an error.
TEST_F(InputCtrlTest, RemovingACreatureTwiceFromAMobOnlyWarns) {
  AddStrategy("Rat");
  InputCtrl ai(3);
  ai.SetWorld(&world());
  CreatureObj* hero = AddCreature(500, 500);
  CreatureObj* a = AddCreature(100, 100, "Rat");
  a->lastEnemy = hero;
  MobData* mob = ai.FindOrCreateMob("Rat", hero);
  mob->AddCreature(a);
  mob->AddCreature(a);
  EXPECT_EQ(mob->members.GetCount(), 1);
  mob->RemoveCreature(a);
  EXPECT_NO_THROW(mob->RemoveCreature(a));
  EXPECT_EQ(mob->members.GetCount(), 0);
  EXPECT_EQ(a->mob.Get(), nullptr);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Can not delete object nr: -1"), std::string::npos);
}

TEST_F(InputCtrlTest, AnUnknownStrategyIsAnErrorOfTheGame) {
  InputCtrl ai(3);
  ai.SetWorld(&world());
  CreatureObj* hero = AddCreature(500, 500);
  try {
    ai.FindOrCreateMob("Ghoul", hero);
    FAIL() << "no error";
  } catch (const ErrorMsg& error) {
    EXPECT_EQ(std::string(error.message), "Strategy entry 'Ghoul' not found");
  }
  // The mob without a strategy goes at the next update.
  ASSERT_EQ(ai.mobs.GetCount(), 1);
  ai.UpdateMobs(0.1f);
  EXPECT_EQ(ai.mobs.GetCount(), 0);
}

TEST_F(InputCtrlTest, MobScriptTimersAndTheObjectVariables) {
  AddStrategy("Boss", "BossRoar", 1.0f);
  AddStrategy("Quiet", "", 1.0f);
  InputCtrl ai(3);
  ai.SetWorld(&world());
  CreatureObj* hero = AddCreature(500, 500);
  CreatureObj* boss = AddCreature(100, 100, "Boss");
  CreatureObj* rat = AddCreature(150, 100, "Quiet");
  ai.AddElement(boss);
  ai.AddElement(rat);
  boss->lastEnemy = hero;
  rat->lastEnemy = hero;
  game.scriptObjects[0] = 77;
  boss->JoinMob(&ai);
  rat->JoinMob(&ai);
  MobData* loud = boss->mob.Get();
  MobData* quiet = rat->mob.Get();
  ASSERT_NE(loud, nullptr);
  ASSERT_NE(quiet, nullptr);
  EXPECT_FLOAT_EQ(loud->scriptTimer, 1.0f);
  // The object variables are back after the script ran.
  EXPECT_EQ(game.scriptObjects[0], 77);
  EXPECT_EQ(game.m_SaveObjScriptVariablesCount, 0);

  ai.UpdateMobs(0.4f);
  EXPECT_FLOAT_EQ(loud->scriptTimer, 0.6f);
  EXPECT_FLOAT_EQ(quiet->scriptTimer, 1.0f);  // no mob script: the timer stands
  ai.UpdateMobs(0.7f);
  EXPECT_FLOAT_EQ(loud->scriptTimer, 1.0f);  // ran and started again

  // A mob script inside a running object-variable save is the nesting error.
  game.m_SaveObjScriptVariablesCount = 1;
  try {
    ai.CallMobScript(loud);
    FAIL() << "no error";
  } catch (const ErrorMsg& error) {
    EXPECT_EQ(std::string(error.message), "internal error: m_SaveObjScriptVariablesCount != 0");
  }
}

TEST_F(InputCtrlTest, ParseKeyBindingKeepsTheFirstKeyOfAHalfKnownPair) {
  InitializeKeyNames();
  VirtualKey key;
  EXPECT_FALSE(InputCtrl::ParseKeyBinding(key, "I NoSuchKey"));
  EXPECT_EQ(key.firstDevice, 1);
  EXPECT_EQ(key.firstCode, 23);
  EXPECT_EQ(key.secondDevice, 0);

  VirtualKey both;
  EXPECT_TRUE(InputCtrl::ParseKeyBinding(both, "LControl Mouse1"));
  EXPECT_EQ(both.firstCode, 29);
  EXPECT_EQ(both.secondDevice, 2);
  EXPECT_EQ(both.secondCode, 1);

  // Without input devices no key is down or pressed.
  InputCtrl player(1);
  player.SetWorld(&world());
  EXPECT_FALSE(player.IsKeyDown(both, false));
  EXPECT_FALSE(player.WasKeyPressed(both));
  EXPECT_FALSE(player.IsKeyPressed(both, true, true));
}

}  // namespace

// On the dedicated server a creature out of every player's range decides in one frame of four
// (staggered by its id) with the time gathered since, its half-second snapshot waiting for that
// frame; a creature near a player decides in every frame; elsewhere nothing is deferred.
TEST_F(InputCtrlTest, OnTheServerACreatureFarFromEveryPlayerDecidesInEveryFourthFrame) {
  class TimingCtrl : public CountingCtrl {
   public:
    TimingCtrl() : CountingCtrl(3) {}
    void DecideCreature(CreatureObj* creature, float dt) override {
      ++decided;
      (creature == far ? farTime : nearTime) += dt;
      (creature == far ? farDecisions : nearDecisions) += 1;
    }
    CreatureObj* far = nullptr;
    float farTime = 0.0f, nearTime = 0.0f;
    int farDecisions = 0, nearDecisions = 0;
  };
  for (const bool server : {true, false}) {
    SCOPED_TRACE(server ? "server" : "single player");
    game.server = server;
    TimingCtrl ai;
    ai.SetWorld(&world());
    CreatureObj* near = AddCreature(110, 100);
    ai.far = AddCreature(480, 480);
    ai.far->timeInAction = 0.45f;  // its half second falls in the first frame
    ai.AddElement(near);
    ai.AddElement(ai.far);
    // The one player's character stands at (100, 100); both creatures are in its active cell.
    world().ClearActiveCells();
    world().AddActiveArea(100, 100);
    ASSERT_TRUE(world().IsInActiveCell(ai.far));
    ASSERT_EQ(world().GetActiveAreaCentres().size(), 1u);
    ai.far->objectId = 1;  // it decides when frameCounter + 1 is a multiple of 4: frames 3 and 7
    for (int frame = 0; frame < 8; ++frame) {
      ai.UpdateAI(0.1f);
      if (!server) continue;
      if (frame == 2) {
        EXPECT_EQ(ai.far->lastPosition[0], 0.0f) << "the snapshot waits for the decision";
        EXPECT_EQ(ai.far->deferredHalfSecondTick, 1);
        EXPECT_NEAR(ai.far->deferredDecisionTime, 0.3f, 1e-6f);
      }
      if (frame == 3) {
        EXPECT_EQ(ai.far->lastPosition[0], 480.0f);
        EXPECT_EQ(ai.far->deferredHalfSecondTick, 0);
      }
    }
    EXPECT_EQ(ai.nearDecisions, 8);
    EXPECT_FLOAT_EQ(ai.nearTime, 0.8f);
    EXPECT_EQ(ai.ticked, 16);
    if (server) {
      EXPECT_EQ(ai.farDecisions, 2);
      EXPECT_NEAR(ai.farTime, 0.8f, 1e-5f);  // frames 0-3, then 4-7
      EXPECT_EQ(ai.far->deferredDecisionTime, 0.0f);
    } else {
      EXPECT_EQ(ai.farDecisions, 8);
      EXPECT_FLOAT_EQ(ai.farTime, 0.8f);
    }
  }
  game.server = false;
}
