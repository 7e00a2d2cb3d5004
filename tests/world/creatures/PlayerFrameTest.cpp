// The player's frame in the demo cellar: the controller's fields and the hero's state are set
// as a frame would find them, one frame runs, and what it did to the hero and the commands is
// checked. A controller of the test's own supplies the dodge direction and the ground point
// under the mouse, and records the pick-ups it is asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DemoGame.h"
#include "DemoLevelsTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/Time.h"
#include "game/data/ActionEntry.h"
#include "game/data/KI_Strategy.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

// The tests run on a fixture that builds the cellar game anew each time and hands its hero to a
// controller whose device answers are plain fields. A test writes the commands, buttons and hero
// state directly, calls Frame, and reads back what changed in the controller, the hero and the
// game controller. Several tests loop over a table of cases on one hero, so each pass first resets
// the state it depends on. The tick shows in the forced actions: a hold of 1 s has 0.95 s left
// after one frame of this length, and still 1 s if the hero was not ticked.
constexpr float kDt = 0.05f;

// The game's controller with a fallen fellow player that the test names, and a network game
// that the test switches on, whose angle reports it records.
class FrameGameCtrl : public KorvexGameCtrl {
 public:
  // The element is tested first because fallen is null by default: without that test a null
  // element would match it and count as a dying fellow.
  bool IsDyingOtherCreature(WorldElem* element) override { return element && element == fallen; }
  bool IsMultiplayer() override { return multiplayer; }
  // The report is only stored, not passed on to the base class, so a test can count how often and
  // with which angle it was made.
  void OnCreatureSetRotVal(CreatureObj* creature, float value) override { angleReports.push_back({creature, value}); }
  WorldElem* fallen = nullptr;
  bool multiplayer = false;
  std::vector<std::pair<CreatureObj*, float>> angleReports;
};

// The player's controller with the answers of the devices that the test gives.
class FrameCtrl : public KorvexInputCtrl {
 public:
  FrameCtrl() : KorvexInputCtrl(1) {}
  // The count tells whether the frame got as far as asking for a direction, which the direction
  // itself could not show since it is zero by default.
  float* GetDodgeDirection(float* out, CreatureObj*) override {
    ++dodgeAsked;
    out[0] = dodge[0];
    out[1] = dodge[1];
    return out;
  }
  // Without a found point the output stays untouched and false is returned, so tests that leave
  // mouseFound off keep the move or attack point they set. The height flag is recorded only on
  // success.
  bool GetMouseGroundPoint(float* out, bool atAimHeight) override {
    if (!mouseFound) return false;
    out[0] = mouse[0];
    out[1] = mouse[1];
    mouseAtAimHeight = atAimHeight;
    return true;
  }
  // The target is read from moveElement at the moment of the call, so the test also checks that
  // the frame asks for the pick-up before it lets go of the element.
  void PickUpTarget(CreatureObj* creature) override {
    pickedUpBy = creature;
    pickedUp = moveElement.Get();
  }

  float dodge[2] = {0.0f, 0.0f};
  int dodgeAsked = 0;
  bool mouseFound = false;
  float mouse[2] = {0.0f, 0.0f};
  bool mouseAtAimHeight = false;
  CreatureObj* pickedUpBy = nullptr;
  WorldElem* pickedUp = nullptr;
};

// Sets up the game, the hero and two strategies, and offers helpers that put hero and controller
// into the state a frame should find. The helpers set only the fields they name, so buttons, holds
// and earlier records stay as they were until a test changes them.
class PlayerFrameTest : public DemoLevelsTest {
 protected:
  void SetUp() override {
    DemoLevelsTest::SetUp();
    // The raw pointer is kept so that the tests can reach the controller after it has been handed
    // to the game.
    gameCtrl = new FrameGameCtrl;
    game = std::make_unique<DemoGame>("levels\\cellar\\cellar.cfg", 11u, true, gameCtrl);
    hero = dynamic_cast<CreatureObj_KX*>(game->Hero());
    // A fatal failure here makes googletest skip the test body but still run TearDown, which copes
    // with a player that was not made yet.
    ASSERT_NE(hero, nullptr);
    // The hero goes to the test's controller; the game's own one is left without it.
    player = std::make_unique<FrameCtrl>();
    player->SetWorld(&game->World());
    player->SetMainElement(player->AddElement(hero));
    ASSERT_EQ(player->GetMainCreature(), hero);
    hero->weaponSheathed = false;
    // The points in the tests are laid out around this spot: x grows to the east and y to the
    // north, so 500, 300 lies 200 to the east and 300, 400 lies 100 to the north.
    hero->SetPos(300.0f, 300.0f);

    // The hero's swing as the attack strategy: one ACTION in its Default block.
    swing.name = "PlayerSwing";
    // Add gives the index of the new entry and GetSlot its address, so the entry has to be added
    // before it can be filled.
    KI_StratEntry& entry = *swing.blocks[kEventDefault].GetSlot(swing.blocks[kEventDefault].Add());
    entry.kind = kStratAction;
    entry.id = "HeroSwing";
    entry.owner = &swing;
    // This strategy has a name but no entry in its Default block, which is the case of a strategy
    // with nothing to run.
    empty.name = "NoDefault";
  }
  void TearDown() override {
    // The player goes first because it was given the game's world and hero; the base class is torn
    // down last, in the reverse order of SetUp.
    player.reset();
    game.reset();
    DemoLevelsTest::TearDown();
  }

