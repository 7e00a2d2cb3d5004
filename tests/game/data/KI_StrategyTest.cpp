// The AI strategies of cfg\strategy.cfg: the demo strategies, the presets of the entry kinds,
// the score and action rules, the name tables, the reload rules and the messages of bad entries.
#include "game/data/KI_Strategy.h"

#include "AssetsTestSupport.h"
#include "game/control/GameCtrl.h"
#include "world/objects/WorldElem.h"

namespace {

// Writes small strategy files as cfg/strategy.cfg, loads them through GameCtrl::LoadStrategies()
// and checks the parsed strategies, the log and the error texts. Each strategy holds an array of
// event blocks, indexed by the kEvent constants, and each block holds its entries in file order.
// The file under test and the log are shared by the helpers, so a test writes its text first, then
// loads, then looks strategies up by name. References obtained from a lookup belong to the
// controller's world and are used only while that controller lives.
constexpr float kDeg = 0.017453292f;

// Replaces the loading of game data with a counter, so that a test can tell how often
// LoadStrategies() went through to LoadGameData(). A load that finds the file unchanged must leave
// the counter as it is.
class StrategyCtrl : public GameCtrl {
 public:
  int gameDataLoads = 0;
  void LoadGameData() override { ++gameDataLoads; }
};

class KI_StrategyTest : public AssetsTest {
 protected:
  static void WriteStrategies(const std::string& text) { Write("cfg/strategy.cfg", text); }
  // Looks the strategy up without the error on a missing name. A miss fails the test through
  // EXPECT_NE, and the static default strategy is returned so that the caller still has a valid
  // reference to read.
  static const KI_Strategy& Get(GameCtrl& ctrl, const char* name) {
    const KI_Strategy* strategy = ctrl.GetWorld().GetStrategyEntry(name, false);
    EXPECT_NE(strategy, nullptr) << name;
    static const KI_Strategy kNone;
    return strategy ? *strategy : kNone;
  }
  // The first entry of an event block of a one-strategy file.
  static KI_StratEntry First(const std::string& block, const std::string& keys) {
    // The closing brace is appended straight after the keys, so every key passed in must end with
    // its own line break. First("FLEE", "angle=45\n") gives a strategy S whose Default block holds
    // one FLEE entry with that key.
    WriteStrategies("#s\ndesc=\"S\"\nDefault {\n" + block + " {\n" + keys + "}\n}\n");
    GameCtrl ctrl;
    ctrl.LoadStrategies();
    const KI_StratBlock& entries = Get(ctrl, "S").blocks[kEventDefault];
    EXPECT_EQ(entries.GetCount(), 1) << Log();
    // The entry is returned by value because the controller that loaded it ends with this
    // function. An empty block gives a default entry, after the count check above has recorded the
    // failure.
    return entries.GetCount() > 0 ? *entries.GetAt(0) : KI_StratEntry();
  }
};

TEST_F(KI_StrategyTest, TheDemoStrategiesLoad) {
  WriteStrategies(ReadWholeFile(BRASK_DATA_DIR "/cfg/strategy.cfg"));
  StrategyCtrl ctrl;
  ctrl.LoadStrategies();
  EXPECT_TRUE(Logged("Strategies loaded")) << Log();
  // An unknown block only causes a warning and the load goes on, so success alone would not show
  // that the demo file was understood completely.
  EXPECT_EQ(Log().find("Warning"), std::string::npos) << Log();
  EXPECT_EQ(ctrl.gameDataLoads, 1);

  // The entry is called "Rat" and is found as "rat": strategy names compare without case.
  const KI_Strategy& rat = Get(ctrl, "rat");
  EXPECT_STREQ(rat.name.CStr(), "Rat");
  EXPECT_EQ(rat.recalcTime, 1.0f);
  EXPECT_EQ(rat.AttackRadius, 300.0f);
  EXPECT_EQ(rat.AttackRadiusBack, 300.0f);  // from AttackRadius
  ASSERT_EQ(rat.EnemyParties.GetCount(), 1);
  EXPECT_EQ(*rat.EnemyParties.GetAt(0), 1);
  const KI_StratBlock& onEnemy = rat.blocks[kEventOnEnemy];
  EXPECT_EQ(onEnemy.decision, 1);
  ASSERT_EQ(onEnemy.GetCount(), 2);
  const KI_StratEntry& bite = *onEnemy.GetAt(0);
  EXPECT_EQ(bite.kind, kStratAction);
  EXPECT_STREQ(bite.id.CStr(), "RatBite");
  EXPECT_EQ(bite.StartEndAction[0], 10.0f);
  EXPECT_EQ(bite.StartEndAction[1], 45.0f);
  EXPECT_EQ(bite.scoreDist.GetKeyCount(), 3);
  EXPECT_EQ(bite.scoreMinMax[0], 0.0f);  // a score curve without scoreMinMax
  EXPECT_EQ(bite.scoreMinMax[1], 1000.0f);
  EXPECT_EQ(bite.prior, 1);
  const KI_StratEntry& around = *onEnemy.GetAt(1);
  EXPECT_EQ(around.kind, kStratWalkAround);
  EXPECT_EQ(around.MinMaxDist[0], 40.0f);  // given, replacing the preset
  // Angles are written in degrees in the file and stored in radians, so 180 becomes about 3.14159.
  EXPECT_FLOAT_EQ(around.angle, 180 * kDeg);
  EXPECT_EQ(around.scoreMinMax[1], 100.0f);
  const KI_StratEntry& flee = *rat.blocks[kEventOnHardHit].GetAt(0);
  EXPECT_EQ(flee.kind, kStratFlee);
  EXPECT_EQ(flee.fleeDist, 300.0f);
  EXPECT_EQ(flee.maxForceTime, 2.0f);
  EXPECT_FLOAT_EQ(flee.angle, 30 * kDeg);
  EXPECT_EQ(rat.blocks[kEventDefault].GetAt(0)->kind, kStratWait);
  EXPECT_EQ(rat.blocks[kEventOnHit].GetCount(), 0);

  const KI_Strategy& cultist = Get(ctrl, "Cultist");
  EXPECT_EQ(cultist.AttackRadiusBack, 300.0f);
  EXPECT_TRUE(cultist.MoveForwardOnly);
  // A block holds a number per event next to its entries, set by a key with the event's name
  // inside the block. Here the OnEnemy block gives OnHit the value 1.
  EXPECT_EQ(cultist.blocks[kEventOnEnemy].switchValues[kEventOnHit], 1.0f);
  ASSERT_EQ(cultist.blocks[kEventOnEnemy].GetCount(), 3);
  const KI_StratEntry& volley = *cultist.blocks[kEventOnEnemy].GetAt(0);
  EXPECT_FLOAT_EQ(volley.MaxAimAngle, 10 * kDeg);
  EXPECT_TRUE(volley.GoDoAction);
  EXPECT_TRUE(volley.FindBetterWay);
  const KI_StratEntry& mend = *cultist.blocks[kEventOnEnemy].GetAt(1);
  EXPECT_FALSE(mend.GoDoAction);
  EXPECT_FALSE(mend.FindBetterWay);
  EXPECT_EQ(mend.requireStates, 0u);  // chosen whatever the cultist's state
  const KI_StratEntry& back = *cultist.blocks[kEventOnEnemy].GetAt(2);
  EXPECT_EQ(back.kind, kStratGoBackEnemy);
  EXPECT_FLOAT_EQ(back.angle, 180 * kDeg);
  const KI_StratEntry& chase = *cultist.blocks[kEventOnLostTarget].GetAt(0);
  EXPECT_EQ(chase.kind, kStratGoto);
  // 1 is the number that ParseTargetName() gives for "LastEnemy". Target and position target are
  // stored separately, so both are checked.
  EXPECT_EQ(chase.target, 1);
  EXPECT_EQ(chase.positionTarget, 1);
  EXPECT_EQ(chase.MaxApproach, 50.0f);

  const KI_Strategy& boss = Get(ctrl, "Boss");
  EXPECT_STREQ(boss.MobScript.CStr(), "BossRoar");
  EXPECT_EQ(boss.MobScriptInterval, 5.0f);
  const KI_StratEntry& aim = *boss.blocks[kEventDefault].GetAt(0);
  EXPECT_EQ(aim.kind, kStratAimAt);
  EXPECT_EQ(aim.target, 5);  // "hero" through the id
  EXPECT_EQ(aim.positionTarget, 5);

  // The second argument decides what a missing name does: true raises an error with the name in
  // it, false returns null.
  EXPECT_EQ(ErrorOf([&] { ctrl.GetWorld().GetStrategyEntry("Nope", true); }), "Strategy entry 'Nope' not found");
  EXPECT_EQ(ctrl.GetWorld().GetStrategyEntry("Nope", false), nullptr);
}

TEST_F(KI_StrategyTest, AStrategyWithoutBlocksHasSixEmptyBlocksAndTheDefaults) {
  WriteStrategies("#s\ndesc=\"Idle\"\n");
  GameCtrl ctrl;
  ctrl.LoadStrategies();
  const KI_Strategy& idle = Get(ctrl, "Idle");
  // All blocks exist even when the file names none of them, so code may index by event without a
  // null check.
  for (const KI_StratBlock& block : idle.blocks) EXPECT_EQ(block.GetCount(), 0);
  EXPECT_EQ(idle.recalcTime, 1.5f);
  EXPECT_EQ(idle.AttackRadius, 200.0f);
  EXPECT_EQ(idle.AttackRadiusBack, 200.0f);
  EXPECT_TRUE(idle.AlertIfEnemySpot);
  EXPECT_EQ(idle.MobScriptInterval, 1.0f);
  EXPECT_EQ(idle.EnemyParties.GetCount(), 0);

  // First() overwrites the strategy file but loads it into a controller of its own, so the
  // strategy read above is not affected.
  const KI_StratEntry wait = First("WAIT", "");
  EXPECT_EQ(wait.kind, kStratWait);
  // Without any score term the range is 1 to 100. A score curve or a score script changes the
  // default, as the tests of the entry rules show.
  EXPECT_EQ(wait.scoreMinMax[0], 1.0f);
  EXPECT_EQ(wait.scoreMinMax[1], 100.0f);
  EXPECT_EQ(wait.MinMaxDist[1], 999999.0f);
  EXPECT_EQ(wait.MyID2, -1);
  EXPECT_EQ(wait.maxForceTime, 10.0f);
  EXPECT_EQ(wait.MaxApproach, 5.0f);
  EXPECT_FLOAT_EQ(wait.MaxAimAngle, 0.1f * kDeg);
  EXPECT_TRUE(wait.FindBetterWay);
  EXPECT_TRUE(wait.FinishAction);
  EXPECT_EQ(wait.ScaleScore[0], 1.0f);
  EXPECT_EQ(wait.target, 0);
}

TEST_F(KI_StrategyTest, KindPresetsAndTheirOverrides) {
  // A row holds the values expected once the preset of the kind is set and the given keys have
  // replaced theirs. A key changes its own value only: flee with fleeDist=250 and angle=45 keeps
  // the distance range 0 to 999999. The lower case "flee" also shows that kinds are read without
  // regard to case.
  struct Case {
    const char* block;
    const char* keys;
    float angle;  // degrees
    float minDist, maxDist, fleeDist;
  } cases[] = {
      {"FLEE", "", 30, 0, 999999, 1000},
      {"flee", "fleeDist=250\nangle=45\n", 45, 0, 999999, 250},
      {"WALK_AROUND", "", 180, 30, 200, 0},
      {"WALK_AROUND", "MinMaxDist=10, 20\n", 180, 10, 20, 0},
      {"GO_ASIDE", "", 0, 80, 100, 0},
      {"GO_LEFT_ENEMY", "", -90, 0, 999999, 0},
      {"GO_RIGHT_ENEMY", "", 90, 0, 999999, 0},
      {"GO_BACK_ENEMY", "angle=170\n", 170, 0, 999999, 0},
      {"DODGE_LEFT", "", 0, 0, 999999, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.block) + " " + c.keys);
    const KI_StratEntry e = First(c.block, c.keys);
    // The angles went through a conversion to radians, so they are compared with a tolerance. The
    // sign matters: left is -90 degrees, right is +90.
    EXPECT_NEAR(e.angle, c.angle * kDeg, 1e-5f);
    EXPECT_EQ(e.MinMaxDist[0], c.minDist);
    EXPECT_EQ(e.MinMaxDist[1], c.maxDist);
    EXPECT_EQ(e.fleeDist, c.fleeDist);
  }
}

