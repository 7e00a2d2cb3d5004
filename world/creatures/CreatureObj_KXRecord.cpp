// The game creature's record: the engine creature's record, then the game's continuation. The
// character-only form (the hero in a character file) leaves out what belongs to one level.
// The writer always writes the newest form; the reader honours the version gates and gives
// an absent field its default. Counts, indices and codes are checked before they are used.

#include <type_traits>
#include <utility>

#include "core/File.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/CreatureRecord.h"
#include "world/creatures/InputCtrl.h"
#include "world/objects/RecordFields.h"

namespace {

// The unspent points are held as the count with a mask and its complement, so that a damaged
// or edited record is recognised.
constexpr uint32_t kPointsMask = 0x5A3C96E1u;

void WritePoints(File& file, int32_t points) {
  file.Write(uint32_t(points) ^ kPointsMask);
  file.Write(~uint32_t(points));
}

int32_t ReadPoints(File& file, const char* what) {
  uint32_t masked = 0, complement = 0;
  file.Read(masked);
  file.Read(complement);
  const uint32_t points = masked ^ kPointsMask;
  if (~complement != points || int32_t(points) < 0) file.Error("Invalid creature record (%s)", what);
  return int32_t(points);
}

// The bored cycles' pairs (unarmed, staff) in their stored order.
constexpr int kBoredPairs[4][2] = {
    {CreatureValues::kBored, CreatureValues::kBoredStaff},
    {CreatureValues::kBoredDialog, CreatureValues::kBoredStaffDialog},
    {CreatureValues::kBoredExhausted, CreatureValues::kBoredStaffExhausted},
    {CreatureValues::kBoredVeryExhausted, CreatureValues::kBoredStaffVeryExhausted},
};

// The smallest AI action record and influence record, for the count checks.
// An AI action: four words up to the timer, the timer, the entry's 15 words, the positions, the
// target, four words, the flags, four words, the countdown and the script's length.
constexpr int64_t kMinActionRecordBytes = 16 + 4 + 60 + 16 + 4 + 16 + 2 + 16 + 4 + 4;
// The longest AI action queue a creature can hold.
constexpr int32_t kMaxQueuedActions = 17;
// An influence of the oldest form: kind, four words of values, the forced-action code.
constexpr int64_t kMinInfluenceRecordBytes = 4 + 16 + 4;

// The continuation's fields from the idle time to the last angle in their written order; the
// level's part (the strategy state, the animation channels, the motion) only in a full record.
template <class Creature, class Fields>
void IdleToLastAngleFields(Creature& c, Fields&& io, bool full) {
  constexpr bool saving = std::is_const_v<Creature>;
  if (full) {
    io(c.idleTime);
    if constexpr (saving)
      c.SaveStrategyData(io.file);
    else
      c.LoadStrategyData(io.file);
    io(c.reassessNow, c.attackModeDuration);
  }
  io(c.attackAndMove, c.walkCycleScale);
  if (!full) return;
  for (auto& channel : c.fadeChannels) {
    if constexpr (saving)
      channel.SaveState(io.file);
    else
      channel.LoadState(io.file);
  }
  io(c.pushVector[0], c.pushVector[1], c.lastPosition[0], c.lastPosition[1], c.lastAngle);
}

}  // namespace

// --- the attribute block -------------------------------------------------------------------

void CreatureAttributes::Save(File& file, bool characterOnly) const {
  (void)characterOnly;
  for (float v : {manaMax, hitpointsMax, shieldEnergyMax, damPhys[0], defPhys[0], damPhys[1], defPhys[1], damPoison,
                  defPoison, damPoisonTime, armour, manaRecoverAbs, manaRecoverRel, manaLeech, healthLeech,
                  knockbackBonus, healthRecoverAbs, healthRecoverRel, shieldRecoverAbs, shieldRecoverRel,
                  dodgeEnergyMax, dodgeRefill})
    file.Write(v);
  protection.Save(file);
}

void CreatureAttributes::Load(File& file, bool characterOnly) {
  (void)characterOnly;
  if (file.GetVersion() >= 241) {
    for (float* v : {&manaMax, &hitpointsMax, &shieldEnergyMax, &damPhys[0], &defPhys[0], &damPhys[1], &defPhys[1],
                     &damPoison, &defPoison, &damPoisonTime, &armour, &manaRecoverAbs, &manaRecoverRel, &manaLeech,
                     &healthLeech, &knockbackBonus, &healthRecoverAbs, &healthRecoverRel, &shieldRecoverAbs,
                     &shieldRecoverRel, &dodgeEnergyMax, &dodgeRefill})
      file.Read(*v);
    protection.Load(file);
    return;
  }
  // The older block: 26 words in the fields' order, with one word standing for the
  // protection record (read and dropped: the record keeps its identity) before its values.
  for (float* v : {&manaMax, &hitpointsMax, &shieldEnergyMax, &damPhys[0], &damPhys[1], &damPoison, &defPoison,
                   &damPoisonTime, &armour, &defPhys[0], &defPhys[1]})
    file.Read(*v);
  int32_t protectionWord = 0;
  file.Read(protectionWord);
  protection.Load(file);
  for (float* v : {&manaRecoverAbs, &manaRecoverRel, &manaLeech, &healthLeech, &knockbackBonus, &healthRecoverAbs,
                   &healthRecoverRel, &shieldRecoverAbs, &shieldRecoverRel, &dodgeEnergyMax, &dodgeRefill})
    file.Read(*v);
}

