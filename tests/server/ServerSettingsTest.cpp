// The dedicated server's settings and accessors.
#include <gtest/gtest.h>

#include "server/KorvexGameServer.h"

TEST(ServerSettings, StepDepthCountsNestedGameSteps) {
  std::unique_ptr<GameCtrl> control(CreateKorvexGameServer());
  auto* server = dynamic_cast<GameServer*>(control.get());
  ASSERT_NE(server, nullptr);
  EXPECT_FALSE(server->IsInGameStep());
  server->BeginGameStep();
  server->BeginGameStep();
  EXPECT_EQ(server->EndGameStep(), 1);
  EXPECT_EQ(server->EndGameStep(), 0);
  EXPECT_EQ(server->EndGameStep(), 0);
  EXPECT_FALSE(server->IsInGameStep());
}
