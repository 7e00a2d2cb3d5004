#pragma once
// The stories of cfg\stories.cfg: story variables, named integers that scripts raise as the
// player advances, each with the names of its values and the quest stages tied to them.

#include <cstdint>

#include "core/ConfigFileReader.h"
#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/SearchTree.h"
#include "core/String.h"
#include "core/TextDataFileReader.h"

struct StoryVariableEntry {
  int32_t value = 0;
  String name;
};

struct QuestInfo {
  // The story value from which this stage applies.
  int32_t value = 0;
  // The stage ends the quest ("questend").
  bool isEnd = false;
  // Empty when the stage has no text.
  wString title;
  wString info;
  // The further quoted texts of the quest line.
  DynaMem<String, 1, 1> extraTexts;
};

struct StoryVariable {
  int32_t value = 0;
  DynaMem<StoryVariableEntry, 16, 1> values;
  // Sorted by value, equal values in file order.
  DynaMemSort<QuestInfo, 8, 1> quests;
  String levelID;
  String name;

  // The named value v, or null when v is not one of the story's values.
  const StoryVariableEntry* FindValue(int32_t v) const;
  // The index of the current quest stage (the last one whose value the story has reached),
  // or -1. done tells whether no stage with a value of 0 or more lies ahead (or the stage
  // ends the quest). With requireText a stage counts only when it or a stage after it has
  // a title.
  int GetQuestStep(bool& done, bool requireText) const;
};

using StoryTable = SearchTree<StoryVariable>;

// Reads the stories of a loaded configuration reader (entry-name key "desc") and of a token
// reader loaded with the same file into the table, which is emptied first. Quest titles and
// descriptions come from the localisation database's table Quests when it is open. Errors
// go through reporter's Error: "Invalid 'value' entry in stories.cfg at line %i", "Invalid
// 'quest' entry in stories.cfg at line %i", "Missing quest-info in stories.cfg at line
// %i\n(maybe invalid DB entry)". An entry without a desc, or whose desc an earlier entry
// holds, has been warned about by the reader and is skipped.
void ReadStories(ConfigFileReader& config, TextDataFileReader& tokens, StoryTable& table, ErrorClass& reporter);

// The lines of the development display: "|c0FFStory variables:", then one line per story in
// the table's order.
void AppendStoryDebugLines(StoryTable& table, DynaMem<String, 16, 1>& lines);