  // Calls the attack frame directly, past UpdatePlayerCreature; the last test checks that the
  // latter leads here too.
  void Frame(float dt = kDt) { player->UpdatePlayerAttack(dt); }
  // The seconds left of the hero's forced actions of at most that priority.
  std::vector<float> ForcedUpTo(int prior) const {
    // Holds of a higher priority are left out, so one that an action or a dodge brings along does
    // not disturb the comparison. The times are compared exactly, which works because the expected
    // value is the same single subtraction, 1.0f - kDt.
    std::vector<float> left;
    for (int i = 0; i < hero->actionState.forcedActions.GetCount(); ++i)
      if (const CreatureForcedAction* f = hero->actionState.forcedActions.GetAt(i); f->code <= prior)
        left.push_back(f->timeLeft);
    return left;
  }
  // The hero's swing, started and left at the time t, held by nothing but the test's holds.
  void Swinging(float t) {
    // A failed ASSERT in a helper leaves only the helper, not the test that called it.
    ASSERT_EQ(hero->DoAction(6, "HeroSwing", nullptr, 0, 1.0f), 1);
    ASSERT_NE(hero->actionState.actionEntry, nullptr);
    // The holds are removed after the start, since those that come with the action would otherwise
    // count among the test's own. The 1000 lies above the priorities used in these tests.
    hero->RemoveForcedActions(1000);
    // Written last, so the action stands at t whatever the start made of its time.
    hero->actionState.actionTime = t;
  }
  // The hero's current AI action becomes an approach (an ACTION record) without target.
  void Approaching() {
    // Appends a record without clearing the list; tests that loop empty aiActions themselves
    // before they call this.
    KI_ActionData& record = *hero->aiActions.GetSlot(hero->aiActions.Add());
    record.code = 16;
    record.name = "HeroSwing";
  }
  // Returns the first element in world order whose id matches regardless of case, or null, which
  // is why callers assert the result before using it.
  WorldElem* Find(const char* worldId) {
    WorldCtrl& world = game->World();
    for (int i = 0; i < world.GetElementCount(); ++i)
      if (WorldElem* e = world.GetElementByOrder(i); e && e->worldID.EqualsNoCase(worldId)) return e;
    return nullptr;
  }
  // The hero placed just outside the element's rim, on its west side (the cellar's elements
  // stand by its east wall).
  void NextTo(WorldElem* element) {
    const Vec2 p = element->GetPos();
    // The centres end up both hit radii plus 2 apart: with radii of 20 and 10, an element at x 700
    // puts the hero at x 668.
    hero->SetPos(p.x - element->GetRadiusForHits() - hero->GetRadiusForHits() - 2.0f, p.y);
  }
  // A point attack with the swing given at the time (recent) or long ago.
  void PointAttack(KI_Strategy* strategy, bool recent) {
    // Command 4 is the attack on a ground point and command 3 the one on an element. The point
    // lies 100 to the east of the hero unless the test moves it afterwards. skillAttack is not
    // touched, so a skill test sets it itself.
    player->attackCommand = 4;
    player->attackStrategy = strategy;
    const Vec2 p = hero->GetPos();
    player->attackPoint[0] = p.x + 100.0f;
    player->attackPoint[1] = p.y;
    player->attackStartTime = recent ? GetTimeSinceStart() : KorvexInputCtrl::kNoAttackTime;
  }
  // The target may be null, for an attack whose element is gone. The buttons are not touched: with
  // recent false, only a held button or a running approach can keep the attack going.
  void ElementAttack(WorldElem* target, KI_Strategy* strategy, bool bySkill, bool recent) {
    player->attackCommand = 3;
    player->attackElement = target;
    player->attackStrategy = strategy;
    player->skillAttack = bySkill;
    player->attackStartTime = recent ? GetTimeSinceStart() : KorvexInputCtrl::kNoAttackTime;
  }
  // Button 0 is the primary one that walks, 1 the weapon attack, 2 the skill and 3 the attack in
  // place. It stays down over later frames until the test sets it back to 0.
  void Hold(int button) { player->held[button] = 1; }
  // Searches the whole log written so far, so each warning looked for needs a text of its own.
  bool LogHas(const char* text) { return ReadWholeFile("logfile.txt").find(text) != std::string::npos; }

  FrameGameCtrl* gameCtrl = nullptr;
  std::unique_ptr<DemoGame> game;
  std::unique_ptr<FrameCtrl> player;
  CreatureObj_KX* hero = nullptr;
  KI_Strategy swing, empty;
};

// --- the frame's guards --------------------------------------------------------------------------

TEST_F(PlayerFrameTest, ADeadHeroOrNoneIsLeftAlone) {
  // The hold keeps its full second, which shows that a dead hero is not even ticked; the kept move
  // command and the counter at 0 show that nothing else ran.
  hero->AddForcedAction(5, 1, 1.0f);
  hero->dead = 1;
  player->moveCommand = 1;
  Frame();
  EXPECT_EQ(ForcedUpTo(5), std::vector<float>{1.0f});
  EXPECT_EQ(player->moveCommand, 1);
  EXPECT_EQ(player->noMoveCounter, 0.0f);

  // This controller has no creature. All its buttons are up, so a frame that ran on would have
  // marked the primary button as released, as the next test shows.
  FrameCtrl nobody;
  nobody.SetWorld(&game->World());
  nobody.UpdatePlayerAttack(kDt);
  EXPECT_FALSE(nobody.primaryReleased);
}

