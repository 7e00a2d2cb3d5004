// The game functions: reading curves in both forms, the functions file, the "_func"
// bindings of other files, and the controller's answers built on them (attribute functions
// and the area level).
#include <climits>
#include <cmath>
#include <string>

#include "BalanceTestSupport.h"
#include "game/data/GameFunction.h"

namespace {

// Follows a game function from its text to the numbers the game gets from it. The first tests hand
// text straight to ReadBezierSpline through the helpers below; the later ones go through
// BalanceCtrl, whose constructor reads cfg/functions.cfg, so that file has to be written before
// the controller is made. From there they look functions up by name, bind them to values of other
// files and apply them to creatures and items. Problems surface either as thrown errors, for
// malformed curves, or as warnings in the log, for unknown names and unusable entries.
class GameFunctionTest : public BalanceTest {};

// Reads "func" (or "func_t") of text's keys outside any entry.
bool ReadCurve(const std::string& text, BezierSpline<float>& curve) {
  ConfigFileReader reader;
  ParseConfig(reader, text);
  ErrorClass reporter;
  reporter.SetClassName("GameCtrl");
  // "curveName" is only the label that error messages quote; the key looked up is "func", or
  // "func_t" for the tangent form.
  return ReadBezierSpline(reader, "curveName", curve, "func", -1, -1, -1, reporter);
}

// Starts from a new curve each time and returns the message of the error, or an empty string when
// the text is accepted.
std::string CurveError(const std::string& text) {
  BezierSpline<float> curve;
  return ErrorOf([&] { ReadCurve(text, curve); });
}

// Builds "0,1,2,..." with count numbers. Read as pairs, the times are 0, 2, 4 and so on, always
// rising, so an even count can fail only for its length.
std::string Numbers(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += (i ? "," : "") + std::to_string(i);
  return list;
}

TEST_F(GameFunctionTest, PairFormGivesKeysWithComputedTangents) {
  BezierSpline<float> curve;
  ASSERT_TRUE(ReadCurve("func=0,1,10,5\n", curve));
  ASSERT_EQ(curve.GetKeyCount(), 2);
  EXPECT_FLOAT_EQ(curve.GetKey(0).time, 0.0f);
  EXPECT_FLOAT_EQ(curve.GetKey(0).value, 1.0f);
  EXPECT_FLOAT_EQ(curve.GetKey(1).time, 10.0f);
  EXPECT_FLOAT_EQ(curve.GetKey(1).value, 5.0f);
  EXPECT_TRUE(curve.tangentsValid);
  // Tangents from the one segment, scale 1: slope 0.4 times the length 10.
  EXPECT_FLOAT_EQ(curve.GetKey(0).outTangent, 4.0f);
  // Beyond its ends the curve stays at the outer keys' values instead of continuing the slope.
  EXPECT_FLOAT_EQ(curve.Evaluate(20.0f), 5.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(-3.0f), 1.0f);
}

TEST_F(GameFunctionTest, TangentFormStoresTheTangentsAndWins) {
  BezierSpline<float> curve;
  // Ten numbers make three keys: three for the first, four for the middle one (in, time, value,
  // out) and three for the last. The "func" key in the same text is ignored.
  ASSERT_TRUE(ReadCurve("func=0,7,1,8\nfunc_t=0,1,0.5, 0.25,4,2,0.75, 0.5,10,5\n", curve));
  ASSERT_EQ(curve.GetKeyCount(), 3);
  EXPECT_FALSE(curve.tangentsValid);
  // Each row is time, value, in tangent, out tangent. The first key has no in tangent and the last
  // no out tangent in the text, and both are stored as 0.
  const float expected[3][4] = {{0, 1, 0, 0.5f}, {4, 2, 0.25f, 0.75f}, {10, 5, 0.5f, 0}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(curve.GetKey(k).time, expected[k][0]) << k;
    EXPECT_FLOAT_EQ(curve.GetKey(k).value, expected[k][1]) << k;
    EXPECT_FLOAT_EQ(curve.GetKey(k).inTangent, expected[k][2]) << k;
    EXPECT_FLOAT_EQ(curve.GetKey(k).outTangent, expected[k][3]) << k;
  }
  // Reading into a curve that already has three keys replaces them; nothing is appended.
  ASSERT_TRUE(ReadCurve("func_t=0,1,0.5,0.5,10,5\n", curve));
  EXPECT_EQ(curve.GetKeyCount(), 2);
}

TEST_F(GameFunctionTest, MalformedCurvesAreErrors) {
  const std::string invalid = "Invalid 1-dim bezier spline (curveName)";
  const std::string order = "Invalid order in 1-dim bezier spline 'curveName'";
  // The tangent form needs 4 * keys - 2 numbers, such as 6 or 10, so 5, 7 and 9 are refused, as is
  // an odd count of pair numbers. The long lists both have even counts: 1024 numbers pass and 1026
  // do not, so the second fails for its length and not for a missing partner.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"func_t=0,1,0,0,5\n", invalid},
      {"func_t=0,1,0,0,5,1,2\n", invalid},
      {"func_t=0,1,0,0,5,1,2,3,4\n", invalid},
      {"func=0,1,10\n", invalid},
      {"func=5,1,0,2\n", order},
      {"func_t=5,1,0, 0,0,2\n", order},
      {"func=0,1,0,2\n", ""},  // equal times are allowed
      {"func=" + Numbers(1024) + "\n", ""},
      {"func=" + Numbers(1026) + "\n", "Too many values in 1-dim bezier spline (curveName)"},
  };
  for (const auto& c : cases) EXPECT_EQ(CurveError(c.text), c.error) << c.text.substr(0, 40);
}

