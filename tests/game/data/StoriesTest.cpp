// The stories of cfg\stories.cfg: story variables, their named values and quest stages with
// their texts from the localisation database, and the changes of a story's value with their
// notices, autosave requests and development lines.
#include "game/data/Stories.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ProgressTestSupport.h"
#include "TestDatabase.h"
#include "WorldTestSupport.h"
#include "core/TextDatabase.h"
#include "core/Utf8.h"

namespace {

// Rows are found by id and value together. The third id contains a single quote, written twice as
// SQL requires, so that an id with a quote can be looked up.
const char kQuestTexts[] = R"sql(
CREATE TABLE Quests (id TEXT NOT NULL, value INTEGER NOT NULL, content TEXT, info TEXT);
INSERT INTO Quests VALUES ('q_a', 0, 'Title A0', 'Info A0'), ('q_a', 1, 'Title A1', 'Info A1'),
  ('O''Neil', 2, 'Quoted title', 'Quoted info');
CREATE TABLE Other (id TEXT NOT NULL, content TEXT);
)sql";

// The text database is a global that is created after the base fixture is set up and shut down
// before the base is torn down. It starts without an open file; tests that need quest texts call
// OpenTexts first, and the others show what happens without a database.
class StoriesTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    InitializeTextDatabase();
  }
  void TearDown() override {
    ShutdownTextDatabase();
    ProgressTest::TearDown();
  }
  static void Write(const std::string& text) { WriteDataFile("cfg/stories.cfg", text); }
  // The assertion leaves only this helper, so the calling test continues after a failed open.
  static void OpenTexts() {
    MakeDatabase("lang/test/localisation.db", kQuestTexts);
    ASSERT_TRUE(g_TextDatabase->Open("lang/test/localisation.db"));
  }
  // Returns -1 when the query does not give its single row, for instance because the table is
  // gone, so a dropped table can be told from an emptied one.
  static int QuestRowCount() {
    int result = g_TextDatabase->RunQuery("SELECT count(*) AS n FROM Quests");
    return result == 1 ? std::stoi(Narrow(g_TextDatabase->GetRows().GetAt(0)->value)) : -1;
  }
};

