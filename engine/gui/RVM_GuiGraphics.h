#pragma once
// Internal to the GUI toolkit: its only contact with the graphics layer, the input devices
// and the system cursor. Every function accepts null devices and then does nothing (reads
// give nothing: false, 0).

#include <cstdint>

#include "engine/gui/RVM_GuiField.h"

class RVM_Font;
class RVM_Gfx;
class RVM_Gui;
class RVM_Texture;
class RVM_InputMouse;
class RVM_InputKeyboard;

// The program's graphics object and keyboard, null while they do not exist.
RVM_Gfx* GuiGlobalGfx();
RVM_InputKeyboard* GuiGlobalKeyboard();

// Loads the picture file into the texture when the device exists and the file is there;
// otherwise (or when the load fails) the texture is released. True when it holds the image.
bool GuiLoadPicture(RVM_Gfx* gfx, RVM_Texture& texture, const char* name);
// The same, with the graphics object's switch for textures (noTextures) set as given for
// this one load.
bool GuiLoadPictureWithNoTextures(RVM_Gfx* gfx, RVM_Texture& texture, const char* name, int noTextures);
// For a picture loaded later: true when the device exists and the file's header can be read,
// with the picture's size in pixels and the graphics object's texture switch as it is now.
bool GuiPrepareLaterPicture(RVM_Gfx* gfx, const char* name, RVM_Point& size, int& noTextures);

// The mouse device's accumulated position (device units) and wheel; false without a device.
bool GuiReadMouse(RVM_InputMouse* mouse, float& x, float& y, int& z);
// 1 while the device holds the button down.
int GuiMouseButton(RVM_InputMouse* mouse, int button);
// Whether the key (a DirectInput code) is down.
bool GuiKeyDown(RVM_InputKeyboard* keyboard, int code);
// The current viewport as x, y (left, top) and width, height (right, bottom); false without one.
bool GuiViewport(RVM_Gfx* gfx, RVM_Rect& xywh);

// Probes whether the system cursor is visible without changing it.
bool GuiProbeSystemCursor(bool lastVisible);

void GuiSetRenderState(RVM_Gfx* gfx);
// A line of pixels (horizontal and vertical lines only) and a rectangle's outline, drawn
// through the manager's white texture.
void GuiDrawLine(RVM_Gui* gui, uint32_t colour, int x0, int y0, int x1, int y1);
void GuiDrawRect(RVM_Gui* gui, uint32_t colour, int left, int top, int right, int bottom);
// Prints a debug text in the manager's default font, its bottom edge at y when above is set.
void GuiPrintDebugText(RVM_Gui* gui, uint32_t colour, int x, int y, bool above, const char* text);

// The font a label, caption or text field prints with: its own, or else the manager's
// default font (built from the built-in glyphs first when it has no glyph texture); null
// without a manager. usedDefault tells whether the default was taken.
RVM_Font* GuiResolveFont(RVM_Gui* gui, RVM_Font* font, bool* usedDefault = nullptr);

// While it lives, the font is the graphics object's current one (with the scale when not 0
// and the colour when its alpha byte is not 0) and the print options are the toolkit's for
// one block of text (left aligned, wrapping only with a style byte, no limits, no caret);
// the previous options and font come back at its end. Without a graphics object it does
// nothing.
class GuiTextScope {
 public:
  GuiTextScope(RVM_Gfx* gfx, RVM_Font* font, float scale, uint32_t colour, uint8_t style);
  ~GuiTextScope();
  GuiTextScope(const GuiTextScope&) = delete;
  GuiTextScope& operator=(const GuiTextScope&) = delete;

  bool IsActive() const { return m_Gfx != nullptr; }
  // The size of the text laid out in that width, printed verbatim.
  RVM_Point Measure(int width, const char16_t* text);

 private:
  RVM_Gfx* m_Gfx = nullptr;
  RVM_Font* m_PreviousFont = nullptr;
};

// Binds the texture and draws it over the screen rectangle in the colour (untinted by
// default); nothing without a device or an image.
void GuiDrawTexture(RVM_Gfx* gfx, RVM_Texture& texture, int left, int top, int right, int bottom,
                    uint32_t colour = 0xFFFFFFFF);
// Whether the texture holds an image.
bool GuiIsValid(const RVM_Texture* texture);
// The slot shares the source's images, or is emptied when there is no valid source.
void GuiShare(RVM_Texture& slot, const RVM_Texture* source);
// Loads a GUI image into the texture; a missing file (or no device) leaves the texture
// empty instead of failing, and false is returned.
bool GuiLoadTexture(RVM_Gfx* gfx, RVM_Texture& texture, const char* name);
// The scroll of the mouse wheel since the previous frame for the scrolling fields: 35
// pixels down when the wheel position decreased, 35 up (-35) when it increased, whatever
// the size of the change; 0 without a change or a mouse device.
int GuiWheelScroll(RVM_Gui* gui);
