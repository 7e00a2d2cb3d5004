// Switching the game mode, and with it starting and ending interactive scenes: a scene file
// played in a window over the world while the player's input is off.
#include "core/FileSystem.h"
#include "core/FileValidator.h"
#include "core/Log.h"
#include "core/Utf8.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/GameCtrl.h"
#include "world/creatures/InputCtrl.h"

void GameCtrl::PlayInteractiveScene(int mode, const char* sceneFile, bool asScriptCall, float sizeA, float sizeB) {
  if (mode == gameMode && mode != 2) return;
  world.visibilityDirty = 1;
  if (gameMode == 2) {
    // The player has the hero again; the scene's script says goodbye and the script that
    // waited for the scene goes on.
    if (mainInputIndex >= 0) GetInputCtrl(mainInputIndex)->Enable();
    world.EndSceneScript();
  }
  if (mode == 2) {
    if (CreatureObj* hero = GetMainCharacter()) interactiveScenePos = Vec2{hero->x, hero->y};
    CFileValidator finder;
    finder.AddExtension("3sc");
    finder.AddExtension("rtx");
    // A scene name may come from a script or a peer: only files of the game's own folders.
    const char* name = sceneFile ? sceneFile : "";
    const String found = *name && IsPathBelowDataFolder(name) ? finder.FindFile(name) : String();
    if (found.IsEmpty()) {
      String text;
      text.Format("Interactive scene '%s' not found", name);
      WriteLog("%s", text.CStr());
      wString shown;
      Utf8ToWide(text.CStr(), shown);
      world.AddTextMessage(5.0f, shown);
    } else {
      CloseGuis(1);
      world.LoadInteractiveScene(found.CStr(), asScriptCall);
      if (mainInputIndex >= 0) GetInputCtrl(mainInputIndex)->Disable(true);
      interactiveSceneHeight = sizeA;
      interactiveSceneWidth = sizeB;
      pendingGameMode = 2;
      LayoutInteractiveSceneView();
    }
  } else if (mode == 1) {
    CloseGuis(1);
    freshLevel = true;
    gameMode = 1;
  } else if (mode == 0) {
    freshLevel = true;
    returnedToPlay = true;
    if (gameMode == 1) subTitleGui.Show(false);
    gameMode = 0;
  } else {
    gameMode = mode;
  }
  // Only a scripted sequence can be being skipped.
  if (gameMode != 1) skipSequence = 0;
}

void GameCtrl::LayoutInteractiveSceneView() {
  UpdateScreenSize();
  const int height = int(float(resY) * interactiveSceneHeight);
  const int width = int(float(height) * interactiveSceneWidth);
  interactiveSceneRect.left = int(float(resX - width) * 0.5f);
  interactiveSceneRect.top = int(float(resY - height) * 0.4f);
  interactiveSceneRect.right = interactiveSceneRect.left + width;
  interactiveSceneRect.bottom = interactiveSceneRect.top + height;
}