// The quests stand in the file as 3, 1 (end), 2, 1 and come out as 1 (end), 1, 2, 3: sorted by
// value, with equal values left in file order. Text before the first "#" and after a semicolon is
// ignored, even if it contains quotes.
TEST_F(StoriesTest, ValuesKeepFileOrderAndQuestsAreSortedByValue) {
  Write(R"(; before the first entry nothing is read: value 9 "never"
#
desc="Well"
levelID="village"
value 0 "start"
value 1 "asked"
value Done "done"
quest 3 "third"
questend 1 "first" ; a comment "with quotes"
quest 2 "second" "extra one" "extra two"
quest 1 "first again"
#
desc="Empty"
)");
  ProgressCtrl ctrl;
  // The constant must exist before the load, since "value Done" is turned into the number 2 while
  // the file is read.
  ctrl.namedConstants.Set("Done", 2);
  ctrl.LoadStories();
  // The lookup ignores case, while the stored name keeps the spelling of the file.
  StoryVariable* well = ctrl.GetStories().Find("well");
  ASSERT_NE(well, nullptr);
  EXPECT_STREQ(well->name.CStr(), "Well");
  EXPECT_STREQ(well->levelID.CStr(), "village");
  EXPECT_EQ(well->value, 0);
  ASSERT_EQ(well->values.GetCount(), 3);
  const struct {
    int value;
    const char* name;
  } values[] = {{0, "start"}, {1, "asked"}, {2, "done"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(well->values.GetAt(i)->value, values[i].value);
    EXPECT_STREQ(well->values.GetAt(i)->name.CStr(), values[i].name);
  }
  // Without the database the quest text is the title and there is no description.
  ASSERT_EQ(well->quests.GetCount(), 4);
  const struct {
    int value;
    bool isEnd;
    const char* title;
  } quests[] = {{1, true, "first"}, {1, false, "first again"}, {2, false, "second"}, {3, false, "third"}};
  for (int i = 0; i < 4; ++i) {
    const QuestInfo* quest = well->quests.GetAt(i);
    EXPECT_EQ(quest->value, quests[i].value) << i;
    EXPECT_EQ(quest->isEnd, quests[i].isEnd) << i;
    EXPECT_EQ(Narrow(quest->title), quests[i].title) << i;
    EXPECT_TRUE(quest->info.IsEmpty()) << i;
  }
  const QuestInfo* second = well->quests.GetAt(2);
  // The first quoted text of a quest line is its title; the ones after it are kept here in file
  // order.
  ASSERT_EQ(second->extraTexts.GetCount(), 2);
  EXPECT_STREQ(second->extraTexts.GetAt(1)->CStr(), "extra two");

  StoryVariable* empty = ctrl.GetStories().Find("Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->values.GetCount(), 0);
  EXPECT_TRUE(empty->levelID.IsEmpty());
  EXPECT_EQ(ReadLog().find("Warning"), std::string::npos) << ReadLog();
}

TEST_F(StoriesTest, QuestTextsComeFromTheQuestsTable) {
  OpenTexts();
  // "DB:q_a,1" asks for the row with id q_a and value 1, whose content becomes the title and whose
  // info becomes the description. Value 7 has no row, so that line depends on its second text,
  // which names another row by the DB_QstInf key.
  Write(R"(#
desc="A"
quest 0 "DB:q_a,1"
quest 1 "DB:q_a,7" "DB_QstInf:q_a,0"
quest 2 "Plain title" "a plain info"
quest 3 "DB:O'Neil,2"
)");
  ProgressCtrl ctrl;
  ctrl.LoadStories();
  StoryVariable* story = ctrl.GetStories().Find("A");
  ASSERT_NE(story, nullptr);
  ASSERT_EQ(story->quests.GetCount(), 4);
  // A row that exists needs no info text.
  EXPECT_EQ(Narrow(story->quests.GetAt(0)->title), "Title A1");
  EXPECT_EQ(Narrow(story->quests.GetAt(0)->info), "Info A1");
  // A missing row: the lookup's error text, and the info text looked up by its key.
  EXPECT_EQ(Narrow(story->quests.GetAt(1)->title), "DBError: entry not found");
  EXPECT_EQ(Narrow(story->quests.GetAt(1)->info), "Info A0");
  // A literal title with a plain info text.
  EXPECT_EQ(Narrow(story->quests.GetAt(2)->title), "Plain title");
  EXPECT_EQ(Narrow(story->quests.GetAt(2)->info), "a plain info");
  // A quote in an id is matched as it is.
  EXPECT_EQ(Narrow(story->quests.GetAt(3)->title), "Quoted title");
  EXPECT_EQ(Narrow(story->quests.GetAt(3)->info), "Quoted info");
}

// Whatever stands in a quest key reaches the database as a value to compare with, never as part of
// the statement. So none of these keys matches a row, and the table keeps its rows.
TEST_F(StoriesTest, HostileQuestTextsAreBoundAsParameters) {
  OpenTexts();
  const char* hostile[] = {
      "DB:q_a' OR '1'='1,1",
      "DB:q_a,1 OR 1=1",
      "DB:x'; DROP TABLE Quests; --,0",
      "DB:q_a,1); DELETE FROM Quests; --",
  };
  for (const char* text : hostile) {
    // The second text is needed: with a database open, a missing row without an info text would
    // stop the load before the title could be checked.
    Write(std::string("#\ndesc=\"H\"\nquest 0 \"") + text + "\" \"safe info\"\n");
    ProgressCtrl ctrl;
    ctrl.LoadStories();
    StoryVariable* story = ctrl.GetStories().Find("H");
    ASSERT_NE(story, nullptr) << text;
    ASSERT_EQ(story->quests.GetCount(), 1) << text;
    EXPECT_EQ(Narrow(story->quests.GetAt(0)->title), "DBError: entry not found") << text;
    EXPECT_EQ(Narrow(story->quests.GetAt(0)->info), "safe info") << text;
    // All 3 rows must still be there: a result of 0 would mean that they were deleted, -1 that the
    // table could not be queried.
    EXPECT_EQ(QuestRowCount(), 3) << text;
  }
}

TEST_F(StoriesTest, BrokenLinesAreErrorsAtTheirLine) {
  OpenTexts();
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"#\ndesc=\"S\"\nvalue 1\n", "Invalid 'value' entry in stories.cfg at line 3"},
      {"#\ndesc=\"S\"\n\nvalue \"name\"\n", "Invalid 'value' entry in stories.cfg at line 4"},
      {"#\ndesc=\"S\"\nvalue 1 \"open\n", "Invalid 'value' entry in stories.cfg at line 3"},
      {"#\ndesc=\"S\"\nquest 1\n\"title\"\n", "Invalid 'quest' entry in stories.cfg at line 3"},
      {"#\ndesc=\"S\"\nQUESTEND \"title\"\n", "Invalid 'quest' entry in stories.cfg at line 3"},
      {"#\ndesc=\"S\"\nquest 1 \"DB:q_a,9\"\n", "Missing quest-info in stories.cfg at line 3\n(maybe invalid DB entry)"},
      {"#\ndesc=\"S\"\nquest 1 \"Literal\"\n", "Missing quest-info in stories.cfg at line 3\n(maybe invalid DB entry)"},
  };
  for (const auto& c : cases) {
    Write(c.text);
    ProgressCtrl ctrl;
    // The message is both thrown and written to the log, and both have to agree.
    EXPECT_EQ(ThrownMessage([&] { ctrl.LoadStories(); }), c.message) << c.text;
    EXPECT_TRUE(LogHas(std::string("Error:GameCtrl: ") + c.message)) << ReadLog();
  }
}

