// The GUI toolkit's contact with the graphics layer, the input devices and the system cursor.

#include "engine/gui/RVM_GuiGraphics.h"

#include <cstring>
#include <utility>

#include "core/Error.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/Window.h"

// The manager's cursor textures, default textures and default font, and a white image that
// lines are drawn with.
struct RVM_GuiSkin {
  // The index runs from 0 to 3, the range that SetCursorTexture accepts. An empty entry makes
  // DrawCursorTexture return false, so its caller learns that nothing was drawn.
  RVM_Texture cursors[4];
  RVM_Texture textures[RVM_Gui::kDefaultTextureCount];
  // Holds no glyphs until SetFont copies a font in or GetDefaultFont builds one. Its address stays
  // the same for the life of the skin, so fields can keep a pointer to it.
  RVM_Font font;
  // Filled at the first GuiDrawLine that has a device, then reused. It is plain white so that the
  // colour passed to the quad alone decides the line's colour.
  RVM_Texture white;
};

namespace {

bool HasDevice(RVM_Gfx* gfx) { return gfx && gfx->IsDeviceCreated(); }

bool IsValid(const RVM_Texture* texture) { return GuiIsValid(texture); }
void Share(RVM_Texture& slot, const RVM_Texture* source) { GuiShare(slot, source); }

// A texture of one level filled with the colour; false without a device.
bool CreateFilled(RVM_Gfx* gfx, RVM_Texture& texture, int width, int height, uint32_t colour) {
  // Without a device the texture is left as it was, not emptied. Rows are stepped by Pitch, in
  // bytes, because a locked row can be longer than width * 4. The loops run over the texture's own
  // size rather than the requested one, so a texture made larger than asked is still filled
  // completely.
  if (!HasDevice(gfx)) return false;
  gfx->CreateTexture(&texture, width, height, 4, D3DFMT_A8R8G8B8, 1);
  D3DLOCKED_RECT locked;
  texture.LockRect(locked);
  for (int y = 0; y < texture.GetHeight(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + int64_t(y) * locked.Pitch);
    for (int x = 0; x < texture.GetWidth(); ++x) row[x] = colour;
  }
  texture.UnlockRect();
  return true;
}

// Sets one pixel of a locked 32-bit texture.
void PutPixel(const D3DLOCKED_RECT& locked, const RVM_Texture& texture, int x, int y, uint32_t colour) {
  // Drops points outside the texture, so callers can pass unclipped coordinates without writing
  // past the locked memory.
  if (x < 0 || y < 0 || x >= texture.GetWidth() || y >= texture.GetHeight()) return;
  reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + int64_t(y) * locked.Pitch)[x] = colour;
}

// An empty texture with a line of pixels from (x0, y0) to (x1, y1), horizontal or vertical.
void CreateWithLine(RVM_Gfx* gfx, RVM_Texture& texture, int width, int height, int x0, int y0, int x1, int y1,
                    uint32_t colour) {
  if (!CreateFilled(gfx, texture, width, height, 0)) return;
  D3DLOCKED_RECT locked;
  texture.LockRect(locked);
  // Both ends are included, and the start must not be greater than the end, as nothing is swapped
  // here. From (0, 8) to (31, 8) sets the 32 pixels of row 8.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) PutPixel(locked, texture, x, y, colour);
  texture.UnlockRect();
}

}  // namespace

RVM_Gfx* GuiGlobalGfx() { return g_Gfx; }

bool GuiLoadPicture(RVM_Gfx* gfx, RVM_Texture& texture, const char* name) {
  // The old image goes first, so whichever way the load fails the caller is left with an empty
  // texture and not with the previous picture.
  texture.Release();
  if (!gfx || !gfx->IsDeviceCreated() || !name || !platform::PathExists(name)) return false;
  try {
    gfx->LoadTexture(&texture, name);
  } catch (const ErrorMsg&) {
    texture.Release();
    return false;
  }
  return texture.HasData();
}

