#include "engine/gui/RVM_GuiTexButton.h"

#include "engine/gui/RVM_Gui.h"

void RVM_GuiTexButton::TakeDefaultTextures() {
  if (!m_Gui) return;
  const bool toggle = m_Toggle != 0;
  auto pick = [&](RVM_Texture* toggleTexture, int buttonSlot) -> RVM_Texture* {
    if (toggle && toggleTexture && toggleTexture->HasData()) return toggleTexture;
    return m_Gui->GetDefaultTexture(buttonSlot);
  };
  if (!m_PressedTexture.HasData())
    SetPressedTexture(pick(m_Gui->GetDefaultTexture(RVM_Gui::kTogglePressed), RVM_Gui::kButtonPressed), 0xFFFFFFFF);
  if (!m_NormalTexture.HasData())
    SetNormalTexture(pick(m_Gui->GetDefaultTexture(RVM_Gui::kToggleNormal), RVM_Gui::kButtonNormal), false, 0xFFFFFFFF);
  if (!m_HoverTexture.HasData())
    SetHoverTexture(pick(m_Gui->GetDefaultTexture(RVM_Gui::kToggleHover), RVM_Gui::kButtonHover), 0xFFFFFFFF);
}

void RVM_GuiTexButton::Draw() {
  TakeDefaultTextures();
  RVM_GuiTexButtonBase::Draw();
}
