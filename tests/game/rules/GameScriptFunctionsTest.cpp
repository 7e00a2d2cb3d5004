// The game's own script functions through the real script binding: the game's table answers
// before the engine's, the current damage variables, the mission log, the trade window, the
// pause request, saves, the quick-use item, equipment checks, their relays and the refused
// argument counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "HitRecorder.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "core/TextDatabase.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "game/data/ActionEntry.h"
#include "game/rules/DamageEvents_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "game/scriptapi/ScriptWorldTest.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

class FunctionsCtrl : public KorvexGameCtrl {
 public:
  std::vector<std::string> relayed;
  std::vector<std::string> saves;
  // Called at each relay, to see what the handler had done by then.
  std::function<void()> onRelay;
  void RelayScriptCall(const char* name, ScriptArgument*, int count, WorldElem* element, int flag1,
                       int flag2) override {
    if (onRelay) onRelay();
    relayed.push_back(RelayedCallText(name, count, element, flag1, flag2));
  }
  bool SaveGame(int type, const char* nextLevel, int, const char*, int, wString, int) override {
    saves.push_back("game " + std::to_string(type) + (nextLevel ? " next" : ""));
    return refuseSaves == 0;
  }
  void SaveCharacter(int convert) override { saves.push_back("character " + std::to_string(convert)); }
  void SetDamage(float a, float b, float c) {
    currentDamage[0] = a;
    currentDamage[1] = b;
    currentDamage[2] = c;
  }
  bool PauseRequested() const { return pauseRequest != 0; }
  Vec3 CameraTarget() const { return cameraTarget; }
  int refuseSaves = 0;
};

class GameScriptFunctionsTest : public ScriptWorldTest<FunctionsCtrl> {
 protected:
  // The windows start hidden, as the game's window creation leaves them.
  void SetUp() override {
    ScriptWorldTest<FunctionsCtrl>::SetUp();
    ctrl->GetTradeGui().Show(false);
    ctrl->GetMissionLogGui().Show(false);
    ctrl->GetPauseMenuGui().Show(false);
  }
  CreatureObj_KX* AddCreature() {
    auto* creature = new CreatureObj_KX();
    world->AddObj(creature, 0, false);
    creature->SetPos(100.0f, 100.0f);
    return creature;
  }
  static std::string Id(const WorldElem* element) { return std::to_string(element->objectId); }
  int EventsOfKind(int kind) const {
    int n = 0;
    for (int i = 0; i < world->worldEvents.GetCount(); ++i) n += world->worldEvents.GetAt(i)->type == kind;
    return n;
  }
  MissionLogGui& MissionLog() { return ctrl->GetMissionLogGui(); }

  // Each call (an expression) gives its result, has its effect without a script error and is
  // relayed as the relay text says ("name/count/element/flag1/flag2"; empty: not relayed).
  struct Case {
    std::string code;
    std::string result;  // "void", or the Int, Float or text result printed
    std::function<bool()> effect;
    std::string relay;
  };
  static std::string Printed(const ScriptArgument& value) {
    switch (value.type) {
      case kScriptVoid: return "void";
      case kScriptInt: return std::to_string(value.intValue);
      case kScriptFloat: return std::to_string(value.floatValue);
      case kScriptString: return std::string("'") + (value.text.CStr() ? value.text.CStr() : "") + "'";
      default: return "type " + std::to_string(value.type);
    }
  }
  void Expect(const std::vector<Case>& cases) {
    for (const Case& k : cases) {
      ctrl->relayed.clear();
      ResetLog();
      EXPECT_EQ(Printed(Run("return " + k.code + ";")), k.result) << k.code;
      if (k.effect) {
        EXPECT_TRUE(k.effect()) << k.code << "\n" << Log();
      }
      EXPECT_EQ(ctrl->relayed, k.relay.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.relay})
          << k.code;
      EXPECT_FALSE(LogHas("error")) << k.code << "\n" << Log();
    }
  }
};

// The current damage is read as the variables and as the total; the names are read only
// (a write goes on to the script's own variables and leaves the damage alone).
TEST_F(GameScriptFunctionsTest, TheCurrentDamageIsReadByItsVariablesAndTheTotal) {
  ctrl->SetDamage(3.0f, 4.5f, 0.25f);
  Expect({
      {"damPhys", "3.000000", nullptr, ""},
      {"damPhys[0]", "3.000000", nullptr, ""},
      {"damPhys[1]", "4.500000", nullptr, ""},
      {"damPoison", "0.250000", nullptr, ""},
      {"GetTotalDamage()", "7.750000", nullptr, ""},
  });
  ctrl->ClearCurrentDamage();
  Expect({{"GetTotalDamage()", "0.000000", nullptr, ""}});
  // Another index is reported, and the read goes on to the variables of that name.
  ResetLog();
  Run("return damPhys[2];");
  EXPECT_TRUE(LogHas("Invalid index (2) for variable 'damPhys'")) << Log();
  EXPECT_TRUE(LogHas("Variable 'damPhys' is not defined")) << Log();
  ResetLog();
  Run("return damPoison[1];");
  EXPECT_TRUE(LogHas("Invalid index (1) for variable 'damPoison'")) << Log();
}

