#pragma once
// A captioned button drawn with one of three textures: hover (while hovered and up),
// pressed (while down or checked), normal otherwise; each quad in its own tint.

#include <cstdint>

#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiFontButton.h"

class RVM_GuiTexButtonBase : public RVM_GuiFontButton {
 public:
  RVM_GuiTexButtonBase();

  void Draw() override;

  // A null texture clears the slot; with resize the button takes the texture's size.
  void SetNormalTexture(const RVM_Texture* texture, bool resize = false, uint32_t tint = 0xFFFFFFFF);
  void SetPressedTexture(const RVM_Texture* texture, uint32_t tint = 0xFFFFFFFF);
  // Also turns hover highlighting on.
  void SetHoverTexture(const RVM_Texture* texture, uint32_t tint = 0xFFFFFFFF);
  // Releases the three textures and sets their tints.
  void ClearTextures(uint32_t tint);
  RVM_Texture& GetNormalTexture() { return m_NormalTexture; }
  RVM_Texture& GetPressedTexture() { return m_PressedTexture; }
  RVM_Texture& GetHoverTexture() { return m_HoverTexture; }
  void SetTints(uint32_t normal, uint32_t pressed, uint32_t hover) {
    m_NormalTint = normal;
    m_PressedTint = pressed;
    m_HoverTint = hover;
  }

 protected:
  // The texture and tint of the current state.
  RVM_Texture& CurrentTexture(uint32_t& tint);

  RVM_Texture m_NormalTexture;
  RVM_Texture m_PressedTexture;
  RVM_Texture m_HoverTexture;
  uint32_t m_NormalTint = 0xFF000000;
  uint32_t m_PressedTint = 0xFF000000;
  uint32_t m_HoverTint = 0xFF000000;
};
