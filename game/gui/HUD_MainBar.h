#pragma once
// The heads-up display at the bottom of the screen while the game runs: the hero's health and
// energy as two bars of ten stacked frames with their percentages in large digits, shield and
// dodge as two small bars masked by the "statusBar" effect, the numbers of medi-packs and
// energy cells (a click on either uses one), two status icons and three menu buttons
// (character sheet, skills, mission log) that blink while something new waits there.

#include <cstdint>

#include "core/String.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiButton.h"
#include "engine/gui/RVM_GuiFontButton.h"
#include "engine/gui/RVM_GuiTexField.h"

class RVM_ShaderEffect;

// Formats a bar's tooltip from its value, its maximum, the format text and the argument.
using HudTooltipCallback = wString (*)(float value, float maximum, wString format, void* argument);

// The HUD's rules, apart from drawing.
struct HudRules {
  // The integer part of health / maximum x 100, within 0 to 100; a hero with any health left
  // shows at least 1. A maximum of 0 or less counts as an empty bar.
  static int HealthPercent(float health, float maximum);
  // The integer part of 100 x (energy / maximum), within 0 to 100.
  static int EnergyPercent(float energy, float maximum);
  // The opacity of each of the ten frames of a big bar at that fill (0 for frames not drawn).
  static void BigBarFrameAlphas(float fill, int alphas[10]);
  // A counter's number on the HUD: 0 to 19.
  static int ClampCount(int count);
  // One full dodge charge shows the dodge icon: the value widened to double against 0.9999.
  static bool ShowsDodgeIcon(float dodge) { return double(dodge) >= 0.9999; }
};

// What the two kinds of HUD bar share: the value as a fraction of its maximum and the tooltip
// built from the value.
class HudValueBar : public RVM_GuiTexField {
 public:
  void SetTooltipFormat(const wString& format, HudTooltipCallback callback, void* argument);
  // fill = value / maximum (0 without a maximum); the tooltip from the callback, else from
  // the format with both values truncated to integers.
  void SetValue(float value, float maximum);
  float GetFill() const { return fill; }

 protected:
  float fill = 0.0f;
  wString tooltipFormat;
  HudTooltipCallback tooltipCallback = nullptr;
  void* tooltipArgument = nullptr;
};

// A value bar of ten stacked frames, each a tenth of the value; the last one drawn fades in.
class HUD_BigEnergyBar : public HudValueBar {
 public:
  // Loads frames 0 to 9 from the pattern with one "%02i".
  void LoadFrames(const char* pattern);
  void DrawTexture() override;

  RVM_Texture frames[10];
};

// A small value bar: layer 0 the picture, layer 1 the fill mask; the "statusBar" effect cuts
// the picture at the fill, which reaches it as the first element of layer 1's texture
// transform.
class HUD_SmallEnergyBar : public HudValueBar {
 public:
  void LoadTextures(const char* picture, const char* mask);
  void DrawTexture() override;

 private:
  RVM_ShaderEffect* shader = nullptr;
  // Layer 1 on its own, for binding it to the second stage.
  RVM_Texture maskLayer;
};

class HUD_MainBar : public RVM_GuiTexField {
 public:
  static constexpr const char* kWindowTexture = "graphics/gui/ui_window_hud.png";

  HUD_MainBar();
  // Textures and sizes, once the HUD is in the GUI root.
  void BuildLayout();
  void Draw() override;

  // The percentages drawn in the last frame (-1 before the first frame with a hero).
  int GetShownHealthPercent() const { return shownHealth; }
  int GetShownEnergyPercent() const { return shownEnergy; }

  RVM_GuiFontButton menuButtons[3];
  RVM_Texture symbol100, shieldStatus, dodgeStatus;
  HUD_BigEnergyBar healthBar, energyBar;
  RVM_GuiField shieldSpot, dodgeSpot;
  HUD_SmallEnergyBar shieldBar, dodgeBar;
  RVM_GuiField shieldBox, dodgeBox;
  RVM_GuiButton overlayButtons[4];

 private:
  // Prints a percentage right-aligned at x: the picture for 100, a dim leading zero below 10.
  void DrawPercent(int percent, int x, int y);
  int shownHealth = -1, shownEnergy = -1;
};

// The dodge bar's tooltip: the format applied to the seconds that refill every charge.
wString FormatDodgeTooltip(float value, float maximum, wString format, void* argument);
