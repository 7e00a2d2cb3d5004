// The skill tree while a game runs: the hero's slots with their messages and HUD buttons,
// learning, the default slots, the roll-up lists, the skill texts with their database tags,
// the skill items and auras, and the mana test of a skill.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PlayerHero.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/TextDatabase.h"
#include "core/Utf8.h"
#include "game/data/KI_Strategy.h"
#include "game/rules/KorvexGameCtrl.h"
#include "net/GamePacketHeader.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

// Texts for the skill descriptions. A tag leaves out the prefix of the id: DB_PRE(dmg) reads
// PreString of the row 'DB:dmg', and DB_POST(dmg) its PostString. The row 'DB:loop' holds a tag in
// its own text, to show that an inserted text is not searched again.
const char kTexts[] = R"sql(
CREATE TABLE Gui (id TEXT NOT NULL, name TEXT NOT NULL, content TEXT);
INSERT INTO Gui VALUES ('skillInfo', 'level', 'Level'), ('skillInfo', 'nextLevelProps', 'Next level:'),
  ('skilltree', 'requireLevel', 'Needs level %i');
CREATE TABLE SkillsSpecific (id TEXT NOT NULL, PreString TEXT, PostString TEXT);
INSERT INTO SkillsSpecific VALUES ('DB:dmg', 'Deals', 'damage'), ('DB:loop', 'again DB_PRE(loop) and', 'x');
)sql";

// Records the packets sent; the game is a network game when multiplayer is set.
class SkillCtrl : public KorvexGameCtrl {
 public:
  struct Packet {
    uint16_t kind;
    std::string text;  // the one string of the unit
  };
  bool multiplayer = false;
  std::vector<Packet> sent;
  std::string pending;

  bool IsMultiplayer() override { return multiplayer; }
  // Bytes collect in pending until a call asks for the flush, so a packet written in several
  // pieces is recorded as one.
  bool WriteData(const void* data, int32_t n, bool flush) override {
    pending.append(static_cast<const char*>(data), size_t(n));
    return flush ? FlushPacket() : true;
  }
  bool FlushPacket() override {
    // With nothing beyond the header there is no unit to read, and no packet is recorded.
    if (pending.size() <= size_t(kGamePacketHeaderSize)) return true;
    const std::string unit = pending.substr(kGamePacketHeaderSize);
    // The unit starts with its text length in four bytes, lowest first: 04 00 00 00 means 4,
    // followed by "bolt". The casts to uint8_t keep a byte of 0x80 or more from turning negative,
    // and the last byte is widened to unsigned before the shift because it can reach the top bit.
    const uint32_t length = uint8_t(unit[0]) | uint8_t(unit[1]) << 8 | uint8_t(unit[2]) << 16 | uint32_t(uint8_t(unit[3])) << 24;
    // The kind comes from the controller's current send header and not from the collected bytes,
    // so it has to be taken during the flush.
    sent.push_back({GetCurrentSendPacketHeader().kind, unit.substr(4, length)});
    pending.clear();
    return true;
  }

  HUDSkills& Hud() { return hudSkills; }
  // Skill types count from 1 and the array from 0, so type 3 is the third list at index 2.
  HUDSkillsRollup& Rollup(int type) { return skillRollups[type - 1]; }
  SkillTreeGui& TreeWindow() { return skillTreeGui; }
  WorldCtrl& World() { return world; }
};

// Fixture that ties a hero to a controller through an input controller. The state under test is
// spread over these: the skill entries live in the controller's tree, the three slots in the input
// controller, the shown icons in the HUD bar, and the effects of a slot on the hero. Tests change
// a slot through SetSkillSlot to see all of its consequences, or through Slot to set the bare
// pointer.
class SkillSlotsTest : public ::testing::Test {
 protected:
  // The second check makes sure that the controller finds the same input object whose slots the
  // tests read; otherwise Slot would look at the wrong place.
  void SetUp() override {
    ResetLog();
    input = SetPlayerHero(ctrl, hero, new KorvexInputCtrl(1));
    ASSERT_EQ(ctrl.GetPlayerInputCtrl(), input);
    InitializeTextDatabase();
  }
  void TearDown() override { g_TextDatabase->Close(); }

  static void OpenTexts() {
    // Opened only by the tests that need texts. The file is built anew from kTexts, so its content
    // does not depend on the test before.
    MakeDatabase("lang/skills/localisation.db", kTexts);
    ASSERT_TRUE(g_TextDatabase->Open("lang/skills/localisation.db"));
  }

