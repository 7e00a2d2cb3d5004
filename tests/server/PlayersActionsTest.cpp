// Two players on the real dedicated server on the demo village, over 127.0.0.1: an attack one
// client tells of its own hero is carried out on the server, and the other client sees it.
// Every wait is bounded.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ServerRun.h"
#include "ServerTestClient.h"
#include "TestSupport.h"

namespace {

const double kStartSeconds = TimeLimit(60.0);
const double kJoinSeconds = TimeLimit(10.0);
const double kAnswerSeconds = TimeLimit(10.0);
const double kEndSeconds = TimeLimit(30.0);

class PlayersActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run = std::make_unique<ServerRun>(RunNameOfThisTest("players_"));
    port = FindFreePort();
    ASSERT_GT(port, 0);
    run->WriteFile("cfg/server.cfg", LevelServerConfig("levels\\village\\village.cfg", port));
    ASSERT_TRUE(run->Start({}));
    ASSERT_TRUE(run->WaitForLogLine("Running main loop", kStartSeconds)) << run->ConsoleOutput();
    for (ServerTestClient* client : {&fighter, &onlooker}) client->Node().SetBufferSizes(1 << 16, 1 << 21);
    ASSERT_TRUE(Join(fighter, {}));
    ASSERT_TRUE(Join(onlooker, {&fighter}));
    ASSERT_TRUE(PumpUntil(
        {&fighter, &onlooker}, [&] { return onlooker.addedObjects.count(fighter.mainCharId) > 0; }, kAnswerSeconds));
  }
  void TearDown() override {
    if (!run) return;
    EXPECT_TRUE(run->IsRunning()) << Log();
    run->Signal(SIGTERM);
    EXPECT_EQ(run->WaitForExit(kEndSeconds), 0) << Log();
  }

  bool Join(ServerTestClient& client, std::vector<ServerTestClient*> others) {
    const bool joined = JoinServer(client, port, std::move(others), kJoinSeconds);
    if (!joined) ADD_FAILURE() << client.problem;
    return joined;
  }
  std::string Log() const { return run->Transcript(); }
  // The action cycle the onlooker was last given for the fighter's hero, -1 for none.
  int32_t FighterActionCycle() {
    auto it = onlooker.cycles.find(fighter.mainCharId);
    return it == onlooker.cycles.end() ? -1 : it->second.actionCycle;
  }

  std::unique_ptr<ServerRun> run;
  int port = -1;
  ServerTestClient fighter{u"Fighter"};
  ServerTestClient onlooker{u"Onlooker"};
};

// The fighter's hero swings its sword as its client tells: the server plays the attack, and
// the onlooker is given the hero's attack cycle.
TEST_F(PlayersActionsTest, AnAttackOneClientStartsIsSeenByTheOther) {
  ASSERT_LT(FighterActionCycle(), 0);
  NetMsg::CreatureSetAction attack;
  attack.creatureId = fighter.mainCharId;
  attack.actionId = 6;
  attack.floatParam = 1.0f;
  attack.actionName = "HeroSwing";
  ASSERT_TRUE(fighter.SendRecord(ServerTestClient::PacketOf(std::vector{attack})));
  EXPECT_TRUE(PumpUntil({&fighter, &onlooker}, [&] { return FighterActionCycle() >= 0; }, kAnswerSeconds)) << Log();
}

}  // namespace