bool GuiLoadPictureWithNoTextures(RVM_Gfx* gfx, RVM_Texture& texture, const char* name, int noTextures) {
  if (!gfx) return GuiLoadPicture(gfx, texture, name);
  // The switch belongs to the shared graphics object, so the old value must return before other
  // loads run. A plain assignment below does that even for a failed load, because GuiLoadPicture
  // turns an ErrorMsg into false instead of passing it on.
  const int before = std::exchange(gfx->noTextures, noTextures);
  const bool loaded = GuiLoadPicture(gfx, texture, name);
  gfx->noTextures = before;
  return loaded;
}

bool GuiPrepareLaterPicture(RVM_Gfx* gfx, const char* name, RVM_Point& size, int& noTextures) {
  uint32_t width = 0, height = 0;
  // Both outputs are written only on success; on failure the caller's values stay untouched.
  if (!gfx || !gfx->IsDeviceCreated() || !name || !RVM_Gfx::ReadImageSize(name, width, height)) return false;
  size = {int(width), int(height)};
  noTextures = gfx->noTextures;
  return true;
}
RVM_InputKeyboard* GuiGlobalKeyboard() { return g_Keyboard; }

bool GuiReadMouse(RVM_InputMouse* mouse, float& x, float& y, int& z) {
  if (!mouse) {
    x = y = 0.0f;
    z = 0;
    return false;
  }
  x = mouse->m_X;
  y = mouse->m_Y;
  z = mouse->m_Z;
  return true;
}

int GuiMouseButton(RVM_InputMouse* mouse, int button) { return mouse ? mouse->GetButton(button) : 0; }
bool GuiKeyDown(RVM_InputKeyboard* keyboard, int code) { return keyboard && keyboard->IsKeyDown(code); }

bool GuiViewport(RVM_Gfx* gfx, RVM_Rect& xywh) {
  if (!HasDevice(gfx)) return false;
  const D3DVIEWPORT9& viewport = gfx->GetViewport();
  xywh = {static_cast<int>(viewport.X), static_cast<int>(viewport.Y), static_cast<int>(viewport.Width),
          static_cast<int>(viewport.Height)};
  return true;
}

bool GuiProbeSystemCursor(bool lastVisible) {
  // A show and a hide (or a hide and a show) leave the display count as it was; the second
  // call tells whether the cursor shows.
  platform::ShowCursor(lastVisible);
  // The result is the display count after both calls. With lastVisible true, a count of 0 goes to
  // 1 and back to 0, which means visible; with lastVisible false, a count of -1 goes to -2 and
  // back to -1, which means hidden.
  return platform::ShowCursor(!lastVisible) >= 0;
}

// Sets up ordinary transparency: the texture's alpha times the vertex colour's alpha weighs the
// new pixel against the one behind it. Two alphas of one half give a quarter of the new pixel and
// three quarters of the old.
void GuiSetRenderState(RVM_Gfx* gfx) {
  if (!HasDevice(gfx)) return;
  gfx->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  gfx->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  gfx->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  gfx->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  gfx->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  gfx->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  gfx->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  gfx->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  gfx->SetRenderState(D3DRS_TEXTUREFACTOR, 0);
}

void GuiDrawLine(RVM_Gui* gui, uint32_t colour, int x0, int y0, int x1, int y1) {
  // A line must share its x or its y at both ends. A single point passes, as it shares both.
  if (!gui || !HasDevice(gui->GetGfx()) || (x0 != x1 && y0 != y1)) return;
  RVM_Texture& white = gui->GetSkin()->white;
  if (!white.HasData() && !CreateFilled(gui->GetGfx(), white, 4, 4, 0xFFFFFFFF)) return;
  // The ends may come in either order; sorting them keeps the quad below from having a negative
  // size.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  gui->GetGfx()->SetTexture(&white);
  // The quad excludes its right and bottom edges while the line includes both ends, hence the + 1:
  // x from 10 to 13 covers four pixels, and a line of equal ends is still one pixel thick.
  gui->GetGfx()->DrawScreenQuad(x0, y0, x1 + 1, y1 + 1, colour);
}