// Opening succeeds for both files, because the missing table or column only shows when the first
// quest text is asked for. The error must then tell a damaged database apart from a wrong key,
// which would merely give no row.
TEST_F(StoriesTest, AQuestLookupInABrokenDatabaseNamesTheDatabaseAndTheReason) {
  const struct {
    const char* sql;
    const char* reason;
  } cases[] = {
      {"CREATE TABLE Other (id TEXT);", "no such table: Quests"},
      {"CREATE TABLE Quests (id TEXT, value INTEGER, content TEXT);", "no such column: info"},
  };
  Write("#\ndesc=\"S\"\nquest 1 \"DB:q_a,1\"\n");
  for (const auto& c : cases) {
    MakeDatabase("lang/test/broken.db", c.sql);
    ASSERT_TRUE(g_TextDatabase->Open("lang/test/broken.db"));
    ProgressCtrl ctrl;
    // The database is blamed, with SQLite's reason, not the line that asked it.
    EXPECT_EQ(ThrownMessage([&] { ctrl.LoadStories(); }),
              std::string("file:'lang/test/broken.db': Broken localisation database: ") + c.reason +
                  "\n(the quest-info of stories.cfg at line 3)")
        << c.sql;
    EXPECT_NE(ReadLog().find(std::string("Warning:TextDatabase: Query failed in database 'lang/test/broken.db' (") +
                             c.reason + ")"),
              std::string::npos)
        << ReadLog();
  }
}

TEST_F(StoriesTest, EntriesWithoutAUniqueDescAreWarnedAboutAndSkipped) {
  // Entry 0 has no desc, and entry 2 repeats the name of entry 1 in other letters, which counts as
  // the same name. The entry after them checks that skipping one does not swallow what follows.
  Write("#\nvalue 1 \"lost\"\n#\ndesc=\"Twice\"\nvalue 1 \"kept\"\n#\ndesc=\"TWICE\"\nvalue 2 \"dropped\"\n"
        "#\ndesc=\"Other\"\nvalue 3 \"other\"\n");
  ProgressCtrl ctrl;
  ctrl.LoadStories();
  StoryVariable* twice = ctrl.GetStories().Find("twice");
  ASSERT_NE(twice, nullptr);
  ASSERT_EQ(twice->values.GetCount(), 1);
  EXPECT_STREQ(twice->values.GetAt(0)->name.CStr(), "kept");
  ASSERT_NE(ctrl.GetStories().Find("Other"), nullptr);
  std::string log = ReadLog();
  EXPECT_NE(log.find("No 'desc' entry in entry 0 in file 'cfg\\stories.cfg'\n"), std::string::npos) << log;
  EXPECT_NE(log.find("'desc' entry in 'cfg\\stories.cfg' (2) not unique: 'TWICE'"), std::string::npos) << log;
}

