// The game's own table of script functions, asked before the engine's tables: damage dealt
// by scripts and the current damage, the creature's combat attributes, defences and advance
// points, dialogue lines, the mission log, the trade window, the pause menu, the hero's skill
// slots and skills, items and treasure, equipment checks, the screenshot camera and saves. A
// name this table does not know goes on to the network node's functions and then to the
// engine's tables.
#include <algorithm>
#include <cstring>
#include <memory>

#include "game/control/Localisation.h"
#include "game/data/ActionEntry.h"
#include "game/gui/DialogGui.h"
#include "game/rules/DamageEvents_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "game/scriptapi/ScriptCall.h"
#include "game/scriptapi/ScriptFunctions.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"
#include "world/creatures/KorvexInputCtrl.h"
#include "world/objects/EventObj.h"
#include "world/objects/Projectile.h"

namespace {

// The answer of a half that does not know the name.
ScriptArgument UnknownFunction() {
  ScriptArgument result;
  result.type = kScriptNoType;
  return result;
}

// Answers a handled call that has no value to give. Functions below also return it after refused
// arguments, so the name still counts as known and the search through the other tables stops.
ScriptArgument Void() {
  ScriptArgument result;
  result.SetVoid();
  return result;
}

// Object indices above this are party codes, not elements.
constexpr int kLastObjectIndex = 999899;

// The physical value of kind 1 or 2 as a number, without its attribute function; 0 for
// damage values of another class.
float PhysicalValue(const DamageValues* values, int kind) {
  // The kind is used directly as an array index without a range check, so callers must pass 0 or
  // 1. A null pointer fails both casts and ends in 0 as well.
  if (const auto* kx = dynamic_cast<const DamageValues_KX*>(values)) return kx->damPhys[kind].value;
  if (const auto* clean = dynamic_cast<const DamageValues_KX_Clean*>(values)) return clean->damPhys[kind];
  return 0.0f;
}

// Writes the two physical values, leaving their attribute functions; false for damage values
// of another class or none.
bool SetPhysicalValues(DamageValues* values, float phys1, float phys2) {
  // The cast writes through to the caller's own object, so nothing is copied or allocated. Null
  // fails both casts and gives false, which lets a caller pass the pointer on without testing it
  // first.
  if (auto* kx = dynamic_cast<DamageValues_KX*>(values)) {
    kx->damPhys[0].value = phys1;
    kx->damPhys[1].value = phys2;
    return true;
  }
  if (auto* clean = dynamic_cast<DamageValues_KX_Clean*>(values)) {
    clean->damPhys[0] = phys1;
    clean->damPhys[1] = phys2;
    return true;
  }
  return false;
}

// The first record of an action: its first effect, else attack, else spell, else shot.
const ActionEntryBase* FirstActionRecord(const ActionEntry& action) {
  // One record stands for the whole action, so the order of these tests decides which one is used.
  // An action with a spell and an effect gives its effect. An action with four empty lists gives
  // null, which callers must test for.
  if (action.effects.GetCount() > 0) return action.effects.GetAt(0);
  if (action.attacks.GetCount() > 0) return action.attacks.GetAt(0)->attack.Get();
  if (action.spells.GetCount() > 0) return action.spells.GetAt(0);
  if (action.shots.GetCount() > 0) return action.shots.GetAt(0);
  return nullptr;
}

// The log line of advance points a player's creature received: "received" in the log colour,
// then ":", the count and "advancepoint" in the text colour, shown for four seconds.
void LogAdvancePoints(WorldCtrl& world, int points) {
  // The count is converted to plain digits first and then widened character by character, which
  // works because digits and a minus sign have the same codes in both encodings. With 5 points the
  // line reads: received text, colon, 5, advancepoint text.
  const std::string digits = std::to_string(points);
  wString line(u"|Cada68d");
  line += GetGuiText("logmsg", "received");
  line += u":|Cdadada ";
  line += wString(std::u16string(digits.begin(), digits.end()).c_str());
  line += u" ";
  line += GetGuiText("logmsg", "advancepoint");
  world.AddLogMessage(line, 4.0f, false);
}

// The Korvex creature of the call's first argument; another kind is the warning (a plain text)
// and null.
CreatureObj_KX* KxCreatureOrWarn(const ScriptCall& call, ErrorClass& reporter, const char* warning) {
  // Null and objects of another class both fail the cast and take the same path. The warning goes
  // in as an argument of "%s", so a percent sign in it would not be read as a format.
  auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
  if (!creature) reporter.Warning("%s", warning);
  return creature;
}

}  // namespace

