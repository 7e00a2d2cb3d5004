// The keyboard commands of the game view on the game's controller, with the demo's controls
// file bound and the keys pressed through the real keyboard device: the camera's scroll and
// zoom, quick save and quick load, the screenshot key (its file is a picture of the screen),
// the help and pause keys, the development keys only in debug mode, and a text field that
// takes the keys away from all of them; the mouse manipulation script that a script sets
// changes the mouse's movement while the game state runs.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "GameDevices.h"
#include "SdlTestEvents.h"
#include "TestSupport.h"
#include "core/KeyNames.h"
#include "engine/gui/Controls.h"
#include "engine/gui/RVM_GuiInputText.h"
#include "game/control/ProgramEntry.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/d3d9/D3DXImage.h"
#include "platform/dinput/ScanCodes.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 320, kScreenHeight = 240;
constexpr int kRightAlt = 184, kLeftAlt = 56, kLeftShift = 42, kEscape = 1;
constexpr int kS = 31, kD = 32, kL = 38, kJ = 36, kI = 23, kB = 48, kF9 = 67;

// The key the demo's controls file binds first to the action.
int BoundKey(int action) {
  const KeyCode& key = g_Controls.GetAction(action).first;
  return key.kind == 1 ? key.code : 0;
}

// The decoded picture's size and its pixel at (x, y) as 0xRRGGBB, or false when the file is
// no picture.
bool ReadPicture(const std::string& file, int& width, int& height, uint32_t& pixel, int x, int y) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::d3dx::DecodedImage image;
  if (bytes.empty() || FAILED(platform::d3dx::DecodeImage(bytes.data(), bytes.size(), false, image))) return false;
  width = int(image.info.Width), height = int(image.info.Height);
  if (x >= width || y >= height) return false;
  const uint8_t* p = image.levels[0].data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
  pixel = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  return true;
}

std::vector<std::string> Screenshots() {
  std::vector<std::string> out;
  std::error_code ignored;
  if (fs::exists("screenshots", ignored))
    for (const auto& entry : fs::directory_iterator("screenshots")) out.push_back(entry.path().string());
  return out;
}

class KeysCtrl : public KorvexGameCtrl {
 public:
  bool SaveGame(int type, const char* nextLevel, int, const char*, int, wString, int) override {
    saves.push_back(type);
    saveNames.push_back(nextLevel ? nextLevel : "(null)");
    return true;
  }
  CreatureObj* GetMainCharacter() override { return hero; }
  bool IsMultiplayer() override { return multiplayer; }
  bool multiplayer = false;
  std::vector<int> saves;
  std::vector<std::string> saveNames;
  CreatureObj_KX* hero = nullptr;
  RVM_GuiTexFieldEx& PauseMenu() { return pauseMenuGui; }
  using KorvexGameCtrl::cameraTarget;
  using KorvexGameCtrl::UpdatePauseWindows;
};

class GameKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(devices.error.empty()) << devices.error;
    fs::remove_all("screenshots");
    InitializeKeyNames();
    g_Controls.ClearBindings();
    ASSERT_FALSE(g_Controls.LoadActionKeys((std::string(BRASK_BUILD_DATA_DIR) + "/cfg/controls.cfg").c_str()));
    hero.SetMaxHealth(10.0f);
    FreshController();
  }
  // A new controller with the hero and a zoom of 300; debug mode off; no screenshots.
  void FreshController() {
    ctrl = std::make_unique<KeysCtrl>();
    ctrl->hero = &hero;
    ctrl->cameraDistance = 300.0f;
    hero.immortal = 0;
    // Hidden, as the window creation leaves them.
    for (int i = 0; i < GameCtrl::kTextViewerCount; ++i) ctrl->GetTextViewer(i).Show(0);
    g_DebugMode = 0;
    fs::remove_all("screenshots");
  }
  void TearDown() override {
    ctrl.reset();
    g_DebugMode = 0;
    g_GuiTextInputFocus = 0;
    g_Controls.ClearBindings();
    ShutdownKeyNames();
  }
  // The keys go down together, the frame's commands run for frameSeconds, then they go up.
  // With windowKeys the frame's window keys run too: the pause menu's Escape, then the console's.
  void Press(const std::vector<int>& keys, double frameSeconds = 0.02, bool windowKeys = false) {
    for (int key : keys) PushKey(devices.window, SdlScancodeOfDik(key), true);
    DrainMessages();
    g_Keyboard->Update(false);
    if (windowKeys) {
      ctrl->UpdatePauseWindows();
      ctrl->HandleConsoleKeys();
    }
    ctrl->HandleGameKeys(frameSeconds);
    for (int key : keys) PushKey(devices.window, SdlScancodeOfDik(key), false);
    DrainMessages();
    g_Keyboard->Update(false);
  }

  GameDevices devices{"BraskGameKeysTest", kScreenWidth, kScreenHeight};
  std::unique_ptr<KeysCtrl> ctrl;
  CreatureObj_KX hero;
};