  // An own-class skill of the type; learned when asked.
  SkillTreeEntry* Add(const char* name, int type, bool learned = false) {
    // The tree owns the entry. Clearing the tree ends every pointer handed out here, so tests that
    // clear it between cases also empty or refill the slots.
    SkillTreeEntry* entry = ctrl.GetSkillTree().Insert(name);
    entry->name = name;
    entry->displayName = name;
    entry->type = type;
    entry->ownClass = 1;
    entry->learned = learned ? 1 : 0;
    return entry;
  }
  SkillTreeEntry* AddPlaceholder(const char* name, int type) {
    SkillTreeEntry* entry = Add(name, type);
    entry->NoSkill = 1;
    return entry;
  }
  // The skill windows' refresh made observable: a shown roll-up of the defensive skills that
  // a refresh fills again. Start arms it (one learned probe skill listed, a second one added
  // unlisted); Refreshed tells whether a refresh came since.
  void StartRefreshProbe() {
    // Example: probe_a is listed, so the count is 1; probe_b is then learned without telling the
    // windows. The count stays 1 until a refresh fills the list again and makes it 2.
    if (!ctrl.FindSkillByName("probe_a")) Add("probe_a", 3, true);
    // From an earlier arming probe_b may still be learned. It would be listed at once, and the
    // count would start at 2.
    if (SkillTreeEntry* b = ctrl.FindSkillByName("probe_b")) b->learned = 0;
    // ToggleSkillRollup closes a list that is shown, so it has to be hidden for the toggle to open
    // and fill it.
    ctrl.Rollup(3).Show(false);
    ctrl.ToggleSkillRollup(3);
    ASSERT_EQ(ctrl.Rollup(3).GetButtonCount(), 1);
    if (!ctrl.FindSkillByName("probe_b")) Add("probe_b", 3, true);
    ctrl.FindSkillByName("probe_b")->learned = 1;
  }
  // Tells only whether a refresh came: two in a row leave the same count of 2 as one.
  int Refreshed() { return ctrl.Rollup(3).GetButtonCount() == 2 ? 1 : 0; }
  SkillTreeEntry*& Slot(int kind) {
    // Returns the pointer itself by reference, so a test can also assign a slot without the
    // message, refresh and button update of SetSkillSlot. A kind other than 1 or 2 means the
    // defensive slot.
    return kind == 1 ? input->activeSkill : (kind == 2 ? input->offensiveSkill : input->defensiveSkill);
  }
  // A skill whose item adds that much mana leech.
  SkillTreeEntry* AddLeech(const char* name, int type, float leech) {
    SkillTreeEntry* entry = Add(name, type, true);
    ItemAbility ability;
    // Ability 27 is the one that shows up in the hero's effectiveAttributes.manaLeech, where the
    // tests read the sum.
    ability.Set(27, 0, leech);
    entry->item.AddAbility(ability, 0, false);
    return entry;
  }

  // Members are destroyed in reverse order, so the hero goes before the controller that it is tied
  // to.
  SkillCtrl ctrl;
  CreatureObj_KX hero;
  KorvexInputCtrl* input = nullptr;
};

TEST_F(SkillSlotsTest, EachSlotTakesItsEntryOnceWithMessageRefreshAndButton) {
  struct Case {
    // The message kinds follow the slots: kind 1 sends 0xA300, and each further slot one more.
    int kind;
    uint16_t message;
  } cases[] = {{1, 0xA300}, {2, 0xA301}, {3, 0xA302}};
  ctrl.multiplayer = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SkillTreeEntry* skill = Add(c.kind == 1 ? "bolt" : (c.kind == 2 ? "rage" : "guard"), c.kind);
    // A value other than 0, so that the reset by SetSkillSlot can be seen.
    skill->updateTimer = 3.0f;
    ctrl.sent.clear();
    const int refreshed = hero.refreshCount;

    ctrl.SetSkillSlot(c.kind, skill);
    EXPECT_EQ(Slot(c.kind), skill);
    EXPECT_EQ(skill->updateTimer, 0.0f);
    EXPECT_EQ(hero.refreshCount, refreshed + 1);
    ASSERT_EQ(ctrl.sent.size(), 1u);
    EXPECT_EQ(ctrl.sent[0].kind, c.message);
    EXPECT_EQ(ctrl.sent[0].text, skill->name.CStr());
    SkillButton& button = ctrl.Hud().slotButtons[c.kind - 1];
    EXPECT_EQ(button.GetSkill(), skill);
    EXPECT_EQ(button.cachedLearned, -1);

    // The same entry again: no message, no effects or values, but the button follows.
    skill->updateTimer = 2.0f;
    // The icon is emptied and its cached value changed by hand, so both can be right afterwards
    // only if the second call sets them, although the slot itself does not change.
    button.SetSkill(nullptr);
    button.cachedLearned = 4;
    ctrl.SetSkillSlot(c.kind, skill);
    EXPECT_TRUE(ctrl.sent.size() == 1u);
    EXPECT_EQ(hero.refreshCount, refreshed + 1);
    EXPECT_EQ(skill->updateTimer, 2.0f);
    EXPECT_EQ(button.GetSkill(), skill);
    EXPECT_EQ(button.cachedLearned, -1);
  }
}

TEST_F(SkillSlotsTest, ClearingASlotPutsThePlaceholderOfItsTypeInOrLeavesItEmpty) {
  ctrl.multiplayer = true;
  for (const bool placeholder : {true, false}) {
    SCOPED_TRACE(placeholder);
    ctrl.GetSkillTree().Clear();
    SkillTreeEntry* skill = Add("rage", 2);
    // A placeholder of another type stands in the tree in both rows. A search that ignored the
    // type would put it into the offensive slot, above all in the row where the right one is
    // missing and the slot must end up empty.
    AddPlaceholder("none_active", 1);
    SkillTreeEntry* none = placeholder ? AddPlaceholder("none_offensive", 2) : nullptr;
    ctrl.SetSkillSlot(2, skill);
    ctrl.sent.clear();
    ctrl.SetSkillSlot(2, nullptr);
    EXPECT_EQ(Slot(2), none);
    EXPECT_EQ(ctrl.Hud().slotButtons[1].GetSkill(), none);
    // Clearing is announced as well, with an empty name, whether or not a placeholder fills the
    // slot.
    ASSERT_EQ(ctrl.sent.size(), 1u);
    EXPECT_EQ(ctrl.sent[0].kind, 0xA301);
    EXPECT_EQ(ctrl.sent[0].text, "");  // a placeholder is no skill
  }
}

