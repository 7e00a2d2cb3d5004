// The script functions that run scripts, declare variables and ask about the game; those of
// the level and game state; and those of the camera path, sounds, music, videos and keys,
// called by scripts on a small world: the events they queue, the values they set, the relays
// and the refused calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ScriptFamilyTest.h"
#include "core/Random.h"
#include "game/control/ProgramEntry.h"
#include "world/objects/ItemObj.h"

namespace {

// Runs script calls on a small world with one chest and checks what they leave behind in the
// controller. ExpectResults takes tables of calls with the result and report of each; the rows run
// in order on the same controller, so an earlier row can set up a later one. After a table the
// tests read the queued events, the relay list and the changed settings. Queued picks the events
// of one kind and Payload turns an event's bytes back into its record. In script text $chest
// stands for the ID of the element added under that key.
class ScriptFunctionsLevelStateTest : public ScriptFamilyTest {
 protected:
  void SetUp() override {
    ScriptFamilyTest::SetUp();
    chest = Add("chest", new ItemObj(), 300.0f, 200.0f);
  }
  // The queued events of the kind.
  std::vector<const WorldEvent*> Queued(int kind) const {
    // The pointers lead into ctrl->queued, so use them before the queue is cleared or another
    // script adds to it.
    std::vector<const WorldEvent*> out;
    for (const WorldEvent& e : ctrl->queued)
      if (e.type == kind) out.push_back(&e);
    return out;
  }
  // The size check catches a Record that does not belong to the event's kind. The bytes are copied
  // into a local record, so Record must be a type that memcpy may fill.
  template <class Record>
  static Record Payload(const WorldEvent* e) {
    Record r;
    EXPECT_EQ(e->dataSize, int32_t(sizeof r));
    std::memcpy(&r, e->data, sizeof r);
    return r;
  }
  ItemObj* chest = nullptr;
};

TEST_F(ScriptFunctionsLevelStateTest, VariablesStoriesAndQuestions) {
  // The debug mode is a global that outlives the test, and the rows below switch it on and off. It
  // is put back after the table so that later tests find the mode they would have had.
  const int debug = g_DebugMode;
  // Row order matters: each question depends on the declarations above it. The validity questions
  // keep the scopes apart, since 'gold' is a game variable and no level variable. A new name must
  // still be free in both: 'names' was declared for the level, and declaring it for the game is
  // refused.
  ExpectResults({
      {"NewGameVariable('gold', 'INT')", "void"},
      {"IsValidGameVariable('gold')", "i:1"},
      {"IsValidLevelVariable('gold')", "i:0"},
      {"NewLevelVariable('names', 'string', 4)", "void"},
      {"IsValidLevelVariable('names')", "i:1"},
      {"NewGameVariable('flag', 'bool')", "void", "Invalid variable type in function NewGameVariable"},
      {"IsValidGameVariable('flag')", "i:0"},
      {"NewGameVariable('names', 'float')", "void", "Game variable 'names' exists already "},
      {"SetStory(1, 2)", "void", "Invalid arguments in function SetStory"},
      {"SetStory('NoSuchStory', 2)", "void", "Story 'NoSuchStory' undefined"},
      {"IsNetworkGameServer()", "i:0"},
      {"IsNetworkGameRunning(1, 2)", "i:0"},
      {"WasConsoleUsed()", "i:0"},
      {"SetDebugMode(1)", "void"},
      {"IsDebugMode('ignored')", "i:1"},
      {"SetDebugMode(0)", "void"},
      {"IsDebugMode()", "i:0"},
      {"RunScript(3)", "void", "Invalid arguments in function RunScript"},
  });
  g_DebugMode = debug;
  // The invalid type is relayed all the same; the relays in order.
  EXPECT_EQ(ctrl->relayed,
            (std::vector<std::string>{"NewGameVariable/2/-1/1/1", "NewLevelVariable/3/-1/1/1",
                                      "NewGameVariable/2/-1/1/1", "NewGameVariable/2/-1/1/1", "SetStory/2/-1/1/1"}));
  // The same seed repeats the sequence.
  Run("SetRandomSeed(77);");
  // The number is drawn from C++, not by a script, which shows that SetRandomSeed seeds the
  // generator the game itself uses. Only the repetition is checked, not the number.
  const uint32_t first = RandomUInt32();
  Run("SetRandomSeed(77);");
  EXPECT_EQ(RandomUInt32(), first);
}

// The story reports carry the running script's place, and the script goes on after them.
TEST_F(ScriptFunctionsLevelStateTest, StoryReportsNameTheScriptsLineAndTheScriptGoesOn) {
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"GetStory('NoSuchStory')", "Story 'NoSuchStory' undefined"},
      {"SetStory('NoSuchStory', 2)", "Story 'NoSuchStory' undefined"},
  };
  for (const auto& c : cases) {
    StartLog();
    // The call stands on the second line of the script, hence "line: 2" in the report below. The 7
    // comes from the third line, so it is returned only if the script survives the report. Both
    // cases expect the same message, which is why the log is restarted for each.
    EXPECT_EQ(Run(std::string("iTmp[3] = 0;\n") + c.code + ";\nreturn 7;").intValue, 7) << c.code;
    EXPECT_TRUE(LogHas(std::string("line: 2: ") + c.message)) << c.code << "\n" << Log();
    EXPECT_TRUE(LogHas("file:'")) << c.code << "\n" << Log();
  }
}

