// The experience table of cfg\experience.cfg: its levels, its defaults, the level lookup and
// the level-difference curve.
#include "game/data/ExperienceTable.h"

#include <gtest/gtest.h>

#include "ProgressTestSupport.h"

namespace {

// Loads cfg/experience.cfg through ProgressCtrl and checks the table that results, along with the
// messages logged on the way. A test writes the file, calls LoadExperienceTable and reads the
// table back from the controller; several rewrite the file and load again to see what the new load
// replaces. A file that cannot be read gives the default levels, while a malformed curve makes the
// load throw.
class ExperienceTableTest : public ProgressTest {
 protected:
  static void Write(const std::string& text) { WriteDataFile("cfg/experience.cfg", text); }
};

TEST_F(ExperienceTableTest, AMissingFileIsReportedAndGivesThirtyDefaultLevels) {
  ProgressCtrl ctrl;
  ctrl.LoadExperienceTable();
  const ExperienceTable& table = ctrl.GetExperienceTable();
  ASSERT_EQ(table.GetLevelCount(), 30);
  // The default entry at index k is 50 * k * (k + 1): index 2 gives 300, and the last one, index
  // 29, gives 50 * 29 * 30 = 43500.
  const float expected[] = {0, 100, 300, 600, 1000};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(*table.levels.GetAt(k), expected[k]) << k;
  EXPECT_EQ(*table.levels.GetAt(29), 43500.0f);
  EXPECT_EQ(table.deltaLevelXPFactor.GetKeyCount(), 0);
  EXPECT_NE(ReadLog().find("Warning:GameCtrl: Can not load file 'cfg\\experience.cfg': "), std::string::npos)
      << ReadLog();
}

TEST_F(ExperienceTableTest, AnUnparsableFileIsReportedAndGivesTheDefaultLevels) {
  // The stray brace stands on the third line, after level2 has already been given. The 100
  // expected at index 1 shows that nothing read before the error is kept: the defaults replace the
  // whole table.
  Write("level2=7\n#\n}\nlevel3=9\n");
  ProgressCtrl ctrl;
  ctrl.LoadExperienceTable();
  EXPECT_EQ(ctrl.GetExperienceTable().GetLevelCount(), 30);
  EXPECT_EQ(*ctrl.GetExperienceTable().levels.GetAt(1), 100.0f);
  EXPECT_TRUE(LogHas("Error:ConfigFileReader: Invalid '}' in file 'cfg\\experience.cfg' at line 3")) << ReadLog();
  // The warning gives the reader's reason, not an empty one.
  EXPECT_TRUE(LogHas("Warning:GameCtrl: Can not load file 'cfg\\experience.cfg': Invalid '}' in file 'cfg\\experience.cfg' "
                     "at line 3"))
      << ReadLog();
}

TEST_F(ExperienceTableTest, LevelsStopAtTheFirstMissingKey) {
  struct Case {
    const char* text;
    std::vector<float> levels;
  };
  // Level 1 needs no key and is always 0. In the first case level6 is missing, so level7 is
  // ignored and five levels remain. A readable file without level2 gives a single level, not the
  // thirty defaults, which are for a file that fails to load.
  const Case cases[] = {
      {"level2=100\nlevel3=250\nlevel4=500\nlevel5=900\nlevel7=5000\n", {0, 100, 250, 500, 900}},
      {"; nothing but a comment\nsomething=3\n", {0}},
      {"level3=300\n", {0}},
      {"level2 = 10\nlevel3 =20\n", {0, 10, 20}},
  };
  for (const Case& c : cases) {
    Write(c.text);
    // A new controller for each case keeps the levels of the case before out of the result.
    ProgressCtrl ctrl;
    ctrl.LoadExperienceTable();
    const ExperienceTable& table = ctrl.GetExperienceTable();
    ASSERT_EQ(table.GetLevelCount(), int(c.levels.size())) << c.text;
    for (int k = 0; k < table.GetLevelCount(); ++k) EXPECT_EQ(*table.levels.GetAt(k), c.levels[size_t(k)]) << c.text;
  }
  // A gap in the levels or a very short table is accepted silently.
  EXPECT_EQ(ReadLog().find("Warning"), std::string::npos) << ReadLog();
}

TEST_F(ExperienceTableTest, TheLevelOfAnExperienceValueIsTheCountOfEntriesItReaches) {
  Write("level2=100\nlevel3=300\n");
  ProgressCtrl ctrl;
  ctrl.LoadExperienceTable();
  // The entries are 0, 100 and 300. 299 reaches two of them and is level 2; exactly 300 reaches
  // the third. Negative experience reaches none but still gives level 1, and values past the last
  // entry stay at the last level.
  const struct {
    float experience;
    int level;
  } cases[] = {{-5, 1}, {-1, 1}, {0, 1}, {99.9f, 1}, {100, 2}, {299, 2}, {300, 3}, {1e9f, 3}};
  for (const auto& c : cases) EXPECT_EQ(ctrl.GetLevelForExperience(c.experience), c.level) << c.experience;
}

TEST_F(ExperienceTableTest, TheCurveScalesExperienceAndNeverGoesNegative) {
  Write("level2=100\ndeltaLevelXPFactor=-5,0, 0,1, 5,2\n");
  ProgressCtrl ctrl;
  ctrl.LoadExperienceTable();
  const ExperienceTable& table = ctrl.GetExperienceTable();
  ASSERT_EQ(table.deltaLevelXPFactor.GetKeyCount(), 3);
  EXPECT_FLOAT_EQ(table.GetExperienceFactor(0), 1.0f);
  EXPECT_FLOAT_EQ(table.GetExperienceFactor(5), 2.0f);
  // Outside its keys the curve holds the value of the nearest one, so -20 gives the 0 stored at
  // -5.
  EXPECT_FLOAT_EQ(table.GetExperienceFactor(-20), 0.0f);

  Write("deltaLevelXPFactor=0,-1, 1,-3\n");
  ctrl.LoadExperienceTable();
  // Between its keys this curve runs from -1 to -3. The factor is cut off at 0, so experience is
  // never taken away.
  EXPECT_EQ(ctrl.GetExperienceTable().GetExperienceFactor(0.5f), 0.0f);

  // Without a curve every difference gives the factor 1.
  Write("level2=100\n");
  // The earlier curve must not survive this load: a file without the key leaves the table without
  // a curve.
  ctrl.LoadExperienceTable();
  EXPECT_EQ(ctrl.GetExperienceTable().GetExperienceFactor(7), 1.0f);
}

TEST_F(ExperienceTableTest, TheCurveWithTangentsKeepsThemAndMalformedCurvesAreErrors) {
  // The tangent form reads as time, value, out for the first key and in, time, value for the last.
  // Both forms are present and the tangent form wins: the last value is 5, not the 1 of the plain
  // pairs.
  Write("deltaLevelXPFactor_t=0,1,0.5, 0.25,10,5\ndeltaLevelXPFactor=0,0,1,1\n");
  ProgressCtrl ctrl;
  ctrl.LoadExperienceTable();
  const BezierSpline<float>& curve = ctrl.GetExperienceTable().deltaLevelXPFactor;
  ASSERT_EQ(curve.GetKeyCount(), 2);
  EXPECT_EQ(curve.GetKey(0).outTangent, 0.5f);
  EXPECT_EQ(curve.GetKey(1).inTangent, 0.25f);
  EXPECT_EQ(curve.GetKey(1).value, 5.0f);
  EXPECT_FALSE(curve.tangentsValid);

  // Three numbers do not make pairs, and five fit no count of tangent keys, where two keys take
  // six. The last case has its times falling from 5 to 0. The messages name the file in the place
  // of a curve name.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"deltaLevelXPFactor=0,1,2\n", "Invalid 1-dim bezier spline (cfg\\experience.cfg)"},
      {"deltaLevelXPFactor_t=0,1,2,3,4\n", "Invalid 1-dim bezier spline (cfg\\experience.cfg)"},
      {"deltaLevelXPFactor=5,1,0,2\n", "Invalid order in 1-dim bezier spline 'cfg\\experience.cfg'"},
  };
  for (const auto& c : cases) {
    Write(c.text);
    // The problem is reported twice, thrown to the caller and logged, and both must carry the same
    // text.
    EXPECT_EQ(ThrownMessage([&] { ctrl.LoadExperienceTable(); }), std::string(c.message)) << c.text;
    EXPECT_TRUE(LogHas(std::string("Error:GameCtrl: ") + c.message)) << ReadLog();
  }
  // Equal times are allowed.
  Write("deltaLevelXPFactor=0,1,0,2\n");
  ctrl.LoadExperienceTable();
  EXPECT_EQ(ctrl.GetExperienceTable().deltaLevelXPFactor.GetKeyCount(), 2);
}

TEST_F(ExperienceTableTest, TheDemoTableReadsWithoutAMessage) {
  WriteDataFile("cfg/experience.cfg", ReadWholeFile(BRASK_DATA_DIR "/cfg/experience.cfg"));
  ProgressCtrl ctrl;
  ctrl.LoadExperienceTable();
  // These counts belong to the demo's data, so adding a level or a curve key there means changing
  // them here.
  EXPECT_EQ(ctrl.GetExperienceTable().GetLevelCount(), 10);
  EXPECT_EQ(ctrl.GetExperienceTable().deltaLevelXPFactor.GetKeyCount(), 3);
  EXPECT_EQ(ReadLog().find("Warning"), std::string::npos) << ReadLog();
}

}  // namespace