// The mission log: the Int 1 fills page 1, anything else page 0; showing and hiding toggle
// only when needed and are relayed either way.
TEST_F(GameScriptFunctionsTest, TheMissionLogFunctionsFillShowAndHideTheLog) {
  auto page = [this](int expected, const char* key) {
    return MissionLog().lastFilledPage == expected && std::string(MissionLog().lastFilledKey.CStr()) == key;
  };
  Expect({
      {"AddMissionLog(1, \"DB:quest_well\")", "void", [&] { return page(1, "DB:quest_well"); },
       "AddMissionLog/2/-1/1/1"},
      {"AddMissionLog(1.0, \"DB:note\")", "void", [&] { return page(0, "DB:note"); }, "AddMissionLog/2/-1/1/1"},
      {"AddMissionLog(\"1\", \"DB:other\")", "void", [&] { return page(0, "DB:other"); },
       "AddMissionLog/2/-1/1/1"},
      {"IsMissionLogVisible()", "0", nullptr, ""},
      {"ShowMissionLog()", "void", [&] { return MissionLog().IsVisible(); }, "ShowMissionLog/0/-1/1/1"},
      {"ShowMissionLog()", "void", [&] { return MissionLog().IsVisible(); }, "ShowMissionLog/0/-1/1/1"},
      {"IsMissionLogVisible()", "1", nullptr, ""},
      {"HideMissionLog()", "void", [&] { return !MissionLog().IsVisible(); }, "HideMissionLog/0/-1/1/1"},
      {"HideMissionLog()", "void", [&] { return !MissionLog().IsVisible(); }, "HideMissionLog/0/-1/1/1"},
      {"ClearMissionLog(7)", "void", nullptr, "ClearMissionLog/1/-1/1/1"},
  });
  // The pause menu refuses the log, and the call is still relayed.
  ctrl->GetPauseMenuGui().Show(true);
  Expect({{"ShowMissionLog()", "void", [&] { return !MissionLog().IsVisible(); }, "ShowMissionLog/0/-1/1/1"}});
}

// The trader's window opens for a creature (not under the pause menu); the pause request,
// saves and the character conversions reach the controller.
TEST_F(GameScriptFunctionsTest, TradeThePauseMenuAndSavesActOnTheController) {
  CreatureObj_KX* trader = AddCreature();
  const std::string id = Id(trader);
  ctrl->GetPauseMenuGui().Show(true);
  Expect({{"Trade(" + id + ")", "void", [&] { return !ctrl->GetTradeGui().IsVisible(); }, "Trade/1/-1/1/1"}});
  ctrl->GetPauseMenuGui().Show(false);
  Expect({
      {"Trade(" + id + ")", "void", [&] { return ctrl->GetTradeGui().IsVisible(); }, "Trade/1/-1/1/1"},
      {"ShowPauseMenu(1, 2)", "void", [&] { return ctrl->PauseRequested(); }, ""},
      {"LevelSaveGame()", "1", [&] { return ctrl->saves == std::vector<std::string>{"game 1"}; }, ""},
      {"SaveMainCharacter()", "void", [&] { return ctrl->saves.back() == "character 0"; }, ""},
      {"ConvertMainCharacterToMultiplayer()", "void", [&] { return ctrl->saves.back() == "character 1"; }, ""},
      {"ActivateCheckpoint(1, 2, 3)", "void", nullptr, ""},
      {"SetUltraMegaItem(" + id + ", \"potion_small\")", "void",
       [&] { return std::string(trader->quickUseItemName.CStr()) == "potion_small"; }, ""},
      {"IsEquippedWith(" + id + ", \"sword\")", "0", nullptr, ""},
      {"GetActiveSkill()", "''", nullptr, ""},
  });
  ctrl->refuseSaves = 1;
  Expect({{"LevelSaveGame()", "0", nullptr, ""}});
}

// Refused counts and types change nothing and leave their message.
TEST_F(GameScriptFunctionsTest, RefusedCallsChangeNothingAndSaySo) {
  CreatureObj_KX* trader = AddCreature();
  const std::string id = Id(trader);
  struct Refused {
    std::string code;
    const char* message;
  } cases[] = {
      {"AddMissionLog(1)", "Invalid arguments in function AddMissionLog"},
      {"Dialog(\"DB:a\", 1)", "Invalid arguments in function Dialog"},
      {"DialogInvisible()", "Invalid arguments in function DialogInvisible"},
      {"CloseDialog(1)", "Invalid number of arguments in function 'CloseDialog'"},
      {"Trade()", "Invalid arguments in function Trade"},
      {"GetTotalDamage(1)", "Invalid arguments in function GetTotalDamage"},
      {"LevelSaveGame(1)", "Invalid arguments in function LevelSaveGame"},
      {"ConvertMainCharacterToMultiplayer(1)", "Invalid arguments in function ConvertMainCharacterToMultiplayer"},
      {"SetUltraMegaItem(" + id + ", 5)", "Invalid arguments in function SetUltraMegaItem"},
      {"IsEquippedWith(\"x\", \"sword\")", "Invalid arguments in function IsEquippedWith"},
  };
  for (const Refused& c : cases) {
    ctrl->relayed.clear();
    ResetLog();
    Run(c.code + ";");
    EXPECT_TRUE(LogHas(c.message)) << c.code << "\n" << Log();
    EXPECT_TRUE(ctrl->relayed.empty()) << c.code;
  }
  EXPECT_TRUE(ctrl->saves.empty());
  EXPECT_TRUE(trader->quickUseItemName.IsEmpty());
}

}  // namespace

