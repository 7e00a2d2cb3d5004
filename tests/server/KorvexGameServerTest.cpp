// The game's server controller and a remote player's input controller: the players' input
// messages into the controller's state, the game's own kinds only from a client in game and
// only well formed, checkpoints that only move forward, the placement angles and the
// broadcast record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ConfigFileReader.h"
#include "core/Log.h"
#include "game/rules/SkillTreeEntry.h"
#include "net/GameWire.h"
#include "server/KorvexGameServer.h"
#include "server/KorvexInputCtrl_server.h"
#include "tests/net/FakeLink.h"
#include "tests/net/TestNode.h"
#include "net/GamePacketHeader.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/DamageValues_KX.h"

namespace {

class TestKorvexServer : public KorvexGameServer {
 public:
  TestKorvexServer() { SetLink(&link); }
  int32_t AddClient(int32_t joinState) {
    const int32_t slot = m_Clients.Add();
    GameClientInfo* client = m_Clients.GetSlot(slot);
    client->TcpConnection = 10 + slot;
    client->JoinState = joinState;
    link.Add(client->TcpConnection);
    return slot;
  }
  // A client in game whose character the remote input of its own steers, as the join leaves it.
  int32_t AddPlayer(CreatureObj* character) {
    const int32_t slot = AddClient(kJoinInGame);
    GameClientInfo* client = m_Clients.GetSlot(slot);
    client->Player.MainCharId = character->objectId;
    client->InputIndex = CreateRemoteInput();
    GetInputCtrl(client->InputIndex)->AddElement(character);
    return slot;
  }
  void Send(int32_t client, std::vector<uint8_t> packet) { link.Receive(10 + client, std::move(packet)); }
  bool Closed(int32_t client) { return link.Find(10 + client)->closes > 0; }
  void SetServerInfoName(const char* name) { std::memcpy(m_ServerInfo.data() + 4, name, std::strlen(name)); }
  bool IsDedicatedServer() override { return dedicated; }
  FakeLink link;
  bool dedicated = false;
};

class KorvexGameServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    server = new TestKorvexServer();
  }
  void TearDown() override {
    delete server;
    g_LogTimeSuffix = true;
  }
  WorldElem* AddElement() {
    auto* element = new CreatureObj();
    server->GetWorld().AddObj(element, 1, false);
    return element;
  }
  // A dedicated server whose checkpoint-load script counts its runs in iTmp[2], with a
  // checkpoint creature at (600, 600), active when activate holds.
  void PrepareCheckpoint(bool activate) {
    server->dedicated = true;
    WorldCtrl& world = server->GetWorld();
    world.ResetElementGrid(8, 8);
    world.ActivateAllCells();
    const std::string text = "onMuliplayerCheckpointLoad = \"iTmp[2] = iTmp[2] + 1;\"\n";
    ConfigFileReader reader;
    ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.data()), 0);
    server->LoadConstants(&reader);
    auto* checkpoint = static_cast<CreatureObj*>(AddElement());
    checkpoint->SetPos(600.0f, 600.0f);
    if (activate) server->ActivateCheckpoint(checkpoint, 1);
  }
  TestKorvexServer* server = nullptr;
};

// A unit of the game's kinds: {i32 button, f32 x, f32 y} and, for buttons 1 and 2, a counted
// strategy name.
std::vector<uint8_t> ActionAtPosition(int32_t button, float x, float y, const std::string& strategy) {
  std::vector<uint8_t> unit;
  WireWriter w(unit);
  w.I32(button);
  w.F32(x);
  w.F32(y);
  if (button == 1 || button == 2) w.CountedString(strategy);
  return unit;
}

