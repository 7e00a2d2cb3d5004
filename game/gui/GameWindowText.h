#pragma once
// The markup and value texts that the game windows build for the text renderer ("|c" with
// three hexadecimal digits, "|C" with six): hexadecimal colour markup, the colour of an item
// tier, the colour of an item ability's class and percentages.

#include <cstdint>

#include "core/String.h"

// The two upper-case hexadecimal digits of the byte, high digit first.
wString MakeHexByte(uint8_t byte);
// "|C" and the red, green and blue bytes of 0x00RRGGBB in hexadecimal: 8 characters.
wString MakeColorMarkup(int rgb);
// The markup of the tier's colour from the constants' tier colour list: "|CF0CF41" while the
// list is empty; a tier below 0 or beyond the list takes tier 0's colour.
wString GetItemTierColorMarkup(int tier);
// x as a percentage without its sign "%": 100 x rounded (halves away from zero) as "%+i"
// when that is not 0, else "%+.1f" of 100 x (0.004 gives "+0.4", 0.25 gives "+25"). The text
// lives in one program-wide buffer, valid until the next call.
const char16_t* FormatPercent(float x);
// The markup of an item ability's colour class (0 "|cFFF", 1 "|c57A", 2 "|c370") into out,
// at most 15 characters; any other class gives an empty text and the warning
// "Invalid item ability type".
void GetAbilityColorMarkup(int colourClass, wString& out);
