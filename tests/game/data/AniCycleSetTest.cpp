// The animation-cycle sets of cfg\anicycles.cfg: the fallbacks of absent cycles, indexed bored
// cycles, attack variants, parameters, the read-once rule and the errors.
#include <climits>
#include <memory>

#include "AssetsTestSupport.h"
#include "core/ConfigFileReader.h"
#include "game/control/GameCtrl.h"
#include "game/data/AniCycleSet.h"

namespace {

// A cycle file in the text model format: one node turning over 100 frames.
constexpr const char* kCycleFile =
    "*3DSMAX_RTXEXPORT 211\n*SCENE {\n  *SCENE_FIRSTFRAME 0\n  *SCENE_LASTFRAME 100\n  *SCENE_FRAMESPEED 30\n"
    "  *SCENE_TICKSPERFRAME 160\n}\n*HELPEROBJECT {\n  *NODE_NAME \"root\"\n"
    "  *NODE_TM { *TM_ROW0 1 0 0 *TM_ROW1 0 1 0 *TM_ROW2 0 0 1 *TM_ROW3 0 0 0 *TM_POS 0 0 0 *TM_ROTAXIS 0 0 1 "
    "*TM_ROTANGLE 0 *TM_SCALE 1 1 1 }\n"
    "  *TM_ANIMATION { *CONTROL_ROT_LINEAR { *CONTROL_ROT_KEY 0 0 0 1 0 *CONTROL_ROT_KEY 16000 0 0 1 1 } }\n}\n";

// Fixture for tests that read cycle sets. The base class leaves an empty cfg/anicycles.cfg and
// this one adds the animation files that the sets name. A test writes its own configuration before
// it builds a GameCtrl, because the constructor already reads that file; a later change is seen
// only through LoadAnicycles().
class AniCycleSetTest : public AssetsTest {
 protected:
  void SetUp() override {
    // This has to come first: the base SetUp removes the anims folder, so files written before it
    // would be lost.
    AssetsTest::SetUp();
    for (const char* name : {"idle", "idle3", "walk", "die", "hit", "turnr", "weapon", "die3"})
      Write(std::string("anims/") + name + ".x", kCycleFile);
    // The attack files lie directly in the test's folder, and the configurations name them without
    // a path.
    for (const char* name : {"a1.x", "a1v2.x", "a2.x", "a2v1.x"}) Write(name, kCycleFile);
  }
};

// With a single bored cycle given, the four basic cycles must take over its file, start, speed and
// angle, while cycles without such a fallback stay empty.
TEST_F(AniCycleSetTest, OnlyBoredCycleOneFillsWalkRunDieAndHit) {
  Write("cfg/anicycles.cfg",
        "#a\ndesc=\"rat\"\nacBored1=\"anims\\idle.x\"\nacBoredStart1=2\nacBoredEnd1=9.7\nacBoredSpd1=1.5\n"
        "acBoredAngle1=90\n");
  GameCtrl ctrl;
  // Building the controller only finds the sets. The content of a set is read by ReadAnicycleSet,
  // which returns the index that GetAniCycleSet takes.
  EXPECT_EQ(ctrl.GetAniCycleSetCount(), 1);
  const int n = ctrl.ReadAnicycleSet("rat");
  const AniCycleSet& set = *ctrl.GetAniCycleSet(n);
  EXPECT_EQ(set.boredCount, 1);
  EXPECT_EQ(set.loaded, 1);
  for (int id : {AniCycleSet::kWalk, AniCycleSet::kRun, AniCycleSet::kDie, AniCycleSet::kHit}) {
    SCOPED_TRACE(id);
    EXPECT_STREQ(set.cycles[id].fileName.CStr(), "anims\\idle.x");
    EXPECT_EQ(set.cycles[id].start, 2.0f);
    EXPECT_EQ(set.cycles[id].speed, 1.5f);
    EXPECT_EQ(set.cycles[id].angle, 90.0f);
    EXPECT_TRUE(set.cycles[id].prepared);
  }
  EXPECT_EQ(set.cycles[0].lastFrame, 9);  // frames truncated when prepared
  // The keys come from the file: frames 2 to 9 at 30 frames a second, speed and loop applied.
  ASSERT_TRUE(set.cycles[0].keys);
  // The times come from the truncated frames: the end is 9 / 30 = 0.3 seconds, not 9.7 / 30 =
  // 0.323.
  EXPECT_FLOAT_EQ(set.cycles[0].keys->start, 2.0f / 30.0f);
  EXPECT_FLOAT_EQ(set.cycles[0].keys->end, 9.0f / 30.0f);
  EXPECT_FLOAT_EQ(set.cycles[0].keys->speed, 1.5f);
  EXPECT_EQ(set.cycles[0].keys->loop, 0);
  ASSERT_TRUE(set.cycles[AniCycleSet::kWalk].keys);  // bored cycle 1 again, prepared in its own right
  EXPECT_FLOAT_EQ(set.cycles[AniCycleSet::kWalk].keys->end, 9.0f / 30.0f);
  for (int id : {132, 143, 165, 448, 155, AniCycleSet::AttackId(1, 0)}) EXPECT_FALSE(set.cycles[id].HasFile()) << id;
  // This message marks an actual read. The read-once test looks for its absence.
  EXPECT_TRUE(Log().find("Anicycle set 'rat' loaded (") != std::string::npos);
}

TEST_F(AniCycleSetTest, ReadsIndexedCyclesAttacksAndParameters) {
  Write("cfg/anicycles.cfg",
        "#a\ndesc=\"hero\"\n"
        "acBored1=\"anims\\idle.x\"\nacBored3=\"anims\\idle3.x\"\nacBoredLoop3=1\n"
        "acWalk=\"anims\\walk.x\"\nacWalkMovement=70000\nacWalkIntTime=0.25\nacWalkFootSteps=0.1,0.6\n"
        "acRun=\"anims\\walk.x\"\nacRunLoop=0\n"
        "acDie1=\"anims\\die.x\"\nacDie3=\"anims\\die3.x\"\n"
        "acTurnR=\"anims\\turnr.x\"\nacWalkWeapon1=\"anims\\weapon.x\"\n"
        "acAttack1=\"a1.x\"\nacAttackPoint1=0.4\nacAttack1_2=\"a1v2.x\"\n"  // variant 1 missing: one variant
        "acAttack2=\"a2.x\"\nacAttack2_1=\"a2v1.x\"\nacAttackStart2_1=5\nacAttackLoop2_1=0\n"
        "acAttackMovement2_1=12\n"
        "acTurnTotalAngle=180\nacDodgeFreePoint=0.7\nacHeightMax=3\n");
  GameCtrl ctrl;
  const AniCycleSet& set = *ctrl.GetAniCycleSet(ctrl.ReadAnicycleSet("hero"));
  // The count is the number of bored cycles given, here 1 and 3, and not the highest index. Cycle
  // 3 keeps its own slot, cycles[2], and cycles[1] stays empty, so boredCount is no upper bound
  // for a loop over the slots.
  EXPECT_EQ(set.boredCount, 2);
  EXPECT_TRUE(set.cycles[0].HasFile());
  EXPECT_FALSE(set.cycles[1].HasFile());
  EXPECT_STREQ(set.cycles[2].fileName.CStr(), "anims\\idle3.x");
  EXPECT_TRUE(set.cycles[2].loop);
  EXPECT_FALSE(set.cycles[0].loop);

  // 70000 does not fit into 16 signed bits and wraps to 70000 - 65536 = 4464.
  EXPECT_EQ(set.movement[AniCycleSet::kWalk], int16_t(70000));  // kept in 16 bits
  EXPECT_EQ(set.intTime[AniCycleSet::kWalk], 0.25f);
  // The list "0.1,0.6" gives two entries. The count is asserted because GetAt(1) is dereferenced
  // next.
  ASSERT_EQ(set.footSteps[AniCycleSet::kWalk].GetCount(), 2);
  EXPECT_EQ(*set.footSteps[AniCycleSet::kWalk].GetAt(1), 0.6f);
  // Walk has no loop key and loops by default; run loops only until acRunLoop=0 turns it off. Die,
  // also without a key, does not loop.
  EXPECT_TRUE(set.cycles[AniCycleSet::kWalk].loop);
  EXPECT_FALSE(set.cycles[AniCycleSet::kRun].loop);
  EXPECT_STREQ(set.cycles[AniCycleSet::kDie].fileName.CStr(), "anims\\die.x");  // "acDie1" stands in
  EXPECT_FALSE(set.cycles[AniCycleSet::kDie].loop);

  // Every cycle with a file is prepared, also those read after the prepared ranges.
  for (int id : {2, 165, 155, 449}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(set.cycles[id].HasFile());
    EXPECT_TRUE(set.cycles[id].prepared);
  }

  // The counts are indexed from 0 by attack, so [0] belongs to attack 1. Counting stops at the
  // first gap: variants 0 and 2 are given, 1 is not, so the count is 1 and the file of variant 2
  // is not taken over.
  EXPECT_EQ(set.attackVariantCounts[0], 1);
  EXPECT_STREQ(set.cycles[AniCycleSet::AttackId(1, 0)].fileName.CStr(), "a1.x");  // attack files are not checked
  EXPECT_FALSE(set.cycles[AniCycleSet::AttackId(1, 2)].HasFile());
  EXPECT_EQ(set.attackPoints[0], 0.4f);
  // Attack 2 has "acAttack2" as variant 0 and "acAttack2_1" as variant 1, without a gap.
  EXPECT_EQ(set.attackVariantCounts[1], 2);
  const AniCycle& variant = set.cycles[AniCycleSet::AttackId(2, 1)];
  EXPECT_STREQ(variant.fileName.CStr(), "a2v1.x");
  // Keys ending in 2_1 reach only that variant: it starts at frame 5 and does not loop, while
  // variant 0 keeps its default loop.
  EXPECT_EQ(variant.start, 5.0f);
  EXPECT_FALSE(variant.loop);
  EXPECT_TRUE(set.cycles[AniCycleSet::AttackId(2, 0)].loop);  // attacks loop unless told
  EXPECT_EQ(set.movement[AniCycleSet::AttackId(2, 1)], 12);
  EXPECT_EQ(set.attackVariantCounts[2], 0);

  // The file gives degrees and the set holds radians: 180 becomes pi.
  EXPECT_NEAR(set.turnTotalAngle, 3.14159265f, 1e-5f);
  EXPECT_EQ(set.freePoints[1], 0.7f);
  EXPECT_EQ(set.heightMax, 3.0f);
}

// Frame numbers are floats in the file and ints in the set. Converting a float outside the int
// range is undefined in C++, so the values must be limited first.
TEST_F(AniCycleSetTest, FramesBeyondTheIntRangeStopAtItsEnds) {
  const struct {
    const char* start;
    const char* end;
    // Fractions are cut towards zero, so -2.5 gives -2 and not -3. The last row starts after it
    // ends; each bound is limited on its own and the two are not swapped.
    int firstFrame, lastFrame;
  } cases[] = {{"2", "9.7", 2, 9}, {"-2.5", "3e9", -2, INT_MAX}, {"1e30", "-1e30", INT_MAX, INT_MIN}};
  for (const auto& c : cases) {
    const std::string text = std::string("#a\ndesc=\"rat\"\nacBored1=\"anims\\idle.x\"\nacBoredStart1=") + c.start +
                             "\nacBoredEnd1=" + c.end + "\n";
    ConfigFileReader reader;
    reader.SetIndexKey("desc");
    ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.data()), 0);
    ErrorClass reporter;
    // A new set for each case, so that no frame of the previous case can satisfy the checks.
    auto set = std::make_unique<AniCycleSet>();
    ReadAniCycleSet(reader, 0, *set, reporter, nullptr);
    // The walk cycle is the first bored cycle, prepared in its own right.
    for (int id : {0, AniCycleSet::kWalk}) {
      EXPECT_EQ(set->cycles[id].firstFrame, c.firstFrame) << c.start << " " << id;
      EXPECT_EQ(set->cycles[id].lastFrame, c.lastFrame) << c.end << " " << id;
    }
  }
}

