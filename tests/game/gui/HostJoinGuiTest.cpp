// The multiplayer page's host and join windows: the host window's offer by the character's
// progress, the join window's list from announced server records (bad ones left out), its
// typed address, refreshes and selection, and both windows drawn with the demo's textures.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../engine/gui/GuiWidgetSupport.h"
#include "../rules/DemoTranscript.h"
#include "core/TextDatabase.h"
#include "game/control/GameConfig.h"
#include "game/control/Localisation.h"
#include "game/gui/HostGui.h"
#include "game/gui/JoinGui.h"
#include "platform/winsock/WinSock.h"

namespace {

// A server's announced record: port, name bytes as given (not terminated when they fill all
// 32), level, difficulty, players and places.
std::array<uint8_t, kServerInfoBytes> Record(uint16_t port, const std::string& name, int32_t level, int32_t difficulty,
                                             uint16_t players, uint16_t places) {
  std::array<uint8_t, kServerInfoBytes> r{};
  auto u16 = [&r](int at, uint16_t v) {
    r[at] = uint8_t(v);
    r[at + 1] = uint8_t(v >> 8);
  };
  auto i32 = [&r](int at, int32_t v) {
    for (int i = 0; i < 4; ++i) r[at + i] = uint8_t(uint32_t(v) >> (8 * i));
  };
  u16(0, 0x0100);
  u16(2, port);
  std::memcpy(r.data() + 4, name.data(), std::min<size_t>(name.size(), 32));
  i32(36, level);
  i32(40, difficulty);
  u16(44, players);
  u16(46, places);
  return r;
}

TEST(ServerInfoTest, AnnouncedRecordsAreReadAndBadOnesLeftOut) {
  struct Case {
    const char* what;
    std::array<uint8_t, kServerInfoBytes> record;
    bool good;
    const char* name;
  };
  const Case cases[] = {
      {"a game", Record(6705, "Brask game", 3, 2, 1, 4), true, "Brask game"},
      {"a full game", Record(7000, "Full", 1, 1, 4, 4), true, "Full"},
      {"a name of 31 characters", Record(7000, std::string(31, 'n'), 1, 1, 0, 4), true, nullptr},
      {"a name without its terminator", Record(7000, std::string(32, 'n'), 1, 1, 0, 4), false, nullptr},
      {"no port", Record(0, "Brask", 1, 1, 0, 4), false, nullptr},
      {"more players than places", Record(7000, "Brask", 1, 1, 5, 4), false, nullptr},
      {"players beyond any count", Record(7000, "Brask", 1, 1, 65535, 3), false, nullptr},
      {"difficulty 0", Record(7000, "Brask", 1, 0, 0, 4), false, nullptr},
      {"difficulty 4", Record(7000, "Brask", 1, 4, 0, 4), false, nullptr},
      {"level 0", Record(7000, "Brask", 0, 1, 0, 4), false, nullptr},
      {"level 12", Record(7000, "Brask", 12, 1, 0, 4), false, nullptr},
      {"a negative level", Record(7000, "Brask", -5, 1, 0, 4), false, nullptr},
      // Markup, text keys and unprintable bytes of a remote name are shown, not obeyed.
      {"markup in the name", Record(7000, "a|i'x.png'b", 1, 1, 0, 4), true, "a?i'x.png'b"},
      {"a text key as the name", Record(7000, "DB:net_timeout", 1, 1, 0, 4), true, "DB?net_timeout"},
      {"control bytes", Record(7000, "a\tb\x7f\xe9", 1, 1, 0, 4), true, "a?b??"},
  };
  const uint32_t address = platform::inet_addr("192.168.1.20");
  for (const Case& c : cases) {
    KorvexServerInfo server;
    ASSERT_EQ(ReadKorvexServerInfo(c.record.data(), address, server), c.good) << c.what;
    if (!c.good) continue;
    EXPECT_STREQ(server.address.CStr(), "192.168.1.20") << c.what;
    if (c.name) {
      EXPECT_STREQ(server.name.CStr(), c.name) << c.what;
    }
    EXPECT_EQ(server.name.GetLength(), int(std::strlen(server.name.CStr()))) << c.what;
    EXPECT_LE(server.name.GetLength(), 31) << c.what;
  }
  KorvexServerInfo server;
  ASSERT_TRUE(ReadKorvexServerInfo(cases[0].record.data(), address, server));
  EXPECT_EQ(server.port, 6705);
  EXPECT_EQ(server.level, 3);
  EXPECT_EQ(server.difficulty, 2);
  EXPECT_EQ(server.players, 1);
  EXPECT_EQ(server.maxPlayers, 4);
  EXPECT_FALSE(ReadKorvexServerInfo(nullptr, address, server));
}

TEST(ServerInfoTest, ATypedAddressNamesItsPortOrTakesTheDefault) {
  struct Case {
    const char* text;
    const char* address;
    uint16_t port;
  };
  const Case cases[] = {
      {"10.0.0.5:7000", "10.0.0.5", 7000}, {"10.0.0.5", "10.0.0.5", 6705},   {"10.0.0.5:0", "10.0.0.5", 6705},
      {"10.0.0.5:", "10.0.0.5", 6705},     {"10.0.0.5:65535", "10.0.0.5", 65535},
      {"10.0.0.5:65536", "10.0.0.5", 6705}, {"10.0.0.5:12ab", "10.0.0.5", 6705},
      {"10.0.0.5:-1", "10.0.0.5", 6705},   {"host:1:2", "host", 6705},        {":7000", "", 7000},
      {"10.0.0.5:99999999999999999999", "10.0.0.5", 6705},
  };
  for (const Case& c : cases) {
    const KorvexServerInfo server = ServerInfoFromText(c.text, 6705);
    EXPECT_STREQ(server.address.CStr(), c.address) << c.text;
    EXPECT_EQ(server.port, c.port) << c.text;
    EXPECT_EQ(server.players, 0) << c.text;
    EXPECT_EQ(server.maxPlayers, 65535) << c.text;
  }
}

// The windows over the GUI manager, with the demo's texts.
class HostJoinGuiTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    InitializeTextDatabase();
    OpenDemoLocalisation();
    host = std::make_unique<HostGui>();
    // The windows of the page are shown one at a time; the join window in front.
    join = std::make_unique<JoinGui>();
    for (RVM_GuiTexFieldEx* window : {static_cast<RVM_GuiTexFieldEx*>(host.get()), static_cast<RVM_GuiTexFieldEx*>(join.get())}) {
      window->SetRect(0, 0, 900, 600);
      gui->AddWindow(window);
    }
    host->BuildLayout();
    join->BuildLayout();
    host->Show(0);
  }
  void TearDown() override {
    host.reset();
    join.reset();
    CloseDemoLocalisation();
    ShutdownTextDatabase();
    WidgetTest::TearDown();
  }
  int VisibleLevels() {
    int visible = 0;
    for (auto& b : host->levelButtons) visible += b.IsVisible() ? 1 : 0;
    return visible;
  }
  int VisibleDifficulties() {
    int visible = 0;
    for (auto& b : host->difficultyButtons) visible += b.IsVisible() ? 1 : 0;
    return visible;
  }
  // A source of servers that counts how often the list was asked for.
  JoinGui::ServerSource Source(const std::vector<KorvexServerInfo>* servers) {
    return [this, servers](std::vector<KorvexServerInfo>& list) {
      ++asked;
      list = *servers;
    };
  }
  static KorvexServerInfo Server(const char* address, uint16_t port, const char* name, int level, uint16_t players,
                                 uint16_t places) {
    KorvexServerInfo s;
    s.address = address;
    s.port = port;
    s.name = name;
    s.level = level;
    s.difficulty = 1;
    s.players = players;
    s.maxPlayers = places;
    return s;
  }
  std::vector<uint32_t> Colours() {
    std::vector<uint32_t> colours;
    for (int i = 0; i < join->rows.GetCount(); ++i) colours.push_back(join->rows.GetAt(i)->nameText.GetColour());
    return colours;
  }

  std::unique_ptr<HostGui> host;
  std::unique_ptr<JoinGui> join;
  int asked = 0;
};