TEST_F(SkillSlotsTest, NothingIsSentOutsideANetworkGameAndABadSlotKindIsWarnedAbout) {
  SkillTreeEntry* skill = Add("bolt", 1);
  ctrl.SetSkillSlot(1, skill);
  EXPECT_TRUE(ctrl.sent.empty());
  EXPECT_EQ(Slot(1), skill);
  // The valid kinds are 1 to 3. The values just outside and a negative one must end in a warning
  // and not in an array access.
  for (int kind : {0, 4, -1}) {
    ctrl.SetSkillSlot(kind, skill);
    EXPECT_NE(ReadWholeFile("logfile.txt").find("Invalid skill slot: " + std::to_string(kind)), std::string::npos);
  }
}

// The word is taken in any mix of cases. Unlike learning a single skill by name, which fills an
// empty slot of its type, this leaves the slots empty, and skills of another class stay unlearned.
TEST_F(SkillSlotsTest, LearningAllLearnsEveryOwnClassSkillWithoutTouchingTheSlots) {
  SkillTreeEntry* bolt = Add("bolt", 1);
  SkillTreeEntry* rage = Add("rage", 2);
  SkillTreeEntry* foreign = Add("foreign", 3);
  foreign->ownClass = 0;
  for (const char* name : {"ALL", "all", "All"}) {
    // Both are unlearned again before each spelling, or the second and third would pass without
    // learning anything.
    bolt->learned = rage->learned = 0;
    ctrl.LearnSkill(name, false, false);
    EXPECT_TRUE(bolt->learned && rage->learned) << name;
    EXPECT_FALSE(foreign->learned) << name;
    EXPECT_EQ(Slot(1), nullptr);
    EXPECT_EQ(Slot(2), nullptr);
  }
}

TEST_F(SkillSlotsTest, OnlyTheFirstLearnedSkillOfATypeTakesTheSlot) {
  SkillTreeEntry* first = Add("rage", 2);
  SkillTreeEntry* second = Add("fury", 2);
  SkillTreeEntry* guard = Add("guard", 3);
  ctrl.LearnSkill("rage", false, false);
  EXPECT_EQ(Slot(2), first);
  // The skill is learned all the same; only the slot stays with the first one, so learning never
  // replaces the player's choice.
  ctrl.LearnSkill("fury", false, false);
  EXPECT_TRUE(second->learned);
  EXPECT_EQ(Slot(2), first);
  ctrl.LearnSkill("guard", false, false);
  EXPECT_EQ(Slot(3), guard);
  EXPECT_EQ(Slot(1), nullptr);
}

TEST_F(SkillSlotsTest, LearningRefreshesTheWindowsOnlyWhenItLearnsAndIsAsked) {
  // The last row asks for a refresh but has nothing new to learn, so none comes. The middle row
  // learns without being asked to refresh.
  struct Case {
    bool learnedBefore;
    bool refresh;
    int updates;
  } cases[] = {{false, true, 1}, {false, false, 0}, {true, true, 0}};
  for (const Case& c : cases) {
    // The slots let go of the case before's entries (a refresh fills them) before those go.
    Slot(1) = Slot(2) = Slot(3) = nullptr;
    ctrl.GetSkillTree().Clear();
    SkillTreeEntry* skill = Add("bolt", 1, c.learnedBefore);
    // Armed right before the call, so that the refresh counted is the one of LearnSkill and not
    // one from the setting up.
    StartRefreshProbe();
    ctrl.LearnSkill("bolt", false, c.refresh);
    EXPECT_TRUE(skill->learned);
    EXPECT_EQ(Refreshed(), c.updates) << c.learnedBefore << c.refresh;
  }
}

TEST_F(SkillSlotsTest, LearningWithCostPaysTheSkillPointsOrPlaysTheErrorAndChangesNothing) {
  // Having exactly the price is enough: 2 points pay a cost of 2 and leave 0. With 1 point against
  // 2, neither the points, the skill nor the slot may change.
  struct Case {
    int points;
    int cost;
    bool learned;
    int pointsAfter;
  } cases[] = {{3, 2, true, 1}, {2, 2, true, 0}, {1, 2, false, 1}, {0, 1, false, 0}};
  for (const Case& c : cases) {
    ctrl.GetSkillTree().Clear();
    // The entry in the slot went with the cleared tree. The slot must also be empty for the next
    // learned skill to move in.
    Slot(2) = nullptr;
    SkillTreeEntry* skill = Add("rage", 2);
    skill->AdvanceCost = c.cost;
    hero.skillPoints = c.points;
    ctrl.LearnSkill("rage", true, true);
    EXPECT_EQ(skill->learned != 0, c.learned) << c.points << "/" << c.cost;
    EXPECT_EQ(hero.skillPoints, c.pointsAfter);
    EXPECT_EQ(Slot(2), c.learned ? skill : nullptr);
  }
}

