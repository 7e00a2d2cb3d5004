// The game's parts of a network game as a client: the player's input messages to the server
// (their units byte by byte), the skill slots told on entering the running game, the damage
// list from the server, and the reactions to a lost connection and to joining players. The
// controller sends over an in-memory connection whose packets the tests read back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PlayerHero.h"
#include "TestSupport.h"
#include "WorldTestSupport.h"
#include "core/File.h"
#include "core/Log.h"
#include "game/data/KI_Strategy.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "net/GamePacketHeader.h"
#include "tests/net/FakeLink.h"
#include "tests/net/TestNode.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

struct SentPacket {
  uint16_t kind;
  int32_t count;
  int32_t unitBytes;
  std::vector<uint8_t> units;
};

// The game's controller as a client over TCP connection 1.
class NetCtrl : public KorvexGameCtrl {
 public:
  NetCtrl() {
    SetLink(&link);
    link.Add(1);
    SetConnections(1, -1);
    networkDummyDataInterval = 0.0f;
  }
  std::vector<SentPacket> Sent() {
    std::vector<SentPacket> packets;
    for (const auto& record : link.connections[1].committed) {
      GamePacketHeader h = GamePacketHeader::Decode(record.data());
      packets.push_back({h.kind, h.count, h.bytesPerUnit, {record.begin() + kGamePacketHeaderSize, record.end()}});
    }
    link.connections[1].committed.clear();
    return packets;
  }
  void Receive(const std::vector<uint8_t>& packet) {
    link.Receive(1, packet);
    ReceivePackets();
  }
  WorldCtrl& World() { return world; }
  FakeLink link;
};

// The player's controller with a fixed ground point under the mouse (none when unset).
class NetInput : public KorvexInputCtrl {
 public:
  NetInput() : KorvexInputCtrl(1) {}
  bool GetMouseGroundPoint(float* out, bool) override {
    if (!hasPoint) return false;
    out[0] = point[0], out[1] = point[1];
    return true;
  }
  float* GetDodgeDirection(float* out, CreatureObj*) override {
    out[0] = dodge[0], out[1] = dodge[1];
    return out;
  }
  bool hasPoint = true;
  float point[2] = {10.0f, 20.0f};
  float dodge[2] = {0.0f, 0.0f};
};

std::string StringAt(const std::vector<uint8_t>& unit, size_t offset) {
  int32_t length = 0;
  std::memcpy(&length, unit.data() + offset, 4);
  return std::string(unit.begin() + long(offset) + 4, unit.begin() + long(offset) + 4 + length);
}

template <class T>
T At(const std::vector<uint8_t>& unit, size_t offset) {
  T value{};
  std::memcpy(&value, unit.data() + offset, sizeof value);
  return value;
}

class NetworkAdditionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    input = SetPlayerHero(ctrl, hero, new NetInput);
  }
  // Enters the running game and forgets what that sent.
  void Run() {
    ctrl.SetConnectionState(GameNetworkNode::eRunningGame);
    ctrl.Sent();
  }
  SkillTreeEntry* Skill(const char* name) {
    SkillTreeEntry* entry = ctrl.GetSkillTree().Insert(name);
    entry->name = name;
    return entry;
  }

  NetCtrl ctrl;
  CreatureObj_KX hero;
  NetInput* input = nullptr;
};

TEST_F(NetworkAdditionsTest, EnteringTheRunningGameTellsTheSkillSlots) {
  // Without skills: three empty names, active, defensive, offensive; again on a second entry.
  for (int round = 0; round < 2; ++round) {
    ctrl.SetConnectionState(GameNetworkNode::eRunningGame);
    auto sent = ctrl.Sent();
    ASSERT_EQ(sent.size(), 3u);
    const uint16_t kinds[] = {0xA300, 0xA302, 0xA301};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(sent[size_t(i)].kind, kinds[i]);
      EXPECT_EQ(StringAt(sent[size_t(i)].units, 0), "");
    }
  }
  input->activeSkill = Skill("bolt");
  input->defensiveSkill = Skill("guard");
  SkillTreeEntry* placeholder = Skill("none");
  placeholder->NoSkill = 1;
  input->offensiveSkill = placeholder;
  ctrl.SetConnectionState(GameNetworkNode::eRunningGame);
  auto sent = ctrl.Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(StringAt(sent[0].units, 0), "bolt");
  EXPECT_EQ(StringAt(sent[1].units, 0), "guard");
  EXPECT_EQ(StringAt(sent[2].units, 0), "");
  // Other states send nothing.
  ctrl.SetConnectionState(GameNetworkNode::eSynced);
  EXPECT_TRUE(ctrl.Sent().empty());
}