// The right and bottom coordinates lie on the outline itself: (0, 0) to (9, 9) frames 10 x 10
// pixels.
void GuiDrawRect(RVM_Gui* gui, uint32_t colour, int left, int top, int right, int bottom) {
  GuiDrawLine(gui, colour, left, top, right, top);
  GuiDrawLine(gui, colour, left, bottom, right, bottom);
  GuiDrawLine(gui, colour, left, top, left, bottom);
  GuiDrawLine(gui, colour, right, top, right, bottom);
}

bool GuiLoadTexture(RVM_Gfx* gfx, RVM_Texture& texture, const char* name) {
  texture.Release();
  if (!HasDevice(gfx) || !name || !name[0] || !platform::PathExists(name)) return false;
  // Unlike in GuiLoadPicture, an ErrorMsg raised here goes on to the caller; only a missing name,
  // file or device is answered with false.
  gfx->LoadTexture(&texture, name);
  return texture.HasData();
}

int GuiWheelScroll(RVM_Gui* gui) {
  int delta = gui ? gui->GetWheelDelta() : 0;
  return delta < 0 ? 35 : (delta > 0 ? -35 : 0);
}

// The graphics layer prints no text yet.
void GuiPrintDebugText(RVM_Gui*, uint32_t, int, int, bool, const char*) {}

bool GuiIsValid(const RVM_Texture* texture) { return texture && texture->HasData(); }

void GuiShare(RVM_Texture& slot, const RVM_Texture* source) {
  // GetDefaultTexture hands out the addresses of the slots, so a caller can pass a slot back to
  // itself. It is then left alone instead of being cloned from itself.
  if (&slot == source) return;
  if (GuiIsValid(source)) slot.Clone(*source);
  else slot.Release();
}