TEST_F(SkillSlotsTest, LearningAnUnknownOrForeignSkillIsAnError) {
  Add("foreign", 1)->ownClass = 0;
  // The space at the end of the foreign message belongs to the expected text. Both kinds of
  // failure leave the skill unlearned.
  struct Case {
    const char* name;
    std::string error;
  } cases[] = {{"missing", "Skill with name 'missing' does not exist"},
               {"", "Skill with name '' does not exist"},
               {"foreign", "Can not learn skill of other character class type: 'foreign' "}};
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { ctrl.LearnSkill(c.name, false, true); }), c.error);
    EXPECT_FALSE(ctrl.FindSkillByName("foreign")->learned);
  }
  // A null name is treated like an empty one and gives the same message.
  EXPECT_EQ(ErrorOf([&] { ctrl.LearnSkill(nullptr, false, true); }), "Skill with name '' does not exist");
}

TEST_F(SkillSlotsTest, EmptySlotsTakeTheLearnedOwnClassSkillsAfterLoading) {
  AddPlaceholder("none_active", 1);
  SkillTreeEntry* noneOffensive = AddPlaceholder("none_offensive", 2);
  SkillTreeEntry* noneDefensive = AddPlaceholder("none_defensive", 3);
  SkillTreeEntry* bolt = Add("bolt", 1, true);
  // The offensive slot has two wrong candidates, one not learned and one of another class, so it
  // falls back to its placeholder. The passive skill has type 4, for which there is no slot.
  Add("rage", 2);  // not learned
  Add("foreign", 2, true)->ownClass = 0;
  Add("passive", 4, true);
  ctrl.ResetSkillSlots();
  EXPECT_EQ(Slot(1), bolt);
  EXPECT_EQ(Slot(2), noneOffensive);
  EXPECT_EQ(Slot(3), noneDefensive);

  // A slot with a skill keeps it, also while a hotkey skill is held.
  SkillTreeEntry* storm = Add("storm", 1, true);
  ctrl.SetSkillSlot(1, storm);
  // The held skill differs from the one in the slot, so a fill that confused the two would put
  // bolt back.
  input->hotkeySkill = bolt;
  ctrl.FillEmptySkillSlots();
  EXPECT_EQ(Slot(1), storm);
  input->hotkeySkill = nullptr;
}

TEST_F(SkillSlotsTest, ARollupListShowsTheLearnedSkillsOfItsTypeAboveItsButton) {
  // In the first row no skill of the type is learned, and an empty list is not shown at all.
  struct Case {
    int type;
    std::vector<const char*> learned;
    bool shown;
  } cases[] = {{2, {}, false}, {2, {"rage"}, true}, {3, {"guard", "wall"}, true}};
  for (const Case& c : cases) {
    ctrl.GetSkillTree().Clear();
    for (HUDSkillsRollup* r : {&ctrl.Rollup(1), &ctrl.Rollup(2), &ctrl.Rollup(3)}) r->Show(false);
    // List 1 is opened beforehand, because asking for another type has to close it, even when the
    // list asked for is empty.
    ctrl.Rollup(1).Show(true);
    Add("rage", 2);
    Add("guard", 3);
    Add("wall", 3);
    Add("bolt", 1, true);
    for (const char* name : c.learned) ctrl.FindSkillByName(name)->learned = 1;
    ctrl.Hud().slotButtons[c.type - 1].SetPos(200, 500);
    ctrl.ToggleSkillRollup(c.type);
    HUDSkillsRollup& rollup = ctrl.Rollup(c.type);
    EXPECT_EQ(rollup.IsVisible(), c.shown) << c.type;
    EXPECT_FALSE(ctrl.Rollup(1).IsVisible());
    if (!c.shown) continue;
    ASSERT_EQ(rollup.GetButtonCount(), int(c.learned.size()));
    for (int i = 0; i < rollup.GetButtonCount(); ++i) {
      const SkillButton& row = rollup.GetEntry(i);
      EXPECT_EQ(row.cachedLearned, -1);
      EXPECT_TRUE(row.GetSkill() && row.GetSkill()->learned && row.GetSkill()->type == c.type);
    }
    // The last entry's bottom lies 7 pixels above the button.
    const int lastBottom = 5 + 59 * (rollup.GetButtonCount() - 1) + 64;
    EXPECT_EQ(rollup.GetPos().x, 196);
    EXPECT_EQ(rollup.GetPos().y + lastBottom, 493);
    ctrl.ToggleSkillRollup(c.type);
    EXPECT_FALSE(rollup.IsVisible());
  }
}

TEST_F(SkillSlotsTest, TwoLearnedLevelsOfAChainAppearOnceAsTheHigherLevel) {
  SkillTreeEntry* one = Add("fire1", 1, true);
  SkillTreeEntry* two = Add("fire2", 1, true);
  // The levels are linked by name. A learned skill whose next level is learned too is left out of
  // the list, so only fire2 remains.
  one->NextLevelSkill = "fire2";
  ctrl.ToggleSkillRollup(1);
  ASSERT_EQ(ctrl.Rollup(1).GetButtonCount(), 1);
  EXPECT_EQ(ctrl.Rollup(1).GetEntry(0).GetSkill(), two);
}

TEST_F(SkillSlotsTest, AShownRollupIsRefilledWithTheSkillTree) {
  Add("rage", 2, true);
  ctrl.ToggleSkillRollup(2);
  ASSERT_EQ(ctrl.Rollup(2).GetButtonCount(), 1);
  // Added while the list is open. Nothing has told the list yet, so the second entry can come only
  // from the update below.
  Add("fury", 2, true);
  ctrl.UpdateSkillTreeGui();
  EXPECT_EQ(ctrl.Rollup(2).GetButtonCount(), 2);
}

