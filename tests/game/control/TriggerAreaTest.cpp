// The cellar's trap on the demo data: a trigger area read from its configuration entry, that
// runs its script and hurts the hero who steps in, within its count and cooldown; the hurt
// arrives through the damage event of the next event walk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "NewGameTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/EventObj.h"

namespace {

class CellarCtrl : public NewGameCtrl {
 public:
  void Advance(double seconds) { gameClock += seconds; }
};

// Each test plays a new game in the cellar: its hero and its trap.
class TriggerAreaTest : public NewGameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(NewGameTest::SetUp());
    game = std::make_unique<CellarCtrl>();
    hero = game->StartNewGame("levels\\cellar\\cellar.cfg");
    ASSERT_NE(hero, nullptr);
    trap = dynamic_cast<EventObj*>(game->GetWorld().FindObjByName("Trap", nullptr));
    ASSERT_NE(trap, nullptr);
  }
  void TearDown() override {
    game.reset();
    NewGameTest::TearDown();
  }

  std::unique_ptr<CellarCtrl> game;
  CreatureObj* hero = nullptr;
  EventObj* trap = nullptr;
  // The damage events waiting in the queue, and their amounts.
  static int QueuedDamage(WorldCtrl& world, float* amount = nullptr) {
    int n = 0;
    for (int i = 0; i < world.worldEvents.GetCount(); ++i) {
      const WorldEvent& e = *world.worldEvents.GetAt(i);
      if (e.type != WorldEvent::kDamage) continue;
      ++n;
      if (amount) std::memcpy(amount, e.data + 36, 4);
    }
    return n;
  }
};

TEST_F(TriggerAreaTest, TheCellarTrapFiresByItsCountAndCooldownAndHurtsOnEntry) {
  CellarCtrl& ctrl = *game;
  WorldCtrl& world = ctrl.GetWorld();
  EXPECT_EQ(trap->eventKind, EventObj::kScriptTrigger);
  EXPECT_EQ(trap->remainingActivations, 3);
  EXPECT_EQ(trap->activationTime, 5.0f);
  EXPECT_EQ(trap->damageEnter, 10.0f);
  EXPECT_EQ(trap->effBy, 1) << "players only";
  // The start position is a kind-3 event.
  ASSERT_NE(ctrl.GetStartPosition(), nullptr);
  EXPECT_EQ(dynamic_cast<EventObj*>(ctrl.GetStartPosition())->eventKind, EventObj::kStartPosition);
  // The runs and hurts are counted in obj (the game's own variables belong to its script host).
  trap->onActivate = "obj[200] = obj[200] + 1;";
  hero->onDamage = "obj[201] = obj[201] + 1;";
  world.SetScriptObject(200, 0);
  world.SetScriptObject(201, 0);
  world.ClearWorldEvents();

  const Vec2 outside{300.0f, 500.0f}, inside{400.0f, 500.0f};
  auto walkIn = [&]() {
    hero->SetPos(outside.x, outside.y);
    Vec2 out;
    world.MoveStep(nullptr, hero, out, 0.1f, 1, 0, outside.x, outside.y, inside.x, inside.y, world.GetGameTime());
    hero->SetPos(out.x, out.y);
    world.ProcessWorldEventQueue();
  };
  auto runs = [&]() { return world.GetScriptObject(200); };
  auto hurts = [&]() { return world.GetScriptObject(201); };
  walkIn();
  EXPECT_EQ(runs(), 1) << ReadWholeFile("logfile.txt");
  EXPECT_EQ(ctrl.activatorId, hero->objectId);
  EXPECT_EQ(ctrl.activationKind, 1);
  EXPECT_EQ(hurts(), 1) << "hurt once on entry";
  // Within the cooldown nothing happens; after it the trap fires again, three times in all.
  ctrl.Advance(2.0);
  walkIn();
  EXPECT_EQ(runs(), 1);
  for (int i = 0; i < 4; ++i) {
    ctrl.Advance(6.0);
    walkIn();
  }
  EXPECT_EQ(runs(), 3);
  EXPECT_EQ(hurts(), 3);
  EXPECT_EQ(trap->remainingActivations, 0);

  // A direct activation runs the script but never hurts.
  trap->remainingActivations = 1;
  ctrl.Advance(6.0);
  trap->Activate(hero, -1, world.GetGameTime());
  EXPECT_EQ(QueuedDamage(world), 0);
  world.ProcessWorldEventQueue();
  EXPECT_EQ(runs(), 4);
  EXPECT_EQ(hurts(), 3);
}

TEST_F(TriggerAreaTest, EntryDamageIsQueuedAndDroppedWhenItsTargetIsGone) {
  CellarCtrl& ctrl = *game;
  WorldCtrl& world = ctrl.GetWorld();
  world.ClearWorldEvents();
  CreatureObj* rat = dynamic_cast<CreatureObj*>(world.FindObjByName("Rat", nullptr));
  ASSERT_NE(rat, nullptr);
  rat->onDamage = "obj[202] = 1;";
  world.SetScriptObject(202, 0);
  trap->Activate(rat, 1, world.GetGameTime());
  float amount = 0.0f;
  EXPECT_EQ(QueuedDamage(world, &amount), 1);
  EXPECT_EQ(amount, 10.0f);
  world.DelObj(rat->objectId, true);
  world.ProcessWorldEventQueue();
  EXPECT_EQ(world.GetScriptObject(202), 0);
  EXPECT_EQ(QueuedDamage(world), 0);
  // A damage event of the wrong size is refused with a warning.
  char junk[7] = {};
  world.AddEvent(WorldEvent(WorldEvent::kDamage, junk, 7));
  world.ProcessWorldEventQueue();
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Invalid damage event of 7 bytes"), std::string::npos);
}

}  // namespace
