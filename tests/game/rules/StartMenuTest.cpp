// The start menu on the real controller with the demo data, driven through the devices and the
// window messages as a player drives it: a new character with a good name starts the village,
// each bad name shows the menu's message and makes no folder, the saved characters are listed,
// stepped through, deleted after the question and started; Escape steps back a page. The
// pages as they are drawn are compared with stored images.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../engine/gfx/GfxTestSupport.h"
#include "DemoTranscript.h"
#include "GameDevices.h"
#include "SdlTestEvents.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/EngineLinks.h"
#include "game/control/StateManager.h"
#include "game/control/ProgramEntry.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/KorvexGameStateManager.h"
#include "game/rules/PlayerSaveID.h"
#include "platform/win32/Messages.h"
#include "platform/win32/VirtualKeys.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScreenWidth = 1024, kScreenHeight = 640;
constexpr float kStep = 0.05f;

// The game's window procedure as far as the menu needs it: typed characters (and Return) go
// to the focused field.
platform::LRESULT MenuWindowProc(platform::HWND window, uint32_t message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) {
  if (message == platform::WM_CHAR && g_Gui) {
    g_Gui->SendKey(int(wParam), int(lParam));
    return 0;
  }
  return platform::DefWindowProc(window, message, wParam, lParam);
}

// Every file below the folder, for telling that nothing was made.
std::vector<std::string> FilesBelow(const char* folder) {
  std::vector<std::string> out;
  std::error_code error;
  if (!fs::exists(folder, error)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) out.push_back(entry.path().string());
  return out;
}