namespace {

// The creature attributes: the base block is written and recalculated, reads take the
// effective block unless told otherwise; other elements are warned about and left alone.
TEST_F(GameScriptFunctionsTest, AttributeFunctionsWriteTheBaseBlockAndReadEitherBlock) {
  CreatureObj_KX* creature = AddCreature();
  const std::string id = Id(creature);
  creature->baseAttributes.hitpointsMax = 100.0f;
  creature->RecalculateAttributes(false);
  creature->health = 90.0f;
  creature->mana = 3.0f;
  Expect({
      {"GetHitPoints(" + id + ")", "100.000000", nullptr, ""},
      {"SetHitPoints(" + id + ", 40)", "void",
       [&] { return creature->effectiveAttributes.hitpointsMax == 40.0f && creature->health == 40.0f; },
       "SetHitPoints/2/-1/1/1"},
      {"GetHitPoints(" + id + ", 0)", "40.000000", nullptr, ""},
      {"SetManaMax(" + id + ", 25)", "void",
       [&] { return creature->effectiveAttributes.manaMax == 25.0f && creature->mana == 3.0f; }, ""},
      {"GetManaMax(" + id + ")", "25.000000", nullptr, ""},
      {"SetManaRegeneration(" + id + ", 2.0, 0.5)", "void",
       [&] { return creature->baseAttributes.manaRecoverAbs == 2.0f && creature->baseAttributes.manaRecoverRel == 0.5f; },
       "SetManaRegeneration/3/-1/1/1"},
      {"SetHealthRegeneration(" + id + ", 1.5, 0.25)", "void",
       [&] { return creature->baseAttributes.healthRecoverAbs == 1.5f; }, "SetHealthRegeneration/3/-1/1/1"},
      // The maximum is written without a recalculation: the effective one follows later.
      {"SetShieldEnergyMax(" + id + ", 30.0)", "void",
       [&] { return creature->baseAttributes.shieldEnergyMax == 30.0f; }, ""},
      {"GetShieldEnergyMax(" + id + ")", "0.000000", nullptr, ""},
      {"SetShieldEnergy(" + id + ", 500.0)", "void", [&] { return creature->shieldEnergy == 500.0f; }, ""},
      {"GetShieldEnergy(" + id + ")", "500.000000", nullptr, ""},
      {"GetEquipment(" + id + ", 4)", "''", nullptr, ""},
      {"GetEquipment(" + id + ", 1)", "''", nullptr, ""},
      {"UnEquip(" + id + ", 1)", "0", nullptr, "UnEquip/2/-1/1/1"},
      {"CurePoison(" + id + ")", "void", nullptr, "CurePoison/1/-1/1/1"},
  });
  creature->RecalculateAttributes(true);
  creature->shieldEnergy = 5.0f;
  Expect({{"RefillShield(" + id + ")", "void", [&] { return creature->shieldEnergy == 30.0f; },
           "RefillShield/1/-1/1/1"}});

  // Other elements: the warning, nothing changed.
  auto* wall = new WorldElem();
  world->AddObj(wall, 0, false);
  const std::string other = Id(wall);
  struct Warned {
    std::string code;
    const char* warning;
  } warned[] = {
      {"GetHitPoints(" + other + ")", "Can not get hit points of none creature"},
      {"GetManaMax(" + other + ")", "Can not get mana of none creature"},
      {"SetHitPoints(" + other + ", 5)", "Can not set hit points of none creature"},
      {"SetManaMax(" + other + ", 5)", "Can not set mana of none creature"},
      {"SetManaRegeneration(" + other + ", 1.0, 1.0)", "Can not set mana regeneration of none creature"},
      {"SetHealthRegeneration(" + other + ", 1.0, 1.0)", "Can not set health regeneration of none creature"},
      {"GetShieldEnergy(" + other + ")", "Can not get shield energy of none creature"},
      {"SetShieldEnergy(" + other + ", 1.0)", "Can not set shield energy of none creature"},
      {"RefillShield(" + other + ")", "Can not refill shield of none creature"},
  };
  for (const Warned& w : warned) {
    ResetLog();
    Run(w.code + ";");
    EXPECT_TRUE(LogHas(w.warning)) << w.code << "\n" << Log();
  }
  ResetLog();
  Run("RefillShield(" + id + ", 1.0);");
  EXPECT_TRUE(LogHas("Invalid arguments in function RefillShield")) << Log();
  ResetLog();
  Run("UnEquip(" + id + ", 0);");
  EXPECT_TRUE(LogHas("Invalid Equipment type to unequip: -1")) << Log();
}

}  // namespace

