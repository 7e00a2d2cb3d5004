#include "game/gui/GuiResources.h"

#include "core/Error.h"
#include "engine/gfx/RVM_FontStyles.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_GuiTexField.h"
#include "platform/fs/PathResolver.h"

bool LoadOptionalTexture(RVM_Texture& texture, const char* name) {
  texture.Release();
  if (!g_Gfx || !g_Gfx->IsDeviceCreated() || !name || !platform::PathExists(name)) return false;
  try {
    g_Gfx->LoadTexture(&texture, name);
  } catch (const ErrorMsg&) {
    texture.Release();
    return false;
  }
  return texture.HasData();
}

void GiveWindowTexture(RVM_GuiTexField& window, const char* name) {
  RVM_Texture texture;
  if (LoadOptionalTexture(texture, name)) window.SetTexture(&texture, true);
  else window.GetTexture()->Release();
}

RVM_Font* FindStyleFont(const char* name) {
  FontStyle* style = FindFontStyle(name);
  return style ? &style->font : nullptr;
}
