// The character sheet and the skill tree in the game's controller: the rule that says whether
// an icon's skill can be learned now, the toggles that open the two windows and hide each
// other, and the slot keys' names.
#include <gtest/gtest.h>

#include <string>

#include "PlayerHero.h"
#include "TestSupport.h"
#include "core/KeyNames.h"
#include "core/Log.h"
#include "engine/gui/Controls.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

// Opens three windows the base class keeps to itself, returned by reference, so a test can show
// the real window and read its state after a toggle.
class WindowsCtrl : public KorvexGameCtrl {
 public:
  PauseMenuGui& PauseMenu() { return pauseMenuGui; }
  MissionLogGui& MissionLog() { return missionLogGui; }
  ChatGui& Chat() { return chatGui; }
};

class CharacterWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    SetPlayerHero(ctrl, hero, new KorvexInputCtrl(1));
  }

  // The name is both the tree's key and the entry's own name. Callers keep the returned pointer
  // across later calls, so the tests need entries that stay in place as the tree grows.
  SkillTreeEntry* Add(const char* name, bool learned = false) {
    SkillTreeEntry* entry = ctrl.GetSkillTree().Insert(name);
    entry->name = name;
    entry->type = 1;
    entry->ownClass = 1;
    entry->learned = learned ? 1 : 0;
    return entry;
  }

  // The hero is declared after the controller and so is destroyed before it.
  WindowsCtrl ctrl;
  CreatureObj_KX hero;
};