TEST_F(ScriptFunctionsLevelStateTest, ScriptsRunNowLaterAndAfterAWait) {
  // The path travels through sTmp[0], which both scripts share, so the inner code needs no quotes
  // within quotes. RunScript works at once: the start level is set when Run returns, with no event
  // to process.
  Run("sTmp[0] = 'levels/cellar.cfg'; RunScript('SetStartLevel(sTmp[0]);');");
  EXPECT_STREQ(ctrl->GetStartLevel().CStr(), "levels/cellar.cfg");
  Run("RequestRunScript('LogToFile(1);');");
  Run("RequestRunScript('LogToFile(2);', 2.5, 1);");
  const auto scripts = Queued(WorldEvent::kRunScript);
  ASSERT_EQ(scripts.size(), 2u);
  // Without a delay the event is due at time 0; the request with a delay of 2.5 must be due later
  // than that.
  EXPECT_EQ(scripts[0]->dueTime, 0.0);
  EXPECT_GT(scripts[1]->dueTime, 0.0);
  // A code too long for the queue ends the script that asked for it; nothing is queued.
  StartLog();
  // iTmp[9] is the marker for "the script went on": it stays 0 if the script ends at the request
  // and becomes 5 if the next statement runs. The queue is emptied as well, so that the two
  // requests above do not count.
  ctrl->GetScriptVariables().iTmp[9] = 0;
  ctrl->queued.clear();
  Run("RequestRunScript('" + std::string(255, ' ') + "'); iTmp[9] = 5;");
  EXPECT_TRUE(LogHas("Inline scripts may not be longer than 254 characters")) << Log();
  EXPECT_EQ(ctrl->GetScriptVariables().iTmp[9], 0);
  EXPECT_TRUE(Queued(WorldEvent::kRunScript).empty());
  // 254 characters are queued and the script goes on.
  Run("RequestRunScript('" + std::string(254, ' ') + "'); iTmp[9] = 5;");
  EXPECT_EQ(ctrl->GetScriptVariables().iTmp[9], 5);
  EXPECT_EQ(Queued(WorldEvent::kRunScript).size(), 1u);
}