// The program is started once for the suite (the engine's shaders and windows are made once
// per run); each test enters the menu state anew, as the game does when it returns to the menu.
class StartMenuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ResetLog();
    g_LogTimeSuffix = false;
    CopyDemoFolders(BRASK_BUILD_DATA_DIR, {"cfg", "graphics", "lang", "levels", "models", "shaders", "scripts"});
    OpenDemoLocalisation();
  }
  static void TearDownTestSuite() {
    delete manager;
    manager = nullptr;
    delete ctrl;
    ctrl = nullptr;
    devices.reset();
    CloseDemoLocalisation();
    g_LogTimeSuffix = true;
  }
  void SetUp() override {
    fs::remove_all("save");
    fs::remove_all("saveMP");
  }
  void TearDown() override {
    fs::remove_all("save");
    fs::remove_all("saveMP");
  }

  // The program's start without a test character (once): its settings, its view with the
  // windows; then the menu state.
  void StartMenu() {
    if (!ctrl) {
      devices = std::make_unique<GameDevices>("BraskStartMenuTest", kScreenWidth, kScreenHeight, MenuWindowProc);
      ASSERT_EQ(devices->error, "");
      ctrl = static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
      manager = static_cast<KorvexGameStateManager*>(CreateKorvexGameStateManager());
      ctrl->SetStateManager(manager);
      g_LanguageDir = "en\\";  // as the program reads it from game.cfg
      try {
        ctrl->LoadActions();
        ctrl->LoadStrategies();
        ctrl->LoadTreasureLists();
        ctrl->LoadItems();
        ctrl->LoadSettings();
        ctrl->InitView();
      } catch (const ErrorMsg& error) {
        FAIL() << "the program did not start: " << error.message;
      }
    }
    ResetLog();
    ctrl->menuMultiplayerMode = 0;
    ctrl->startMenu.selectionPage.messageBox.Show(0);
    ctrl->startMenu.selectionPage.deleteQuestion.Show(0);
    try {
      manager->SetState(StateManager::kStateMenu);
    } catch (const ErrorMsg& error) {
      FAIL() << "the menu did not start: " << error.message;
    }
    Frame();
  }

  // One frame of the game: the window messages, the devices, the state's step and its render
  // (which runs the GUI's input pass).
  void Frame() {
    platform::MSG message;
    while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
      platform::TranslateMessage(&message);
      platform::DispatchMessage(&message);
    }
    g_Gui->SetMouseWindowPos(cursor.x, cursor.y);
    UpdateInputDevices(g_Keyboard);
    const int state = manager->GetState();
    if (state != StateManager::kStateMenu && state != StateManager::kStateGame) return;
    manager->Update(kStep);
    if (manager->GetState() == state) manager->Render();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // A left click in the middle of the field, then a frame for the menu to take it.
  void Click(RVM_GuiField& field) {
    ASSERT_TRUE(field.IsVisible()) << "the field to click is hidden";
    const RVM_Rect r = field.GetScreenRect();
    cursor = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    PushMotion(devices->window, cursor.x, cursor.y, 0, 0);
    Frame();
    PushButton(devices->window, SDL_BUTTON_LEFT, true, cursor.x, cursor.y);
    Frame();
    PushButton(devices->window, SDL_BUTTON_LEFT, false, cursor.x, cursor.y);
    Frames(2);
  }
  void Key(SDL_Scancode key) {
    PushKey(devices->window, key, true);
    Frame();
    PushKey(devices->window, key, false);
    Frames(2);
  }
  void Type(const char* text) {
    PushText(devices->window, text);
    Frame();
  }

  StartMenuMainPage& Main() { return ctrl->startMenu.mainPage; }
  StartMenuSelectionPage& Selection() { return ctrl->startMenu.selectionPage; }
  StartMenuCreationPage& Creation() { return ctrl->startMenu.creationPage; }
  int State() { return manager->GetState(); }
  // Which page shows: "main", "selection", "creation", "multiplayer" or a list of several.
  std::string Shown() {
    std::string out;
    auto add = [&](bool visible, const char* name) {
      if (!visible) return;
      if (!out.empty()) out += "+";
      out += name;
    };
    add(Main().page.IsVisible(), "main");
    add(Selection().page.IsVisible(), "selection");
    add(Creation().page.IsVisible(), "creation");
    add(ctrl->startMenu.multiplayerPage.page.IsVisible(), "multiplayer");
    return out.empty() ? "none" : out;
  }

  // The GUI alone, drawn over black, read back from the screen.
  std::vector<uint32_t> DrawMenuOnly() {
    // Without the name input's blinking caret.
    Creation().window.SetFocus(true);
    g_Gfx->Clear(0xFF000000u);
    g_Gfx->BeginScene();
    g_Gui->Run(0, 1);
    g_Gfx->EndScene();
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) pixels.push_back(g_Gfx->GetDevice()->TestReadPixel(x, y) | 0xFF000000u);
    return pixels;
  }

  static inline std::unique_ptr<GameDevices> devices;
  static inline KorvexGameCtrl* ctrl = nullptr;
  static inline KorvexGameStateManager* manager = nullptr;
  RVM_Point cursor = {1, 1};
};

// Two saved characters of the single-player kind, the older first.
void MakeTwoCharacters() {
  MakeCharacterEntry(wString(u"Ann"), "Hero", false, 0x11);
  const fs::path first = "save/Ann_11/player.sv";
  fs::last_write_time(first, fs::last_write_time(first) - std::chrono::seconds(60));
  MakeCharacterEntry(wString(u"Bo"), "Hero", false, 0x22);
}

