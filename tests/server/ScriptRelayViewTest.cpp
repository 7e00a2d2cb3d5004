// The screen's and the level's script calls in a network game: a script on the dedicated
// server fades an element and the view, shakes the camera and starts the countdown; each call reaches the playing clients as a relayed script call, and a client's
// world shows the same effect once it has read the packets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RelayTestClient.h"
#include "ServerTestSupport.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "net/GameMessages.h"
#include "net/GameNetworkNode.h"
#include "world/control/WorldCtrl.h"

namespace {

class ScriptRelayViewTest : public ScriptRelayFixture {
 protected:
  void SetUp() override {
    ResetLog();
    g_LogTimeSuffix = false;
    server.World().ResetElementGrid(4, 4);
    server.World().ActivateAllCells();
    for (WorldCtrl* world : {&server.World(), &client.World()}) {
      auto* barrel = new WorldElem();
      world->AddObj(barrel, 0, false);
      barrel->MyRnd = 815;
      barrel->SetPos(200.0f, 200.0f);
    }
    server.World().SetScriptHost(&serverHost);
    client.World().SetScriptHost(&clientHost);
    server.AddClient(GameServer::kJoinChecksumsSent, 10);
  }
};

TEST_F(ScriptRelayViewTest, FadesShakesAndTheCountdownReachTheClientsWorld) {
  WorldElem* barrel = client.World().GetObj(0);
  ASSERT_NE(barrel, nullptr);
  WorldCtrl& seen = client.World();
  struct Case {
    std::string code;
    std::function<bool()> effect;  // the client's world shows it
  } cases[] = {
      {"FadeOut(0, 2);", [&] { return barrel->fadeSpeed == -0.5f; }},
      {"FadeIn(0, 4);", [&] { return barrel->fadeSpeed == 0.25f; }},
      {"FadeOutWorld(0, 0);", [&] { return seen.viewFade == 0.0f; }},
      {"FadeOutWorld(1, 0.25);", [&] { return seen.viewFadeSpeed == 4.0f; }},
      {"EarthQuake(100, 120, 2, 3, 4);",
       [&] { return seen.quakes.GetCount() == 1 && seen.quakes.GetAt(0)->amplitude == 3.0f; }},
      {"CountDown(5, 'iTmp[3] = 9;');", [&] { return client.countdownRemaining == 5.0f; }},
  };
  for (const Case& c : cases) {
    server.World().CallScript(c.code.c_str(), nullptr, 1, 0, "relay", 0, 255);
    EXPECT_FALSE(c.effect()) << c.code << ": not before the packet";
    EXPECT_EQ(Deliver(), 1) << c.code;
    EXPECT_TRUE(c.effect()) << c.code << "\n" << ReadWholeFile("logfile.txt");
  }
  // The server's own world has the effects too.
  EXPECT_FLOAT_EQ(server.World().GetObj(0)->fadeSpeed, 0.25f);
  EXPECT_FLOAT_EQ(server.countdownRemaining, 5.0f);
  // A read or a refused call sends nothing.
  server.World().CallScript("fTmp[0] = GetCountDown(); FadeOut(0); CountDown(1);", nullptr, 1, 0, "relay", 0, 255);
  EXPECT_EQ(Deliver(), 0);
}

}  // namespace