TEST(KorvexInputCtrlServerTest, ActionAtPositionPressesTheButtonAndPointsAtThePosition) {
  const struct {
    int32_t button;
    bool valid;
    std::vector<int> held;  // buttons 0..3
    int32_t moveCommand;
  } cases[] = {
      {0, true, {1, 0, 0, 0}, 1},
      // Without a hero the attack does not begin; the buttons and the target stay.
      {1, true, {0, 1, 0, 1}, 0},
      {2, true, {0, 0, 1, 0}, 0},
      {3, true, {0, 0, 0, 1}, 0},
      {5, false, {0, 0, 0, 0}, 0},
      {-1, false, {0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    KorvexInputCtrl_server input;
    input.OnActionAtPosition(c.button, 10.0f, 20.0f, nullptr);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(input.held[b], c.held[size_t(b)]) << b;
    EXPECT_EQ(input.IsTargetValid(), c.valid);
    EXPECT_EQ(input.moveCommand, c.moveCommand);
    float at[2] = {-1.0f, -1.0f};
    EXPECT_EQ(input.GetMouseGroundPoint(at, false), c.valid);
    if (c.valid) {
      EXPECT_FLOAT_EQ(at[0], 10.0f);
      EXPECT_FLOAT_EQ(at[1], 20.0f);
    }
  }
}

TEST(KorvexInputCtrlServerTest, ReleasesCursorAndMoveDirection) {
  KorvexInputCtrl_server input;
  input.OnActionAtPosition(2, 1.0f, 2.0f, nullptr);
  input.OnActionReleased(2);
  input.OnActionReleased(7);  // no such button
  EXPECT_EQ(input.held[2], 0);

  input.OnCursorPosition(5.0f, 6.0f);
  float at[2];
  EXPECT_TRUE(input.GetMouseGroundPoint(at, true));
  EXPECT_FLOAT_EQ(at[0], 5.0f);
  input.OnCursorCleared();
  EXPECT_FALSE(input.GetMouseGroundPoint(at, true));

  // Each move direction is taken once.
  input.OnMoveDirection(3.0f, -4.0f);
  float first[2], second[2];
  input.GetDodgeDirection(first, nullptr);
  input.GetDodgeDirection(second, nullptr);
  EXPECT_FLOAT_EQ(first[0], 3.0f);
  EXPECT_FLOAT_EQ(first[1], -4.0f);
  EXPECT_FLOAT_EQ(second[0], 0.0f);
  EXPECT_FLOAT_EQ(second[1], 0.0f);
}

TEST(KorvexInputCtrlServerTest, ActionOnAMissingObjectChangesNothing) {
  KorvexInputCtrl_server input;
  input.OnActionOnObject(0, nullptr, nullptr);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(input.held[b], 0);
  EXPECT_EQ(input.moveCommand, 0);
}

TEST(KorvexInputCtrlServerTest, ManaUsedForASecondaryUseReleasesItsButton) {
  CreatureObj creature, stranger;
  KorvexInputCtrl_server input;
  input.SetMainElement(input.AddElement(&creature));
  ASSERT_EQ(input.GetMainCreature(), &creature);
  input.held[2] = 1;
  input.skillAttack = false;
  input.OnManaUsed(&creature);  // a primary use keeps its button
  EXPECT_EQ(input.held[2], 1);
  input.skillAttack = true;
  input.OnManaUsed(&stranger);  // another creature's mana
  EXPECT_EQ(input.held[2], 1);
  input.OnManaUsed(&creature);
  EXPECT_EQ(input.held[2], 0);
}

TEST(KorvexInputCtrlServerTest, SkillSlotsAreSetAndCleared) {
  KorvexInputCtrl_server input;
  SkillTreeEntry skill;
  input.SetSkillSlot(1, &skill);
  input.SetSkillSlot(2, &skill);
  input.SetSkillSlot(3, &skill);
  EXPECT_EQ(input.activeSkill, &skill);
  EXPECT_EQ(input.offensiveSkill, &skill);
  EXPECT_EQ(input.defensiveSkill, &skill);
  input.SetSkillSlot(2, nullptr);
  EXPECT_EQ(input.offensiveSkill, nullptr);
  EXPECT_EQ(input.activeSkill, &skill);
}

TEST_F(KorvexGameServerTest, CheckpointsOnlyMoveForward) {
  WorldElem* first = AddElement();
  WorldElem* second = AddElement();
  WorldElem* third = AddElement();
  server->ActivateCheckpoint(first, 3);
  server->ActivateCheckpoint(second, 2);
  EXPECT_EQ(server->GetCheckpoint(), first);
  server->ActivateCheckpoint(third, 3);
  EXPECT_EQ(server->GetCheckpoint(), third);
  EXPECT_EQ(server->GetCheckpointNumber(), 3);
  server->ActivateCheckpoint(nullptr, 9);
  EXPECT_EQ(server->GetCheckpoint(), third);

  server->ClearWorld();
  EXPECT_EQ(server->GetCheckpoint(), nullptr);
  EXPECT_EQ(server->GetCheckpointNumber(), 0);
  WorldElem* again = AddElement();
  server->ActivateCheckpoint(again, 0);
  EXPECT_EQ(server->GetCheckpoint(), again);
}

TEST_F(KorvexGameServerTest, ActivateCheckpointScriptFunctionWantsTwoArguments) {
  WorldElem* element = AddElement();
  ScriptArgument result;
  ScriptArgument arguments[2];
  arguments[0].SetInt(element->objectId);
  arguments[1].SetInt(4);
  EXPECT_TRUE(server->CallGameScriptFunction(result, "activatecheckpoint", arguments, 2, 0));
  EXPECT_EQ(server->GetCheckpoint(), element);
  EXPECT_EQ(server->GetCheckpointNumber(), 4);
  // Outside a running script the script error is the controller's error.
  EXPECT_EQ(ErrorOf([&] { server->CallGameScriptFunction(result, "ActivateCheckpoint", arguments, 1, 0); }),
            "Invalid arguments in function ActivateCheckpoint");
  EXPECT_EQ(server->GetCheckpointNumber(), 4);
}

TEST_F(KorvexGameServerTest, SkillScriptFunctionsOfAMissingCreatureAreEmpty) {
  ScriptArgument result;
  ScriptArgument id;
  id.SetInt(4711);
  EXPECT_TRUE(server->CallGameScriptFunction(result, "GetOffensiveSkill", &id, 1, 0));
  EXPECT_STREQ(result.GetString(), "");
  EXPECT_NE(ReadWholeFile(g_LogFileName).find("Invalid object: 4711"), std::string::npos);
}

TEST_F(KorvexGameServerTest, ReadsTheCheckpointLoadScriptWithTheConstants) {
  const std::string text = "onMuliplayerCheckpointLoad = \"ShowText(1)\"\n";
  ConfigFileReader reader;
  ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.data()), 0);
  server->LoadConstants(&reader);
  EXPECT_STREQ(server->GetCheckpointLoadScript().CStr(), "ShowText(1)");
}

