// The engine creature's record and the sub-records the game's creature writes inside its own:
// influences, the strategy state, the AI action queue, the action state and the animation fade
// channels. A savegame is untrusted: every count is checked against the bytes left, every
// index against its range, and element handles are kept as numbers until the whole level is
// read (pointers never reach a file).

#include <algorithm>

#include "core/File.h"
#include "core/FilePlace.h"
#include "game/control/GameCtrl.h"
#include "game/data/Item.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/CreatureRecord.h"

namespace {

// Reads and drops count 32-bit words.
void SkipWords(File& file, int count) {
  for (int i = 0; i < count; ++i) {
    int32_t dropped = 0;
    file.Read(dropped);
  }
}

// The strategy table of the running game (the world's without a game control).
WorldCtrl* StrategyTables(WorldCtrl* world) { return g_GameCtrl ? &g_GameCtrl->GetWorld() : world; }

}  // namespace

// --- identifier pairs and handles ---------------------------------------------------------

void CheckCreatureRecordCount(File& file, int64_t count, int64_t minBytes, const char* what) {
  if (count < 0 || count * minBytes > BytesLeft(file))
    file.Error("Invalid creature record (%s count %lli)", what, static_cast<long long>(count));
}

void SaveIdAndName(File& file, int32_t id, const String& name) {
  file.Write(id);
  file.WriteString(name);
}

// --- influences --------------------------------------------------------------------------

// The written order is strength, value, duration; both directions keep it.
void CreatureInfluenceData::Save(File& file) const {
  file.Write(strength);
  file.Write(value);
  file.Write(duration);
  SaveElemPtr(file, source.Get());
  const ItemBase* item = static_cast<const ItemBase*>(itemDef);
  file.WriteString(item ? item->itemId : String());
}

void CreatureInfluenceData::Load(File& file) {
  file.Read(strength);
  file.Read(value);
  file.Read(duration);
  source = nullptr;
  file.Read(runTime[0]);
  itemDef = nullptr;
  if (file.GetVersion() >= 234) {
    String itemName;
    file.ReadString(itemName);
    if (!itemName.IsEmpty() && g_GameCtrl) itemDef = g_GameCtrl->GetItemDef(itemName.CStr(), false);
  }
}

void CreatureInfluence::Save(File& file) const {
  file.Write(kind);
  data.Save(file);
  file.Write(forcedActionCode);
}

void CreatureInfluence::Load(File& file) {
  file.Read(kind);
  if (kind < 0 || kind >= kInfluenceKindCount) file.Error("Invalid creature record (influence kind %i)", kind);
  data.Load(file);
  file.Read(forcedActionCode);
}

// --- the AI action queue -------------------------------------------------------------------

void KI_StratEntry::SaveState(File& file) const {
  file.Write(int32_t(kind));
  file.Write(MinMaxDist[0]);
  file.Write(MinMaxDist[1]);
  file.Write(StartEndAction[0]);
  file.Write(StartEndAction[1]);
  file.Write(MaxAimAngle);
  file.Write(MaxApproach);
  file.Write(fleeDist);
  file.Write(fleeDistRand);
  file.Write(runTimeFloats[0]);
  file.Write(runTimeFloats[1]);
  file.WriteString(id);
  file.Write(int32_t(prior));
  file.Write(int32_t(positionTarget));
  file.Write(maxForceTime);
  file.WriteString(FinishScript);
  file.Write(int32_t(MyID));
  file.Write(int32_t(MyID2));
}