TEST_F(KI_StrategyTest, EntryRulesOfScoresActionsStatesAndTargets) {
  // A curve of one entry does not pass to the next.
  WriteStrategies(
      "#s\ndesc=\"S\"\nOnHit {\nWAIT {\nscoreMobVariable3=0, 1, 1, 2\n}\nWAIT {\n}\nWAIT {\nscoreScript=\"x\"\n}\n}\n");
  {
    GameCtrl ctrl;
    ctrl.LoadStrategies();
    const KI_StratBlock& block = Get(ctrl, "S").blocks[kEventOnHit];
    ASSERT_EQ(block.GetCount(), 3);
    // The key names count from 1 and the array from 0, so scoreMobVariable3 lands at index 2. Its
    // four numbers are two pairs and make two curve keys.
    EXPECT_EQ(block.GetAt(0)->scoreMobVariables[2].GetKeyCount(), 2);
    // The curve raises the default maximum from 100 to 1000. The next entry has no curve and must
    // be back at 100 with an empty curve, which fails if the parser reuses an entry without
    // resetting it.
    EXPECT_EQ(block.GetAt(0)->scoreMinMax[1], 1000.0f);
    EXPECT_EQ(block.GetAt(1)->scoreMobVariables[2].GetKeyCount(), 0);
    EXPECT_EQ(block.GetAt(1)->scoreMinMax[1], 100.0f);
    EXPECT_EQ(block.GetAt(2)->scoreMinMax[1], 1000.0f);  // a score script counts as a score term
  }
  // GoDoAction 0 turns FindBetterWay off even when it is given on.
  KI_StratEntry e = First("ACTION", "id=\"Hit\"\nFindBetterWay=1\nGoDoAction=0\n");
  EXPECT_FALSE(e.GoDoAction);
  EXPECT_FALSE(e.FindBetterWay);
  e = First("ACTION", "id=\"Hit\"\nscoreMinMax=5, 6\nscoreDist=0, 1\nGoZigZag=90, 3\nActionDelay=1\n");
  // A given scoreMinMax wins over both defaults, even though this entry also has a score curve.
  EXPECT_EQ(e.scoreMinMax[0], 5.0f);
  // Only the first number of GoZigZag is an angle and is converted; the second is stored as
  // written.
  EXPECT_FLOAT_EQ(e.GoZigZag[0], 90 * kDeg);
  EXPECT_EQ(e.GoZigZag[1], 3.0f);
  EXPECT_EQ(e.ActionDelay[0], 1.0f);
  // A single number fills the first place of the pair and leaves the second at 0.
  EXPECT_EQ(e.ActionDelay[1], 0.0f);
  // Keys of ACTION entries are read only there.
  e = First("WAIT", "StartEndAction=50, 5\nMaxAimAngle=30\n");
  // The pair 50, 5 would stop the load in an ACTION entry, because the end must be greater than
  // the start. In a WAIT entry it is neither stored nor checked, and the default 5 remains.
  EXPECT_EQ(e.StartEndAction[0], 5.0f);
  EXPECT_FLOAT_EQ(e.MaxAimAngle, 0.1f * kDeg);
  e = First("WAIT",
            "RequireState1=\"stun\"\nRequireState2=\"FREEZE\"\nDisallowState1=\"item\"\nRequireState4=\"hit\"\n");
  // "stun" is bit 0 and "FREEZE" is bit 5, giving 1 + 32 = 33. RequireState3 is absent, so the
  // "hit" of RequireState4 adds nothing.
  EXPECT_EQ(e.requireStates, (1u << 0) | (1u << 5));  // stops at the first absent index
  EXPECT_EQ(e.disallowStates, 1u << 20);
  e = First("GOTO", "target=\"hero\"\n");
  // One name sets both numbers: without a position of its own, the entry takes the position of its
  // target.
  EXPECT_EQ(e.target, 5);
  EXPECT_EQ(e.positionTarget, 5);
  e = First("AIM_AT", "id=\"target16\"\n");
  // The other way round, an AIM_AT entry with just an id takes the target from it. Target16 gives
  // 100 + 16 = 116.
  EXPECT_EQ(e.positionTarget, 116);
  EXPECT_EQ(e.target, 116);
  e = First("CHANGE_STRATEGY", "id=\"Other\"\ntargetPosOff=3, 4\n");
  EXPECT_STREQ(e.id.CStr(), "Other");
  EXPECT_EQ(e.targetPosOff[1], 4.0f);
}