// A player's dialogue answer lets the server's waiting line go on, as a click on the panel
// would: from a client in game only, once, and an answer with no line waiting changes nothing.
TEST_F(KorvexGameServerTest, ADialogueAnswerLetsTheWaitingScriptGoOn) {
  const std::vector<uint8_t> answer = MakePacket(0x2500, 1, 4, {1, 0, 0, 0});
  auto log = [] { return ReadWholeFile(g_LogFileName); };
  const struct {
    const char* what;
    int32_t joinState;
    int answers;
    bool goesOn;
  } cases[] = {
      {"one answer", GameServer::kJoinInGame, 1, true},
      {"two answers", GameServer::kJoinInGame, 2, true},
      {"from a client still joining", GameServer::kJoinLevelLoaded, 1, false},
      {"no answer", GameServer::kJoinInGame, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    server->SetLogNetworkTraffic(1);
    CreatureObj hero;
    server->SetMainCharacter(&hero);
    WorldCtrl& world = server->GetWorld();
    ScriptVariablesGame& vars = server->GetScriptVariables();
    world.CallScript("iTmp[0] = iTmp[0] + 1; return Dialog(\"A line.\"); iTmp[1] = iTmp[1] + 1;", nullptr, 1, 0,
                     "test", 1, 1);
    ASSERT_GE(server->GetDialogGui().GetWaitingScript(), 0);
    const int32_t client = server->AddClient(c.joinState);
    for (int i = 0; i < c.answers; ++i) {
      server->Send(client, answer);
      server->ReceivePackets();
      for (int frame = 0; frame < 2; ++frame) world.ProcessWorldEventQueue();
    }
    EXPECT_EQ(vars.iTmp[0], 1);
    EXPECT_EQ(vars.iTmp[1], c.goesOn ? 1 : 0);
    EXPECT_EQ(server->GetDialogGui().GetWaitingScript() < 0, c.goesOn);
    const bool read = c.answers > 0 && c.joinState == GameServer::kJoinInGame;
    EXPECT_EQ(log().find("NetRec: dialog answered 1") != std::string::npos, read) << log();
    EXPECT_FALSE(server->Closed(client));
    EXPECT_EQ(log().find("Tried to reenter"), std::string::npos) << log();
    server->GetDialogGui().End();
    server->SetMainCharacter(nullptr);
  }
}

// A player's checkpoint request: the checkpoint-load script runs, and with a checkpoint every
// player's character stands 50 units beside it, the first at -45 degrees and each next 45
// degrees on, and lives again; without a checkpoint nobody moves.
TEST_F(KorvexGameServerTest, ACheckpointLoadPlacesAndRevivesEveryPlayer) {
  const std::vector<uint8_t> request = MakePacket(0x4200, 1, 4, {0, 0, 0, 0});
  for (const bool withCheckpoint : {true, false}) {
    SCOPED_TRACE(withCheckpoint ? "with a checkpoint" : "without a checkpoint");
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(PrepareCheckpoint(withCheckpoint));
    CreatureObj* heroes[3];
    int32_t clients[3];
    for (int i = 0; i < 3; ++i) {
      heroes[i] = static_cast<CreatureObj*>(AddElement());
      heroes[i]->SetPos(100.0f + 40.0f * float(i), 100.0f);
      heroes[i]->dead = 1;
      clients[i] = server->AddPlayer(heroes[i]);
    }
    server->Send(clients[1], request);
    server->ReceivePackets();
    EXPECT_EQ(server->GetScriptVariables().iTmp[2], 1);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const float dx = heroes[i]->x - 600.0f, dy = heroes[i]->y - 600.0f;
      if (!withCheckpoint) {
        EXPECT_FLOAT_EQ(heroes[i]->x, 100.0f + 40.0f * float(i));
        EXPECT_TRUE(heroes[i]->IsDead());
        continue;
      }
      EXPECT_FALSE(heroes[i]->IsDead());
      EXPECT_NEAR(std::atan2(dy, dx), float(i - 1) * 0.785398f, 1e-3f);
      EXPECT_GT(std::hypot(dx, dy), 50.0f);
      EXPECT_LT(std::hypot(dx, dy), 150.0f);
      EXPECT_FALSE(server->Closed(clients[i]));
    }
  }
}