namespace {

// The damage a script deals is queued as a world event with the row's values; bad damage
// kinds are reported and deal no value of that kind.
TEST_F(GameScriptFunctionsTest, ScriptDamageIsQueuedAsDirectAndAreaDamageEvents) {
  CreatureObj_KX* victim = AddCreature();
  CreatureObj_KX* causer = AddCreature();
  const std::string id = Id(victim), by = Id(causer);
  auto direct = [&](const std::string& code) {
    world->ClearWorldEvents();
    ResetLog();
    Run(code + ";");
    DirectDamageEvent_KX e;
    const WorldEvent* event = LastWorldEvent(*world);
    EXPECT_TRUE(event && event->type == WorldEvent::kDamage && e.FromPayload(event->data, event->dataSize))
        << code << "\n" << Log();
    return e;
  };
  DirectDamageEvent_KX e = direct("DamagePhysical(" + id + ", 1, 12.5)");
  EXPECT_EQ(e.target, WorldCtrl::MakeObjIdentifier(victim));
  EXPECT_EQ(e.damage.damPhys[0], 0.0f);
  EXPECT_EQ(e.damage.damPhys[1], 12.5f);
  EXPECT_EQ(e.causer, -2);
  EXPECT_EQ(e.damage.enterHitCycle, 1);
  e = direct("DamagePhysical(" + id + ", 0, 7, " + by + ", 0)");
  EXPECT_EQ(e.damage.damPhys[0], 7.0f);
  EXPECT_EQ(e.causer, causer->objectId);
  EXPECT_EQ(e.causerId, WorldCtrl::MakeObjIdentifier(causer));
  EXPECT_EQ(e.damage.enterHitCycle, 0);
  e = direct("DamagePhysical(" + id + ", 2, 7, -5)");
  EXPECT_TRUE(LogHas("Invalid physical damage type in function DamagePhysical")) << Log();
  EXPECT_EQ(e.damage.damPhys[0] + e.damage.damPhys[1], 0.0f);
  EXPECT_EQ(e.causer, -2);
  // The poisoner is credited as the hitter is: index and identifier.
  e = direct("DamagePoison(" + id + ", 0, 3.0, 4.0, " + by + ")");
  EXPECT_EQ(e.damage.damPoison, 3.0f);
  EXPECT_EQ(e.damage.damPoisonTime, 4.0f);
  EXPECT_EQ(e.causer, causer->objectId);
  EXPECT_EQ(e.causerId, WorldCtrl::MakeObjIdentifier(causer));
  e = direct("DamagePoison(" + id + ", 0, 3.0, 4.0, -7)");
  EXPECT_EQ(e.causer, -2);
  EXPECT_EQ(e.causerId, ObjIdentifier());
  e = direct("DamagePoison(" + id + ", 1, 3.0, 4.0)");
  EXPECT_TRUE(LogHas("Invalid poison damage type in function DamagePoison")) << Log();
  EXPECT_EQ(e.damage.damPoison, 0.0f);

  auto area = [&](const std::string& code) {
    world->ClearWorldEvents();
    Run(code + ";");
    AreaDamageEvent_KX a;
    const WorldEvent* event = LastWorldEvent(*world);
    EXPECT_TRUE(event && event->type == AreaDamageEvent_KX::kKind && a.FromPayload(event->data, event->dataSize))
        << code << "\n" << Log();
    return a;
  };
  AreaDamageEvent_KX a = area("ExplosionDamagePhys(10, 20.5, 30, 2)");
  EXPECT_EQ(a.centre.x, 10.0f);
  EXPECT_EQ(a.centre.y, 20.5f);
  EXPECT_EQ(a.radius, 0.0f);
  EXPECT_EQ(a.innerOffset, 0.0f);
  EXPECT_EQ(a.damage.knockback, 2.0f);
  EXPECT_EQ(a.damage.damPhys[0], 30.0f);
  EXPECT_EQ(a.causer, -1);
  EXPECT_EQ(a.attackId, -2);
  a = area("ExplosionDamagePhys(1, 2, 30, 2, 0.5, 15, 80, " + by + ", 1, 9)");
  EXPECT_EQ(a.damage.knockdown, 0.5f);
  EXPECT_EQ(a.innerOffset, 15.0f);
  EXPECT_EQ(a.radius, 80.0f);
  EXPECT_EQ(a.causer, causer->objectId);
  EXPECT_EQ(a.damage.damPhys[0], 0.0f);
  EXPECT_EQ(a.damage.damPhys[1], 30.0f);
  EXPECT_EQ(a.attackId, 9);

  // Too few arguments queue nothing.
  for (const char* code : {"DamagePhysical(1, 0)", "DamagePoison(1, 0, 2.0)", "ExplosionDamagePhys(1, 2, 3)"}) {
    world->ClearWorldEvents();
    ResetLog();
    Run(std::string(code) + ";");
    // An error on screen queues its sound, no damage.
    EXPECT_EQ(EventsOfKind(WorldEvent::kDamage) + EventsOfKind(AreaDamageEvent_KX::kKind), 0) << code;
    EXPECT_TRUE(LogHas("Invalid arguments in function")) << code << "\n" << Log();
  }
}

// The recalculation of the attribute functions keeps the present health and mana (only capping
// them): health 50 of 100 with the base raised to 200 stays 50.
TEST_F(GameScriptFunctionsTest, AttributeRecalculationsKeepThePresentHealthAndMana) {
  CreatureObj_KX* creature = AddCreature();
  const std::string id = Id(creature);
  for (const char* code : {"GetHitPoints($)", "GetManaMax($, 0)", "SetManaRegeneration($, 1.0, 0.5)",
                           "SetHealthRegeneration($, 2.0, 0.25)"}) {
    creature->baseAttributes.hitpointsMax = 100.0f;
    creature->baseAttributes.manaMax = 20.0f;
    creature->RecalculateAttributes(false);
    creature->health = 50.0f;
    creature->mana = 10.0f;
    creature->baseAttributes.hitpointsMax = 200.0f;
    creature->baseAttributes.manaMax = 40.0f;
    std::string call = code;
    call.replace(call.find('$'), 1, id);
    Run(call + ";");
    EXPECT_EQ(creature->effectiveAttributes.hitpointsMax, 200.0f) << code;
    EXPECT_EQ(creature->health, 50.0f) << code;
    EXPECT_EQ(creature->mana, 10.0f) << code;
  }
}

// "UnEquip" relays once the item is gone, for every element, with no element named.
TEST_F(GameScriptFunctionsTest, UnEquipRelaysAfterItsEffect) {
  CreatureObj_KX* creature = AddCreature();
  auto* other = new WorldElem();
  world->AddObj(other, 0, false);
  ASSERT_GE(creature->equipmentSlots[0].AddItem(new ItemBase()), 0);
  std::vector<int> itemsAtRelay;
  ctrl->onRelay = [&] { itemsAtRelay.push_back(creature->equipmentSlots[0].GetCount()); };
  Expect({
      {"UnEquip(" + Id(creature) + ", 1)", "1", [&] { return creature->equipmentSlots[0].GetCount() == 0; },
       "UnEquip/2/-1/1/1"},
      {"UnEquip(" + Id(other) + ", 1)", "void", nullptr, "UnEquip/2/-1/1/1"},
  });
  ctrl->onRelay = nullptr;
  EXPECT_EQ(itemsAtRelay, (std::vector<int>{0, 0}));
}

// Defences, protections, advance points and the level progress of a creature's base block.
TEST_F(GameScriptFunctionsTest, DefencesAdvancePointsAndLevelProgressChangeTheCreature) {
  CreatureObj_KX* creature = AddCreature();
  const std::string id = Id(creature);
  CreatureAttributes& base = creature->baseAttributes;
  creature->progressDifficulty = uint8_t(ctrl->GetDifficulty());
  Expect({
      {"AddPhysDefense(" + id + ", 1, 5)", "void", [&] { return base.defPhys[1] == 5.0f && base.defPhys[0] == 0.0f; }, ""},
      {"AddPhysDefense(" + id + ", 1, 2)", "void", [&] { return base.defPhys[1] == 7.0f; }, ""},
      {"AddPoisonDefense(" + id + ", 0, 3)", "void", [&] { return base.defPoison == 3.0f; }, ""},
      {"SetPhysicProtection(" + id + ", 0.25, 0)", "void",
       [&] { return base.protection.defPhysRel[0] == 0.25f && base.protection.defPhysRel[1] == 0.25f; }, ""},
      {"SetPhysicProtection(" + id + ", 0.5, 1)", "void",
       [&] { return base.protection.defPhysRel[0] == 0.25f && base.protection.defPhysRel[1] == 0.5f; }, ""},
      {"SetPhysicProtection(" + id + ", 0.75)", "void",
       [&] { return base.protection.defPhysRel[0] == 0.75f && base.protection.defPhysRel[1] == 0.75f; }, ""},
      {"AddAdvancePoints(" + id + ", 3)", "void",
       [&] { return creature->attributePoints == 3 && creature->skillPoints == 0; }, "AddAdvancePoints/2/-1/1/1"},
      {"SetAdvancePoints(" + id + ", 4, 2)", "void",
       [&] { return creature->attributePoints == 4 && creature->skillPoints == 2; }, "SetAdvancePoints/3/-1/1/1"},
      {"SetPlayerLevelProgress(" + id + ", 5)", "void", [&] { return creature->levelProgress == 5; },
       "SetPlayerLevelProgress/2/-1/1/1"},
      // A lower mark changes nothing; -1 always sets.
      {"SetPlayerLevelProgress(" + id + ", 3)", "void", [&] { return creature->levelProgress == 5; },
       "SetPlayerLevelProgress/2/-1/1/1"},
      {"SetPlayerLevelProgress(" + id + ", -1)", "void", [&] { return creature->levelProgress == -1; },
       "SetPlayerLevelProgress/2/-1/1/1"},
  });
  // The recalculation carries the base defence into the effective block.
  EXPECT_EQ(creature->effectiveAttributes.defPhys[1], 7.0f);
  creature->progressDifficulty = uint8_t(ctrl->GetDifficulty() + 1);
  Expect({{"SetPlayerLevelProgress(" + id + ", 9)", "void", [&] { return creature->levelProgress == -1; },
           "SetPlayerLevelProgress/2/-1/1/1"}});
  // Only a player's creature is told of its points in the log.
  EXPECT_EQ(world->logMessages.GetCount(), 0);
  creature->playerCharacter = true;
  Run("AddAdvancePoints(" + id + ", 2);");
  ASSERT_EQ(world->logMessages.GetCount(), 1);
  const std::u16string line = world->logMessages.GetAt(0)->text.CStr();
  EXPECT_EQ(line.rfind(u"|Cada68d", 0), 0u);
  EXPECT_NE(line.find(u":|Cdadada 2 "), std::u16string::npos);

  struct Refused {
    std::string code;
    const char* message;
  } refused[] = {
      {"AddPhysDefense(" + id + ", 2, 5)", "Invalid physical skill type in function AddPhysDefense"},
      {"AddPoisonDefense(" + id + ", 3, 5)", "Invalid physical skill type in function AddPoisonDefense"},
      {"SetPhysicProtection(" + id + ", 0.1, 2)", "Invalid magic type in function SetPhysicProtection"},
      {"AddAdvancePoints(" + id + ", 1, 1)", "Invalid arguments in function AddAdvancePoints"},
      {"SetAdvancePoints(" + id + ", 1)", "Invalid arguments in function SetAdvancePoints"},
      {"SetPlayerLevelProgress(" + id + ")", "Invalid arguments in function SetPlayerLevelProgress"},
  };
  for (const Refused& r : refused) {
    ResetLog();
    Run(r.code + ";");
    EXPECT_TRUE(LogHas(r.message)) << r.code << "\n" << Log();
  }
  EXPECT_EQ(base.defPhys[1], 7.0f);
  EXPECT_EQ(base.defPoison, 3.0f);
  EXPECT_EQ(base.protection.defPhysRel[1], 0.75f);
  EXPECT_EQ(creature->attributePoints, 6);

  auto* other = new WorldElem();
  world->AddObj(other, 0, false);
  for (const auto& [code, warning] : std::vector<std::pair<std::string, std::string>>{
           {"AddPhysDefense(" + Id(other) + ", 0, 1)", "No creature specified in function AddPhysDefense"},
           {"AddPoisonDefense(" + Id(other) + ", 0, 1)", "No creature specified in function AddPoisonDefense"},
           {"SetPlayerLevelProgress(" + Id(other) + ", 1)", "none creature passed to SetPlayerLevelProgress()"}}) {
    ResetLog();
    ctrl->relayed.clear();
    Run(code + ";");
    EXPECT_TRUE(LogHas(warning)) << code << "\n" << Log();
    EXPECT_TRUE(ctrl->relayed.empty()) << code;
  }
}

// The reads of a creature's input controller: the weighted damage average, the no-move
// counter and the last aim point; elements without one read as nothing.
TEST_F(GameScriptFunctionsTest, InputControllerValuesAreReadThroughTheCreature) {
  CreatureObj_KX* creature = AddCreature();
  const std::string id = Id(creature);
  KorvexInputCtrl input(1);
  creature->controller = &input;
  const int n = input.GetHistoryBucketCount();
  ASSERT_GT(n, 0);
  input.historyTime = 7.3f;
  input.damageHistory[input.BucketIndex(input.historyTime) % n] = 10.0f;
  input.noMoveCounter = 2.5f;
  input.lastAim[0] = 120.0f;
  input.lastAim[1] = -40.0f;
  // Only the current slot holds damage: it weighs n of n (n + 1) / 2.
  const float expected = float(n) * float(n) * 10.0f / (std::fabs(input.historyWindow) * float(n) * float(n + 1) / 2.0f);
  const ScriptArgument average = Run("return GetAverageDamageDealt(" + id + ");");
  ASSERT_EQ(average.type, kScriptFloat) << Log();
  EXPECT_NEAR(average.floatValue, expected, 1e-4);
  if (n == 30 && input.historyWindow == 15.0f) {
    EXPECT_NEAR(average.floatValue, 1.2903, 1e-4);
  }
  Expect({
      {"GetNoMoveCounter(" + id + ")", "2.500000", nullptr, ""},
      {"GetLastAttackPos(" + id + ")", "void",
       [&] { return ctrl->GetScriptVariables().fTmp[0] == 120.0f && ctrl->GetScriptVariables().fTmp[1] == -40.0f; },
       ""},
  });
  creature->controller = nullptr;
  Expect({
      {"GetAverageDamageDealt(" + id + ")", "0", nullptr, ""},
      {"GetNoMoveCounter(" + id + ")", "0.000000", nullptr, ""},
      {"GetLastAttackPos(" + id + ")", "void",
       [&] { return ctrl->GetScriptVariables().fTmp[0] == 0.0f && ctrl->GetScriptVariables().fTmp[1] == 0.0f; }, ""},
  });
}

// The damage values of a creature are set by "SetDamage"; an element without them is left
// alone. "GetPhysDamage" of a non-projectile is 0; "TransformByAction" returns the value for
// a non-creature, multiplies it by the action's damage-factor script and ends the script for
// a missing action.
TEST_F(GameScriptFunctionsTest, DamageValuesAndActionTransformsOfScripts) {
  CreatureObj_KX* creature = AddCreature();
  const std::string id = Id(creature);
  auto* values = new DamageValues_KX();
  values->damPhys[0].function = "Keep";
  creature->damageValues = values;
  Expect({
      {"SetDamage(" + id + ", 4.5, 6)", "void",
       [&] {
         return values->damPhys[0].value == 4.5f && values->damPhys[1].value == 6.0f &&
                std::string(values->damPhys[0].function.CStr()) == "Keep";
       },
       ""},
      {"GetPhysDamage(" + id + ", 0)", "0.000000", nullptr, ""},
  });
  ResetLog();
  Run("GetPhysDamage(" + id + ", 2);");
  EXPECT_TRUE(LogHas("Invalid magic type in function GetPhysDamage()")) << Log();

  ActionEntry* action = world->actionEntries.Insert("ScriptedStrike");
  action->name = "ScriptedStrike";
  ActionEffect* effect = action->effects.GetSlot(action->effects.Add());
  effect->DamFactorScript = "return 3;";
  ActionEntry* plain = world->actionEntries.Insert("PlainStrike");
  plain->name = "PlainStrike";
  auto* other = new WorldElem();
  world->AddObj(other, 0, false);
  Expect({
      {"TransformByAction(" + Id(other) + ", 2.5, \"ScriptedStrike\")", "2.500000", nullptr, ""},
      {"TransformByAction(" + id + ", 2.5, \"ScriptedStrike\")", "7.500000", nullptr, ""},
      {"TransformByAction(" + id + ", 2.5, \"PlainStrike\")", "2.500000", nullptr, ""},
  });
  ResetLog();
  ctrl->GetScriptVariables().iTmp[0] = 0;
  Run("TransformByAction(" + id + ", 2.5, \"NoSuchAction\"); iTmp[0] = 77;");
  EXPECT_TRUE(LogHas("Action entry 'NoSuchAction' not found")) << Log();
  EXPECT_EQ(ctrl->GetScriptVariables().iTmp[0], 0) << "the script went on";
  ResetLog();
  Run("TransformByAction(" + id + ", 2.5, 7);");
  EXPECT_TRUE(LogHas("Invalid arguments in function TransformByAction")) << Log();
}

// The screenshot camera's angles in radians; the mouse manipulation script; skills by name.
TEST_F(GameScriptFunctionsTest, CameraMouseScriptAndSkillEffectIndices) {
  Expect({
      {"SetScrShotCam(100, 200, 80, 500, 90, 90)", "void",
       [&] {
         return ctrl->cameraPitch == 0.0f && std::fabs(ctrl->cameraYaw - 1.5707963f) < 1e-6f &&
                ctrl->GetCameraTargetPitch() == 0.0f && ctrl->GetCameraTargetDistance() == 500.0f &&
                ctrl->cameraDistance == 500.0f && g_DebugCameraHeight == 80.0f;
       },
       ""},
      {"SetScrShotCam(0, 0, 50, 400, 0, 45)", "void",
       [&] { return std::fabs(ctrl->cameraPitch - 0.7853982f) < 1e-6f && ctrl->GetCameraPitch() == ctrl->cameraPitch; },
       ""},
      {"SetMouseManipulateScript(\"DB:drag\")", "void",
       [&] { return std::string(ctrl->mouseManipulationScript.CStr()) == "DB:drag"; },
       "SetMouseManipulateScript/1/-1/1/1"},
      {"SetMouseManipulateScript(\"\")", "void", [&] { return ctrl->mouseManipulationScript.IsEmpty(); },
       "SetMouseManipulateScript/1/-1/1/1"},
  });
  g_DebugCameraHeight = 50.0f;
  SkillTreeEntry* skill = ctrl->GetSkillTree().Insert("probe_skill");
  skill->name = "probe_skill";
  skill->type = 3;
  skill->effectIndex = 2;
  Expect({
      {"GetSkillEffectIndex(\"probe_skill\")", "3", nullptr, ""},
      // In no slot: the index changes and nothing restarts.
      {"SetSkillEffectIndex(\"probe_skill\", 5)", "void", [&] { return skill->effectIndex == 4; },
       "SetSkillEffectIndex/2/-1/0/0"},
      {"GetSkillEffectIndex(\"probe_skill\")", "5", nullptr, ""},
  });
  for (const std::string& code : {std::string("GetSkillEffectIndex(\"nothing\")"),
                                  std::string("SetSkillEffectIndex(\"nothing\", 1)"),
                                  std::string("GetSkillEffectIndex(\"\")")}) {
    ResetLog();
    ctrl->relayed.clear();
    Run(code + ";");
    const std::string function = code.substr(0, code.find('('));
    const std::string skillName = code.find("nothing") != std::string::npos ? "nothing" : "";
    EXPECT_TRUE(LogHas("invalid skill specified (" + skillName + ") in function " + function)) << code << "\n" << Log();
    // The relay of "SetSkillEffectIndex" is made after the warning too.
    EXPECT_EQ(ctrl->relayed.size(), function == "SetSkillEffectIndex" ? 1u : 0u) << code;
  }
  ResetLog();
  Run("SetScrShotCam(1, 2, 3, 4, 5);");
  EXPECT_TRUE(LogHas("Invalid arguments in function SetScrShotCam")) << Log();
}

}  // namespace