TEST_F(StoriesTest, AFileWithoutEntriesGivesNoStoriesAndAMissingFileIsReported) {
  Write("; no stories yet\nvalue 1 \"loose\"\n");
  ProgressCtrl ctrl;
  ctrl.LoadStories();
  // GetNext continues from a stored position, so the iterator is reset first; null then means that
  // there is not a single story.
  ctrl.GetStories().ResetIterator();
  EXPECT_EQ(ctrl.GetStories().GetNext(), nullptr);
  EXPECT_EQ(ReadLog().find("Warning"), std::string::npos) << ReadLog();

  std::filesystem::remove("cfg/stories.cfg");
  // A missing file gives a warning only. This call is not wrapped, so an error thrown here would
  // fail the test.
  ctrl.LoadStories();
  EXPECT_NE(ReadLog().find("Warning:GameCtrl: Can not load file 'cfg\\stories.cfg': "), std::string::npos)
      << ReadLog();
}

TEST_F(StoriesTest, ANewGameReadsTheStoriesAgain) {
  Write("#\ndesc=\"S\"\nvalue 0 \"a\"\nvalue 1 \"b\"\n");
  ProgressCtrl ctrl;
  ctrl.StartNewGame("start");
  ASSERT_NE(ctrl.GetStories().Find("S"), nullptr);
  // Moves the story away from its starting value, so that the 0 after the second start can only
  // come from reading the file again.
  ctrl.GetStories().Find("S")->value = 1;
  ctrl.StartNewGame("start");
  EXPECT_EQ(ctrl.GetStories().Find("S")->value, 0);
}

// Checks the two demo files against each other: the quest keys in the configuration must find
// their rows in the built database. The configuration is copied into the test's own directory,
// while the database is opened where the build put it.
TEST_F(StoriesTest, TheDemoStoryReadsItsQuestTextsFromTheDemoDatabase) {
  Write(ReadWholeFile(BRASK_DATA_DIR "/cfg/stories.cfg"));
  ASSERT_TRUE(g_TextDatabase->Open(BRASK_BUILD_DATA_DIR "/lang/en/localisation.db"));
  ProgressCtrl ctrl;
  ctrl.LoadStories();
  StoryVariable* story = ctrl.GetStories().Find("OldWell");
  ASSERT_NE(story, nullptr);
  ASSERT_EQ(story->quests.GetCount(), 3);
  EXPECT_EQ(Narrow(story->quests.GetAt(0)->title), "The old well");
  EXPECT_EQ(Narrow(story->quests.GetAt(2)->info), "The well is clean again.");
  EXPECT_TRUE(story->quests.GetAt(2)->isEnd);
  EXPECT_EQ(ReadLog().find("Warning"), std::string::npos) << ReadLog();
}

// --- changing a story's value ---------------------------------------------------------------

class StoryValueTest : public StoriesTest {
 protected:
  // A story with the values -1, 0, 5 and 10, a quest stage at 0 and an end stage at 10.
  void Load(ProgressCtrl& ctrl, const std::string& text) {
    Write(text);
    ctrl.LoadStories();
    // With autosave on and the clock at 100, the conditions for an autosave request are met, so a
    // test sees a request whenever a stage change asks for one.
    ctrl.engineSettings.autoSave = true;
    ctrl.gameClock = 100.0;
  }
  // Joins each queued sound with the message at the same position, as in "QuestSolved/QuestSolved
  // ", and marks a message not shown for 3 seconds. Both lists are emptied afterwards, so the next
  // call reports only what has happened since.
  static std::string Events(ProgressCtrl& ctrl) {
    std::string events;
    WorldCtrl& world = ctrl.GetWorld();
    const std::vector<std::string> sounds = QueuedSounds(world);
    for (int i = 0; i < int(sounds.size()) && i < world.textMessages.GetCount(); ++i) {
      events += sounds[size_t(i)];
      events += "/" + Narrow(world.textMessages.GetAt(i)->shown);
      events += world.textMessages.GetAt(i)->seconds == 3.0f ? " " : "(wrong time) ";
    }
    ClearQueuedSounds(world);
    world.textMessages.Clear();
    return events;
  }
};