TEST_F(GameFunctionTest, MissingKeyLeavesTheCurve) {
  BezierSpline<float> curve;
  ASSERT_TRUE(ReadCurve("func=1,2,3,4\n", curve));
  // A missing key returns false and throws nothing. The two keys read before stay, so a caller can
  // fill in a default first and read over it.
  EXPECT_FALSE(ReadCurve("other=1,2\n", curve));
  EXPECT_EQ(curve.GetKeyCount(), 2);
}

TEST_F(GameFunctionTest, InterpolationCodesKeepTheirKindBeyondTheIntRange) {
  // The stored value is the code minus one, and its sign selects the kind: negative for steps, 0
  // for linear, positive for smooth. 2.9 is cut to 2 and stored as 1. 1e10 is limited to INT_MAX
  // before the subtraction. At INT_MIN there is nothing left to subtract, and wrapping round would
  // turn a step curve into a smooth one.
  const struct {
    const char* value;
    int interpolation;
  } cases[] = {{"0", -1}, {"1", 0}, {"2.9", 1}, {"1e10", INT_MAX - 1}, {"-1e10", INT_MIN}, {"-2147483648", INT_MIN}};
  for (const auto& c : cases) {
    ConfigFileReader reader;
    ParseConfig(reader, std::string("#a\ndesc=\"f\"\nfunc=0,1,10,5\ninterpolation=") + c.value + "\n");
    // The table is filled directly here, without a controller or a file on disk.
    GameFunctionTable table;
    ErrorClass reporter;
    ReadGameFunctions(reader, table, reporter);
    const GameFunction* function = table.Find("f");
    ASSERT_NE(function, nullptr) << c.value;
    EXPECT_EQ(function->curve.interpolation, c.interpolation) << c.value;
  }
}

