// The engine creature's record and the sub-records the game's creature writes inside its own:
// influences, the strategy state, the AI action queue, the action state and the animation fade
// channels. A savegame is untrusted: every count is checked against the bytes left, every
// index against its range, and element handles are kept as numbers until the whole level is
// read (pointers never reach a file).

#include <algorithm>
#include <type_traits>

#include "core/File.h"
#include "core/FilePlace.h"
#include "game/control/GameCtrl.h"
#include "game/data/Item.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/CreatureRecord.h"
#include "world/objects/RecordFields.h"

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

// The entry's fields in their written order; older files end before the finish script.
template <class Entry, class Fields>
void StratEntryStateFields(Entry& entry, Fields&& io) {
  io.Word(entry.kind);
  io(entry.MinMaxDist[0], entry.MinMaxDist[1], entry.StartEndAction[0], entry.StartEndAction[1], entry.MaxAimAngle,
     entry.MaxApproach, entry.fleeDist, entry.fleeDistRand, entry.runTimeFloats[0], entry.runTimeFloats[1], entry.id);
  io.Word(entry.prior);
  io.Word(entry.positionTarget);
  io(entry.maxForceTime);
  // Older files end here; the entry keeps what its construction gave it.
  if (!io.Since(181)) return;
  io(entry.FinishScript);
  io.Word(entry.MyID);
  io.Word(entry.MyID2);
}

void KI_StratEntry::SaveState(File& file) const {
  StratEntryStateFields(*this, RecordWriter(file));
}

void KI_StratEntry::LoadState(File& file) {
  StratEntryStateFields(*this, RecordReader(file));
}

// The queue record's fields in their written order, the entry's state inside.
template <class Data, class Fields>
void ActionDataFields(Data& data, Fields&& io) {
  io(data.code, data.word1, data.name);
  // The running program's reference to the action entry has no meaning in another one: the
  // field keeps its place as 0, the reader drops it and finds the entry again through the name.
  int32_t entryReference = 0;
  io(entryReference);
  io(data.targetAngle);
  if constexpr (std::is_const_v<Data>)
    data.entry.SaveState(io.file);
  else
    data.entry.LoadState(io.file);
  io(data.position[0], data.position[1], data.spare[0], data.spare[1]);
  io.Element(data.target, data.targetHandle);
  io(data.spareInt, data.queueValue, data.aimOffset, data.angle);
  io.Flag(data.findBetterWay);
  io.Flag(data.finishAction);
  io(data.zigZagAngle, data.zigZagValue, data.targetPosOffset[0], data.targetPosOffset[1], data.countdown,
     data.finishScript);
}

void KI_ActionData::Save(File& file) const {
  ActionDataFields(*this, RecordWriter(file));
}

void KI_ActionData::Load(File& file) {
  ActionDataFields(*this, RecordReader(file));
}

// --- the action state ----------------------------------------------------------------------

// The action state's fields before its forced actions, in their written order.
template <class State, class Fields>
void ActionStateFields(State& state, Fields&& io) {
  io(state.movementCode, state.actionCode, state.actionName, state.forcedMax1, state.forcedMax2,
     state.movementValues[0], state.movementValues[1], state.rotationValue, state.actionTime, state.aimOffset[0],
     state.aimOffset[1], state.actionSpeed);
  for (auto& v : state.spare) io(v);
  io.Element(state.target, state.targetHandle);
  io.Element(state.second, state.secondHandle);
}

void CreatureActionState::Save(File& file) const {
  ActionStateFields(*this, RecordWriter(file));
  SavePresent(file, forcedActions, [&](const CreatureForcedAction& forced) {
    file.Write(forced.code);
    file.Write(forced.flags);
    file.Write(forced.timeLeft);
  });
}

void CreatureActionState::Load(File& file) {
  ActionStateFields(*this, RecordReader(file));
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

template <class Self, class Fields>
void AC_FadeProperties::StateFields(Self& self, Fields&& io) {
  io(self.time, self.fadeRemaining, self.weight, self.weightAtChange, self.reverse, self.passDuration,
     self.speedFactor, self.rootPositionAtChange.x, self.rootPositionAtChange.y);
  if (io.Since(243)) io(self.rootAngleAtChange);
  io(self.fadeTimeFactor);
}

void AC_FadeProperties::SaveState(File& file) const {
  file.Write(currentRow);
  StateFields(*this, RecordWriter(file));
}

void AC_FadeProperties::LoadState(File& file) {
  int32_t row = -1;
  file.Read(row);
  // The cycle rows from 64 on were moved up by 64.
  if (file.GetVersion() < 224 && row >= 64 && row < AniCycleSet::kCycleCount) row += 64;
  // -1 and -2 are the stopped channel's rows.
  if (row < -2 || row >= AniCycleSet::kCycleCount) file.Error("Invalid creature record (cycle row %i)", row);
  currentRow = row;
  StateFields(*this, RecordReader(file));
  nextCycle = nullptr;
}

// --- the strategy state ------------------------------------------------------------------------

void CreatureObj::SaveStrategyData(File& file) const {
  file.Write(forcedStrategyPriority);
  file.WriteString(strategyName);
  file.Write(reassessTimer);
  file.Write(aiCyclePos);
  // The count is 16-bit: a longer list keeps its first entries.
  const int n = std::min(int(CountPresent(forcedStrategies)), 0x7FFF);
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
