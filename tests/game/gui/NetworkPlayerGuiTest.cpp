// The multiplayer player list: the class portrait and the blink of a low bar by their rules,
// the controller's entries of a frame (the other players in list order, the local hero and
// absent creatures passed over, half opacity under the expanded chat), and the list as drawn
// with the demo's pictures against a stored image.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../../engine/gui/GuiWidgetSupport.h"
#include "DemoFolder.h"
#include "core/TextDatabase.h"
#include "game/control/StateManager.h"
#include "game/gui/NetworkPlayerGui.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

TEST(NetworkPlayerGuiRules, TheClassBitsChooseThePortrait) {
  struct Case {
    uint32_t bits;
    int index;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {8, 2}, {0x80000000u, 2}};
  for (const Case& c : cases) EXPECT_EQ(NetworkPlayerGuiEntry::ClassIndex(c.bits), c.index) << c.bits;
}

TEST(NetworkPlayerGuiRules, ALowBarBlinksRedEveryPeriod) {
  constexpr uint32_t kNormal = NetworkPlayerGuiEntry::kBarColour, kRed = NetworkPlayerGuiEntry::kBlinkColour;
  struct Case {
    float fraction;
    double t;
    uint32_t colour;
  } cases[] = {{0.5f, 1.0, kNormal}, {0.33f, 1.0, kNormal}, {0.2f, 0.5, kNormal}, {0.2f, 1.0, kRed},
               {0.0f, 1.0, kRed},    {0.2f, 1.6, kNormal},  {0.2f, -0.5, kRed}};
  for (const Case& c : cases)
    EXPECT_EQ(NetworkPlayerGuiEntry::BarColour(c.fraction, c.t), c.colour) << c.fraction << " at " << c.t;
}

// A controller that counts as a running network game in the game state.
class PlayerListCtrl : public KorvexGameCtrl {
 public:
  CreatureObj* hero = nullptr;
  CreatureObj* GetMainCharacter() override { return hero; }
  void Connect() { m_ConnectionState = eRunningGame; }
  void Disconnected() { m_ConnectionState = 0; }
};

class NetworkPlayerGuiTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    g_Gfx = gfx.get();
    // The demo's pictures, configuration and texts under the names the controller reads.
    previous = EnterDemoFolder("player_list", {"graphics", "cfg", "lang"});
    InitializeTextDatabase();
    ASSERT_TRUE(g_TextDatabase->Open((std::string(BRASK_BUILD_DATA_DIR) + "/lang/en/localisation.db").c_str()));
    ctrl = std::make_unique<PlayerListCtrl>();
    manager.SetState(StateManager::kStateGame);
    ctrl->SetStateManager(&manager);
    ctrl->hero = &hero;
    const char16_t* names[] = {u"Anna", u"Bert", u"Cleo", u"Dora"};
    for (int i = 0; i < 4; ++i) {
      others[i].SetName(wString(names[i]));
      others[i].characterClass = 1u << (i % 3);
    }
  }
  void TearDown() override {
    if (ctrl) {
      ctrl->SetStateManager(nullptr);
      ctrl->Disconnected();
    }
    ctrl.reset();
    if (g_TextDatabase) g_TextDatabase->Close();
    ShutdownTextDatabase();
    std::filesystem::current_path(previous);
    g_Gfx = nullptr;
    WidgetTest::TearDown();
  }
  void AddPlayer(CreatureObj* creature, int32_t health) {
    KorvexGameCtrl::GameNetworkPlayerInfos info;
    info.creature.Set(creature);
    info.health = health;
    ctrl->playerInfos.push_back(std::move(info));
  }
  NetworkPlayerGui& List() { return ctrl->GetNetworkPlayerGui(); }

  std::filesystem::path previous;
  StateManager manager;
  std::unique_ptr<PlayerListCtrl> ctrl;
  CreatureObj_KX hero, others[4];
};

TEST_F(NetworkPlayerGuiTest, TheOtherPlayersFillTheEntriesInListOrder) {
  // A single-player game shows the list without entries.
  AddPlayer(&others[0], 65535);
  ctrl->UpdateNetworkPlayerBars();
  EXPECT_TRUE(List().IsVisible());
  for (NetworkPlayerGuiEntry& entry : List().entries) EXPECT_FALSE(entry.IsVisible());

  ctrl->Connect();
  // The hero's own record and one whose creature is gone give no entry; only the first four
  // records count.
  AddPlayer(&hero, 65535);
  AddPlayer(nullptr, 65535);
  AddPlayer(&others[1], 0);
  AddPlayer(&others[2], 65535);
  ctrl->UpdateNetworkPlayerBars();
  ASSERT_TRUE(List().entries[0].IsVisible());
  ASSERT_TRUE(List().entries[1].IsVisible());
  EXPECT_FALSE(List().entries[2].IsVisible());
  EXPECT_FALSE(List().entries[3].IsVisible());
  EXPECT_TRUE(List().entries[0].healthBar.GetText() == u"Anna");
  EXPECT_FLOAT_EQ(List().entries[0].healthBar.GetFill(), 1.0f);
  EXPECT_EQ(List().entries[0].portraitClass, 0);
  EXPECT_EQ(List().entries[0].portraitDead, 0);
  // Bert has no health left: the dead portrait of his class and an empty bar.
  EXPECT_TRUE(List().entries[1].healthBar.GetText() == u"Bert");
  EXPECT_FLOAT_EQ(List().entries[1].healthBar.GetFill(), 0.0f);
  EXPECT_EQ(List().entries[1].portraitClass, 1);
  EXPECT_EQ(List().entries[1].portraitDead, 1);
  for (NetworkPlayerGuiEntry& entry : List().entries) EXPECT_FLOAT_EQ(entry.opacity, 1.0f);

  // Under the expanded chat the entries are half transparent.
  ctrl->GetChatGui().RVM_GuiField::Show(1);
  ctrl->GetChatGui().ToggleExpanded();
  ctrl->UpdateNetworkPlayerBars();
  for (NetworkPlayerGuiEntry& entry : List().entries) EXPECT_FLOAT_EQ(entry.opacity, 0.5f);

  // Outside the game state the list is hidden.
  manager.SetState(StateManager::kStateMenu);
  ctrl->UpdateNetworkPlayerBars();
  EXPECT_FALSE(List().IsVisible());
}

TEST_F(NetworkPlayerGuiTest, TheListAsDrawn) {
  ctrl->Connect();
  AddPlayer(&others[0], 65535);
  AddPlayer(&others[1], 0);
  AddPlayer(&others[2], 16000);
  NetworkPlayerGui& list = List();
  if (list.GetWindowLevel() == -1) list.SetWindowLevel(1);
  gui->AddWindow(&list);
  list.BuildLayout();
  list.SetPos(0, 36);
  ctrl->UpdateNetworkPlayerBars();
  ASSERT_TRUE(list.entries[2].IsVisible());
  list.entries[1].opacity = 0.5f;
  Frame();
  ExpectImage("network_player_list", ReadBack(kScreenW, kScreenH), kScreenW, kScreenH);
  gui->GetRoot()->RemoveChild(&list);
}

}  // namespace
