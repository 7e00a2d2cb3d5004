// The game-data loaders of key bindings, debug scripts, sounds, fonts, shaders, animation
// cycles and the default damage values.

#include "game/control/GameCtrl.h"

void GameCtrl::LoadFonts() {}
void GameCtrl::LoadAnicycles() {}
void GameCtrl::LoadShaders() {}
void GameCtrl::LoadSounds() {}
void GameCtrl::LoadKeys() {}
void GameCtrl::ReadDamageValues(ConfigFileReader*, int, DamageValues*) {}
void GameCtrl::ReadHitEffects(ConfigFileReader*, int, WorldElem*) {}
