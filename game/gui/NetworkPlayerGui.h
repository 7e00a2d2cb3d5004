#pragma once
// The row of the other players in the top left corner of a multiplayer game: for each (at
// most four) the portrait of the character's class (dead when without health), a small
// health bar that blinks red below a third, and the player's name under the bar. The list
// takes no mouse input.

#include <cstdint>

#include "core/String.h"
#include "engine/gui/RVM_GuiField.h"
#include "engine/gui/RVM_GuiTexField.h"
#include "game/gui/BarGui.h"

class CreatureObj;

class NetworkPlayerGuiEntry : public virtual RVM_GuiField {
 public:
  static constexpr int kWidth = 154, kHeight = 100;
  static constexpr uint32_t kBarColour = 0xFF91FFEEu, kBlinkColour = 0xFFFF3737u;

  NetworkPlayerGuiEntry();

  // The name under the bar, across the entry's width.
  void PlaceName();
  // The player's creature and health fraction of this frame; t is the game clock in seconds,
  // which times the blink of a low bar.
  void SetPlayer(CreatureObj* creature, float fraction, double t);
  // The class index of a character-class bit value: round(log2(bits)), 0 to 2.
  static int ClassIndex(uint32_t bits);
  // The bar's colour at the fraction and time.
  static uint32_t BarColour(float fraction, double t);
  // Draws the bar and the portrait at the entry's opacity.
  void Draw() override;

  BarGui healthBar;
  RVM_GuiTexField portrait;
  int32_t portraitClass = -1;
  uint8_t portraitDead = 0;
  float opacity = 1.0f;
};

class NetworkPlayerGui : public virtual RVM_GuiField {
 public:
  static constexpr int kEntryCount = 4;

  NetworkPlayerGui();
  // Releases the portraits.
  ~NetworkPlayerGui() override;

  // Loads the bar and portrait pictures and lays each entry out.
  void BuildLayout();

  NetworkPlayerGuiEntry entries[kEntryCount];
};