TEST_F(GameFunctionTest, FunctionsFileFillsTheTable) {
  WriteWholeFile("cfg/functions.cfg",
                 "#a\ndesc=\"Steps\"\nfunc=0,1,10,5\ninterpolation=0\nattribute=\"Level\"\nattributeOperation=\"ADD\"\n"
                 "#b\ndesc=\"Line\"\nfunc=0,1,10,5\ninterpolation=1\nattribute=\"speed\"\nattributeOperation=\"sub\"\n"
                 "#c\ndesc=\"Smooth\"\nfunc=0,1,10,5\nattribute=\"xp\"\n"
                 "#d\ndesc=\"Loop\"\nfunc=0,0,5,10\ninterpolation=1\nloopTime=10\nattribute=\"MonsterLevel\"\n"
                 "#e\ndesc=\"Flat\"\nattribute=\"might\"\n");
  BalanceCtrl ctrl;
  // The lookup ignores case, but the function keeps the name as the file spells it.
  const GameFunction* steps = ctrl.TransformByFunction("steps");
  ASSERT_NE(steps, nullptr);
  EXPECT_EQ(steps->name, "Steps");
  EXPECT_EQ(steps->attribute, GameFunction::kLevel);
  EXPECT_EQ(steps->operation, GameFunction::kAdd);
  EXPECT_LT(steps->curve.interpolation, 0);
  // A step curve holds the value of the key before: at 9 it is still the 1 of time 0, and the 5
  // has to wait for time 10.
  EXPECT_FLOAT_EQ(steps->Evaluate(9.0f), 1.0f);

  const GameFunction* line = ctrl.TransformByFunction("Line");
  ASSERT_NE(line, nullptr);
  // Neither "speed" nor "sub" is recognised. Such words fall back to no attribute and to
  // multiplying, and the entry itself is kept.
  EXPECT_EQ(line->attribute, GameFunction::kNone);
  EXPECT_EQ(line->operation, GameFunction::kMultiply);
  EXPECT_EQ(line->curve.interpolation, 0);
  EXPECT_FLOAT_EQ(line->Evaluate(5.0f), 3.0f);

  const GameFunction* smooth = ctrl.TransformByFunction("Smooth");
  ASSERT_NE(smooth, nullptr);
  // The entry names no interpolation, which gives the smooth kind.
  EXPECT_EQ(smooth->curve.interpolation, 1);
  EXPECT_EQ(smooth->attribute, GameFunction::kExperience);
  EXPECT_FALSE(smooth->curve.loop);

  const GameFunction* loop = ctrl.TransformByFunction("Loop");
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->attribute, GameFunction::kMonsterLevel);
  EXPECT_TRUE(loop->curve.loop);
  EXPECT_FLOAT_EQ(loop->curve.loopEnd, 10.0f);
  // The loop time is the period, so 12 falls on 2. The last key stands at 5, and from there to 10
  // the curve leads back to the first key's value, which puts 7.5 halfway between 10 and 0.
  EXPECT_FLOAT_EQ(loop->Evaluate(12.0f), loop->Evaluate(2.0f));
  EXPECT_FLOAT_EQ(loop->Evaluate(7.5f), 5.0f);  // on its way back to the first key
  EXPECT_FLOAT_EQ(loop->Evaluate(10.0f), 0.0f);

  const GameFunction* flat = ctrl.TransformByFunction("Flat");
  // An entry without a curve is still entered in the table, so finding a function does not mean
  // that it has any keys.
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->curve.GetKeyCount(), 0);
  EXPECT_EQ(flat->attribute, GameFunction::kMight);
  EXPECT_EQ(ctrl.TransformByFunction("Other"), nullptr);
}

TEST_F(GameFunctionTest, EntriesWithoutUniqueDescAreWarnedAboutAndSkipped) {
  WriteWholeFile("cfg/functions.cfg",
                 "#one\ndesc=\"Twice\"\nfunc=0,1,1,1\n#two\nfunc=0,2,1,2\n#three\ndesc=\"Twice\"\nfunc=0,3,1,3\n"
                 "#four\ndesc=\"After\"\nfunc=0,4,1,4\n");
  BalanceCtrl ctrl;
  // Entries are counted from 0 in these warnings, so the second one is entry 1 and the repeated
  // name is found in entry 2.
  EXPECT_TRUE(Logged("Warning:ConfigFileReader: No 'desc' entry in entry 1 in file 'cfg/functions.cfg'")) << Log();
  EXPECT_TRUE(Logged("Warning:ConfigFileReader: 'desc' entry in 'cfg/functions.cfg' (2) not unique: 'Twice'"))
      << Log();
  ASSERT_NE(ctrl.TransformByFunction("Twice"), nullptr);
  // The first of two entries with the same name wins: 1 comes from it, the later one would give 3.
  // A skipped entry does not end the reading either, as "After" shows.
  EXPECT_FLOAT_EQ(ctrl.TransformByFunction("Twice")->Evaluate(0.0f), 1.0f);
  ASSERT_NE(ctrl.TransformByFunction("After"), nullptr);
}