void GuiDrawTexture(RVM_Gfx* gfx, RVM_Texture& texture, int left, int top, int right, int bottom, uint32_t colour) {
  if (!HasDevice(gfx) || !texture.HasData()) return;
  gfx->SetTexture(&texture);
  // Coordinates beyond the image wrap only for a texture with its repeat flag.
  gfx->SetTextureAddressMode(0, texture.GetSpriteWrap() ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
  gfx->DrawScreenQuad(left, top, right, bottom, colour);
}

RVM_Font* GuiResolveFont(RVM_Gui* gui, RVM_Font* font, bool* usedDefault) {
  if (usedDefault) *usedDefault = false;
  if (font) return font;
  if (!gui) return nullptr;
  if (usedDefault) *usedDefault = true;
  return gui->GetDefaultFont();
}

GuiTextScope::GuiTextScope(RVM_Gfx* gfx, RVM_Font* font, float scale, uint32_t colour, uint8_t style) {
  if (!HasDevice(gfx)) return;
  // Must be read before SetFont replaces it, as the destructor puts this font back.
  m_PreviousFont = gfx->GetFont();
  // An invalid font is the graphics object's error; nothing is changed then.
  gfx->SetFont(font, scale, colour);
  // A null m_Gfx marks an inactive scope, for which the destructor and Measure do nothing.
  m_Gfx = gfx;
  RVM_PrintfContainer& container = gfx->GetTextContainer();
  container.SaveOptions();
  RVM_PrintfOptions& options = container.GetOptions();
  // Starting from fresh options keeps settings of the surrounding print from leaking into this
  // block. They must be saved before this point.
  options = RVM_PrintfOptions{};
  options.alignment = 0;
  options.wordWrap = style != 0;
  options.paragraphGap = 0.0f;
  options.keepWords = true;
  options.width = options.height = 0;
  options.left = options.top = 0;
  options.clipToRect = false;
  options.cursorChar = u'_';
  options.cursorPos = -1;
  options.markup = true;
}

GuiTextScope::~GuiTextScope() {
  // The scale 0 and colour 0 passed below mean "leave unchanged", so the previous font returns
  // with the scale and colour it holds.
  if (!m_Gfx) return;
  m_Gfx->GetTextContainer().RestoreOptions();
  // A previous font that is gone stays unset rather than raising from a destructor.
  if (m_PreviousFont && m_PreviousFont->GetTexture() && m_PreviousFont->GetTexture()->HasData())
    m_Gfx->SetFont(m_PreviousFont, 0.0f, 0);
}

RVM_Point GuiTextScope::Measure(int width, const char16_t* text) {
  if (!m_Gfx || !text || !*text) return {};
  // The text goes in as an argument of %s, so a percent sign in it is not taken for a format.
  RVM_TextSize size = m_Gfx->GetPrintfExtentInWidthW(width, u"%s", text);
  return {size.width, size.height};
}

// --- the manager's skin --------------------------------------------------------------------

RVM_Gui::RVM_Gui() : m_Skin(new RVM_GuiSkin) { SetName("RVM_Gui"); }

RVM_Gui::~RVM_Gui() {
  // Another manager may be the registered one; destroying this one must not unregister it.
  if (g_Gui == this) g_Gui = nullptr;
  SetDragImageField(nullptr, 0, 0);
  // Windows that outlive the manager become detached rather than keep a dangling manager.
  m_Root.SetGui(nullptr);
}

void RVM_Gui::CreateDefaultTextures() {
  RVM_Texture* t = m_Skin->textures;
  CreateFilled(m_Gfx, t[kTrack], 64, 64, 0xFF28C8A0);
  CreateFilled(m_Gfx, t[kButtonNormal], 32, 32, 0xFFC8643C);
  CreateFilled(m_Gfx, t[kButtonPressed], 32, 32, 0xFF64503C);
  CreateWithLine(m_Gfx, t[kHorizontalTrack], 32, 16, 0, 8, 31, 8, 0xFF0A0A1E);
  CreateWithLine(m_Gfx, t[kVerticalTrack], 16, 32, 8, 0, 8, 31, 0xFF0A0A1E);
}

bool RVM_Gui::DrawCursorTexture(int index, RVM_Point p) {
  // The index is used as it comes and must be 0 to 3. The cursor's top left corner is placed at p,
  // with no hot spot offset.
  RVM_Texture& cursor = m_Skin->cursors[index];
  if (!cursor.HasData() || !HasDevice(m_Gfx)) return false;
  m_Gfx->SetTexture(&cursor);
  m_Gfx->DrawScreenQuad(p.x, p.y, p.x + static_cast<int>(cursor.GetImageWidth()),
                        p.y + static_cast<int>(cursor.GetImageHeight()), 0xFFFFFFFF);
  return true;
}

void RVM_Gui::SetFont(const RVM_Font& font, uint32_t colour) {
  // Fields that already took the default font's pointer print with the new font from now on. A
  // colour they copied earlier, as RVM_GuiInputText does, does not follow.
  m_Skin->font.CopyFrom(font);
  m_DefaultTextColour = colour;
}

void RVM_Gui::SetCursorTexture(int index, const RVM_Texture* texture) {
  if (index < 0 || index > 3) return;
  Share(m_Skin->cursors[index], texture);
}

void RVM_Gui::SetButtonTextures(const RVM_Texture* normal, const RVM_Texture* pressed, const RVM_Texture* hover) {
  RVM_Texture* t = m_Skin->textures;
  Share(t[kButtonNormal], normal);
  Share(t[kButtonPressed], pressed);
  // A null or empty hover texture falls back to the normal one, so hovering does not make the
  // button vanish.
  Share(t[kButtonHover], IsValid(hover) ? hover : normal);
  // Scroll bar parts borrow the button images only while they are empty. Textures given through
  // SetScrollBarTextures are therefore kept, whichever of the two calls comes first, and parts
  // once borrowed are not replaced by a later call here.
  if (!t[kScrollArrow].HasData()) Share(t[kScrollArrow], &t[kButtonNormal]);
  if (!t[kScrollThumb].HasData()) Share(t[kScrollThumb], &t[kButtonNormal]);
  if (!t[kScrollArrowPressed].HasData()) Share(t[kScrollArrowPressed], &t[kButtonPressed]);
}

void RVM_Gui::SetToggleTextures(const RVM_Texture* normal, const RVM_Texture* pressed) {
  Share(m_Skin->textures[kToggleNormal], normal);
  // There is no separate hover image, so the normal one serves. With a null normal texture both
  // slots are emptied and the getters fall back to the button textures.
  Share(m_Skin->textures[kToggleHover], normal);
  Share(m_Skin->textures[kTogglePressed], pressed);
}

void RVM_Gui::SetCloseButtonTextures(const RVM_Texture* normal, const RVM_Texture* pressed, const RVM_Texture* hover) {
  Share(m_Skin->textures[kCloseNormal], normal);
  Share(m_Skin->textures[kClosePressed], pressed);
  Share(m_Skin->textures[kCloseHover], hover);
}

void RVM_Gui::SetScrollBarTextures(const RVM_Texture* arrow, const RVM_Texture* pressedArrow,
                                   const RVM_Texture* thumb) {
  Share(m_Skin->textures[kScrollArrow], arrow);
  Share(m_Skin->textures[kScrollArrowPressed], pressedArrow);
  Share(m_Skin->textures[kScrollThumb], thumb);
}

void RVM_Gui::SetTrackTexture(const RVM_Texture* texture) { Share(m_Skin->textures[kTrack], texture); }

void RVM_Gui::BuildScrollBarBackgrounds(const RVM_Texture* texture) {
  RVM_Texture& vertical = m_Skin->textures[kVerticalTrack];
  RVM_Texture& horizontal = m_Skin->textures[kHorizontalTrack];
  Share(vertical, texture);
  // A null texture empties the vertical slot, while the horizontal one keeps its earlier image.
  if (!vertical.HasData() || !HasDevice(m_Gfx)) return;
  int w = vertical.GetWidth(), h = vertical.GetHeight();
  // The horizontal track is the vertical one mirrored along its diagonal, so width and height
  // change places: 16 x 32 becomes 32 x 16. The source pixel in column 3, row 20 lands in column
  // 20, row 3, and the left edge becomes the top edge.
  m_Gfx->CreateTexture(&horizontal, h, w, 4, D3DFMT_A8R8G8B8, 1);
  if (horizontal.GetWidth() < h || horizontal.GetHeight() < w) return;
  D3DLOCKED_RECT source, target;
  vertical.LockRect(source);
  horizontal.LockRect(target);
  // Both are 32-bit images: the loader and CreateTexture give A8R8G8B8.
  if (source.Pitch >= w * 4 && target.Pitch >= h * 4)
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < h; ++x)
        PutPixel(target, horizontal, x, y,
                 reinterpret_cast<const uint32_t*>(static_cast<const char*>(source.pBits) + int64_t(x) * source.Pitch)[y]);
  horizontal.UnlockRect();
  vertical.UnlockRect();
}

