#pragma once
// Which world elements a click or the cursor may take: creatures and item objects, chosen by a
// flag word. The hover search, the skill target search and the weapon target search of the
// game's controller each ask one with their own flags.

#include <cstdint>

#include "world/control/ElementCriteriaValidator.h"

class KorvexGameCtrl;

class KorvexClickableElementCriteriaValidator : public ElementCriteriaValidator {
 public:
  enum Flags : int32_t {
    kAlive = 1,         // living creatures
    kDead = 2,          // dead creatures
    kHostile = 4,       // elements hostile to the hero
    kNotHostile = 8,    // elements not hostile to the hero
    kNotUsable = 16,    // item objects that cannot be used
  };
  // The hover search's flags: living and dead creatures, and hostile elements.
  static constexpr int32_t kHoverFlags = kAlive | kDead | kHostile;

  KorvexClickableElementCriteriaValidator(KorvexGameCtrl* controller, int32_t flagWord)
      : ctrl(controller), flags(flagWord) {}

  bool IsValid(WorldElem* element) override;

  KorvexGameCtrl* ctrl;
  int32_t flags;
};