TEST_F(GameFunctionTest, MissingFileLeavesTheTableAndChangedFileRefillsIt) {
  {
    BalanceCtrl ctrl;
    EXPECT_EQ(ctrl.TransformByFunction("Any"), nullptr);
    // Having no functions file is a normal state: the table stays empty and nothing is logged
    // about it, unlike a missing difficulty file.
    EXPECT_EQ(Log().find("functions"), std::string::npos) << Log();
  }
  WriteWholeFile("cfg/functions.cfg", "#a\ndesc=\"First\"\nfunc=0,1,1,1\n");
  BalanceCtrl ctrl;
  GameFunction copy;
  ConfigFileReader reader;
  ParseConfig(reader, "name=\"First\"\n");
  // FindGameFunction reads the function's name from the given key and fills in a copy. The copy is
  // compared again further down, once the table has lost this function.
  ASSERT_TRUE(ctrl.FindGameFunction("name", &reader, copy, -1));

  // Unchanged: not read again.
  ctrl.LoadFunctions();
  EXPECT_NE(ctrl.TransformByFunction("First"), nullptr);
  WriteWholeFile("cfg/functions.cfg", "#a\ndesc=\"Second\"\nfunc=0,9,1,9\n");
  Touch("cfg/functions.cfg");
  ctrl.LoadFunctions();
  // The refill drops what the file no longer names; old and new functions are not merged.
  EXPECT_EQ(ctrl.TransformByFunction("First"), nullptr);
  ASSERT_NE(ctrl.TransformByFunction("Second"), nullptr);
  // A copied function keeps its old curve.
  EXPECT_FLOAT_EQ(copy.Evaluate(0.0f), 1.0f);

  // A change of the named constants makes the file be read again.
  WriteWholeFile("cfg/functions.cfg", "#a\ndesc=\"Third\"\nfunc=0,Top,1,Top\n");
  // The constant has to be set before the load, since "Top" is turned into 7 while the file is
  // read. Both keys then hold 7, so any time in between gives 7 too.
  ctrl.GetNamedConstants().Set("Top", 7.0);
  ctrl.LoadFunctions();
  ASSERT_NE(ctrl.TransformByFunction("Third"), nullptr);
  EXPECT_FLOAT_EQ(ctrl.TransformByFunction("Third")->Evaluate(0.5f), 7.0f);
}

TEST_F(GameFunctionTest, FuncKeysBindValuesToFunctions) {
  WriteWholeFile("cfg/functions.cfg", "#a\ndesc=\"Known\"\nfunc=0,1,1,1\n");
  BalanceCtrl ctrl;
  ConfigFileReader reader;
  // Each group covers one way to bind: a value with a known function, a value with an unknown one,
  // a function without a value, and a list of two values whose functions match by position.
  ParseConfig(reader,
              "hitp=40\nhitp_func=\"known\"\n"
              "speed=3\nspeed_func=\"Missing1\"\n"
              "armour_func=\"Known\"\n"
              "dam=2,3\ndam_func=\"\",\"Known\"\n"
              "loot=\"Missing2\"\nempty=\"\"\n");

  TransformableAttribute hitp;
  EXPECT_TRUE(ctrl.GetAttributeFunctionValue("hitp", &reader, hitp, -1));
  EXPECT_FLOAT_EQ(hitp.value, 40.0f);
  // The name is kept as this file writes it. The attribute holds only the name and not the
  // function, in contrast to the copies that FindGameFunction makes.
  EXPECT_EQ(hitp.function, "known");

  TransformableAttribute speed;
  // An unknown function does not cost the value: 3 is taken and the call succeeds, with the
  // function name left empty.
  EXPECT_TRUE(ctrl.GetAttributeFunctionValue("speed", &reader, speed, -1));
  EXPECT_FLOAT_EQ(speed.value, 3.0f);
  EXPECT_TRUE(speed.function.IsEmpty());
  EXPECT_TRUE(Logged("Warning:GameCtrl: unknown attribute function 'Missing1'")) << Log();

  TransformableAttribute armour;
  armour.value = 5.0f;
  // The function key alone is enough for success, and the value already in the attribute is left
  // as it was.
  EXPECT_TRUE(ctrl.GetAttributeFunctionValue("armour", &reader, armour, -1));
  EXPECT_FLOAT_EQ(armour.value, 5.0f);
  TransformableAttribute none;
  EXPECT_FALSE(ctrl.GetAttributeFunctionValue("absent", &reader, none, -1));

  TransformableAttribute pair[2];
  ctrl.GetAttributeFunction("dam", &reader, pair, -1);
  EXPECT_FLOAT_EQ(pair[0].value, 2.0f);
  EXPECT_FLOAT_EQ(pair[1].value, 3.0f);
  // An empty name in the list keeps its place, so "Known" goes to the second value and the first
  // has no function.
  EXPECT_TRUE(pair[0].function.IsEmpty());
  EXPECT_EQ(pair[1].function, "Known");

  GameFunction function;
  // The name acts as a marker: a lookup that fails, whether by an unknown name, an empty one or a
  // missing key, must leave the caller's function untouched.
  function.name = "before";
  EXPECT_FALSE(ctrl.FindGameFunction("loot", &reader, function, -1));
  EXPECT_TRUE(Logged("Warning:GameCtrl: unknown game function 'Missing2'")) << Log();
  EXPECT_FALSE(ctrl.FindGameFunction("empty", &reader, function, -1));
  EXPECT_FALSE(ctrl.FindGameFunction("absent", &reader, function, -1));
  EXPECT_EQ(function.name, "before");
}

