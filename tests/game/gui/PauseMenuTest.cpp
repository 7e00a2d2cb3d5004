// The pause menu's offer by the hero's life, debug mode and the network state; Escape and the
// resume button opening and closing it with the pause flag; the help window pausing the game
// exactly while it shows, however it is closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "../../engine/gui/GuiWidgetSupport.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/TextDatabase.h"
#include "game/control/LobbyGlue.h"
#include "game/control/ProgramEntry.h"
#include "game/gui/PauseMenuGui.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

class PauseCtrl : public KorvexGameCtrl {
 public:
  bool network = false, joining = false;
  bool IsMultiplayer() override { return network; }
  bool IsJoiningNetworkGame(int) override { return joining; }
  int loads = 0;
  int LoadGame(int, int, int) override { return ++loads, 1; }
  void DropHero() { mainCharacter = nullptr; }
  RVM_GuiField& LabelLayer() { return gameWindowLayer; }
};

class PauseMenuTest : public WidgetTest {
 public:
  void SetUp() override {
    WidgetTest::SetUp();
    ResetLog();
    // The demo's texts.
    InitializeTextDatabase();
    ASSERT_TRUE(g_TextDatabase->Open((std::string(BRASK_BUILD_DATA_DIR) + "/lang/en/localisation.db").c_str()));
    ctrl = std::make_unique<PauseCtrl>();
    hero.playerCharacter = true;
    ctrl->SetMainCharacter(&hero);
    // The options window starts hidden, as the controller's window set-up leaves it.
    ctrl->GetOptionsGui().Show(0);
    for (RVM_GuiField* window : std::initializer_list<RVM_GuiField*>{&Menu(), &Help()}) gui->AddWindow(window);
    Menu().SetSize(300, 400);
    Menu().GetCloseButton().SetRect(270, 5, 291, 26);
    Menu().GetCloseButton().Show(1);
    Menu().BuildLayout();
    Help().BuildLayout();
  }
  void TearDown() override {
    for (RVM_GuiField* window : std::initializer_list<RVM_GuiField*>{&Menu(), &Help()})
      gui->GetRoot()->RemoveChild(window);
    g_DebugMode = 0;
    ctrl.reset();
    g_TextDatabase->Close();
    ShutdownTextDatabase();
    WidgetTest::TearDown();
  }
  PauseMenuGui& Menu() { return ctrl->GetPauseMenuGui(); }
  HelpGui& Help() { return ctrl->GetHelpGui(); }
  void Frame() { WidgetTest::Frame(); }
  bool Paused() const { return ctrl->pauseByte != 0; }
  // The shown entries, in the menu's order: resume, close, checkpoint, restart, options,
  // help, main menu, exit.
  std::string Offer() {
    PauseMenuGui& m = Menu();
    std::string shown;
    const std::pair<RVM_GuiField*, char> entries[] = {
        {&m.resumeButton, 'R'}, {&m.GetCloseButton(), 'X'}, {&m.lastCheckpointButton, 'C'},
        {&m.restartLevelButton, 'L'}, {&m.optionsButton, 'O'}, {&m.helpButton, 'H'},
        {&m.mainMenuButton, 'M'}, {&m.exitButton, 'E'}};
    for (const auto& [field, letter] : entries)
      if (field->IsVisible()) shown += letter;
    return shown;
  }

  std::unique_ptr<PauseCtrl> ctrl;
  CreatureObj_KX hero;
};

TEST_F(PauseMenuTest, TheMenuOffersItsEntriesByLifeDebugAndNetwork) {
  struct Case {
    const char* name;
    bool dead, noHero;
    int debug;
    bool network, joining;
    const char* offer;
  } cases[] = {
      {"alive", false, false, 0, false, false, "RXCLOHME"},
      {"dead", true, false, 0, false, false, "CLOHME"},
      {"no hero", false, true, 0, false, false, "CLOHME"},
      {"dead in debug mode", true, false, 1, false, false, "RXCLOHME"},
      {"multiplayer, dead", true, false, 0, true, false, "RXCOHME"},
      {"joining", false, false, 0, true, true, "RXME"},
      {"launched by the lobby", false, false, 0, false, false, "RXCLOHE"},
      {"joining, launched by the lobby", false, false, 0, true, true, "RXE"},
  };
  // A lobby kit that reports a join command when its flag says the lobby launched the game.
  static bool lobbyLaunched = false;
  static const LobbyKit kit = {[](int) { return true; }, [] { return lobbyLaunched; }, [] { return true; },
                               [] { return false; },     [] { return "127.0.0.1"; },   [] { return ""; },
                               [] {}};
  LobbySetKit(&kit);
  for (const Case& c : cases) {
    hero.dead = c.dead ? 1 : 0;
    if (c.noHero) ctrl->DropHero();
    g_DebugMode = c.debug;
    ctrl->network = c.network;
    ctrl->joining = c.joining;
    lobbyLaunched = std::string(c.name).find("lobby") != std::string::npos;
    ctrl->TogglePause();
    ASSERT_TRUE(Menu().IsVisible()) << c.name;
    Frame();
    EXPECT_EQ(Offer(), c.offer) << c.name;
    ctrl->TogglePause();
    if (c.noHero) ctrl->SetMainCharacter(&hero);
  }
  LobbySetKit(nullptr);
  LobbyReset();
}

