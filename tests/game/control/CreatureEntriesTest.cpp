// Creature entries of cfg\3dCreatures.cfg on the demo models: the prototype is built once and
// copied for every creature, the inventory, effect-slot and bone-weight rules, the combat
// settings by their numbers, and a table of bad entries each with its message.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "world/creatures/InputCtrl.h"

namespace {

namespace fs = std::filesystem;

// The demo models and the characters' cycle files, where the configuration names them.
void CopyDemoModels() {
  CopyDemoFolders(BRASK_BUILD_DATA_DIR, {"graphics/models", "models"});
}

// One cycle set with two bored cycles, on the hero's idle cycle.
constexpr const char* kCycleSets =
    "#hero\ndesc=\"hero\"\nacBored1=\"models\\hero\\idle.x\"\nacBoredEnd1=30\nacBoredSpd1=2\n"
    "acBored2=\"models\\hero\\idle.x\"\n";

class CreatureEntriesTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    CopyDemoModels();
    WriteWholeFile("cfg/anicycles.cfg", kCycleSets);
    WriteWholeFile("cfg/strategy.cfg", "#s\ndesc=\"Guard\"\nrecalcTime=2.5\n");
  }
  void TearDown() override {
    for (const char* file : {"cfg/3dCreatures.cfg", "cfg/anicycles.cfg", "cfg/strategy.cfg"}) fs::remove(file);
    WriteEmptyAnimationCycles();
    PlainLogTest::TearDown();
  }

  // A controller whose creature file is `text`, with its strategies loaded.
  static std::unique_ptr<GameCtrl> Make(const std::string& text) {
    WriteWholeFile("cfg/3dCreatures.cfg", text);
    auto ctrl = std::make_unique<GameCtrl>();
    ctrl->LoadStrategies();
    ctrl->GetWorld().ResetElementGrid(4, 4);
    return ctrl;
  }
  static std::string ErrorOf(GameCtrl& ctrl, const char* name, int owner = -1) {
    try {
      // With an owner the creature is registered and world control owns it.
      if (owner >= 0) ctrl.ReadCreatureEntry(name, -1, owner, true);
      else delete ctrl.ReadCreatureEntry(name, -1, owner, false);
    } catch (const ErrorMsg& error) {
      return error.message;
    }
    return "";
  }
};

constexpr const char* kRat = "#rat\ndesc=\"Rat\"\nsFile=\"graphics\\models\\imp.rtx\"\nacSet=\"hero\"\n";