// A client's flood of checkpoint requests: one request runs the checkpoint, the rest until its
// wait has run down are dropped with one warning; another client's request is its own, and the
// log names the player who asked.
TEST_F(KorvexGameServerTest, AFloodOfCheckpointRequestsRunsTheCheckpointOnce) {
  const std::vector<uint8_t> request = MakePacket(0x4200, 1, 4, {0, 0, 0, 0});
  ASSERT_NO_FATAL_FAILURE(PrepareCheckpoint(true));
  int32_t clients[2];
  for (int i = 0; i < 2; ++i) {
    auto* hero = static_cast<CreatureObj*>(AddElement());
    hero->SetPos(100.0f + 40.0f * float(i), 100.0f);
    clients[i] = server->AddPlayer(hero);
  }
  server->GetClient(clients[0])->Player.Name = u"Flooder";
  server->GetClient(clients[1])->Player.Name = u"Other";
  int& runs = server->GetScriptVariables().iTmp[2];
  const auto flood = [&](int32_t client, int requests) {
    for (int i = 0; i < requests; ++i) {
      server->Send(client, request);
      // The receive loop takes a bounded number of packets a frame.
      if (i % 32 == 31 || i == requests - 1) server->ReceivePackets();
    }
  };
  const auto count = [](const std::string& log, const std::string& what) {
    int n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  flood(clients[0], 5000);
  EXPECT_EQ(runs, 1);
  flood(clients[1], 1);
  EXPECT_EQ(runs, 2);
  std::string log = ReadWholeFile(g_LogFileName);
  EXPECT_EQ(count(log, "LoadCheckpoint from client " + std::to_string(clients[0]) + " dropped: more than one game-wide request"), 1)
      << log;
  EXPECT_NE(log.find("Player 'Flooder' (client " + std::to_string(clients[0]) + ") loads the checkpoint"), std::string::npos)
      << log;
  EXPECT_NE(log.find("Player 'Other' (client " + std::to_string(clients[1]) + ") loads the checkpoint"), std::string::npos)
      << log;
  // Once the wait has run down the client may ask again; a new flood is warned of again.
  server->CountDownGameWideRequests(GameServer::kGameWideRequestSeconds);
  flood(clients[0], 100);
  EXPECT_EQ(runs, 3);
  log = ReadWholeFile(g_LogFileName);
  EXPECT_EQ(count(log, "Player 'Flooder'"), 2) << log;
  EXPECT_FALSE(server->Closed(clients[0]));
}

TEST_F(KorvexGameServerTest, TheDedicatedServerSavesNothing) {
  std::filesystem::remove_all("save");
  server->dedicated = true;
  EXPECT_TRUE(server->SaveGame(1, "next", 0, nullptr, 0, wString(u"quick"), 0));
  EXPECT_FALSE(std::filesystem::exists("save"));
}

// The DamageList unit in wire order: identifiers, hit values, 4 reserved bytes, the four
// leading floats, the two flag bytes, 2 reserved bytes, the ten following floats, the two
// physical amounts.
TEST_F(KorvexGameServerTest, DamageListUnitLayout) {
  auto* victim = dynamic_cast<CreatureObj*>(AddElement());
  DamageValues_KX damage;
  damage.knockback = 1.0f, damage.knockdown = 2.0f, damage.stun = 3.0f, damage.stunTime = 4.0f;
  damage.enterHitCycle = true;
  damage.slow = 5.0f, damage.freeze = 6.0f, damage.damPoison = 7.0f, damage.damPoisonTime = 8.0f;
  damage.weaken = 9.0f, damage.blastKnockDown = 10.0f, damage.healthLeech = 11.0f, damage.manaLeech = 12.0f;
  damage.inflameDamage = 13.0f, damage.inflameTime = 14.0f;
  damage.damPhys[0].value = 15.0f, damage.damPhys[1].value = 16.0f;
  const std::array<uint8_t, 96> unit = KorvexGameServer::MakeDamageListUnit(victim, damage, nullptr, 0.25f, 0.5f);
  const auto f32 = [&](size_t at) {
    float v;
    std::memcpy(&v, unit.data() + at, 4);
    return v;
  };
  const auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, unit.data() + at, 4);
    return v;
  };
  EXPECT_EQ(i32(0), victim->objectId);
  EXPECT_EQ(i32(4), victim->MyRnd);
  EXPECT_EQ(i32(8), -1);
  EXPECT_EQ(i32(12), -1);
  EXPECT_FLOAT_EQ(f32(16), 0.25f);
  EXPECT_FLOAT_EQ(f32(20), 0.5f);
  EXPECT_EQ(i32(24), 0);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(f32(28 + 4 * size_t(i)), float(i + 1)) << i;
  EXPECT_EQ(unit[44], 1);
  EXPECT_EQ(unit[45], 0);
  EXPECT_EQ(unit[46] | unit[47], 0);
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(f32(48 + 4 * size_t(i)), float(i + 5)) << i;
  EXPECT_FLOAT_EQ(f32(88), 15.0f);
  EXPECT_FLOAT_EQ(f32(92), 16.0f);
}

