// The real dedicated server on an arena of 1,000 rats: a client that asks for every object of
// the level and reads slowly, as a slow machine does, joins while another client plays there.
// The join's data goes out as fast as it takes it and never fills its queue: the client is
// not dropped, receives every object it asked for and plays.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "ArenaLevel.h"
#include "ServerRun.h"
#include "ServerTestClient.h"

namespace {

constexpr int kCreatures = 1000;

int CountLogged(const ServerRun& run, const std::string& part) {
  int n = 0;
  for (const std::string& line : run.LogLines()) n += line.find(part) != std::string::npos;
  return n;
}

TEST(ServerCrowdJoinTest, ASlowClientAskingForEveryObjectJoinsAThousandRatsWithoutAFullQueue) {
  ServerRun run("crowd_join");
  run.WriteFile("levels/arena/arena.vsd.txt", ArenaLevelText(kCreatures));
  const std::string make = std::string(BRASK_LEVELGEN) + " '" + run.Folder() + "/levels/arena/arena.vsd.txt' '" +
                           run.Folder() + "/levels/arena/arena.vsd'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  run.WriteFile("levels/arena/arena.cfg", "vsdFile=\"levels\\arena\\arena.vsd\"\nlevelID=\"arena\"\n");
  const int port = FindFreePort();
  ASSERT_GT(port, 0);
  run.WriteFile("cfg/server.cfg", LevelServerConfig("levels\\arena\\arena.cfg", port));
  ASSERT_TRUE(run.Start({"/MAXPL=4"}));
  ASSERT_TRUE(run.WaitForLogLine("Running main loop", 120.0)) << run.Transcript();

  // A player walks among the rats, which wake and come: the world sends its news meanwhile.
  ServerTestClient player(u"Player");
  ASSERT_TRUE(JoinServer(player, port, {}, 30.0)) << player.problem << run.Transcript();
  ServerTestClient slow(u"Slow");
  slow.requestEveryObject = true;
  slow.readInterval = 0.1;
  ASSERT_TRUE(slow.Connect(uint16_t(port), 10.0)) << slow.problem;
  slow.BeginJoin();
  const std::vector<ServerTestClient*> both{&player, &slow};
  int step = 0;
  const bool joined = PumpUntil(
      both,
      [&] {
        if (++step % 25 == 0) player.MoveTo(700.0f + float(step % 200) - 100.0f, 700.0f);
        return slow.InGame() || !slow.IsConnected();
      },
      90.0);
  ASSERT_TRUE(joined) << "the slow client's join did not end in time\n" << run.Transcript();
  EXPECT_TRUE(slow.IsConnected()) << run.Transcript();
  EXPECT_GE(int(slow.checksummed.size()), kCreatures);
  EXPECT_EQ(slow.syncsReceived, int(slow.checksummed.size()));
  // It plays: its time syncs come.
  const int32_t syncs = slow.timeSyncs;
  EXPECT_TRUE(PumpUntil(both, [&] { return slow.timeSyncs > syncs; }, 10.0)) << run.Transcript();
  EXPECT_EQ(CountLogged(run, "dropped: its send queue is full"), 0) << run.Transcript();
  EXPECT_EQ(CountLogged(run, "does not read its synchronisation data"), 0) << run.Transcript();
  player.Close();
  slow.Close();
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitForExit(30.0), 0);
}

}  // namespace
