// The engine's script functions as scripts call them: their argument counts and types, the
// reports of bad calls and of ids that name nothing, and what each does to the world: the log
// line of "LogToFile", the digit count, the use of objects, health and use-state reads, and
// the path an element is given to walk (its walk itself is the movement update's).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RecordingSoundDevice.h"
#include "ScriptFunctionsFixture.h"
#include "ScriptWorldTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/data/ShaderTable.h"
#include "game/scriptapi/ScriptHostBinding.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/Projectile.h"

namespace {

// Each test runs short script texts through the fixture's Run and checks what comes back: the
// returned ScriptArgument, the fields of the objects added to the world, the captured log and the
// list of relayed calls. Objects are added first, because their ids are pasted into the script
// text as numbers. The log, the relay list and the world's event queue carry over from one Run to
// the next, so a check that depends on one of them clears it first or counts what earlier calls
// left. The digit count for Floats is a global, which the tests that depend on it set themselves.
TEST_F(ScriptFunctionsTest, LogToFileWritesEveryArgumentAfterScriptColon) {
  struct Case {
    const char* code;
    const char* line;
  } cases[] = {
      {"LogToFile('a', 1, 2.5);", "Script:a12.50"},
      {"LogToFile(7);", "Script:7"},
      {"LogToFile(-3, ' and ', 0.126);", "Script:-3 and 0.13"},
      // The script's own text is never taken as a format.
      {"LogToFile('%s%n%i');", "Script:%s%n%i"},
      // A void value (the result of a function without one) adds nothing.
      {"LogToFile('<', LogToFile('inner'), '>');", "Script:<>"},
      {"SetNumberOfDigits(4); LogToFile(2.5);", "Script:2.5000"},
      {"SetNumberOfDigits(0); LogToFile(1.25);", "Script:1"},
      // Digit counts outside 0 to 20 format as their nearest bound.
      {"SetNumberOfDigits(-5); LogToFile(1.25);", "Script:1"},
      {"SetNumberOfDigits(1000); LogToFile(0.5);", "Script:0.50000000000000000000"},
  };
  for (const Case& c : cases) {
    ResetLog();
    // Some cases change the global count, so each starts from 2 again and does not depend on the
    // order of the table. With 2 digits, 2.5 is written as 2.50 and 0.126 rounds to 0.13.
    g_ScriptNumberOfDigits = 2;
    Run(c.code);
    const std::vector<std::string> lines = ScriptLines();
    ASSERT_FALSE(lines.empty()) << c.code << "\n" << Log();
    // Only the last line is compared, since a nested call logs first: the case with 'inner' writes
    // "Script:inner" while its arguments are worked out, then "Script:<>".
    EXPECT_EQ(lines.back(), c.line) << c.code;
  }
  // The digit count stays set for later texts and messages.
  g_ScriptNumberOfDigits = 2;
  // Setting and logging happen in two separate scripts, which shows that the count outlives the
  // script that set it: 1.0 then comes out as 1.000.
  Run("SetNumberOfDigits(3);");
  EXPECT_EQ(g_ScriptNumberOfDigits, 3);
  ResetLog();
  Run("LogToFile(1.0);");
  EXPECT_EQ(ScriptLines(), std::vector<std::string>{"Script:1.000"});
}

// A refused call must leave three traces: the report with the function's name, no "Script:" line,
// and an unchanged digit count.
TEST_F(ScriptFunctionsTest, LogToFileAndSetNumberOfDigitsRefuseBadCounts) {
  for (const char* code : {"LogToFile();", "SetNumberOfDigits();", "SetNumberOfDigits(1, 2);"}) {
    ResetLog();
    g_ScriptNumberOfDigits = 2;
    Run(code);
    // The name is the text before the first bracket, so "SetNumberOfDigits(1, 2);" looks for a
    // report about SetNumberOfDigits.
    const std::string name = std::string(code).substr(0, std::string(code).find('('));
    EXPECT_TRUE(LogHas("Invalid arguments in function " + name)) << code << "\n" << Log();
    EXPECT_TRUE(ScriptLines().empty()) << code;
    EXPECT_EQ(g_ScriptNumberOfDigits, 2) << code;
  }
  // Only an accepted digit count is relayed, with no element and both flags.
  ctrl->relayed.clear();
  // The first call is refused and the second still runs, so a bad argument count does not end the
  // script. A relay entry reads name/argument count/element id/flag/flag, with -1 where no element
  // is meant.
  Run("SetNumberOfDigits(1, 2); SetNumberOfDigits(5);");
  EXPECT_EQ(ctrl->relayed, std::vector<std::string>{"SetNumberOfDigits/1/-1/1/1"});
}

// "Speak" plays its file on the world's speech channel with the language folder put in; a
// second argument has to be a number, and a first that is no text plays nothing.
TEST_F(ScriptFunctionsTest, SpeakPlaysTheLineOnTheWorldsSpeechChannel) {
  RecordingSoundDevice device;
  InstallRecordingSoundDevice installed{device};
  // The folder carries its own closing backslash, because it takes the place of "LANG\" in the
  // file name. The match depends on case: the leading "lang" stays, and the device gets
  // lang\en\speech\elder_well.ogg.
  world->languageDir = "en\\";
  // The backslashes are escaped twice, once for C++ and once for the script language, so four here
  // become one in the file name.
  Run("Speak('lang\\\\LANG\\\\speech\\\\elder_well.ogg');");
  ASSERT_EQ(device.plays.size(), 1u);
  EXPECT_EQ(device.plays[0].name, WorldCtrl::kSpeechChannel);
  EXPECT_EQ(device.loads, std::vector<std::string>{"__speechwav__|lang\\en\\speech\\elder_well.ogg|4"});
  Run("Speak('lang\\\\LANG\\\\speech\\\\elder_again.ogg', 2);");
  EXPECT_EQ(device.plays.size(), 2u);
  EXPECT_EQ(device.stopped, std::vector<int>{1});  // the line before gives way
  for (const char* code : {"Speak();", "Speak(3);", "Speak('a.ogg', 'loud');"}) {
    ResetLog();
    Run(code);
    EXPECT_TRUE(LogHas("argument must be")) << code << "\n" << Log();
  }
  // Still two plays: none of the three bad calls reached the device, not even the last one, whose
  // file name is a proper text.
  EXPECT_EQ(device.plays.size(), 2u);
}

TEST_F(ScriptFunctionsTest, LogToFileBoundsAVeryLongText) {
  // 6,000 characters: the text stops at its limit and the log line at the log's own; nothing
  // is written past either.
  ResetLog();
  // The first loop logs 600 empty texts, and the second builds t from 600 copies of the ten
  // letters. The last call passes t twice, so 12,000 characters are asked for in one line.
  Run("string s = 'abcdefghij'; int i = 0; while (i < 600) { LogToFile('');  i = i + 1; }"
      "string t = ''; i = 0; while (i < 600) { t = t + s; i = i + 1; } LogToFile(t, t);");
  const std::vector<std::string> lines = ScriptLines();
  // 600 empty lines and the long one: the long text is cut, but neither dropped nor split over
  // several lines.
  ASSERT_EQ(lines.size(), 601u);
  EXPECT_EQ(lines[0], "Script:");
  // Searching backwards from position 0 can only match at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(lines.back().rfind("Script:abcdefghijabcdefghij", 0), 0u);
  EXPECT_LT(lines.back().size(), 1024u);
}

// The result is a Float for a creature and void, not 0, for anything else, so a script can't
// mistake a barrel for a creature without health.
TEST_F(ScriptFunctionsTest, GetHealthReadsACreaturesHealthAndWarnsForOthers) {
  auto* rat = Add(new CreatureObj());
  rat->health = 17.5f;
  auto* barrel = Add(new ItemObj());
  const std::string r = std::to_string(rat->objectId), b = std::to_string(barrel->objectId);
  ScriptArgument health = Run("return GetHealth(" + r + ");");
  EXPECT_EQ(health.type, kScriptFloat);
  EXPECT_DOUBLE_EQ(health.floatValue, 17.5);
  // The id read as an Int: a Float is truncated.
  EXPECT_DOUBLE_EQ(Run("return GetHealth(" + r + ".9);").floatValue, 17.5);
  ResetLog();
  EXPECT_EQ(Run("return GetHealth(" + b + ");").type, kScriptVoid);
  EXPECT_TRUE(LogHas("Warning:GameCtrl: Can not get health points of none creature")) << Log();
  // Arguments past the id are not read.
  EXPECT_DOUBLE_EQ(Run("return GetHealth(" + r + ", 2);").floatValue, 17.5);
  // A missing id and an id that names nothing are told apart in the log: the first is a bad call,
  // the second a bad object.
  ExpectRefused({{"GetHealth();", "Invalid arguments in function GetHealth"},
                 {"GetHealth(999);", "Invalid object: 999"}});
}

TEST_F(ScriptFunctionsTest, GetUseStateTellsWhetherAnObjectIsOpenOrClosed) {
  auto* chest = Add(new ItemObj());
  auto* rat = Add(new CreatureObj());
  const std::string c = std::to_string(chest->objectId);
  // The use state follows the direction of the object's animation: direction 1 reads as 1, and
  // SetUseState with 0 turns it back to 0.
  chest->SetAniDirection(1, true);
  EXPECT_EQ(Run("return GetUseState(" + c + ");").GetInt(), 1);
  Run("SetUseState(" + c + ", 0);");
  EXPECT_EQ(Run("return GetUseState(" + c + ");").GetInt(), 0);
  ResetLog();
  EXPECT_EQ(Run("return GetUseState(" + std::to_string(rat->objectId) + ");").type, kScriptVoid);
  EXPECT_TRUE(LogHas("Can not GetUseState() on none-object")) << Log();
  // Unlike GetHealth, this function takes exactly one argument, so a second one is refused instead
  // of passed over.
  ExpectRefused({{"GetUseState();", "Invalid arguments in function GetUseState"},
                 {"GetUseState(1, 0);", "Invalid arguments in function GetUseState"},
                 {"GetUseState(999);", "Invalid object: 999"}});
}

TEST_F(ScriptFunctionsTest, SetUseStateSetsSceneObjectsAndIsRelayed) {
  auto* chest = Add(new ItemObj());
  auto* rat = Add(new CreatureObj());
  auto* trap = Add(new EventObj());
  const std::string c = std::to_string(chest->objectId), r = std::to_string(rat->objectId);
  chest->SetAniDirection(1, true);
  // No result; the effect, then the relay with the element and the flags 1, 1.
  EXPECT_EQ(Run("return SetUseState(" + c + ", 0);").type, kScriptVoid);
  EXPECT_EQ(Run("return GetUseState(" + c + ");").GetInt(), 0);
  // A creature is reported and then set all the same; another kind only reported.
  ResetLog();
  Run("SetUseState(" + r + ", 1);");
  EXPECT_TRUE(LogHas("Can not SetUseState() on none-object")) << Log();
  Run("SetUseState(" + std::to_string(trap->objectId) + ", 1);");
  // Two entries for three objects: the creature's call is relayed although it was reported, the
  // event object's is not. The GetUseState call in between adds none either, as it only reads.
  EXPECT_EQ(ctrl->relayed, (std::vector<std::string>{"SetUseState/2/" + c + "/1/1", "SetUseState/2/" + r + "/1/1"}));
  ExpectRefused({{"SetUseState(1);", "Invalid arguments in function SetUseState"}});
}

TEST_F(ScriptFunctionsTest, SetObjectAniTakesOneThreeOrFourArgumentsAndIsRelayed) {
  auto* chest = Add(new ItemObj());
  auto* rat = Add(new CreatureObj());
  const std::string c = std::to_string(chest->objectId);
  chest->animSpeed = -2.0f;
  // The frames may come in either order and are stored with the lower one first, so 10, 2 gives
  // start 2 and end 10. The speed of -2 turns positive and the animation begins at the start
  // frame, hence the time of 2.
  Run("SetObjectAni(" + c + ", 10, 2);");
  EXPECT_FLOAT_EQ(chest->startFrame, 2.0f);
  EXPECT_FLOAT_EQ(chest->endFrame, 10.0f);
  EXPECT_FLOAT_EQ(chest->animSpeed, 2.0f);
  EXPECT_NEAR(chest->GetAniTime(), 2.0f, 1e-4f);
  // The fourth argument is an offset from the start frame, not a frame of its own: 4 + 1.5 = 5.5.
  Run("SetObjectAni(" + c + ", 4, 8, 1.5);");
  EXPECT_NEAR(chest->GetAniTime(), 5.5f, 1e-4f);
  // The id alone changes nothing but is relayed.
  Run("SetObjectAni(" + c + ");");
  EXPECT_FLOAT_EQ(chest->startFrame, 4.0f);
  ResetLog();
  Run("SetObjectAni(" + std::to_string(rat->objectId) + ", 1, 2);");
  EXPECT_TRUE(LogHas("Can not SetObjectAnimation() on none-object")) << Log();
  // Three calls on the chest and the one on the creature, which was reported but relayed all the
  // same. The first flag is 0 here, where the other relays checked in these tests have 1.
  EXPECT_EQ(ctrl->relayed.size(), 4u);
  EXPECT_EQ(ctrl->relayed[0], "SetObjectAni/3/" + c + "/0/1");
  // Two arguments are a start without an end, the one count between one and four that is refused.
  // The longer name is not known to scripts at all, so it fails as an unknown function.
  const std::string twoArguments = "SetObjectAni(" + c + ", 1);", oldName = "SetObjectAnimation(" + c + ", 1, 2, 3);";
  ExpectRefused({{twoArguments.c_str(), "Invalid arguments in function SetObjectAni"},
                 {oldName.c_str(), "Unknown function 'SetObjectAnimation'"}});
}

TEST_F(ScriptFunctionsTest, SetDieCycleChoosesOneOfTheFourDeathCycles) {
  auto* rat = Add(new CreatureObj());
  auto* chest = Add(new ItemObj());
  const std::string r = std::to_string(rat->objectId);
  // Scripts count the cycles from 1 and the field from 0, so the value is lowered by one and then
  // held within 0 to 3: 2 gives 1, 4 gives 3, 0 would give -1 and becomes 0, and 9 would give 8
  // and becomes 3.
  for (const auto& [value, index] : std::vector<std::pair<int, int>>{{0, 0}, {2, 1}, {4, 3}, {9, 3}}) {
    Run("SetDieCycle(" + r + ", " + std::to_string(value) + ");");
    EXPECT_EQ(rat->dieCycleIndex, index) << value;
  }
  ResetLog();
  Run("SetDieCycle(" + std::to_string(chest->objectId) + ", 2);");  // not a creature: nothing
  EXPECT_FALSE(LogHas("SetDieCycle")) << Log();
  const std::string oneArgument = "SetDieCycle(" + r + ");";
  ExpectRefused({{oneArgument.c_str(), "Invalid arguments in function SetDieCycle"}});
}

TEST_F(ScriptFunctionsTest, SaveGameSavesAndIsRelayed) {
  EXPECT_EQ(Run("return SaveGame(3);").GetInt(), 1);
  EXPECT_EQ(Run("return SaveGame(4, 'ignored');").GetInt(), 0);
  EXPECT_EQ(ctrl->saves, (std::vector<int>{3, 4}));
  // The save answered with 0 is relayed just like the one answered with 1. The extra argument
  // counts in the relay (2) though the save itself is only given its number.
  EXPECT_EQ(ctrl->relayed, (std::vector<std::string>{"SaveGame/1/-1/1/1", "SaveGame/2/-1/1/1"}));
}

TEST_F(ScriptFunctionsTest, UseQueuesTheUseOfObjectsAndEventsOnly) {
  auto* hero = Add(new CreatureObj());
  hero->party = 1;
  auto* chest = Add(new ItemObj());
  auto* trap = Add(new EventObj());
  auto* friendly = Add(new CreatureObj());
  friendly->party = 1;
  auto* hostile = Add(new CreatureObj());
  hostile->party = -4;  // hostile to everyone
  auto* dead = Add(new CreatureObj());
  dead->party = 1;
  dead->dead = 1;
  auto* dart = Add(new Projectile());
  const int user = hero->objectId;
  // Whether a use is queued depends on the kind of target alone here: a creature is passed over
  // whether it is friendly, hostile or dead, and so is a projectile.
  struct Case {
    WorldElem* target;
    bool queued;
  } cases[] = {
      {chest, true}, {trap, true}, {friendly, false}, {hostile, false}, {dead, false}, {dart, false},
  };
  for (const Case& c : cases) {
    // Queued uses stay until the event queue is walked or cleared, so without this a queued chest
    // would still be there when the creatures are tried.
    world->ClearWorldEvents();
    Run("Use(" + std::to_string(user) + ", " + std::to_string(c.target->objectId) + ");");
    // A queued use holds the target's id, the target's type and the user's id, in that order. A
    // target that can't be used leaves no event at all.
    const std::vector<std::vector<int>> expected =
        c.queued ? std::vector<std::vector<int>>{{c.target->objectId, c.target->GetType(), user}}
                 : std::vector<std::vector<int>>{};
    EXPECT_EQ(QueuedUses(), expected) << "target kind " << c.target->GetType();
  }
  world->ClearWorldEvents();
  // Both ids are looked up before anything is queued: an unknown user and an unknown target are
  // each reported, and the queue stays empty.
  ExpectRefused({{"Use(1);", "Invalid arguments in function Use"},
                 {"Use(1, 2, 3);", "Invalid arguments in function Use"},
                 {"Use(999, 1);", "Invalid object: 999"},
                 {"Use(1, 999);", "Invalid object: 999"}});
  EXPECT_TRUE(QueuedUses().empty());
}

TEST_F(ScriptFunctionsTest, AUsedObjectRunsItsUseScriptWithTheUserInTheNextWorldUpdate) {
  auto* hero = Add(new CreatureObj());
  auto* chest = Add(new ItemObj());
  // In a use script obj[0] is the used object and obj[1] the one who uses it. The two are stored
  // in swapped slots, so a mix-up of the ids would show.
  chest->onUse = "iTmp[3] = obj[1]; iTmp[4] = obj[0];";
  Run("Use(" + std::to_string(hero->objectId) + ", " + std::to_string(chest->objectId) + ");");
  ScriptVariablesGame& vars = ctrl->GetScriptVariables();
  EXPECT_EQ(vars.iTmp[3], 0);  // not before the event walk
  world->ProcessWorldEventQueue();
  EXPECT_EQ(vars.iTmp[3], hero->objectId);
  EXPECT_EQ(vars.iTmp[4], chest->objectId);
  EXPECT_TRUE(QueuedUses().empty());
}

TEST_F(ScriptFunctionsTest, SetMovePathGivesTheElementItsPointsOrNone) {
  auto* cart = Add(new WorldElem());
  const std::string id = std::to_string(cart->objectId);
  // A reference to the element's own path, so each check below sees what the latest script left
  // there.
  BezierSpline<Vec2>& path = cart->movePath;
  // After the id come groups of three: time, x and y. Seven arguments therefore make two points,
  // (10, 20) at time 0 and (30, 40) at time 2.5.
  Run("SetMovePath(" + id + ", 0, 10, 20, 2.5, 30, 40);");
  ASSERT_EQ(path.GetKeyCount(), 2);
  EXPECT_FLOAT_EQ(path.GetKey(1).time, 2.5f);
  EXPECT_FLOAT_EQ(path.GetKey(1).value.x, 30.0f);
  EXPECT_FLOAT_EQ(path.GetKey(1).value.y, 40.0f);
  EXPECT_FLOAT_EQ(path.GetKey(0).outTangent.x, 0.0f);
  // A count that is not the id and whole points leaves the path as it is.
  ResetLog();
  // Six arguments are the id and five numbers, one short of two points. The call is refused whole,
  // so even its complete first point is not taken.
  Run("SetMovePath(" + id + ", 0, 10, 20, 2.5, 30);");
  EXPECT_TRUE(LogHas("Invalid arguments in function SetMovePath"));
  EXPECT_EQ(path.GetKeyCount(), 2);
  // The id alone is a valid count with no points in it, and it empties the path.
  Run("SetMovePath(" + id + ");");
  EXPECT_EQ(path.GetKeyCount(), 0);
  ResetLog();
  Run("SetMovePath(999, 0, 1, 2);");
  EXPECT_TRUE(LogHas("Invalid object: 999"));
}

TEST_F(ScriptFunctionsTest, PathSettersTakeExactlyTheirArguments) {
  auto* cart = Add(new WorldElem());
  const std::string id = std::to_string(cart->objectId);
  Run("SetPathMoveSpd(" + id + ", -0.5); SetPathLoop(" + id + ", 2, 12.5); SetPathOrigin(" + id +
      ", 3, 4); SetPathTime(" + id + ", 1.5); SetPathInterpolation(" + id + ", 1); SetRotateWithPath(" + id +
      ", 0);");
  EXPECT_FLOAT_EQ(cart->pathMoveSpd, -0.5f);
  EXPECT_TRUE(cart->movePath.loop);
  EXPECT_FLOAT_EQ(cart->movePath.loopEnd, 12.5f);
  EXPECT_FLOAT_EQ(cart->pathOrigin.x, 3.0f);
  EXPECT_FLOAT_EQ(cart->pathOrigin.y, 4.0f);
  EXPECT_FLOAT_EQ(cart->pathStartTime, 1.5f);
  EXPECT_EQ(cart->movePath.interpolation, 0);  // stored as the key stores it, less one
  EXPECT_EQ(cart->rotateWithPath, 0);
  // The loop switch and the rotation are kept as yes or no, so 7 is stored as 1. The lowest Int
  // checks the step of less one at its edge, where it wraps round to 2147483647.
  Run("SetPathLoop(" + id + ", 0, 3); SetRotateWithPath(" + id + ", 7); SetPathInterpolation(" + id +
      ", -2147483648);");
  EXPECT_FALSE(cart->movePath.loop);
  EXPECT_EQ(cart->rotateWithPath, 1);
  EXPECT_EQ(cart->movePath.interpolation, 2147483647);
  const std::vector<RefusedCall> refused = {
      {"SetPathMoveSpd(1);", "Invalid arguments in function SetPathMoveSpd"},
      {"SetPathMoveSpd(1, 2, 3);", "Invalid arguments in function SetPathMoveSpd"},
      {"SetPathLoop(1, 1);", "Invalid arguments in function SetPathLoop"},
      {"SetPathOrigin(1, 2);", "Invalid arguments in function SetPathOrigin"},
      {"SetPathGotoTime(1);", "Invalid arguments in function SetPathGotoTime"},
      {"SetPathTime(1, 2, 3);", "Invalid arguments in function SetPathTime"},
      {"SetPathInterpolation(1);", "Invalid arguments in function SetPathInterpolation"},
      {"SetRotateWithPath(1, 2, 3);", "Invalid arguments in function SetRotateWithPath"},
      {"SetPathTime(999, 1);", "Invalid object: 999"},
  };
  ExpectRefused(refused);
  // The values set by the first script have to survive all the refused calls.
  EXPECT_FLOAT_EQ(cart->pathMoveSpd, -0.5f);
  EXPECT_FLOAT_EQ(cart->pathStartTime, 1.5f);
}

TEST_F(ScriptFunctionsTest, SetPathGotoTimeSetsOutTowardsTheGoal) {
  auto* cart = Add(new WorldElem());
  const std::string id = std::to_string(cart->objectId);
  // On a loop the shorter way round decides the direction. From 9 to 1 with the end at 10 it is 2
  // forwards and 8 back, so the speed is 1; from 1 to 9 it is the reverse, so -1. A goal past the
  // end is first brought into the loop: 13 becomes 3.
  struct Case {
    const char* what;
    float time, speed, loopEnd;  // loopEnd 0: no loop
    float goal;
    float speedAfter, gotoAfter;
    uint8_t moving;
  } cases[] = {
      {"at the goal already", 3.0f, 0.0f, 0.0f, 3.0f, 0.0f, 3.0f, 0},
      {"a moving element keeps its speed", 1.0f, -0.5f, 0.0f, 4.0f, -0.5f, 4.0f, 1},
      {"forwards to a later time", 1.0f, 0.0f, 0.0f, 4.0f, 1.0f, 4.0f, 1},
      {"backwards to an earlier time", 5.0f, 0.0f, 0.0f, 4.0f, -1.0f, 4.0f, 1},
      {"across the end of a loop", 9.0f, 0.0f, 10.0f, 1.0f, 1.0f, 1.0f, 1},
      {"back across the start of a loop", 1.0f, 0.0f, 10.0f, 9.0f, -1.0f, 9.0f, 1},
      {"forwards within a loop", 1.0f, 0.0f, 10.0f, 3.0f, 1.0f, 3.0f, 1},
      {"a goal beyond the loop's end", 1.0f, 0.0f, 10.0f, 13.0f, 1.0f, 3.0f, 1},
  };
  for (const Case& c : cases) {
    cart->pathStartTime = c.time;
    cart->pathMoveSpd = c.speed;
    // Cleared for each case, so a 1 left by the case before can't pass for a new departure.
    cart->pathGoto = 0;
    cart->movePath.loop = c.loopEnd != 0.0f;
    cart->movePath.loopEnd = c.loopEnd;
    Run("SetPathGotoTime(" + id + ", " + std::to_string(c.goal) + ");");
    EXPECT_FLOAT_EQ(cart->pathMoveSpd, c.speedAfter) << c.what;
    EXPECT_FLOAT_EQ(cart->pathGotoTime, c.gotoAfter) << c.what;
    EXPECT_EQ(cart->pathGoto, c.moving) << c.what;
  }
}

}  // namespace