RVM_Texture* RVM_Gui::GetDefaultTexture(int slot) {
  return slot >= 0 && slot < kDefaultTextureCount ? &m_Skin->textures[slot] : nullptr;
}

RVM_Texture* RVM_Gui::GetToggleNormalTexture() {
  RVM_Texture* t = m_Skin->textures;
  // The result is never null, but the button texture it falls back to can itself be empty.
  return t[kToggleNormal].HasData() ? &t[kToggleNormal] : &t[kButtonNormal];
}

RVM_Texture* RVM_Gui::GetTogglePressedTexture() {
  RVM_Texture* t = m_Skin->textures;
  return t[kTogglePressed].HasData() ? &t[kTogglePressed] : &t[kButtonPressed];
}

RVM_Texture* RVM_Gui::GetToggleHoverTexture() {
  RVM_Texture* t = m_Skin->textures;
  return t[kToggleHover].HasData() ? &t[kToggleHover] : &t[kButtonHover];
}

RVM_Font* RVM_Gui::GetDefaultFont() {
  RVM_Font& font = m_Skin->font;
  // Built on demand, because a device may not exist when the manager is made. Without one the font
  // is returned with no glyphs, and the next call tries again.
  if ((!font.GetTexture() || !font.GetTexture()->HasData()) && HasDevice(m_Gfx))
    m_Gfx->CreateBuiltinFont(&font, 0xFF96DCFF, 0xFF006473);
  return &font;
}

