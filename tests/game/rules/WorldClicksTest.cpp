// Clicks on the world: which elements the cursor may take, the cursor interaction they offer,
// the hero's target, and the command each click of the two click schemes gives the player's
// input controller.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "engine/gui/RVM_Gui.h"
#include "game/data/KI_Strategy.h"
#include "game/gui/ObjectNameGui.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexClickableElementCriteriaValidator.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

using Validator = KorvexClickableElementCriteriaValidator;

// The ground under the mouse is a fixed point (or none).
class ClickInput : public KorvexInputCtrl {
 public:
  ClickInput() : KorvexInputCtrl(1) {}
  bool hasGround = true;
  float ground[2] = {300.0f, 400.0f};
  bool GetMouseGroundPoint(float* out, bool) override {
    if (!hasGround) return false;
    out[0] = ground[0];
    out[1] = ground[1];
    return true;
  }
};

// The mouse points at a list of elements, nearest first; a pick takes the first one the
// validator accepts and records the validator's flags and the radius.
class ClickCtrl : public KorvexGameCtrl {
 public:
  std::vector<WorldElem*> underMouse;
  std::vector<int> pickFlags;
  float pickRadius = -1.0f;
  int modal = 0;
  bool multiplayer = false;
  WorldElem* PickAtMouse(ElementCriteriaValidator* filter, float f) override {
    auto* validator = dynamic_cast<Validator*>(filter);
    pickFlags.push_back(validator ? validator->flags : -1);
    pickRadius = f;
    for (WorldElem* e : underMouse)
      if (!filter || filter->IsValid(e)) return e;
    return nullptr;
  }
  int IsModalGuiOpen(int) override { return modal; }
  int drops = 0;
  int DropItem(ItemBase*, Inventory*, WorldElem*, float, float, float) override {
    ++drops;
    return 7;
  }
  bool IsMultiplayer() override { return multiplayer; }
  void Hover(WorldElem* element) { hoveredElement = element; }
  WorldCtrl& World() { return world; }
};

// Whether the player's commands record themselves in the controller's fields; until they do,
// the click tables cannot be observed.
class WorldClicksTest : public ::testing::Test {
 protected:
  // The click scheme and the buttons of the primary, secondary and skill actions.
  void UseButtons(int scheme, int primary, int secondary, int skill) {
    ctrl.clickScheme = scheme;
    ctrl.primaryButton = primary;
    ctrl.secondaryButton = secondary;
    ctrl.skillActionButton = skill;
  }
  void SetUp() override {
    ResetLog();
    input = new ClickInput();
    ctrl.AddInputCtrl(input, 1);
    hero.party = 1;
    hero.playerCharacter = true;
    hero.x = 0.0f;
    hero.y = 0.0f;
    hero.size = 20.0f;
    ctrl.SetMainCharacter(&hero);
    hero.controller = input;
    weapon = new Item_KX();
    weapon->itemId = "itm_sword";
    weapon->weaponStrategies.Add(&swordStrategy);
    hero.equipmentSlots[0].AddItem(weapon);

    monster.party = 2;
    monster.x = 500.0f;
    friendNpc.party = 1;
    friendNpc.x = 600.0f;
    friendNpc.clickSize = 30.0f;
    bystander.party = 1;
    usable.onUse = "talk.c";
    usable.x = 700.0f;
    usable.world = &ctrl.World();
    loot.pickUp = 1;
    loot.itemRecord = new ItemBase();
    loot.world = &ctrl.World();
    loot.x = 10.0f;
    skill.type = 1;
    skill.strategy = &skillStrategy;
  }
  void TearDown() override {
    ctrl.SetMainCharacter(nullptr);
    hero.controller = nullptr;
  }