TEST_F(StartMenuTest, ANewCharacterWithAGoodNameStartsTheVillage) {
  StartMenu();
  EXPECT_EQ(Shown(), "main");
  // No character yet: single player goes straight to the creation page, with the class and
  // the default name.
  Click(Main().singlePlayerButton);
  EXPECT_EQ(Shown(), "creation");
  EXPECT_EQ(Creation().classNameLine.GetText(), wString(u"Wayfarer"));
  ASSERT_EQ(Creation().classInfo.viewer.GetLineCount(), 1);
  EXPECT_NE(std::u16string(Creation().classInfo.viewer.GetLine(0).CStr()).find(u"short sword"), std::u16string::npos);
  EXPECT_EQ(Creation().nameInput.GetText(), wString(u"Wanderer"));
  EXPECT_TRUE(Creation().nameInput.IsFocused());
  // The first typed character replaces the default name; Return starts the game.
  Type("Ann");
  EXPECT_EQ(Creation().nameInput.GetText(), wString(u"Ann"));
  Key(SDL_SCANCODE_RETURN);
  ASSERT_EQ(State(), StateManager::kStateGame);
  EXPECT_EQ(ctrl->GetCurrentCharacter().name, wString(u"Ann"));
  EXPECT_STREQ(ctrl->GetCurrentCharacter().className.CStr(), "Hero");
  const std::string folder = ctrl->GetCurrentCharacter().folder.CStr();
  EXPECT_EQ(folder.rfind("save\\Ann_", 0), 0u) << folder;
  EXPECT_TRUE(fs::exists(std::string("save/") + folder.substr(5, folder.size() - 6) + "/player.sv")) << folder;
  EXPECT_NE(ReadWholeFile("logfile.txt").find("village.cfg"), std::string::npos);
  // The menu's pages are gone with the menu state.
  EXPECT_FALSE(ctrl->startMenu.pageSet.IsVisible());
  EXPECT_EQ(Shown(), "none");
}

TEST_F(StartMenuTest, ABadOrUsedNameShowsTheMessageAndMakesNoFolder) {
  MakeCharacterEntry(wString(u"Ann"), "Hero", false, 0x11);
  const std::vector<std::string> before = FilesBelow("save");
  StartMenu();
  Click(Main().singlePlayerButton);
  ASSERT_EQ(Shown(), "selection");
  Click(Selection().newCharacterButton);
  ASSERT_EQ(Shown(), "creation");
  struct Case {
    std::u16string name;
    const char* message;
  };
  const Case cases[] = {
      {u" ", "nameEmpty"},
      {u"   ", "nameEmpty"},
      {std::u16string(kMaxCharacterNameLength + 1, u'a'), "nameTooLong"},
      {u"a/b", "nameBadCharacter"},
      {u"a\\b", "nameBadCharacter"},
      {u"..", "nameBadCharacter"},
      {u".", "nameBadCharacter"},
      {u"a..b", "nameBadCharacter"},
      {u"C:", "nameBadCharacter"},
      {u"x\u0001y", "nameBadCharacter"},
      {u"tab\tname", "nameBadCharacter"},
      {u"who?", "nameBadCharacter"},
      {u"Ann", "nameTaken"},
      {u"ANN", "nameTaken"},
  };
  QuestionGui& box = Selection().messageBox;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message));
    Creation().nameInput.SetText(wString(c.name.c_str()));
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(State(), StateManager::kStateMenu);
    EXPECT_EQ(Shown(), "creation");
    ASSERT_TRUE(box.IsVisible());
    EXPECT_EQ(box.GetQuestionText().GetText(), GetGuiText("question", c.message));
    EXPECT_EQ(FilesBelow("save"), before);
    Click(box.GetButton(0));
    EXPECT_FALSE(box.IsVisible());
  }
  // An empty name: the start does nothing at all.
  Creation().nameInput.SetText(wString(u""));
  Click(Creation().startButton);
  EXPECT_EQ(State(), StateManager::kStateMenu);
  EXPECT_FALSE(box.IsVisible());
  EXPECT_EQ(FilesBelow("save"), before);
}

