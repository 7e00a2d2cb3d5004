/*
 * Puts a fake kit behind the lobby glue and checks what the glue makes of its answers. The kit's
 * lambdas read their answers from one global record and count the calls made to them, so a test
 * fills the record, runs StartUp and then compares the mode, the texts and the counters. StartUp
 * has to come after the record is filled, because the glue asks the kit during start-up and later
 * answers from what it found until a recheck.
 */
#include "game/control/LobbyGlue.h"

#include <gtest/gtest.h>

namespace {

// A lobby kit whose command the test chooses.
struct FakeLobby {
  bool initialises = true;
  bool launched = false;
  bool join = false;
  bool host = false;
  const char* address = "";
  const char* nameItem = "";
  int initialiseCalls = 0;
  int lastProductId = 0;
  int notifyCalls = 0;
};
FakeLobby lobbyFake;

// The lambdas capture nothing and go to lobbyFake at the time of the call. Replacing that record
// therefore changes the kit's answers at once, without setting the kit again.
const LobbyKit kFakeLobbyKit = {
    [](int productId) {
      ++lobbyFake.initialiseCalls;
      lobbyFake.lastProductId = productId;
      return lobbyFake.initialises;
    },
    [] { return lobbyFake.launched; },
    [] { return lobbyFake.join; },
    [] { return lobbyFake.host; },
    [] { return lobbyFake.address; },
    [] { return lobbyFake.nameItem; },
    [] { ++lobbyFake.notifyCalls; }};

class LobbyGlueTest : public testing::Test {
 protected:
  void SetUp() override {
    lobbyFake = FakeLobby{};
    LobbySetKit(&kFakeLobbyKit);
    LobbyReset();
    LobbySetEnabled(false);
    LobbySetProductID(0);
    // Forget an initialisation of an earlier test.
    lobbyFake.initialises = false;
    // The glue's state outlives a test, so an attempt that fails is made on purpose here. It
    // counts as a call in the fake, which is why the record is replaced once more afterwards.
    LobbyInit();
    lobbyFake = FakeLobby{};
  }
  void TearDown() override {
    LobbySetKit(nullptr);
    LobbyResetEnabled();
    LobbyReset();
    LobbySetEnabled(false);
  }
  // What the program's start-up does with the configured product id.
  static void StartUp(int productId) {
    LobbySetProductID(productId);
    // An id of 0 or below leaves the lobby disabled. Id and flag are both set before LobbyStartup,
    // which takes no arguments and has to find them in place.
    LobbySetEnabled(productId > 0);
    LobbyStartup();
  }
};

TEST_F(LobbyGlueTest, CommandsOfTheLobbySetModeAndAnswers) {
  struct Case {
    const char* what;
    bool launched, join, host;
    bool checkResult;
    int mode;
    bool answers;  // the getters give the kit's texts
  };
  // The first row has join and host set but launched clear, so neither flag counts without a
  // launch. The last row is launched without a command: the mode stays none, yet the texts are
  // given and the host notice reaches the kit.
  const Case cases[] = {
      {"not launched by the lobby", false, true, true, false, kLobbyModeNone, false},
      {"join command", true, true, false, true, kLobbyModeJoin, true},
      {"host command", true, false, true, true, kLobbyModeHost, true},
      {"neither join nor host", true, false, false, false, kLobbyModeNone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh record per row makes the expected count of 1 mean that this StartUp initialised the
    // kit, although the row before had done so already.
    lobbyFake = FakeLobby{};
    lobbyFake.launched = c.launched;
    lobbyFake.join = c.join;
    lobbyFake.host = c.host;
    lobbyFake.address = "192.0.2.7";
    lobbyFake.nameItem = "Ann's game";
    StartUp(5);
    EXPECT_EQ(lobbyFake.initialiseCalls, 1);
    EXPECT_EQ(lobbyFake.lastProductId, 5);
    EXPECT_EQ(LobbyGetMode(), c.mode);
    EXPECT_EQ(LobbyIsLaunched(), c.mode != kLobbyModeNone);
    EXPECT_STREQ(LobbyGetHostAddress().CStr(), c.answers ? "192.0.2.7" : "");
    EXPECT_TRUE(LobbyGetPlayerName() == wString(c.answers ? u"Ann's game" : u""));
    LobbyNotifyHosted();
    EXPECT_EQ(lobbyFake.notifyCalls, c.answers ? 1 : 0);
    EXPECT_EQ(LobbyRecheck(), c.checkResult);
    EXPECT_EQ(LobbyGetMode(), c.mode);
  }
}

TEST_F(LobbyGlueTest, WithoutProductIdTheKitIsNeverInitialised) {
  // The kit offers a complete join command, so the product id alone is what keeps the lobby
  // unused.
  lobbyFake.launched = lobbyFake.join = true;
  lobbyFake.address = "192.0.2.7";
  for (int productId : {0, -3}) {
    StartUp(productId);
    EXPECT_EQ(lobbyFake.initialiseCalls, 0);
    EXPECT_FALSE(LobbyRecheck());
    EXPECT_EQ(LobbyGetMode(), kLobbyModeNone);
    EXPECT_TRUE(LobbyGetHostAddress().IsEmpty());
    EXPECT_TRUE(LobbyGetPlayerName().IsEmpty());
  }
}

TEST_F(LobbyGlueTest, KitThatFailsToInitialiseLeavesTheLobbyUnused) {
  lobbyFake.initialises = false;
  lobbyFake.launched = lobbyFake.host = true;
  StartUp(5);
  EXPECT_EQ(lobbyFake.initialiseCalls, 1);
  EXPECT_FALSE(LobbyRecheck());
  EXPECT_EQ(LobbyGetMode(), kLobbyModeNone);
  LobbyNotifyHosted();
  EXPECT_EQ(lobbyFake.notifyCalls, 0);
}

TEST_F(LobbyGlueTest, RecheckClearsACommandThatHasGone) {
  lobbyFake.launched = lobbyFake.join = true;
  lobbyFake.address = "192.0.2.7";
  StartUp(5);
  ASSERT_EQ(LobbyGetMode(), kLobbyModeJoin);
  // The join flag stays set; clearing launched is enough for the recheck to drop both mode and
  // address.
  lobbyFake.launched = false;
  EXPECT_FALSE(LobbyRecheck());
  EXPECT_EQ(LobbyGetMode(), kLobbyModeNone);
  EXPECT_TRUE(LobbyGetHostAddress().IsEmpty());

  // LobbyResetEnabled forgets the kit: a recheck asks nothing until it is initialised again.
  lobbyFake.launched = true;
  LobbyResetEnabled();
  EXPECT_FALSE(LobbyRecheck());
  EXPECT_TRUE(LobbyInit());
  EXPECT_TRUE(LobbyRecheck());
  EXPECT_EQ(LobbyGetMode(), kLobbyModeJoin);
}

// This platform has no lobby kit: the glue answers that the lobby did not start the program.
TEST_F(LobbyGlueTest, PlatformWithoutTheServiceRunsTheNoLobbyPath) {
  LobbySetKit(nullptr);
  // The id is positive and so enables the lobby; the absent kit is what makes the calls below
  // answer no.
  StartUp(1);
  EXPECT_FALSE(LobbyInit());
  EXPECT_FALSE(LobbyRecheck());
  EXPECT_EQ(LobbyGetMode(), kLobbyModeNone);
  EXPECT_TRUE(LobbyGetHostAddress().IsEmpty());
  EXPECT_TRUE(LobbyGetPlayerName().IsEmpty());
}

}  // namespace