// Gives the call to one of the two name halves and takes its answer unless the type is
// kScriptNoType. A null name skips both halves, because they compare it with strcmp, and goes
// straight to the base class.
bool KorvexGameCtrl::CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument* arguments,
                                            int count, uint8_t remote) {
  if (name) {
    // Each half knows only its own names. A new function must therefore go into the half that
    // IsAtoGName picks for its name, or it will not be found here.
    result = IsAtoGName(name) ? RunScriptFunctionAtoG(name, arguments, count)
                              : RunScriptFunctionHtoZ(name, arguments, count);
    if (result.type != kScriptNoType) return true;
  }
  return KorvexGameCtrlBase::CallGameScriptFunction(result, name, arguments, count, remote);
}

// Lets scripts read the controller's three current damage values by name: damPhys covers elements
// 0 and 1 of currentDamage, damPoison element 2. True means that result was filled here.
bool KorvexGameCtrl::GetScriptObjectVariable(ScriptArgument& result, const char* name, int index) {
  // Index -1 is accepted beside the real indices and reads the first value. So damPhys with -1 or
  // 0 gives currentDamage[0], and with 1 gives currentDamage[1].
  if (name && std::strcmp(name, "damPhys") == 0 && index >= -1 && index <= 1) {
    result.SetFloat(currentDamage[index == 1 ? 1 : 0]);
    return true;
  }
  if (name && std::strcmp(name, "damPoison") == 0 && index >= -1 && index <= 0) {
    result.SetFloat(currentDamage[2]);
    return true;
  }
  // Another index of the two names is reported; the read then goes on to the level and game
  // variables as for a name the controller does not know.
  if (name && (std::strcmp(name, "damPhys") == 0 || std::strcmp(name, "damPoison") == 0))
    ScriptError("Invalid index (%i) for variable '%s'", index, name);
  return KorvexGameCtrlBase::GetScriptObjectVariable(result, name, index);
}

// No variable can be written through the controller. The arguments are ignored, and false tells
// the caller that nothing was set.
bool KorvexGameCtrl::SetScriptObjectVariable(const char*, int, const ScriptArgument&) { return false; }