TEST_F(NetworkAdditionsTest, CommandsGoToTheServerOnlyInTheRunningGame) {
  ctrl.SetConnectionState(GameNetworkNode::eSynced);
  input->GoToPoint(5.0f, 6.0f);
  EXPECT_TRUE(ctrl.Sent().empty());

  Run();
  input->GoToPoint(5.0f, 6.0f);
  auto sent = ctrl.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, 0xA001);
  EXPECT_EQ(sent[0].unitBytes, 12);
  EXPECT_EQ(sent[0].units[0], 0);
  EXPECT_EQ(At<float>(sent[0].units, 4), 5.0f);
  EXPECT_EQ(At<float>(sent[0].units, 8), 6.0f);
  EXPECT_EQ(input->releasePending[0], 1);

  // The release of the button that gave the command is reported once.
  input->held[0] = 0;
  input->SendButtonReleases();
  input->SendButtonReleases();
  sent = ctrl.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, 0xA003);
  EXPECT_EQ(sent[0].units, std::vector<uint8_t>{0});
}

TEST_F(NetworkAdditionsTest, AnAttackOnACreatureNamesItAndTheStrategy) {
  Run();
  CreatureObj_KX* enemy = new CreatureObj_KX;
  ctrl.World().AddObj(enemy, 0, false);
  enemy->MyRnd = 4242;
  KI_Strategy strategy;
  strategy.name = "Slash";
  input->AttackElement(enemy, &strategy, false);
  auto sent = ctrl.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, 0xA002);
  EXPECT_EQ(sent[0].units[0], 1);
  EXPECT_EQ(At<int32_t>(sent[0].units, 4), enemy->objectId);
  EXPECT_EQ(At<int32_t>(sent[0].units, 8), 4242);
  EXPECT_EQ(StringAt(sent[0].units, 12), "Slash");
  EXPECT_EQ(sent[0].unitBytes, 12 + 4 + 5);

  input->SendTargetCommand(0, nullptr);
  sent = ctrl.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(At<int32_t>(sent[0].units, 4), -1);
  EXPECT_EQ(At<int32_t>(sent[0].units, 8), -1);
}

TEST_F(NetworkAdditionsTest, MousePointsAtMostThirtyASecondAndDodgesOnlyWithACharge) {
  Run();
  input->held[0] = 1;
  input->SendPlayerInput();
  input->SendPlayerInput();  // the same instant: nothing more
  auto sent = ctrl.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, 0xA100);
  EXPECT_EQ(At<float>(sent[0].units, 0), 10.0f);
  EXPECT_EQ(At<float>(sent[0].units, 4), 20.0f);

  ctrl.AddGameTime(0.05f);
  input->hasPoint = false;
  input->SendPlayerInput();
  sent = ctrl.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, 0xA101);
  EXPECT_EQ(sent[0].unitBytes, 0);
  EXPECT_EQ(sent[0].count, 1);

  input->held[0] = 0;
  input->dodge[0] = 1.0f;
  hero.dodgeEnergy = 0.5f;
  input->SendPlayerInput();
  EXPECT_TRUE(ctrl.Sent().empty());
  hero.dodgeEnergy = 1.5f;
  hero.shieldRechargeTimer = 3.0f;
  input->SendPlayerInput();
  sent = ctrl.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, 0xA200);
  EXPECT_EQ(At<float>(sent[0].units, 0), 1.0f);
  EXPECT_FLOAT_EQ(hero.dodgeEnergy, 0.5f);
  EXPECT_EQ(hero.shieldRechargeTimer, 0.0f);
}

// An attack's point goes to the server as the hero aims it: on the hostile creature under the
// cursor it is where the creature stands (the ray through its upper body meets the aim height
// past it); a walk's point stays the ground under the cursor.
TEST_F(NetworkAdditionsTest, TheAimPointOnAHostileCreatureIsWhereItStands) {
  Run();
  CreatureObj_KX* enemy = new CreatureObj_KX;
  ctrl.World().AddObj(enemy, 0, false);
  enemy->SetPos(300.0f, 400.0f);
  KI_Strategy hostile;
  hostile.EnemyParties.Add(hero.GetParty());
  enemy->currentStrategy = &hostile;
  ctrl.SetHoveredElement(enemy);
  struct Case {
    const char* what;
    uint8_t walk, weapon, skill, force;
    float x, y;
  } cases[] = {
      {"the skill button", 0, 0, 1, 0, 300.0f, 400.0f},
      {"the forced weapon attack", 0, 1, 0, 1, 300.0f, 400.0f},
      {"the weapon button alone (the ground under the cursor)", 0, 1, 0, 0, 10.0f, 20.0f},
      {"the walk", 1, 0, 0, 0, 10.0f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    input->held[0] = c.walk, input->held[1] = c.weapon, input->held[2] = c.skill, input->held[3] = c.force;
    ctrl.AddGameTime(0.05f);
    input->SendPlayerInput();
    auto sent = ctrl.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 0xA100);
    EXPECT_EQ(At<float>(sent[0].units, 0), c.x);
    EXPECT_EQ(At<float>(sent[0].units, 4), c.y);
  }
  // A creature that is no enemy is aimed at through the ground under the cursor.
  enemy->currentStrategy = nullptr;
  input->held[0] = 0, input->held[1] = 0, input->held[2] = 1, input->held[3] = 0;
  ctrl.AddGameTime(0.05f);
  input->SendPlayerInput();
  auto sent = ctrl.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(At<float>(sent[0].units, 0), 10.0f);
  ctrl.SetHoveredElement(nullptr);
}

