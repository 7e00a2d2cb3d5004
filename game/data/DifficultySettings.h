#pragma once
// The balance values of the current difficulty (one entry of cfg\difficulty.cfg): global
// factors for monsters and the hero, and the curves over the number of players that scale
// monster health and experience in multiplayer games.

#include "game/data/GameFunction.h"

struct DifficultySettings {
  float monsterHealth = 1.0f;
  float monsterDamage = 1.0f;
  float monsterMoveSpd = 1.0f;
  float monsterShotSpeed = 1.0f;
  float heroHealthRegeneration = 1.0f;
  GameFunction monsterHealthMultiplayerFunc;
  GameFunction monsterXPMultiplayerFunc;
};

extern DifficultySettings g_DifficultySettings;

// All five factors 1.0; the health curve linear through (1, 1), (2, 1.5), (3, 2), (4, 2.5),
// the experience curve through (1, 1), (2, 0.75), (3, 2/3), (4, 0.625), both without input
// and multiplying.
void ResetDifficultyFactors();

// Reads the factors and the two multiplayer functions from one entry of a difficulty
// reader, starting from the defaults so that the result does not depend on the difficulty
// read before. Function names that table lacks are warned about and keep the default.
void ReadDifficultyEntry(ConfigFileReader& reader, int entry, const GameFunctionTable& table,
                         ErrorClassSimple& reporter);
