#pragma once
// Field writers shared by the creature's records and the game's item records.

#include <cstdint>

#include "core/File.h"
#include "core/String.h"

class WorldElemGridBase;

// The number of the list's slots that hold an entry: what a record writes as the count of the
// entries that follow.
template <class List>
int32_t CountPresent(const List& list) {
  int32_t n = 0;
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetAt(i)) ++n;
  return n;
}

// The count of the list's entries, then each entry by save(entry).
template <class List, class Save>
void SavePresent(File& file, const List& list, Save save) {
  file.Write(CountPresent(list));
  for (int i = 0; i < list.GetCount(); ++i)
    if (const auto* entry = list.GetAt(i)) save(*entry);
}

// A pair's 32-bit value, then its name.
void SaveIdAndName(File& file, int32_t id, const String& name);
// A count of records of at least minBytes each must fit into the bytes left; otherwise the
// file's error "Invalid creature record (<what> count <n>)".
void CheckCreatureRecordCount(File& file, int64_t count, int64_t minBytes, const char* what);