// --- the creature's record -----------------------------------------------------------------

void CreatureObj_KX::Save(File& file, bool characterOnly) {
  CreatureObj::Save(file, characterOnly);
  SaveContinuation(file, characterOnly);
}

void CreatureObj_KX::Load(File& file, bool characterOnly) {
  CreatureObj::Load(file, characterOnly);
  LoadContinuation(file, characterOnly);
}

void CreatureObj_KX::SaveContinuation(File& file, bool characterOnly) {
  const bool full = !characterOnly;
  file.Write(stillTime);
  file.Write(poisonStrength);
  file.Write(poisonTime);
  file.Write(pendingPoison);
  file.Write(bossMonster);
  file.Write(causeFightMusic);
  file.Write(immunity);
  file.Write(freezeTimeModify);
  file.Write(stunTimeModify);
  file.Write(receiveDamage);
  file.WriteString(onKill);
  file.WriteString(onKill2);
  file.WriteString(onAction);
  file.Write(experience);
  if (full) {
    WritePoints(file, skillPoints);
    WritePoints(file, attributePoints);
  }
  file.Write(expKill.value);
  file.WriteString(expKill.function);
  file.Write(expDamage.value);
  file.WriteString(expDamage.function);
  file.Write(int32_t(playerCharacter && controller ? controller->playerIndex : 0));
  file.Write(int32_t(immortal));
  file.Write(int32_t(actionEndPhase ? 1 : 0));
  for (const Inventory& slot : equipmentSlots) slot.Save(file, 0);
  baseAttributes.Save(file, characterOnly);
  if (damageValues) {
    damageValues->Save(file);
  } else {
    DamageValues_KX none;
    none.Save(file);
  }
  if (full) {
    SavePresent(file, aiActions, [&](const KI_ActionData& record) { record.Save(file); });
    file.Write(lastTargetPosition[0]);
    file.Write(lastTargetPosition[1]);
    actionState.Save(file);
    file.Write(combatMode);
  }
  for (float v : {spdMoveCombat, spdMoveBackCombat, spdMoveSideCombat, spdDodge, spdJump, spdJumpSide, spdJumpBack,
                  maxAccel, angleFront})
    file.Write(v);
  for (const auto& pair : kBoredPairs) {
    file.Write(boredCycles[pair[0]]);
    file.Write(boredCycles[pair[1]]);
  }
  file.Write(boredCycleOnDead);
  IdleToLastAngleFields(std::as_const(*this), RecordWriter(file), full);
  if (full) {
    SavePresent(file, influences, [&](const CreatureInfluence& influence) { influence.Save(file); });
  }
  file.Write(sndBoredTime[0]);
  file.Write(sndBoredTime[1]);
  if (full) {
    file.Write(boredSoundTimer);
    file.Write(strategyId);
    damFactorAngle.Write(file);
    file.Write(InheritAITargets);
    SavePresent(file, summoned, [&](const SmartPtr<WorldElem>& s) { SaveElemPtr(file, s.Get()); });
    for (const SmartPtr<WorldElem>& target : targets) SaveElemPtr(file, target.Get());
  }
  // Newest first in the file; the creature keeps the newest last.
  file.Write(lastAttackIds[2]);
  file.Write(lastAttackIds[1]);
  file.Write(lastAttackIds[0]);
  file.Write(soundGroup);
  file.Write(speakerSavedAngle);
  file.Write(heightCurve);
  file.Write(isFlying);
  file.Write(dieCycleIndex);
  file.Write(uint8_t(aiControlOverride == 255 ? 255 : aiControlOverride != 0 ? 1 : 0));
  file.Write(levelProgress);
  file.WriteString(quickUseItemName);
}

