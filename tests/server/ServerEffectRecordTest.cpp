// Effects on the dedicated server: an effect object's record is read with the same fields and
// random draws as in a client, but no effect definition is looked up and nothing is
// reported; a creature's hit tells the clients only when the creature has an effect for it.
#include <gtest/gtest.h>

#include <string>

#include "JoinTestServer.h"
#include "ServerTestSupport.h"
#include "TestSupport.h"
#include "WorldTestSupport.h"
#include "core/File.h"
#include "core/Log.h"
#include "core/Random.h"
#include "net/GameNetworkNode.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureModelData.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/EffectObj.h"

namespace {

// Reads the record of a default effect object (its effect name empty, so unknown) into an
// effect of the world; returns the random number drawn right after the read.
uint32_t LoadEffectInto(WorldCtrl& world) {
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(kRecordVersion);
  EffectObj written;
  written.Save(file, false);
  const int32_t size = file.GetCurrentSize();
  file.Seek(0);
  file.ReadVersion();
  EffectObj effect;
  effect.world = &world;
  SeedRandom(1234);
  effect.Load(file, false);
  EXPECT_EQ(file.GetPosition(), size);
  effect.world = nullptr;
  return RandomUInt32();
}

TEST(ServerEffectRecord, LoadsWithTheClientsRandomDrawsAndLooksNoEffectUp) {
  ResetLog();
  SeedRandom(1234);
  for (int i = 0; i < 4; ++i) RandomUInt32();
  const uint32_t fifth = RandomUInt32();

  GameNetworkNode client;
  EXPECT_EQ(LoadEffectInto(client.GetWorld()), fifth);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Effect unknown: "), std::string::npos);

  ResetLog();
  TestServer server;
  EXPECT_EQ(LoadEffectInto(server.World()), fifth);
  EXPECT_EQ(ReadWholeFile("logfile.txt").find("Effect unknown"), std::string::npos) << ReadWholeFile("logfile.txt");
}

// The test server on the demo cellar, answering as the dedicated server does once its
// transport listens.
// The savegame factory of the server makes no effect, and says nothing about it; the other
// savegame kinds it makes as the client does.
TEST(ServerEffectRecord, TheSavegameFactoryAnswersNoEffectSilently) {
  ResetLog();
  TestServer server;
  WorldCtrl& world = server.World();
  world.ResetElementGrid(8, 8);
  const int effects = world.GetEffectCount();
  WorldElemGridBase* made = nullptr;
  EXPECT_EQ(ErrorOf([&] { made = world.NewObjectFromSavegameFile(kElemEffect, kElemEffect - 2); }), "");
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(world.GetEffectCount(), effects);
  EXPECT_EQ(ReadWholeFile("logfile.txt").find("Invalid object type"), std::string::npos);
  WorldElemGridBase* item = world.NewObjectFromSavegameFile(kElemItem, kElemItem - 2);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->elementType, kElemItem);
}

class ListeningServer : public JoinTestServer {
 public:
  bool IsDedicatedServer() override { return true; }
};
struct ListeningServerOnDemoLevel {
  ListeningServerOnDemoLevel() : server(new ListeningServer), game("levels\\cellar\\cellar.cfg", 7, false, server) {}
  ListeningServer* server;
  DemoGame game;
};

TEST(ServerEffectRecord, AHitReachesTheClientsOnlyForACreatureWithAnEffectForIt) {
  ResetLog();
  CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  ListeningServerOnDemoLevel level;
  JoinTestServer& s = *level.server;
  CreatureObj* monster = nullptr;
  WorldCtrl& world = s.GetWorld();
  for (int i = 0; i < world.GetElementCount() && !monster; ++i)
    if (auto* c = dynamic_cast<CreatureObj*>(world.GetElementByOrder(i)); c && c->GetTypeData()) monster = c;
  ASSERT_NE(monster, nullptr);
  auto& slots = monster->GetTypeData()->effects.slots;
  ASSERT_GT(slots[CreatureEffectSlots::kSmallDamage].GetCount(), 0);
  // A playing client looks on from the monster's spot.
  const int32_t client = s.AddClient(GameServer::kJoinInGame);
  s.GetClient(client)->Player.MainCharId = monster->objectId;
  slots[CreatureEffectSlots::kHeavyDamage].Clear();
  s.FlushPacket();
  s.packets.clear();

  // A heavy hit without an effect sends nothing and keeps the time of the last effect.
  monster->SpawnBloodEffect(0.9f);
  s.FlushPacket();
  EXPECT_TRUE(s.Sent<NetMsg::BloodEffect>().empty());
  // A light hit right after it goes out.
  monster->SpawnBloodEffect(0.1f);
  s.FlushPacket();
  const auto sent = s.Sent<NetMsg::BloodEffect>();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].creatureId, monster->objectId);
  EXPECT_EQ(sent[0].intensity, 26);
}

}  // namespace