// Tests the name against one branch after another, with exact, case-sensitive comparison. The
// usual branch checks the argument count, casts the object, does its work and returns, so the last
// line is reached only by a name that matched nothing.
ScriptArgument KorvexGameCtrl::RunScriptFunctionAtoG(const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(*this, name, arguments, count);
  auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
  if (is("AddMissionLog")) {
    if (!call.Accepts(2, 2)) return Void();
    // Only the integer 1 selects page 1. Another number, or a first argument that is no integer,
    // fills page 0.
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
    auto* creature = KxCreatureOrWarn(
        call, *this,
        is("GetHitPoints") ? "Can not get hit points of none creature" : "Can not get mana of none creature");
    if (!creature) return Void();
    // The effective values are brought up to date before they are read. Both functions answer with
    // a maximum, not with the current health or mana. A second argument of 0 picks the base value;
    // without it, or with another number, the effective one is returned.
    creature->RecalculateAttributes(false);
    const CreatureAttributes& values =
        count > 1 && call.Int(1) == 0 ? creature->baseAttributes : creature->effectiveAttributes;
    return ScriptCall::FloatResult(is("GetHitPoints") ? values.hitpointsMax : values.manaMax);
  }
  if (is("CurePoison")) {
    if (!call.Accepts(1, ScriptCall::kAnyCount)) return Void();
    if (auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0))) {
      call.Relay(nullptr, 1, 1);
      creature->CurePoison();
    }
    return Void();
  }
  if (is("GetShieldEnergy") || is("GetShieldEnergyMax")) {
    if (!call.Accepts(1, ScriptCall::kAnyCount)) return Void();
    auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
    // Unlike the Void answers of other branches, this one gives the script a number, so a call on
    // something that is no creature reads as 0.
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
    // Scripts count equipment slots from 1 and Index turns that into a position from 0: slot 1
    // becomes 0 and slot 3 becomes 2. The range test keeps other slots away from GetEquipment;
    // they give an empty text, as an empty slot does.
    const int slot = call.Index(1);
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
    // In a single-player game the running script itself waits for the line. In multiplayer it does
    // so only when bit 0 of its flags is set. The value 255 also has that bit set, so it must be
    // ruled out separately. In the remaining cases the line keeps kNetworkScript and no script is
    // re-entered below.
    if (!IsMultiplayer() || (world.GetRunningScriptFlags() != 255 && (world.GetRunningScriptFlags() & 1))) {
      line.script = world.GetCurScript();
      world.CheckReenterAllowed();
    }
    line.key = call.Str(0);
    line.speakerA = world.GetScriptObj(world.GetScriptObject(1), false);
    line.speakerB = world.GetScriptObj(world.GetScriptObject(0), false);
    ShowDialogLine(line);
    // A line dropped for want of a hero has no panel to answer it: the script goes on at once
    // instead of waiting for ever.
    if (line.script >= 0 && line.script != DialogGui::kNetworkScript && dialogGui.GetWaitingScript() != line.script)
      world.ReenterScript(line.script);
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
  // The name is accepted and nothing is done. Returning Void still matters, since an unknown
  // answer would send the name on to the next tables.
  if (is("ActivateCheckpoint")) return Void();
  if (is("ConvertMainCharacterToMultiplayer")) {
    if (!call.Accepts(0, 0)) return Void();
    SaveCharacter(1);
    return Void();
  }
  // The two functions share the target, kind and amount as their first arguments. Poison has a
  // time after them, which moves its optional causer from position 3 to 4. Only the physical form
  // takes the hit cycle switch, at position 4.
  if (is("DamagePhysical") || is("DamagePoison")) {
    const bool physical = is("DamagePhysical");
    if (!call.Accepts(physical ? 3 : 4, ScriptCall::kAnyCount)) return Void();
    DirectDamageEvent_KX e;
    e.target = WorldCtrl::MakeObjIdentifier(call.Obj(0));
    // -2 is the value for no named causer, and a negative number from the script is turned into
    // the same value. Party codes keep their number as causer but skip the object lookup, so
    // causerId is not filled for them.
    e.causer = -2;
    const int causerAt = physical ? 3 : 4;
    if (count > causerAt) {
      e.causer = call.Int(causerAt) < 0 ? -2 : call.Int(causerAt);
      // The causer named, a hitter or a poisoner, is credited with the damage: the event pass
      // keeps a causer only by its identifier.
      if (e.causer <= kLastObjectIndex)
        if (WorldElem* causer = world.GetObjSafe(e.causer, nullptr, false))
          e.causerId = WorldCtrl::MakeObjIdentifier(causer);
    }
    const int kind = call.Int(1);
    if (physical) {
      // A negative kind names no value: nothing is dealt but the hit itself.
      if (kind >= 2) ScriptError("Invalid physical damage type in function %s", name);
      else if (kind >= 0) e.damage.damPhys[kind] = call.Float(2);
      if (count >= 5) e.damage.enterHitCycle = call.Int(4) != 0 ? 1 : 0;
    } else if (kind >= 1) {
      ScriptError("Invalid poison damage type in function %s", name);
    } else if (kind == 0) {
      e.damage.damPoison = call.Float(2);
      e.damage.damPoisonTime = call.Float(3);
    }
    // The damage is not applied to the target here. It is packed into an event and handed over, so
    // a script should not count on the target's health having changed when this call returns.
    AddNetEvent(e.ToEvent());
    return Void();
  }
  if (is("GetSkillEffectIndex")) {
    // The count is checked before the type. The order matters, because the type test looks at
    // argument 0, and the short circuit skips it when the count was refused.
    if (!call.Accepts(1, 1) || call.Refuse(!call.IsString(0))) return Void();
    const String skillName = call.Str(0);
    SkillTreeEntry* entry = skillName.IsEmpty() ? nullptr : FindSkillByName(skillName.CStr());
    if (!entry) {
      Warning("invalid skill specified (%s) in function %s", skillName.CStr(), name);
      return Void();
    }
    // Scripts see effect indices from 1 while the entry stores them from 0, so a stored 2 is
    // returned as 3. SetSkillEffectIndex makes the opposite conversion through Index.
    return ScriptCall::IntResult(entry->effectIndex + 1);
  }
  if (is("AddTreasure")) {
    if (!call.Accepts(2, ScriptCall::kAnyCount)) return Void();
    WorldElem* receiver = call.Obj(0);
    // The options are read by position, so a script that wants to give the enchant mode must also
    // give the might and the spline switch before it. Those left out get the defaults used here:
    // -1, false, -1 and 1.
    const float might = count >= 3 ? call.Float(2) : -1.0f;
    const bool pickBySpline = count >= 4 && call.Int(3) != 0;
    const int enchantMode = count >= 5 ? call.Int(4) : -1;
    const float enchantParam = count >= 6 ? call.Float(5) : 1.0f;
    {
      // Item scripts may run while the treasure is made; they use this script's references.
      // The transfer of an item into the receiver takes the controller's one save of the
      // references itself, so this script's are kept aside here, not in that save.
      struct Restore {
        // The array is held by reference, so the destructor writes into the controller's own
        // references. It runs when the block is left, also through an exception.
        int32_t (&references)[kScriptObjectCount];
        int32_t kept[kScriptObjectCount];
        ~Restore() { std::copy(std::begin(kept), std::end(kept), references); }
      } restore{scriptObjects, {}};
      // This must come before CreateTreasure. The kept array starts with zeros, and without this
      // copy the destructor would overwrite the script's references with them.
      std::copy(std::begin(scriptObjects), std::end(scriptObjects), restore.kept);
      CreateTreasure(call.Str(1).CStr(), receiver, 1.0f, might, pickBySpline, 0, enchantMode, enchantParam, -1.0f,
                     0.0f);
    }
    auto* creature = dynamic_cast<CreatureObj*>(receiver);
    if (creature && creature->IsPlayer()) call.Relay(nullptr, 1, 1);
    return Void();
  }
  if (is("ExplosionDamagePhys")) {
    if (!call.Accepts(4, ScriptCall::kAnyCount)) return Void();
    AreaDamageEvent_KX e;
    e.centre = {call.Float(0), call.Float(1)};
    // Radius and inner offset are taken only as a pair. With six arguments the sixth is ignored
    // and both stay 0; with seven, argument 5 is the offset and argument 6 the radius.
    e.radius = count >= 7 ? call.Float(6) : 0.0f;
    e.innerOffset = count >= 7 ? call.Float(5) : 0.0f;
    e.damage.knockback = call.Float(3);
    e.damage.knockdown = call.Float(4);
    // A kind other than 0 and 1 names no value: the blast deals its knockback alone.
    const int kind = count >= 9 ? call.Int(8) : 0;
    if (kind == 0 || kind == 1) e.damage.damPhys[kind] = call.Float(2);
    e.causer = count >= 8 ? call.Int(7) : -1;
    e.attackId = count >= 10 ? call.Int(9) : -2;
    AddNetEvent(e.ToEvent());
    return Void();
  }
  if (is("AddPhysDefense") || is("AddPoisonDefense")) {
    if (!call.Accepts(3, 3)) return Void();
    auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
    if (!creature) {
      Warning("No creature specified in function %s", name);
      return Void();
    }
    const int kind = call.Int(1);
    if (kind >= 2) {
      ScriptError("Invalid physical skill type in function %s", name);
      return Void();
    }
    // A negative kind (and poison kind 1) names no defence: nothing changes.
    float* defence = is("AddPhysDefense") ? (kind >= 0 ? &creature->baseAttributes.defPhys[kind] : nullptr)
                                          : (kind == 0 ? &creature->baseAttributes.defPoison : nullptr);
    // The change is made to the base value and added to what is there, so a base of 10 and an
    // argument of 5 give 15, and a second call gives 20. The recalculation then carries it into
    // the creature's other attributes.
    if (defence) {
      *defence += float(call.Int(2));
      creature->RecalculateAttributes(false);
    }
    return Void();
  }
  if (is("AddAdvancePoints")) {
    if (!call.Accepts(2, 2)) return Void();
    if (auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0))) {
      // The log line shows the number passed by the script, not the creature's new total, and
      // appears only for a player's creature.
      creature->AddAdvancePoints(call.Int(1), 0);
      if (creature->IsPlayer()) LogAdvancePoints(world, call.Int(1));
      call.Relay(nullptr, 1, 1);
    }
    return Void();
  }
  if (is("AddToInventory")) {
    if (!script_functions::AddItemsToInventory(*this, call, false)) return Void();
    auto* creature = dynamic_cast<CreatureObj*>(call.Obj(0));
    if (creature && creature->IsPlayer()) call.Relay(nullptr, 1, 1);
    return Void();
  }
  if (is("GetAverageDamageDealt") || is("GetNoMoveCounter")) {
    if (!call.Accepts(1, 1)) return Void();
    auto* creature = dynamic_cast<CreatureObj*>(call.Obj(0));
    // Both values live in the input controller, not in the creature. A creature without a
    // controller, or with one of another class, is answered with 0.
    auto* input = creature ? dynamic_cast<KorvexInputCtrl*>(creature->controller) : nullptr;
    if (is("GetNoMoveCounter")) return ScriptCall::FloatResult(input ? input->noMoveCounter : 0.0f);
    return input ? ScriptCall::FloatResult(input->GetAverageDamageDealt()) : ScriptCall::IntResult(0);
  }
  if (is("GetPhysDamage")) {
    if (!call.Accepts(2, 2)) return Void();
    WorldElem* element = call.Obj(0);
    const int kind = call.Int(1);
    // This test protects PhysicalValue, which indexes its array with the kind unchecked. Here the
    // kind counts from 0, so the script passes 0 or 1.
    if (kind < 0 || kind > 1) {
      ScriptError("Invalid magic type in function GetPhysDamage()");
      return ScriptCall::FloatResult(0.0f);
    }
    auto* projectile = dynamic_cast<Projectile*>(element);
    if (!projectile || element->GetType() != kElemProjectile) return ScriptCall::FloatResult(0.0f);
    // CopyDamageValues hands back an object that this function must free, and the unique_ptr takes
    // it over at once. If the pointer stays null, nothing is deleted and PhysicalValue answers 0.
    DamageValues* copy = nullptr;
    projectile->CopyDamageValues(copy);
    const std::unique_ptr<DamageValues> owned(copy);
    return ScriptCall::FloatResult(PhysicalValue(copy, kind));
  }
  if (is("GetLastAttackPos")) {
    if (!call.Accepts(1, 1)) return Void();
    auto* creature = dynamic_cast<CreatureObj*>(call.Obj(0));
    auto* input = creature ? dynamic_cast<KorvexInputCtrl*>(creature->controller) : nullptr;
    // A call has only one result, so the two coordinates are left in fTmp[0] and fTmp[1] for the
    // script to read afterwards. They are overwritten even when there is no suitable controller,
    // and then hold 0.
    ScriptVariablesGame& variables = GetScriptVariables();
    variables.fTmp[0] = input ? input->lastAim[0] : 0.0f;
    variables.fTmp[1] = input ? input->lastAim[1] : 0.0f;
    return Void();
  }
  return UnknownFunction();
}

