// The controller's game-mode switch with interactive scenes: a scene that is not found, a
// scene started in its window with the player's input off, its end through its own script's
// exit request (its "OnExit" runs and the script that waited for it goes on), and the other
// game modes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OffscreenDevice.h"
#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/GameCtrl.h"
#include "world/creatures/InputCtrl.h"

namespace {

std::string PlayLog() { return ReadWholeFile("logfile.txt"); }

// A lever on its base as a text model whose script is the file script.txt beside it.
std::string PlayLeverScene() {
  std::string t =
      "*3DSMAX_RTXEXPORT 211\n*SCENE {\n *SCENE_FIRSTFRAME 0\n *SCENE_LASTFRAME 30\n *SCENE_FRAMESPEED 30\n"
      " *SCENE_SCRIPTFILE \"script.txt\"\n}\n*GEOMOBJECT {\n *NODE_NAME \"lever\"\n *MESH {\n  *MESH_NUMVERTEX 3\n"
      "  *MESH_NUMFACES 1\n  *MESH_VERTEX_LIST {\n   *MESH_VERTEX 0 -1.0 0.0 -1.0\n   *MESH_VERTEX 1 1.0 0.0 -1.0\n"
      "   *MESH_VERTEX 2 0.0 0.0 1.0\n  }\n  *MESH_FACE_LIST {\n"
      "   *MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_SMOOTHING 1 *MESH_MTLID 0\n  }\n }\n}\n";
  return t;
}

class InteractiveScenePlayTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    g_Keyboard = &keyboard;
    g_Mouse = &mouse;
    ctrl = std::make_unique<GameCtrl>();
    ctrl->GetWorld().ResetElementGrid(8, 8);
    ctrl->GetWorld().ActivateAllCells();
    ctrl->AddInputCtrl(new InputCtrl(1), 1);
    WriteWholeFile("is/lever.rtx", PlayLeverScene());
  }
  void TearDown() override {
    ctrl.reset();
    g_Keyboard = nullptr;
    g_Mouse = nullptr;
    PlainLogTest::TearDown();
  }
  InputCtrl& Input() { return *ctrl->GetInputCtrl(0); }

  OffscreenDevice device{320, 240, true};
  RVM_InputKeyboard keyboard;
  RVM_InputMouse mouse;
  std::unique_ptr<GameCtrl> ctrl;
};

TEST_F(InteractiveScenePlayTest, AnUnknownSceneIsToldOnScreenAndTheModeStays) {
  for (const char* name : {"is/none.rtx", "../is/lever.rtx", ""}) {
    SCOPED_TRACE(name);
    ctrl->PlayInteractiveScene(2, name, false);
    EXPECT_EQ(ctrl->gameMode, 0);
    EXPECT_EQ(ctrl->GetPendingGameMode(), -1) << "no scene, no pending mode";
    EXPECT_FALSE(Input().IsDisabled());
    EXPECT_NE(PlayLog().find("Interactive scene '" + std::string(name) + "' not found"), std::string::npos) << PlayLog();
  }
  ASSERT_GE(ctrl->GetWorld().textMessages.GetCount(), 1);
}

TEST_F(InteractiveScenePlayTest, ASceneRunsInItsWindowUntilItsScriptEndsIt) {
  WriteWholeFile("is/script.txt",
                 "obj[7] = GetSceneObject(\"lever\") + 10;\n"
                 "CallFunction(\"Finish\", 0.5);\n"
                 "void Finish() { Exit(); }\n"
                 "void OnExit() { obj[8] = 42; }\n");
  CreatureObj* hero = new CreatureObj();
  hero->x = 120.0f;
  hero->y = 340.0f;
  ctrl->GetWorld().AddObj(hero, 0, false);
  ctrl->SetMainCharacter(hero);
  ctrl->GetWorld().SetScriptObject(8, 0);
  // The name is found with the scene extensions too.
  ctrl->PlayInteractiveScene(2, "is/lever", false, 0.5f, 1.25f);
  EXPECT_EQ(ctrl->GetWorld().GetScriptObject(7), 10) << "the scene's script ran at its start";
  EXPECT_EQ(ctrl->gameMode, 0) << "the mode changes at the next frame";
  EXPECT_EQ(ctrl->GetPendingGameMode(), 2);
  EXPECT_TRUE(Input().IsDisabled());
  EXPECT_EQ(ctrl->GetInteractiveScenePos().x, 120.0f);
  EXPECT_EQ(ctrl->GetInteractiveScenePos().y, 340.0f);
  // Half the screen's height, 1.25 times as wide, at (0.5, 0.4) of the screen.
  const IntRect& rect = ctrl->GetInteractiveSceneRect();
  EXPECT_EQ(rect.left, 85);
  EXPECT_EQ(rect.top, 48);
  EXPECT_EQ(rect.right, 235);
  EXPECT_EQ(rect.bottom, 168);
  ctrl->ApplyPendingGameMode();
  ASSERT_EQ(ctrl->gameMode, 2);
  EXPECT_EQ(ctrl->IsModalGuiOpen(0), 1) << "a scene counts as a modal window";
  EXPECT_FALSE(ctrl->CanPlayerAct());

  // The world's frames run the scene; its delayed call asks to end it after half a second.
  ctrl->GetWorld().Update(0.3f);
  EXPECT_EQ(ctrl->gameMode, 2);
  EXPECT_EQ(ctrl->GetWorld().GetScriptObject(8), 0);
  ctrl->GetWorld().Update(0.3f);
  EXPECT_EQ(ctrl->GetWorld().GetScriptObject(8), 42) << "OnExit ran";
  EXPECT_EQ(ctrl->gameMode, 0);
  EXPECT_FALSE(Input().IsDisabled());
  EXPECT_EQ(ctrl->IsModalGuiOpen(0), 0);
  EXPECT_EQ(PlayLog().find("InputCtrl::Enable() without prior Disable()"), std::string::npos);
}

