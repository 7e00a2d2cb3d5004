/*
 * Defines the shared balance values and lengthens the tier colour list one entry at a time.
 */
#include "game/data/BalanceConstants.h"

BalanceConstants g_BalanceConstants;
DynaMem<RVM_Color, 10, 1> g_ItemTierColors;

int AddItemTierColor() {
  int slot = g_ItemTierColors.Add();
  if (slot < 0) return -1;
  *g_ItemTierColors.GetSlot(slot) = 0xFF000000u;
  return g_ItemTierColors.GetCount() - 1;
}
