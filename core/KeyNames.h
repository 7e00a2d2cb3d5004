#pragma once
// The key-name table: the names that key-binding files use for keyboard keys (device 1, by
// DirectInput scan code) and mouse buttons (device 2, by button index), in a fixed order
// that decides which name a code gets back.

#include <cstdint>

#include "core/String.h"

struct KeyNameEntry {
  String name;
  int32_t device = 0;
  int32_t code = 0;
};

constexpr int kKeyNameCount = 116;
// 104 keyboard rows, 8 mouse rows, the empty end row (device 0, code 0) and 3 spare rows.
// Filled by InitializeGlobals, emptied by ShutdownGlobals.
extern KeyNameEntry g_KeyNames[kKeyNameCount];

void InitializeKeyNames();
void ShutdownKeyNames();

// The first row with that name (case-sensitive; an empty name finds the end row), or null.
const KeyNameEntry* FindKeyByName(const char* name);
// The first row with that device and code ((0, 0) finds the end row), or null.
const KeyNameEntry* FindKeyByCode(int32_t device, int32_t code);
