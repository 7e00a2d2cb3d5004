#pragma once
// The game's program-wide balance constants, read from the constants file, and the list of
// item tier colours that the game windows use for item names.

#include <cstdint>

#include "core/DynaMem.h"

// A 32-bit colour 0xAARRGGBB.
using RVM_Color = uint32_t;

struct BalanceConstants {
  float spellWeaken = 0.5f;
  float defaultPoisonTime = 5.0f;
  float damageFuncFactorA = 0.0f;
  float shieldRecoverNoActionTime = 3.0f;
  float damageDealAverageTime = 15.0f;
  float noMoveCounterMaximum = 10.0f;
  float noMoveCounterDecreaseFactor = 2.0f;
  float actionRememberTime = 1.0f;
  float dodgeTimeFrame = 0.1f;
  float armourShieldFactor = 0.0f;
  float itemEnchantProb = 0.0f;
  float itemBoostProb = 0.0f;
  float subtitlePause = 2.0f;
  float subtitleFadeOffset = 0.0f;
};

extern BalanceConstants g_BalanceConstants;

// The colours of item tiers 0, 1, 2, ...
extern DynaMem<RVM_Color, 10, 1> g_ItemTierColors;

// Appends an opaque black colour to the tier colour list: its index, or -1 when the list is
// full.
int AddItemTierColor();
