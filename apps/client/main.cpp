// The game client: the program shell runs the game with the game's own controller and main
// loop classes.
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"
#include "engine/media/VideoDecoder.h"

#include "game/gui/GuiResources.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/KorvexGameStateManager.h"

int main(int argc, char** argv) {
  // The client plays its videos through FFmpeg, in a module loaded with the first video; the
  // dedicated server has no video player.
  UseVideoDecoderModule("BraskVideoDecoder.so");
  GameFactories factories;
  factories.createGameCtrl = CreateKorvexGameCtrl;
  factories.createStateManager = CreateKorvexGameStateManager;
  factories.picturesToDecodeAhead = kGameWindowPictureFolder;
  factories.picturesLoadedLater = kWindowPicturesLoadedWhenShown;
  return RunClient(argc, argv, factories);
}