TEST_F(KI_StrategyTest, NameTables) {
  EXPECT_EQ(ParseStrategyKind("sheath_weapon"), kStratSheathWeapon);
  EXPECT_EQ(ParseStrategyKind("GO_DIRECTION_ENEMY"), kStratGoDirectionEnemy);
  EXPECT_EQ(ParseStrategyKind("RUN"), kStratUnknown);
  // Numbered targets run from Target1 to Target16 and give 101 to 116. Numbers outside that range,
  // a missing number, a sign or trailing characters give -1, as does a null name.
  struct Target {
    const char* name;
    int id;
  } targets[] = {{"LastEnemy", 1}, {"lasttarget", 2}, {"Creator", 3}, {"FRIENDS", 4}, {"Hero", 5},
                 {"Target1", 101}, {"target16", 116}, {"Target0", -1}, {"Target17", -1}, {"Target", -1},
                 {"Target1x", -1}, {"Target-1", -1}, {"", -1},        {"me", -1}};
  for (const Target& t : targets) EXPECT_EQ(ParseTargetName(t.name), t.id) << t.name;
  EXPECT_EQ(ParseTargetName(nullptr), -1);
  // The whole name has to match: "blastknockdown" must not be taken for the "knockdown" it ends
  // with.
  EXPECT_EQ(ParseStrategyState("blastknockdown"), 10);
  EXPECT_EQ(ParseStrategyState("knockdown"), 4);
  // An unknown state gives 0, whereas unknown targets and events give -1, so callers must test for
  // the right value.
  EXPECT_EQ(ParseStrategyState("sleep"), 0);
  EXPECT_EQ(ParseStrategyEvent("onlosttarget"), kEventOnLostTarget);
  EXPECT_EQ(ParseStrategyEvent("Always"), -1);
}

