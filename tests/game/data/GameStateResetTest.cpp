// The reset of the game state before a new game: every value it names returns to its start.
#include "BalanceTestSupport.h"

namespace {

class GameStateResetTest : public BalanceTest {};

TEST_F(GameStateResetTest, ResetRestoresTheStartValues) {
  BalanceCtrl ctrl;
  // A variable has to exist beforehand, or the count of 0 after the reset would prove nothing.
  ASSERT_NE(ctrl.scriptVariablesGame.gameVariables.AddVariable("quest", kScriptInt, 0), nullptr);
  // Taken before the reset and compared as a difference, so that resets counted while the
  // controller was set up do not matter.
  int worldResets = ctrl.GetWorld().gameStateResetCount;
  ctrl.autoSaveRequest = true;
  ctrl.lastAutoSaveTime = 12.0;
  // The reset treats the difficulty values differently: the lowest played goes back to 99, while
  // the highest played and the current one stay at 2.
  ctrl.SetDifficulty(2, 0, 0);
  ctrl.gameClock = 50.0;
  ctrl.musicFadeLevel = 0.2f;
  ctrl.musicFadeSpeed = 3.0f;
  ctrl.pendingGameMode = 2;
  ctrl.interactiveSceneHeight = 0.5f;
  ctrl.surfacesRecreated = true;
  ctrl.bloomShader = "bloom";
  // Two storages that are not neighbours are filled, and the loop below then checks every storage.
  ctrl.inventoryStorage[3].AddItem(new ItemBase());
  ctrl.inventoryStorage[7].AddItem(new ItemBase());

  ctrl.ResetGameState();
  EXPECT_EQ(ctrl.scriptVariablesGame.gameVariables.GetCount(), 0);
  EXPECT_EQ(ctrl.GetWorld().gameStateResetCount, worldResets + 1);
  EXPECT_FALSE(ctrl.autoSaveRequest);
  EXPECT_EQ(ctrl.lastAutoSaveTime, 0.0);
  EXPECT_EQ(ctrl.GetLowestDifficultyPlayed(), 99);
  EXPECT_EQ(ctrl.GetHighestDifficultyPlayed(), 2);
  EXPECT_EQ(ctrl.difficulty, 2);
  EXPECT_EQ(ctrl.GetGameClock(), 0.0);
  EXPECT_FLOAT_EQ(ctrl.musicFadeLevel, 1.0f);
  EXPECT_FLOAT_EQ(ctrl.musicFadeSpeed, 0.0f);
  EXPECT_EQ(ctrl.pendingGameMode, -1);
  EXPECT_FLOAT_EQ(ctrl.interactiveSceneHeight, 1.0f);
  EXPECT_FALSE(ctrl.surfacesRecreated);
  EXPECT_TRUE(ctrl.bloomShader.IsEmpty());
  for (int i = 0; i < GameCtrl::kInventoryStorageCount; ++i)
    EXPECT_EQ(ctrl.GetInventoryStorage(i).GetCount(), 0) << i;

  // The next difficulty set becomes the lowest played.
  ctrl.SetDifficulty(3, 0, 0);
  // 99 lies above any difficulty used here, so 3 becomes the new minimum. Had the reset kept the
  // 2, the answer would still be 2.
  EXPECT_EQ(ctrl.GetLowestDifficultyPlayed(), 3);
}

TEST_F(GameStateResetTest, ResetEmptiesTheWorldsTransientState) {
  BalanceCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  world.AddTextMessage(5.0f, u"hello");
  world.AddLogMessage(u"logged", 5.0f, false);
  world.receivedItems.Add(ItemReceivedData{});
  WorldEvent event;
  event.type = WorldEvent::kText;
  world.worldEvents.Add(event);
  world.deferredWorldEvents.Add(event);
  world.sceneScript = 2;
  // Silent creation is left open on purpose: the reset itself has to bring the counter back to 0,
  // without a matching end call.
  world.BeginSilentCreation();
  world.musicSituation = 1;
  world.musicState = 1;

  ctrl.ResetGameState();
  EXPECT_EQ(world.textMessages.GetCount(), 0);
  EXPECT_EQ(world.logMessages.GetCount(), 0);
  EXPECT_EQ(world.receivedItems.GetCount(), 0);
  EXPECT_EQ(world.worldEvents.GetCount(), 0);
  EXPECT_EQ(world.deferredWorldEvents.GetCount(), 0);
  // The start values are not all zero: -1 stands for no scene script, and the music values return
  // to 3 and 4.
  EXPECT_EQ(world.sceneScript, -1);
  EXPECT_EQ(world.silentCreation, 0);
  EXPECT_EQ(world.musicSituation, 3);
  EXPECT_EQ(world.musicState, 4);
}

}  // namespace
