// The options window over the GUI manager with the game's controller and the demo's texts and
// pictures: the key capture with its conflicts, Escape and mouse buttons; the sliders that
// follow and apply the running settings; the save on hiding; the window drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../engine/gui/GuiWidgetSupport.h"
#include "../rules/DemoTranscript.h"
#include "SdlTestEvents.h"
#include "core/ConfigFileReader.h"
#include "core/KeyNames.h"
#include "core/TextDatabase.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/Controls.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "game/control/GameConfig.h"
#include "game/control/Localisation.h"
#include "game/control/ProgramEntry.h"
#include "game/gui/OptionsGui.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/dinput/ScanCodes.h"

namespace {

// A window that counts its saves instead of writing the user files.
class CountingOptionsGui : public OptionsGui {
 public:
  void SaveOptions() override { ++saves; }
  int saves = 0;
};

class OptionsGuiTest : public KeyboardWidgetTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(KeyboardWidgetTest::SetUp());
    g_Mouse = mouse.get();
    g_Gfx = gfx.get();
    InitializeTextDatabase();
    OpenDemoLocalisation();
    InitializeKeyNames();
    g_Controls.ClearBindings();
    g_Controls.SetGuiTextLookup([](const char* section, const char* key) { return GetGuiText(section, key); });
    std::error_code ignored;
    std::filesystem::create_symlink(std::string(BRASK_BUILD_DATA_DIR) + "/graphics", "graphics", ignored);
    ctrl.reset(static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl()));
    options = std::make_unique<CountingOptionsGui>();
    options->Show(0);
    gui->AddWindow(options.get());
    options->BuildLayout();
    options->Show(1);
  }
  void TearDown() override {
    if (options) gui->GetRoot()->RemoveChild(options.get());
    options.reset();
    ctrl.reset();
    g_Controls.ClearBindings();
    ShutdownKeyNames();
    CloseDemoLocalisation();
    ShutdownTextDatabase();
    g_Gfx = nullptr;
    g_Mouse = nullptr;
    KeyboardWidgetTest::TearDown();
  }
  // One frame with the devices updated after the events pushed.
  void DeviceFrame() {
    DrainMessages();
    keyboard->Update(false);
    Frame();
  }
  // Keys and mouse buttons pressed in one frame and released together in the next.
  void PressAndRelease(const std::vector<int>& keys, int mouseButton = -1) {
    for (int key : keys) PushKey(window, SdlScancodeOfDik(key), true);
    if (mouseButton >= 0) PushButton(window, SdlButtonOf(mouseButton), true);
    DeviceFrame();
    for (int key : keys) PushKey(window, SdlScancodeOfDik(key), false);
    if (mouseButton >= 0) PushButton(window, SdlButtonOf(mouseButton), false);
    DeviceFrame();
  }
  // A click on a key button, as the button counts it.
  void ClickKeyButton(int row, int slot) {
    OptionsGui::KeyRow& r = options->GetKeyRow(row);
    (slot == 0 ? r.first : r.second).SetClickCount(1);
    DeviceFrame();
  }
  static ActionKeys& Action(const char* name) { return g_Controls.GetAction(Controls::FindAction(name)); }

  std::unique_ptr<KorvexGameCtrl> ctrl;
  std::unique_ptr<CountingOptionsGui> options;
};

constexpr int kDikW = 0x11, kDikQ = 0x10, kDikA = 0x1E, kDikI = 0x17, kDikEscape = 1;

