// The game client: the program shell runs the game with the game's own controller and main
// loop classes.
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"
#include "engine/media/ffmpeg/FFmpegVideoDecoder.h"

#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/KorvexGameStateManager.h"

int main(int argc, char** argv) {
  // The client plays its videos through FFmpeg; the dedicated server has no video player.
  UseFFmpegVideoDecoder();
  GameFactories factories;
  factories.createGameCtrl = CreateKorvexGameCtrl;
  factories.createStateManager = CreateKorvexGameStateManager;
  return RunClient(argc, argv, factories);
}
