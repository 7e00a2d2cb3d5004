#pragma once
// The game constants of the settings file (default cfg\settings.cfg): world scales, speeds,
// highlight colours, interface delays and the lists of object, wall and start-script files,
// with the value each has while its key is missing. The controller keeps its script hooks
// and the main characters itself.

#include <cstdint>

#include "core/FileList.h"
#include "core/String.h"

// A main character a player can be: its name, its skills configuration file and the classes
// it belongs to (a bit mask, -1 every class).
struct MainCharacterProperty {
  String name;
  String skillsCfg;
  int32_t classMask = -1;
};

struct GameConstants {
  String boostScript;
  float minTimeBetweenBloodEffects = 0.5f;
  float clickPlaneAboveTerrain = 0.0f;
  float projectileTerrainSmoothFactor = 3.0f;
  float attributeDisplayFactor = 1.0f, attributeDisplayFactorArmour = 1.0f;
  String onFirstUseGui, onKeyPressed, onKeyReleased, onTrade;
  String goldCoinsItemID = "Gold Coins";
  float itemScale = 1.0f, creatureScale = 1.0f, wallScale = 1.0f, lightScale = 1.0f;
  float noneRangedLightsIntensityPower = 0.5f;
  float maxTerrainSlope = 0.0f;  // tan of "MaxTerrainSteepness"
  FileList objectCfgFiles, wallCfgFiles, initScript;
  int32_t maxSummonedMonsters = 5;
  String mcLight;
  float mainCharCombatSpeed = 1.0f, mainCharMagicSpeed = 1.0f, mainCharMovementSpeed = 1.0f;
  uint32_t highlightGlowColor = 0x64DC960Au;  // alpha, red, green, blue from the high byte down
  int32_t highlightGlowTexSize = 128;
  int32_t highlightGlowNrIteration = 1;
  float highLightEmissAddCol[3] = {0.5f, 0.4f, 0.0f};
  float cycleIntTimeUB = 1.0f, cycleIntTimeLB = 1.0f;
  float spellSlowDown = 0.5f;
  String specialMark[8];
  float mouseOverDelay = 0.1f;
  int32_t mouseOverDelayTicks = 5;
  int32_t mouseOverOffset[2] = {10, 10};
  float wallFadeOutAngleIfInWall = 1.0471976f;  // 60 degrees
  int32_t highlightMode[3] = {1, 1, 1};
};

// The highlight glow colour of four values 0..1 (red, green, blue, alpha) as a colour word
// with blue in the lowest byte, then green, red and alpha.
uint32_t PackGlowColor(const float rgba[4]);
