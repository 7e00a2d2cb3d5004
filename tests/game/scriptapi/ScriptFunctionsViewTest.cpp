// The script functions of the camera, the screen and the input, run by scripts on the demo
// cellar: fades of elements, walls, lights and the view, shakes, camera reads, the automap
// cover, input switches, the select menu and the countdown; what each relays and refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DemoScriptTest.h"
#include "world/creatures/InputCtrl.h"

namespace {

using ViewFamilyTest = DemoScriptTest;

TEST_F(ViewFamilyTest, FadesActOnElementsWallsLightsAndTheView) {
  const int bucket = Id("bucket");
  WorldElem* element = world->GetObj(bucket);
  VSD_WallIntern* wall = world->GetWallChecked(0);
  VSD_LightIntern* light = world->GetLight(0);
  ASSERT_TRUE(element && wall && light);
  struct Case {
    std::string code;
    std::function<float()> speed;  // the fade speed per second afterwards
    float expected;
    std::string relay;  // "" when not relayed
  } cases[] = {
      {"FadeOut(" + S(bucket) + ", 2)", [&] { return element->fadeSpeed; }, -0.5f, "FadeOut/2/" + S(bucket) + "/1/1"},
      {"FadeIn(" + S(bucket) + ", 4.0)", [&] { return element->fadeSpeed; }, 0.25f, "FadeIn/2/" + S(bucket) + "/1/1"},
      {"FadeOutWall(0, 0.5)", [&] { return wall->fadeSpeed; }, -2.0f, "FadeOutWall/2/-1/1/1"},
      {"FadeInWall(0, 1)", [&] { return wall->fadeSpeed; }, 1.0f, "FadeInWall/2/-1/1/1"},
      {"FadeOutLight(0, 2)", [&] { return light->fadeSpeed; }, -0.5f, ""},
      {"FadeInLight(0, 0.25)", [&] { return light->fadeSpeed; }, 4.0f, ""},
      // The view: towards dark, back over the default half second, at once without time.
      {"FadeOutWorld(0, 2)", [&] { return world->viewFadeSpeed; }, -0.5f, "FadeOutWorld/2/-1/1/1"},
      {"FadeOutWorld(1)", [&] { return world->viewFadeSpeed; }, 2.0f, "FadeOutWorld/1/-1/1/1"},
      {"FadeOutWorld(0, 0)", [&] { return world->viewFade; }, 0.0f, "FadeOutWorld/2/-1/1/1"},
  };
  for (const Case& c : cases) {
    ctrl->relayed.clear();
    EXPECT_EQ(Eval(c.code), "void") << c.code << "\n" << Log();
    EXPECT_FLOAT_EQ(c.speed(), c.expected) << c.code;
    EXPECT_EQ(ctrl->relayed, c.relay.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.relay})
        << c.code;
  }
  // Outside the active cells nobody sees the fade: it is done at once.
  world->ClearActiveCells();
  Run("FadeOut(" + S(bucket) + ", 3);");
  EXPECT_FLOAT_EQ(element->fadeValue, 0.0f);
  Run("FadeIn(" + S(bucket) + ", 3);");
  EXPECT_FLOAT_EQ(element->fadeValue, 1.0f);
  ExpectRefused({{"FadeIn(" + S(bucket) + ");", "Invalid arguments in function FadeIn"},
                 {"FadeOut(" + S(bucket) + ", 1, 2);", "Invalid arguments in function FadeOut"},
                 {"FadeIn(999, 1);", "Invalid object: 999"},
                 {"FadeOutWall(999, 1);", "Invalid wall: 999"},
                 {"FadeInLight(999, 1);", "Invalid light: 999"},
                 {"FadeOutWorld();", "Invalid arguments in function FadeOutWorld"}});
}

