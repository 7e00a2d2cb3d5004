// The game's own script functions through the real script binding: the game's table answers
// before the engine's, the current damage variables, the mission log, the trade window, the
// pause request, saves, the quick-use item, equipment checks, their relays and the refused
// argument counts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/rules/KorvexGameCtrl.h"
#include "game/scriptapi/ScriptWorldTest.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

class FunctionsCtrl : public KorvexGameCtrl {
 public:
  std::vector<std::string> relayed;
  std::vector<std::string> saves;
  void RelayScriptCall(const char* name, ScriptArgument*, int count, WorldElem* element, int flag1,
                       int flag2) override {
    relayed.push_back(std::string(name) + "/" + std::to_string(count) + "/" +
                      std::to_string(element ? element->objectId : -1) + "/" + std::to_string(flag1) + "/" +
                      std::to_string(flag2));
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
  Expect({{"Trade(" + id + ")", "void", [&] { return !ctrl->GetTradeGui().IsVisible(); },
           "Trade/1/" + id + "/1/1"}});
  ctrl->GetPauseMenuGui().Show(false);
  Expect({
      {"Trade(" + id + ")", "void", [&] { return ctrl->GetTradeGui().IsVisible(); }, "Trade/1/" + id + "/1/1"},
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
       "SetHitPoints/2/" + id + "/1/1"},
      {"GetHitPoints(" + id + ", 0)", "40.000000", nullptr, ""},
      {"SetManaMax(" + id + ", 25)", "void",
       [&] { return creature->effectiveAttributes.manaMax == 25.0f && creature->mana == 3.0f; }, ""},
      {"GetManaMax(" + id + ")", "25.000000", nullptr, ""},
      {"SetManaRegeneration(" + id + ", 2.0, 0.5)", "void",
       [&] { return creature->baseAttributes.manaRecoverAbs == 2.0f && creature->baseAttributes.manaRecoverRel == 0.5f; },
       "SetManaRegeneration/3/" + id + "/1/1"},
      {"SetHealthRegeneration(" + id + ", 1.5, 0.25)", "void",
       [&] { return creature->baseAttributes.healthRecoverAbs == 1.5f; }, "SetHealthRegeneration/3/" + id + "/1/1"},
      // The maximum is written without a recalculation: the effective one follows later.
      {"SetShieldEnergyMax(" + id + ", 30.0)", "void",
       [&] { return creature->baseAttributes.shieldEnergyMax == 30.0f; }, ""},
      {"GetShieldEnergyMax(" + id + ")", "0.000000", nullptr, ""},
      {"SetShieldEnergy(" + id + ", 500.0)", "void", [&] { return creature->shieldEnergy == 500.0f; }, ""},
      {"GetShieldEnergy(" + id + ")", "500.000000", nullptr, ""},
      {"GetEquipment(" + id + ", 4)", "''", nullptr, ""},
      {"GetEquipment(" + id + ", 1)", "''", nullptr, ""},
      {"UnEquip(" + id + ", 1)", "0", nullptr, "UnEquip/2/" + id + "/1/1"},
      {"CurePoison(" + id + ")", "void", nullptr, "CurePoison/1/" + id + "/1/1"},
  });
  creature->RecalculateAttributes(true);
  creature->shieldEnergy = 5.0f;
  Expect({{"RefillShield(" + id + ")", "void", [&] { return creature->shieldEnergy == 30.0f; },
           "RefillShield/1/" + id + "/1/1"}});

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
