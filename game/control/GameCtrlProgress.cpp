// The game-data loaders of the experience table, the treasure lists and the stories, and the
// story variables that scripts read and advance.

#include <cstdio>

#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/data/GameFunction.h"

// --- experience -------------------------------------------------------------------------------

void GameCtrl::LoadExperienceTable() {
  experienceTable.Clear();
  ConfigFileReader reader;
  // A file that cannot be read or parsed is reported by the open (a brace fault is logged, not
  // thrown); the game then plays with the default table.
  reader.SetThrowOnError(false);
  if (OpenConfigFile(reader, "cfg\\experience.cfg")) experienceTable.Read(reader, *this);
  else experienceTable.SetDefaultLevels();
}

// --- treasure lists ---------------------------------------------------------------------------

void GameCtrl::LoadTreasureLists() {
  treasureLists.Clear();
  const char* fileName = "cfg\\treasure.cfg";
  // A file that cannot be read or parsed is reported by the open (a brace fault is logged, not
  // thrown) and leaves the table empty.
  treasureConfig.SetThrowOnError(false);
  const bool opened = OpenConfigFile(treasureConfig, fileName);
  treasureConfig.SetThrowOnError(true);
  if (!opened) return;
  ::ReadBezierSpline(treasureConfig, "Treasure list", MightProbFunct, "MightProbFunct", -1, -1, -1, *this);
  ::ReadBezierSpline(treasureConfig, "Treasure list", MonsterLevelMightFunct, "MonsterLevelMightFunct", -1, -1, -1,
                 *this);
  TextDataFileReader tokens;
  LinkToConstants(treasureConfig);
  tokens.SetConstants(&namedConstants);
  if (!tokens.Load(fileName)) return;
  TreasureNameResolver names;
  names.equipmentSlotOf = [this](const char* name) { return GetEquipmentSlotID(name, false); };
  // Until item definitions are loaded there is nothing to check an item name against; the
  // name is kept and resolved when the item is made.
  names.itemExists = [this](const char* name) { return !itemEntries.IsLoaded() || FindItemIndex(name) >= 0; };
  ReadTreasureLists(treasureConfig, tokens, treasureLists, names, *this);
}

// --- stories ----------------------------------------------------------------------------------

void GameCtrl::LoadStories() {
  stories.Clear();
  const char* fileName = "cfg\\stories.cfg";
  ConfigFileReader reader;
  // A file that cannot be read is reported by the open and leaves the table empty.
  if (!OpenConfigFile(reader, fileName)) return;
  TextDataFileReader tokens;
  tokens.SetConstants(&namedConstants);
  if (!tokens.Load(fileName)) return;
  ReadStories(reader, tokens, stories, *this);
}

namespace {

// Names that the story table can hold (characters 32 to 127); any other name is no story.
bool IsStoryName(const char* name) {
  if (!name || !*name) return false;
  for (const char* c = name; *c; ++c)
    if (static_cast<unsigned char>(*c) < 32 || static_cast<unsigned char>(*c) > 127) return false;
  return true;
}

}  // namespace

int GameCtrl::GetStoryValue(const char* name) {
  const StoryVariable* story = IsStoryName(name) ? stories.Find(name) : nullptr;
  if (!story) {
    ScriptError("Story '%s' undefined", name ? name : "");
    return -1;
  }
  return story->value;
}

int GameCtrl::SetStoryValue(const char* name, int value) {
  StoryVariable* story = IsStoryName(name) ? stories.Find(name) : nullptr;
  if (!story) {
    ScriptError("Story '%s' undefined", name ? name : "");
    return 0;
  }
  if (!story->FindValue(value)) {
    ScriptError("Undefined value for story '%s': %i", story->name.CStr(), value);
    return 0;
  }
  bool done = false;
  const int before = story->GetQuestStep(done, true);
  story->value = value;
  const int after = story->GetQuestStep(done, true);
  if (before == after) return 1;
  const char* event = before == -1 ? "QuestReceived" : done ? "QuestSolved" : "QuestUpdated";
  world.QueueSoundEvent(event, -1);
  world.AddTextMessage(3.0f, wString(event));
  RequestAutoSave(false);
  UpdateGameGuis();
  return 1;
}

void GameCtrl::RequestAutoSave(bool force) {
  if (testChar == 1) return;
  if (!engineSettings.autoSave && !force) return;
  if (gameClock - lastAutoSaveTime < 60.0) return;
  autoSaveRequest = true;
}
