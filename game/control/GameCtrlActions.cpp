// The game-data loaders of the action and strategy tables and the bone weight tables.

#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/data/ActionAttack.h"
#include "game/data/ActionEntry.h"
#include "game/data/BoneWeightTable.h"
#include "game/data/DamageValues.h"
#include "game/data/KI_Strategy.h"
#include "platform/fs/PathResolver.h"

namespace {

constexpr const char* kActionsFile = "cfg\\actions.cfg";
constexpr const char* kStrategyFile = "cfg\\strategy.cfg";

// Opens a table file for a reload; a file that exists but cannot be read or parsed is an
// error, a missing one has been warned about by the open and leaves the reader empty.
void OpenTableFile(GameCtrl& controller, ConfigFileReader& reader, const char* fileName) {
  if (!controller.OpenConfigFile(reader, fileName) && platform::PathExists(fileName))
    controller.Error("%s", reader.GetErrorText());
}

// Runs a table read; a read that stops at a bad entry leaves the file counted as not read, so
// that the next load reads it again.
template <class Read>
void ReadOrForget(ConfigFileReader& reader, Read read) {
  try {
    read();
  } catch (...) {
    reader.Clear();
    throw;
  }
}

}  // namespace

void GameCtrl::LoadActions() {
  // Live elements point into the definitions.
  if (world.elements.GetCount() > 0) Error("Internal error: LoadActions() called with world objects present");
  LinkToConstants(actionsReader);
  if (actionsReader.IsLoaded() && !actionsReader.HasChanged()) return;
  OpenTableFile(*this, actionsReader, kActionsFile);
  ActionReadHooks hooks;
  hooks.newAttack = [this] { return NewActionAttack(); };
  hooks.newDamageValues = [this] { return NewDamageValues(); };
  hooks.readAttackEffects = [this](ConfigFileReader* reader, int entry, ActionAttack** attack) {
    ReadAttackEffects(reader, entry, attack);
  };
  hooks.readHitEffects = [this](ConfigFileReader* reader, int entry, DamageValues** damage) {
    ReadHitEffects(reader, entry, damage);
  };
  hooks.readEmitEffects = [this](DynaMem<EffectEmitterInfo, 2, 1>& emitters, ConfigFileReader* reader, int entry) {
    ReadEmitEffects(emitters, reader, entry, nullptr);
  };
  hooks.functions = &gameFunctions;
  ReadOrForget(actionsReader, [&] { ReadActionTable(actionsReader, world.actionEntries, hooks, *this); });
  WriteLog("Actions loaded");
}

void GameCtrl::ReadAttackEffects(ConfigFileReader* reader, int entry, ActionAttack** action) {
  if (reader && action && *action) ReadActionAttackKeys(*reader, entry, **action);
}

void GameCtrl::LoadStrategies() {
  // Creatures and items point to the strategies.
  if (world.elements.GetCount() > 0) Error("Internal error: LoadStrategies() called with world objects present");
  LinkToConstants(strategyReader);
  if (strategyReader.IsLoaded() && !strategyReader.HasChanged()) return;
  OpenTableFile(*this, strategyReader, kStrategyFile);
  ReadOrForget(strategyReader, [&] { ReadStrategyTable(strategyReader, world.strategyEntries, *this); });
  WriteLog("Strategies loaded");
  LoadGameData();
}

void GameCtrl::LoadBoneWeightTable(BoneWeightModel* model, const char* fileName, GameCtrl* controller) {
  if (!model) return;
  model->ResetBoneWeights(0);
  TextDataFileReader reader;
  if (controller) reader.SetConstants(&controller->namedConstants);
  if (!reader.Load(fileName)) return;
  BoneWeightTable table;
  if (controller) ReadBoneWeightTable(reader, table, *controller);
  else ReadBoneWeightTable(reader, table, reader);
  ApplyBoneWeights(table, *model);
}

void GameCtrl::UseBoneWeightTable(BoneWeightModel* model, const char* fileName) {
  if (!model) return;
  if (fileName && *fileName && !platform::PathExists(fileName)) {
    Warning("Can not open bone weight table file: %s", fileName);
  } else if (fileName && *fileName) {
    LoadBoneWeightTable(model, fileName, this);
    return;
  }
  model->ResetBoneWeights(1);
}
