#include "core/File.h"
#include "game/data/Item.h"

// Placeholder bodies: the item record replaces them.

bool ItemAbility::Save(File&) const { return true; }
bool ItemAbility::Load(File&) { return true; }
bool ItemBase::Save(File&, int) const { return true; }
bool ItemBase::Load(File&, int, int) { return true; }