namespace {

// Numbers that are no numbers (NaN, infinities) and the lowest Int are refused where they
// enter the script functions: the script is told with its file and line, and no NaN reaches
// the camera or a path, no slot number wraps.
TEST_F(GameScriptFunctionsTest, NumbersBeyondTheirRangeAreRefusedWhereTheyEnter) {
  CreatureObj_KX* creature = AddCreature();
  const std::string id = Id(creature);
  const std::string lowest = "(-2147483647 - 1)";
  const struct {
    std::string code;
    const char* message;
    std::function<bool()> unharmed;
  } cases[] = {
      {"SetScrShotCam(0.0 / 0, 1.0 / 0, 80, 500, 90, 90)", "Invalid number in function SetScrShotCam",
       [&] { return std::isfinite(ctrl->CameraTarget().x) && std::isfinite(ctrl->CameraTarget().y); }},
      {"SetScrShotCam(1, 2, 3, 0.0 / 0, 0.0 / 0, 0.0 / 0)", "Invalid number in function SetScrShotCam",
       [&] { return std::isfinite(ctrl->cameraDistance) && std::isfinite(ctrl->cameraPitch); }},
      {"SetMovePath(" + id + ", 0, 0.0 / 0, 20, 1e300 * 1e300, 30, 40)", "Invalid number in function SetMovePath",
       [&] {
         const BezierSpline<Vec2>& path = creature->movePath;
         return path.GetKeyCount() == 2 && std::isfinite(path.GetKey(0).value.x) && std::isfinite(path.GetKey(1).time);
       }},
      {"UnEquip(" + id + ", " + lowest + ")", "Invalid Equipment type to unequip: -2147483648", nullptr},
      {"iTmp[0] = 5; iTmp[0] = GetEquipment(" + id + ", " + lowest + ") == \"\"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    ResetLog();
    Run(c.code + ";");
    if (c.message) {
      EXPECT_TRUE(LogHas(c.message)) << c.code << "\n" << Log();
      EXPECT_TRUE(LogHas("line: 1: ")) << c.code << "\n" << Log();
    }
    if (c.unharmed) {
      EXPECT_TRUE(c.unharmed()) << c.code;
    }
  }
}

}  // namespace

namespace {

// A use request queues its record and leaves the script waiting; this game answers no use
// request, so the event walk warns and ends the waiting script instead of leaving it waiting
// for ever. A refused request neither waits nor queues.
TEST_F(GameScriptFunctionsTest, UnansweredUseRequestsEndTheWaitingScript) {
  struct Case {
    std::string call;
    std::string item;
    int key;
    std::string text;
  } cases[] = {
      {"RequestItemUse(\"itm_cellar_key\", \"Open the door\", 3)", "itm_cellar_key", -1, "Open the door"},
      {"RequestKeyUse(12)", "", 12, ""},
      {"RequestKeyUse(4, 5)", "", 4, ""},
      {"RequestItemUse(\"" + std::string(300, 'k') + "\", \"" + std::string(300, 't') + "\")", std::string(254, 'k'),
       -1, std::string(253, 't')},
  };
  for (const Case& c : cases) {
    ResetLog();
    world->ClearWorldEvents();
    ctrl->GetScriptVariables().iTmp[0] = 0;
    const int scripts = world->GetScriptCount();
    world->CallScript(("iTmp[0] = iTmp[0] + 1; " + c.call + "; return;").c_str(), nullptr, 1, 0, "test", 1, 255);
    ASSERT_EQ(world->GetScriptCount(), scripts + 1) << c.call << " does not wait\n" << Log();
    const WorldEvent* event = LastWorldEvent(*world);
    ASSERT_TRUE(event && event->type == WorldEvent::kUseRequest) << c.call;
    ASSERT_EQ(event->dataSize, int32_t(sizeof(UseRequestRecord)));
    UseRequestRecord record;
    std::memcpy(&record, event->data, sizeof record);
    EXPECT_EQ(std::string(record.item), c.item) << c.call;
    EXPECT_EQ(record.keyId, c.key) << c.call;
    EXPECT_EQ(std::string(record.text), c.text) << c.call;
    EXPECT_GE(record.script, 0);
    for (int frame = 0; frame < 3; ++frame) world->ProcessWorldEventQueue();
    EXPECT_TRUE(LogHas("Unknown world event 14!")) << Log();
    EXPECT_EQ(world->GetScriptCount(), scripts) << c.call << " still waits";
    EXPECT_EQ(ctrl->GetScriptVariables().iTmp[0], 1) << c.call << " ran again";
    EXPECT_FALSE(LogHas("error")) << Log();
  }
  ResetLog();
  world->ClearWorldEvents();
  const int scripts = world->GetScriptCount();
  world->CallScript("RequestItemUse(5); return;", nullptr, 1, 0, "test", 1, 255);
  EXPECT_TRUE(LogHas("Invalid arguments in function RequestItemUse")) << Log();
  EXPECT_EQ(world->GetScriptCount(), scripts);
  EXPECT_EQ(EventsOfKind(WorldEvent::kUseRequest), 0);
}

// "ShowBook" opens the book window from the engine's table and enters the book in the
// mission log unless told not to.
TEST_F(GameScriptFunctionsTest, ShowBookOpensTheBookWindow) {
  ctrl->GetBookGui().Show(false);
  Expect({{"ShowBook(\"DB:old_diary\", 1)", "void", [&] { return ctrl->GetBookGui().IsVisible() != 0; },
           "ShowBook/2/-1/1/1"}});
  EXPECT_TRUE(MissionLog().lastFilledKey.IsEmpty());
  ctrl->GetBookGui().Show(false);
  Expect({{"ShowBook(\"DB:old_diary\")", "void",
           [&] { return ctrl->GetBookGui().IsVisible() && std::string(MissionLog().lastFilledKey.CStr()) == "DB:old_diary"; },
           "ShowBook/1/-1/1/1"}});
  ResetLog();
  Run("ShowBook(3);");
  EXPECT_TRUE(LogHas("Invalid arguments in function ShowBook")) << Log();
  // A text longer than the print buffer is cut once, with the reason, as the book opens.
  MakeDatabase("huge_book.db",
               "CREATE TABLE books (id TEXT, caption TEXT, content TEXT);"
               "INSERT INTO books VALUES ('DB:huge', 'Huge', printf('%.*c', 100000, 'w'));");
  TextDatabase books;
  ASSERT_TRUE(books.Open("huge_book.db"));
  TextDatabase* shipped = g_TextDatabase;
  g_TextDatabase = &books;
  ResetLog();
  ctrl->GetBookGui().Show(false);
  ctrl->ShowBook("DB:huge", true);
  g_TextDatabase = shipped;
  EXPECT_TRUE(ctrl->GetBookGui().IsVisible());
  const std::string log = Log();
  EXPECT_NE(log.find("Book 'DB:huge' of 'huge_book.db': its text of 100000 characters is cut to "), std::string::npos)
      << log.substr(0, 400);
  EXPECT_EQ(log.find("String too long for Printf()"), std::string::npos);
}

}  // namespace

namespace {

// Items and treasure of the demo's definitions go into inventories; only a player's creature
// is relayed, an unknown item or list is reported.
TEST_F(GameScriptFunctionsTest, ItemsAndTreasureGoIntoInventories) {
  CopyDemoItems(BRASK_BUILD_DATA_DIR);
  for (const char* file : {"cfg/functions.cfg", "cfg/actions.cfg", "cfg/strategy.cfg"})
    std::filesystem::copy_file(std::string(BRASK_BUILD_DATA_DIR) + "/" + file, file,
                               std::filesystem::copy_options::overwrite_existing);
  ctrl->LoadConstantsFile();
  ctrl->LoadFunctions();
  ctrl->LoadActions();
  ctrl->LoadStrategies();
  ctrl->ReadItemDefinitions("cfg\\items.cfg");
  ctrl->LoadTreasureLists();
  auto* chest = new WorldElem();
  world->AddObj(chest, 0, false);
  CreatureObj_KX* hero = AddCreature();
  hero->playerCharacter = true;
  const std::string box = Id(chest), player = Id(hero);
  auto pieces = [](WorldElem* element, const char* item) {
    int n = 0;
    if (Inventory* inventory = element->GetInventory())
      for (int i = 0; i < inventory->GetCount(); ++i)
        if (std::string(inventory->GetItem(i)->itemId.CStr()) == item) n += inventory->GetItem(i)->count;
    return n;
  };
  Expect({
      {"AddToInventory(" + box + ", \"itm_potion\", 2)", "void", [&] { return pieces(chest, "itm_potion") == 2; }, ""},
      {"AddToInventory(" + player + ", \"itm_potion\")", "void", [&] { return pieces(hero, "itm_potion") == 1; },
       "AddToInventory/2/-1/1/1"},
      {"AddTreasure(" + box + ", \"VillageBarrel\")", "void", [&] { return pieces(chest, "itm_potion") == 3; }, ""},
      {"AddTreasure(" + player + ", \"VillageBarrel\", 2.0)", "void", [&] { return pieces(hero, "itm_potion") == 2; },
       "AddTreasure/3/-1/1/1"},
  });
  // The treasure keeps the script's object references.
  ResetLog();
  EXPECT_EQ(Printed(Run("obj[3] = 77; AddTreasure(" + box + ", \"VillageBarrel\"); return obj[3];")), "77");
  // From a level's script, which runs while the level change holds the controller's one save
  // of the references: the treasure is still made, and the script's references kept.
  ResetLog();
  const int before = hero->GetInventory() ? hero->GetInventory()->GetCount() : 0;
  const int goldBefore = hero->GetGold();
  std::string treasures = "obj[3] = 78; ";
  for (int i = 0; i < 12; ++i) treasures += "AddTreasure(" + player + ", \"SmallChest\"); ";
  ctrl->SaveObjScriptVariables();
  EXPECT_EQ(Printed(Run(treasures + "return obj[3];")), "78");
  ctrl->RestoreObjScriptVariables();
  EXPECT_FALSE(LogHas("internal error")) << Log();
  EXPECT_TRUE((hero->GetInventory() ? hero->GetInventory()->GetCount() : 0) > before || hero->GetGold() > goldBefore);
  ResetLog();
  ctrl->relayed.clear();
  Run("AddToInventory(" + player + ", \"itm_nothing\");");
  EXPECT_TRUE(LogHas("Item to add to inventory not found 'itm_nothing'")) << Log();
  EXPECT_TRUE(ctrl->relayed.empty());
  ResetLog();
  Run("AddTreasure(" + box + ", \"NoSuchList\");");
  EXPECT_TRUE(LogHas("Treasure list entry 'NoSuchList' not found")) << Log();
  ResetLog();
  Run("AddTreasure(" + box + ");");
  EXPECT_TRUE(LogHas("Invalid arguments in function AddTreasure")) << Log();
}

}  // namespace

namespace {

// The game's table answers each of its names itself (a refused call is still answered);
// a name in another case goes on down the call road.
TEST_F(GameScriptFunctionsTest, TheGameTableAnswersEachOfItsNames) {
  const char* const kNames[] = {
      "AddMissionLog", "ClearMissionLog", "DamagePhysical", "DamagePoison", "GetHitPoints", "GetManaMax",
      "GetEquipment", "GetSkillEffectIndex", "AddTreasure", "CurePoison", "GetTotalDamage", "ExplosionDamagePhys",
      "AddPhysDefense", "AddPoisonDefense", "AddAdvancePoints", "AddToInventory", "Dialog", "DialogInvisible",
      "CloseDialog", "GetAverageDamageDealt", "GetNoMoveCounter", "GetActiveSkill", "GetDefensiveSkill",
      "GetOffensiveSkill", "GetShieldEnergy", "GetShieldEnergyMax", "GetPhysDamage", "GetLastAttackPos",
      "ActivateCheckpoint", "ConvertMainCharacterToMultiplayer", "SetAdvancePoints", "SetHitPoints", "SetManaMax",
      "SetManaRegeneration", "SetHealthRegeneration", "RefillShield", "SetShieldEnergy", "SetShieldEnergyMax",
      "SetPhysicProtection", "TransformByAction", "SetScrShotCam", "UnEquip", "IsEquippedWith", "LearnSkill",
      "SetSkillEffectIndex", "ShowMissionLog", "HideMissionLog", "IsMissionLogVisible", "Trade", "ShowPauseMenu",
      "SetDamage", "LevelSaveGame", "SetMouseManipulateScript", "SetPlayerLevelProgress", "SaveMainCharacter",
      "SetUltraMegaItem"};
  EXPECT_EQ(std::size(kNames), 56u);
  // Outside a script a refusal is the controller's error: that is an answer too.
  for (const char* name : kNames) {
    ScriptArgument result;
    bool answered = false;
    try {
      answered = ctrl->CallGameScriptFunction(result, name, nullptr, 0, 0);
    } catch (...) {
      answered = true;
    }
    EXPECT_TRUE(answered) << name;
  }
  ScriptArgument result;
  EXPECT_FALSE(ctrl->CallGameScriptFunction(result, "dialog", nullptr, 0, 0));
}

}  // namespace