TEST_F(OptionsGuiTest, ACapturedKeyIsTakenFromEveryOtherAction) {
  struct Case {
    const char* what;
    int row, slot;  // the key button clicked (row 0 is "Up")
    std::vector<int> keys;
    int mouseButton;
    KeyCode upFirst, upSecond, inventoryFirst;
  };
  const KeyCode none{}, w{1, kDikW}, q{1, kDikQ}, i{1, kDikI}, right{2, 1};
  const Case cases[] = {
      {"a free key", 0, 0, {kDikQ}, -1, q, w, i},
      {"the key of an action without a row", 0, 0, {kDikI}, -1, i, w, none},
      {"the action's own other key moves", 0, 0, {kDikW}, -1, w, none, i},
      {"the same key again stays", 0, 1, {kDikW}, -1, {1, 0x2C}, w, i},
      {"Escape empties the slot", 0, 0, {kDikEscape}, -1, none, w, i},
      {"the lowest code of two wins", 0, 0, {kDikA, kDikQ}, -1, q, w, i},
      {"a key wins over a mouse button", 0, 0, {kDikQ}, 1, q, w, i},
      {"a mouse button alone", 0, 1, {}, 1, {1, 0x2C}, right, i},
  };
  for (const Case& c : cases) {
    g_Controls.ClearBindings();
    Action("Up").first = {1, 0x2C};
    Action("Up").second = w;
    Action("Inventory").first = i;
    ClickKeyButton(c.row, c.slot);
    ASSERT_TRUE(options->IsCapturing()) << c.what;
    EXPECT_EQ(ctrl->inputBlockCount, 1) << c.what;
    EXPECT_FALSE(ctrl->IsMainGuiClosed()) << c.what;
    EXPECT_FALSE(gui->IsInputActive()) << c.what;
    const OptionsGui::KeyRow& row = options->GetKeyRow(c.row);
    EXPECT_EQ((c.slot == 0 ? row.first : row.second).GetCaption(), GetGuiText("options", "fetchKey")) << c.what;

    PressAndRelease(c.keys, c.mouseButton);
    EXPECT_FALSE(options->IsCapturing()) << c.what;
    EXPECT_EQ(Action("Up").first, c.upFirst) << c.what;
    EXPECT_EQ(Action("Up").second, c.upSecond) << c.what;
    EXPECT_EQ(Action("Inventory").first, c.inventoryFirst) << c.what;
    EXPECT_EQ(ctrl->inputBlockCount, 0) << c.what;
    EXPECT_TRUE(ctrl->IsMainGuiClosed()) << c.what;
    EXPECT_TRUE(gui->IsInputActive()) << c.what;
    EXPECT_EQ(row.first.GetCaption(), g_Controls.GetKeyDisplayName(Action("Up").first)) << c.what;
    EXPECT_EQ(row.second.GetCaption(), g_Controls.GetKeyDisplayName(Action("Up").second)) << c.what;
  }
}

TEST_F(OptionsGuiTest, OneCaptureAtATimeAndNothingBeforeARelease) {
  options->GetKeyRow(3).first.SetClickCount(1);
  options->GetKeyRow(5).second.SetClickCount(1);
  DeviceFrame();
  ASSERT_TRUE(options->IsCapturing());
  // The first button in display order started it; the other's click waits.
  EXPECT_EQ(options->GetKeyRow(3).first.GetCaption(), GetGuiText("options", "fetchKey"));
  EXPECT_EQ(options->GetKeyRow(5).second.GetClickCount(), 1);
  // A key held down is not taken.
  PushKey(window, SdlScancodeOfDik(kDikQ), true);
  DeviceFrame();
  DeviceFrame();
  EXPECT_TRUE(options->IsCapturing());
  PushKey(window, SdlScancodeOfDik(kDikQ), false);
  DeviceFrame();
  EXPECT_EQ(Action("Right").first, (KeyCode{1, kDikQ}));
  // The frame that ended the capture offers the buttons again: the waiting click starts one.
  EXPECT_TRUE(options->IsCapturing());
  EXPECT_EQ(options->GetKeyRow(5).second.GetCaption(), GetGuiText("options", "fetchKey"));
  PressAndRelease({kDikEscape});
  EXPECT_FALSE(options->IsCapturing());
  EXPECT_EQ(ctrl->inputBlockCount, 0);
}

TEST_F(OptionsGuiTest, HidingEndsAWaitingCaptureAndSavesOnce) {
  ClickKeyButton(0, 0);
  ASSERT_TRUE(options->IsCapturing());
  options->Show(0);
  EXPECT_FALSE(options->IsCapturing());
  EXPECT_EQ(ctrl->inputBlockCount, 0);
  EXPECT_TRUE(gui->IsInputActive());
  EXPECT_EQ(options->saves, 1);
  // Hiding a hidden window saves nothing; showing saves nothing.
  options->Show(0);
  EXPECT_EQ(options->saves, 1);
  options->Show(1);
  DeviceFrame();
  EXPECT_EQ(options->saves, 1);
  // The close button hides it as the owner does.
  options->GetCloseButton().SetClickCount(1);
  DeviceFrame();
  EXPECT_FALSE(options->IsVisible());
  EXPECT_EQ(options->saves, 2);
  // A window not yet in a GUI saves nothing when hidden.
  CountingOptionsGui loose;
  loose.Show(1);
  loose.Show(0);
  EXPECT_EQ(loose.saves, 0);
}