TEST_F(AniCycleSetTest, ASetIsReadOnceAndErrorsStopTheRead) {
  Write("cfg/anicycles.cfg",
        "#a\ndesc=\"rat\"\nacBored1=\"anims\\idle.x\"\n"
        "#b\ndesc=\"ghost\"\nacWalk=\"anims\\walk.x\"\n"
        "#c\ndesc=\"broken\"\nacBored1=\"anims\\idle.x\"\nacHit=\"anims\\nothing.x\"\n");
  GameCtrl ctrl;
  EXPECT_EQ(ctrl.ReadAnicycleSet("rat"), 0);
  ResetLog();
  WriteLog("again");
  // Names are compared without regard to case, so "RAT" finds the set already read and returns the
  // same index.
  EXPECT_EQ(ctrl.ReadAnicycleSet("RAT"), 0);
  EXPECT_EQ(Log().find("Anicycle set"), std::string::npos);  // not read again

  // Faults within a set surface only when that set is asked for: "rat" was read without trouble
  // from the same file.
  EXPECT_EQ(ErrorOf([&] { ctrl.ReadAnicycleSet("nobody"); }), "Anicycle 'nobody' not found");
  // A walk cycle alone is not enough, as bored cycle 1 is what the other basic cycles fall back
  // on.
  EXPECT_EQ(ErrorOf([&] { ctrl.ReadAnicycleSet("ghost"); }), "Bored cycle 1 not specified in cycle set 'ghost'!");
  // The line number counts through the whole file, not within the block: acHit of "broken" is the
  // tenth line.
  EXPECT_EQ(ErrorOf([&] { ctrl.ReadAnicycleSet("broken"); }),
            "file:'cfg\\anicycles.cfg', line: 10: Anicycle 'anims\\nothing.x' not found");
}