TEST_F(HostJoinGuiTest, SetLevelsClampsAndOffersTheLevelsReached) {
  struct Case {
    int count, maxDifficulty;
    int storedCount, storedDifficulty, visibleLevels;
  };
  const Case cases[] = {
      {0, 0, 1, 1, 1},    {1, 1, 1, 1, 1},   {4, 1, 4, 1, 4},   {4, 2, 4, 2, 11}, {4, 3, 4, 3, 11},
      {11, 1, 11, 1, 11}, {20, 5, 11, 3, 11}, {-3, 2, 1, 2, 11}, {12, 1, 11, 1, 11}, {7, -1, 7, 1, 7},
  };
  for (const Case& c : cases) {
    host->SetLevels(c.count, c.maxDifficulty);
    EXPECT_EQ(host->levelCount, c.storedCount) << c.count << "," << c.maxDifficulty;
    EXPECT_EQ(host->maxDifficulty, c.storedDifficulty) << c.count << "," << c.maxDifficulty;
    EXPECT_EQ(VisibleLevels(), c.visibleLevels) << c.count << "," << c.maxDifficulty;
    // The levels offered are the first ones.
    for (int j = 0; j < c.visibleLevels; ++j) EXPECT_TRUE(host->levelButtons[j].IsVisible());
  }
}

