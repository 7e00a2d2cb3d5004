// The game's own table of script functions, asked before the engine's tables: the current
// damage, dialogue lines, the mission log, the trade window, the pause menu, the hero's skill
// slots, equipment checks and saves. A name this table does not know goes on to the network
// node's functions and then to the engine's tables.
#include <algorithm>
#include <cstring>

#include "game/gui/DialogGui.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// The answer of a half that does not know the name.
ScriptArgument UnknownFunction() {
  ScriptArgument result;
  result.type = kScriptNoType;
  return result;
}

ScriptArgument Void() {
  ScriptArgument result;
  result.SetVoid();
  return result;
}

}  // namespace

bool KorvexGameCtrl::CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument* arguments,
                                            int count, uint8_t remote) {
  if (name) {
    result = IsAtoGName(name) ? RunScriptFunctionAtoG(name, arguments, count)
                              : RunScriptFunctionHtoZ(name, arguments, count);
    if (result.type != kScriptNoType) return true;
  }
  return KorvexGameCtrlBase::CallGameScriptFunction(result, name, arguments, count, remote);
}

bool KorvexGameCtrl::GetScriptObjectVariable(ScriptArgument& result, const char* name, int index) {
  if (name && std::strcmp(name, "damPhys") == 0 && index >= -1 && index <= 1) {
    result.SetFloat(currentDamage[index == 1 ? 1 : 0]);
    return true;
  }
  if (name && std::strcmp(name, "damPoison") == 0 && index >= -1 && index <= 0) {
    result.SetFloat(currentDamage[2]);
    return true;
  }
  return KorvexGameCtrlBase::GetScriptObjectVariable(result, name, index);
}

bool KorvexGameCtrl::SetScriptObjectVariable(const char*, int, const ScriptArgument&) { return false; }

ScriptArgument KorvexGameCtrl::RunScriptFunctionAtoG(const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(*this, name, arguments, count);
  auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
  if (is("AddMissionLog")) {
    if (!call.Accepts(2, 2)) return Void();
    missionLogGui.FillPage(call.IsInt(0) && call.Int(0) == 1 ? 1 : 0, call.Str(1));
    call.Relay(nullptr, 1, 1);
    return Void();
  }
  if (is("ClearMissionLog")) {
    missionLogGui.Clear();
    call.Relay(nullptr, 1, 1);
    return Void();
  }
  if (is("GetHitPoints") || is("GetManaMax")) {
    if (!call.Accepts(1, ScriptCall::kAnyCount)) return Void();
    auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
    if (!creature) {
      Warning(is("GetHitPoints") ? "Can not get hit points of none creature" : "Can not get mana of none creature");
      return Void();
    }
    creature->RecalculateAttributes(true);
    const CreatureAttributes& values =
        count > 1 && call.Int(1) == 0 ? creature->baseAttributes : creature->effectiveAttributes;
    return ScriptCall::FloatResult(is("GetHitPoints") ? values.hitpointsMax : values.manaMax);
  }
  if (is("CurePoison")) {
    if (!call.Accepts(1, ScriptCall::kAnyCount)) return Void();
    if (auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0))) {
      call.Relay(creature, 1, 1);
      creature->CurePoison();
    }
    return Void();
  }
  if (is("GetShieldEnergy") || is("GetShieldEnergyMax")) {
    if (!call.Accepts(1, ScriptCall::kAnyCount)) return Void();
    auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
    if (!creature) {
      Warning("Can not get shield energy of none creature");
      return ScriptCall::IntResult(0);
    }
    return ScriptCall::FloatResult(is("GetShieldEnergy") ? creature->shieldEnergy
                                                         : creature->effectiveAttributes.shieldEnergyMax);
  }
  if (is("GetEquipment")) {
    if (!call.Accepts(2, ScriptCall::kAnyCount)) return Void();
    auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
    if (!creature) return Void();
    const int slot = call.Int(1) - 1;
    const ItemBase* item = slot >= 0 && slot < 3 ? creature->GetEquipment(slot) : nullptr;
    return ScriptCall::TextResult(item ? item->itemId : String());
  }
  if (is("GetTotalDamage")) {
    if (!call.Accepts(0, 0)) return Void();
    return ScriptCall::FloatResult(currentDamage[0] + currentDamage[1] + currentDamage[2]);
  }
  if (is("Dialog")) {
    if (!call.Accepts(1, 1)) return Void();
    DialogLineRequest line;
    line.script = DialogGui::kNetworkScript;
    if (!IsMultiplayer() || (world.GetRunningScriptFlags() != 255 && (world.GetRunningScriptFlags() & 1))) {
      line.script = world.GetCurScript();
      world.CheckReenterAllowed();
    }
    line.key = call.Str(0);
    line.speakerA = world.GetScriptObj(world.GetScriptObject(1), false);
    line.speakerB = world.GetScriptObj(world.GetScriptObject(0), false);
    ShowDialogLine(line);
    call.Relay(nullptr, 1, 1);
    return Void();
  }
  if (is("DialogInvisible")) {
    if (!call.Accepts(1, 1)) return Void();
    DialogLineRequest line;
    line.key = call.Str(0);
    line.invisible = true;
    ShowDialogLine(line);
    call.Relay(nullptr, 1, 1);
    return Void();
  }
  if (is("CloseDialog")) {
    if (count != 0) {
      ScriptError("Invalid number of arguments in function '%s'", name);
      return Void();
    }
    call.Relay(nullptr, 1, 1);
    dialogGui.End();
    return Void();
  }
  if (is("GetActiveSkill") || is("GetOffensiveSkill") || is("GetDefensiveSkill"))
    return ScriptCall::TextResult(GetSlotSkillName(is("GetActiveSkill") ? 1 : is("GetOffensiveSkill") ? 2 : 3));
  if (is("ActivateCheckpoint")) return Void();
  if (is("ConvertMainCharacterToMultiplayer")) {
    if (!call.Accepts(0, 0)) return Void();
    SaveCharacter(1);
    return Void();
  }
  return UnknownFunction();
}