TEST_F(CreatureEntriesTest, APrototypeIsBuiltOnceAndEveryRequestCopiesIt) {
  auto ctrl = Make(std::string(kRat) +
                   "#trader\ndesc=\"Trader\"\nsFile=\"graphics\\models\\hero.rtx\"\nacSet=\"hero\"\ninvSize=4,3\n"
                   "invType=\"Trade\"\nscale=2\nEffectStun1=\"stars\"\nEffectStunPos1=1,2,3\nEffectHeal=\"glow\"\n"
                   "EffectHeal1=\"glow\"\nEffectHeal3=\"late\"\nEffectBlock=\"\"\nEffectBlock0=\"spark\"\n"
                   "EffectBlockObject0=\"hero_head\"\nCenterPos=0,0,50\n"
                   "#elder\ndesc=\"Elder\"\nsFile=\"graphics\\models\\hero.rtx\"\nacSet=\"hero\"\ninvSize=0\n"
                   "BoneWeightTable=\"bones.txt\"\n");
  std::unique_ptr<CreatureObj> first(ctrl->ReadCreatureEntry("Rat", -1, -1, false));
  ASSERT_TRUE(first);
  const size_t loads = ctrl->GetLoadedSceneFiles().size();
  EXPECT_EQ(loads, 1u);
  const uint32_t stamp = ctrl->GetCreatureStamp(0);
  std::unique_ptr<CreatureObj> second(ctrl->ReadCreatureEntry("RAT", -1, -1, false));
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(ctrl->GetLoadedSceneFiles().size(), loads);  // the scene is not loaded again
  EXPECT_GT(ctrl->GetCreatureStamp(0), stamp);
  EXPECT_EQ(first->model, second->model);
  EXPECT_EQ(first->typeData, second->typeData);
  EXPECT_EQ(first->objectIndex, 10000);
  EXPECT_EQ(first->creatureEntry, 0);

  // The model: the imp's meshes and bones, the cycle set copied for it, the base cycles.
  const ObjectModel& model = *first->model;
  ASSERT_TRUE(model.scene);
  EXPECT_GT(model.scene->GetMeshCount(), 0);
  const CreatureModelData& type = *first->typeData;
  std::string boneNames;
  for (const std::string& n : type.boneWeights.names) boneNames += n + " ";
  EXPECT_EQ(boneNames, "imp_body imp_root imp_spine imp_head imp_arm_l imp_arm_r imp_leg_l imp_leg_r ");
  EXPECT_EQ(type.boneWeights.resetMode, 1);  // no table: the built-in weights
  ASSERT_TRUE(type.cycleSet);
  EXPECT_NE(type.cycleSet.get(), ctrl->GetAniCycleSet(0));
  EXPECT_EQ(type.cycleSet->boredCount, 2);
  EXPECT_STREQ(type.baseCycles[0].GetCycleName(), "*NoName*");

  // Without "invSize" an inventory of 6 slots of kind 5.
  ASSERT_TRUE(first->GetInventory());
  EXPECT_EQ(first->GetInventory()->slotCount, 6);
  EXPECT_EQ(first->GetInventory()->kind, 5);
  EXPECT_NE(first->GetInventory(), second->GetInventory());

  // "invSize" = 4, 3: 12 slots in a 4 x 3 grid; the scale reaches the scene, not the size.
  std::unique_ptr<CreatureObj> trader(ctrl->ReadCreatureEntry("Trader", -1, -1, false));
  ASSERT_TRUE(trader->GetInventory());
  EXPECT_EQ(trader->GetInventory()->slotCount, 12);
  EXPECT_EQ(trader->GetInventory()->gridWidth, 4);
  EXPECT_EQ(trader->GetInventory()->gridHeight, 3);
  EXPECT_EQ(trader->GetInventory()->kind, 7);
  EXPECT_FLOAT_EQ(trader->size, 32.0f);

  // Effect slots: suffix 1 without 0 is read; suffix 3 is not read after a missing 2; an empty
  // value is skipped; effects without a place sit at the centre position.
  const CreatureEffectSlots& effects = trader->typeData->effects;
  ASSERT_EQ(effects.slots[CreatureEffectSlots::kStun].GetCount(), 1);
  const VisualEffectIntern& stun = *effects.slots[CreatureEffectSlots::kStun].GetAt(0);
  EXPECT_EQ(stun.effect, nullptr);  // no such effect: none, without a message
  EXPECT_FLOAT_EQ(stun.position[2], 3.0f);
  ASSERT_EQ(effects.slots[CreatureEffectSlots::kHeal].GetCount(), 2);
  EXPECT_FLOAT_EQ(effects.slots[CreatureEffectSlots::kHeal].GetAt(0)->position[2], 50.0f);
  ASSERT_EQ(effects.slots[CreatureEffectSlots::kBlock].GetCount(), 1);
  EXPECT_NE(effects.slots[CreatureEffectSlots::kBlock].GetAt(0)->mesh, nullptr);

  // "invSize" 0 makes no inventory; a missing bone weight table is a warning.
  std::unique_ptr<CreatureObj> elder(ctrl->ReadCreatureEntry("Elder", -1, -1, false));
  EXPECT_EQ(elder->GetInventory(), nullptr);
  EXPECT_EQ(elder->typeData->boneWeights.resetMode, 1);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Warning:GameCtrl: Can not open bone weight table file: bones.txt"),
            std::string::npos);
}

TEST_F(CreatureEntriesTest, ABoneWeightTableWeighsTheModelsBones) {
  WriteWholeFile("bones.txt", "; the upper body\n\"HERO_SPINE\" 0.5\n\"hero_head\" 1\n\"hero_spine\" 0.9\n");
  auto ctrl = Make("#elder\ndesc=\"Elder\"\nsFile=\"graphics\\models\\hero.rtx\"\nacSet=\"hero\"\n"
                   "BoneWeightTable=\"bones.txt\"\n");
  std::unique_ptr<CreatureObj> elder(ctrl->ReadCreatureEntry("Elder", -1, -1, false));
  const CreatureBoneWeights& bones = elder->typeData->boneWeights;
  EXPECT_EQ(bones.resetMode, 0);
  ASSERT_EQ(bones.GetBoneCount(), 8);
  const std::vector<float> expected = {0, 0, 0.5f, 1, 0, 0, 0, 0};  // body, root, spine, head, arms, legs
  EXPECT_EQ(bones.weights, expected);
}