  // The skill as the hero's active skill; false while the slots cannot hold it yet.
  bool SlotSkill(SkillTreeEntry* entry) {
    input->activeSkill = entry;
    return ctrl.GetSlotSkill(1, true, false) == entry;
  }
  // The input controller's move and attack commands, and their element where they have one
  // (a move of kind 2, an attack of kind 3).
  void ExpectCommands(int move, int attack, const WorldElem* element) {
    EXPECT_EQ(input->moveCommand, move);
    EXPECT_EQ(input->attackCommand, attack);
    if (move == 2) {
      EXPECT_EQ(input->moveElement.Get(), element);
    }
    if (attack == 3) {
      EXPECT_EQ(input->attackElement.Get(), element);
    }
  }
  void ClearCommands() {
    input->moveCommand = 0;
    input->attackCommand = 0;
    input->moveElement = nullptr;
    input->attackElement = nullptr;
    input->attackStrategy = nullptr;
    input->skillAttack = false;
  }

  ClickCtrl ctrl;
  ClickInput* input = nullptr;  // owned by the controller
  CreatureObj_KX hero, monster, friendNpc, corpse, bystander;
  WorldElem usable{kElemItem}, loot{kElemItem}, plain{kElemItem}, wall{kElemWall};
  Item_KX* weapon = nullptr;
  KI_Strategy swordStrategy, skillStrategy;
  SkillTreeEntry skill;
};