ScriptArgument KorvexGameCtrl::RunScriptFunctionHtoZ(const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(*this, name, arguments, count);
  auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
  if (is("SetHitPoints") || is("SetManaMax")) {
    if (!call.Accepts(2, ScriptCall::kAnyCount)) return Void();
    const bool hitPoints = is("SetHitPoints");
    auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
    if (!creature) {
      Warning(hitPoints ? "Can not set hit points of none creature" : "Can not set mana of none creature");
      return Void();
    }
    const float mana = creature->mana;
    (hitPoints ? creature->baseAttributes.hitpointsMax : creature->baseAttributes.manaMax) = float(call.Int(1));
    const float health = creature->health;
    creature->RecalculateAttributes(false);
    creature->mana = mana;
    creature->health = std::min(health, creature->effectiveAttributes.hitpointsMax);
    if (hitPoints) call.Relay(creature, 1, 1);
    return Void();
  }
  if (is("SetManaRegeneration") || is("SetHealthRegeneration")) {
    if (!call.Accepts(3, ScriptCall::kAnyCount)) return Void();
    const bool manaValues = is("SetManaRegeneration");
    auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
    if (!creature) {
      Warning(manaValues ? "Can not set mana regeneration of none creature"
                         : "Can not set health regeneration of none creature");
      return Void();
    }
    CreatureAttributes& base = creature->baseAttributes;
    (manaValues ? base.manaRecoverAbs : base.healthRecoverAbs) = call.Float(1);
    (manaValues ? base.manaRecoverRel : base.healthRecoverRel) = call.Float(2);
    creature->RecalculateAttributes(true);
    call.Relay(creature, 1, 1);
    return Void();
  }
  if (is("RefillShield")) {
    if (count != 1 && count != 3) {
      call.InvalidArguments();
      return Void();
    }
    auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
    if (!creature) {
      Warning("Can not refill shield of none creature");
      return Void();
    }
    if (count == 1)
      creature->shieldEnergy = std::max(creature->shieldEnergy, creature->effectiveAttributes.shieldEnergyMax);
    else
      creature->RefillShieldOverTime(call.Float(1), call.Float(2));
    call.Relay(creature, 1, 1);
    return Void();
  }
  if (is("SetShieldEnergy") || is("SetShieldEnergyMax")) {
    if (!call.Accepts(2, ScriptCall::kAnyCount)) return Void();
    auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
    if (!creature) {
      Warning("Can not set shield energy of none creature");
      return Void();
    }
    (is("SetShieldEnergy") ? creature->shieldEnergy : creature->baseAttributes.shieldEnergyMax) = call.Float(1);
    return Void();
  }
  if (is("UnEquip")) {
    if (!call.Accepts(2, ScriptCall::kAnyCount)) return Void();
    WorldElem* element = call.Obj(0);
    call.Relay(element, 1, 1);
    auto* creature = dynamic_cast<CreatureObj_KX*>(element);
    if (!creature) return Void();
    // The creature's own report of a slot outside 1 to 3 would end the script; the script
    // is told and goes on.
    const int slot = call.Int(1) - 1;
    if (slot < 0 || slot > 2) {
      ScriptError("Invalid Equipment type to unequip: %i", slot);
      return ScriptCall::IntResult(0);
    }
    return ScriptCall::IntResult(creature->UnEquip(slot) ? 1 : 0);
  }
  if (is("IsEquippedWith")) {
    if (!call.Accepts(2, 2) || call.Refuse(!call.IsInt(0) || !call.IsString(1))) return Void();
    auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
    return ScriptCall::IntResult(creature && creature->IsEquippedWith(call.Str(1).CStr()) ? 1 : 0);
  }
  if (is("ShowMissionLog") || is("HideMissionLog")) {
    if (!call.Accepts(0, 0)) return Void();
    if (missionLogGui.IsVisible() != is("ShowMissionLog")) ToggleQuestLog();
    call.Relay(nullptr, 1, 1);
    return Void();
  }
  if (is("IsMissionLogVisible")) {
    if (!call.Accepts(0, 0)) return Void();
    return ScriptCall::IntResult(missionLogGui.IsVisible() ? 1 : 0);
  }
  if (is("Trade")) {
    if (!call.Accepts(1, 1)) return Void();
    if (auto* trader = dynamic_cast<CreatureObj_KX*>(call.Obj(0))) {
      OpenTrade(trader);
      call.Relay(trader, 1, 1);
    }
    return Void();
  }
  if (is("ShowPauseMenu")) {
    pauseRequest = 1;
    return Void();
  }
  if (is("LevelSaveGame")) {
    if (!call.Accepts(0, 0)) return Void();
    return ScriptCall::IntResult(SaveGame(1, nullptr, 0, nullptr, 0, wString(), 0) ? 1 : 0);
  }
  if (is("SaveMainCharacter")) {
    if (!call.Accepts(0, 0)) return Void();
    SaveCharacter(0);
    return Void();
  }
  if (is("SetUltraMegaItem")) {
    if (!call.Accepts(2, 2) || call.Refuse(!call.IsInt(0) || !call.IsString(1))) return Void();
    if (auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0))) creature->quickUseItemName = call.Str(1);
    return Void();
  }
  return UnknownFunction();
}
