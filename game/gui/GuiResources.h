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
// The game windows' large pictures, given with GiveWindowTexture and so loaded only when their
// window is first shown: the start-up's decode-ahead of the window pictures leaves them out.
inline constexpr const char* kCharacterWindowPicture = "graphics\\gui\\ui_window_character.png";
inline constexpr const char* kSkillWindowPicture = "graphics/gui/ui_window_skills.png";
inline constexpr const char* kTradeWindowPicture = "graphics/gui/ui_window_trade.png";
inline constexpr const char* kOptionsWindowPicture = "graphics\\gui\\ui_window_options.png";
inline constexpr const char* kHelpWindowPicture = "graphics\\gui\\ui_window_help.png";
inline constexpr const char* kPauseWindowPicture = "graphics/gui/ui_window_pause.png";
inline constexpr const char* kMissionLogWindowPicture = "graphics\\gui\\ui_window.png";
inline constexpr const char* kHostWindowPicture = "graphics\\gui\\ui_window_menu_multiplayer_host.png";
inline constexpr const char* kJoinWindowPicture = "graphics\\gui\\ui_window_menu_multiplayer_join.png";
inline constexpr const char* kWindowPicturesLoadedWhenShown[] = {
    kCharacterWindowPicture, kSkillWindowPicture,      kTradeWindowPicture,
    kOptionsWindowPicture,   kHelpWindowPicture,       kPauseWindowPicture,
    kMissionLogWindowPicture, kHostWindowPicture,      kJoinWindowPicture};
bool GiveWindowTexture(RVM_GuiTexField& window, const char* name);
// The font of the font style of that name ("Big", "Medium", "Small"); null when there is no
// such style, which makes a widget use the GUI's default font.
RVM_Font* FindStyleFont(const char* name);
