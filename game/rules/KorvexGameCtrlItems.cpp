// The game's items: loading cfg\items.cfg and cfg\itemFunctions.cfg, the item might
// transforms, item values and the game's own item keys.

#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"

// Placeholder bodies: the game's item loading replaces them.

float ItemMightTransformFunction::Apply(float x, float) const { return x; }
ItemBase* KorvexGameCtrl::NewItem() { return new Item_KX(); }
void KorvexGameCtrl::LoadItems() {}
void KorvexGameCtrl::ReadItemFunctions() {}
float KorvexGameCtrl::ApplyItemMightFunction(float x, const char*, const ItemBase*, const ItemBase*) { return x; }
float KorvexGameCtrl::ComputeItemValue(const ItemBase*) const { return itemConstants.baseValue; }
void KorvexGameCtrl::ReadDamageValues(ConfigFileReader*, int, ItemBase*, const ItemBase*, bool) {}
float KorvexGameCtrl::GetPowerConstant(int) const { return 0.0f; }
