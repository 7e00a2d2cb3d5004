// The GUI toolkit's contact with the graphics layer and the input devices. Until the graphics
// object, its textures and fonts and the input devices exist, the toolkit runs without them:
// nothing is drawn, no texture is held, and the cursor comes from window messages only.

#include "engine/gui/RVM_GuiGraphics.h"

#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiTexField.h"

// The manager's cursor textures, default textures and default font.
struct RVM_GuiSkin {};

RVM_Gfx* GuiGlobalGfx() { return nullptr; }
RVM_InputKeyboard* GuiGlobalKeyboard() { return nullptr; }

bool GuiReadMouse(RVM_InputMouse*, float& x, float& y, int& z) {
  x = y = 0.0f;
  z = 0;
  return false;
}

int GuiMouseButton(RVM_InputMouse*, int) { return 0; }
bool GuiKeyDown(RVM_InputKeyboard*, int) { return false; }
bool GuiViewport(RVM_Gfx*, RVM_Rect&) { return false; }
bool GuiProbeSystemCursor(bool lastVisible) { return lastVisible; }
void GuiSetRenderState(RVM_Gfx*) {}
void GuiDrawLine(RVM_Gfx*, uint32_t, int, int, int, int) {}
void GuiDrawRect(RVM_Gfx*, uint32_t, int, int, int, int) {}
void GuiPrintDebugText(RVM_Gui*, uint32_t, int, int, bool, const char*) {}

// --- the manager's skin --------------------------------------------------------------------

RVM_Gui::RVM_Gui() : m_Skin(new RVM_GuiSkin) { SetName("RVM_Gui"); }

RVM_Gui::~RVM_Gui() {
  if (g_Gui == this) g_Gui = nullptr;
  SetDragImageField(nullptr, 0, 0);
}

void RVM_Gui::CreateDefaultTextures() {}
bool RVM_Gui::DrawCursorTexture(int, RVM_Point) { return false; }
void RVM_Gui::SetFont(const RVM_Font&, uint32_t colour) { m_DefaultTextColour = colour; }
void RVM_Gui::SetCursorTexture(int, const RVM_Texture*) {}
void RVM_Gui::SetButtonTextures(const RVM_Texture*, const RVM_Texture*, const RVM_Texture*) {}
void RVM_Gui::SetToggleTextures(const RVM_Texture*, const RVM_Texture*) {}
void RVM_Gui::SetCloseButtonTextures(const RVM_Texture*, const RVM_Texture*, const RVM_Texture*) {}
void RVM_Gui::SetScrollBarTextures(const RVM_Texture*, const RVM_Texture*, const RVM_Texture*) {}
void RVM_Gui::SetTrackTexture(const RVM_Texture*) {}
void RVM_Gui::BuildScrollBarBackgrounds(const RVM_Texture*) {}
RVM_Texture* RVM_Gui::GetDefaultTexture(int) { return nullptr; }
RVM_Texture* RVM_Gui::GetToggleNormalTexture() { return nullptr; }
RVM_Texture* RVM_Gui::GetTogglePressedTexture() { return nullptr; }
RVM_Texture* RVM_Gui::GetToggleHoverTexture() { return nullptr; }
RVM_Font* RVM_Gui::GetDefaultFont() { return nullptr; }

// --- textured fields -----------------------------------------------------------------------

RVM_GuiTexField::RVM_GuiTexField() { SetName("RVM_GuiTexField"); }
RVM_GuiTexField::~RVM_GuiTexField() = default;
void RVM_GuiTexField::SetTexture(const RVM_Texture*) {}
bool RVM_GuiTexField::HasTexture() const { return false; }
RVM_Point RVM_GuiTexField::GetTextureSize() const { return {}; }
void RVM_GuiTexField::DrawTexture() {}

void RVM_GuiTexField::Draw() {
  DrawTexture();
  RVM_GuiField::Draw();
}