TEST_F(GameFunctionTest, AttributeFunctionsTakeTheirInputAndCombine) {
  UseDemoFile("cfg/functions.cfg");
  // The demo's functions are read back and written again with three more entries behind them, so
  // the test can use both. This has to come before the controller, which reads the file when it is
  // made.
  WriteWholeFile("cfg/functions.cfg",
                 ReadWholeFile("cfg/functions.cfg") +
                     "\n#z\ndesc=\"ZeroAtFive\"\nfunc=0,1,5,0,10,1\ninterpolation=1\nattribute=\"level\"\n"
                     "#x\ndesc=\"ByXp\"\nfunc=0,0,10,10\ninterpolation=1\nattribute=\"xp\"\nattributeOperation=\"add\"\n"
                     "#n\ndesc=\"NoInput\"\nfunc=0,2,1,2\n");
  BalanceCtrl ctrl;
  CreatureObj creature;
  creature.level = 20;
  creature.experience = 7.9f;
  // A world element that is not a creature, for the cases where the target has no level to offer.
  WorldElem object(6);
  ItemBase item;
  item.might = 100.0f;

  // At level 20 the curve gives 3, and 10 * 3 is 30. The cases that follow cannot get an input, so
  // the value comes back unchanged.
  EXPECT_FLOAT_EQ(ctrl.ApplyCreatureAttributeFunction("HealthByLevel", 10.0f, &creature), 30.0f);
  EXPECT_FLOAT_EQ(ctrl.ApplyCreatureAttributeFunction("Unknown", 10.0f, &creature), 10.0f);
  EXPECT_FLOAT_EQ(ctrl.ApplyCreatureAttributeFunction("HealthByLevel", 10.0f, nullptr), 10.0f);
  EXPECT_FLOAT_EQ(ctrl.ApplyCreatureAttributeFunction("HealthByLevel", 10.0f, &object), 10.0f);
  // The curve is 2 everywhere and would give 20 if it were applied. Without an attribute there is
  // nothing to evaluate it at, so it is left out.
  EXPECT_FLOAT_EQ(ctrl.ApplyCreatureAttributeFunction("NoInput", 10.0f, &creature), 10.0f);
  // Might is taken from items, so a creature gives this function no input.
  EXPECT_FLOAT_EQ(ctrl.ApplyCreatureAttributeFunction("DamageByMight", 10.0f, &creature), 10.0f);
  // Experience truncated to 7: 10 + 7.
  EXPECT_FLOAT_EQ(ctrl.ApplyCreatureAttributeFunction("ByXp", 10.0f, &creature), 17.0f);
  creature.level = 5;
  // The curve is exactly 0 at level 5. That is a real result and must not be mistaken for a
  // missing one, which would leave 10.
  EXPECT_FLOAT_EQ(ctrl.ApplyCreatureAttributeFunction("ZeroAtFive", 10.0f, &creature), 0.0f);

  EXPECT_FLOAT_EQ(ctrl.ApplyItemAttributeFunction("DamageByMight", 10.0f, &item), 60.0f);
  EXPECT_FLOAT_EQ(ctrl.ApplyItemAttributeFunction("DamageByMight", 10.0f, nullptr), 10.0f);
  EXPECT_FLOAT_EQ(ctrl.ApplyItemAttributeFunction("HealthByLevel", 10.0f, &item), 10.0f);

  // Monster level of the area at its middle: 10 to 20 gives 15, a step value of 2.
  ctrl.GetWorld().monsterLevelMin = 10;
  ctrl.GetWorld().monsterLevelMax = 20;
  EXPECT_FLOAT_EQ(ctrl.ApplyItemAttributeFunction("GoldByMonsterLevel", 3.0f, &item), 6.0f);
  // The same object gave no level above but works here, because this input comes from the area and
  // not from the target.
  EXPECT_FLOAT_EQ(ctrl.ApplyCreatureAttributeFunction("GoldByMonsterLevel", 3.0f, &object), 6.0f);

  // Any operation other than add and multiply replaces the value.
  GameFunction* replace = ctrl.gameFunctions.Insert("Replace");
  ASSERT_NE(replace, nullptr);
  *replace = *ctrl.TransformByFunction("HealthByLevel");
  replace->operation = 7;
  // The level was lowered to 5 for the zero case, so it goes back to 20, where the copied curve
  // gives 3. That 3 is the whole result; multiplying would give 30.
  creature.level = 20;
  EXPECT_FLOAT_EQ(ctrl.ApplyCreatureAttributeFunction("Replace", 10.0f, &creature), 3.0f);
}

