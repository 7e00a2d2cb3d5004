/*
 * Maps a configuration word to its inventory kind through a linear, caseless table search that
 * gives 0 for null and unknown words.
 */
#include "game/data/InventoryType.h"

#include "core/String.h"

int ParseInventoryType(const char* word) {
  static const struct {
    const char* name;
    int type;
  } kTypes[] = {{"Monster", 2}, {"BigChest", 3}, {"SmallChest", 4}, {"MainChar", 6},
                {"Trade", 7},   {"Lever", 8},    {"none", 9},       {"riddle", 10}};
  if (!word) return 0;
  for (const auto& entry : kTypes)
    if (StrICmp(word, entry.name) == 0) return entry.type;
  return 0;
}
