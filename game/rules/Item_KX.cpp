#include "game/rules/Item_KX.h"

#include "core/File.h"

// Placeholder bodies: the game's item replaces them.

Item_KX* Item_KX::Create() const { return new Item_KX(); }
void Item_KX::CopyTo(rkDynamicObject& target) const { ItemBase::CopyTo(target); }
bool Item_KX::Save(File& file, int flags) const { return ItemBase::Save(file, flags); }
bool Item_KX::Load(File& file, int version, int flags) { return ItemBase::Load(file, version, flags); }
