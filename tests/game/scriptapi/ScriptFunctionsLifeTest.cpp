// The script functions of creature life, as scripts call them: death and its tests, revival,
// health and mana with their timed refills, immortality, influences, experience and levels,
// attribute functions, the scripted shot and its notice; the refused calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScriptFunctionsFixture.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/CreatureRecords.h"
#include "world/objects/ItemObj.h"

namespace {

class CreatureLifeTest : public ScriptFunctionsTest {
 protected:
  void SetUp() override {
    ScriptFunctionsTest::SetUp();
    rat = Add(new CreatureObj(), 300.0f, 100.0f);
    wolf = Add(new CreatureObj(), 400.0f, 100.0f);
    chest = Add(new ItemObj(), 600.0f, 600.0f);
  }

  CreatureObj *rat = nullptr, *wolf = nullptr;
  ItemObj* chest = nullptr;
};

TEST_F(CreatureLifeTest, QueriesTellDeathInfluencesAndFunctionValues) {
  const std::string r = Id(rat), c = Id(chest);
  wolf->dead = 2;
  CreatureInfluenceRequest stun;
  stun.kind = kInfluenceStun;
  stun.data = CreatureInfluenceData(1.0f, 5.0f, nullptr, 0);
  rat->AddInfluence(stun);
  struct Case {
    std::string code;
    int type;
    double value;
  } cases[] = {
      {"IsDead(" + r + ")", kScriptInt, 0},
      {"IsDead(" + Id(wolf) + ")", kScriptInt, 2},
      {"IsDead(" + c + ")", kScriptInt, 0},
      // No main character: 0, whatever the arguments.
      {"IsMCDead(1, 'a')", kScriptInt, 0},
      {"IsInfluenced(" + r + ", 'STUN')", kScriptInt, 1},
      {"IsInfluenced(" + r + ", 'freeze', 0)", kScriptInt, 0},
      // An unknown function with two arguments gives 0 without a report.
      {"TransformByFunction(3, 'NoSuchFunction')", kScriptFloat, 0},
      // An attribute function the creature does not have leaves the value.
      {"TransformByFunction(" + r + ", 'NoSuchFunction', 7.5, 1)", kScriptFloat, 7.5},
  };
  for (const Case& k : cases) {
    ResetLog();
    const ScriptArgument result = Run("return " + k.code + ";");
    EXPECT_EQ(result.type, k.type) << k.code;
    EXPECT_DOUBLE_EQ(k.type == kScriptInt ? result.intValue : result.floatValue, k.value) << k.code;
    EXPECT_FALSE(LogHas("Script '")) << k.code << "\n" << Log();
  }
}

TEST_F(CreatureLifeTest, SettersChangeLifeAndAttributesAndRelayByTheirRows) {
  const std::string r = Id(rat), w = Id(wolf);
  rat->maxHealth = 80.0f;
  rat->maxMana = 40.0f;
  ExpectEffects({
      {"SetHealth(" + r + ", 30, 1)", [&] { return rat->health == 30.0f; }, ""},
      {"RefillHealth(" + r + ")", [&] { return rat->health == 80.0f; }, "RefillHealth/1/" + r + "/1/1"},
      {"SetMana(" + r + ", 12)", [&] { return rat->mana == 12.0f; }, ""},
      {"RefillMana(" + r + ")", [&] { return rat->mana == 40.0f; }, "RefillMana/1/" + r + "/1/1"},
      {"RefillHealth(" + r + ", 20, 4)", [&] { return rat->healthRefillLeft == 20.0f && rat->healthRefillRate == 5.0f; },
       "RefillHealth/3/" + r + "/1/1"},
      // With add rate the rates add up.
      {"RefillHealth(" + r + ", 10, 2, 1)", [&] { return rat->healthRefillLeft == 30.0f && rat->healthRefillRate == 10.0f; },
       "RefillHealth/4/" + r + "/1/1"},
      {"RefillMana(" + r + ", 10, 5)", [&] { return rat->manaRefillLeft == 10.0f && rat->manaRefillRate == 2.0f; },
       "RefillMana/3/" + r + "/1/1"},
      // Ten pending at rate 2, ten more over five seconds: both end together, rate 1.
      {"RefillMana(" + r + ", 10, 5, 'ignored')", [&] { return rat->manaRefillLeft == 20.0f && rat->manaRefillRate == 1.0f; },
       "RefillMana/4/" + r + "/1/1"},
      {"SetReceiveDamage(" + r + ", 0, 1)", [&] { return rat->receiveDamage == 0; }, ""},
      {"SetImmunity(" + r + ", 6)", [&] { return rat->immunity == 6; }, ""},
      {"SetExperience(" + r + ", 250)", [&] { return rat->experience == 250.0f; }, ""},
      {"SetCharacterLevel(" + r + ", 0)", [&] { return rat->experience == 0.0f; }, ""},
      {"SetExperienceGain(" + r + ", 8)", [&] { return rat->expKill.value == 8.0f && rat->expDamage.value == 0.1f; }, ""},
      {"SetExperienceGain(" + r + ", 8, 40)", [&] { return rat->expDamage.value == 0.5f; }, ""},
      {"SetXPReceiver(" + r + ", " + w + ")", [&] { return rat->experienceReceiver.Get() == wolf; }, ""},
      {"SetXPReceiver(" + r + ", -1)", [&] { return rat->experienceReceiver.Get() == nullptr; }, ""},
      {"SetMonsterLevel(3, 7)", [&] { return world->monsterLevelMin == 3 && world->monsterLevelMax == 7; },
       "SetMonsterLevel/2/-1/1/1"},
      {"RemoveInfluence(" + r + ", 'stun')", [&] { return !rat->IsInfluenced(kInfluenceStun, nullptr, false); }, ""},
      {"SetImmortal(" + r + ", 1)", [&] { return rat->immortal == 1; }, "SetImmortal/2/" + r + "/1/1"},
      {"SetHealth(" + r + ", 0)", [&] { return rat->health == 0.0f && !rat->IsDead(); }, ""},
      // Mortal again at health 0: it is killed at once (the death itself is the kill event's).
      {"SetImmortal(" + r + ", 0)",
       [&] {
         world->ProcessWorldEventQueue();
         return rat->IsDead();
       },
       "SetImmortal/2/" + r + "/1/1"},
      // Already mortal: nothing more happens.
      {"SetImmortal(" + w + ", 0)", [&] { return wolf->immortal == 0; }, "SetImmortal/2/" + w + "/1/1"},
      // State 2 settles a creature that is dead already.
      {"SetIsDead(" + r + ", 2)", [&] { return rat->dead == 2; }, "SetIsDead/2/" + r + "/1/1"},
      // Any other state makes a living creature die.
      {"SetIsDead(" + w + ", 0, 'ignored')", [&] { return wolf->dead == 1; }, "SetIsDead/3/" + w + "/1/1"},
      {"SetIsDead(" + Id(chest) + ")", [&] { return true; }, ""},
  });
}

// A creature without health points gives no experience per point of damage (and no
// division by its zero maximum).
TEST_F(CreatureLifeTest, ExperienceGainOfACreatureWithoutHealthPoints) {
  wolf->maxHealth = 0.0f;
  Run("SetExperienceGain(" + Id(wolf) + ", 8, 40);");
  EXPECT_FLOAT_EQ(wolf->expKill.value, 8.0f);
  EXPECT_EQ(wolf->expDamage.value, 0.0f);
}

TEST_F(CreatureLifeTest, KillAndReviveTakeACreatureOutOfLifeAndBack) {
  const std::string r = Id(rat);
  rat->maxHealth = 60.0f;
  Run("Kill(" + r + ", " + Id(wolf) + ");");
  world->ProcessWorldEventQueue();
  EXPECT_TRUE(rat->IsDead());
  EXPECT_TRUE(ctrl->relayed.empty());  // a kill in this process is not relayed
  Run("Revive(" + r + ");");
  EXPECT_FALSE(rat->IsDead());
  EXPECT_FLOAT_EQ(rat->health, 60.0f);
  EXPECT_EQ(ctrl->relayed, std::vector<std::string>{"Revive/1/-1/1/1"});
  // No argument: element 0, the rat here.
  ASSERT_EQ(rat->objectId, 0);
  Run("Kill();");
  world->ProcessWorldEventQueue();
  EXPECT_TRUE(rat->IsDead());
  ResetLog();
  Run("Kill(" + Id(chest) + ");");
  EXPECT_TRUE(LogHas("Warning:GameCtrl: Can not kill none creature")) << Log();
  ResetLog();
  Run("Revive(" + Id(chest) + "); LogToFile('after');");
  EXPECT_TRUE(LogHas("Can not revive none creature")) << Log();
  EXPECT_FALSE(LogHas("Script:after")) << "the error ends the script\n" << Log();
}

TEST_F(CreatureLifeTest, ShootFiresTheActionsFirstShotAndTellsOfIt) {
  ActionEntry* empty = world->actionEntries.Insert("Wave");
  empty->name = "Wave";
  ActionEntry* bolt = world->actionEntries.Insert("Bolt");
  bolt->name = "Bolt";
  bolt->shots.GetSlot(bolt->shots.Add())->owner = bolt;
  const std::string r = Id(rat), c = Id(chest);
  EXPECT_EQ(Run("return Shoot(" + r + ", 'Wave', 0, 0);").intValue, 0);
  EXPECT_TRUE(ctrl->shots.empty());
  // A creature's shot reaches the clients through the controller's shot notice.
  EXPECT_EQ(Run("return Shoot(" + r + ", 'Bolt', 500, 100, 'ignored');").intValue, 1);
  EXPECT_EQ(ctrl->shots, std::vector<int>{rat->objectId});
  EXPECT_TRUE(ctrl->relayed.empty());
  // Another shooter's shot is relayed.
  EXPECT_EQ(Run("return Shoot(" + c + ", 'Bolt', 500, 100);").intValue, 1);
  EXPECT_EQ(ctrl->relayed, std::vector<std::string>{"Shoot/4/" + c + "/0/0"});
  ResetLog();
  Run("Shoot(" + r + ", 'Missing', 1, 2); LogToFile('after');");
  EXPECT_TRUE(LogHas("Action entry 'Missing' not found")) << Log();
  EXPECT_FALSE(LogHas("Script:after")) << "the error ends the script\n" << Log();
}

TEST_F(CreatureLifeTest, BadCallsAndIdsThatNameNothingAreReported) {
  const std::string r = Id(rat), c = Id(chest);
  const std::vector<RefusedCall> refused = {
      {"Kill(1, 2, 3);", "Invalid arguments in function Kill"},
      {"RefillHealth(" + r + ", 10);", "Invalid arguments in function RefillHealth"},
      {"RefillMana();", "Invalid arguments in function RefillMana"},
      {"SetImmunity(" + r + ", 1, 2);", "Invalid arguments in function SetImmunity"},
      {"Shoot(" + r + ", 3, 1, 2);", "Invalid arguments in function Shoot"},
      {"SetMonsterLevel(1);", "Invalid arguments in function SetMonsterLevel"},
      {"IsDead(999);", "Invalid object: 999"},
      {"Kill(999);", "Invalid object: 999"},
      {"SetHealth(" + c + ", 5);", "Warning:GameCtrl: Can not set health points of none creature"},
      {"SetMana(" + c + ", 5);", "Warning:GameCtrl: Can not set mana of none creature"},
      {"RefillHealth(" + c + ");", "Warning:GameCtrl: No creature specified in function RefillHealth"},
      {"SetImmortal(" + c + ", 1);", "Warning:GameCtrl: Can not set health points of none creature"},
      {"RemoveInfluence(" + c + ", 'stun');", "Warning:GameCtrl: Can not remove influence of none creature"},
      {"RemoveInfluence(" + r + ", 'sneeze');", "Invalid influence type 'sneeze' in function RemoveInfluence"},
  };
  ExpectRefused(refused);
  EXPECT_FALSE(rat->IsDead());
}

}  // namespace
