#pragma once
// The game control's values that the creatures' rules read, with the values that hold when an
// element has no game control (some tests run without one).

#include <cstdarg>

#include "core/String.h"
#include "core/WideFormat.h"
#include "game/control/GameCtrl.h"
#include "world/objects/WorldElemBase.h"

// True while the game plays in its interactive scene mode (game mode 1).
inline bool InInteractiveScene(const WorldElemBase* element) {
  const GameCtrl* control = element->GetGameCtrl();
  return control && control->gameMode == 1;
}

// The display factors of attribute values ("AttributeDisplayFactor", and that of armour).
inline float AttributeDisplayFactor(const WorldElemBase* element) {
  const GameCtrl* control = element->GetGameCtrl();
  return control ? control->gameConstants.attributeDisplayFactor : 1.0f;
}
inline float ArmourDisplayFactor(const WorldElemBase* element) {
  const GameCtrl* control = element->GetGameCtrl();
  return control ? control->gameConstants.attributeDisplayFactorArmour : 1.0f;
}

// A log or message line in the wide format rules, at most 1023 characters.
inline wString FormatCreatureLine(const char16_t* format, ...) {
  char16_t out[1024];
  va_list args;
  va_start(args, format);
  FormatWideText(out, 1024, format, args);
  va_end(args);
  return wString(out);
}
