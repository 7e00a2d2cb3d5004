// The treasure lists of cfg\treasure.cfg: the list keys and their defaults, the list lines
// with their kinds, the weighted choice and the messages.
#include "game/data/TreasureList.h"

#include <gtest/gtest.h>

#include "ProgressTestSupport.h"
#include "game/control/FinishProgramStruct.h"
#include "platform/win32/QuitRequest.h"

namespace {

// Text ahead of the first "#" belongs to no list: the two curves go to the controller itself. Each
// "#" then starts a list. The chest sets all three keys, the barrel none, so the barrel shows the
// defaults. If the commented "axe" line were read, the chest would have four entries instead of
// three.
const char kLists[] = R"(; two lists and the curves
MightProbFunct=0,0.5, 1,1.5
MonsterLevelMightFunct=1,1, 20,3
#
desc="Chest"
TreasureGold=5,20
TreasureGoldMight=0.5,0.25
defaultMight=2
"sword" 1
; "axe" 5 is a comment
"weapon" 1   ; a class of items
"gold" Rare
#
desc="Barrel"
"potion" 0.5
)";

// "weapon" and "gold" are left out on purpose: they are not item names, so the chest loads only if
// they are recognised as kinds of their own.
const char kItems[] = "#\ndesc=\"sword\"\n#\ndesc=\"potion\"\n#\ndesc=\"axe\"\n";

class TreasureListTest : public ProgressTest {
 protected:
  static void Write(const std::string& text) { WriteDataFile("cfg/treasure.cfg", text); }
  // The two lists above written, the controller given their items' names (with classes) and
  // the constant Rare (2) that the chest's gold line names.
  static void PrepareLists(ProgressCtrl& ctrl) {
    Write(kLists);
    WriteDataFile("cfg/items.cfg", kItems);
    // Without this flag a line such as "gold" keeps type -1, as the test without item definitions
    // shows. The item names and the constant must also be in place before LoadTreasureLists, which
    // checks and resolves the lines as it reads them.
    ctrl.mapClasses = true;
    // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore wrap
    // the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(ctrl.LoadItemNames("cfg\\items.cfg"));
    ctrl.namedConstants.Set("Rare", 2);
  }
  // The list's gold range, its gold might range and its might.
  static void ExpectGoldAndMight(const TreasureList& list, const float (&gold)[2], const float (&goldMight)[2],
                                 float might) {
    // Exact comparison of floats works here because the values used, such as 0.5, 0.25 and 20,
    // have exact binary forms.
    EXPECT_EQ(list.TreasureGold[0], gold[0]);
    EXPECT_EQ(list.TreasureGold[1], gold[1]);
    EXPECT_EQ(list.TreasureGoldMight[0], goldMight[0]);
    EXPECT_EQ(list.TreasureGoldMight[1], goldMight[1]);
    EXPECT_EQ(list.defaultMight, might);
  }
};

TEST_F(TreasureListTest, ListsKeepKeysKindsAndFileOrder) {
  ProgressCtrl ctrl;
  ASSERT_NO_FATAL_FAILURE(PrepareLists(ctrl));
  ctrl.LoadTreasureLists();

  // The file writes "Chest", so this lookup also shows that list names are matched without regard
  // to case.
  TreasureList* chest = ctrl.FindTreasureList("chest");
  ASSERT_NE(chest, nullptr);
  ExpectGoldAndMight(*chest, {5.0f, 20.0f}, {0.5f, 0.25f}, 2.0f);
  const struct {
    const char* name;
    int type;
    float probability;
  } expected[] = {{"sword", -1, 1}, {"weapon", 3, 1}, {"gold", 101, 2}};
  ASSERT_EQ(chest->entries.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const TreasureListEntry* entry = chest->entries.GetAt(i);
    EXPECT_STREQ(entry->name.CStr(), expected[i].name);
    EXPECT_EQ(entry->type, expected[i].type) << expected[i].name;
    EXPECT_EQ(entry->probability, expected[i].probability) << expected[i].name;
  }

  // A list without the keys has gold 1, 0, gold might 0, 0 and might 1.
  TreasureList* barrel = ctrl.FindTreasureList("Barrel");
  ASSERT_NE(barrel, nullptr);
  ExpectGoldAndMight(*barrel, {1.0f, 0.0f}, {0.0f, 0.0f}, 1.0f);
  ASSERT_EQ(barrel->entries.GetCount(), 1);
  EXPECT_EQ(barrel->entries.GetAt(0)->probability, 0.5f);

  // The curve text "0,0.5, 1,1.5" is two pairs of position and value, hence two keys. In the other
  // curve the pair 20,3 makes position 20 give 3.
  EXPECT_EQ(ctrl.MightProbFunct.GetKeyCount(), 2);
  EXPECT_FLOAT_EQ(ctrl.GetMonsterLevelMightFunct().Evaluate(20), 3.0f);
  EXPECT_EQ(ReadLog().find("Warning"), std::string::npos) << ReadLog();
}

