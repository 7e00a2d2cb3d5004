// Screenshots: the controller picks the file name, the graphics device writes the image.
#include "core/FileSystem.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameCtrl.h"

void GameCtrl::ScreenShot(const char* fileName, uint8_t jpeg) {
  if (!g_Gfx) return;
  std::string name;
  const bool numbered = !fileName || !*fileName;
  if (numbered) {
    CreateFolder("screenshots");
    name = std::string("screenshots/") + screenshotPrefix.CStr();
  } else {
    name = fileName;
  }
  RECT window{};
  const bool windowed = g_Gfx->appSettings.windowed != 0;
  if (windowed) g_Gfx->GetScreenRect(window);
  g_Gfx->ScreenShot(name.c_str(), jpeg ? 1 : 0, numbered, windowed ? &window : nullptr);
}
