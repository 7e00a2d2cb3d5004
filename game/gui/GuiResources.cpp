/*
 * Thin look-ups that pass picture requests on to the GUI toolkit.
 */
#include "game/gui/GuiResources.h"

#include "engine/gfx/RVM_FontStyles.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "engine/gui/RVM_GuiTexField.h"

bool LoadOptionalTexture(RVM_Texture& texture, const char* name) { return GuiLoadPicture(g_Gfx, texture, name); }

bool GiveWindowTexture(RVM_GuiTexField& window, const char* name) { return window.SetTextureWhenShown(name); }

RVM_Font* FindStyleFont(const char* name) {
  FontStyle* style = FindFontStyle(name);
  // The font is a member of its style, so the pointer is good only while that style exists.
  return style ? &style->font : nullptr;
}