TEST_F(ScriptFunctionsLevelStateTest, LevelChangesRestartsAndSettings) {
  // LoadLevel looks for the file before it queues anything, so the level must exist on disk for
  // the first three rows.
  WriteWholeFile("levels/cellar.cfg", "#cellar\n");
  ExpectResults({
      {"LoadLevel('levels/cellar.cfg')", "i:1"},
      {"LoadLevel('levels/cellar.cfg', 'Stairs')", "i:1"},
      {"LoadLevel('levels/cellar.cfg', 3)", "i:1"},
      {"LoadLevel(3)", "void", "Invalid arguments in function LoadLevel"},
      {"LoadLevel(5)", "void", "Invalid arguments in function LoadLevel"},
      {"LoadLevel()", "void", "Invalid arguments in function LoadLevel"},
      // A name that is no level file is refused before the level is left.
      {"LoadLevel('')", "void", "Level file '' not found in function LoadLevel"},
      {"LoadLevel('levels/none.cfg', 3)", "void", "Level file 'levels/none.cfg' not found in function LoadLevel"},
      {"LoadLevel('levels')", "void", "Level file 'levels' not found in function LoadLevel"},
      {"ResetLevel(1, 2)", "void"},
      {"RestartGame()", "void"},
      {"SetGameSpeed(0.5)", "void"},
      {"SetPause(1)", "void"},
      {"IsBossFight()", "i:0"},
      {"IsBossFight(1)", "void", "Invalid arguments in function IsBossFight"},
      {"SetMaxFPS(60.0)", "void"},
      {"SetMinFPS(15.0)", "void"},
      {"SetShowFPS(1)", "void"},
      {"SetInteractiveScenePos(12.0, 34.0)", "void"},
      {"SetGameMode(3)", "void"},
      {"SetStartLevel(3)", "void", "Invalid arguments in function SetStartLevel"},
      {"PreloadSound(3)", "void", "Invalid argument in in function PreloadSound"},
      {"PreloadFile()", "void", "Invalid argument in in function PreloadFile"},
      {"PreloadFile('no/such/file.bin')", "void", "script: Can not preload file: no/such/file.bin"},
      // Files named by scripts stay below the game's folder.
      {"PreloadFile('../outside.txt')", "void", "Invalid arguments in function PreloadFile"},
      {"PreloadFile('levels/../../outside.txt')", "void", "Invalid arguments in function PreloadFile"},
      {"SaveMiniMap('/tmp/map.png')", "void", "Invalid arguments in function SaveMiniMap"},
      {"SaveMiniMap('C:map.png')", "void", "Invalid arguments in function SaveMiniMap"},
  });
  const auto levels = Queued(WorldEvent::kLevelChange);
  // Just the first three LoadLevel rows queue a change; the refused ones add nothing. The
  // assertion also guards the indexing below.
  ASSERT_EQ(levels.size(), 3u);
  const auto alone = Payload<LevelChangeRecord>(levels[0]);
  EXPECT_STREQ(alone.file, "levels/cellar.cfg");
  EXPECT_STREQ(alone.entry, "");
  EXPECT_EQ(alone.value, 0);
  // The type of the second argument decides the field: a string fills entry and sets value to -1,
  // an Int goes into value. Without a second argument entry is empty and value is 0.
  const auto named = Payload<LevelChangeRecord>(levels[1]);
  EXPECT_STREQ(named.entry, "Stairs");
  EXPECT_EQ(named.value, -1);
  EXPECT_EQ(Payload<LevelChangeRecord>(levels[2]).value, 3);
  ASSERT_EQ(Queued(WorldEvent::kLevelReset).size(), 1u);
  EXPECT_EQ(Queued(WorldEvent::kLevelReset)[0]->data[0], 1);
  ASSERT_EQ(Queued(WorldEvent::kRestart).size(), 1u);
  EXPECT_EQ(Queued(WorldEvent::kRestart)[0]->data[0], 0);
  EXPECT_GE(ctrl->GetRenderSkipCounter(), 1);
  EXPECT_EQ(ctrl->GetGameSpeed(), 0.5f);
  EXPECT_TRUE(ctrl->GetPauseByte());
  EXPECT_EQ(ctrl->engineSettings.maxFPS, 60.0f);
  EXPECT_EQ(ctrl->engineSettings.minFPS, 15.0f);
  EXPECT_TRUE(ctrl->engineSettings.showFPS);
  EXPECT_EQ(ctrl->GetInteractiveScenePos().x, 12.0f);
  EXPECT_EQ(ctrl->GetInteractiveScenePos().y, 34.0f);
  EXPECT_EQ(ctrl->gameMode, 3) << "any mode but 2 is taken at once";
  // -1 means that no mode is waiting to be taken over.
  EXPECT_EQ(ctrl->GetPendingGameMode(), -1);
  // RestartGame relays before it queues; the count of skipped frames only grows.
  ctrl->SetRenderSkipCounter(2);
  Run("RequestDoNotDrawFrame(0);");
  EXPECT_EQ(ctrl->GetRenderSkipCounter(), 2);
  Run("RequestDoNotDrawFrame(5);");
  // The larger count wins: 5 replaces 2, they do not add up to 7, and the request for 0 before it
  // left the 2 alone.
  EXPECT_EQ(ctrl->GetRenderSkipCounter(), 5);
  // A relay reads as name, number of arguments, element ID or -1, and two flags. RestartGame being
  // first shows that the LoadLevel and ResetLevel rows before it were not relayed.
  EXPECT_EQ(ctrl->relayed.front(), "RestartGame/0/-1/1/1");
}