// Works as the A to G half does: the first matching branch handles the call and returns, and a
// name without a branch is handed back as unknown.
ScriptArgument KorvexGameCtrl::RunScriptFunctionHtoZ(const char* name, ScriptArgument* arguments, int count) {
  ScriptCall call(*this, name, arguments, count);
  auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
  if (is("SetHitPoints") || is("SetManaMax")) {
    if (!call.Accepts(2, ScriptCall::kAnyCount)) return Void();
    const bool hitPoints = is("SetHitPoints");
    auto* creature = KxCreatureOrWarn(
        call, *this, hitPoints ? "Can not set hit points of none creature" : "Can not set mana of none creature");
    if (!creature) return Void();
    // Mana and health are set aside because the recalculation may change them. Mana is put back as
    // it was, while health is capped at the new effective maximum. With 80 health, a new maximum
    // of 50 leaves 50, and one of 100 leaves 80, so raising the maximum does not heal.
    const float mana = creature->mana;
    (hitPoints ? creature->baseAttributes.hitpointsMax : creature->baseAttributes.manaMax) = float(call.Int(1));
    const float health = creature->health;
    creature->RecalculateAttributes(false);
    creature->mana = mana;
    creature->health = std::min(health, creature->effectiveAttributes.hitpointsMax);
    if (hitPoints) call.Relay(nullptr, 1, 1);
    return Void();
  }
  if (is("SetManaRegeneration") || is("SetHealthRegeneration")) {
    if (!call.Accepts(3, ScriptCall::kAnyCount)) return Void();
    const bool manaValues = is("SetManaRegeneration");
    auto* creature = KxCreatureOrWarn(call, *this,
                                      manaValues ? "Can not set mana regeneration of none creature"
                                                 : "Can not set health regeneration of none creature");
    if (!creature) return Void();
    CreatureAttributes& base = creature->baseAttributes;
    (manaValues ? base.manaRecoverAbs : base.healthRecoverAbs) = call.Float(1);
    (manaValues ? base.manaRecoverRel : base.healthRecoverRel) = call.Float(2);
    // The absolute and the relative rate are always set together, so a script that wants to change
    // one must pass the present value of the other.
    creature->RecalculateAttributes(false);
    call.Relay(nullptr, 1, 1);
    return Void();
  }
  if (is("RefillShield")) {
    // Two arguments are refused, since the slow refill needs both of its values.
    if (count != 1 && count != 3) {
      call.InvalidArguments();
      return Void();
    }
    auto* creature = KxCreatureOrWarn(call, *this, "Can not refill shield of none creature");
    if (!creature) return Void();
    // With the creature alone the shield is filled at once. Taking the larger value keeps a shield
    // that is already above its maximum: 30 of 100 becomes 100, but 120 stays 120.
    if (count == 1)
      creature->shieldEnergy = std::max(creature->shieldEnergy, creature->effectiveAttributes.shieldEnergyMax);
    else
      creature->RefillShieldOverTime(call.Float(1), call.Float(2));
    call.Relay(nullptr, 1, 1);
    return Void();
  }
  if (is("SetShieldEnergy") || is("SetShieldEnergyMax")) {
    if (!call.Accepts(2, ScriptCall::kAnyCount)) return Void();
    auto* creature = KxCreatureOrWarn(call, *this, "Can not set shield energy of none creature");
    if (!creature) return Void();
    (is("SetShieldEnergy") ? creature->shieldEnergy : creature->baseAttributes.shieldEnergyMax) = call.Float(1);
    return Void();
  }
  if (is("UnEquip")) {
    if (!call.Accepts(2, ScriptCall::kAnyCount)) return Void();
    // Relayed for every element, once the item is gone here.
    auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
    // This stays the answer for an element that is no Korvex creature. A creature is answered with
    // 1 if UnEquip succeeded, else with 0.
    ScriptArgument result = Void();
    // The creature's own report of a slot outside 1 to 3 would end the script; the script
    // is told and goes on.
    const int slot = call.Index(1);
    if (creature && (slot < 0 || slot > 2)) {
      ScriptError("Invalid Equipment type to unequip: %i", slot);
      result = ScriptCall::IntResult(0);
    } else if (creature) {
      result = ScriptCall::IntResult(creature->UnEquip(slot) ? 1 : 0);
    }
    call.Relay(nullptr, 1, 1);
    return result;
  }
  if (is("IsEquippedWith")) {
    if (!call.Accepts(2, 2) || call.Refuse(!call.IsInt(0) || !call.IsString(1))) return Void();
    auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
    return ScriptCall::IntResult(creature && creature->IsEquippedWith(call.Str(1).CStr()) ? 1 : 0);
  }
  if (is("ShowMissionLog") || is("HideMissionLog")) {
    if (!call.Accepts(0, 0)) return Void();
    // There is only a toggle, so it is called just when the present state differs from the wanted
    // one. Without the test, showing a log that is already open would close it.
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
      call.Relay(nullptr, 1, 1);
    }
    return Void();
  }
  if (is("ShowPauseMenu")) {
    // This only records a request and returns, so the script runs on and must not assume that the
    // menu is open yet.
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
  if (is("SetAdvancePoints")) {
    if (!call.Accepts(3, 3)) return Void();
    WorldElem* element = call.Obj(0);
    if (auto* creature = dynamic_cast<CreatureObj_KX*>(element)) {
      creature->SetAdvancePoints(call.Int(1), call.Int(2));
      if (creature->IsPlayer()) LogAdvancePoints(world, call.Int(1));
    }
    call.Relay(nullptr, 1, 1);
    return Void();
  }
  if (is("SetPhysicProtection")) {
    if (!call.Accepts(2, ScriptCall::kAnyCount)) return Void();
    auto* creature = dynamic_cast<CreatureObj_KX*>(call.Obj(0));
    if (!creature) return Void();
    const int kind = count >= 3 ? call.Int(2) : -1;
    float* relative = creature->baseAttributes.protection.defPhysRel;
    if (kind >= 2) {
      ScriptError("Invalid magic type in function %s", name);
      return Void();
    }
    if (kind <= 0) relative[0] = call.Float(1);
    relative[1] = call.Float(1);
    creature->RecalculateAttributes(false);
    return Void();
  }
  if (is("TransformByAction")) {
    if (!call.Accepts(3, ScriptCall::kAnyCount) || call.Refuse(!call.IsString(2))) return Void();
    // The value is handed to GetDamageFactor to be changed in place and is then returned. It comes
    // back unchanged when the object is no creature, or the action is unknown or has no record.
    float value = call.Float(1);
    auto* creature = dynamic_cast<CreatureObj*>(call.Obj(0));
    if (!creature || creature->GetType() != kElemCreature) return ScriptCall::FloatResult(value);
    const ActionEntry* action = world.GetActionEntry(call.Str(2).CStr(), true);
    if (const ActionEntryBase* record = action ? FirstActionRecord(*action) : nullptr)
      creature->GetDamageFactor(record, value);
    return ScriptCall::FloatResult(value);
  }
  if (is("SetScrShotCam")) {
    if (!call.Accepts(6, ScriptCall::kAnyCount)) return Void();
    constexpr float kRadiansPerDegree = 0.017453292f;
    const float zoom = call.Float(3);
    const float yaw = call.Float(4) * kRadiansPerDegree;
    // The script's angle is measured from the other end of the quarter circle: 90 degrees gives a
    // pitch of 0, and 30 degrees gives 60, about 1.047 in radians.
    const float pitch = (90.0f - call.Float(5)) * kRadiansPerDegree;
    cameraTarget.x = call.Float(0);
    cameraTarget.y = call.Float(1);
    g_DebugCameraHeight = call.Float(2);
    // The orbit value, its target and the camera value are set alike here and for yaw and pitch,
    // so no difference is left between them and the view stands at once where the script put it.
    orbitDistance = orbitTargetDistance = cameraDistance = zoom;
    orbitYaw = orbitTargetYaw = cameraYaw = yaw;
    orbitPitch = orbitTargetPitch = cameraPitch = pitch;
    return Void();
  }
  if (is("LearnSkill")) {
    if (!call.Accepts(1, 1) || call.Refuse(!call.IsString(0))) return Void();
    LearnSkill(call.Str(0).CStr(), false, true);
    return Void();
  }
  if (is("SetSkillEffectIndex")) {
    if (!call.Accepts(2, 2) || call.Refuse(!call.IsString(0) || !call.IsInt(1))) return Void();
    const String skillName = call.Str(0);
    SkillTreeEntry* entry = skillName.IsEmpty() ? nullptr : FindSkillByName(skillName.CStr());
    if (!entry) {
      Warning("invalid skill specified (%s) in function %s", skillName.CStr(), name);
    } else {
      entry->effectIndex = call.Index(1);
      // A running slot effect still belongs to the old index, so it is restarted, but only if this
      // skill is the one now in the slot of its type.
      if (GetSlotSkill(entry->type, false, false) == entry) RestartSkillSlotEffect(entry->type);
    }
    call.Relay(nullptr, 0, 0);
    return Void();
  }
  if (is("SetDamage")) {
    if (!call.Accepts(3, ScriptCall::kAnyCount)) return Void();
    WorldElem* element = call.Obj(0);
    // The pointer borrows the object's own damage values and must not be freed. It stays null for
    // other elements. Class and element type must both match before the pointer is taken.
    DamageValues* values = nullptr;
    if (auto* creature = dynamic_cast<CreatureObj*>(element); creature && element->GetType() == kElemCreature)
      values = creature->damageValues;
    else if (auto* event = dynamic_cast<EventObj*>(element); event && element->GetType() == kElemEvent)
      values = event->damageValues;
    else if (auto* projectile = dynamic_cast<Projectile*>(element); projectile && element->GetType() == kElemProjectile)
      values = projectile->damage;
    // The result is not looked at, so a call on an element without fitting damage values changes
    // nothing and gives the script no error.
    SetPhysicalValues(values, call.Float(1), call.Float(2));
    return Void();
  }
  if (is("SetMouseManipulateScript")) {
    if (!call.Accepts(1, 1)) return Void();
    String script = call.Str(0);
    // A text that ends like a source file name goes through GetCurrentScriptName first, which
    // receives the string to fill in. Other texts are stored as given.
    if (script.EndsWith(".c") || script.EndsWith(".cpp")) GetCurrentScriptName(world, script);
    mouseManipulationScript = script;
    call.Relay(nullptr, 1, 1);
    return Void();
  }
  if (is("SetPlayerLevelProgress")) {
    if (!call.Accepts(2, ScriptCall::kAnyCount)) return Void();
    auto* creature = KxCreatureOrWarn(call, *this, "none creature passed to SetPlayerLevelProgress()");
    if (!creature) return Void();
    const int progress = call.Int(1);
    // Progress counts only at the difficulty the creature's progress belongs to, and it only
    // rises: from 3, a 5 is taken and a 2 is ignored. The exception is -1, which is accepted from
    // every level and is still -1 after the narrowing to eight bits.
    if (creature->progressDifficulty == GetDifficulty() && (progress > creature->levelProgress || progress == -1))
      creature->levelProgress = int8_t(uint8_t(progress & 0xff));
    call.Relay(nullptr, 1, 1);
    return Void();
  }
  return UnknownFunction();
}
