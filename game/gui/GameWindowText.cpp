/*
 * Builds colour markup and percentage text for the text renderer. The hexadecimal byte helper
 * feeds the colour markup, which in turn serves the item tier colours; the percentage and ability
 * texts stand apart.
 */
#include "game/gui/GameWindowText.h"

#include <cmath>
#include <cstdio>

#include "core/NumericCast.h"
#include "game/control/GameCtrl.h"
#include "game/data/BalanceConstants.h"

wString MakeHexByte(uint8_t byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  // The high four bits pick the first digit, the low four the second: 0xA5 gives "A5".
  const char16_t text[3] = {char16_t(kDigits[byte >> 4]), char16_t(kDigits[byte & 15]), 0};
  return wString(text);
}

wString MakeColorMarkup(int rgb) {
  const uint32_t bits = uint32_t(rgb);
  wString markup(u"|C");
  markup += MakeHexByte(uint8_t(bits >> 16));
  markup += MakeHexByte(uint8_t(bits >> 8));
  markup += MakeHexByte(uint8_t(bits));
  return markup;
}

wString GetItemTierColorMarkup(int tier) {
  const int count = g_ItemTierColors.GetCount();
  if (count <= 0) return wString(u"|CF0CF41");
  if (tier < 0 || tier >= count) tier = 0;
  // The mask drops the top byte, so the value fits a non-negative int.
  return MakeColorMarkup(int(*g_ItemTierColors.GetAt(tier) & 0x00FFFFFFu));
}

const char16_t* FormatPercent(float x) {
  static char16_t buffer[64];
  const double y = double(x) * 100.0;
  char narrow[64];
  const int whole = RoundToInt(y);
  // The choice rests on the rounded value: 0.006 gives "+1", while -0.004 rounds to 0 and gives
  // "-0.4".
  if (whole != 0)
    std::snprintf(narrow, sizeof narrow, "%+i", whole);
  else
    std::snprintf(narrow, sizeof narrow, "%+.1f", y);
  int i = 0;
  for (; narrow[i] && i < int(sizeof buffer / sizeof buffer[0]) - 1; ++i) buffer[i] = char16_t(narrow[i]);
  buffer[i] = 0;
  return buffer;
}

void GetAbilityColorMarkup(int colourClass, wString& out) {
  static const char16_t* const kMarkups[] = {u"|cFFF", u"|c57A", u"|c370"};
  if (colourClass >= 0 && colourClass <= 2) {
    out = kMarkups[colourClass];
    return;
  }
  out = u"";
  if (g_GameCtrl) g_GameCtrl->Warning("Invalid item ability type");
}