// The dead hero's ways back: alone, the last checkpoint loads the newest save (none here, so the
// menu stays) and the restart without a save of the level's start resets the level; in a
// network game both are requests to the server and the menu closes.
TEST_F(PauseMenuTest, CheckpointAndRestartLoadAloneAndAskTheServerInANetworkGame) {
  struct Case {
    const char* name;
    bool network;
    bool restart;
    bool menuStays;
    int levelResets;
    const char* sent;
  } cases[] = {
      {"alone, last checkpoint without a save", false, false, true, 0, nullptr},
      {"alone, restart without a save", false, true, false, 1, nullptr},
      {"network, last checkpoint", true, false, false, 0, "NetSend: load checkpoint 0"},
      {"network, restart", true, true, false, 0, "NetSend: restart level"},
  };
  std::filesystem::remove_all("save");
  for (const Case& c : cases) {
    ResetLog();
    ctrl->GetWorld().ClearWorldEvents();
    ctrl->SetLogNetworkTraffic(1);
    hero.dead = 1;
    ctrl->network = c.network;
    ctrl->EscapeAction();
    ASSERT_TRUE(Menu().IsVisible()) << c.name;
    Frame();
    (c.restart ? Menu().restartLevelButton : Menu().lastCheckpointButton).SetClickCount(1);
    ctrl->UpdatePauseWindows();
    EXPECT_EQ(Menu().IsVisible(), c.menuStays) << c.name;
    EXPECT_EQ(ctrl->loads, 0) << c.name;
    int resets = 0;
    WorldCtrl& world = ctrl->GetWorld();
    for (int i = 0; i < world.worldEvents.GetCount(); ++i) {
      const WorldEvent* event = world.worldEvents.GetAt(i);
      resets += event->type == WorldEvent::kLevelReset && event->dataSize == 1 && event->data[0] == 0;
    }
    EXPECT_EQ(resets, c.levelResets) << c.name;
    const std::string log = ReadWholeFile(g_LogFileName);
    // The request, when there is one, is all the client sends.
    const size_t sent = c.sent ? log.find(c.sent) : std::string::npos;
    EXPECT_EQ(sent != std::string::npos, c.sent != nullptr) << c.name << "\n" << log;
    EXPECT_EQ(log.find("NetSend"), sent) << c.name << "\n" << log;
    if (Menu().IsVisible()) ctrl->EscapeAction();
  }
  hero.dead = 0;
}

// Escape opens the menu and pauses; the resume button closes it and the game runs again; the
// close button closes it and toggles the pause flag back.
TEST_F(PauseMenuTest, EscapeAndResumeOpenAndCloseTheMenuWithThePause) {
  ctrl->EscapeAction();
  EXPECT_TRUE(Menu().IsVisible());
  EXPECT_TRUE(Paused());
  Frame();
  Menu().resumeButton.SetClickCount(1);
  ctrl->UpdatePauseWindows();
  EXPECT_FALSE(Menu().IsVisible());
  EXPECT_FALSE(Paused());
  ctrl->EscapeAction();
  Frame();
  Menu().GetCloseButton().SetClickCount(1);
  Frame();
  EXPECT_FALSE(Menu().IsVisible());
  EXPECT_FALSE(Paused());
  // The mission log closes with Escape before the menu opens.
  ctrl->GetMissionLogGui().Show(true);
  ctrl->EscapeAction();
  EXPECT_FALSE(ctrl->GetMissionLogGui().IsVisible());
  EXPECT_TRUE(Menu().IsVisible());
}