TEST_F(WorldClicksTest, TheValidatorTakesCreaturesAndItemsByItsFlags) {
  corpse.party = 2;
  corpse.dead = 1;
  CreatureObj_KX unselectable;
  unselectable.party = 2;
  unselectable.highlight = -1;
  CreatureObj_KX plainFriend;
  plainFriend.party = 1;
  CreatureObj_KX fellow;
  fellow.playerCharacter = true;
  fellow.party = 3;
  struct Case {
    const char* what;
    WorldElem* element;
    int flags;
    bool valid;
  } cases[] = {
      {"a living hostile creature, living and hostile", &monster, 1 | 4, true},
      {"a living hostile creature, dead only", &monster, 2 | 4, false},
      {"a living hostile creature, living but friendly only", &monster, 1 | 8, false},
      {"a dead hostile creature never counts as hostile", &corpse, 2 | 4, false},
      {"a dead creature as a non-hostile one", &corpse, 2 | 8, true},
      {"a dead creature, living only", &corpse, 1 | 8, false},
      {"a negative selectable state", &unselectable, 1 | 4, false},
      {"a friend with a click value", &friendNpc, 1 | 4, true},
      {"a friend without a click value", &plainFriend, 1 | 4, false},
      {"a friend without a click value, friendly accepted", &plainFriend, 1 | 8, true},
      {"an item with a use script, hostile only", &usable, 7, false},
      {"an item with a use script, friendly accepted", &usable, 8, true},
      {"an item that can be picked up", &loot, 0, true},
      {"an item that cannot be used", &plain, 7, false},
      {"an item that cannot be used, unusable accepted", &plain, 16, true},
      {"a wall", &wall, 31, false},
      {"the hero itself", &hero, 31, false},
      {"another player's hero outside a network game", &fellow, 31, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Validator validator(&ctrl, c.flags);
    EXPECT_EQ(validator.IsValid(c.element), c.valid);
  }
  Validator all(&ctrl, 31);
  EXPECT_FALSE(all.IsValid(nullptr));

  // A fallen fellow player can be clicked in a network game.
  ctrl.multiplayer = true;
  fellow.dying = 1;
  EXPECT_TRUE(all.IsValid(&fellow));
  fellow.dying = 0;
  EXPECT_FALSE(all.IsValid(&fellow));
}

TEST_F(WorldClicksTest, InFogOfWarModeThreeOnlyAnElementAtLeastHalfVisibleCanBeHovered) {
  WorldCtrl& world = ctrl.World();
  world.fogOfWar = 3;
  world.W = 4;
  world.H = 4;
  world.tileW = world.tileH = 100.0f;
  world.floorVertices.assign(25, VSD_FloorVertex{});
  world.cellsAcross = world.cellsDown = 1;
  world.cellActiveFlags.assign(1, 1);
  world.viewRadius = 5000.0f;
  monster.x = 200.0f;
  monster.y = 100.0f;  // vertex (2, 1)
  ctrl.underMouse = {&monster};
  struct Case {
    float visibility;
    uint8_t active;
    bool hovered;
  } cases[] = {{0.49f, 1, false}, {0.5f, 1, true}, {1.0f, 1, true}, {1.0f, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visibility);
    world.floorVertices[2 + 1 * 5].visibility = c.visibility;
    world.cellActiveFlags[0] = c.active;
    ctrl.UpdateHoveredElement();
    EXPECT_EQ(ctrl.GetHoveredElement(), c.hovered ? &monster : nullptr);
  }
  // Outside the level's floor, or in another fog mode, the fog has no say.
  monster.x = -900.0f;
  ctrl.UpdateHoveredElement();
  EXPECT_EQ(ctrl.GetHoveredElement(), nullptr);
  world.fogOfWar = 1;
  ctrl.UpdateHoveredElement();
  EXPECT_EQ(ctrl.GetHoveredElement(), &monster);
}

TEST_F(WorldClicksTest, TheHoverSearchUsesTheHoverFlagsAndRadiusAndStopsWhileAModalWindowIsOpen) {
  ctrl.searchRadius = 35.0f;
  ctrl.underMouse = {&friendNpc, &monster};
  friendNpc.clickSize = -1.0f;  // a friend without a click value is passed over
  ctrl.UpdateHoveredElement();
  EXPECT_EQ(ctrl.GetHoveredElement(), &monster);
  ASSERT_EQ(ctrl.pickFlags.size(), 1u);
  EXPECT_EQ(ctrl.pickFlags[0], 7);
  EXPECT_FLOAT_EQ(ctrl.pickRadius, 35.0f);
  EXPECT_EQ(ctrl.GetTargetCreature(), &monster);

  // A rendered frame of the game state refreshes the hovered element once.
  ctrl.underMouse = {&friendNpc};
  friendNpc.clickSize = 30.0f;
  ctrl.RenderGameState();
  EXPECT_EQ(ctrl.pickFlags.size(), 2u);
  EXPECT_EQ(ctrl.GetHoveredElement(), &friendNpc);
  EXPECT_EQ(ctrl.GetTargetCreature(), &friendNpc);

  ctrl.modal = 1;
  ctrl.UpdateHoveredElement();
  EXPECT_EQ(ctrl.GetHoveredElement(), nullptr);
  EXPECT_EQ(ctrl.pickFlags.size(), 2u);  // no search while the window is open
  // Without a hovered creature the engine's search around the hero answers.
  EXPECT_NE(ctrl.GetTargetCreature(), &friendNpc);
}

TEST_F(WorldClicksTest, TheInteractionOfAnElementFollowsItsKindTheUseModeAndTheReach) {
  WorldElem nearUsable(kElemItem);
  nearUsable.onUse = "open.c";
  nearUsable.x = 10.0f;
  CreatureObj_KX nearFriend;
  nearFriend.party = 1;
  nearFriend.x = 15.0f;
  CreatureObj_KX unselectable;
  unselectable.highlight = -1;
  struct Case {
    const char* what;
    WorldElem* element;
    int useMode;
    int interaction;
  } cases[] = {
      {"a use-script item out of reach, use mode", &usable, 1, 1},
      {"a use-script item in reach, use mode", &nearUsable, 1, 3},
      {"a use-script item in reach, no use mode", &nearUsable, 0, 1},
      {"a plain item", &plain, 1, 1},
      {"a creature out of reach, use mode", &monster, 1, 1},
      {"a creature in reach, use mode", &nearFriend, 1, 3},
      {"a creature out of reach, no use mode", &monster, 0, 1},
      {"a creature in reach, no use mode", &nearFriend, 0, 0},
      {"a creature of negative selectable state", &unselectable, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl.useMode = uint8_t(c.useMode);
    ctrl.Hover(c.element);
    EXPECT_EQ(ctrl.GetInteraction(c.element), c.interaction);
    // Any element other than the hovered one offers nothing.
    EXPECT_EQ(ctrl.GetInteraction(&loot), 0);
  }
  ctrl.Hover(nullptr);
  EXPECT_EQ(ctrl.GetInteraction(nullptr), 0);
}

TEST_F(WorldClicksTest, ADeadHostileCreatureIsClickableOnlyWhileTheActiveSkillHighlightsTheDead) {
  corpse.party = 2;
  corpse.dead = 1;
  Validator hover(&ctrl, Validator::kHoverFlags);
  EXPECT_FALSE(ctrl.IsDeadHighlightTarget(&corpse));
  EXPECT_FALSE(hover.IsValid(&corpse));
  skill.HighlightDeadMonsters = 1;
  ASSERT_TRUE(SlotSkill(&skill));
  struct Case {
    const char* what;
    int party;
    uint8_t dead;
    uint8_t placeholder;
    bool target;
  } cases[] = {
      {"a dead enemy", 2, 1, 0, true},
      {"a dead friend", 1, 1, 0, false},
      {"a living enemy", 2, 0, 0, false},
      {"a dead enemy, a placeholder skill", 2, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    corpse.party = c.party;
    corpse.dead = c.dead;
    skill.NoSkill = c.placeholder;
    EXPECT_EQ(ctrl.IsDeadHighlightTarget(&corpse), c.target);
    if (c.dead) {
      EXPECT_EQ(hover.IsValid(&corpse), c.target);
    }
    ctrl.Hover(&corpse);
    if (c.target) {
      EXPECT_EQ(ctrl.GetInteraction(&corpse), 2);
    }
  }
}

TEST_F(WorldClicksTest, ClickSchemeZeroGivesTheCommandOfEachClick) {
  UseButtons(0, 0, 0, 1);
  struct Case {
    const char* what;
    WorldElem* hovered;
    bool force;
    int move, attack;
    WorldElem* element;
    float px, py;
  } cases[] = {
      {"a hostile creature is attacked", &monster, false, 0, 3, &monster, 0, 0},
      {"a friend is gone to", &friendNpc, false, 2, 0, &friendNpc, 0, 0},
      {"an item is gone to", &loot, false, 2, 0, &loot, 0, 0},
      {"the ground is walked to", nullptr, false, 1, 0, nullptr, 300, 400},
      {"forced on the ground attacks the ground", nullptr, true, 0, 4, nullptr, 300, 400},
      {"forced on a friend acts at its position", &friendNpc, true, 0, 4, nullptr, 600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearCommands();
    ctrl.Hover(c.hovered);
    ctrl.underMouse.clear();
    if (c.hovered) ctrl.underMouse.push_back(c.hovered);
    input->held[3] = c.force ? 1 : 0;
    ctrl.OnWorldClick(0, false);
    ExpectCommands(c.move, c.attack, c.element);
    if (c.move == 1) {
      EXPECT_FLOAT_EQ(input->movePoint[0], c.px);
    }
    if (c.attack == 4) {
      EXPECT_FLOAT_EQ(input->attackPoint[0], c.px);
      EXPECT_FLOAT_EQ(input->attackPoint[1], c.py);
    }
    if (c.attack) {
      EXPECT_EQ(input->attackStrategy, &swordStrategy);
      EXPECT_FALSE(input->skillAttack);
    }
  }
}

// A click acts on what lies under the cursor when the button goes down, not on what lay under
// it when the last frame was drawn: the cursor's last move and the press can be read in one
// frame (a slow frame under load, a quick click), and then the frame's hover was searched at
// the cursor's old place. A forced click (from a creature's name label) keeps the element
// that its sender set.
TEST_F(WorldClicksTest, AClickActsOnTheElementUnderTheCursorAtThePressNotOnTheLastFramesHover) {
  ctrl.clickScheme = 0;
  ctrl.primaryButton = 0;
  ctrl.skillActionButton = 1;
  struct Case {
    const char* what;
    WorldElem* lastFrame;
    WorldElem* atPress;
    bool forced;
    int move, attack;
    WorldElem* element;
  } cases[] = {
      {"the cursor came onto a small item", nullptr, &loot, false, 2, 0, &loot},
      {"the cursor came onto an enemy", nullptr, &monster, false, 0, 3, &monster},
      {"the cursor left an enemy for the ground", &monster, nullptr, false, 1, 0, nullptr},
      {"the cursor went from an enemy to a friend", &monster, &friendNpc, false, 2, 0, &friendNpc},
      {"a forced click keeps its sender's element", &friendNpc, nullptr, true, 2, 0, &friendNpc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearCommands();
    ctrl.underMouse.clear();
    if (c.lastFrame) ctrl.underMouse.push_back(c.lastFrame);
    ctrl.UpdateHoveredElement();
    ASSERT_EQ(ctrl.GetHoveredElement(), c.lastFrame);
    ctrl.underMouse.clear();
    if (c.atPress) ctrl.underMouse.push_back(c.atPress);
    ctrl.OnWorldClick(0, c.forced);
    ExpectCommands(c.move, c.attack, c.element);
    // The hover that the next frame's cursor and highlights use is the click's.
    EXPECT_EQ(ctrl.GetHoveredElement(), c.forced ? c.lastFrame : c.atPress);
  }
}

TEST_F(WorldClicksTest, TheSkillButtonUsesTheActiveSkillByItsTargetMode) {
  ASSERT_TRUE(SlotSkill(&skill));
  ctrl.primaryButton = 0;
  ctrl.secondaryButton = 1;
  ctrl.skillActionButton = 2;
  ctrl.searchRadius = 25.0f;
  skill.TargetFilter = 1 | 4;
  struct Case {
    const char* what;
    int scheme, targetMode;
    WorldElem* underMouse;
    bool ground, force;
    int attack;
    WorldElem* target;
  } cases[] = {
      {"target mode 1 on an enemy attacks it", 0, 1, &monster, true, false, 3, &monster},
      {"target mode 2 on an enemy attacks it", 0, 2, &monster, true, false, 3, &monster},
      {"target mode 2 on empty ground does nothing", 0, 2, nullptr, true, false, 0, nullptr},
      {"target mode 1 on empty ground uses it there", 0, 1, nullptr, true, false, 4, nullptr},
      {"target mode 0 never searches", 0, 0, &monster, true, false, 4, nullptr},
      {"a friend outside the filter is no target", 0, 2, &bystander, true, false, 0, nullptr},
      {"a friend with a click value is a target", 0, 2, &friendNpc, true, false, 3, &friendNpc},
      {"no ground under the mouse", 0, 1, nullptr, false, false, 0, nullptr},
      {"scheme 1, target mode 2 on an enemy", 1, 2, &monster, true, false, 3, &monster},
      {"scheme 1, target mode 2 on empty ground", 1, 2, nullptr, true, false, 0, nullptr},
      {"scheme 1, forced, acts at the point", 1, 2, &monster, true, true, 4, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearCommands();
    ctrl.pickFlags.clear();
    ctrl.clickScheme = c.scheme;
    skill.TargetMode = c.targetMode;
    ctrl.underMouse.clear();
    if (c.underMouse) ctrl.underMouse.push_back(c.underMouse);
    ctrl.Hover(nullptr);
    input->hasGround = c.ground;
    input->held[3] = c.force ? 1 : 0;
    ctrl.OnWorldClick(2, false);
    EXPECT_EQ(input->moveCommand, 0);
    EXPECT_EQ(input->attackCommand, c.attack);
    if (c.attack) {
      EXPECT_EQ(input->attackStrategy, &skillStrategy);
      EXPECT_TRUE(input->skillAttack);
    }
    if (c.attack == 3) {
      EXPECT_EQ(input->attackElement.Get(), c.target);
    }
    // At the element under the mouse, else at the ground there.
    if (c.attack == 4) {
      EXPECT_FLOAT_EQ(input->attackPoint[0], c.underMouse ? c.underMouse->x : 300.0f);
    }
    // The click's hover search first, then the skill's own target search.
    if (c.targetMode != 0 && !c.force) {
      ASSERT_EQ(ctrl.pickFlags.size(), 2u);
      EXPECT_EQ(ctrl.pickFlags[0], Validator::kHoverFlags);
      EXPECT_EQ(ctrl.pickFlags[1], 5);
      EXPECT_FLOAT_EQ(ctrl.pickRadius, 25.0f);
    }
  }
  // Without an active skill, or one without a strategy, nothing happens.
  for (SkillTreeEntry* entry : {static_cast<SkillTreeEntry*>(nullptr), &skill}) {
    ClearCommands();
    skill.strategy = nullptr;
    input->activeSkill = entry;
    ctrl.OnWorldClick(2, false);
    EXPECT_EQ(input->attackCommand, 0);
  }
}

TEST_F(WorldClicksTest, ClickSchemeOneGivesTheCommandOfEachButton) {
  UseButtons(1, 0, 1, 2);
  struct Case {
    const char* what;
    int button;
    WorldElem* hovered;
    bool force;
    int requirement;
    int move, attack;
    WorldElem* element;
  } cases[] = {
      {"primary on a usable item goes to it", 0, &loot, false, 0, 2, 0, &loot},
      {"primary on an enemy walks to the ground", 0, &monster, false, 0, 1, 0, nullptr},
      {"primary on the ground walks there", 0, nullptr, false, 0, 1, 0, nullptr},
      {"weapon on an enemy attacks it", 1, &monster, false, 0, 0, 3, &monster},
      {"weapon on a friend acts at the point", 1, &friendNpc, false, 0, 0, 4, nullptr},
      {"weapon on the ground acts there", 1, nullptr, false, 0, 0, 4, nullptr},
      {"weapon on the ground, a target required", 1, nullptr, false, 2, 0, 0, nullptr},
      {"weapon forced on an enemy acts at the point", 1, &monster, true, 0, 0, 4, nullptr},
      {"another button does nothing", 4, &monster, false, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearCommands();
    ctrl.Hover(c.hovered);
    ctrl.underMouse.clear();
    if (c.hovered) ctrl.underMouse.push_back(c.hovered);
    ctrl.controlSwitch = uint8_t(c.requirement);
    input->held[3] = c.force ? 1 : 0;
    ctrl.OnWorldClick(c.button, false);
    ExpectCommands(c.move, c.attack, c.element);
    if (c.move == 1) {
      EXPECT_FLOAT_EQ(input->movePoint[1], 400.0f);
    }
    if (c.attack) {
      EXPECT_EQ(input->attackStrategy, &swordStrategy);
    }
  }
}

TEST_F(WorldClicksTest, AClickIsRefusedWithAnItemInTheHandOverAWindowOrWithoutAHero) {
  ctrl.clickScheme = 0;
  ctrl.primaryButton = 0;
  ctrl.skillActionButton = 1;

  // Over a window only a forced click goes through.
  ctrl.mouseOverGui = true;
  ctrl.OnWorldClick(0, false);
  EXPECT_EQ(input->moveCommand, 0);
  ctrl.OnWorldClick(0, true);
  EXPECT_EQ(input->moveCommand, 1);
  ctrl.mouseOverGui = false;

  // No hero: nothing.
  ClickCtrl heroless;
  auto* other = new ClickInput();
  heroless.AddInputCtrl(other, 1);
  heroless.clickScheme = 0;
  heroless.OnWorldClick(0, false);
  EXPECT_EQ(other->moveCommand, 0);
}

TEST_F(WorldClicksTest, AClickWithAnItemInTheHandDropsItAndGivesNoCommand) {
  Item_KX* held = new Item_KX();
  held->itemId = "itm_potion";
  Inventory shelf;
  shelf.AddItem(held);
  ctrl.RemoveInventoryItem(&shelf, 0, 0);
  ASSERT_EQ(ctrl.GetHand().GetCount(), 1);
  ctrl.OnWorldClick(0, false);
  EXPECT_EQ(ctrl.drops, 1);
  EXPECT_EQ(ctrl.GetHand().GetCount(), 0);
  EXPECT_EQ(input->moveCommand, 0);
  EXPECT_EQ(input->attackCommand, 0);
}

TEST_F(WorldClicksTest, APressThatNoWindowTakesReachesTheWorldClick) {
  RVM_Gui gui;
  gui.SetScreenSize(1024, 768);
  gui.Init(nullptr, nullptr, nullptr);
  RVM_Gui* saved = g_Gui;
  g_Gui = &gui;
  KorvexGameCtrl::InstallWorldClickHook();
  g_Gui = saved;
  // The world click of an item in the hand drops it: one drop for each press, none for the
  // release.
  auto hold = [&] {
    Inventory shelf;
    shelf.AddItem(new Item_KX());
    ctrl.RemoveInventoryItem(&shelf, 0, 0);
    ASSERT_EQ(ctrl.GetHand().GetCount(), 1);
  };
  hold();
  gui.SetMouseWindowPos(500, 400);
  gui.QueueMouseEvent(0, 0, 500, 400);
  gui.QueueMouseEvent(0, 1, 500, 400);
  gui.Run(1, 1);
  EXPECT_EQ(ctrl.drops, 1);
  EXPECT_EQ(ctrl.GetHand().GetCount(), 0);
  hold();
  gui.QueueMouseEvent(0, 1, 500, 400);
  gui.Run(1, 1);
  EXPECT_EQ(ctrl.drops, 1);
  ctrl.ClearItemDrag();
}

TEST_F(WorldClicksTest, WithoutThePlayersInputControllerAClickIsTheControllersError) {
  ClickCtrl bare;
  CreatureObj_KX lone;
  bare.SetMainCharacter(&lone);
  try {
    bare.OnWorldClick(0, false);
    ADD_FAILURE() << "no error";
  } catch (const ErrorMsg& e) {
    EXPECT_NE(std::string(e.message).find("Invalid input selected: 0"), std::string::npos) << e.message;
  }
  bare.SetMainCharacter(nullptr);
}

// The name label shown under the mouse over a creature: a press on it acts on its creature as
// a click on the creature itself would (the label being a window under the mouse does not
// take the click from the world): a friend is gone to, an enemy attacked.
TEST_F(WorldClicksTest, APressOnANameLabelActsOnItsCreature) {
  UseButtons(0, 0, 0, 1);
  RVM_Gui gui;
  gui.SetScreenSize(1024, 768);
  gui.Init(nullptr, nullptr, nullptr);
  RVM_Gui* saved = g_Gui;
  g_Gui = &gui;
  const struct Case {
    const char* what;
    CreatureObj_KX* creature;
    int move, attack;
  } cases[] = {
      {"a friend's label", &friendNpc, 2, 0},
      {"an enemy's label", &monster, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearCommands();
    ctrl.Hover(nullptr);
    ObjectNameGui label;
    gui.AddWindow(&label);
    label.SetObject(c.creature);
    label.SetPos(400, 300);
    label.SetSize(200, 40);
    label.Show(1);
    gui.SetMouseWindowPos(500, 320);
    gui.QueueMouseEvent(0, 0, 500, 320);
    gui.Run(1, 1);
    ExpectCommands(c.move, c.attack, c.creature);
    gui.GetRoot()->RemoveChild(&label);
  }

  // The skill button pressed on an enemy's label (the skill key presses it at the cursor), and
  // a skill hotkey's click with the cursor over the label, use the active skill on the
  // labelled enemy; a window that is no label still takes the hotkey's click.
  ASSERT_TRUE(SlotSkill(&skill));
  skill.TargetMode = 0;
  const struct Press {
    const char* what;
    bool queued, overLabel;
    int attack;
  } presses[] = {
      {"the skill button pressed on the label", true, true, 4},
      {"a hotkey's click over the label", false, true, 4},
      {"a hotkey's click over another window", false, false, 0},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.what);
    ClearCommands();
    ctrl.Hover(nullptr);
    ctrl.underMouse.clear();
    ObjectNameGui label;
    RVM_GuiField window;
    RVM_GuiField& shown = p.overLabel ? static_cast<RVM_GuiField&>(label) : window;
    gui.AddWindow(&shown);
    label.SetObject(&monster);
    shown.SetPos(400, 300);
    shown.SetSize(200, 40);
    shown.Show(1);
    gui.SetMouseWindowPos(500, 320);
    if (p.queued) {
      gui.QueueMouseEvent(1, 0, 500, 320);
      gui.Run(1, 1);
    } else {
      ctrl.OnWorldClick(1, false);
    }
    EXPECT_EQ(input->moveCommand, 0);
    EXPECT_EQ(input->attackCommand, p.attack);
    if (p.attack == 4) {
      EXPECT_EQ(input->attackStrategy, &skillStrategy);
      EXPECT_TRUE(input->skillAttack);
      EXPECT_FLOAT_EQ(input->attackPoint[0], monster.x);
    }
    gui.GetRoot()->RemoveChild(&shown);
  }
  g_Gui = saved;
}

}  // namespace