TEST_F(CreatureEntriesTest, CombatSettingsByTheirNumbers) {
  auto ctrl = Make(
      "#walker\ndesc=\"Walker\"\nsFile=\"graphics\\models\\imp.rtx\"\nacSet=\"hero\"\nspdMove=120\n"
      "hitp=200\nexpDamage=50\nMeshHead=0\nTextureBoots=5\nGuiColor=1,0.5,0\nlevel=2\nlevelAdd=3\n"
      "AttackRadius=70\nstrategy=\"Guard\"\nAngleFront=90\nBoredCycle=2\nBoredCycleStaff=1\nimmortal=1\n"
      "CanEquip=1\nsndBoredTime=4,8\nmana=30\n"
      "#plain\ndesc=\"Plain\"\nsFile=\"graphics\\models\\imp.rtx\"\nacSet=\"hero\"\nhitp=40\nhealth=10\n"
      "spdMove=90\nspdMoveBack=30\nAttackRadius=50\nAttackRadiusBack=20\n");
  std::unique_ptr<CreatureObj> walker(ctrl->ReadCreatureEntry("Walker", -1, -1, false));
  const CreatureObj& w = *walker;
  // "spdMove" alone gives the back, side and the three combat speeds.
  for (float speed : {w.moveSpeed, w.spdMoveBack, w.spdMoveSide, w.spdMoveCombat, w.spdMoveBackCombat,
                      w.spdMoveSideCombat})
    EXPECT_FLOAT_EQ(speed, 120.0f);
  EXPECT_FLOAT_EQ(w.spdMoveSlowWalk, 100.0f);
  EXPECT_FLOAT_EQ(w.maxHealth, 200.0f);
  EXPECT_FLOAT_EQ(w.health, 200.0f);  // "hitp" without "health": full health
  EXPECT_FLOAT_EQ(w.expDamage.value, 0.25f);  // 50 over 200 points of health
  EXPECT_FLOAT_EQ(w.expKill.value, 5.0f);
  EXPECT_EQ(w.GetMeshVariant(kPartHead), -1);  // "MeshHead" 0: none
  EXPECT_EQ(w.GetMeshTexture(kPartBoots), 4);
  EXPECT_EQ(w.GetCurrentTextureVariant(kPartBoots), 4);
  EXPECT_EQ(w.guiColor, 0xFFFF8000u);
  EXPECT_EQ(w.level, 5);
  EXPECT_FLOAT_EQ(w.attackRadius, 70.0f);
  EXPECT_FLOAT_EQ(w.attackRadiusBack, 70.0f);
  EXPECT_EQ(w.strategyName, "Guard");
  EXPECT_EQ(w.strategy, "Guard");  // the configured strategy is remembered
  ASSERT_NE(w.currentStrategy, nullptr);
  EXPECT_FLOAT_EQ(w.recalcTime, 2.5f);
  EXPECT_NEAR(w.angleFront, 1.5707963f, 1e-6f);
  EXPECT_EQ(w.boredCycles[CreatureObj::kBored], 2);
  EXPECT_EQ(w.boredCycles[CreatureObj::kBoredExhausted], 2);  // filled from "BoredCycle"
  EXPECT_EQ(w.boredCycles[CreatureObj::kBoredVeryExhausted], 2);
  EXPECT_EQ(w.boredCycles[CreatureObj::kBoredStaff], 1);
  EXPECT_EQ(w.boredCycles[CreatureObj::kBoredStaffPose], 1);
  EXPECT_EQ(w.boredCycles[CreatureObj::kBoredPose], 2);
  // The bored speed: the set's first bored cycle (speed 2) spread by 0.15.
  EXPECT_GE(w.boredCycleScale, 2.0f * 0.85f);
  EXPECT_LE(w.boredCycleScale, 2.0f * 1.15f);
  EXPECT_GE(w.boredSoundTimer, 0.0f);
  EXPECT_LT(w.boredSoundTimer, 8.0f);
  EXPECT_EQ(w.immortal, 1);
  EXPECT_EQ(w.canEquip, 1);
  EXPECT_FLOAT_EQ(w.mana, 30.0f);
  EXPECT_FLOAT_EQ(w.maxMana, 30.0f);

  std::unique_ptr<CreatureObj> plain(ctrl->ReadCreatureEntry("Plain", -1, -1, false));
  EXPECT_FLOAT_EQ(plain->health, 10.0f);
  EXPECT_FLOAT_EQ(plain->spdMoveBack, 30.0f);
  EXPECT_FLOAT_EQ(plain->spdMoveBackCombat, 30.0f);  // from the back speed
  EXPECT_FLOAT_EQ(plain->spdMoveSideCombat, 90.0f);
  EXPECT_FLOAT_EQ(plain->attackRadiusBack, 20.0f);

  // A placed creature: the area level applies when its entry has no "level", not when it
  // comes out as 1; the level's "MonsterHealth" scales the health.
  WorldCtrl& world = ctrl->GetWorld();
  world.monsterLevelMin = 4;
  world.monsterLevelMax = 8;
  world.monsterHealth[0] = 2.0f;
  world.monsterHealth[1] = 5.0f;
  ConfigFileReader placed;
  const char text[] = "#p\ndesc=\"P\"\nlevelRel=0.5\nlevelAdd=1\n#q\ndesc=\"Q\"\nlevelRel=0\nlevelAdd=-3\n";
  ASSERT_EQ(placed.LoadFromMemory(int(sizeof text - 1), text), 0);
  ctrl->ReadCreatureAttackData(plain.get(), &placed, 0, true, false, false);
  EXPECT_EQ(plain->level, 7);
  EXPECT_FLOAT_EQ(plain->maxHealth, 85.0f);  // 40 x 2 + 5
  EXPECT_FLOAT_EQ(plain->health, 85.0f);     // no "health" or "hitp": the maximum
  EXPECT_FLOAT_EQ(plain->spdMoveBack, 30.0f);  // no "spdMove" and no defaults: kept
  ctrl->ReadCreatureAttackData(plain.get(), &placed, 1, true, false, false);
  EXPECT_EQ(plain->level, 7);  // 4 + 0 - 3 = 1 is not set
}

