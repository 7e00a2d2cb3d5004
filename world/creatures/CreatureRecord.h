#pragma once
// Field writers shared by the creature's records and the game's item records.

#include <cstdint>

#include "core/File.h"
#include "core/String.h"

class WorldElemGridBase;

// A pair's 32-bit value, then its name.
void SaveIdAndName(File& file, int32_t id, const String& name);
// A count of records of at least minBytes each must fit into the bytes left; otherwise the
// file's error "Invalid creature record (<what> count <n>)".
void CheckCreatureRecordCount(File& file, int64_t count, int64_t minBytes, const char* what);