// Value 5 has a name but no stage of its own, so it still belongs to the stage at 0, and -1 lies
// before the first stage.
const char kQuest[] = R"(#
desc="Quest"
value -1 "unknown"
value 0 "given"
value 5 "halfway"
value 10 "done"
quest 0 "Find the well"
questend 10 "The well is found"
)";

TEST_F(StoryValueTest, MovesBetweenStagesPlayAndShowTheirNotices) {
  ProgressCtrl ctrl;
  Load(ctrl, kQuest);
  // A story starts at 0, which is already the first stage here. Moving it to -1 directly, without
  // SetStoryValue, makes the first step a real entry into the quest without leaving a notice.
  ctrl.GetStories().Find("Quest")->value = -1;
  // Going from -1 to 0 enters the first stage, 5 stays inside it, 10 reaches the end stage, 10
  // again changes nothing, and the way back to 0 is an ordinary update. SetStoryValue returns 1
  // even when nothing changes.
  const struct {
    int value;
    const char* events;
    bool autoSave;
  } steps[] = {
      {0, "QuestReceived/QuestReceived ", true},
      {5, "", false},
      {10, "QuestSolved/QuestSolved ", true},
      {10, "", false},
      {0, "QuestUpdated/QuestUpdated ", true},
  };
  int updates = 0;
  for (const auto& step : steps) {
    // The request stays set once raised, so it has to be cleared before each step to show whether
    // that step asked for a save.
    ctrl.autoSaveRequest = false;
    EXPECT_EQ(ctrl.SetStoryValue("quest", step.value), 1) << step.value;
    EXPECT_EQ(ctrl.GetStoryValue("QUEST"), step.value);
    EXPECT_EQ(Events(ctrl), step.events) << step.value;
    EXPECT_EQ(ctrl.autoSaveRequest, step.autoSave) << step.value;
    if (step.autoSave) ++updates;
    // The count of GUI updates runs along with the notices: a change of value inside a stage
    // refreshes nothing.
    EXPECT_EQ(ctrl.guiUpdates, updates) << step.value;
  }
}

TEST_F(StoryValueTest, StagesWithoutTextCountOnlyWhenTextFollows) {
  ProgressCtrl ctrl;
  Load(ctrl, "#\ndesc=\"S\"\nvalue 0 \"a\"\nvalue 1 \"b\"\nvalue 2 \"c\"\nvalue 3 \"d\"\n"
             "quest 1 \"\"\nquest 2 \"Text\"\nquest 3 \"\"\n"
             "#\ndesc=\"Silent\"\nvalue 0 \"a\"\nvalue 1 \"b\"\nquest 1 \"\"\n");
  bool done = false;
  StoryVariable* story = ctrl.GetStories().Find("S");
  // The stage at 1 has no text, but the one after it has.
  story->value = 1;
  // GetQuestStep returns the index of the current stage in the sorted list, or -1 for none, and
  // sets done when nothing lies ahead.
  EXPECT_EQ(story->GetQuestStep(done, true), 0);
  EXPECT_FALSE(done);
  // The stage at 3 has no text and none follows it.
  story->value = 3;
  // With true as the second argument, a stage without text that has no text after it is passed
  // over. With false the same value gives its index, 2.
  EXPECT_EQ(story->GetQuestStep(done, true), -1);
  EXPECT_EQ(story->GetQuestStep(done, false), 2);
  EXPECT_TRUE(done);

  story->value = 0;
  // Seen through GetQuestStep the index goes from none to 0, to 1 and back to none. The last step
  // still counts as solved, because done is set while the index changes.
  const struct {
    int value;
    const char* events;
  } steps[] = {
      {1, "QuestReceived/QuestReceived "},
      {2, "QuestUpdated/QuestUpdated "},
      // From a stage back to no stage is a change of the index too; nothing lies ahead.
      {3, "QuestSolved/QuestSolved "},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(ctrl.SetStoryValue("S", step.value), 1);
    EXPECT_EQ(Events(ctrl), step.events) << step.value;
  }
  // A story whose only stage has no text never has a current stage.
  EXPECT_EQ(ctrl.SetStoryValue("Silent", 1), 1);
  EXPECT_EQ(Events(ctrl), "");
}