TEST_F(CharacterWindowsTest, ASkillCanBeLearnedWithItsPointsLevelAndRequirements) {
  struct Case {
    const char* what;
    int points, heroLevel;
    int cost, requiredLevel;
    // Required skills: how many, how many of them learned, the logic; a learned disallowed one.
    int required, requiredLearned, logic;
    bool disallowedLearned;
    bool expected;
  } cases[] = {
      {"cost met", 1, 1, 1, 0, 0, 0, 1, false, true},
      {"more points than the cost", 5, 1, 2, 0, 0, 0, 1, false, true},
      {"too few points", 1, 1, 2, 0, 0, 0, 1, false, false},
      {"no points", 0, 1, 1, 0, 0, 0, 1, false, false},
      {"level reached", 1, 3, 1, 3, 0, 0, 1, false, true},
      {"level too low", 1, 2, 1, 3, 0, 0, 1, false, false},
      {"every required skill learned", 1, 1, 1, 0, 2, 2, 1, false, true},
      {"one of two required skills missing", 1, 1, 1, 0, 2, 1, 1, false, false},
      {"one of two is enough with logic 2", 1, 1, 1, 0, 2, 1, 2, false, true},
      {"none of two with logic 2", 1, 1, 1, 0, 2, 0, 2, false, false},
      {"a disallowed skill is learned", 1, 1, 1, 0, 0, 0, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty tree per row keeps a learned flag of the previous row from deciding this one.
    ctrl.GetSkillTree().Clear();
    SkillTreeEntry* skill = Add("bolt");
    skill->AdvanceCost = c.cost;
    skill->RequLevel = c.requiredLevel;
    skill->RequireLogic = c.logic;
    // The first requiredLearned skills are the learned ones. With 2 required and 1 learned, base0
    // is learned and base1 is not: logic 1 refuses that, logic 2 accepts it.
    for (int i = 0; i < c.required; ++i) {
      const std::string name = "base" + std::to_string(i);
      skill->RequSkill[i] = name.c_str();
      skill->requiredSkills[i] = Add(name.c_str(), i < c.requiredLearned);
    }
    // The rival is in the tree and disallowed in all rows; just its learned flag changes. The
    // accepted rows therefore also show that an unlearned disallowed skill blocks nothing.
    Add("rival", c.disallowedLearned);
    // Unlike a required skill, which gets a name and an entry pointer, the disallowed one is given
    // by name alone.
    skill->DisallowSkill[0] = "rival";
    hero.skillPoints = c.points;
    hero.level = c.heroLevel;
    EXPECT_EQ(ctrl.CanLearnSkill(skill, &hero), c.expected);
  }
}

TEST_F(CharacterWindowsTest, ALearnedSkillIsAskedForItsNextLevel) {
  struct Case {
    const char* what;
    bool hasNext;
    // The hero below has 2 points and level 2, so a cost of 3 or a required level of 4 is refused,
    // while a cost of 1 with required level 0 passes.
    int nextLevel, nextCost, nextRequiredLevel;
    bool expected;
  } cases[] = {
      {"no next level", false, 2, 1, 0, false},
      {"next level 2", true, 2, 1, 0, true},
      {"next level 5, the last", true, 5, 1, 0, true},
      {"next level 6, beyond the last", true, 6, 1, 0, false},
      {"the next level's cost counts", true, 2, 3, 0, false},
      {"the next level's required level counts", true, 2, 1, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl.GetSkillTree().Clear();
    SkillTreeEntry* one = Add("fire1", true);
    one->AdvanceCost = 0;  // only the next level's values decide
    // The second entry exists even in the row without a next level, where the missing link alone
    // must cause the refusal.
    SkillTreeEntry* two = Add("fire2");
    two->SkillLevel = c.nextLevel;
    two->AdvanceCost = c.nextCost;
    two->RequLevel = c.nextRequiredLevel;
    if (c.hasNext) one->NextLevelSkill = "fire2";
    hero.skillPoints = 2;
    hero.level = 2;
    EXPECT_EQ(ctrl.CanLearnSkill(one, &hero), c.expected);
  }
}

TEST_F(CharacterWindowsTest, NothingIsLearnableWithoutAHeroOrForAnEntryOutsideTheTree) {
  SkillTreeEntry* skill = Add("bolt");
  hero.skillPoints = 5;
  // The accepted call comes first, so the two null cases below differ from it in a single
  // argument.
  EXPECT_TRUE(ctrl.CanLearnSkill(skill, &hero));
  EXPECT_FALSE(ctrl.CanLearnSkill(skill, nullptr));
  EXPECT_FALSE(ctrl.CanLearnSkill(nullptr, &hero));
  // This entry has a name, but it was never inserted into the tree; the one after it is not even
  // given a name.
  SkillTreeEntry stray;
  stray.name = "stray";
  EXPECT_FALSE(ctrl.CanLearnSkill(&stray, &hero));
  SkillTreeEntry unnamed;
  EXPECT_FALSE(ctrl.CanLearnSkill(&unnamed, &hero));
}

TEST_F(CharacterWindowsTest, TheSheetAndTheTreeHideEachOtherAndTheMissionLog) {
  CharacterGui& sheet = ctrl.GetCharacterGui();
  SkillTreeGui& tree = ctrl.GetSkillTreeGui();
  EXPECT_FALSE(sheet.IsVisible());
  EXPECT_FALSE(tree.IsVisible());

  // The mission log and the chat are opened first, so that the checks after the toggle can see the
  // sheet close them.
  ctrl.MissionLog().Show(true);
  ctrl.Chat().ToggleExpanded();
  ctrl.ToggleCharacterSheet();
  EXPECT_TRUE(sheet.IsVisible());
  EXPECT_FALSE(ctrl.MissionLog().IsVisible());
  EXPECT_FALSE(ctrl.Chat().IsExpanded());

  // The sheet is still open here, so one call has to show the tree and hide the sheet.
  ctrl.ToggleSkillTree();
  EXPECT_TRUE(tree.IsVisible());
  EXPECT_FALSE(sheet.IsVisible());
  ctrl.ToggleSkillTree();
  EXPECT_FALSE(tree.IsVisible());

  ctrl.ToggleCharacterSheet();
  ctrl.ToggleCharacterSheet();
  EXPECT_FALSE(sheet.IsVisible());
}

TEST_F(CharacterWindowsTest, ThePauseMenuAndTheTradeWindowKeepBothShut) {
  for (const char* blocker : {"pause menu", "trade window"}) {
    SCOPED_TRACE(blocker);
    // The comparison goes through std::string because == on two char pointers would compare
    // addresses, not text.
    const bool pause = std::string(blocker) == "pause menu";
    if (pause) ctrl.PauseMenu().Show(true);
    else ctrl.GetTradeGui().Show(1);
    ctrl.ToggleCharacterSheet();
    ctrl.ToggleSkillTree();
    EXPECT_FALSE(ctrl.GetCharacterGui().IsVisible());
    EXPECT_FALSE(ctrl.GetSkillTreeGui().IsVisible());
    // Both blockers are closed whichever was opened, so the second pass tests the trade window
    // alone and the last toggle meets neither.
    ctrl.PauseMenu().Show(false);
    ctrl.GetTradeGui().Show(0);
  }
  // One toggle must open the tree now, which shows that the refused toggles left nothing behind.
  ctrl.ToggleSkillTree();
  EXPECT_TRUE(ctrl.GetSkillTreeGui().IsVisible());
}

TEST_F(CharacterWindowsTest, ASlotKeyNameIsReadAgainWhenItsBindingChanges) {
  ActionKeys& slot2 = g_Controls.GetAction(kActionSkill1 + 1);
  ActionKeys& direct1 = g_Controls.GetAction(kActionSkillDirect1);
  // These are copies, while slot2 and direct1 refer to the global bindings that the test
  // overwrites; the copies are written back at the end for later tests.
  const ActionKeys savedSlot = slot2, savedDirect = direct1;
  InitializeKeyNames();
  ASSERT_TRUE(Controls::GetKeyCode("NumPad2", slot2.first));
  ASSERT_TRUE(Controls::GetKeyCode("1", direct1.first));
  // The label's text is copied before the binding changes. Label indexes start at 0, so index 1
  // belongs to the action kActionSkill1 + 1.
  const std::u16string first(ctrl.GetShortcutLabel(1).CStr());
  EXPECT_EQ(first, u"NumPad2");
  EXPECT_EQ(std::u16string(ctrl.GetHotkeyLabel(0).CStr()), u"1");
  // The new key is written straight into the binding and the controller is not told, so a label
  // remembered from the first call would still say NumPad2.
  ASSERT_TRUE(Controls::GetKeyCode("NumPad7", slot2.first));
  EXPECT_EQ(std::u16string(ctrl.GetShortcutLabel(1).CStr()), u"NumPad7");
  // Indexes outside the slots, here 10 and -1, give an empty label.
  EXPECT_TRUE(ctrl.GetShortcutLabel(10).IsEmpty());
  EXPECT_TRUE(ctrl.GetHotkeyLabel(-1).IsEmpty());
  slot2 = savedSlot;
  direct1 = savedDirect;
  ShutdownKeyNames();
}

}  // namespace