// In a network game Tab opens the chat's input and closes it again. The demo's controls bind
// the mini map to Tab as well: the presses that the chat took leave the map as it was, while
// in a single-player game Tab still toggles the map.
TEST_F(GameKeysTest, TheTabsThatTheChatTakesLeaveTheMiniMap) {
  constexpr int kTab = 15;
  ASSERT_EQ(BoundKey(kActionToggleMap), kTab);
  // One frame: the game's keys, then the window keys, with Tab down.
  const auto tabFrame = [&] {
    PushKey(devices.window, SdlScancodeOfDik(kTab), true);
    DrainMessages();
    g_Keyboard->Update(false);
    ctrl->HandleGameKeys(0.02);
    ctrl->HandleWindowKeys();
    PushKey(devices.window, SdlScancodeOfDik(kTab), false);
    DrainMessages();
    g_Keyboard->Update(false);
  };
  ctrl->multiplayer = true;
  ctrl->miniMapSwitch = 1;
  tabFrame();
  EXPECT_TRUE(ctrl->GetChatGui().IsExpanded());
  EXPECT_EQ(ctrl->miniMapSwitch, 1);
  tabFrame();
  EXPECT_FALSE(ctrl->GetChatGui().IsExpanded());
  EXPECT_EQ(ctrl->miniMapSwitch, 1);

  ctrl->multiplayer = false;
  tabFrame();
  EXPECT_FALSE(ctrl->GetChatGui().IsExpanded());
  EXPECT_EQ(ctrl->miniMapSwitch, 0);
}

// Escape closes an open console and does nothing else in that frame; the next Escape opens
// the pause menu.
TEST_F(GameKeysTest, TheEscapeThatClosesTheConsoleOpensNoPauseMenu) {
  ctrl->ToggleConsole();
  ASSERT_TRUE(ctrl->GetConsoleGui().IsVisible());
  Press({kEscape}, 0.02, true);
  EXPECT_FALSE(ctrl->GetConsoleGui().IsVisible());
  EXPECT_FALSE(ctrl->PauseMenu().IsVisible());
  Press({kEscape}, 0.02, true);
  EXPECT_TRUE(ctrl->PauseMenu().IsVisible());
}