TEST_F(HostJoinGuiTest, ALevelNotReachedOffersOneDifficultyLess) {
  struct Case {
    int count, maxDifficulty, level, chosenDifficulty;
    int offered, difficulty;
  };
  const Case cases[] = {
      {4, 2, 4, 2, 1, 1},   // the fifth level, not reached: difficulty 1 only, the choice falls back
      {4, 2, 2, 2, 2, 2},   // a level reached: both
      {4, 3, 4, 3, 2, 1},   // not reached with 3: two offered, the third falls back to the first
      {4, 3, 4, 2, 2, 2},
      {4, 3, 0, 3, 3, 3},
      {1, 1, 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    host->SetLevels(11, 3);
    host->Draw();
    RVM_GuiButton::Check(&host->difficultyButtons[c.chosenDifficulty - 1], false);
    host->SetLevels(c.count, c.maxDifficulty);
    RVM_GuiButton::Check(&host->levelButtons[c.level], false);
    host->Draw();
    EXPECT_EQ(VisibleDifficulties(), c.offered) << "level " << c.level << " of " << c.count;
    EXPECT_EQ(host->GetDifficulty(), c.difficulty) << "level " << c.level << " of " << c.count;
    EXPECT_EQ(host->GetLevel(), c.level);
  }
}

TEST_F(HostJoinGuiTest, TheHostWindowsChoicesWithoutAndWithACheckedButton) {
  // The layout checks the first level and the first difficulty.
  EXPECT_EQ(host->GetLevel(), 0);
  EXPECT_EQ(host->GetDifficulty(), 1);
  for (auto& b : host->levelButtons) b.ClearState();
  for (auto& b : host->difficultyButtons) b.ClearState();
  EXPECT_EQ(host->GetLevel(), -1);
  EXPECT_EQ(host->GetDifficulty(), 1);
  // A checked but hidden difficulty does not count.
  host->difficultyButtons[2].Show(0);
  host->difficultyButtons[2].SetState(1);
  EXPECT_EQ(host->GetDifficulty(), 1);
  host->difficultyButtons[2].Show(1);
  EXPECT_EQ(host->GetDifficulty(), 3);
  // A level the character no longer reaches does not stay chosen.
  host->SetLevels(11, 1);
  RVM_GuiButton::Check(&host->levelButtons[8], false);
  host->SetLevels(3, 1);
  EXPECT_EQ(host->GetLevel(), 0);
  // The name, and the demo's texts.
  EXPECT_EQ(host->GetName(), wString(u"Brask game"));
  host->SetName(u"Evening raid");
  EXPECT_EQ(host->GetName(), wString(u"Evening raid"));
  EXPECT_EQ(host->levelButtons[4].GetCaption(), wString(u"Level 5: the village"));
  EXPECT_EQ(host->difficultyButtons[2].GetCaption(), wString(u"Hard"));
  // The difficulty buttons in a row, 10 pixels apart.
  for (int k = 1; k < HostGui::kDifficultyCount; ++k) {
    EXPECT_EQ(host->difficultyButtons[k].GetRect().left, host->difficultyButtons[k - 1].GetRect().right + 10);
    EXPECT_EQ(host->difficultyButtons[k].GetRect().top, 542);
  }
  // A second layout keeps one group of each kind.
  host->BuildLayout();
  RVM_GuiButton::Check(&host->levelButtons[5], false);
  int checked = 0;
  for (auto& b : host->levelButtons) checked += b.IsChecked() ? 1 : 0;
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(host->GetLevel(), 5);
  // Quotes cannot be typed into the name.
  EXPECT_FALSE(host->GetName().CStr()[0] == u'"');
}

TEST_F(HostJoinGuiTest, TheListFollowsTheFoundServersEveryTwoSeconds) {
  std::vector<KorvexServerInfo> servers = {Server("10.0.0.1", 6705, "First", 1, 0, 3),
                                           Server("10.0.0.2", 7000, "Second", 2, 1, 3)};
  const JoinGui::ServerSource source = Source(&servers);
  struct Step {
    double now;
    size_t found;
    int asked, rows;
  };
  // The first frame fills the list; later ones only once it is more than 2 seconds old.
  const Step steps[] = {{10.0, 2, 1, 2}, {11.0, 1, 1, 2}, {12.0, 1, 1, 2}, {12.5, 1, 2, 1}, {13.0, 0, 2, 1},
                        {14.6, 0, 3, 0}};
  for (const Step& s : steps) {
    servers.resize(s.found);
    join->Update(s.now, 6705, source);
    EXPECT_EQ(asked, s.asked) << s.now;
    EXPECT_EQ(join->rows.GetCount(), s.rows) << s.now;
  }
  // No servers: the list is empty and so is the selection (the field holds no address).
  EXPECT_FALSE(join->serverList.GetVScroll().IsVisible());
  EXPECT_TRUE(join->GetSelectedServer().address.IsEmpty());
  // A typed address: the refresh that finds nothing empties the selection, the next frame
  // takes the address again.
  join->addressInput.SetText(u"10.0.0.5:7000");
  join->Update(17.0, 6705, source);
  EXPECT_TRUE(join->GetSelectedServer().address.IsEmpty());
  join->Update(17.1, 6705, source);
  EXPECT_STREQ(join->GetSelectedServer().address.CStr(), "10.0.0.5");
  EXPECT_EQ(join->GetSelectedServer().port, 7000);
}

TEST_F(HostJoinGuiTest, RowsShowTheServersAndTheFirstIsSelectedWhenNothingIsTyped) {
  const std::vector<KorvexServerInfo> servers = {Server("10.0.0.1", 6705, "First", 1, 0, 3),
                                                 Server("10.0.0.2", 7000, "Second", 2, 3, 3)};
  join->Update(1.0, 6705, Source(&servers));
  ASSERT_EQ(join->rows.GetCount(), 2);
  const JoinGui::ServerListEntry& second = *join->rows.GetAt(1);
  EXPECT_EQ(second.nameText.GetText(), wString(u"Second"));
  EXPECT_EQ(second.levelText.GetText(), wString(u"Level 2: the village"));
  EXPECT_EQ(second.difficultyText.GetText(), wString(u"Easy"));
  EXPECT_EQ(second.addressText.GetText(), wString(u"10.0.0.2:7000"));
  EXPECT_EQ(second.rowButton.GetRect().top, join->rows.GetAt(0)->rowButton.GetRect().bottom);
  EXPECT_EQ(second.rowButton.GetSize().x, join->serverList.GetSize().x);
  EXPECT_STREQ(join->GetSelectedServer().address.CStr(), "10.0.0.1");
  EXPECT_EQ(Colours(), (std::vector<uint32_t>{0xFFFFFFFFu, 0xFF808080u}));

  // A typed address of a listed server selects that row, with the server's record.
  join->addressInput.SetText(u"10.0.0.2:7000");
  join->Update(1.1, 6705, Source(&servers));
  EXPECT_EQ(Colours(), (std::vector<uint32_t>{0xFF808080u, 0xFFFFFFFFu}));
  KorvexServerInfo chosen = join->GetSelectedServer();
  EXPECT_STREQ(chosen.name.CStr(), "Second");
  EXPECT_EQ(chosen.players, 3);
  EXPECT_EQ(chosen.maxPlayers, 3);

  // An address of no listed server: every row grey, a record that is never full.
  join->addressInput.SetText(u"10.0.0.9");
  join->Update(1.2, 6800, Source(&servers));
  EXPECT_EQ(Colours(), (std::vector<uint32_t>{0xFF808080u, 0xFF808080u}));
  chosen = join->GetSelectedServer();
  EXPECT_STREQ(chosen.address.CStr(), "10.0.0.9");
  EXPECT_EQ(chosen.port, 6800);
  EXPECT_TRUE(chosen.name.IsEmpty());
  EXPECT_EQ(chosen.maxPlayers, 65535);
}

TEST_F(HostJoinGuiTest, AClickedRowBecomesTheSelectionAndTheTypedAddress) {
  const std::vector<KorvexServerInfo> servers = {Server("10.0.0.1", 6705, "First", 1, 0, 3),
                                                 Server("10.0.0.2", 7000, "Second", 2, 1, 3)};
  join->Update(1.0, 6705, Source(&servers));
  // The second row's button takes a click, as the manager gives it.
  RVM_GuiButton::Check(&join->rows.GetAt(1)->rowButton, true);
  join->Update(1.1, 6705, Source(&servers));
  EXPECT_EQ(join->addressInput.GetText(), wString(u"10.0.0.2:7000"));
  EXPECT_STREQ(join->GetSelectedServer().name.CStr(), "Second");
  EXPECT_EQ(Colours(), (std::vector<uint32_t>{0xFF808080u, 0xFFFFFFFFu}));
  // The next refresh keeps the selection.
  join->Update(5.0, 6705, Source(&servers));
  EXPECT_STREQ(join->GetSelectedServer().name.CStr(), "Second");
  EXPECT_EQ(Colours(), (std::vector<uint32_t>{0xFF808080u, 0xFFFFFFFFu}));
}

// The software OpenGL driver keeps two small blocks of its first draw call unreachable, which
// the leak checker of the sanitizer build reports; the images are checked without it.
#if !defined(__SANITIZE_ADDRESS__)

TEST_F(HostJoinGuiTest, BothWindowsDrawnWithTheirTextures) {
  RVM_Texture hostTexture, joinTexture;
  gfx->LoadTexture(&hostTexture, Data("graphics/gui/ui_window_menu_multiplayer_host.png").c_str());
  gfx->LoadTexture(&joinTexture, Data("graphics/gui/ui_window_menu_multiplayer_join.png").c_str());
  host->Show(1);
  host->SetTexture(&hostTexture, true);
  join->SetTexture(&joinTexture, true);
  ASSERT_EQ(host->GetSize().x, 900);
  ASSERT_EQ(join->GetSize().y, 600);
  host->BuildLayout();
  join->BuildLayout();
  // The machine's address would differ from run to run.
  host->addressText.SetText(u"192.0.2.7");
  host->SetLevels(3, 1);
  const std::vector<KorvexServerInfo> servers = {Server("10.0.0.1", 6705, "First", 1, 0, 3),
                                                 Server("10.0.0.2", 7000, "Second", 2, 1, 3)};
  join->addressInput.SetText(u"10.0.0.2:7000");
  join->Update(1.0, 6705, Source(&servers));
  // Each window in two views of the screen: its top left part, then its bottom left part.
  struct View {
    RVM_GuiTexFieldEx* window;
    const char* image;
    int x, y;
  };
  const View views[] = {{host.get(), "host_window_top", 0, 0},
                        {host.get(), "host_window_bottom", -20, kScreenH - 600},
                        {join.get(), "join_window_top", 0, 0},
                        {join.get(), "join_window_bottom", -20, kScreenH - 600}};
  for (const View& v : views) {
    host->Show(v.window == host.get() ? 1 : 0);
    join->Show(v.window == join.get() ? 1 : 0);
    v.window->SetPos(v.x, v.y);
    Frame();
    ExpectImage(v.image, ReadBack(kScreenW, kScreenH), kScreenW, kScreenH);
  }
}

#endif

}  // namespace