// The bar's icons as the player presses them: the same icon twice opens and closes its list,
// another icon switches to its kind; a press elsewhere on the bar opens nothing.
TEST_F(SkillSlotsTest, PressingABarIconOpensAndClosesItsRollup) {
  Add("bolt", 1, true);
  Add("rage", 2, true);
  HUDSkills& bar = ctrl.Hud();
  // The bar answers with itself on every press, also on one that hits no icon.
  const auto press = [&](int x) { EXPECT_EQ(bar.OnMouse(0, RVM_GuiField::kPress, x, 10), &bar); };
  const auto shown = [&] {
    std::string open;
    // Gives one character for each list, so "-2-" means that only the offensive one is open.
    for (int kind = 1; kind <= 3; ++kind) open += ctrl.Rollup(kind).IsVisible() ? char('0' + kind) : '-';
    return open;
  };
  // Each step continues from the lists the step before left open. At 10 there is no icon, and the
  // open list stays. At 160 the open list closes and none takes its place: no defensive skill is
  // learned here, and an empty list is not shown.
  struct Step {
    int x;
    const char* open;
  } steps[] = {{30, "1--"}, {30, "---"}, {30, "1--"}, {100, "-2-"}, {10, "-2-"}, {160, "---"}, {95, "-2-"}};
  for (const Step& step : steps) {
    press(step.x);
    EXPECT_EQ(shown(), step.open) << step.x;
  }
  // A release or a right press answers without opening anything.
  EXPECT_EQ(bar.OnMouse(1, RVM_GuiField::kPress, 30, 10), &bar);
  EXPECT_EQ(bar.OnMouse(0, RVM_GuiField::kRelease, 30, 10), &bar);
  EXPECT_EQ(shown(), "-2-");
}

TEST_F(SkillSlotsTest, FourActiveSkillsStackAboveTheButtonAndAChosenOneTakesTheSlot) {
  const char* names[] = {"a1", "a2", "a3", "a4"};
  for (const char* name : names) Add(name, 1, true);
  ctrl.Hud().SetPos(300, 700);
  ctrl.ToggleSkillRollup(1);
  HUDSkillsRollup& rollup = ctrl.Rollup(1);
  ASSERT_EQ(rollup.GetButtonCount(), 4);
  const int tops[] = {5, 64, 123, 182};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rollup.GetEntry(i).GetPos().y, tops[i]);
    EXPECT_EQ(rollup.GetEntry(i).showMarkers, 0);
    EXPECT_EQ(rollup.GetEntry(i).showSlots, 1);
  }
  // The bar's 300 plus the icon's offset of 26, less the 4 by which a list begins further left,
  // gives 322. The last entry ends at 182 + 64 = 246, so the list's top is 693 - 246 = 447.
  EXPECT_EQ(rollup.GetPos().x, 300 + 26 - 4);
  EXPECT_EQ(rollup.GetPos().y + rollup.GetEntry(3).GetRect().bottom, 700 - 7);

  // A press on the third entry: the slot and the bar's icon take its skill, the list closes.
  SkillTreeEntry* chosen = rollup.GetEntry(2).GetSkill();
  ASSERT_NE(chosen, nullptr);
  // A copy in the list's own coordinates, still used below after the list has closed and opened
  // again.
  const RVM_Rect entry = rollup.GetEntry(2).GetRect();
  EXPECT_EQ(rollup.OnMouse(0, RVM_GuiField::kPress, entry.left + 5, entry.top + 5), &rollup);
  EXPECT_EQ(Slot(1), chosen);
  EXPECT_EQ(ctrl.Hud().slotButtons[0].GetSkill(), chosen);
  // The list hides with the click that ends the press (hidden before it, it would leave the
  // click to the world, and the hero would walk).
  EXPECT_EQ(rollup.OnMouse(0, RVM_GuiField::kRelease, entry.left + 5, entry.top + 5), &rollup);
  EXPECT_TRUE(rollup.IsVisible());
  EXPECT_EQ(rollup.OnMouse(0, RVM_GuiField::kClick, entry.left + 5, entry.top + 5), &rollup);
  EXPECT_FALSE(rollup.IsVisible());

  // A press between the entries changes nothing and keeps the list open.
  ctrl.ToggleSkillRollup(1);
  // The first entry starts at 5, so a height of 2 is inside the list but on no entry.
  EXPECT_EQ(rollup.OnMouse(0, RVM_GuiField::kPress, entry.left + 5, 2), &rollup);
  EXPECT_EQ(rollup.OnMouse(0, RVM_GuiField::kClick, entry.left + 5, 2), &rollup);
  EXPECT_TRUE(rollup.IsVisible());
  EXPECT_EQ(Slot(1), chosen);
}