TEST_F(KI_StrategyTest, BadEntriesStopTheLoadWithTheirMessage) {
  // The line in a message is where the fault is noticed. A wrong value is reported at its key, a
  // missing id or target at the closing brace of the entry, since only there is it known that the
  // key does not follow. A block still open at the end of the file has no line to report.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"#s\nrecalcTime=1\n", "file:'cfg\\strategy.cfg', line: 1: Strategy entry 0 without 'desc' entry"},
      {"#s\ndesc=\"S\"\n#t\ndesc=\"s\"\n", "file:'cfg\\strategy.cfg', line: 4: Multiple strategy entry 's'"},
      {"#s\ndesc=\"S\"\nOnHit {\nACTION {\n}\n}\n",
       "file:'cfg\\strategy.cfg', line: 5: Missing 'id' entry in strategy 'S'"},
      {"#s\ndesc=\"S\"\nOnHit {\nCHANGE_STRATEGY {\n}\n}\n",
       "file:'cfg\\strategy.cfg', line: 5: Missing 'id' entry in strategy 'S'"},
      {"#s\ndesc=\"S\"\nOnHit {\nWAIT {\nRequireState1=\"sleep\"\n}\n}\n",
       "file:'cfg\\strategy.cfg', line: 5: Unknown strategy state 'sleep'"},
      {"#s\ndesc=\"S\"\nOnHit {\nWAIT {\nDisallowState1=\"stun\"\nDisallowState2=\"x\"\n}\n}\n",
       "file:'cfg\\strategy.cfg', line: 6: Unknown strategy state 'x'"},
      {"#s\ndesc=\"S\"\nOnHit {\nACTION {\nid=\"A\"\nStartEndAction=50, 5\n}\n}\n",
       "file:'cfg\\strategy.cfg', line: 6: EndAction must be > than StartAction (in strategy 'S')"},
      {"#s\ndesc=\"S\"\nOnHit {\nACTION {\nid=\"A\"\nStartEndAction=5, 5\n}\n}\n",
       "file:'cfg\\strategy.cfg', line: 6: EndAction must be > than StartAction (in strategy 'S')"},
      {"#s\ndesc=\"S\"\nOnHit {\nWAIT {\ntarget=\"me\"\n}\n}\n",
       "file:'cfg\\strategy.cfg', line: 5: Unknown target id: 'me' in strategy 'S'"},
      {"#s\ndesc=\"S\"\nOnHit {\nGOTO {\n}\n}\n",
       "file:'cfg\\strategy.cfg', line: 5: Unknown target in GOTO/AIM_AT block in strategy 'S'"},
      {"#s\ndesc=\"S\"\nOnHit {\nAIM_AT {\nid=\"Target17\"\n}\n}\n",
       "file:'cfg\\strategy.cfg', line: 5: Unknown position id: 'Target17'"},
      {"#s\ndesc=\"S\"\nOnHit {\nWAIT {\n}\n", "Unfinished block in file 'cfg\\strategy.cfg'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteStrategies(c.text);
    // A new controller for each case keeps strategies of the previous text from causing a
    // duplicate name or an unchanged file.
    GameCtrl ctrl;
    EXPECT_EQ(ErrorOf([&] { ctrl.LoadStrategies(); }), c.message);
  }
}