TEST_F(StartMenuTest, SavedCharactersAreSteppedThroughDeletedAfterTheQuestionAndWrapped) {
  MakeTwoCharacters();
  StartMenu();
  ASSERT_EQ(ctrl->singlePlayerCharacters.GetCount(), 2);
  Click(Main().singlePlayerButton);
  ASSERT_EQ(Shown(), "selection");
  EXPECT_TRUE(Selection().leftArrow.IsVisible());
  EXPECT_TRUE(Selection().startButton.IsVisible());
  EXPECT_FALSE(Selection().multiplayerSelectButton.IsVisible());
  // Not yet converted: the convert button shows.
  EXPECT_TRUE(Selection().convertButton.IsVisible());
  EXPECT_EQ(Selection().nameLine.GetText(), wString(u"Ann"));
  EXPECT_EQ(Selection().infoLine.GetText(), wString(u"Wayfarer - chapter 1 - level 1 - easy"));
  Click(Selection().rightArrow);
  EXPECT_EQ(Selection().nameLine.GetText(), wString(u"Bo"));
  Click(Selection().rightArrow);
  EXPECT_EQ(Selection().nameLine.GetText(), wString(u"Ann"));
  Click(Selection().leftArrow);
  EXPECT_EQ(Selection().nameLine.GetText(), wString(u"Bo"));

  // No keeps the character; Yes deletes its folder and selects the one before it.
  Click(Selection().deleteButton);
  ASSERT_TRUE(Selection().deleteQuestion.IsVisible());
  Click(Selection().deleteQuestion.GetButton(1));
  EXPECT_TRUE(fs::exists("save/Bo_22/player.sv"));
  EXPECT_EQ(ctrl->singlePlayerCharacters.GetCount(), 2);
  Click(Selection().deleteButton);
  Click(Selection().deleteQuestion.GetButton(0));
  EXPECT_FALSE(fs::exists("save/Bo_22"));
  EXPECT_TRUE(fs::exists("save/Ann_11/player.sv"));
  ASSERT_EQ(ctrl->singlePlayerCharacters.GetCount(), 1);
  EXPECT_EQ(Selection().nameLine.GetText(), wString(u"Ann"));
  // Deleting the last one leads back to the main page.
  Click(Selection().deleteButton);
  Click(Selection().deleteQuestion.GetButton(0));
  EXPECT_FALSE(fs::exists("save/Ann_11"));
  EXPECT_EQ(ctrl->singlePlayerCharacters.GetCount(), 0);
  EXPECT_EQ(Shown(), "main");
}

TEST_F(StartMenuTest, AnIndexOneStepOutsideTheListWraps) {
  MakeTwoCharacters();
  MakeCharacterEntry(wString(u"Cy"), "Hero", false, 0x33);
  StartMenu();
  ASSERT_EQ(ctrl->singlePlayerCharacters.GetCount(), 3);
  struct Case {
    int index;
    const char16_t* name;
  };
  for (Case c : {Case{3, u"Ann"}, Case{-1, u"Cy"}, Case{1, u"Bo"}, Case{4, u"Bo"}, Case{-3, u"Ann"}}) {
    const KorvexGameCtrl::PlayerSaveID_Creature* entry = ctrl->SelectCharacter(c.index, false, false, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, wString(c.name)) << c.index;
    EXPECT_EQ(ctrl->GetCurrentCharacter().name, wString(c.name)) << c.index;
  }
  // An empty list selects nothing.
  EXPECT_EQ(ctrl->SelectCharacter(0, true, false, 0), nullptr);
}