TEST_F(ViewFamilyTest, CameraReadsShakesAndTheAutomap) {
  ctrl->ApplyCameraOrbit(Vec2{100.0f, 200.0f}, 0.0f, 350.0f, 0.0f, 1.0f, 40.0f, 0.0f);
  ctrl->SetCameraTarget(100.0f, 200.0f, 0.0f, 420.0f, 0.0f, 1.0f);
  ctrl->engineSettings.fieldOfView = 1.0f;
  resX = 800;
  resY = 400;
  struct Case {
    std::string code, result;
  } cases[] = {
      {"GetCameraAngle()", "Float 57.30"},
      // Straight down is 90 degrees from the horizontal.
      {"GetCameraPitch()", "Float 90.00"},
      {"GetCameraTargetDistance()", "Float 420.00"},
      {"GetFOV_ver(1, 2)", "Float 1.00"},
      {"GetFOV_hor()", "Float 1.66"},  // 2 atan(tan(0.5) x 2)
      {"CoverMap()", "void"},
      {"CoverMap(0, 0, 2, 2)", "void"},
      {"AdjustVisibility()", "void"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.code), c.result) << c.code << "\n" << Log();
  EXPECT_EQ(ctrl->relayed, (std::vector<std::string>{"CoverMap/0/-1/1/1", "CoverMap/4/-1/1/1",
                                                      "AdjustVisibility/0/-1/1/1"}));
  // A shake at the point with its three values, relayed.
  ctrl->relayed.clear();
  const int shakes = world->quakes.GetCount();
  Run("EarthQuake(300, 400, 2.5, 8, 3); EarthQuake(1, 2);");
  ASSERT_EQ(world->quakes.GetCount(), shakes + 2);
  const VSD_Viewer::EarthQuakeEntry& shake = *world->quakes.GetAt(shakes);
  EXPECT_FLOAT_EQ(shake.x, 300.0f);
  EXPECT_FLOAT_EQ(shake.y, 400.0f);
  EXPECT_FLOAT_EQ(shake.duration, 2.5f);
  EXPECT_FLOAT_EQ(shake.amplitude, 8.0f);
  EXPECT_FLOAT_EQ(shake.frequency, 3.0f);
  EXPECT_FLOAT_EQ(world->quakes.GetAt(shakes + 1)->amplitude, 1.0f);
  EXPECT_EQ(ctrl->relayed, (std::vector<std::string>{"EarthQuake/5/-1/1/1", "EarthQuake/2/-1/1/1"}));
  // Without a mouse on the floor the point stays as it was.
  ctrl->GetScriptVariables().fTmp[0] = 7.0f;
  EXPECT_EQ(Eval("GetPointPosition()"), "Int 0");
  EXPECT_FLOAT_EQ(ctrl->GetScriptVariables().fTmp[0], 7.0f);
  resX = resY = -1;
  ExpectRefused({{"CoverMap(1, 2);", "Invalid arguments in function CoverMap"},
                 {"EarthQuake(1);", "Invalid arguments in function EarthQuake"},
                 {"GetEffectDuration('NoSuchEffect');", "Effect 'NoSuchEffect' not found"},
                 {"GetEffectDuration(3);", "Invalid arguments in function GetEffectDuration"}});
}

TEST_F(ViewFamilyTest, InputSwitchesCountAndTheMenuAndCountdownWork) {
  InputCtrl* player = ctrl->inputCtrls.GetAt(0);
  ASSERT_TRUE(player && player->IsPlayerControlled());
  Run("DisableInput(); DisableInput(0); EnableInput();");
  EXPECT_TRUE(player->IsDisabled());
  Run("EnableInput(0);");
  EXPECT_FALSE(player->IsDisabled());
  Run("DisableInput(1);");  // the AI's controllers only
  EXPECT_FALSE(player->IsDisabled());
  EXPECT_EQ(ctrl->relayed, (std::vector<std::string>{"DisableInput/0/-1/1/1", "DisableInput/1/-1/1/1",
                                                      "EnableInput/0/-1/1/1", "EnableInput/1/-1/1/1",
                                                      "DisableInput/1/-1/1/1"}));
  Run("AllowXMove(0);");
  EXPECT_FALSE(ctrl->engineSettings.allowXMove);
  Run("AllowXMove();");
  EXPECT_TRUE(ctrl->engineSettings.allowXMove);

  // The select menu's line of every argument, no number taken as a time.
  Run("AddToSelectMenu('Gold', 5); AddToSelectMenu(2, ' and ', 0.5);");
  ASSERT_EQ(ctrl->selectMenu.GetLineCount(), 2);
  EXPECT_EQ(std::u16string(ctrl->selectMenu.GetLine(0).CStr()), u"Gold5");
  EXPECT_EQ(std::u16string(ctrl->selectMenu.GetLine(1).CStr()), u"2 and 0.50");
  ctrl->selectMenu.Show(1);
  Run("CloseSelectMenu(); CloseGui();");
  EXPECT_FALSE(ctrl->selectMenu.IsVisible());

  // The countdown runs its script once when its time has passed.
  ctrl->relayed.clear();
  Run("CountDown(2, 'iTmp[41] = iTmp[41] + 3;');");
  EXPECT_EQ(ctrl->relayed, std::vector<std::string>{"CountDown/2/-1/1/1"});
  EXPECT_EQ(Eval("GetCountDown()"), "Float 2.00");
  world->Update(0.5f);
  EXPECT_EQ(Eval("GetCountDown()"), "Float 1.50");
  world->Update(1.6f);
  EXPECT_EQ(ctrl->GetScriptVariables().iTmp[41], 3);
  EXPECT_EQ(Eval("GetCountDown()"), "Float 0.00");
  world->Update(3.0f);
  EXPECT_EQ(ctrl->GetScriptVariables().iTmp[41], 3);
  ExpectRefused({{"DisableInput(2);", "Invalid input type:2"},
                 {"EnableInput(-1);", "Invalid input type:-1"},
                 {"CloseGui(1);", "Invalid arguments in function CloseGui"},
                 {"AddToSelectMenu();", "Invalid arguments in function AddToSelectMenu"},
                 {"CopyToClipboard();", "Invalid arguments in function CopyToClipboard"},
                 {"CountDown(1);", "Invalid arguments in function CountDown"},
                 {"CountDown(1, 2);", "Invalid arguments in function CountDown"}});
  EXPECT_FALSE(player->IsDisabled());
}

