// An effect object's record read on the dedicated server: the same fields and random draws
// as in a client, but no effect definition is looked up and nothing is reported.
#include <gtest/gtest.h>

#include <string>

#include "ServerTestSupport.h"
#include "TestSupport.h"
#include "core/File.h"
#include "core/Log.h"
#include "core/Random.h"
#include "net/GameNetworkNode.h"
#include "world/control/WorldCtrl.h"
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

}  // namespace