// The program's quit request ends the reading of the lists: the file decides how many there are.
TEST_F(TreasureListTest, AQuitRequestEndsTheReadingOfTheLists) {
  ProgressCtrl ctrl;
  ASSERT_NO_FATAL_FAILURE(PrepareLists(ctrl));
  platform::RequestQuit();
  bool ended = false;
  try {
    ctrl.LoadTreasureLists();
  } catch (const FinishProgramStruct&) {
    ended = true;
  }
  // The request is global state, not the controller's. It has to be cleared before the second load
  // below, which would otherwise end like the first.
  platform::ClearQuitRequest();
  EXPECT_TRUE(ended);
  // A reading that was cut short leaves no list behind, and the same controller can load again
  // afterwards.
  EXPECT_EQ(ctrl.FindTreasureList("chest"), nullptr);
  ctrl.LoadTreasureLists();
  EXPECT_NE(ctrl.FindTreasureList("chest"), nullptr);
}

TEST_F(TreasureListTest, WeightsOneOneAndTwoGiveTheThirdEntryHalfTheDraws) {
  TreasureList list;
  for (float weight : {1.0f, 1.0f, 2.0f}) {
    TreasureListEntry entry;
    entry.probability = weight;
    list.AddEntry(entry);
  }
  const struct {
    float random;
    int entry;
  } cases[] = {{0.0f, 0}, {0.25f, 0}, {0.26f, 1}, {0.5f, 1}, {0.51f, 2}, {0.999999f, 2}};
  for (const auto& c : cases) EXPECT_EQ(list.Choose(c.random), c.entry) << c.random;

  int counts[3] = {0, 0, 0};
  const int draws = 1000;
  // The added 0.5 keeps draws off the borders: number 249 scales to 0.998 and takes entry 0,
  // number 250 scales to 1.002 and takes entry 1. The counts are therefore exact, with no random
  // spread.
  for (int i = 0; i < draws; ++i) ++counts[list.Choose((float(i) + 0.5f) / float(draws))];
  EXPECT_EQ(counts[0], 250);
  EXPECT_EQ(counts[1], 250);
  EXPECT_EQ(counts[2], 500);

  // An entry added later joins the sum.
  TreasureListEntry fourth;
  fourth.probability = 4.0f;
  list.AddEntry(fourth);
  EXPECT_EQ(list.GetTotal(), 8.0f);
  // With the sum now 8, 0.75 scales to 6, past the first three entries, which end at 4. A sum kept
  // from the earlier draws would give 3 and choose entry 2.
  EXPECT_EQ(list.Choose(0.75f), 3);
}

TEST_F(TreasureListTest, EntriesWithoutWeightAreNeverDrawn) {
  TreasureList list;
  // An empty list has nothing to draw and answers -1, so callers must check the result before
  // using it as an index.
  EXPECT_EQ(list.Choose(0.5f), -1);
  for (float weight : {0.0f, 3.0f, -1.0f}) {
    TreasureListEntry entry;
    entry.probability = weight;
    list.AddEntry(entry);
  }
  // The random number 0 is the delicate one: it lies on the border of the first entry, whose
  // weight is 0, and must still pass on to entry 1.
  for (float random : {0.0f, 0.5f, 0.99f}) EXPECT_EQ(list.Choose(random), 1) << random;
}

TEST_F(TreasureListTest, BrokenListsAreErrorsWithTheirMessage) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"#\ndesc=\"L\"\n\"sword\"\n\"potion\" 1\n", "Missing probability entry for treasure entry 'sword' in list 'L'"},
      {"#\ndesc=\"L\"\n\"potion\" 1\n\"sword\"", "Missing probability entry for treasure entry 'sword' in list 'L'"},
      {"#\ndesc=\"L\"\n\"sword\" ; 1\n", "Missing probability entry for treasure entry 'sword' in list 'L'"},
      {"#\ndesc=\"L\"\n\"nothing\" 1\n", "Unknown treasure type 'nothing' in treasure list 'L'"},
      {"#\ndesc=\"L\"\n\"sword 1\n", "Error loading treasure list entry 'L'"},
      {"#\ndesc=\"L\"\ndesc=L2\n", "Error loading treasure list entry 'L'"},
      {"; no lists at all\nTreasureGold=1,2\n", "No valid list! cfg\\treasure.cfg"},
  };
  WriteDataFile("cfg/items.cfg", kItems);
  for (const auto& c : cases) {
    Write(c.text);
    ProgressCtrl ctrl;
    // The names have to be loaded for the "nothing" row, since names go unchecked when no items
    // are known.
    ASSERT_TRUE(ctrl.LoadItemNames("cfg\\items.cfg"));
    EXPECT_EQ(ThrownMessage([&] { ctrl.LoadTreasureLists(); }), c.message) << c.text;
    EXPECT_TRUE(LogHas(std::string("Error:GameCtrl: ") + c.message)) << ReadLog();
  }
}