TEST_F(KorvexGameServerTest, EachRemotePlayerGetsAnInputControllerOfItsOwn) {
  const int32_t first = server->CreateRemoteInput();
  const int32_t second = server->CreateRemoteInput();
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  auto* input = dynamic_cast<KorvexInputCtrl_server*>(server->GetInputCtrl(second));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetKind(), 1);
}

TEST(KorvexGameServerPlacementTest, ConsecutiveClientsStandAtThreeAngles) {
  const struct {
    int32_t client;
    float degrees;
  } cases[] = {{0, 0.0f}, {1, 45.0f}, {2, -45.0f}, {3, 0.0f}, {-1, -45.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(KorvexGameServer::PlacementAngle(c.client), c.degrees) << c.client;
}

// A new character stands beside the start, 20 units out at its client's angle; a start hemmed
// in by creatures on every side puts it on the start itself, not where it was made (the
// level's corner, where the level's creatures would crowd it and its shots leave the level).
TEST_F(KorvexGameServerTest, NewCharacterStandsBesideTheStartOrOnItWhenHemmedIn) {
  WorldCtrl& world = server->GetWorld();
  world.ResetElementGrid(8, 8);
  world.ActivateAllCells();
  auto place = [&](float x, float y, float size) {
    auto* c = new CreatureObj();
    c->size = c->movementSize = size;
    c->x = x;
    c->y = y;
    world.AddObj(c, 1, false);
    return c;
  };
  CreatureObj* start = place(700.0f, 700.0f, 5.0f);
  server->SetStartPosition(start);
  CreatureObj* hero = place(0.0f, 0.0f, 15.0f);
  server->PlaceClientCharacter(hero);
  // No client owns it: -45 degrees, at 5 + 15 + 1 + 20 units.
  EXPECT_NEAR(hero->x, 700.0f + 41.0f * std::cos(-0.785398f), 0.01f);
  EXPECT_NEAR(hero->y, 700.0f + 41.0f * std::sin(-0.785398f), 0.01f);

  for (int i = -6; i <= 6; ++i)
    for (int j = -6; j <= 6; ++j)
      if (i != 0 || j != 0) place(700.0f + 35.0f * float(i), 700.0f + 35.0f * float(j), 10.0f);
  CreatureObj* second = place(0.0f, 0.0f, 15.0f);
  server->PlaceClientCharacter(second);
  EXPECT_FLOAT_EQ(second->x, 700.0f);
  EXPECT_FLOAT_EQ(second->y, 700.0f);
}

TEST_F(KorvexGameServerTest, ServerInfoRecordCarriesVersionDifficultyAndPlayersInGame) {
  server->SetServerInfoName("Brask");
  server->AddClient(GameServer::kJoinInGame);
  server->AddClient(GameServer::kJoinLevelLoaded);
  server->AddClient(GameServer::kJoinInGame);
  const std::array<uint8_t, 48> record = server->FillServerInfo();
  EXPECT_EQ(record[0] | (record[1] << 8), 0x0100);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 4), 5), "Brask");
  int32_t difficulty = 0;
  std::memcpy(&difficulty, record.data() + 40, 4);
  EXPECT_EQ(difficulty, server->GetDifficulty());
  EXPECT_EQ(record[44] | (record[45] << 8), 2);
}