TEST_F(KI_StrategyTest, UnknownBlocksAreWarnedAboutAndSkipped) {
  WriteStrategies(
      "#s\ndesc=\"S\"\nAlways {\nWAIT {\n}\n}\n;OnHit {\nWAIT {\n}\n}\n"
      "OnHit {\nRUN {\n}\n;WAIT {\n}\nWAIT {\n}\n}\n");
  GameCtrl ctrl;
  ctrl.LoadStrategies();
  const KI_Strategy& s = Get(ctrl, "S");
  // A semicolon before a block header drops the whole block up to its closing brace, not just that
  // line. So of the two OnHit headers the second alone counts, and of its three inner blocks just
  // the last WAIT remains.
  ASSERT_EQ(s.blocks[kEventOnHit].GetCount(), 1);
  EXPECT_EQ(s.blocks[kEventOnHit].GetAt(0)->kind, kStratWait);
  EXPECT_TRUE(Logged("Warning:GameCtrl: file:'cfg\\strategy.cfg', line: 3: Unknown block in strategy.cfg: Always")) << Log();
  EXPECT_TRUE(Logged("Warning:GameCtrl: file:'cfg\\strategy.cfg', line: 12: Unknown block in strategy.cfg: RUN")) << Log();
  // Blocks that are commented out must be skipped silently; a warning about one would put its
  // semicolon into the log.
  EXPECT_EQ(Log().find(";"), std::string::npos) << Log();
}

