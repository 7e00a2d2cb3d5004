#pragma once
// The game windows' look-ups of their resources: optional textures (a window whose image is
// missing keeps its built size and draws without it, instead of ending the program) and the
// fonts of the named font styles.

#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_Texture.h"

// Loads the image into the texture when the graphics device exists and the file is there;
// otherwise (or when the load fails) the texture is released. True when it holds the image.
bool LoadOptionalTexture(RVM_Texture& texture, const char* name);
// Gives the window the picture, loaded when the window is first shown (or drawn), and takes
// its size now; when the picture cannot be read the window's texture is released and its
// size stays (false).
class RVM_GuiTexField;
bool GiveWindowTexture(RVM_GuiTexField& window, const char* name);
// The font of the font style of that name ("Big", "Medium", "Small"); null when there is no
// such style, which makes a widget use the GUI's default font.
RVM_Font* FindStyleFont(const char* name);