// The pause key's toggle closes the character windows and the chat input first; with the
// options window open it closes that alone.
TEST_F(PauseMenuTest, TogglePauseClosesTheCharacterWindowsAndTheChatFirst) {
  ctrl->GetSkillTreeGui().Show(true);
  ctrl->GetCharacterGui().Show(true);
  ctrl->GetMissionLogGui().Show(true);
  ctrl->GetChatGui().ToggleExpanded();
  ASSERT_TRUE(ctrl->GetChatGui().IsExpanded());
  ctrl->TogglePause();
  EXPECT_FALSE(ctrl->GetSkillTreeGui().IsVisible());
  EXPECT_FALSE(ctrl->GetCharacterGui().IsVisible());
  EXPECT_FALSE(ctrl->GetMissionLogGui().IsVisible());
  EXPECT_FALSE(ctrl->GetChatGui().IsExpanded());
  EXPECT_TRUE(Menu().IsVisible());
  EXPECT_TRUE(Paused());
  ctrl->GetOptionsGui().Show(1);
  ctrl->TogglePause();
  EXPECT_FALSE(ctrl->GetOptionsGui().IsVisible());
  EXPECT_TRUE(Menu().IsVisible());
  ctrl->TogglePause();
  EXPECT_FALSE(Menu().IsVisible());
  EXPECT_FALSE(Paused());
}

// Leaving for the main menu takes the pause menu away with the pause: it does not stay over
// the start menu.
TEST_F(PauseMenuTest, TheMainMenuEntryClosesTheMenuWithThePause) {
  ctrl->EscapeAction();
  ASSERT_TRUE(Menu().IsVisible());
  ASSERT_TRUE(Paused());
  Frame();
  Menu().mainMenuButton.SetClickCount(1);
  ctrl->UpdatePauseWindows();
  EXPECT_FALSE(Menu().IsVisible());
  EXPECT_FALSE(Paused());
}

// The name labels' layer lies behind the windows: neither showing it nor a press on one of its
// labels (which activates the layer) brings it over the pause menu.
TEST_F(PauseMenuTest, TheNameLabelsStayBehindThePauseMenu) {
  RVM_Gui* const saved = g_Gui;
  g_Gui = gui.get();
  ctrl->BuildGameWindows();
  g_Gui = saved;
  RVM_GuiField& layer = ctrl->LabelLayer();
  RVM_GuiField* root = gui->GetRoot();
  ASSERT_EQ(layer.GetParent(), root);
  layer.Show(false);
  ctrl->TogglePause();
  ASSERT_TRUE(Menu().IsVisible());
  // Front first: the menu's place must come before the layer's.
  auto menuInFront = [&] { return root->FindChildPosition(&Menu()) < root->FindChildPosition(&layer); };
  layer.Show(true);
  EXPECT_TRUE(menuInFront()) << "shown";
  layer.BringToFront();
  gui->ActivateField(&layer, true);
  EXPECT_TRUE(menuInFront()) << "activated";
  Frame();
  EXPECT_TRUE(menuInFront()) << "after a frame";
  ctrl->TogglePause();
}

TEST_F(PauseMenuTest, TheHelpPausesTheGameExactlyWhileItShows) {
  struct Case {
    const char* how;
    std::function<void(PauseMenuTest&)> close;
  } cases[] = {
      {"OK button", [](PauseMenuTest& t) {
         t.Help().okButton.SetClickCount(1);
         t.Frame();
       }},
      {"close button", [](PauseMenuTest& t) {
         t.Help().GetCloseButton().SetClickCount(1);
         t.Frame();
       }},
      {"help action", [](PauseMenuTest& t) { t.ctrl->ToggleHelp(); }},
  };
  for (const Case& c : cases) {
    // Opened from the pause menu's help button: the menu closes, the help shows, paused.
    ctrl->EscapeAction();
    Frame();
    Menu().helpButton.SetClickCount(1);
    ctrl->UpdatePauseWindows();
    EXPECT_FALSE(Menu().IsVisible()) << c.how;
    EXPECT_TRUE(Help().IsVisible()) << c.how;
    EXPECT_TRUE(Paused()) << c.how;
    EXPECT_EQ(Help().lines.GetLineCount(), 1) << c.how;
    c.close(*this);
    EXPECT_FALSE(Help().IsVisible()) << c.how;
    EXPECT_FALSE(Paused()) << c.how;
  }
}

}  // namespace

namespace {

#if !defined(__SANITIZE_ADDRESS__)

TEST_F(PauseMenuTest, TheMenuAsDrawn) {
  ctrl->EscapeAction();
  Menu().SetPos(10, 0);
  Frame();
  ExpectImage("pause_menu", ReadBack(kScreenW, kScreenH), kScreenW, kScreenH);
}

#endif

}  // namespace
