#pragma once
// The names of the entries of a table file (actions.cfg, strategies): each entry's "desc".

#include "core/ConfigFileReader.h"
#include "core/Error.h"
#include "core/SearchTree.h"

// The new row of the table for the entry, under its "desc" name (the row's name set); null after
// the reporter's error (a reporter that does not throw skips the entry) for an entry without a
// name, a name with a character out of range or a name the table holds already. kind and
// lowerKind name the entries in the reports ("Action", "action").
template <class Row>
Row* InsertNamedEntry(ConfigFileReader& reader, int entry, SearchTree<Row>& table, const char* kind,
                      const char* lowerKind, ErrorClassSimple& reporter) {
  constexpr int kMaxNameLength = 1023;  // the longest name kept; longer names are cut
  char desc[kMaxNameLength + 1] = {};
  if (reader.GetString("desc", desc, sizeof desc, entry) != 0 || desc[0] == 0) {
    reporter.Error("%s: %s entry %i without 'desc' entry", reader.PlaceOf(entry).CStr(), kind, entry);
    return nullptr;
  }
  if (const int c = SearchTree<Row>::OutOfRangeCharacter(desc)) {
    reporter.Error("%s: Character in name string out of range: %i (%s entry %i)", reader.PlaceOf(entry, "desc").CStr(),
                   c, lowerKind, entry);
    return nullptr;
  }
  Row* row = table.Insert(desc);
  if (!row) {
    reporter.Error("%s: Multiple %s entry '%s'", reader.PlaceOf(entry, "desc").CStr(), lowerKind, desc);
    return nullptr;
  }
  row->name = desc;
  return row;
}