TEST_F(KI_StrategyTest, EnemyPartiesAreBounded) {
  std::string parties = "EnemyParties=1";
  for (int i = 2; i <= 130; ++i) parties += ", " + std::to_string(i);
  WriteStrategies("#s\ndesc=\"S\"\n" + parties + "\n#t\ndesc=\"T\"\nEnemyParties=2.9, -3.9, 1e30\n");
  GameCtrl ctrl;
  ctrl.LoadStrategies();
  // The list names 130 parties and the surplus over 128 is dropped without an error.
  EXPECT_EQ(Get(ctrl, "S").EnemyParties.GetCount(), 128);
  const KI_Strategy& t = Get(ctrl, "T");
  ASSERT_EQ(t.EnemyParties.GetCount(), 3);
  // Fractions are cut towards zero, so 2.9 gives 2 and -3.9 gives -3. A number too large for an
  // int is limited to the largest one.
  EXPECT_EQ(*t.EnemyParties.GetAt(0), 2);
  EXPECT_EQ(*t.EnemyParties.GetAt(1), -3);
  EXPECT_EQ(*t.EnemyParties.GetAt(2), 2147483647);
}

TEST_F(KI_StrategyTest, ReloadsOnlyWhenChangedAndNeverWithElements) {
  WriteStrategies("#s\ndesc=\"S\"\n");
  StrategyCtrl ctrl;
  ctrl.LoadStrategies();
  const KI_Strategy* first = ctrl.GetWorld().GetStrategyEntry("S", true);
  ctrl.LoadStrategies();
  // The same address shows that the second call kept the loaded strategies. Pointers held
  // elsewhere stay valid over such a call.
  EXPECT_EQ(ctrl.GetWorld().GetStrategyEntry("S", true), first);
  EXPECT_EQ(ctrl.gameDataLoads, 1);
  WorldElem element;
  ctrl.GetWorld().elements.Add(&element);
  EXPECT_EQ(ErrorOf([&] { ctrl.LoadStrategies(); }),
            "Internal error: LoadStrategies() called with world objects present");
  // The element is destroyed before the controller, being declared after it, so it must leave the
  // list first.
  ctrl.GetWorld().elements.Clear();
}

}  // namespace