void KI_StratEntry::LoadState(File& file) {
  int32_t word = 0;
  file.Read(word);
  kind = word;
  file.Read(MinMaxDist[0]);
  file.Read(MinMaxDist[1]);
  file.Read(StartEndAction[0]);
  file.Read(StartEndAction[1]);
  file.Read(MaxAimAngle);
  file.Read(MaxApproach);
  file.Read(fleeDist);
  file.Read(fleeDistRand);
  file.Read(runTimeFloats[0]);
  file.Read(runTimeFloats[1]);
  file.ReadString(id);
  file.Read(word);
  prior = word;
  file.Read(word);
  positionTarget = word;
  file.Read(maxForceTime);
  // Older files end here; the entry keeps what its construction gave it.
  if (file.GetVersion() >= 181) {
    file.ReadString(FinishScript);
    file.Read(word);
    MyID = word;
    file.Read(word);
    MyID2 = word;
  }
}

void KI_ActionData::Save(File& file) const {
  file.Write(code);
  file.Write(word1);
  file.WriteString(name);
  // The running program's reference to the action entry has no meaning in another one: the
  // field keeps its place, the reader finds the entry again through the name.
  file.Write(int32_t(0));
  file.Write(targetAngle);
  entry.SaveState(file);
  file.Write(position[0]);
  file.Write(position[1]);
  file.Write(spare[0]);
  file.Write(spare[1]);
  SaveElemPtr(file, target.Get());
  file.Write(spareInt);
  file.Write(queueValue);
  file.Write(aimOffset);
  file.Write(angle);
  file.Write(uint8_t(findBetterWay ? 1 : 0));
  file.Write(uint8_t(finishAction ? 1 : 0));
  file.Write(zigZagAngle);
  file.Write(zigZagValue);
  file.Write(targetPosOffset[0]);
  file.Write(targetPosOffset[1]);
  file.Write(countdown);
  file.WriteString(finishScript);
}

void KI_ActionData::Load(File& file) {
  file.Read(code);
  file.Read(word1);
  file.ReadString(name);
  SkipWords(file, 1);
  file.Read(targetAngle);
  entry.LoadState(file);
  file.Read(position[0]);
  file.Read(position[1]);
  file.Read(spare[0]);
  file.Read(spare[1]);
  target = nullptr;
  file.Read(targetHandle);
  file.Read(spareInt);
  file.Read(queueValue);
  file.Read(aimOffset);
  file.Read(angle);
  uint8_t flag = 0;
  file.Read(flag);
  findBetterWay = flag != 0;
  file.Read(flag);
  finishAction = flag != 0;
  file.Read(zigZagAngle);
  file.Read(zigZagValue);
  file.Read(targetPosOffset[0]);
  file.Read(targetPosOffset[1]);
  file.Read(countdown);
  file.ReadString(finishScript);
}

// --- the action state ----------------------------------------------------------------------

void CreatureActionState::Save(File& file) const {
  file.Write(movementCode);
  file.Write(actionCode);
  file.WriteString(actionName);
  file.Write(forcedMax1);
  file.Write(forcedMax2);
  file.Write(movementValues[0]);
  file.Write(movementValues[1]);
  file.Write(rotationValue);
  file.Write(actionTime);
  file.Write(aimOffset[0]);
  file.Write(aimOffset[1]);
  file.Write(actionSpeed);
  for (float v : spare) file.Write(v);
  SaveElemPtr(file, target.Get());
  SaveElemPtr(file, second.Get());
  int32_t n = 0;
  for (int i = 0; i < forcedActions.GetCount(); ++i)
    if (forcedActions.GetAt(i)) ++n;
  file.Write(n);
  for (int i = 0; i < forcedActions.GetCount(); ++i) {
    const CreatureForcedAction* forced = forcedActions.GetAt(i);
    if (!forced) continue;
    file.Write(forced->code);
    file.Write(forced->flags);
    file.Write(forced->timeLeft);
  }
}

