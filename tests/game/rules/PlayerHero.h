#pragma once
// The hero of the rules tests as the player's character.

#include "game/control/GameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

// Makes the hero the controller's player character, its main character and the main element
// of the input controller given (added as the player's, type 1); returns that controller.
template <class Input>
Input* SetPlayerHero(GameCtrl& ctrl, CreatureObj_KX& hero, Input* input) {
  hero.playerCharacter = true;
  ctrl.SetMainCharacter(&hero);
  ctrl.AddInputCtrl(input, 1);
  input->SetMainElement(input->AddElement(&hero));
  return input;
}