TEST_F(SkillSlotsTest, ThePropertyTextComesFromTheInfoScriptWithItsDatabaseTags) {
  OpenTexts();
  // A tag is replaced only when its own closing bracket follows: one without an end stays as text,
  // and a bracket standing before the tag does not close it. An unknown id gives an error text
  // with table, column and id. A script that returns a number gives an empty text.
  struct Case {
    const char* returns;
    const char* props;
  } cases[] = {
      {"5", ""},
      {"\"plain\"", "plain"},
      {"\"DB_PRE(dmg) 12 DB_POST(dmg)\"", "Deals 12 damage"},
      {"\"DB_PRE(dmg) and DB_PRE(dmg)\"", "Deals and Deals"},
      {"\"DB_PRE(dmg without end\"", "DB_PRE(dmg without end"},
      {"\"a ) DB_POST(dmg\"", "a ) DB_POST(dmg"},
      {"\"DB_POST(none)\"", "DBErr:SkillsSpecific,PostString='none'"},
      // A database text holding a tag itself is kept as it is.
      {"\"DB_PRE(loop)!\"", "again DB_PRE(loop) and!"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new file name for each row, so no row can run the script of the row before.
    const std::string file = "info" + std::to_string(n++) + ".c";
    WriteWholeFile(file, std::string(c.returns[0] == '"' ? "string" : "int") + " SkillInfoScript() { return " +
                             c.returns + "; }\n");
    SkillTreeEntry entry;
    entry.InfoScript = file.c_str();
    // A text is already there, so an empty result has to be written and cannot just be left over.
    entry.propsText = u"old";
    ctrl.UpdateSkillPropsText(&entry);
    EXPECT_EQ(Narrow(entry.propsText), c.props) << c.returns;
  }
  // A script that cannot run, or has no such function, gives an empty text and is reported.
  struct Failure {
    // info.dat holds a proper function and is refused only for its file name, which the log check
    // below confirms. other.c and broken.c are accepted by name but fail for their content, the
    // one without SkillInfoScript, the other without its closing brace.
    const char* file;
    const char* content;  // null: not written
  } failures[] = {{"missing.c", nullptr},
                  {"info.dat", "string SkillInfoScript() { return \"x\"; }\n"},
                  {"../outside.c", nullptr},
                  {"other.c", "string OtherFunction() { return \"x\"; }\n"},
                  {"broken.c", "string SkillInfoScript() { return \"x\"; \n"}};
  for (const Failure& f : failures) {
    if (f.content) WriteWholeFile(f.file, f.content);
    SkillTreeEntry entry;
    entry.InfoScript = f.file;
    entry.propsText = u"old";
    ctrl.UpdateSkillPropsText(&entry);
    EXPECT_EQ(Narrow(entry.propsText), "") << f.file;
  }
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Script file refused: info.dat"), std::string::npos);

  // Without an info script the text stays.
  SkillTreeEntry plain;
  plain.propsText = u"kept";
  ctrl.UpdateSkillPropsText(&plain);
  EXPECT_EQ(Narrow(plain.propsText), "kept");
}

TEST_F(SkillSlotsTest, TheSkillTextHasNameLevelInfoPropertiesNextLevelAndRequiredLevel) {
  OpenTexts();
  WriteWholeFile("next.c", "string SkillInfoScript() { return \"more\"; }\n");
  // Level and next-level part appear only for a learned skill, and the last line only when the
  // hero's level is below the required one: 2 against 3. In the texts "|cAAA" is the colour code,
  // and the fourth A already belongs to "A spark.".
  struct Case {
    bool learned;
    int heroLevel;
    int requiredLevel;
    const char* text;
  } cases[] = {
      {true, 5, 3, "Bolt (Level:2)\n|cAAAA spark.\n\n|cAAANext level:\nmore"},
      {false, 5, 3, "Bolt\n|cAAAA spark."},
      {false, 2, 3, "Bolt\n|cAAAA spark.\n\nNeeds level 3"},
  };
  for (const Case& c : cases) {
    ctrl.GetSkillTree().Clear();
    SkillTreeEntry* bolt = Add("bolt", 1, c.learned);
    bolt->displayName = u"Bolt";
    bolt->info = u"A spark.";
    bolt->SkillLevel = 2;
    bolt->RequLevel = c.requiredLevel;
    bolt->NextLevelSkill = "bolt2";
    // The next level is found by its name in the tree, and the word "more" is what its own info
    // script returns.
    Add("bolt2", 1)->InfoScript = "next.c";
    hero.level = c.heroLevel;
    EXPECT_EQ(Narrow(ctrl.BuildSkillInfoText(bolt)), c.text) << c.learned << c.heroLevel;
  }
}

TEST_F(SkillSlotsTest, OffensiveAndDefensiveSkillsGiveTheirItemToThePlayersHero) {
  // Only a real skill in the offensive or defensive slot of a player's hero counts. Each of the
  // last three rows breaks one condition: the active slot, a placeholder, a hero that is no
  // player.
  struct Case {
    int kind;
    bool placeholder;
    bool player;
    float leech;
  } cases[] = {{2, false, true, 0.25f}, {3, false, true, 0.25f}, {1, false, true, 0.0f},
               {2, true, true, 0.0f},   {2, false, false, 0.0f}};
  for (const Case& c : cases) {
    ctrl.GetSkillTree().Clear();
    Slot(1) = Slot(2) = Slot(3) = nullptr;
    SkillTreeEntry* skill = AddLeech("leech", c.kind, 0.25f);
    skill->NoSkill = c.placeholder ? 1 : 0;
    hero.playerCharacter = c.player;
    // The bare pointer is set, so the sum can change only through the recalculation in the next
    // line.
    Slot(c.kind) = skill;
    hero.RecalculateAttributes(false);
    EXPECT_FLOAT_EQ(hero.effectiveAttributes.manaLeech, c.leech) << c.kind << c.placeholder << c.player;
  }
}

TEST_F(SkillSlotsTest, AnAuraHoldsWhileRenewedAndEndsWithItsSourceOrItsTime) {
  SkillTreeEntry* aura = AddLeech("aura", 0, 0.5f);
  auto* source = new EventObj();
  ctrl.AddSpecialBonus(source, &aura->item, &hero);
  // The same source, item and target again renew the existing record. A second record would double
  // the leech to 1.0.
  ctrl.AddSpecialBonus(source, &aura->item, &hero);
  ASSERT_EQ(ctrl.GetSpecialBonuses().GetCount(), 1);
  EXPECT_FLOAT_EQ(hero.effectiveAttributes.manaLeech, 0.5f);

  // Renewed within 0.43 s it holds; left alone it ends.
  struct Step {
    float seconds;
    bool renew;
    float leech;
    int records;
  } steps[] = {{0.3f, true, 0.5f, 1}, {0.4f, false, 0.5f, 1}, {0.05f, false, 0.0f, 0}};
  for (const Step& s : steps) {
    ctrl.UpdateSpecialBonuses(s.seconds);
    if (s.renew) ctrl.AddSpecialBonus(source, &aura->item, &hero);
    EXPECT_FLOAT_EQ(hero.effectiveAttributes.manaLeech, s.leech) << s.seconds;
    EXPECT_EQ(ctrl.GetSpecialBonuses().GetCount(), s.records);
  }

  // A destroyed source stops its bonus at once; its record expires afterwards.
  ctrl.AddSpecialBonus(source, &aura->item, &hero);
  // Deleted in the middle of the test, which is why the source is made with new. The record
  // remains but no longer counts in the recalculation, and it goes once its time is over.
  delete source;
  hero.RecalculateAttributes(false);
  EXPECT_FLOAT_EQ(hero.effectiveAttributes.manaLeech, 0.0f);
  EXPECT_EQ(ctrl.GetSpecialBonuses().GetCount(), 1);
  ctrl.UpdateSpecialBonuses(0.5f);
  EXPECT_EQ(ctrl.GetSpecialBonuses().GetCount(), 0);
}

TEST_F(SkillSlotsTest, TheManaTestLooksAtTheFirstDefaultEntryOnly) {
  ctrl.World().actionEntries.Insert("spell")->mana = 10;
  ctrl.World().actionEntries.Insert("cheap")->mana = 0;
  // The mana has to reach the cost: 9 against 10 fails and 10 passes. An entry that is no action,
  // an action without cost and one that is not found do not hold the skill back.
  struct Case {
    const char* what;
    int kind;            // -1: no entry
    const char* action;  // the entry's action
    float mana;
    bool passes;
  } cases[] = {
      {"no entries", -1, "", 0.0f, true},       {"a movement first", kStratFlee, "spell", 0.0f, true},
      {"too little mana", kStratAction, "spell", 9.0f, false},
      {"enough mana", kStratAction, "spell", 10.0f, true},
      {"a free action", kStratAction, "cheap", 0.0f, true},
      {"an unknown action", kStratAction, "nothing", 0.0f, true},
  };
  SkillTreeEntry* bolt = Add("bolt", 1, true);
  for (const Case& c : cases) {
    KI_Strategy strategy;
    if (c.kind >= 0) {
      // Add gives the index of the new entry and GetSlot its address, so the entry is filled in
      // place.
      KI_StratEntry& entry = *strategy.blocks[kEventDefault].GetSlot(strategy.blocks[kEventDefault].Add());
      entry.kind = c.kind;
      entry.id = c.action;
    }
    hero.mana = c.mana;
    EXPECT_EQ(ctrl.HasManaForStrategy(&strategy, &hero), c.passes) << c.what;

    bolt->strategy = &strategy;
    EXPECT_EQ(ctrl.HasManaForSkill(bolt, &hero), c.passes) << c.what;
    Slot(1) = bolt;
    // The answer is 1 when the skill can be used and 2 when the mana is too low. A placeholder, a
    // skill without a strategy and an empty slot also give 1.
    EXPECT_EQ(ctrl.CanUseActiveSkill(), c.passes ? 1 : 2) << c.what;
    bolt->NoSkill = 1;
    EXPECT_EQ(ctrl.CanUseActiveSkill(), 1) << c.what;
    bolt->NoSkill = 0;
    // Tests the case without a strategy and also lets go of the pointer before the row's local
    // strategy ends.
    bolt->strategy = nullptr;
    EXPECT_EQ(ctrl.CanUseActiveSkill(), 1) << c.what;
    EXPECT_TRUE(ctrl.HasManaForSkill(bolt, &hero));
    Slot(1) = nullptr;
  }
  EXPECT_EQ(ctrl.CanUseActiveSkill(), 1);
}

TEST_F(SkillSlotsTest, AChangedSlotEndsTheHerosEffectsOfThatSlotOnly) {
  // The effects are told apart by their attachment id, which is 99 plus the slot's kind.
  struct Case {
    int kind;
    int endedId;
  } cases[] = {{1, 100}, {2, 101}, {3, 102}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    WorldElem effects[3] = {WorldElem(9), WorldElem(9), WorldElem(9)};
    hero.boneChildren.Clear();
    for (int id = 100; id <= 102; ++id) {
      hero.AddBoneChild(&effects[id - 100], nullptr, "", Vec3{});
      hero.boneChildren.GetAt(id - 100)->attachmentId = id;
      // -1 marks an effect that has not been ended, so another value afterwards shows that
      // SetSkillSlot ended it.
      effects[id - 100].timeOfDeath = -1.0;
    }
    SkillTreeEntry* skill = Add(c.kind == 1 ? "bolt" : (c.kind == 2 ? "rage" : "guard"), c.kind);
    ctrl.SetSkillSlot(c.kind, skill);
    for (int id = 100; id <= 102; ++id)
      EXPECT_EQ(effects[id - 100].timeOfDeath != -1.0, id == c.endedId) << id;
    // The same entry again leaves the effects alone.
    effects[c.endedId - 100].timeOfDeath = -1.0;
    ctrl.SetSkillSlot(c.kind, skill);
    EXPECT_EQ(effects[c.endedId - 100].timeOfDeath, -1.0);
    // The effects are locals of this loop pass and the hero outlives them, so its list must let go
    // of them here.
    hero.boneChildren.Clear();
  }
}

TEST_F(SkillSlotsTest, WithoutAHeroControllerOnlyTheButtonTakesTheEntry) {
  SkillTreeEntry* skill = Add("rage", 2);
  // Taking the hero out of the input object also clears hero.controller, the state that this test
  // needs. The slot in the input object then stays untouched, though its icon changes.
  input->RemoveElementAt(input->FindElement(&hero));
  ASSERT_EQ(hero.controller, nullptr);
  ctrl.SetSkillSlot(2, skill);
  EXPECT_EQ(Slot(2), nullptr);
  EXPECT_EQ(ctrl.Hud().slotButtons[1].GetSkill(), skill);
  EXPECT_EQ(ctrl.CanUseActiveSkill(), 1);
}

TEST_F(SkillSlotsTest, AChangedSkillBonusTotalRefreshesTheSkillWindowsOnce) {
  SkillTreeEntry* skill = Add("rage", 2, true);
  ItemAbility bonus;
  bonus.Set(114, 0, 1.0f);
  skill->item.AddAbility(bonus, 0, false);
  // Settles the total without the skill first, so that the recalculation after the slot is set is
  // the one that changes it.
  hero.RecalculateAttributes(false);
  StartRefreshProbe();
  // SetSkillSlot would bring consequences of its own; with the bare pointer the refresh can come
  // only from the changed total. The next recalculation finds the same total of 1 and must not
  // refresh again.
  Slot(2) = skill;
  hero.RecalculateAttributes(false);
  EXPECT_EQ(hero.skillBonusTotal, 1);
  EXPECT_EQ(Refreshed(), 1);
  StartRefreshProbe();
  hero.RecalculateAttributes(false);
  EXPECT_EQ(Refreshed(), 0);
}

TEST_F(SkillSlotsTest, TheHeldHotkeySkillStandsForTheActiveSlot) {
  ctrl.World().actionEntries.Insert("spell")->mana = 10;
  KI_Strategy costly;
  KI_StratEntry& entry = *costly.blocks[kEventDefault].GetSlot(costly.blocks[kEventDefault].Add());
  entry.kind = kStratAction;
  entry.id = "spell";
  KI_Strategy free;
  SkillTreeEntry* bolt = Add("bolt", 1, true);
  SkillTreeEntry* nova = Add("nova", 1, true);
  bolt->strategy = &free;
  nova->strategy = &costly;
  // 5 is too little for the 10 that nova costs but enough for bolt, whose strategy has no entries.
  // The answer therefore tells which of the two was examined.
  hero.mana = 5.0f;
  Slot(1) = bolt;
  EXPECT_EQ(ctrl.CanUseActiveSkill(), 1);
  input->hotkeySkill = nova;
  EXPECT_EQ(ctrl.CanUseActiveSkill(), 2);
  input->hotkeySkill = nullptr;
  EXPECT_EQ(ctrl.CanUseActiveSkill(), 1);
}

TEST_F(SkillSlotsTest, APlayersAdvancePointsRefreshTheSkillWindows) {
  // A refresh follows a real change of a player's points. Asking for 50 with only 5 there changes
  // nothing and brings none, and neither do the points of a creature that is no player.
  struct Case {
    const char* what;
    bool player;
    void (*change)(CreatureObj_KX&);
    int updates;
  } cases[] = {
      {"set", true, [](CreatureObj_KX& c) { c.SetAdvancePoints(2, 2); }, 1},
      {"added", true, [](CreatureObj_KX& c) { c.AddAdvancePoints(1, 1); }, 1},
      {"skill points spent", true, [](CreatureObj_KX& c) { c.SpendSkillPoints(1); }, 1},
      {"attribute points spent", true, [](CreatureObj_KX& c) { c.SpendAttributePoints(1); }, 1},
      {"too few to spend", true, [](CreatureObj_KX& c) { c.SpendSkillPoints(50); }, 0},
      {"a monster's", false, [](CreatureObj_KX& c) { c.AddAdvancePoints(1, 1); }, 0},
  };
  for (const Case& c : cases) {
    hero.playerCharacter = c.player;
    // Set directly and before the probe is armed, so that each row starts with 5 points and only
    // the call under test can cause a refresh.
    hero.attributePoints = hero.skillPoints = 5;
    StartRefreshProbe();
    c.change(hero);
    EXPECT_EQ(Refreshed(), c.updates) << c.what;
  }
}

}  // namespace