void CreatureActionState::Load(File& file) {
  file.Read(movementCode);
  file.Read(actionCode);
  file.ReadString(actionName);
  file.Read(forcedMax1);
  file.Read(forcedMax2);
  file.Read(movementValues[0]);
  file.Read(movementValues[1]);
  file.Read(rotationValue);
  file.Read(actionTime);
  file.Read(aimOffset[0]);
  file.Read(aimOffset[1]);
  file.Read(actionSpeed);
  for (float& v : spare) file.Read(v);
  target = nullptr;
  second = nullptr;
  file.Read(targetHandle);
  file.Read(secondHandle);
  int32_t n = 0;
  file.Read(n);
  CheckCreatureRecordCount(file, n, 12, "forced action");
  for (int32_t i = 0; i < n; ++i) {
    CreatureForcedAction forced;
    file.Read(forced.code);
    file.Read(forced.flags);
    file.Read(forced.timeLeft);
    forcedActions.Add(forced);
  }
  attackRequest = 0;
}

// --- animation fade channels -----------------------------------------------------------------

void AC_FadeProperties::SaveState(File& file) const {
  file.Write(currentRow);
  file.Write(time);
  file.Write(fadeRemaining);
  file.Write(weight);
  file.Write(weightAtChange);
  file.Write(reverse);
  file.Write(passDuration);
  file.Write(speedFactor);
  file.Write(rootPositionAtChange.x);
  file.Write(rootPositionAtChange.y);
  file.Write(rootAngleAtChange);
  file.Write(fadeTimeFactor);
}

void AC_FadeProperties::LoadState(File& file) {
  const uint16_t version = file.GetVersion();
  int32_t row = -1;
  file.Read(row);
  // The cycle rows from 64 on were moved up by 64.
  if (version < 224 && row >= 64 && row < AniCycleSet::kCycleCount) row += 64;
  // -1 and -2 are the stopped channel's rows.
  if (row < -2 || row >= AniCycleSet::kCycleCount) file.Error("Invalid creature record (cycle row %i)", row);
  currentRow = row;
  file.Read(time);
  file.Read(fadeRemaining);
  file.Read(weight);
  file.Read(weightAtChange);
  file.Read(reverse);
  file.Read(passDuration);
  file.Read(speedFactor);
  file.Read(rootPositionAtChange.x);
  file.Read(rootPositionAtChange.y);
  if (version >= 243) file.Read(rootAngleAtChange);
  file.Read(fadeTimeFactor);
  nextCycle = nullptr;
}

// --- the strategy state ------------------------------------------------------------------------

void CreatureObj::SaveStrategyData(File& file) const {
  file.Write(forcedStrategyPriority);
  file.WriteString(strategyName);
  file.Write(reassessTimer);
  file.Write(aiCyclePos);
  int n = 0;
  for (int i = 0; i < forcedStrategies.GetCount(); ++i)
    if (forcedStrategies.GetAt(i)) ++n;
  // The count is 16-bit: a longer list keeps its first entries.
  n = std::min(n, 0x7FFF);
  file.Write(int16_t(n));
  for (int i = 0, written = 0; i < forcedStrategies.GetCount() && written < n; ++i) {
    const CreatureForcedStrategy* forced = forcedStrategies.GetAt(i);
    if (!forced) continue;
    file.Write(forced->priority);
    file.Write(forced->timeLeft);
    ++written;
  }
  file.WriteString(currentStrategy ? currentStrategy->name : String());
}

void CreatureObj::LoadStrategyData(File& file) {
  file.Read(forcedStrategyPriority);
  file.ReadString(strategyName);
  file.Read(reassessTimer);
  file.Read(aiCyclePos);
  int16_t n = 0;
  file.Read(n);
  CheckCreatureRecordCount(file, n, 8, "forced strategy");
  forcedStrategies.Clear();
  for (int i = 0; i < n; ++i) {
    CreatureForcedStrategy forced;
    file.Read(forced.priority);
    file.Read(forced.timeLeft);
    forcedStrategies.Add(forced);
  }
  currentStrategy = nullptr;
  NoteSideChange();
  // A record that ends before the name leaves the creature without a current strategy.
  if (BytesLeft(file) < 4) return;
  String current;
  file.ReadString(current);
  if (current.IsEmpty()) return;
  WorldCtrl* tables = StrategyTables(world);
  currentStrategy = tables ? tables->GetStrategyEntry(current.CStr(), false) : nullptr;
  NoteSideChange();
  if (!currentStrategy) {
    if (g_GameCtrl) g_GameCtrl->Warning("CreatureStrategyData load: unknown strategy: %s", current.CStr());
    else Warning("CreatureStrategyData load: unknown strategy: %s", current.CStr());
  }
}