// No questend is needed: the stage at 5 is a plain quest, but with no stage after it, reaching it
// ends the quest.
TEST_F(StoryValueTest, MovingOntoTheLastStageSolvesTheQuest) {
  ProgressCtrl ctrl;
  Load(ctrl, "#\ndesc=\"S\"\nvalue 0 \"a\"\nvalue 5 \"b\"\nquest 0 \"Begin\"\nquest 5 \"Plain last\"\n");
  EXPECT_EQ(ctrl.SetStoryValue("S", 5), 1);
  EXPECT_EQ(Events(ctrl), "QuestSolved/QuestSolved ");
}

// The current stage is the last one whose value is not above the story's: -20 gives the stage at
// -30. Of the stages still ahead only those with a value that is not negative keep the quest open,
// so 4 does and -9 does not.
TEST_F(StoryValueTest, StagesAheadWithANegativeValueDoNotHoldTheQuestOpen) {
  ProgressCtrl ctrl;
  Load(ctrl, "#\ndesc=\"S\"\nquest -30 \"Early\"\nquest -9 \"Later\"\nquest 4 \"Last\"\n");
  StoryVariable* story = ctrl.GetStories().Find("S");
  bool done = false;
  story->value = -20;
  EXPECT_EQ(story->GetQuestStep(done, true), 0);
  EXPECT_FALSE(done);  // the stage at 4 lies ahead
  story->value = 0;
  EXPECT_EQ(story->GetQuestStep(done, true), 1);
  EXPECT_FALSE(done);
  Load(ctrl, "#\ndesc=\"S\"\nquest -30 \"Early\"\nquest -9 \"Later\"\n");
  // The second load has read the stories anew, so the earlier pointer no longer serves and the
  // story is looked up again.
  story = ctrl.GetStories().Find("S");
  story->value = -20;
  EXPECT_EQ(story->GetQuestStep(done, true), 0);
  // The stage at -9 is still ahead of -20, yet the quest counts as done because that stage is
  // negative.
  EXPECT_TRUE(done);
}

// The value changes and the call returns 1, but without stages there is no index that could
// change, so no notice, no save request and no GUI update follow.
TEST_F(StoryValueTest, AStoryWithoutQuestsNeverShowsAnything) {
  ProgressCtrl ctrl;
  Load(ctrl, "#\ndesc=\"S\"\nvalue 0 \"a\"\nvalue 1 \"b\"\n");
  EXPECT_EQ(ctrl.SetStoryValue("s", 1), 1);
  EXPECT_EQ(ctrl.SetStoryValue("s", 0), 1);
  EXPECT_EQ(Events(ctrl), "");
  EXPECT_FALSE(ctrl.autoSaveRequest);
  EXPECT_EQ(ctrl.guiUpdates, 0);
}

TEST_F(StoryValueTest, AutosaveIsAskedOnlyByItsRule) {
  // Each case departs from the first, which asks for a save. A testChar of 1 prevents it but 2
  // does not, the setting can turn it off, and at least 60 seconds must have passed since the last
  // autosave: 59.9 is too short, 60.0 is enough.
  const struct {
    int testChar;
    bool autoSave;
    double clock;
    bool requested;
  } cases[] = {{0, true, 100.0, true}, {1, true, 100.0, false}, {0, false, 100.0, false},
               {0, true, 59.9, false}, {2, true, 60.0, true}};
  for (const auto& c : cases) {
    ProgressCtrl ctrl;
    Load(ctrl, kQuest);
    // Only a change of stage asks for a save, so the story is placed before its first stage and
    // SetStoryValue then enters it.
    ctrl.GetStories().Find("Quest")->value = -1;
    ctrl.testChar = c.testChar;
    ctrl.engineSettings.autoSave = c.autoSave;
    ctrl.gameClock = c.clock;
    ctrl.lastAutoSaveTime = 0.0;
    EXPECT_EQ(ctrl.SetStoryValue("Quest", 0), 1);
    EXPECT_EQ(ctrl.autoSaveRequest, c.requested) << c.testChar << " " << c.autoSave << " " << c.clock;
  }
}

