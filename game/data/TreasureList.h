#pragma once
// The treasure lists of cfg\treasure.cfg: what a chest, a creature or a script may drop. A
// list holds weighted entries, each a particular item, a class of items or gold, plus the
// gold amounts of the list and the default might of the items made from it.
//
// Entries name their items: the names are resolved against the item definitions when the
// lists are read and again by the code that makes the items.

#include <cstdint>
#include <functional>

#include "core/BezierSpline.h"
#include "core/ConfigFileReader.h"
#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/ProbListBase.h"
#include "core/SearchTree.h"
#include "core/String.h"
#include "core/TextDataFileReader.h"

struct TreasureListEntry {
  float probability = 0.0f;
  int32_t reserved = 0;
  // The equipment class of the name (gold included), or -1 when the name is an item.
  int32_t type = -1;
  // An item name, an item class name or "gold".
  String name;
};

// The entries are a weighted list by their probabilities: the sum is made again on the first
// draw after an entry was added.
struct TreasureList
    : ProbListBase<TreasureListEntry, &TreasureListEntry::probability, 32, &TreasureListEntry::reserved> {
  float TreasureGold[2] = {1.0f, 0.0f};
  float TreasureGoldMight[2] = {0.0f, 0.0f};
  float defaultMight = 1.0f;
  String text;

  void AddEntry(const TreasureListEntry& entry) { Add(entry); }
  // The weighted choice for a uniform random number in [0, 1): the first entry in list order
  // whose running sum of probabilities reaches random01 times the sum. Entries without a
  // positive probability are never taken; -1 when no entry has one. Entries are only ever
  // appended, so the slot is the entry's index.
  int Choose(float random01) { return PickWeighted(random01); }
};

using TreasureTable = SearchTree<TreasureList>;

// What the treasure reader asks of the game: the equipment class of a name (-1 for none),
// and whether an item definition of that name exists.
struct TreasureNameResolver {
  std::function<int(const char*)> equipmentSlotOf;
  std::function<bool(const char*)> itemExists;
};

// Reads the lists of a loaded configuration reader (entry-name key "desc") and of a token
// reader loaded with the same file into the table, in file order; the table is emptied
// first. Errors are reported through reporter's Error: "No valid list! %s", "Error loading
// treasure list entry '%s'", "Unknown treasure type '%s' in treasure list '%s'", "Missing
// probability entry for treasure entry '%s' in list '%s'". An entry without a "desc", or
// whose desc an earlier entry holds, has been warned about by the reader and is skipped.
void ReadTreasureLists(ConfigFileReader& config, TextDataFileReader& tokens, TreasureTable& table,
                       const TreasureNameResolver& names, ErrorClass& reporter);