TEST_F(CreatureEntriesTest, BadEntriesGiveTheirMessages) {
  struct Case {
    const char* keys;  // after desc="X"
    const char* message;
  };
  const Case cases[] = {
      {"acSet=\"hero\"\n", "file:'cfg\\3dCreatures.cfg', line: 1: Character entry 'sFile' not found"},
      {"sFile=\"graphics\\models\\imp.rtx\"\n", "file:'cfg\\3dCreatures.cfg', line: 1: Creature 0 without acSet entry"},
      {"sFile=\"graphics\\models\\nothing.rtx\"\nacSet=\"hero\"\n", "Can not open file: 'graphics\\models\\nothing.rtx'"},
      {"sFile=\"graphics\\models\\imp.rtx\"\nacSet=\"ghosts\"\n", "file:'cfg\\3dCreatures.cfg', line: 4: Anicycle 'ghosts' not found"},
      {"sFile=\"graphics\\models\\imp.rtx\"\nacSet=\"hero\"\ninvType=\"Cupboard\"\n",
       "Invalid inventory type for creature 'X'"},
      {"sFile=\"graphics\\models\\imp.rtx\"\nacSet=\"hero\"\nstrategy=\"Nobody\"\n",
       "file:'cfg\\3dCreatures.cfg', line: 5: Strategy entry 'Nobody' not found"},
      {"sFile=\"graphics\\models\\imp.rtx\"\nacSet=\"hero\"\nstrategy=\"\"\n",
       "file:'cfg\\3dCreatures.cfg', line: 5: Strategy entry '' not found"},
      {"sFile=\"graphics\\models\\imp.rtx\"\nacSet=\"hero\"\nMeshHead=100\n",
       "Invalid mesh variation number: 99 for 'graphics\\models\\imp.rtx'"},
      {"sFile=\"graphics\\models\\imp.rtx\"\nacSet=\"hero\"\nTextureHair=-1\n",
       "Invalid texture variation number: -2 for 'graphics\\models\\imp.rtx'"},
      {"sFile=\"graphics\\models\\imp.rtx\"\nacSet=\"hero\"\nBoredCycle=3\n",
       "Invalid bored cycle specified: 3 (cfg\\3dCreatures.cfg:'X')"},
      {"sFile=\"graphics\\models\\imp.rtx\"\nacSet=\"hero\"\nBoredCycle=2\n", ""},  // the set's count: valid
      {"sFile=\"graphics\\models\\imp.rtx\"\nacSet=\"hero\"\nBoredCycleStaff=1\nBoredCycleStaffExhausted=9\n",
       "Invalid exhausted bored cycle specified: 9 (cfg\\3dCreatures.cfg:'X')"},
      {"sFile=\"graphics\\models\\imp.rtx\"\nacSet=\"hero\"\nBoneWeightTable=\"bones.txt\"\n",
       "Missing weight entry in bone weight table in file'bones.txt'"},
  };
  WriteWholeFile("bones.txt", "\"imp_head\"\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    auto ctrl = Make(std::string("#x\ndesc=\"X\"\n") + c.keys);
    std::string message = ErrorOf(*ctrl, "X");
    // An element's errors carry its class and name before the message.
    const size_t at = message.find("Invalid ");
    if (at != std::string::npos) message = message.substr(at);
    EXPECT_EQ(message, c.message);
  }

  // Unknown entries and owners.
  auto ctrl = Make(kRat);
  EXPECT_EQ(ErrorOf(*ctrl, "Ghoul"), "Creature 'Ghoul' not found");
  EXPECT_EQ(ErrorOf(*ctrl, "Rat", 0), "Owner does not exist !");
  ctrl->AddInputCtrl(new InputCtrl(3), 3);
  EXPECT_EQ(ErrorOf(*ctrl, "Rat", 0), "");
  EXPECT_EQ(ErrorOf(*ctrl, "Rat", 1), "Owner does not exist !");
  EXPECT_EQ(ctrl->GetInputCtrl(0)->GetElementCount(), 1);
}

}  // namespace