void CreatureObj_KX::LoadContinuation(File& file, bool characterOnly) {
  const uint16_t version = file.GetVersion();
  const bool full = !characterOnly;
  int32_t word = 0;
  file.Read(stillTime);
  file.Read(poisonStrength);
  file.Read(poisonTime);
  file.Read(pendingPoison);
  file.Read(bossMonster);
  if (version >= 189) file.Read(causeFightMusic);
  if (version >= 171) file.Read(immunity);
  if (version >= 196) file.Read(freezeTimeModify);
  if (version >= 197) file.Read(stunTimeModify);
  if (version >= 181) file.Read(receiveDamage);
  file.ReadString(onKill);
  file.ReadString(onKill2);
  file.ReadString(onAction);
  file.Read(experience);
  if (full) {
    skillPoints = ReadPoints(file, "skill points");
    attributePoints = ReadPoints(file, "attribute points");
  }
  file.Read(expKill.value);
  if (version >= 249) file.ReadString(expKill.function);
  file.Read(expDamage.value);
  if (version >= 249) file.ReadString(expDamage.function);
  file.Read(loadedPlayerIndex);
  file.Read(word);
  immortal = uint8_t(word != 0);
  file.Read(word);
  actionEndPhase = word != 0;
  for (Inventory& slot : equipmentSlots)
    if (!slot.Load(file, 0)) file.Error("Invalid creature record (equipment)");
  baseAttributes.Load(file, characterOnly);
  if (!damageValues) damageValues = new DamageValues_KX;
  damageValues->Load(file);
  if (full) {
    int32_t n = 0;
    file.Read(n);
    CheckCreatureRecordCount(file, n, kMinActionRecordBytes, "AI action");
    // The queue never holds more than the current action and 16 queued ones.
    if (n > kMaxQueuedActions) file.Error("Invalid creature record (AI action count %i)", n);
    for (int32_t i = 0; i < n; ++i) {
      KI_ActionData record;
      record.Load(file);
      aiActions.Add(record);
    }
    file.Read(lastTargetPosition[0]);
    file.Read(lastTargetPosition[1]);
    actionState.Load(file);
    actionState.actionEntry = nullptr;
    if (actionState.actionCode == 6 && !actionState.actionName.IsEmpty()) {
      WorldCtrl* tables = g_GameCtrl ? &g_GameCtrl->GetWorld() : world;
      if (tables) {
        actionState.actionEntry = tables->GetActionEntry(actionState.actionName.CStr(), false);
        if (!actionState.actionEntry) {
          // The entry is gone from the actions: reported, and the creature runs no entry.
          const bool throwing = tables->GetThrowOnError();
          tables->SetThrowOnError(false);
          tables->Error("Action entry '%s' not found", actionState.actionName.CStr());
          tables->SetThrowOnError(throwing);
        }
      }
    }
    file.Read(combatMode);
  }
  for (float* v : {&spdMoveCombat, &spdMoveBackCombat, &spdMoveSideCombat, &spdDodge, &spdJump, &spdJumpSide,
                   &spdJumpBack, &maxAccel, &angleFront})
    file.Read(*v);
  for (const auto& pair : kBoredPairs) {
    file.Read(boredCycles[pair[0]]);
    file.Read(boredCycles[pair[1]]);
  }
  if (version >= 225) file.Read(boredCycleOnDead);
  IdleToLastAngleFields(*this, RecordReader(file), full);
  if (full) {
    int32_t n = 0;
    file.Read(n);
    CheckCreatureRecordCount(file, n, kMinInfluenceRecordBytes, "influence");
    for (int32_t i = 0; i < n; ++i) {
      CreatureInfluence influence;
      influence.Load(file);
      influences.Add(influence);
      NoteSideChange();
    }
  }
  file.Read(sndBoredTime[0]);
  file.Read(sndBoredTime[1]);
  if (full) {
    file.Read(boredSoundTimer);
    file.Read(strategyId);
    if (!damFactorAngle.Read(file)) file.Error("Invalid creature record (hit-angle curve)");
    file.Read(InheritAITargets);
    int32_t n = 0;
    file.Read(n);
    CheckCreatureRecordCount(file, n, 4, "summoned creature");
    loadedSummonedHandles.assign(size_t(n), -1);
    for (int32_t& handle : loadedSummonedHandles) file.Read(handle);
    for (int32_t& handle : loadedTargetHandles) file.Read(handle);
  }
  if (version >= 195) {
    file.Read(lastAttackIds[2]);
    file.Read(lastAttackIds[1]);
    file.Read(lastAttackIds[0]);
    file.Read(soundGroup);
  }
  if (version >= 199) file.Read(speakerSavedAngle);
  else speakerSavedAngle = GetAngle();
  heightCurve = 0;
  isFlying = 0;
  if (version >= 233) {
    file.Read(heightCurve);
    file.Read(isFlying);
  }
  if (version >= 234) {
    uint8_t die = 0, override = 255;
    file.Read(die);
    if (die > 3) file.Error("Invalid creature record (die cycle %i)", int(die));
    dieCycleIndex = die;
    file.Read(override);
    if (override != 255 && override > 1) file.Error("Invalid creature record (AI control %i)", int(override));
    aiControlOverride = override;
  } else {
    dieCycleIndex = 0;
  }
  if (version >= 274 || (version >= 257 && full)) file.Read(levelProgress);
  if (version >= 270) file.ReadString(quickUseItemName);
  else quickUseItemName.Free();

  // What derives from the record: the turning angles, the animation slots' cycles, the
  // attributes and the equipment's look.
  facing = turnAngle = lastAngle;
  AttachChannelsToCycleSet();
  RecalculateAttributes(false);
  UpdateEquipmentVisuals();
}
