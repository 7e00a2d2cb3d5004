#pragma once
// The named key bindings of cfg\keys.cfg: each binding maps to one or two keys, given as the
// (device, code) pairs of the key-name table (through the action-key table's lookup), and
// code elsewhere looks bindings up by name.
//
//   ; comment
//   "Inventory" = "I"            one key
//   "Attack"    = "LControl M1"   two keys, split at the first blank

#include <cstdint>

#include "core/SearchTree.h"

class TextDataFileReader;

struct VirtualKey {
  // Device 1 keyboard (scan code), 2 mouse button; device 0 means no key.
  int32_t firstDevice = 0, firstCode = 0;
  int32_t secondDevice = 0, secondCode = 0;
  int16_t spare = -1;
};

using KeyBindingTable = SearchTree<VirtualKey>;

// Fills the binding from a key description: a text with a blank names the first key before
// it and the second key after it; a text without one names the first key only. Each name is
// looked up exactly in the key-name table; a name it lacks leaves its code 0, 0. True only
// when every given name was found.
bool ParseKeyBinding(VirtualKey& key, const char* text);

// Reads the bindings of a loaded keys file into the table, from the reader's position to its
// end. A line without a quoted name, "=" and quoted description is skipped; a name the table
// holds already keeps its first binding; a name the table cannot hold is the reader's error,
// naming the file and the line.
void ReadKeyBindings(TextDataFileReader& reader, KeyBindingTable& table);