// The game's kinds: dropped from a client not in game; a malformed unit closes the sender's
// connection; a kind of the game's range that it does not know goes to the server's
// dispatcher, which drops it.
TEST_F(KorvexGameServerTest, GameKindsAreCheckedBeforeTheyAreRead) {
  std::vector<uint8_t> lying = ActionAtPosition(1, 1.0f, 2.0f, "Fireball");
  lying[12] = 0x40;  // the name's length beyond the unit
  const std::vector<uint8_t> good = ActionAtPosition(1, 1.0f, 2.0f, "Fireball");
  const struct {
    const char* what;
    int32_t joinState;
    std::vector<uint8_t> packet;
    bool closes;
  } cases[] = {
      {"well formed", 10, MakePacket(0xA001, 1, int32_t(good.size()), good), false},
      {"well formed, not in game", 9, MakePacket(0xA001, 1, int32_t(good.size()), good), false},
      {"a lying name length", 10, MakePacket(0xA001, 1, int32_t(lying.size()), lying), true},
      {"a lying name length, not in game", 9, MakePacket(0xA001, 1, int32_t(lying.size()), lying), false},
      {"a cursor position too short", 10, MakePacket(0xA100, 1, 4, {0, 0, 0, 0}), true},
      {"a released button without its byte", 10, MakePacket(0xA003, 1, 0, {}), true},
      {"an oversized unit", 10, MakePacket(0xA200, 1, 4096, std::vector<uint8_t>(4096, 0)), true},
      {"a skill name", 10, MakePacket(0xA301, 1, 8, {4, 0, 0, 0, 'H', 'e', 'a', 'l'}), false},
      {"cursor cleared", 10, MakePacket(0xA101, 1, 0, {}), false},
      {"a kind the game does not know", 10, MakePacket(0xA000, 1, 4, {1, 2, 3, 4}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const int32_t client = server->AddClient(c.joinState);
    server->Send(client, c.packet);
    server->ReceivePackets();
    EXPECT_EQ(server->Closed(client), c.closes);
    EXPECT_TRUE(server->link.Find(10 + client)->received.empty() || c.closes);
  }
}

}  // namespace

namespace {

// The reader of the game's kinds: the fixed fields, a counted name only for buttons 1 and 2
// and only within the unit, finite positions; further bytes are skipped.
TEST(KorvexInputReadUnitTest, ReadsWellFormedUnitsOnly) {
  const auto at = [](int32_t button, float x, float y, const std::string& name, size_t extra = 0) {
    std::vector<uint8_t> unit = ActionAtPosition(button, x, y, name);
    unit.insert(unit.end(), extra, 0xEE);
    return unit;
  };
  std::vector<uint8_t> lying = at(2, 1.0f, 1.0f, "Heal");
  lying[12] = 5;  // one more character than the unit holds
  std::vector<uint8_t> highByte = at(2, 1.0f, 2.0f, "Heal");
  highByte[1] = 1;  // button 0x0102
  std::vector<uint8_t> negative = at(1, 1.0f, 1.0f, "");
  negative[15] = 0x80;  // a negative length reads as an empty name
  const struct {
    const char* what;
    uint16_t kind;
    std::vector<uint8_t> unit;
    bool ok;
    int32_t button;
    std::string name;
  } cases[] = {
      {"walk", KorvexInput::kActionAtPosition, at(0, 1.0f, 2.0f, ""), true, 0, ""},
      {"primary with a strategy", KorvexInput::kActionAtPosition, at(1, 1.0f, 2.0f, "Slash"), true, 1, "Slash"},
      {"the button's low byte", KorvexInput::kActionAtPosition, highByte, true, 2, "Heal"},
      {"bytes after the name", KorvexInput::kActionAtPosition, at(2, 1.0f, 2.0f, "Heal", 6), true, 2, "Heal"},
      {"no name for button 3", KorvexInput::kActionAtPosition, at(3, 1.0f, 2.0f, "", 4), true, 3, ""},
      {"a negative name length", KorvexInput::kActionAtPosition, negative, true, 1, ""},
      {"a name beyond the unit", KorvexInput::kActionAtPosition, lying, false, 0, ""},
      {"a position that is no number", KorvexInput::kActionAtPosition, at(0, NAN, 2.0f, ""), false, 0, ""},
      {"a head cut short", KorvexInput::kActionAtPosition, {1, 0, 0, 0, 0}, false, 0, ""},
      {"a released button", KorvexInput::kActionReleased, {3}, true, 3, ""},
      {"a released button missing", KorvexInput::kActionReleased, {}, false, 0, ""},
      {"a skill", KorvexInput::kSetDefensiveSkill, {2, 0, 0, 0, 'A', 'B'}, true, 0, "AB"},
      {"an empty skill", KorvexInput::kSetActiveSkill, {0, 0, 0, 0}, true, 0, ""},
      {"an infinite direction", KorvexInput::kMoveDirection, {0, 0, 0x80, 0x7F, 0, 0, 0, 0}, false, 0, ""},
      {"a unit too large", KorvexInput::kCursorPosition, std::vector<uint8_t>(2048, 0), false, 0, ""},
      {"a kind that is no input", 0xA000, {0, 0, 0, 0}, false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KorvexInput::Unit unit;
    EXPECT_EQ(KorvexInput::ReadUnit(c.kind, c.unit.data(), c.unit.size(), unit), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(unit.button, c.button);
    EXPECT_EQ(unit.name, c.name);
  }
}

class InputServer : public KorvexGameServer {
 public:
  using KorvexGameServer::ApplyPlayerInput;
};

// The units drive the controller: an unknown strategy gives none, a skill name that matches
// no skill empties the slot.
TEST(KorvexGameServerInputTest, UnitsDriveTheRemoteInput) {
  InputServer server;
  KorvexInputCtrl_server input;
  SkillTreeEntry skill;
  input.SetSkillSlot(2, &skill);
  KorvexInput::Unit unit;
  unit.kind = KorvexInput::kSetOffensiveSkill;
  unit.name = "NoSuchSkill";
  server.ApplyPlayerInput(input, unit);
  EXPECT_EQ(input.offensiveSkill, nullptr);

  unit = KorvexInput::Unit{};
  unit.kind = KorvexInput::kActionAtPosition;
  unit.button = 1;
  unit.x = 4.0f, unit.y = 5.0f;
  unit.name = "NoSuchStrategy";
  server.ApplyPlayerInput(input, unit);
  EXPECT_EQ(input.held[1], 1);
  EXPECT_EQ(input.held[3], 1);
  EXPECT_EQ(input.attackStrategy, nullptr);
  float target[2];
  ASSERT_TRUE(input.GetMouseGroundPoint(target, false));
  EXPECT_FLOAT_EQ(target[0], 4.0f);

  unit = KorvexInput::Unit{};
  unit.kind = KorvexInput::kCursorCleared;
  server.ApplyPlayerInput(input, unit);
  EXPECT_FALSE(input.GetMouseGroundPoint(target, false));
}

}  // namespace