TEST_F(TreasureListTest, WithoutItemDefinitionsNamesAreKeptUnchecked) {
  Write("#\ndesc=\"L\"\n\"anything\" 1\n\"gold\" 1\n");
  ProgressCtrl ctrl;
  ctrl.LoadTreasureLists();
  TreasureList* list = ctrl.FindTreasureList("L");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->entries.GetCount(), 2);
  // The engine's controller knows no item classes.
  EXPECT_EQ(list->entries.GetAt(1)->type, -1);
  EXPECT_STREQ(list->entries.GetAt(0)->name.CStr(), "anything");
}

// The number in each message counts the "#" entries from 0, so the second "a" is entry 2. It
// clashes with "A" because case is ignored; the first one keeps its lines, and reading goes on to
// "B".
TEST_F(TreasureListTest, EntriesWithoutAUniqueDescAreWarnedAboutAndSkipped) {
  Write("#\n\"lost\" 1\n#\ndesc=\"A\"\n\"first\" 1\n#\ndesc=\"a\"\n\"second\" 1\n#\ndesc=\"B\"\n\"third\" 1\n");
  ProgressCtrl ctrl;
  ctrl.LoadTreasureLists();
  TreasureList* a = ctrl.FindTreasureList("A");
  TreasureList* b = ctrl.FindTreasureList("B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->entries.GetCount(), 1);
  EXPECT_STREQ(a->entries.GetAt(0)->name.CStr(), "first");
  ASSERT_EQ(b->entries.GetCount(), 1);
  EXPECT_STREQ(b->entries.GetAt(0)->name.CStr(), "third");
  std::string log = ReadLog();
  EXPECT_NE(log.find("No 'desc' entry in entry 0 in file 'cfg\\treasure.cfg'"), std::string::npos) << log;
  EXPECT_NE(log.find("'desc' entry in 'cfg\\treasure.cfg' (2) not unique: 'a'"), std::string::npos) << log;
}

// A missing file only logs a warning and the load returns normally, unlike a readable file without
// a valid list, which throws.
TEST_F(TreasureListTest, AMissingFileIsReportedAndLeavesNoLists) {
  ProgressCtrl ctrl;
  ctrl.LoadTreasureLists();
  EXPECT_EQ(ctrl.FindTreasureList("Chest"), nullptr);
  EXPECT_NE(ReadLog().find("Warning:GameCtrl: Can not load file 'cfg\\treasure.cfg': "), std::string::npos)
      << ReadLog();
}

TEST_F(TreasureListTest, AnUnparsableFileIsReportedAndLeavesNoLists) {
  Write("#\ndesc=\"L\"\n}\n\"potion\" 1\n");
  ProgressCtrl ctrl;
  ctrl.LoadTreasureLists();
  EXPECT_EQ(ctrl.FindTreasureList("L"), nullptr);
  EXPECT_TRUE(LogHas("Error:ConfigFileReader: Invalid '}' in file 'cfg\\treasure.cfg' at line 3")) << ReadLog();
  // The warning gives the reader's reason, not an empty one.
  EXPECT_TRUE(LogHas("Warning:GameCtrl: Can not load file 'cfg\\treasure.cfg': Invalid '}' in file 'cfg\\treasure.cfg' "
                     "at line 3"))
      << ReadLog();
}

// The same object is required, not an equal copy: constants set later, as PrepareLists does with
// Rare, are then seen by the reader.
TEST_F(TreasureListTest, TheReaderIsLinkedToTheConstantsFromTheStart) {
  ProgressCtrl ctrl;
  EXPECT_EQ(ctrl.treasureConfig.GetConstants(), &ctrl.GetNamedConstants());
}

TEST_F(TreasureListTest, TheDemoListsRead) {
  Write(ReadWholeFile(BRASK_DATA_DIR "/cfg/treasure.cfg"));
  ProgressCtrl ctrl;
  // No item names are loaded here, so this checks the form of the demo's lists but not whether
  // their items exist.
  ctrl.LoadTreasureLists();
  TreasureList* chest = ctrl.FindTreasureList("SmallChest");
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->entries.GetCount(), 2);
  EXPECT_EQ(chest->TreasureGold[0], 5.0f);
  ASSERT_NE(ctrl.FindTreasureList("VillageBarrel"), nullptr);
  EXPECT_EQ(ctrl.FindTreasureList("VillageBarrel")->defaultMight, 1.0f);
  EXPECT_EQ(ReadLog().find("Warning"), std::string::npos) << ReadLog();
}

}  // namespace