// The script that opened the menu waits; a clicked line re-enters it with the line's number
// from 1, a menu hidden without a choice with 0. A second "SelectMenu" while the menu is open
// takes the menu over: only the newer script is re-entered.
TEST_F(ViewFamilyTest, TheSelectMenuHandsTheChoiceBackToTheWaitingScript) {
  struct Case {
    const char* what;
    int clicked;  // -1: the menu is closed instead
    int answer;
  } const cases[] = {{"the first line", 0, 1}, {"the second line", 1, 2}, {"closed without a choice", -1, 0}};
  const char* script =
      "SelectMenu('Pick'); AddToSelectMenu('one'); AddToSelectMenu('t', 3, 1.5); return; iTmp[0] = dlgAnswer; return;";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl->GetScriptVariables().iTmp[0] = -5;
    world->CallScript(script, nullptr, 1, 0, "menu", 1, 255);
    ASSERT_TRUE(ctrl->selectMenu.IsVisible());
    EXPECT_TRUE(ctrl->selectMenu.GetTitle() == u"Pick");
    ASSERT_EQ(ctrl->selectMenu.GetLineCount(), 2);
    EXPECT_EQ(std::u16string(ctrl->selectMenu.GetLine(1).CStr()), u"t31.50");
    EXPECT_TRUE(world->AnyScriptActive());
    if (c.clicked >= 0) {
      ctrl->selectMenu.m_ClickedLine = c.clicked;
      ctrl->selectMenu.TakeChoice();
    } else {
      Run("CloseSelectMenu();");
    }
    EXPECT_EQ(ctrl->GetScriptVariables().iTmp[0], -5) << "re-entered only in the world's update";
    world->ProcessWorldEventQueue();
    EXPECT_EQ(ctrl->GetScriptVariables().iTmp[0], c.answer);
    EXPECT_FALSE(world->AnyScriptActive());
    // Hiding after the choice re-enters nothing more.
    ctrl->selectMenu.Show(0);
    EXPECT_EQ(world->worldEvents.GetCount(), 0);
  }

  ctrl->GetScriptVariables().iTmp[0] = -5;
  ctrl->GetScriptVariables().iTmp[1] = -5;
  world->CallScript(script, nullptr, 1, 0, "first", 1, 255);
  world->CallScript("SelectMenu('Again'); AddToSelectMenu('x'); return; iTmp[1] = dlgAnswer; return;", nullptr, 1, 0,
                    "second", 1, 255);
  EXPECT_TRUE(ctrl->selectMenu.GetTitle() == u"Again");
  EXPECT_EQ(ctrl->selectMenu.GetLineCount(), 1);
  ctrl->selectMenu.m_ClickedLine = 0;
  ctrl->selectMenu.TakeChoice();
  world->ProcessWorldEventQueue();
  EXPECT_EQ(ctrl->GetScriptVariables().iTmp[1], 1);
  EXPECT_EQ(ctrl->GetScriptVariables().iTmp[0], -5);
  ctrl->selectMenu.Show(0);
}

}  // namespace