TEST_F(GameFunctionTest, AreaLevelRoundsAndAddsTheHero) {
  BalanceCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  world.monsterLevelMin = 3;
  world.monsterLevelMax = 6;
  // The level is the minimum plus the rounded share of the range: 3 + 0.5 * 3 has its 1.5 rounded
  // to 2, giving 5.
  EXPECT_EQ(ctrl.GetAreaLevel(0.5f), 5);
  EXPECT_EQ(ctrl.GetAreaLevel(0.0f), 3);
  EXPECT_EQ(ctrl.GetAreaLevel(1.0f), 6);
  world.monsterLevelMin = 6;
  world.monsterLevelMax = 3;
  EXPECT_EQ(ctrl.GetAreaLevel(0.5f), 4);  // -1.5 rounds away from zero to -2
  // The lowest int has to be written as a difference, because 2147483648 does not fit an int
  // before the minus sign applies. The range between these two bounds is wider than an int can
  // hold.
  world.monsterLevelMin = -2147483647 - 1;
  world.monsterLevelMax = 2147483647;
  EXPECT_EQ(ctrl.GetAreaLevel(1.0f), 2147483647);  // no overflow
  world.monsterLevelMin = 6;
  world.monsterLevelMax = 3;

  {
    CreatureObj hero;
    hero.level = 4;
    ctrl.SetMainCharacter(&hero);
    // Binding a hero changes nothing by itself. Only once the world's flag is set does the hero's
    // level 4 come on top of the area's 4.
    EXPECT_EQ(ctrl.GetAreaLevel(0.5f), 4);
    world.addHeroLevelToMonsterLevel = true;
    EXPECT_EQ(ctrl.GetAreaLevel(0.5f), 8);
  }
  // Without a hero (the one bound is gone) nothing is added.
  EXPECT_EQ(ctrl.GetAreaLevel(0.5f), 4);
}

TEST_F(GameFunctionTest, DemoFunctionsLoad) {
  UseDemoFile("cfg/functions.cfg");
  BalanceCtrl ctrl;
  for (const char* name : {"HealthByLevel", "DamageByMight", "GoldByMonsterLevel", "HardMultiplayerHealth"})
    EXPECT_NE(ctrl.TransformByFunction(name), nullptr) << name;
  // Catches a demo entry without a name or with one used twice, since either would leave a
  // warning.
  EXPECT_EQ(Log().find("Warning"), std::string::npos) << Log();
}

}  // namespace