TEST_F(InteractiveScenePlayTest, TheSameModeAgainDoesNothingButASceneStartsAnew) {
  WriteWholeFile("is/script.txt", "obj[9] = obj[9] + 1;\nvoid OnExit() { obj[10] = obj[10] + 1; }\n");
  ctrl->GetWorld().SetScriptObject(9, 0);
  ctrl->GetWorld().SetScriptObject(10, 0);
  ctrl->PlayInteractiveScene(2, "is/lever.rtx", false);
  ctrl->ApplyPendingGameMode();
  ctrl->PlayInteractiveScene(2, "is/lever.rtx", false);
  EXPECT_EQ(ctrl->GetWorld().GetScriptObject(9), 2) << "restarted";
  EXPECT_EQ(ctrl->GetWorld().GetScriptObject(10), 1) << "the running one was ended";
  EXPECT_TRUE(Input().IsDisabled());
  ctrl->PlayInteractiveScene(0, nullptr, true);
  EXPECT_EQ(ctrl->gameMode, 0);
  EXPECT_FALSE(Input().IsDisabled()) << "enabled as often as disabled";
  EXPECT_EQ(PlayLog().find("InputCtrl::Enable() without prior Disable()"), std::string::npos);
  // Mode 0 again: nothing; modes 1 and 3 are taken at once.
  ctrl->PlayInteractiveScene(0, nullptr, true);
  EXPECT_EQ(ctrl->GetWorld().GetScriptObject(10), 2);
  ctrl->PlayInteractiveScene(1, nullptr, true);
  EXPECT_EQ(ctrl->gameMode, 1);
  ctrl->PlayInteractiveScene(3, nullptr, true);
  EXPECT_EQ(ctrl->gameMode, 3);
  EXPECT_EQ(ctrl->GetWorld().GetScriptObject(10), 2) << "no scene was running";
}

// Normal play again raises the controller's flag; a skipped sequence ends with its mode,
// whatever mode follows it.
TEST_F(InteractiveScenePlayTest, LeavingASequenceEndsItsSkipAndNormalPlayIsFlagged) {
  struct Case {
    int from, to;
    bool skipKept, returned;
  } cases[] = {{1, 0, false, true}, {1, 3, false, false}, {0, 1, true, false}, {3, 0, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    ctrl->gameMode = c.from;
    ctrl->returnedToPlay = false;
    GameCtrl::skipSequence = 1;
    ctrl->PlayInteractiveScene(c.to, nullptr, true);
    EXPECT_EQ(ctrl->gameMode, c.to);
    EXPECT_EQ(GameCtrl::skipSequence, c.skipKept ? 1 : 0);
    EXPECT_EQ(ctrl->returnedToPlay, c.returned);
  }
  GameCtrl::skipSequence = 0;
}

TEST_F(InteractiveScenePlayTest, LeavingASceneWhoseInputWasNotTakenSaysSoOnce) {
  WriteWholeFile("is/script.txt", " ");
  ctrl->PlayInteractiveScene(2, "is/lever.rtx", false);
  ctrl->ApplyPendingGameMode();
  Input().Enable();
  ResetLog();
  ctrl->PlayInteractiveScene(0, nullptr, true);
  const std::string log = PlayLog();
  const size_t first = log.find("InputCtrl::Enable() without prior Disable()");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("InputCtrl::Enable() without prior Disable()", first + 1), std::string::npos);
}

}  // namespace
