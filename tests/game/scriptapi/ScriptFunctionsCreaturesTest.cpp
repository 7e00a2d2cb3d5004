// The script functions that read and steer creatures, called by scripts on a small world:
// AI targets, strategy, enemy and mob values, life and combat values, experience, damage and
// influences, animation values and meshes; what other elements give, and the refused calls.
#include <gtest/gtest.h>

#include "ScriptFamilyTest.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/InputCtrl.h"
#include "world/creatures/MobData.h"
#include "world/objects/ItemObj.h"

namespace {

// Builds a small world by hand, runs script calls that read and steer creatures in it, and checks
// the value returned, the message logged and the fields changed. SetUp gives the orc a distinct
// value for nearly everything the getters read, with the hero as its target and last enemy; the
// wolf has an action with a place but no target, and the chest stands for elements that are no
// creatures. Scripts name elements as $orc or $hero, which become object ids before the run. The
// tables expect SetUp's numbers, so a value changed there must be changed in the tests too.
class ScriptFunctionsCreaturesTest : public ScriptFamilyTest {
 protected:
  void SetUp() override {
    // Must come first: the lines below already use the world and the controller.
    ScriptFamilyTest::SetUp();
    hero = Add("hero", new CreatureObj(), 100.0f, 100.0f);
    hero->party = 1;
    orc = Add("orc", new CreatureObj(), 200.0f, 100.0f);
    orc->party = 2;
    orc->health = 40.0f;
    orc->mana = 12.5f;
    // The fraction is deliberate: GetExperience must cut 33.7 to 33, not round it to 34, while
    // AddExperience of 10 must leave 43.7 in the field.
    orc->experience = 33.7f;
    orc->immortal = 1;
    orc->combatMode = 3;
    orc->isFlying = 1;
    // The index counts from 0 and scripts see one more: 2 here reads as 3, the hero's 0 as 1, and
    // the chest gives 0.
    orc->dieCycleIndex = 2;
    orc->aniCycleTimes[0] = 0.5f;
    orc->aniCycleTimes[1] = 1.25f;
    orc->level = 4;
    // The value comes first and the slot second: GetCreatureMesh($orc, 2) reads 3, and the texture
    // set below reads 5 from the same slot.
    orc->SetMeshVariant(3, 2);
    orc->SetMeshTexture(5, 2);
    // Index 2 is the script's slot 3, as scripts count the slots from 1.
    orc->targets[2] = hero;
    orc->lastEnemy = hero;
    // The two maxima differ so that the 7 from GetForcePriority shows that it reads the second.
    orc->actionState.forcedMax1 = 3;
    orc->actionState.forcedMax2 = 7;
    orc->damageSinceReassess = 12.5f;
    KI_ActionData walk;
    walk.code = 4;
    walk.target = hero;
    orc->aiActions.Add(walk);
    wolf = Add("wolf", new CreatureObj(), 400.0f, 400.0f);
    wolf->party = 2;
    // Has no target, so GetAITarget gives -1 for the wolf and the position getters must fall back
    // on 55 and 66.
    KI_ActionData aim;
    aim.code = 20;
    aim.position[0] = 55.0f;
    aim.position[1] = 66.0f;
    aim.positionGiven = true;
    wolf->aiActions.Add(aim);
    chest = Add("chest", new ItemObj(), 300.0f, 300.0f);
    strategy = world->strategyEntries.Insert("Orcs");
    strategy->name = "Orcs";
    orc->currentStrategy = strategy;
    ai = new InputCtrl(3);
    ctrl->AddInputCtrl(ai, 3);
    MobData* mob = ai->FindOrCreateMob("Orcs", hero);
    mob->AddCreature(orc);
    // The first and last variables, the script's 1 and 16. Numbers outside are clamped to them: 0
    // reads 1.5 and 20 reads 16.5.
    mob->variables[0] = 1.5f;
    mob->variables[15] = 16.5f;
    orc->mob = mob;
  }
  // Googletest makes a new fixture for each test, so SetUp fills these afresh and a change to the
  // orc in one test does not reach the next.
  CreatureObj *hero = nullptr, *orc = nullptr, *wolf = nullptr;
  ItemObj* chest = nullptr;
  KI_Strategy* strategy = nullptr;
  InputCtrl* ai = nullptr;
};

// A row holds the call, the expected result with its type letter (i, f or s) or void, and, where
// given, a message the log must show. ClearAI, ClearAction and AlertEnemy appear here only with
// wrong arguments, so the orc keeps its state for the other rows.
TEST_F(ScriptFunctionsCreaturesTest, AIEnemiesAndMobs) {
  // Ranges are treated differently: target slot 17 is refused with a message, while a mob variable
  // number out of range is clamped. A missing strategy also differs: the hero gives void, the
  // chest an empty string.
  ExpectResults({
      // Target slots 1 to 16, or without one (or 0) the current AI action's target.
      {"GetAITarget($orc, 3)", "i:$hero"},
      {"GetAITarget($orc, 1)", "i:-1"},
      {"GetAITarget($orc)", "i:$hero"},
      {"GetAITarget($orc, 0)", "i:$hero"},
      {"GetAITarget($wolf)", "i:-1"},
      {"GetAITarget($orc, 17)", "void", "Invalid arguments in function GetAITarget"},
      {"GetAITarget($chest, 1)", "void"},
      // Action codes 4 and 20 to 23: the target element's place, else the action's position.
      {"GetAITargetPosX($orc, 0)", "f:100.000"},
      {"GetAITargetPosY($orc, 0)", "f:100.000"},
      {"GetAITargetPosX($wolf, 0)", "f:55.000"},
      {"GetAITargetPosY($wolf, 0)", "f:66.000"},
      {"GetAITargetPosX($hero, 0)", "f:-1.000"},
      {"GetAITargetPosX($chest, 0)", "void"},
      {"GetAITargetPosX($orc)", "void", "Invalid arguments in function GetAITargetPosX"},
      {"GetAITargetPosY($orc, 1.0)", "void", "Invalid arguments in function GetAITargetPosY"},
      {"GetStrategy($orc)", "s:Orcs"},
      {"GetStrategy($hero)", "void"},
      {"GetStrategy($chest)", "s:"},
      {"GetStrategy(1.5)", "void", "Invalid arguments in function GetStrategy"},
      {"GetLastEnemy($orc)", "i:$hero"},
      {"GetLastEnemy($hero)", "i:-1"},
      {"GetLastEnemy($chest)", "i:-1"},
      {"GetForcePriority($orc)", "i:7"},
      {"GetForcePriority($chest)", "void"},
      {"GetTotalDamageSinceLastAIReassess($orc)", "f:12.500"},
      {"GetTotalDamageSinceLastAIReassess($chest)", "f:0.000",
       "Warning:GameCtrl: Can not GetTotalDamageSinceLastAIReassess of none creature"},
      {"GetMobID($orc)", "i:0"},
      {"GetMobID($hero)", "i:-1"},
      {"GetMobID($chest)", "i:-1"},
      {"GetMobID($orc, 1)", "void", "Invalid arguments in function GetMobID"},
      // Mob variables 1 to 16; numbers beyond them read the nearest.
      {"GetMobFloatVariable(0, 1)", "f:1.500"},
      {"GetMobFloatVariable(0, 0)", "f:1.500"},
      {"GetMobFloatVariable(0, 20)", "f:16.500"},
      {"GetMobFloatVariable(5, 1)", "i:0"},
      {"GetMobFloatVariable(0)", "void", "Invalid arguments in function GetMobFloatVariable"},
      {"GetMobFloatVariable(0.0, 1)", "void", "Invalid arguments in function GetMobFloatVariable"},
      {"CallMobScript($orc)", "i:0"},
      {"CallMobScript($chest)", "i:0"},
      {"CallMobScript($orc, 1)", "void", "Invalid arguments in function CallMobScript"},
      {"DoAction($chest, 'Swing')", "i:0"},
      {"DoAction($orc)", "void", "Invalid arguments in function DoAction"},
      {"DoAction($orc, 3)", "void", "Invalid arguments in function DoAction"},
      {"ClearAI($orc, 1)", "void", "Invalid arguments in function ClearAI"},
      {"ClearAction()", "void", "Invalid arguments in function ClearAction"},
      {"AlertEnemy($orc)", "void", "Invalid arguments in function AlertEnemy"},
  });
}

TEST_F(ScriptFunctionsCreaturesTest, SteeringTheAI) {
  // A party mate within the alert radius takes the enemy; a mate far away does not.
  orc->commRadius = 300.0f;
  // Stands 100 units from the orc, inside the radius of 300. The other mate, of the same party, is
  // about 1910 away, so only the distance tells them apart.
  auto* mate = Add("mate", new CreatureObj(), 300.0f, 100.0f);
  mate->party = 2;
  auto* far = Add("far", new CreatureObj(), 1500.0f, 1500.0f);
  far->party = 2;
  Run(Ids("AlertEnemy($orc, $hero); AlertEnemy($chest, $hero);"));
  EXPECT_EQ(mate->lastEnemy.Get(), hero);
  EXPECT_EQ(mate->alerted, 1);
  EXPECT_EQ(far->lastEnemy.Get(), nullptr);

  // Both fields start at values that ClearAI has to change, so the checks cannot pass by default.
  orc->reassessNow = 0;
  orc->reassessTimer = 4.0f;
  Run(Ids("ClearAI($orc); ClearAI($chest);"));
  EXPECT_EQ(orc->aiActions.GetCount(), 0);
  EXPECT_EQ(orc->reassessNow, 1);
  EXPECT_EQ(orc->reassessTimer, 0.0f);

  // Compared with its value before the call, since only the step of one matters. The forced
  // maximum checked below starts at SetUp's 7.
  const int serial = orc->soundGroup;
  Run(Ids("ClearAction($orc); ClearAction($chest);"));
  EXPECT_EQ(orc->soundGroup, serial + 1);
  EXPECT_EQ(orc->actionState.forcedMax2, 0);

  // An action entry that does not exist ends the script with its error.
  StartLog();
  Run(Ids("iTmp[3] = DoAction($orc, 'NoSuchAction');"));
  EXPECT_TRUE(LogHas("Action entry 'NoSuchAction' not found")) << Log();
}

TEST_F(ScriptFunctionsCreaturesTest, LifeExperienceAndCombatValues) {
  // Extra arguments are not treated alike: GetMana ignores one, GetExperience refuses it. The
  // animation cycle index is clamped, so -3 reads the first time and 9 the second, but mesh slot
  // 12 gives -1.
  ExpectResults({
      {"GetHealth($orc)", "f:40.000"},
      {"GetHealth($chest)", "void", "Warning:GameCtrl: Can not get health points of none creature"},
      {"GetMana($orc, 'ignored')", "f:12.500"},
      {"GetMana($chest)", "void", "Warning:GameCtrl: Can not get mana of none creature"},
      {"GetExperience($orc)", "i:33"},
      {"GetExperience($chest)", "i:0"},
      {"GetExperience($orc, 1)", "void", "Invalid arguments in function GetExperience"},
      {"GetCharacterLevel($orc)", "i:4"},
      {"GetCharacterLevel($chest)", "i:" + std::to_string(chest->GetLevel())},
      {"GetImmortal($orc)", "i:1"},
      {"GetImmortal($chest)", "i:0"},
      {"GetCombatMode($orc)", "i:3"},
      {"GetCombatMode($chest)", "void"},
      {"GetIsFlying($orc)", "i:1"},
      {"GetIsFlying($hero)", "i:0"},
      {"GetIsFlying($chest)", "i:0"},
      {"GetDieCycle($orc)", "i:3"},
      {"GetDieCycle($hero)", "i:1"},
      {"GetDieCycle($chest)", "i:0"},
      {"GetAniCycleTime($orc)", "f:0.500"},
      {"GetAniCycleTime($orc, 1)", "f:1.250"},
      {"GetAniCycleTime($orc, -3)", "f:0.500"},
      {"GetAniCycleTime($orc, 9)", "f:1.250"},
      {"GetAniCycleTime($chest)", "void", "Can not GetAniCycleTime() of none-creature"},
      {"GetCreatureMesh($orc, 2)", "i:3"},
      {"GetCreatureMesh($orc, 12)", "i:-1"},
      {"GetCreatureMesh($chest, 2)", "void"},
      {"GetCreatureMesh($orc)", "void", "Invalid arguments in function GetCreatureMesh"},
      {"GetCreatureTexture($orc, 2)", "i:5"},
      {"GetCreatureTexture($chest, 2)", "void"},
      {"AddExperience($orc)", "void", "Invalid arguments in function AddExperience"},
      {"AddExperience($orc, 1, 2)", "void", "Invalid arguments in function AddExperience"},
      {"DamageDirect($orc)", "void", "Invalid arguments in function DamageDirect"},
      {"AddInfluence($orc, 'stun')", "void", "Invalid arguments in function AddInfluence"},
      {"AddItemInfluence($orc, 'ring')", "void", "Invalid arguments in function AddItemInfluence"},
  });
}

TEST_F(ScriptFunctionsCreaturesTest, ExperienceDamageAndInfluences) {
  // SetUp makes the orc immortal; the damage below is checked on a mortal one.
  orc->immortal = 0;
  Run(Ids("AddExperience($orc, 10); AddExperience($chest, 10);"));
  EXPECT_FLOAT_EQ(orc->experience, 43.7f);

  Run(Ids("DamageDirect($orc, 5, $hero); DamageDirect($orc, 2.5); DamageDirect($chest, 5);"));
  // 40 - 5 - 2.5 = 32.5, with or without a source given. The damage sum starts at SetUp's 12.5 and
  // grows by the same 7.5 to 20.
  EXPECT_FLOAT_EQ(orc->health, 32.5f);
  EXPECT_FLOAT_EQ(orc->damageSinceReassess, 20.0f);
  ExpectResults({{"GetTotalDamageSinceLastAIReassess($orc)", "f:20.000"}});

  // The influence's value, duration (1 s by default), source and p1 (10 for a weapon poison
  // without one).
  Run(Ids("AddInfluence($orc, 'weaponPoison', 2.0); AddInfluence($orc, 'slow', 0.5, 3, $hero, 4);"));
  // Must stop the test on failure, because the entries are dereferenced next. They are read in the
  // order of the calls.
  ASSERT_EQ(orc->influences.GetCount(), 2);
  const CreatureInfluence& poison = *orc->influences.GetAt(0);
  EXPECT_EQ(poison.kind, kInfluenceWeaponPoison);
  EXPECT_FLOAT_EQ(poison.data.strength, 2.0f);
  EXPECT_FLOAT_EQ(poison.data.duration, 1.0f);
  EXPECT_EQ(poison.data.value, 10);
  EXPECT_EQ(poison.data.source.Get(), nullptr);
  const CreatureInfluence& slow = *orc->influences.GetAt(1);
  EXPECT_EQ(slow.kind, kInfluenceSlow);
  EXPECT_FLOAT_EQ(slow.data.strength, 0.5f);
  EXPECT_FLOAT_EQ(slow.data.duration, 3.0f);
  EXPECT_EQ(slow.data.source.Get(), hero);
  EXPECT_EQ(slow.data.value, 4);

  StartLog();
  // The unknown kind comes first, so the chest's warning also proves that the script goes on after
  // it.
  Run(Ids("AddInfluence($orc, 'bogus', 1); AddInfluence($chest, 'slow', 1);"));
  EXPECT_TRUE(LogHas("Invalid influence type 'bogus' in function AddInfluence")) << Log();
  EXPECT_TRUE(LogHas("Warning:GameCtrl: Can not add influence to none creature")) << Log();
  EXPECT_EQ(orc->influences.GetCount(), 2);

  // An item's influence is kind "item" for the value's seconds, and is relayed.
  ctrl->relayed.clear();
  Run(Ids("AddItemInfluence($orc, 'ring', 30); AddItemInfluence($chest, 'ring', 30);"));
  ASSERT_EQ(orc->influences.GetCount(), 3);
  EXPECT_EQ(orc->influences.GetAt(2)->kind, kInfluenceItem);
  EXPECT_FLOAT_EQ(orc->influences.GetAt(2)->data.duration, 30.0f);
  // Exactly one relay: the orc's call with its 3 arguments, the orc's id and both flags at 1. The
  // chest's call must not be relayed.
  EXPECT_EQ(ctrl->relayed, std::vector<std::string>{"AddItemInfluence/3/" + std::to_string(orc->objectId) + "/1/1"});
}

// Unlike a call on the chest, which names an existing element of the wrong kind, an id without an
// element stops the script at that call.
TEST_F(ScriptFunctionsCreaturesTest, IdsThatNameNothingEndTheScript) {
  for (const char* call : {"GetAITarget(999)", "GetStrategy(999)", "ClearAI(999)", "GetHealth(999)",
                           "DamageDirect(999, 1)", "DamageDirect($orc, 1, 999)", "AddInfluence($orc, 'slow', 1, 1, 999)",
                           "AlertEnemy($orc, 999)", "GetMobID(999)", "CallMobScript(999)"}) {
    // Restarted for each call, so that a message left by the one before cannot satisfy the check.
    StartLog();
    // The marker is 1 before the call and 2 after it. Finding 1 proves both that the script
    // started and that nothing after the call ran.
    const std::string code = Ids(std::string("iTmp[9] = 1; ") + call + "; iTmp[9] = 2;");
    Run(code);
    EXPECT_TRUE(LogHas("Invalid object: 999")) << code << "\n" << Log();
    EXPECT_EQ(ctrl->GetScriptVariables().iTmp[9], 1) << code;
  }
  // Some calls name a valid orc and only their last id is unknown; they must still leave its
  // health at 40 and add no influence.
  EXPECT_FLOAT_EQ(orc->health, 40.0f);
  EXPECT_EQ(orc->influences.GetCount(), 0);
}

}  // namespace