TEST_F(GameKeysTest, EachKeyDoesWhatItsCommandSays) {
  struct Case {
    const char* what;
    bool debug;
    std::function<std::vector<int>()> keys;
    std::function<void(KeysCtrl&)> check;
  } const cases[] = {
      {"right Alt + S quick-saves into the quick slot", false, [] { return std::vector<int>{kRightAlt, kS}; },
       [](KeysCtrl& c) {
         ASSERT_EQ(c.saves.size(), 1u);
         EXPECT_EQ(c.saves[0], 0);
         EXPECT_EQ(c.saveNames[0], "");
       }},
      {"right Alt + S leaves the camera on the hero (S alone scrolls it back)", false,
       [] { return std::vector<int>{kRightAlt, kS}; },
       [](KeysCtrl& c) {
         EXPECT_EQ(c.cameraFocusOffset.x, 0.0f);
         EXPECT_EQ(c.cameraFocusOffset.y, 0.0f);
       }},
      {"right Alt + D in debug mode switches the messages and leaves the camera", true,
       [] { return std::vector<int>{kRightAlt, kD}; },
       [](KeysCtrl& c) {
         EXPECT_FALSE(c.engineSettings.debugMessages);  // on by default
         EXPECT_EQ(c.cameraFocusOffset.x, 0.0f);
         EXPECT_EQ(c.cameraFocusOffset.y, 0.0f);
       }},
      {"S alone saves nothing", false, [] { return std::vector<int>{kS}; },
       [](KeysCtrl& c) { EXPECT_TRUE(c.saves.empty()); }},
      {"right Alt + L asks for the quick load", false, [] { return std::vector<int>{kRightAlt, kL}; },
       [](KeysCtrl& c) { EXPECT_EQ(c.loadRequest, 1); }},
      {"Shift + right Alt + L without debug is the plain quick load", false,
       [] { return std::vector<int>{kLeftShift, kRightAlt, kL}; }, [](KeysCtrl& c) { EXPECT_EQ(c.loadRequest, 1); }},
      {"Shift + right Alt + L in debug mode loads with the second flag", true,
       [] { return std::vector<int>{kLeftShift, kRightAlt, kL}; }, [](KeysCtrl& c) { EXPECT_EQ(c.loadRequest, 2); }},
      {"Up scrolls the camera along its yaw", false, [] { return std::vector<int>{BoundKey(kActionUp)}; },
       [](KeysCtrl& c) {
         const float step = 0.02f * c.engineSettings.screenshotModeMoveSpeed;
         EXPECT_NEAR(c.cameraFocusOffset.x, std::cos(c.cameraYaw) * step, 1e-3f);
         EXPECT_NEAR(c.cameraFocusOffset.y, std::sin(c.cameraYaw) * step, 1e-3f);
       }},
      {"Right scrolls across the yaw", false, [] { return std::vector<int>{BoundKey(kActionRight)}; },
       [](KeysCtrl& c) {
         const float step = 0.02f * c.engineSettings.screenshotModeMoveSpeed;
         EXPECT_NEAR(c.cameraFocusOffset.x, -std::sin(c.cameraYaw) * step, 1e-3f);
         EXPECT_NEAR(c.cameraFocusOffset.y, std::cos(c.cameraYaw) * step, 1e-3f);
       }},
      {"CamLower zooms out", false, [] { return std::vector<int>{BoundKey(kActionCamLower)}; },
       [](KeysCtrl& c) { EXPECT_NEAR(c.cameraDistance, 300.0f + 0.02f * KorvexGameCtrl::kCameraZoomSpeed, 1e-3f); }},
      {"CamRaise zooms in", false, [] { return std::vector<int>{BoundKey(kActionCamRaise)}; },
       [](KeysCtrl& c) { EXPECT_NEAR(c.cameraDistance, 300.0f - 0.02f * KorvexGameCtrl::kCameraZoomSpeed, 1e-3f); }},
      {"Help opens the help window", false, [] { return std::vector<int>{BoundKey(kActionHelp)}; },
       [](KeysCtrl& c) { EXPECT_TRUE(c.GetHelpGui().IsVisible()); }},
      {"TogglePause opens the pause menu", false, [] { return std::vector<int>{BoundKey(kActionTogglePause)}; },
       [](KeysCtrl& c) { EXPECT_TRUE(c.PauseMenu().IsVisible()); }},
      {"left Alt + F9 shows the debug information", false, [] { return std::vector<int>{kLeftAlt, kF9}; },
       [](KeysCtrl& c) { EXPECT_TRUE(c.GetTextViewer(GameCtrl::kViewerDebugInfo).IsVisible()); }},
      {"J without debug keeps the camera", false, [] { return std::vector<int>{kJ}; },
       [](KeysCtrl& c) { EXPECT_FALSE(c.debugFreeCamera); }},
      {"J in debug mode frees the camera", true, [] { return std::vector<int>{kJ}; },
       [](KeysCtrl& c) { EXPECT_TRUE(c.debugFreeCamera); }},
      {"right Alt + I without debug leaves the hero mortal", false, [] { return std::vector<int>{kRightAlt, kI}; },
       [](KeysCtrl& c) { EXPECT_EQ(c.hero->immortal, 0); }},
      {"right Alt + I in debug mode makes the hero immortal", true, [] { return std::vector<int>{kRightAlt, kI}; },
       [](KeysCtrl& c) { EXPECT_EQ(c.hero->immortal, 1); }},
      {"right Alt + B without debug shows no summary", false, [] { return std::vector<int>{kRightAlt, kB}; },
       [](KeysCtrl& c) { EXPECT_FALSE(c.GetStatisticsGui().IsVisible()); }},
      {"right Alt + B in debug mode shows the balance summary", true, [] { return std::vector<int>{kRightAlt, kB}; },
       [](KeysCtrl& c) {
         RVM_GuiTextViewerScl& window = c.GetStatisticsGui();
         EXPECT_TRUE(window.IsVisible());
         // The statistics window, not the engine's general text panel.
         EXPECT_FALSE(c.GetTextViewer(GameCtrl::kViewerGeneral).IsVisible());
         ASSERT_GE(window.GetLineCount(), 2);
         EXPECT_EQ(std::u16string(window.GetLine(0).CStr()), u"|c0FF0 Creatures (exp:0)");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshController();
    g_DebugMode = c.debug ? 1 : 0;
    Press(c.keys());
    c.check(*ctrl);
  }
}

// The render switches of the development keys are the ones the world and the level render
// read: each key turns its own switch on and a second press off again; without debug mode
// none changes.
TEST_F(GameKeysTest, TheRenderSwitchKeysTurnTheWorldsAndTheLevelRendersSwitches) {
  constexpr int kF6 = 64, kF8 = 66, kF10 = 68, kF11 = 87, kF12 = 88;
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::function<bool(KeysCtrl&)> on;
  } const cases[] = {
      {"F10: no lights", {kF10}, [](KeysCtrl& c) { return c.GetWorld().lightingOff; }},
      {"F11: no elements", {kF11}, [](KeysCtrl& c) { return c.GetWorld().elementsOff; }},
      {"F12: no floor", {kF12}, [](KeysCtrl& c) { return c.GetWorld().floorOff; }},
      {"Shift + F12: the debug display", {kLeftShift, kF12}, [](KeysCtrl& c) { return c.GetWorld().debugDisplay; }},
      {"Shift + L: the wall boxes", {kLeftShift, kL}, [](KeysCtrl& c) { return c.GetWorld().showWallBoxes; }},
      {"F6: no walls", {kF6}, [](KeysCtrl& c) { return c.GetWorld().wallsOff; }},
      {"F8: wire frame", {kF8}, [](KeysCtrl& c) { return c.wireFrame; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshController();
    Press(c.keys);
    EXPECT_FALSE(c.on(*ctrl)) << "without debug mode";
    g_DebugMode = 1;
    Press(c.keys);
    EXPECT_TRUE(c.on(*ctrl));
    Press(c.keys);
    EXPECT_FALSE(c.on(*ctrl));
  }
}

TEST_F(GameKeysTest, TheScreenshotKeyWritesAPictureOfTheScreen) {
  g_Gfx->Clear(0xFF3366CCu);
  ASSERT_EQ(g_Gfx->Present(), 1);
  const int key = BoundKey(kActionScreenShot);
  ASSERT_NE(key, 0) << "the controls file binds the screenshot";
  Press({key});
  std::vector<std::string> files = Screenshots();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(fs::path(files[0]).filename().string(), "Brask_scrshot0.bmp");
  int width = 0, height = 0;
  uint32_t pixel = 0;
  ASSERT_TRUE(ReadPicture(files[0], width, height, pixel, 10, 10)) << files[0] << " is no picture";
  EXPECT_EQ(width, kScreenWidth);
  EXPECT_EQ(height, kScreenHeight);
  EXPECT_EQ(pixel, 0x3366CCu);
  // With Shift the second mode: a JPEG.
  Press({kLeftShift, key});
  files = Screenshots();
  ASSERT_EQ(files.size(), 2u);
  bool jpeg = false;
  for (const std::string& file : files) jpeg = jpeg || fs::path(file).extension() == ".jpg";
  EXPECT_TRUE(jpeg);
  // Ctrl or Alt with the key takes none.
  Press({kLeftAlt, key});
  EXPECT_EQ(Screenshots().size(), 2u);
}

TEST_F(GameKeysTest, ATextFieldWithTheKeysStopsEveryCommand) {
  g_GuiTextInputFocus = 1;
  g_DebugMode = 1;
  Press({BoundKey(kActionUp), BoundKey(kActionCamLower)});
  Press({kRightAlt, kS});
  Press({BoundKey(kActionScreenShot)});
  Press({kJ});
  EXPECT_EQ(ctrl->cameraFocusOffset.x, 0.0f);
  EXPECT_EQ(ctrl->cameraFocusOffset.y, 0.0f);
  EXPECT_EQ(ctrl->cameraDistance, 300.0f);
  EXPECT_TRUE(ctrl->saves.empty());
  EXPECT_TRUE(Screenshots().empty());
  EXPECT_FALSE(ctrl->debugFreeCamera);
}

TEST_F(GameKeysTest, TheZoomStaysWithinTheCameraLimitsOutsideTheFreeCamera) {
  ctrl->cameraDistance = ctrl->engineSettings.cameraHeightLimit;
  Press({BoundKey(kActionCamLower)}, 1.0);
  EXPECT_EQ(ctrl->cameraDistance, ctrl->engineSettings.cameraHeightLimit);
  ctrl->cameraDistance = ctrl->engineSettings.minCamHeight;
  Press({BoundKey(kActionCamRaise)}, 1.0);
  EXPECT_EQ(ctrl->cameraDistance, ctrl->engineSettings.minCamHeight);
  // The free camera goes beyond them.
  ctrl->debugFreeCamera = true;
  Press({BoundKey(kActionCamRaise)}, 1.0);
  EXPECT_LT(ctrl->cameraDistance, ctrl->engineSettings.minCamHeight);
}

// A drag turns the yaw by its amount, at most 3 per drag, and stops at 3.14 from the start
// yaw.
TEST_F(GameKeysTest, ADragTurnsTheCameraWithinItsRangeAroundTheStartYaw) {
  struct Case {
    float start, amount, yaw;
  } const cases[] = {{0.0f, 0.5f, 0.5f}, {0.0f, -1.0f, -1.0f}, {0.0f, 5.0f, 3.0f},
                     {1.0f, 3.0f, 3.14f}, {-2.0f, -2.0f, -3.14f}, {0.5f, -100.0f, -2.5f}};
  ctrl->resetYaw = 0.0f;
  for (const Case& c : cases) {
    ctrl->cameraYaw = c.start;
    ctrl->TurnCameraByDrag(c.amount);
    EXPECT_FLOAT_EQ(ctrl->cameraYaw, c.yaw) << c.start << " " << c.amount;
  }
  // Around another start yaw the range moves with it.
  ctrl->resetYaw = 1.0f;
  ctrl->cameraYaw = 3.0f;
  ctrl->TurnCameraByDrag(2.0f);
  EXPECT_FLOAT_EQ(ctrl->cameraYaw, 4.14f);
}

// The frame's camera looks at the hero whatever the scroll keys did: held for a second, "Up"
// leaves the view on him, and so does the frame after. In free-camera mode the same scroll
// moves the camera's focus, and it stays where the scroll left it.
TEST_F(GameKeysTest, TheScrollKeysLeaveTheViewOnTheHeroAndMoveOnlyTheFreeCamera) {
  hero.x = 150.0f, hero.y = 750.0f;
  ctrl->cameraYaw = 0.0f;
  const float scroll = ctrl->engineSettings.screenshotModeMoveSpeed;
  ASSERT_GT(scroll, 0.0f);
  for (int frame = 0; frame < 2; ++frame) {
    if (frame == 0) Press({BoundKey(kActionUp)}, 1.0);
    ctrl->UpdateGameState(0.02);
    EXPECT_EQ(ctrl->cameraTarget.x, 150.0f) << "frame " << frame;
    EXPECT_EQ(ctrl->cameraTarget.y, 750.0f) << "frame " << frame;
  }

  g_DebugMode = 1;
  Press({kJ});
  ASSERT_TRUE(ctrl->debugFreeCamera);
  Press({BoundKey(kActionUp)}, 1.0);
  for (int frame = 0; frame < 2; ++frame) {
    ctrl->UpdateGameState(0.02);
    EXPECT_NEAR(ctrl->cameraTarget.x, 150.0f + scroll, 1e-3f) << "free camera, frame " << frame;
    EXPECT_NEAR(ctrl->cameraTarget.y, 750.0f, 1e-3f) << "free camera, frame " << frame;
  }
  Press({kJ});
}

// The game state's start makes the mouse manipulation script the mouse's move hook: each
// update's movement reaches it in fTmp 0 and 1 and moves by what it leaves there, and no
// longer once the game state is left.
class MouseCtrl : public KeysCtrl {
 public:
  int LoadGame(int, int, int) override { return 1; }
};

// While X is held, each cursor movement drags the hero by it, turned by the camera's yaw and a
// quarter turn; without X, or with the setting off, the cursor leaves him where he is.
TEST_F(GameKeysTest, HoldingXDragsTheHeroWithTheCursor) {
  constexpr int kX = 45;
  const auto frame = [&] {
    DrainMessages();
    g_Keyboard->Update(false);
    g_Mouse->Update();
    ctrl->HandleGameKeys(0.02);
  };
  const auto moveCursor = [&](int dx, int dy) {
    const RVM_Point before = g_Gui->GetMousePos();
    PushMotion(devices.window, 100, 100, dx, dy);
    frame();
    const RVM_Point after = g_Gui->GetMousePos();
    return std::pair<float, float>(float(after.x - before.x), float(after.y - before.y));
  };
  const auto expectDraggedBy = [&](std::pair<float, float> cursor, float x0, float y0, const char* what) {
    const float a = ctrl->cameraYaw + 1.5707963f;
    EXPECT_NEAR(hero.x, x0 + cursor.first * std::cos(a) - cursor.second * std::sin(a), 0.01f) << what;
    EXPECT_NEAR(hero.y, y0 + cursor.first * std::sin(a) + cursor.second * std::cos(a), 0.01f) << what;
  };
  hero.x = hero.y = 500.0f;
  ctrl->cameraYaw = 0.5f;
  ctrl->engineSettings.allowXMove = true;
  PushKey(devices.window, SdlScancodeOfDik(kX), true);
  frame();
  const auto dragged = moveCursor(12, 5);
  ASSERT_TRUE(dragged.first != 0.0f || dragged.second != 0.0f) << "the cursor did not move";
  expectDraggedBy(dragged, 500.0f, 500.0f, "X held");
  PushKey(devices.window, SdlScancodeOfDik(kX), false);
  frame();
  const float x = hero.x, y = hero.y;
  moveCursor(12, 5);
  EXPECT_EQ(std::make_pair(hero.x, hero.y), std::make_pair(x, y)) << "X released";

  ctrl->engineSettings.allowXMove = false;
  PushKey(devices.window, SdlScancodeOfDik(kX), true);
  frame();
  moveCursor(12, 5);
  EXPECT_EQ(std::make_pair(hero.x, hero.y), std::make_pair(x, y)) << "the setting off";
  PushKey(devices.window, SdlScancodeOfDik(kX), false);
  frame();
}

TEST_F(GameKeysTest, TheMouseManipulationScriptChangesTheMovementInTheGame) {
  ctrl = std::make_unique<MouseCtrl>();
  ctrl->hero = &hero;
  ctrl->testChar = 1;
  ctrl->mouseManipulationScript = "fTmp[0] = fTmp[0] * 2; fTmp[1] = 0;";
  const auto move = [&](int dx, int dy) {
    const float x = g_Mouse->m_X, y = g_Mouse->m_Y;
    PushMotion(devices.window, 100, 100, dx, dy);
    DrainMessages();
    g_Mouse->Update();
    return std::pair<float, float>(g_Mouse->m_X - x, g_Mouse->m_Y - y);
  };
  EXPECT_EQ(move(5, 3), std::make_pair(5.0f, 3.0f)) << "no hook before the game state";

  // The game state reads the skills from the demo's data.
  const fs::path here = fs::current_path();
  fs::current_path(BRASK_BUILD_DATA_DIR);
  const std::string error = ErrorOf([&] { ctrl->EnterGameState(); });
  fs::current_path(here);
  ASSERT_EQ(error, "");
  EXPECT_EQ(move(5, 3), std::make_pair(10.0f, 0.0f));
  EXPECT_EQ(ctrl->GetScriptVariables().fTmp[0], 10.0f);

  ctrl->LeaveGameState();
  EXPECT_EQ(move(5, 3), std::make_pair(5.0f, 3.0f)) << "the hook ends with the game state";
}

}  // namespace