namespace {

TEST_F(ScriptFunctionsTest, PostRenderEffectsAreSwitchedByShaderNameAndRelayed) {
  std::filesystem::create_directories("cfg");
  ctrl->NameShaders("#a\ndesc=\"pr_pause\"\nshader=\"pause.fx\"\n#b\ndesc=\"pr_glow\"\nshader=\"glow.fx\"\n");
  // The effects are counted by shader: three calls give two entries, and the pause effect,
  // switched on twice, has the count 2.
  Run("EnablePostRenderEffect('pr_pause'); EnablePostRenderEffect('pr_glow'); EnablePostRenderEffect('pr_pause');");
  ASSERT_EQ(world->postRenderEffects.size(), 2u);
  EXPECT_EQ(world->postRenderEffects[0].count, 2);
  EXPECT_EQ(world->postRenderEffects[0].shader, ctrl->FindShader("pr_pause"));
  // Switching off lowers the count, and an entry goes when it reaches 0: glow disappears and pause
  // stays with 1. The unknown name adds no entry, yet its call is relayed like the others.
  Run("DisablePostRenderEffect('pr_pause'); DisablePostRenderEffect('pr_glow'); EnablePostRenderEffect('none');");
  ASSERT_EQ(world->postRenderEffects.size(), 1u);
  EXPECT_EQ(world->postRenderEffects[0].count, 1);
  EXPECT_EQ(ctrl->relayed, (std::vector<std::string>{
                               "EnablePostRenderEffect/1/-1/1/1", "EnablePostRenderEffect/1/-1/1/1",
                               "EnablePostRenderEffect/1/-1/1/1", "DisablePostRenderEffect/1/-1/1/1",
                               "DisablePostRenderEffect/1/-1/1/1", "EnablePostRenderEffect/1/-1/1/1"}));
  ExpectRefused({{"EnablePostRenderEffect();", "Invalid arguments in function EnablePostRenderEffect"},
                 {"EnablePostRenderEffect(3);", "Invalid arguments in function EnablePostRenderEffect"},
                 {"DisablePostRenderEffect('pr_pause', 1);", "Invalid arguments in function DisablePostRenderEffect"}});
  EXPECT_EQ(world->postRenderEffects.size(), 1u);
  // The shader table is a single shared instance, so it is torn down here and not left to the
  // tests that follow.
  ShaderTable::Instance().Destroy();
}

}  // namespace