// skillAttack decides which button attackReleased watches: the weapon button for a weapon attack,
// the skill button for a skill. In the third case the weapon button is down but a skill is
// running, so the attack still counts as released.
TEST_F(PlayerFrameTest, TheButtonsMarkTheirReleases) {
  struct Case {
    const char* name;
    bool primary, weapon, skill, skillAttack;
    bool primaryReleased, attackReleased;
  };
  const Case cases[] = {
      {"all up", false, false, false, false, true, true},
      {"weapon attack held", true, true, false, false, false, false},
      {"skill attack, weapon button only", false, true, false, true, true, true},
      {"skill attack held", false, false, true, true, true, false},
      {"weapon attack, skill button only", true, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The frame only needs to raise these marks, so they are lowered before each case; otherwise
    // one left over from the case before would pass for a new one.
    player->primaryReleased = player->attackReleased = false;
    player->held[0] = c.primary, player->held[1] = c.weapon, player->held[2] = c.skill;
    player->skillAttack = c.skillAttack;
    Frame();
    EXPECT_EQ(player->primaryReleased, c.primaryReleased);
    EXPECT_EQ(player->attackReleased, c.attackReleased);
  }
}

// A disabled controller stops the hero only when restartMovement says that a forced action has
// just ended, while another player's stops him whenever nothing holds him. A hold prevents the
// stop in both cases, so movement 3 stays.
TEST_F(PlayerFrameTest, ADisabledOrForeignControllerOnlyTicksAndStopsAnIdleHero) {
  struct Case {
    const char* name;
    bool disabled;
    int playerIndex;
    bool restartMovement;
    bool forced;
    int movement;  // after the frame; it was 3
  };
  const Case cases[] = {
      {"disabled, a forced action just ended", true, 0, true, false, 0},
      {"disabled, nothing ended", true, 0, false, false, 3},
      {"disabled, held by a forced action", true, 0, true, true, 3},
      {"another player's, idle", false, 1, false, false, 0},
      {"another player's, held", false, 1, false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player->disableCount = c.disabled ? 1 : 0;
    player->playerIndex = c.playerIndex;
    hero->RemoveForcedActions(1000);
    hero->SetMovementCode(3);
    if (c.forced) hero->AddForcedAction(5, 1, 1.0f);
    // Set after the calls above, so the case's value stands whatever they did to the flag.
    hero->restartMovement = c.restartMovement;
    // The walk the move command asks for is not made.
    player->moveCommand = 1;
    player->movePoint[0] = 500.0f, player->movePoint[1] = 300.0f;
    Frame();
    EXPECT_EQ(hero->GetMovementCode(), c.movement);
    EXPECT_EQ(player->moveCommand, 1);
    // The hero is ticked all the same.
    if (c.forced) {
      // One frame takes 0.05 s off the hold, which proves the tick although the commands were
      // ignored.
      EXPECT_EQ(ForcedUpTo(5), std::vector<float>{1.0f - kDt});
    }
  }
}

TEST_F(PlayerFrameTest, AFrozenHeroIsNotTicked) {
  // Flag 2 holds the hero's actions but not his movement, so the walk can start once he thaws.
  // Flag 1 holds the movement and 3 holds both.
  hero->AddForcedAction(5, 2, 1.0f);
  hero->frozen = 1;
  player->moveCommand = 1;
  player->movePoint[0] = 500.0f, player->movePoint[1] = 300.0f;
  Frame();
  EXPECT_EQ(ForcedUpTo(5), std::vector<float>{1.0f});
  EXPECT_NE(hero->GetMovementCode(), 5);
  EXPECT_EQ(player->noMoveCounter, 0.0f);

  // The same command and hold now take effect, so it was the freeze alone that stopped them
  // before.
  hero->frozen = 0;
  Frame();
  EXPECT_EQ(ForcedUpTo(5), std::vector<float>{1.0f - kDt});
  EXPECT_EQ(hero->GetMovementCode(), 5);
}

// Walking lowers the counter by twice the time and anything else raises it by the time, within 0
// and 10. Over 0.5 s, 3.0 becomes 2.0 or 3.5, 9.8 stops at 10 instead of 10.3, and 0.4 stops at 0
// instead of -0.6. Movements 4, 5, 21 and 23 count as walking even with no vector, 3 only with
// one, and 27 does not count even with one.
TEST_F(PlayerFrameTest, TheNoMoveCounterFollowsTheHerosWalking) {
  struct Case {
    int movement;
    float vx;
    float before, after;  // over 0.5 s
  };
  const Case cases[] = {
      {5, 0.0f, 3.0f, 2.0f},  {4, 0.0f, 3.0f, 2.0f},   {21, 0.0f, 3.0f, 2.0f}, {23, 0.0f, 3.0f, 2.0f},
      {3, 4.0f, 3.0f, 2.0f},  {3, 0.0f, 3.0f, 3.5f},   {0, 0.0f, 3.0f, 3.5f},  {27, 4.0f, 3.0f, 3.5f},
      {0, 0.0f, 9.8f, 10.0f}, {5, 0.0f, 0.4f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "movement " << c.movement << " from " << c.before);
    hero->actionState.movementCode = c.movement;
    hero->moveVector[0] = c.vx, hero->moveVector[1] = 0.0f;
    player->noMoveCounter = c.before;
    Frame(0.5f);
    EXPECT_FLOAT_EQ(player->noMoveCounter, c.after);
  }
}

// --- the dodge -----------------------------------------------------------------------------------

TEST_F(PlayerFrameTest, ADodgeWaitsForThePartOfTheSwingThatAllowsIt) {
  // The swing (0.8 s) cannot be left by a dodge from 0.2 s to 0.4 s.
  ActionEntry* entry = game->World().GetActionEntry("HeroSwing", false);
  ASSERT_NE(entry, nullptr);
  // The times in the cases rest on this duration, so a changed swing in the game data fails here
  // rather than in a puzzling case below.
  ASSERT_FLOAT_EQ(entry->duration, 0.8f);
  // The limits are fractions of the duration: 0.25 and 0.5 of 0.8 s give 0.2 s and 0.4 s.
  entry->CanNotDodgeFromToPoint[0] = 0.25f, entry->CanNotDodgeFromToPoint[1] = 0.5f;
  struct Case {
    const char* name;
    bool swinging;
    float time;
    int forcedPrior, forcedFlags;  // a hold besides the swing; 0 none
    bool dodges;
    size_t holdsLeft;  // holds of priority up to 10 after the frame
  };
  // Outside the barred part a dodge breaks off the swing even though an action hold is on the
  // hero, and it drops the hold of priority 5 but leaves the one of priority 10. Without a swing,
  // the same hold of priority 5 prevents the dodge. Any hold the dodge itself brings lies above 10
  // and is not counted.
  const Case cases[] = {
      {"standing", false, 0.0f, 0, 0, true, 0},
      {"held by an action", false, 0.0f, 5, 2, false, 1},
      {"early in the swing", true, 0.1f, 5, 2, true, 0},
      {"inside the swing's part", true, 0.3f, 5, 2, false, 1},
      {"late in the swing, held high", true, 0.5f, 10, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero->RemoveForcedActions(1000);
    hero->DoAction(-1, nullptr, nullptr, 1000, 0.0f);
    hero->SetMovementCode(0);
    // Refilled for each case, so that an earlier dodge in the loop cannot be the reason why a
    // later one fails.
    hero->dodgeEnergy = 2.0f;
    if (c.swinging) Swinging(c.time);
    if (c.forcedPrior) hero->AddForcedAction(c.forcedPrior, c.forcedFlags, 1.0f);
    player->dodge[0] = 1.0f, player->dodge[1] = 0.0f;
    player->dodgeAsked = 0;
    player->resumeMove = false;
    player->attackCommand = 3;  // an attack on nothing, which a dodge leaves alone
    Frame();
    EXPECT_EQ(player->dodgeAsked > 0, c.dodges);
    EXPECT_EQ(player->resumeMove, c.dodges);
    EXPECT_EQ(ForcedUpTo(10).size(), c.holdsLeft);
    if (c.dodges) {
      EXPECT_EQ(hero->actionState.actionEntry, nullptr);
    }
  }
}

// The walk resumes only if the button is down, has not been let go since the dodge, and no hold is
// left on the hero. Pressing the button again is not enough, as the second case shows.
TEST_F(PlayerFrameTest, AWalkThatADodgeCutShortResumesWhileThePrimaryButtonStaysDown) {
  struct Case {
    const char* name;
    bool primary, releasedSince, busy;
    bool resumes;
  };
  const Case cases[] = {
      {"button held", true, false, false, true},
      {"button let go since", true, true, false, false},
      {"button up", false, false, false, false},
      {"still dodging", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero->RemoveForcedActions(1000);
    // The hold lasts 0.5 s, well past the one frame that runs, so the hero is still busy when the
    // resume is considered.
    if (c.busy) hero->AddForcedAction(15, 3, 0.5f);
    player->moveCommand = 0;
    player->resumeMove = true;
    player->movePoint[0] = player->movePoint[1] = 0.0f;
    player->held[0] = c.primary;
    player->primaryReleased = c.releasedSince;
    Frame();
    // The mark is used up when the walk resumes and otherwise stays set for a later frame.
    EXPECT_EQ(player->resumeMove, !c.resumes);
  }
}

// --- the move command ----------------------------------------------------------------------------

TEST_F(PlayerFrameTest, TheMoveCommandSteersTheHero) {
  WorldElem* bucket = Find("bucket");
  ASSERT_NE(bucket, nullptr);
  struct Case {
    const char* name;
    int moveCommand;
    bool pointAttack, primary, allowMoveAndAttack, forcedMovement, mouse;
    int movement;
    bool towardsPoint;  // the movement's vector leads to the (mouse) point
  };
  // Movement 5 walks to a point, 4 follows an element, 3 is what a hero without a command gets,
  // and -1 is the stop for an attack. A forced movement leaves the 0 set before the frame. Moving
  // while attacking is off in all these cases, so a point attack halts the walk whether the button
  // is held or not.
  const Case cases[] = {
      {"walk", 1, false, false, false, false, false, 5, true},
      {"walk held by a forced movement", 1, false, false, false, true, false, 0, false},
      {"walk after the mouse", 1, false, true, false, false, true, 5, true},
      {"walk, attack, button held", 1, true, true, false, false, false, -1, false},
      {"walk, attack, button up", 1, true, false, false, false, false, -1, false},
      {"go to an element", 2, false, false, false, false, false, 4, false},
      {"no command", 0, false, false, false, false, false, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero->RemoveForcedActions(1000);
    hero->SetMovementCode(0);
    hero->SetPos(300.0f, 300.0f);
    // A value the frame would not set, so that the 0 expected below must come from the frame.
    hero->approachDistance = -1.0f;
    if (c.forcedMovement) hero->AddForcedAction(5, 1, 1.0f);
    player->moveCommand = c.moveCommand;
    player->movePoint[0] = 500.0f, player->movePoint[1] = 300.0f;
    player->moveElement = c.moveCommand == 2 ? bucket : nullptr;
    player->held[0] = c.primary;
    player->primaryReleased = false;
    player->mouseFound = c.mouse;
    // The point lies to the south, away from the walk's own point to the east, so the two cannot
    // be confused. It replaces the walk's point only while the primary button is held.
    player->mouse[0] = 300.0f, player->mouse[1] = 150.0f;
    gameCtrl->allowMoveAndAttack = c.allowMoveAndAttack;
    player->attackCommand = 0;
    if (c.pointAttack) PointAttack(nullptr, false);
    // Read before the frame, because a hero without a command is expected to keep the way he was
    // facing.
    const float facing = hero->GetAngle();
    Frame();
    EXPECT_EQ(hero->GetMovementCode(), c.movement);
    if (c.towardsPoint) {
      const float x = c.mouse ? 300.0f : 500.0f, y = c.mouse ? 150.0f : 300.0f;
      EXPECT_EQ(player->movePoint[0], x);
      EXPECT_EQ(player->movePoint[1], y);
      // For movement 5 the vector holds the destination itself, not the way to it.
      EXPECT_EQ(hero->moveVector[0], x);
      EXPECT_EQ(hero->moveVector[1], y);
    }
    if (c.moveCommand == 2) {
      EXPECT_EQ(hero->moveTarget.Get(), bucket);
    }
    if (c.moveCommand == 0) {
      EXPECT_FLOAT_EQ(hero->moveAngle, facing);
    }
    // A walk, a follow and the stop for an attack begin without an approach distance.
    if (c.moveCommand == 2 || (c.moveCommand == 1 && (!c.pointAttack || c.primary))) {
      // This includes the walk that a forced movement keeps from starting: the distance is reset
      // even though the movement code stays 0.
      EXPECT_EQ(hero->approachDistance, 0.0f);
    }
  }
}

// With the option off, a walk and an attack with the button held end in the stop -1; here the hero
// gets movement 27 and the move command lives on. The vector is an offset this time: from 300, 300
// to 500, 250 it is 200, -50.
TEST_F(PlayerFrameTest, WithMoveAndAttackTheHeldWalkGoesOnBesideTheAttack) {
  gameCtrl->allowMoveAndAttack = true;
  hero->SetPos(300.0f, 300.0f);
  player->moveCommand = 1;
  player->movePoint[0] = 500.0f, player->movePoint[1] = 250.0f;
  Hold(0);
  PointAttack(nullptr, false);
  Frame();
  EXPECT_EQ(hero->GetMovementCode(), 27);
  // The direct move goes the way to the point.
  EXPECT_FLOAT_EQ(hero->moveVector[0], 200.0f);
  EXPECT_FLOAT_EQ(hero->moveVector[1], -50.0f);
  EXPECT_EQ(player->moveCommand, 1);
}

// --- the attack on a ground point ----------------------------------------------------------------

TEST_F(PlayerFrameTest, APointAttackWithoutAnEntryToRunWarns) {
  struct Case {
    KI_Strategy* strategy;
    const char* warning;
  };
  const Case cases[] = {
      {nullptr, "No strategy specified for player attack"},
      {&empty, "Strategy 'NoDefault' has no Default action entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    PointAttack(c.strategy, false);
    // The attack has no recent click, so the held button is what asks for the swing and thereby
    // for the warning.
    Hold(1);
    Frame();
    EXPECT_TRUE(LogHas(c.warning));
  }
}

TEST_F(PlayerFrameTest, APointAttackWhoseButtonIsUpClearsTheActionAfterAPass) {
  for (const bool passEnded : {false, true}) {
    SCOPED_TRACE(passEnded ? "a pass ended" : "in the pass");
    hero->RemoveForcedActions(1000);
    hero->DoAction(-1, nullptr, nullptr, 1000, 0.0f);
    // At 0.1 s of 0.8 s the swing cannot run out within the frame, so if the action is gone it was
    // cleared because of the ended pass.
    Swinging(0.1f);
    // Busy through a movement hold; the action itself holds nothing.
    hero->AddForcedAction(5, 1, 1.0f);
    PointAttack(&swing, false);
    hero->actionCycleDone = passEnded;
    Frame();
    EXPECT_EQ(hero->actionState.actionEntry == nullptr, passEnded);
    // The tick clears the mark before it runs.
    EXPECT_EQ(hero->actionCycleDone, 0);
    // Nothing held the action, so the next action entry starts even unchanged.
    EXPECT_TRUE(hero->actionState.restartActionEntry || passEnded);
  }
}

TEST_F(PlayerFrameTest, APointAttackTurnsTheHeroToItsPointAndTheHeldButtonMovesIt) {
  Approaching();
  PointAttack(&swing, false);
  player->attackPoint[0] = 300.0f, player->attackPoint[1] = 400.0f;  // north of the hero
  Hold(1);
  player->mouseFound = true;
  player->mouse[0] = 200.0f, player->mouse[1] = 300.0f;
  Frame();
  // The turn still goes to the old point in the north, while the point itself has already moved to
  // the mouse. The hero thus follows a moving cursor one frame late.
  EXPECT_FLOAT_EQ(hero->moveAngle, std::atan2(100.0f, 0.0f));
  EXPECT_EQ(player->attackPoint[0], 200.0f);
  EXPECT_EQ(player->attackPoint[1], 300.0f);
  EXPECT_TRUE(player->mouseAtAimHeight);
  EXPECT_EQ(player->attackCommand, 4);
}

// The cursor on a creature's upper body: the ray meets the plane at the aim height past the
// creature, so the point that the held button moves follows the hostile living creature under
// the cursor, and the hero turns to it; elsewhere it is the point at the aim height.
TEST_F(PlayerFrameTest, AHeldPointAttackAimsAtTheHostileCreatureUnderTheCursor) {
  CreatureObj* rat = game->FindCreature("Rat");
  CreatureObj* boss = game->FindCreature("Boss");
  ASSERT_NE(rat, nullptr);
  ASSERT_NE(boss, nullptr);
  rat->SetPos(300.0f, 400.0f);  // north of the hero
  boss->SetPos(400.0f, 300.0f);  // east of him
  // Both the health and the mark are set, so the boss is dead by either measure and only that
  // rules him out as an aim.
  boss->health = 0.0f;
  boss->dead = 1;
  const Vec2 past{340.0f, 470.0f};  // where the ray through the rat's head meets the plane
  struct Case {
    const char* what;
    WorldElem* hovered;
    Vec2 aim;
  } cases[] = {
      {"the rat", rat, rat->GetPos()},
      {"nothing", nullptr, past},
      {"the hero himself", hero, past},
      {"a dead creature", boss, past},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gameCtrl->SetHoveredElement(c.hovered);
    // Starts each case with the point 100 to the east, which is neither the rat's place nor the
    // point past it, so the frame must have moved it.
    PointAttack(&swing, false);
    Hold(1);
    player->mouseFound = true;
    player->mouse[0] = past.x, player->mouse[1] = past.y;
    Frame();
    EXPECT_EQ(player->attackCommand, 4);
    EXPECT_EQ(player->attackPoint[0], c.aim.x);
    EXPECT_EQ(player->attackPoint[1], c.aim.y);
    // The next frame turns the hero to it.
    const Vec2 at = hero->GetPos();
    Frame();
    EXPECT_FLOAT_EQ(hero->moveAngle, std::atan2(c.aim.y - at.y, c.aim.x - at.x));
    // Ends the attack so that the next case does not carry on from this one.
    player->StopAttack();
  }
  gameCtrl->SetHoveredElement(nullptr);
}

// Two frames run with the same point, but only the first changes the angle, so there must be a
// single report. South is atan2(-100, 0), a quarter turn clockwise from east.
TEST_F(PlayerFrameTest, InANetworkGameTheTurnToTheAttackPointIsReportedOnce) {
  gameCtrl->multiplayer = true;
  PointAttack(&swing, false);
  player->attackPoint[0] = 300.0f, player->attackPoint[1] = 200.0f;  // south of the hero
  Frame();
  Frame();
  const float south = std::atan2(-100.0f, 0.0f);
  ASSERT_EQ(gameCtrl->angleReports.size(), 1u);
  EXPECT_EQ(gameCtrl->angleReports[0].first, hero);
  EXPECT_FLOAT_EQ(gameCtrl->angleReports[0].second, south);
  EXPECT_FLOAT_EQ(hero->moveAngle, south);
}

// The recent start time stands in for the button: it asks for one run and is set back to
// kNoAttackTime in the first frame, so nothing asks for a second.
TEST_F(PlayerFrameTest, AClickAttackReleasedAtOnceRunsItsEntryOnceAndStopsAfterIt) {
  PointAttack(&swing, true);
  int starts = 0;
  bool wasSwinging = false;
  // The limit of 100 frames is 5 s against a swing of 0.8 s, so an attack that never ends fails
  // the check below instead of hanging the test.
  for (int frame = 0; frame < 100 && player->attackCommand == 4; ++frame) {
    Frame();
    const bool swinging = hero->actionState.actionEntry != nullptr && hero->actionState.actionName == "HeroSwing";
    // Only a change from not swinging to swinging counts, so a swing that lasts over many frames
    // is one start.
    if (swinging && !wasSwinging) ++starts;
    wasSwinging = swinging;
    if (frame == 0) {
      const KI_ActionData* current = hero->GetCurrentAIActionRecord();
      ASSERT_NE(current, nullptr);
      EXPECT_EQ(current->code, 16);
      EXPECT_TRUE(current->name == "HeroSwing");
      EXPECT_EQ(player->attackStartTime, KorvexInputCtrl::kNoAttackTime);
    }
  }
  EXPECT_EQ(player->attackCommand, 0);
  EXPECT_EQ(starts, 1);
}

// The second start can only be counted after a frame without an action, so the test also shows
// that the first swing ended instead of being restarted midway.
TEST_F(PlayerFrameTest, AHeldPointAttackSwingsAgainOnceTheSwingIsOver) {
  // The swing reaches the point from where the hero stands, so that it strikes at once.
  swing.blocks[kEventDefault].GetAt(0)->StartEndAction[0] = 150.0f;
  PointAttack(&swing, false);
  Hold(1);
  int starts = 0;
  bool wasSwinging = false;
  for (int frame = 0; frame < 100 && starts < 2; ++frame) {
    Frame();
    const bool swinging = hero->actionState.actionEntry != nullptr;
    if (swinging && !wasSwinging) ++starts;
    wasSwinging = swinging;
  }
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(player->attackCommand, 4);
}

// With button 3 held the swing starts at once, without an approach record among the hero's AI
// actions.
TEST_F(PlayerFrameTest, AnAttackInPlaceSwingsWhereTheHeroStandsAndEndsWithItsButton) {
  PointAttack(&swing, false);
  Hold(1);
  Hold(3);
  Frame();
  EXPECT_TRUE(player->inPlaceUsed);
  EXPECT_TRUE(hero->actionState.actionName == "HeroSwing");
  EXPECT_EQ(hero->GetCurrentAIActionRecord(), nullptr);

  // The attack key let go, the attack ends even though the weapon button is held.
  player->held[3] = 0;
  Frame();
  EXPECT_EQ(player->attackCommand, 0);
}

// Unlike the weapon attack in place, the skill still goes through an action record of code 16, and
// its use is counted already in the first frame.
TEST_F(PlayerFrameTest, ASkillUsedInPlaceCountsItsUses) {
  PointAttack(&swing, false);
  player->skillAttack = true;
  Hold(2);
  Hold(3);
  Frame();
  EXPECT_EQ(player->skillUseCount, 1);
  const KI_ActionData* current = hero->GetCurrentAIActionRecord();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->code, 16);
}

// --- the attack on an element --------------------------------------------------------------------

TEST_F(PlayerFrameTest, AnElementAttackEndsWhenItsTargetIsGoneOrNoEnemy) {
  WorldElem* rat = game->FindCreature("Rat");
  WorldElem* bucket = Find("bucket");
  ASSERT_NE(rat, nullptr);
  ASSERT_NE(bucket, nullptr);
  struct Case {
    const char* name;
    WorldElem* target;
    int attackCommand;
  };
  // The recent click would keep the attack alive in each case, so only the target decides: null
  // and the bucket end it, the hostile rat does not.
  const Case cases[] = {{"no target", nullptr, 0}, {"a bucket", bucket, 0}, {"the rat", rat, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ElementAttack(c.target, &swing, false, true);
    Frame();
    EXPECT_EQ(player->attackCommand, c.attackCommand);
  }
}

// A hold on the hero's actions only delays the strike: no entry is run and no record is made, but
// the attack command stays for later frames.
TEST_F(PlayerFrameTest, AHeldWeaponAttackStrikesTheElementUnlessAnActionHoldsTheHero) {
  CreatureObj* rat = game->FindCreature("Rat");
  ASSERT_NE(rat, nullptr);
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held by an action" : "free");
    hero->RemoveForcedActions(1000);
    // Without this the record made in the free case would still be there in the held case and look
    // like a strike.
    hero->aiActions.Clear();
    if (held) hero->AddForcedAction(5, 2, 1.0f);
    player->entryExecuted = false;
    ElementAttack(rat, &swing, false, false);
    player->weaponStrategy = &swing;
    Hold(1);
    Frame();
    EXPECT_EQ(player->entryExecuted, !held);
    EXPECT_EQ(player->attackCommand, 3);
    const KI_ActionData* current = hero->GetCurrentAIActionRecord();
    EXPECT_EQ(current && current->code == 16 && current->target.Get() == rat, !held);
  }
}

TEST_F(PlayerFrameTest, ASkillAttackOnAnElementEndsAfterItsWindowOrFallsBackToTheWeaponAttack) {
  CreatureObj* rat = game->FindCreature("Rat");
  ASSERT_NE(rat, nullptr);
  // A copy has its own address, so the pointers compared below tell the spell from the weapon
  // attack though both hold the same entry.
  KI_Strategy spell = swing;
  spell.name = "PlayerSpell";
  struct Case {
    const char* name;
    bool approaching, passEnded, weaponButton, weaponKnown;
    int attackCommand;
    KI_Strategy* strategy;
    bool skillAttack;
  };
  // No click is recent, so a skill attack lasts only while the hero approaches and no pass has
  // ended. When it is over, a held weapon button with a known weapon strategy turns it into a
  // weapon attack on the same rat; without either, command, strategy and skill mark are all reset.
  const Case cases[] = {
      {"weapon button held", false, false, true, true, 3, &swing, false},
      {"weapon button up", false, false, false, true, 0, nullptr, false},
      {"no weapon attack known", true, true, true, false, 0, nullptr, false},
      {"approaching", true, false, false, true, 3, &spell, true},
      {"approaching, a pass ended", true, true, false, true, 0, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player->held[1] = c.weaponButton;
    ElementAttack(rat, &spell, true, false);
    player->weaponStrategy = c.weaponKnown ? &swing : nullptr;
    hero->aiActions.Clear();
    if (c.approaching) Approaching();
    hero->actionCycleDone = c.passEnded;
    Frame();
    EXPECT_EQ(player->attackCommand, c.attackCommand);
    EXPECT_EQ(player->attackStrategy, c.strategy);
    EXPECT_EQ(player->skillAttack, c.skillAttack);
    if (c.attackCommand == 3) {
      EXPECT_EQ(player->attackElement.Get(), rat);
    }
  }
}

// The swing still has about 0.7 s to run and no hold is on the hero, so its end must come from the
// missing attack command.
TEST_F(PlayerFrameTest, WithoutAnAttackTheHerosActionIsCleared) {
  Swinging(0.1f);
  player->attackCommand = 0;
  Frame();
  EXPECT_EQ(hero->actionState.actionEntry, nullptr);
}

// --- the tick and the arrival --------------------------------------------------------------------

TEST_F(PlayerFrameTest, TheTickFollowsEveryFrameAndMarksTheHeroDriven) {
  hero->AddForcedAction(5, 1, 1.0f);
  hero->actionCycleDone = 1;
  // A value the frame would not leave, so the 1 below shows that it was written and did not merely
  // stay.
  hero->aiDrivenState = 255;
  Frame();
  EXPECT_EQ(ForcedUpTo(5), std::vector<float>{1.0f - kDt});
  EXPECT_EQ(hero->actionCycleDone, 0);
  EXPECT_EQ(hero->aiDrivenState, 1);
}

TEST_F(PlayerFrameTest, AGoToElementEndsInAPickUpAUseOrARevive) {
  WorldElem* bucket = Find("bucket");
  WorldElem* trap = Find("darttrap");
  CreatureObj* rat = game->FindCreature("Rat");
  ASSERT_NE(bucket, nullptr);
  ASSERT_NE(trap, nullptr);
  ASSERT_NE(rat, nullptr);
  ASSERT_TRUE(CreatureObj::IsPickUpItem(bucket));
  // The trap becomes usable with a use script that does nothing; its uses count the uses.
  trap->onUse = " ";
  gameCtrl->fallen = rat;
  gameCtrl->onPlayerReviveScript = "iTmp[6] = 42;";
  // A reference to the slot the script writes, so each case can reset it and see whether the
  // revive script ran.
  int32_t& revived = gameCtrl->GetScriptVariables().iTmp[6];

  struct Case {
    const char* name;
    WorldElem* element;
    bool pickedUp;
    int uses;
    int revived;
  };
  // The element decides what the arrival does: a pick-up item goes to PickUpTarget, a fallen
  // fellow runs the revive script, and the trap is used, which takes its uses from 5 to 4. Each
  // case also checks that the other two did not happen.
  const Case cases[] = {
      {"the bucket", bucket, true, 5, 0},
      {"the trap", trap, false, 4, 0},
      {"a fallen fellow", rat, false, 5, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player->pickedUp = nullptr;
    player->pickedUpBy = nullptr;
    trap->uses = 5;
    revived = 0;
    hero->RemoveForcedActions(1000);
    hero->SetMovementCode(0);
    NextTo(c.element);
    player->moveCommand = 2;
    player->moveElement = c.element;
    // The arrival is set by hand, together with the hero's place beside the element, so no walk
    // has to be played out. The frame must take the mark back, or it could count for the next
    // command.
    hero->movementDone = true;
    Frame();
    EXPECT_EQ(player->pickedUp, c.pickedUp ? c.element : nullptr);
    EXPECT_EQ(player->pickedUpBy, c.pickedUp ? hero : nullptr);
    EXPECT_EQ(trap->uses, c.uses);
    EXPECT_EQ(revived, c.revived);
    EXPECT_EQ(player->moveCommand, 0);
    EXPECT_FALSE(hero->movementDone);
  }
}

// No arrival is marked here, so the missing element alone ends the command.
TEST_F(PlayerFrameTest, AGoToElementWhoseElementIsGoneEnds) {
  player->moveCommand = 2;
  player->moveElement = nullptr;
  Frame();
  EXPECT_EQ(player->moveCommand, 0);
}

TEST_F(PlayerFrameTest, AWalkEndsOnArrivalUnlessThePrimaryButtonStaysDown) {
  struct Case {
    const char* name;
    bool primary, done, blocked;
    int moveCommand;
    int aiDriven;
  };
  // Only an arrival with the button up ends the walk; being stuck does not. With the button held
  // the command goes on, and the hero is then left with aiDrivenState 0 instead of 1.
  const Case cases[] = {
      {"arrived", false, true, false, 0, 1},
      {"arrived, button held", true, true, false, 1, 0},
      {"stuck", false, false, true, 1, 1},
      {"walking", false, false, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero->RemoveForcedActions(1000);
    // A movement hold keeps the walk from being renewed, which would clear the arrival.
    hero->AddForcedAction(5, 1, 1.0f);
    player->moveCommand = 1;
    player->movePoint[0] = 500.0f, player->movePoint[1] = 300.0f;
    player->held[0] = c.primary;
    player->primaryReleased = false;
    hero->movementDone = c.done;
    hero->moveBlocked = c.blocked;
    Frame();
    EXPECT_EQ(player->moveCommand, c.moveCommand);
    EXPECT_EQ(hero->aiDrivenState, c.aiDriven);
    EXPECT_FALSE(hero->movementDone);
    // A walk clears the stuck mark even though its command continues, unlike the held weapon
    // attack in the next test.
    EXPECT_FALSE(hero->moveBlocked);
  }
}

// The click is recent, yet being stuck ends the attack as long as the button is up. With the
// button held the attack goes on and the stuck mark stays set; when the attack ends, the mark is
// cleared with it.
TEST_F(PlayerFrameTest, AWeaponAttackWhoseButtonIsUpEndsWhenTheHeroIsStuck) {
  CreatureObj* rat = game->FindCreature("Rat");
  ASSERT_NE(rat, nullptr);
  for (const bool buttonHeld : {false, true}) {
    SCOPED_TRACE(buttonHeld ? "button held" : "button up");
    ElementAttack(rat, &swing, false, true);
    player->held[1] = buttonHeld;
    hero->moveBlocked = true;
    Frame();
    EXPECT_EQ(player->attackCommand, buttonHeld ? 3 : 0);
    EXPECT_EQ(hero->moveBlocked, buttonHeld);
  }
}

// --- the player's update -------------------------------------------------------------------------

TEST_F(PlayerFrameTest, ThePlayersUpdateRunsTheFrame) {
  hero->AddForcedAction(5, 1, 1.0f);
  player->UpdatePlayerCreature(kDt);
  EXPECT_EQ(ForcedUpTo(5), std::vector<float>{1.0f - kDt});
}

}  // namespace
