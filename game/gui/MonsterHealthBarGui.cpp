/*
 * Shows one creature's health, name and level in a bar that follows the creature through a smart
 * pointer. SetTarget picks the creature and shows or hides the bar; Draw then works out fill, text
 * and colour anew each frame and leaves the drawing to BarGui. When the creature is gone, Draw
 * clears the target and hides the bar.
 */
#include "game/gui/MonsterHealthBarGui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/gfx/RVM_FontStyles.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "game/control/Localisation.h"

MonsterHealthBarGui::MonsterHealthBarGui() {
  SetName("MonsterHealthBarGui");
  SetStaysOpen(true);
  SetPassThrough(true);
  SetHitTest(0);
  SetAlwaysOnTop(1);
  label.SetStaysOpen(true);
  label.SetPassThrough(true);
  if (FontStyle* small = FindFontStyle("Small")) label.SetFont(&small->font, small->font.scale, 0xFFFFFFFFu);
  label.SetColour(0xFFFFFFFFu);
  label.SetAlignment(2, 4);
}

void MonsterHealthBarGui::SetTarget(CreatureObj_KX* creature) {
  target = creature;
  Show(creature != nullptr);
}

wString MonsterHealthBarGui::TextFor(CreatureObj_KX& creature, const wString& levelWord) {
  const wString name = creature.GetDisplayName();
  if (creature.nameOnly) return name;
  // A string may have no buffer, and building a std::u16string from null is undefined, so null
  // becomes an empty text.
  std::u16string text = name.CStr() ? name.CStr() : u"";
  text += u" - ";
  text += levelWord.CStr() ? levelWord.CStr() : u"";
  char number[16];
  std::snprintf(number, sizeof number, " %i", creature.GetLevel());
  for (const char* c = number; *c; ++c) text += char16_t(*c);
  return wString(text.c_str());
}

float MonsterHealthBarGui::FillFor(CreatureObj_KX& creature) {
  const float maximum = creature.GetMaxHealth(1);
  // The negated test also catches a NaN maximum, which a plain <= 0 would let through.
  if (!(maximum > 0.0f) || !std::isfinite(creature.health)) return 0.0f;
  return std::clamp(creature.health / maximum, 0.0f, 1.0f);
}

void MonsterHealthBarGui::Draw() {
  const RVM_Rect r = GetScreenRect();
  if (g_Gfx && g_Gfx->IsDeviceCreated() && backTexture.HasData())
    GuiDrawTexture(g_Gfx, backTexture, r.left, r.top, r.right, r.bottom);
  // Looked up at the first draw and kept for the rest of the run.
  static const wString levelWord = GetGuiText("monsterinfo", "level");
  CreatureObj_KX* creature = target.Get();
  if (!creature) {
    SetBarColour(0xFFFFFFFFu);
    SetTextColour(0xFFFFFFFFu);
    target = nullptr;
    Show(false);
    return;
  }
  SetFill(FillFor(*creature));
  SetText(TextFor(*creature, levelWord).CStr());
  SetBarColour(creature->guiColor);
  SetTextColour(creature->guiColor);
  BarGui::Draw();
}
