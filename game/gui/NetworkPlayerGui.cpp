/*
 * Shows a row of player entries, each with a portrait, a health bar and a name. The list's
 * BuildLayout loads the portraits into an array shared by the entries and must run before
 * SetPlayer, which copies a portrait only when the class or the alive state changes. SetPlayer
 * then sets fill, name and colour on each call, and the entry's Draw applies its opacity to all
 * its children.
 */
#include "game/gui/NetworkPlayerGui.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_Texture.h"
#include "game/gui/GuiResources.h"
#include "game/gui/MenuWindowText.h"
#include "game/gui/MessageWindows.h"
#include "world/creatures/CreatureObj.h"

namespace {

// The portraits of the three classes, alive (0 to 2) and dead (3 to 5), shared by the entries.
RVM_Texture g_PlayerPortraits[6];

const char* const kPortraitFiles[6] = {
    "graphics\\gui\\ui_window_hud_portrait_marine.png",      "graphics\\gui\\ui_window_hud_portrait_pyro.png",
    "graphics\\gui\\ui_window_hud_portrait_plasma.png",      "graphics\\gui\\ui_window_hud_portrait_marine_dead.png",
    "graphics\\gui\\ui_window_hud_portrait_pyro_dead.png",   "graphics\\gui\\ui_window_hud_portrait_plasma_dead.png"};

}  // namespace

// --- one entry ---------------------------------------------------------------------------------

NetworkPlayerGuiEntry::NetworkPlayerGuiEntry() {
  SetName("NetworkPlayerGuiEntry");
  SetSize(kWidth, kHeight);
  healthBar.SetSize(75, 4);
  AddChild(&healthBar);
  healthBar.SetPos((kWidth - 75) / 2, 82);
  AddChild(&portrait);
  SetStaysOpen(true);
  SetHitTest(0);
}

void NetworkPlayerGuiEntry::PlaceName() {
  RVM_GuiText& label = healthBar.GetLabel();
  label.SetFont(NamedFont("Small"), 0.0f, 0xFFFFFFFFu);
  label.SetColour(0xFFFFFFFFu);
  const RVM_Point bar = healthBar.GetSize();
  const int half = (GetSize().x - bar.x) / 2;
  // The label is placed relative to the bar and reaches beyond it on both sides to the entry's
  // width. An entry 95 wide with a bar of 75 gives half = 10 and a label from -10 to 85.
  label.SetRect(-half, bar.y, -half + bar.x + 2 * half, bar.y + 15);
}

// Turns a class bit into a portrait index: 1 gives 0, 2 gives 1, 4 gives 2, and higher bits stay
// at 2.
int NetworkPlayerGuiEntry::ClassIndex(uint32_t bits) {
  const double index = std::round(std::log2(double(bits)));
  if (!(index > 0.0)) return 0;  // minus infinity for 0
  return index > 2.0 ? 2 : int(index);
}

uint32_t NetworkPlayerGuiEntry::BarColour(float fraction, double t) {
  if (!(fraction < 0.33f)) return kBarColour;
  // The phase runs from 0 to 2 and the second half blinks: t = 0.5 gives 0.65 and the normal
  // colour, t = 1 gives 1.3 and the blink colour. fmod keeps the sign, so a negative time is moved
  // up by 2.
  double p = std::fmod(1.3 * t, 2.0);
  if (p < 0.0) p += 2.0;
  return p > 1.0 ? kBlinkColour : kBarColour;
}

void NetworkPlayerGuiEntry::SetPlayer(CreatureObj* creature, float fraction, double t) {
  if (!creature) return;
  const int index = ClassIndex(creature->GetCharacterClass());
  const uint8_t dead = fraction <= 0.0f ? 1 : 0;
  if (dead != portraitDead || index != portraitClass) {
    portraitDead = dead;
    portraitClass = index;
    // The dead portraits follow the living ones in the same class order, so a dead player of class
    // 1 uses picture 4.
    const RVM_Texture& picture = g_PlayerPortraits[index + (dead ? 3 : 0)];
    if (picture.HasData()) portrait.GetTexture()->Clone(picture);
    else portrait.GetTexture()->Release();
  }
  healthBar.SetFill(std::clamp(fraction, 0.0f, 1.0f));
  healthBar.SetText(creature->GetDisplayName().CStr());
  healthBar.SetBarColour(BarColour(fraction, t));
}

void NetworkPlayerGuiEntry::Draw() {
  // The opacity becomes a whole alpha within 0 to 255; 0.5 gives 128.
  const double scaled = std::round(double(opacity) * 255.0);
  const int a = scaled < 0.0 ? 0 : (scaled > 255.0 ? 255 : int(scaled));
  if (a < 255) BeginGuiOpacity(a);
  RVM_GuiField::Draw();
  EndGuiOpacity();
}

// --- the list ----------------------------------------------------------------------------------

NetworkPlayerGui::NetworkPlayerGui() {
  SetName("NetworkPlayerGui");
  for (int i = 0; i < kEntryCount; ++i) {
    AddChild(&entries[i]);
    entries[i].RVM_GuiField::Show(0);
    entries[i].SetPos(i * NetworkPlayerGuiEntry::kWidth, 4);
  }
  SetStaysOpen(true);
  SetHitTest(0);
}

NetworkPlayerGui::~NetworkPlayerGui() {
  // The portraits are global and would otherwise keep their textures after the list is gone.
  for (RVM_Texture& picture : g_PlayerPortraits) picture.Release();
}

void NetworkPlayerGui::BuildLayout() {
  RVM_Texture front, back;
  LoadOptionalTexture(front, "graphics\\gui\\ui_player_health_front.png");
  LoadOptionalTexture(back, "graphics\\gui\\ui_player_health_back.png");
  for (int i = 0; i < 6; ++i) LoadOptionalTexture(g_PlayerPortraits[i], kPortraitFiles[i]);
  const RVM_Texture& marine = g_PlayerPortraits[0];
  for (NetworkPlayerGuiEntry& entry : entries) {
    entry.PlaceName();
    entry.healthBar.SetTextures(&back, &front);
    // The first portrait's size is used for all classes and for the dead pictures too.
    entry.portrait.SetSize(int(marine.GetImageWidth()), int(marine.GetImageHeight()));
    entry.portrait.SetRelativePos(0.5f, 0.0f);
  }
  front.Release();
  back.Release();
}