TEST_F(StartMenuTest, StartPlaysTheSelectedCharacterAndEscapeStepsBack) {
  MakeCharacterEntry(wString(u"Ann"), "Hero", false, 0x11);
  StartMenu();
  // Escape on the main page does nothing.
  Key(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(Shown(), "main");
  EXPECT_EQ(State(), StateManager::kStateMenu);
  Click(Main().singlePlayerButton);
  ASSERT_EQ(Shown(), "selection");
  // One character: no arrows.
  EXPECT_FALSE(Selection().leftArrow.IsVisible());
  EXPECT_FALSE(Selection().rightArrow.IsVisible());
  Key(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(Shown(), "main");
  Click(Main().singlePlayerButton);
  Click(Selection().newCharacterButton);
  ASSERT_EQ(Shown(), "creation");
  // Back from the creation page: the list has a character, so the selection page.
  Key(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(Shown(), "selection");
  Click(Selection().startButton);
  ASSERT_EQ(State(), StateManager::kStateGame);
  EXPECT_EQ(ctrl->GetCurrentCharacter().name, wString(u"Ann"));
  EXPECT_STREQ(ctrl->GetCurrentCharacter().folder.CStr(), "save\\Ann_11\\");
  EXPECT_EQ(Shown(), "none");
}

TEST_F(StartMenuTest, TheMultiplayerRoadOffersChoosingAGame) {
  StartMenu();
  Click(Main().multiPlayerButton);
  ASSERT_EQ(Shown(), "creation");
  EXPECT_EQ(ctrl->menuMultiplayerMode, 1);
  EXPECT_FALSE(Creation().startButton.IsVisible());
  EXPECT_TRUE(Creation().multiplayerSelectButton.IsVisible());
  // Return with the start button hidden opens the multiplayer page for a new character.
  Key(SDL_SCANCODE_RETURN);
  EXPECT_EQ(Shown(), "multiplayer");
  EXPECT_EQ(ctrl->startMenu.multiplayerPage.origin, 0);
  EXPECT_TRUE(ctrl->startMenu.multiplayerPage.hostGui.IsVisible());
  EXPECT_FALSE(ctrl->startMenu.multiplayerPage.joinGui.IsVisible());
  EXPECT_TRUE(FilesBelow("saveMP").empty());
}

// The pages as the player sees them, without the level behind: the main page, the selection
// page with two characters and the creation page with its class panel.
// The frames that the render-skip counter keeps from the screen (after a level load, a
// video, a restart) are not drawn: the back buffer holds the clear colour alone, nothing is
// presented, and the menu still takes its input; the next frame draws and shows the menu.
TEST_F(StartMenuTest, FramesKeptFromTheScreenAreNotDrawn) {
  MakeCharacterEntry(wString(u"Ann"), "Hero", false, 0x11);
  StartMenu();
  Frames(4);
  ASSERT_EQ(ctrl->GetRenderSkipCounter(), 0);
  IDirect3DDevice9* device = g_Gfx->GetDevice();
  const RVM_Rect window = Main().page.GetScreenRect();
  const int x = (window.left + window.right) / 2, y = (window.top + window.bottom) / 2;
  const uint32_t fog = ctrl->fogColor | 0xFF000000u;
  const uint32_t drawn = device->TestReadPixel(x, y) | 0xFF000000u;
  ASSERT_NE(drawn, fog) << "the menu's window does not cover the middle of the screen";

  ctrl->RequestDoNotDrawFrames(3);
  const int presented = g_Gfx->GetFrameCounter();
  for (int frame = 0; frame < 3; ++frame) {
    Frame();
    EXPECT_EQ(device->TestReadPixel(x, y) | 0xFF000000u, fog) << "frame " << frame;
    EXPECT_EQ(g_Gfx->GetFrameCounter(), presented) << "frame " << frame;
    EXPECT_EQ(g_Gfx->drawSuppressed, 0) << "frame " << frame;
  }
  // The input of an undrawn frame reaches the menu as in any other.
  ctrl->RequestDoNotDrawFrames(3);
  Click(Main().singlePlayerButton);
  EXPECT_EQ(Shown(), "selection");
  Key(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(Shown(), "main");
  EXPECT_EQ(ctrl->GetRenderSkipCounter(), 0);

  const int before = g_Gfx->GetFrameCounter();
  Frame();
  EXPECT_EQ(device->TestReadPixel(x, y) | 0xFF000000u, drawn);
  EXPECT_EQ(g_Gfx->GetFrameCounter(), before + 1);
}

TEST_F(StartMenuTest, ThePagesDrawAsStored) {
  MakeTwoCharacters();
  StartMenu();
  cursor = {1, 1};
  Frame();
  ExpectStoredImage(std::string(BRASK_TEST_DATA) + "/start_menu_main", DrawMenuOnly(), kScreenWidth, kScreenHeight,
                    kTolerance);
  Click(Main().singlePlayerButton);
  cursor = {1, 1};
  Frame();
  ExpectStoredImage(std::string(BRASK_TEST_DATA) + "/start_menu_selection", DrawMenuOnly(), kScreenWidth,
                    kScreenHeight, kTolerance);
  Click(Selection().newCharacterButton);
  cursor = {1, 1};
  Frame();
  ExpectStoredImage(std::string(BRASK_TEST_DATA) + "/start_menu_creation", DrawMenuOnly(), kScreenWidth,
                    kScreenHeight, kTolerance);
}

}  // namespace