TEST_F(AniCycleSetTest, AMissingOrBrokenFileStopsTheLoadWithTheReadersReason) {
  std::filesystem::remove("cfg/anicycles.cfg");
  // The constructor itself throws, so building the controller is the whole action. Code 2 is the
  // system's "file not found".
  EXPECT_EQ(ErrorOf([] { GameCtrl ctrl; }), "Can not open file cfg\\anicycles.cfg, Code:2");
  Write("cfg/anicycles.cfg", "#a\ndesc=\"rat\"\nblock { acBored1=\"anims\\idle.x\"\n}\n");
  EXPECT_EQ(ErrorOf([] { GameCtrl ctrl; }), "Invalid block start/end in file 'cfg\\anicycles.cfg' at line 3");
  // The log must carry the reader's reason, not a "No error" text in its place.
  EXPECT_FALSE(Logged("Error:GameCtrl: No error"));
}

TEST_F(AniCycleSetTest, LoadAnicyclesReadsOnlyAChangedFile) {
  GameCtrl ctrl;  // an empty file: no sets
  EXPECT_EQ(ctrl.GetAniCycleSetCount(), 0);
  Write("cfg/anicycles.cfg", "#a\ndesc=\"rat\"\nacBored1=\"anims\\idle.x\"\n#b\ndesc=\"cat\"\n");
  // Two writes in quick succession can get the same file time. The time is therefore moved ahead,
  // and by more at each later write (2, 5, then 10 seconds), so that each version counts as newer.
  std::filesystem::last_write_time("cfg/anicycles.cfg",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(2));
  EXPECT_TRUE(ctrl.LoadAnicycles());
  // "cat" has no bored cycle and is still counted, because loading does not check the content of
  // the sets.
  EXPECT_EQ(ctrl.GetAniCycleSetCount(), 2);
  // The file time is unchanged since the last load, so nothing is read and the result is false.
  EXPECT_FALSE(ctrl.LoadAnicycles());

  Write("cfg/anicycles.cfg", "#a\ndesc=\"rat\"\n{\n");
  std::filesystem::last_write_time("cfg/anicycles.cfg",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  EXPECT_EQ(ErrorOf([&] { ctrl.LoadAnicycles(); }), "Unfinished block in file 'cfg\\anicycles.cfg'");

  // Creatures point into the sets: no reload while the world holds elements.
  Write("cfg/anicycles.cfg", "#a\ndesc=\"rat\"\n");
  std::filesystem::last_write_time("cfg/anicycles.cfg",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(10));
  WorldElem element;
  ctrl.GetWorld().elements.Add(&element);
  EXPECT_EQ(ErrorOf([&] { ctrl.LoadAnicycles(); }), "Internal error: LoadAnicycles() called with world objects present");
  ctrl.GetWorld().elements.Clear();
  // The refused call did not use up the change: once the world is empty, the same file is still
  // taken as new.
  EXPECT_TRUE(ctrl.LoadAnicycles());
  EXPECT_EQ(ctrl.GetAniCycleSetCount(), 1);
}

}  // namespace