TEST_F(StoryValueTest, UnknownStoriesAndValuesAreScriptErrors) {
  ProgressCtrl ctrl;
  Load(ctrl, kQuest);
  // Without a running script the error ends the call.
  EXPECT_EQ(ThrownMessage([&] { ctrl.GetStoryValue("Nope"); }), "Story 'Nope' undefined");
  EXPECT_TRUE(LogHas("Error:GameCtrl: Story 'Nope' undefined")) << ReadLog();
  // A value has to be named in the story's list; 3 lies between known values but is not one of
  // them, and the story keeps its old value.
  EXPECT_EQ(ThrownMessage([&] { ctrl.SetStoryValue("Quest", 3); }), "Undefined value for story 'Quest': 3");
  EXPECT_EQ(ctrl.GetStories().Find("Quest")->value, 0);

  // While a script runs the game goes on with the message in the error window.
  ScriptReaderGameEngine running;
  running.callFlags = 0;
  // The global pointer decides how an error is reported: with a script running the calls return -1
  // or 0 instead of throwing.
  g_CurrentScriptReader = &running;
  EXPECT_EQ(ctrl.GetStoryValue("x'); DROP TABLE Quests; --"), -1);
  EXPECT_EQ(ctrl.SetStoryValue("Nope", 0), 0);
  EXPECT_EQ(ctrl.SetStoryValue("Quest", 7), 0);
  // The byte 0xE9 followed by "s" is not valid UTF-8, so this checks that such a name is reported
  // like any other unknown story.
  EXPECT_EQ(ctrl.SetStoryValue("Qu\xe9st", 0), 0);
  EXPECT_EQ(ctrl.GetStories().Find("Quest")->value, 0);
  // One message for each of the four refused calls above.
  EXPECT_EQ(ctrl.GetErrorMessageCount(), 4);
  EXPECT_TRUE(LogHas("Story 'x'); DROP TABLE Quests; --' undefined")) << ReadLog();
  EXPECT_TRUE(LogHas("Undefined value for story 'Quest': 7")) << ReadLog();
  EXPECT_EQ(Events(ctrl), "");
  // The reader is a local object, so the global must be cleared before it goes out of scope, or
  // later tests would see a dangling pointer.
  g_CurrentScriptReader = nullptr;
}

TEST_F(StoryValueTest, DevelopmentLinesShowValuesWithTheirNames) {
  ProgressCtrl ctrl;
  // "Bare" has no named values and comes second in the file but first in the output, so the lines
  // do not follow file order.
  Load(ctrl, "#\ndesc=\"Named\"\nvalue 0 \"start\"\nvalue 2 \"two\"\n#\ndesc=\"Bare\"\n");
  ctrl.GetStories().Find("Named")->value = 2;
  ctrl.GetStories().Find("Bare")->value = 7;
  DynaMem<String, 16, 1> lines;
  AppendStoryDebugLines(ctrl.GetStories(), lines);
  // A heading and one line for each of the two stories.
  ASSERT_EQ(lines.GetCount(), 3);
  EXPECT_STREQ(lines.GetAt(0)->CStr(), "|c0FFStory variables:");
  // A value without a name is joined by a colon and an empty text; 2 in "Named" has a name and is
  // shown with an equals sign.
  EXPECT_STREQ(lines.GetAt(1)->CStr(), "|cD44\"Bare\"|r: 7; |cD44\"\"|r");
  EXPECT_STREQ(lines.GetAt(2)->CStr(), "|cD44\"Named\"|r = 2; |cD44\"two\"|r");
}

}  // namespace