// --- the creature's record -------------------------------------------------------------------

void CreatureObj::SaveCreatureFields(File& file) {
  file.Write(health);
  file.Write(level);
  file.Write(levelReached);
  file.Write(mana);
  file.Write(manaRefillLeft);
  file.Write(healthRefillLeft);
  file.Write(manaRefillRate);
  file.Write(healthRefillRate);
  file.Write(guiColor);
  file.WriteString(strategy);
  file.Write(recordFlag);
  file.Write(recordValue);
}

void CreatureObj::LoadCreatureFields(File& file) {
  const uint16_t version = file.GetVersion();
  file.Read(health);
  file.Read(level);
  file.Read(levelReached);
  file.Read(mana);
  file.Read(manaRefillLeft);
  file.Read(healthRefillLeft);
  if (version >= 207) {
    file.Read(manaRefillRate);
    file.Read(healthRefillRate);
  } else {
    manaRefillRate = healthRefillRate = 10.0f;
  }
  if (version <= 182) SkipWords(file, 2);
  if (version >= 267) {
    file.Read(guiColor);
    String name;
    file.ReadString(name);
    if (!name.IsEmpty()) {
      WorldCtrl* tables = StrategyTables(world);
      KI_Strategy* found = tables ? tables->GetStrategyEntry(name.CStr(), false) : nullptr;
      if (!found) {
        // The world's error: logged and raised, so the load stops. It names the savegame
        // that holds the name.
        const String place = FilePlace(file.GetName().CStr());
        if (tables) tables->Error("%s: Strategy entry '%s' not found", place.CStr(), name.CStr());
        Error("%s: Strategy entry '%s' not found", place.CStr(), name.CStr());
      }
      strategy = name;
      SetStrategy(found);
    }
  }
  if (version >= 269) {
    file.Read(recordFlag);
    file.Read(recordValue);
  }
}

void CreatureObj::Save(File& file, bool forNetwork) {
  WorldElem::Save(file, forNetwork);
  SaveScenePart(file, forNetwork);
  SaveCreatureFields(file);
}

void CreatureObj::Load(File& file, bool forNetwork) {
  WorldElem::Load(file, forNetwork);
  LoadScenePart(file, forNetwork);
  LoadCreatureFields(file);
}

void CreatureObj::ResolveLoadedHandles(WorldCtrl& worldCtrl) {
  auto find = [&worldCtrl](int32_t handle) -> WorldElem* {
    return handle == -1 ? nullptr : dynamic_cast<WorldElem*>(worldCtrl.GetObjSafeByHandle(handle));
  };
  for (int i = 0; i < kTargetCount; ++i) {
    targets[i] = find(loadedTargetHandles[i]);
    loadedTargetHandles[i] = -1;
  }
  for (int32_t handle : loadedSummonedHandles)
    if (WorldElem* e = find(handle)) summoned.Add(SmartPtr<WorldElem>(e));
  loadedSummonedHandles.clear();
  for (int i = 0; i < aiActions.GetCount(); ++i)
    if (KI_ActionData* record = aiActions.GetAt(i)) {
      record->target = find(record->targetHandle);
      record->targetHandle = -1;
    }
  actionState.target = find(actionState.targetHandle);
  actionState.second = find(actionState.secondHandle);
  actionState.targetHandle = actionState.secondHandle = -1;
  for (int i = 0; i < influences.GetCount(); ++i)
    if (CreatureInfluence* influence = influences.GetAt(i)) {
      influence->data.source = find(influence->data.runTime[0]);
      influence->data.runTime[0] = 0;
    }
}