TEST_F(OptionsGuiTest, SlidersFollowTheSettingsClampedAndLeaveThemAlone) {
  EngineSettings& s = ctrl->engineSettings;
  s.effectDetails = 25;
  s.shadowDetails = 40;  // beyond the slider's range
  s.useHighlightShaderKind[0] = false;
  s.useHighlightShaderKind[2] = true;
  ctrl->noPRShader = false;
  s.musicVolume = 0.25f;
  s.globalVolume = -1.0f;
  gui->SetMouseSpeed(3.0f);
  DeviceFrame();
  const struct {
    OptionsGui::Option option;
    float shown;
  } expected[] = {{OptionsGui::kEffectDetail, 25.0f}, {OptionsGui::kShadowDetail, 10.0f},
                  {OptionsGui::kHighlight0, 0.0f},    {OptionsGui::kHighlight2, 1.0f},
                  {OptionsGui::kPostProcess, 1.0f},   {OptionsGui::kMusicVolume, 0.25f},
                  {OptionsGui::kSoundVolume, 0.0f},   {OptionsGui::kMouseSpeed, 2.0f}};
  for (const auto& e : expected)
    EXPECT_FLOAT_EQ(options->GetSlider(e.option).slider.GetValue(), e.shown) << int(e.option);
  EXPECT_EQ(s.shadowDetails, 40);
  EXPECT_FLOAT_EQ(s.globalVolume, -1.0f);
}

TEST_F(OptionsGuiTest, ADraggedValueReachesItsSetting) {
  EngineSettings& s = ctrl->engineSettings;
  const struct {
    OptionsGui::Option option;
    float value;
    std::function<bool()> check;
  } cases[] = {
      {OptionsGui::kGamma, 0.0f, [] { return g_Gamma == 0.0f; }},
      {OptionsGui::kEffectDetail, 50.0f, [&] { return s.effectDetails == 50; }},
      {OptionsGui::kShadowDetail, 4.9f, [&] { return s.shadowDetails == 4; }},
      {OptionsGui::kHighlight0, 0.0f, [&] { return !s.useHighlightShaderKind[0]; }},
      {OptionsGui::kHighlight2, 1.0f, [&] { return s.useHighlightShaderKind[2]; }},
      {OptionsGui::kPostProcess, 0.0f, [&] { return ctrl->noPRShader; }},
      {OptionsGui::kPostProcess, 1.0f, [&] { return !ctrl->noPRShader; }},
      {OptionsGui::kSoundVolume, 0.5f, [&] { return s.globalVolume == 0.5f; }},
      {OptionsGui::kMusicVolume, 0.75f, [&] { return s.musicVolume == 0.75f; }},
      {OptionsGui::kEffectsVolume, 0.3f, [&] { return s.soundFxVolume == 0.3f; }},
      {OptionsGui::kSpeechVolume, 0.2f, [&] { return s.speechVolume == 0.2f; }},
      {OptionsGui::kMouseSpeed, 1.5f, [&] { return gui->GetMouseSpeed() == 1.5f; }},
  };
  for (const auto& c : cases) {
    OptionsGui::ApplyValue(c.option, c.value);
    EXPECT_TRUE(c.check()) << int(c.option) << " " << c.value;
  }
  g_Gamma = 0.5f;
}

// The start-up settings and the slider give the device one gamma factor for one value: the
// value + 0.5, so that the middle is the straight ramp.
TEST_F(OptionsGuiTest, TheStartUpAndTheSliderSetTheSameDeviceGamma) {
  for (const float v : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(v);
    const std::string text = "GammaCorrection=" + std::to_string(2.0f * v - 1.0f) + "\n";
    ConfigFileReader settings;
    ASSERT_EQ(settings.LoadFromMemory(int(text.size()), text.data()), 0);
    ctrl->ReadGameSettings(settings);
    EXPECT_FLOAT_EQ(g_Gamma, v);
    const D3DGAMMARAMP atStartUp = gfx->GetStoredGammaRamp();
    gfx->SetGamma(3.0f);  // something else in between
    OptionsGui::ApplyValue(OptionsGui::kGamma, v);
    const D3DGAMMARAMP fromTheSlider = gfx->GetStoredGammaRamp();
    for (int i = 0; i < 256; i += 51) EXPECT_EQ(atStartUp.red[i], fromTheSlider.red[i]) << i;
    const double factor = v + 0.5;
    EXPECT_EQ(atStartUp.green[128], static_cast<uint16_t>(std::pow(128.0 / 255.0, factor) * 65535.0 + 0.5));
  }
  g_Gamma = 0.5f;
}