// Two strategies are loaded so that an owner pointing to the wrong one, or to a temporary used
// while parsing, would show.
TEST_F(KI_StrategyTest, EntriesKnowTheirStrategyAndBlocksTheirUse) {
  WriteStrategies(
      "#a\ndesc=\"A\"\nDefault {\nWAIT {\n}\nACTION {\nid=\"Bite\"\n}\n}\nOnHit {\nOnEnemy=1\n}\n"
      "#b\ndesc=\"B\"\nOnEnemy {\nFLEE {\n}\n}\nOnAttacked {\ndecision=2\n}\n");
  GameCtrl ctrl;
  ctrl.LoadStrategies();
  const KI_Strategy& a = Get(ctrl, "A");
  const KI_Strategy& b = Get(ctrl, "B");
  ASSERT_EQ(a.blocks[kEventDefault].GetCount(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(a.blocks[kEventDefault].GetAt(i)->owner, &a);
  ASSERT_EQ(b.blocks[kEventOnEnemy].GetCount(), 1);
  EXPECT_EQ(b.blocks[kEventOnEnemy].GetAt(0)->owner, &b);
  EXPECT_EQ(a.blocks[kEventDefault].GetAt(0)->compiledScoreScript, nullptr);
  // A block is in use when it has entries or a switch value. OnHit of A has no entries, but its
  // OnEnemy=1 is enough.
  EXPECT_TRUE(IsStratBlockUsed(a.blocks[kEventDefault]));
  EXPECT_TRUE(IsStratBlockUsed(a.blocks[kEventOnHit]));        // a switch value
  EXPECT_FALSE(IsStratBlockUsed(b.blocks[kEventOnAttacked]));  // "decision" alone is no use
  EXPECT_FALSE(IsStratBlockUsed(a.blocks[kEventOnEnemy]));
}