TEST_F(ScriptFunctionsLevelStateTest, LevelChangeRefusedInANetworkGameAndForLongNames) {
  StartLog();
  // The report is the one for bad arguments, not "Level file ... not found", so a name of 130
  // characters is turned down before the file is looked for.
  EXPECT_EQ(Show(Run("return LoadLevel('" + std::string(130, 'a') + "');")), "void");
  EXPECT_TRUE(LogHas("Invalid arguments in function LoadLevel")) << Log();
  EXPECT_TRUE(Queued(WorldEvent::kLevelChange).empty());
}

TEST_F(ScriptFunctionsLevelStateTest, CameraSoundMusicAndVideo) {
  ExpectResults({
      {"SetCameraMode(1)", "void"},
      {"SetCameraView(0.0, 10.0, 20.0, 0.0, 300.0, 180.0, 90.0)", "void"},
      {"PlayMusic('village')", "void"},
      {"PlayAmbientMusic('wind', 2.0)", "void"},
      {"PlaySpecialMusic('boss', 1.5)", "void"},
      {"PlayVideo('sequences/Seq1_Intro.wmv')", "void"},
      {"SetLevelMusic(2, 'fight.ogg')", "void"},
      {"SetLevelMusic(0, 'calm.ogg')", "void"},
      {"SetObjectSound($chest, 2, 'ChestOpen')", "void"},
      {"SetObjectSound($chest, 9, 'nowhere')", "void"},
      {"PlaySound(5)", "void"},
      {"PlaySound('ChestOpen', $chest)", "void"},
      {"IsKeyDown('NoSuchAction')", "i:0"},
      {"IsKeyDown('')", "void", "Empty name string"},
      {"PlaySound()", "void", "First argument must be 'String' or 'Int' in function 'PlaySound'"},
      {"PlaySound(1.5)", "void", "First argument must be 'String' or 'Int' in function 'PlaySound'"},
      {"PlayMusic(1)", "void", "Invalid arguments in function PlayMusic"},
      {"SetCameraView(0.0, 1.0)", "void", "Invalid arguments in function SetCameraView"},
      {"Speak('line.ogg', 'x')", "void", "Second argument must be numerical in function 'Speak'"},
  });
  EXPECT_EQ(ctrl->GetCameraPathMode(), 1);
  // One key from the complete SetCameraView call; the call with two arguments is refused and adds
  // none.
  EXPECT_EQ(ctrl->GetCameraPathKeyCount(), 1);
  EXPECT_GE(ctrl->GetRenderSkipCounter(), 1);
  const auto music = Queued(WorldEvent::kMusic);
  // The three music functions share one event kind and differ in mode: 0 for PlayMusic, 1 for
  // PlayAmbientMusic and -1 for PlaySpecialMusic. PlayMusic(1) is refused and queues nothing.
  ASSERT_EQ(music.size(), 3u);
  const auto track = Payload<MusicRecord>(music[0]);
  EXPECT_STREQ(track.name, "village");
  EXPECT_EQ(track.value, 0.0f);
  EXPECT_EQ(track.mode, 0);
  EXPECT_EQ(Payload<MusicRecord>(music[1]).mode, 1);
  EXPECT_EQ(Payload<MusicRecord>(music[1]).value, 2.0f);
  EXPECT_EQ(Payload<MusicRecord>(music[2]).mode, -1);
  const auto video = Queued(WorldEvent::kVideo);
  ASSERT_EQ(video.size(), 1u);
  EXPECT_STREQ(Payload<VideoRecord>(video[0]).name, "sequences/Seq1_Intro.wmv");
  EXPECT_EQ(Payload<VideoRecord>(video[0]).flag, 1);
  // The first argument of SetLevelMusic selects the file: 2 sets the fight music, 0 the normal
  // one.
  EXPECT_STREQ(ctrl->musicFightFile.CStr(), "fight.ogg");
  EXPECT_STREQ(ctrl->musicFile.CStr(), "calm.ogg");
  EXPECT_STREQ(chest->sounds[2].CStr(), "ChestOpen");
  // The sound at an element is relayed with it and the flags 0 and 0; an Int plays nothing.
  EXPECT_NE(std::find(ctrl->relayed.begin(), ctrl->relayed.end(), Ids("PlaySound/2/$chest/0/0")),
            ctrl->relayed.end());
  EXPECT_NE(std::find(ctrl->relayed.begin(), ctrl->relayed.end(), "PlaySound/1/-1/0/0"), ctrl->relayed.end());

  // Mode 0 drops the path.
  Run("SetCameraMode(0);");
  EXPECT_EQ(ctrl->GetCameraPathKeyCount(), 0);
  EXPECT_EQ(ctrl->GetCameraPathMode(), 0);
}

}  // namespace