TEST_F(OptionsGuiTest, TheControlSectionListsEveryRowAndTheContentEndsAtItsLastRow) {
  for (int row = 0; row < OptionsGui::kKeyRowCount; ++row) EXPECT_GE(OptionsGui::KeyRowAction(row), 0) << row;
  EXPECT_EQ(OptionsGui::KeyRowTop(0), 630);
  EXPECT_EQ(OptionsGui::KeyRowTop(24), 1470);
  EXPECT_EQ(OptionsGui::KeyRowTop(25), 1540);
  EXPECT_EQ(OptionsGui::KeyRowTop(29), 1680);
  EXPECT_EQ(OptionsGui::KeyRowTop(30), 1750);
  EXPECT_EQ(OptionsGui::KeyRowTop(32), 1820);
  EXPECT_EQ(Controls::GetActionName(OptionsGui::KeyRowAction(19)), std::string("Skill0"));
  EXPECT_EQ(options->GetList().GetContentSize().y, OptionsGui::kContentHeight);
  EXPECT_EQ(options->GetSize().x, 900);
  EXPECT_EQ(options->GetSize().y, 600);
}

// The software OpenGL driver keeps two small blocks of its first draw call unreachable, which
// the leak checker of the sanitizer build reports; the image is checked without it.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(OptionsGuiTest, TheWindowIsDrawnWithItsSlidersAndKeys) {
  g_Controls.ClearBindings();
  Action("Up").first = {1, kDikW};
  options->UpdateKeyTexts();
  ctrl->engineSettings.effectDetails = 50;
  ctrl->engineSettings.globalVolume = 0.75f;
  // Two views of the 900 x 600 window on the small screen: its top left with the graphics
  // sliders, and the key rows scrolled into view.
  options->SetPos(-330, -40);
  DeviceFrame();
  ExpectImage("options_window_top", ReadBack(kScreenW, kScreenH), kScreenW, kScreenH);
  options->GetList().GetVScroll().SetValue(options->GetList().GetVScroll().GetMaxValue() * 0.45f);
  options->SetPos(-330, -20);
  DeviceFrame();
  ExpectImage("options_window_keys", ReadBack(kScreenW, kScreenH), kScreenW, kScreenH);
}
#endif

}  // namespace

namespace {

// The controller's own window, opened and closed by the game's keys; a capture holds them.
TEST_F(OptionsGuiTest, TheOptionsKeyTogglesTheControllersWindowAndACaptureHoldsTheKeys) {
  constexpr int kDikO = 0x18;
  g_Controls.ClearBindings();
  Action("Options").first = {1, kDikO};
  ctrl->AddOptionsWindow();
  OptionsGui& window = ctrl->GetOptionsGui();
  ASSERT_EQ(window.GetGui(), gui.get());
  EXPECT_FALSE(window.IsVisible());
  const auto press = [&](int key) {
    PushKey(this->window, SdlScancodeOfDik(key), true);
    DrainMessages();
    keyboard->Update(false);
    ctrl->HandleGameKeys(0.02);
    // Escape is answered by the controller's pause windows, as in every game frame.
    ctrl->UpdatePauseWindows();
    Frame();
    PushKey(this->window, SdlScancodeOfDik(key), false);
    DeviceFrame();
  };
  press(kDikO);
  EXPECT_TRUE(window.IsVisible());
  // Waiting for a key: the Options key is the binding, not the toggle.
  window.GetKeyRow(0).first.SetClickCount(1);
  DeviceFrame();
  ASSERT_TRUE(window.IsCapturing());
  press(kDikO);
  EXPECT_TRUE(window.IsVisible());
  EXPECT_FALSE(window.IsCapturing());
  EXPECT_EQ(Action("Up").first, (KeyCode{1, kDikO}));
  EXPECT_EQ(Action("Options").first, KeyCode{});
  // Escape closes it.
  press(kDikEscape);
  EXPECT_FALSE(window.IsVisible());
  gui->GetRoot()->RemoveChild(&window);
}

}  // namespace