TEST_F(NetworkAdditionsTest, DamageListUnitsMustBeWhole) {
  Run();
  CreatureObj_KX* target = new CreatureObj_KX;
  ctrl.World().AddObj(target, 0, false);
  target->MyRnd = 7;
  auto unitFor = [](int32_t id, int32_t tag) {
    std::vector<uint8_t> unit(96, 0);
    std::memcpy(unit.data(), &id, 4);
    std::memcpy(unit.data() + 4, &tag, 4);
    const int32_t none = -1;
    std::memcpy(unit.data() + 8, &none, 4);
    return unit;
  };
  // A unit for an element that is not there, or whose tag does not match, is dropped.
  std::vector<uint8_t> units = unitFor(target->objectId, 8);
  std::vector<uint8_t> other = unitFor(999, 0);
  units.insert(units.end(), other.begin(), other.end());
  ctrl.Receive(MakePacket(0x2200, 2, 96, units));
  EXPECT_TRUE(ctrl.link.connections[1].open);

  // A unit shorter than the record is no damage list.
  ctrl.Receive(MakePacket(0x2200, 1, 95, std::vector<uint8_t>(95, 0)));
  EXPECT_FALSE(ctrl.link.connections[1].open);
}

TEST_F(NetworkAdditionsTest, ALostConnectionQueuesTheDisconnectScriptAndPlayersAreAnnounced) {
  ctrl.OnConnectionLost();
  auto scripts = QueuedScripts(ctrl.World());
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].name, "scripts/onDisconnect.c");
  EXPECT_EQ(scripts[0].label, "onDisconnect");

  ctrl.OnPlayerJoined(&hero);
  ctrl.OnPlayerLeft(&hero);
  ASSERT_EQ(ctrl.chatMessages.size(), 2u);
  EXPECT_EQ(std::u16string(ctrl.chatMessages[0].text.CStr()).rfind(u"|c5F9", 0), 0u);
  EXPECT_TRUE(ctrl.chatMessages[0].sender.IsEmpty());
}

TEST_F(NetworkAdditionsTest, ThePlayerRecordNamesTheCharacterAndCarriesItsImage) {
  ctrl.currentCharacterName = u"Ann";
  ctrl.playerCharacterConfig = "Warrior";
  ctrl.SetProfileFolder("profile/");
  std::filesystem::create_directories("profile");
  ctrl.SetConnectionState(GameNetworkNode::eConnected);
  ctrl.NetworkUpdate();
  auto sent = ctrl.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, 0x0300);
  NetMsg::PlayerInfo info;
  ASSERT_TRUE(DecodeUnit(sent[0].units.data(), sent[0].units.size(), info));
  EXPECT_EQ(info.configId, "Warrior");
  EXPECT_EQ(info.name, u"Ann");
  EXPECT_EQ(info.hasImage, 0);  // no character file
  EXPECT_EQ(sent[0].unitBytes, 259);

  // With the character file: the image follows, in version 275.
  {
    File file;
    ASSERT_TRUE(file.CreateReplacing("profile/character.sv", false));
    ASSERT_TRUE(ctrl.WriteCharacterSv(file, &hero));
    ASSERT_TRUE(file.Close());
  }
  ctrl.SetConnectionState(GameNetworkNode::eConnected);
  ctrl.NetworkUpdate();
  sent = ctrl.Sent();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(DecodeUnit(sent[0].units.data(), sent[0].units.size(), info));
  EXPECT_EQ(info.hasImage, 1);
  ASSERT_GT(sent[0].unitBytes, 261);
  EXPECT_EQ(sent[0].units[259] | sent[0].units[260] << 8, 275);
  std::filesystem::remove_all("profile");
}

TEST_F(NetworkAdditionsTest, TheFrameSendsTheHerosPositionWhenItMoved) {
  Run();
  ctrl.World().AddObj(&hero, 0, false);
  hero.syncPlacement.target = {hero.x, hero.y};
  hero.x += 10.0f;
  auto positions = [this] {
    int count = 0;
    for (const SentPacket& packet : ctrl.Sent()) count += packet.kind == 0x0100 ? packet.count : 0;
    return count;
  };
  ctrl.GameMove(0.02f);
  EXPECT_EQ(positions(), 1);
  ctrl.GameMove(0.02f);
  EXPECT_EQ(positions(), 0);
  ctrl.World().RemoveObj(hero.objectId, true);
}

TEST_F(NetworkAdditionsTest, ASecondMainCharacterChangesNothing) {
  ctrl.SetConnectionState(GameNetworkNode::eSynced);
  NetMsg::SetMainChar message;
  message.pos.obj.id = 5;
  std::vector<uint8_t> unit = EncodeUnit(message);
  ctrl.Receive(MakePacket(0x0700, 1, int32_t(unit.size()), unit));
  EXPECT_EQ(ctrl.GetConnectionState(), GameNetworkNode::eSynced);
  EXPECT_EQ(ctrl.GetMainCharacter(), &hero);
}

}  // namespace
