// The character sheet and the skill tree as the player meets them: the sheet's values of a
// fixed hero and their changes when the equipment or the attribute points change, its spend
// buttons, scrap mode and the turn of the preview; the skill tree's icons learning a skill or
// its next level, its skill point label and its icons from the skill map; both windows drawn
// off screen with the demo's pictures and texts and compared with stored images.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../engine/gfx/GfxTestSupport.h"
#include "../rules/DemoTranscript.h"
#include "../rules/GameDevices.h"
#include "SdlTestEvents.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/TextDatabase.h"
#include "engine/gui/Controls.h"
#include "game/control/EngineLinks.h"
#include "game/control/GameConfig.h"
#include "game/rules/SoundEventCtrl.h"
#include "platform/dinput/ScanCodes.h"
#include "game/control/Localisation.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

class SheetCtrl : public SoundEventCtrl {
 public:
  void SetArmourDisplayFactor(float f) { gameConstants.attributeDisplayFactorArmour = f; }
  void SetGains(float health, float mana, float shield) {
    hitPointGain = health;
    manaGain = mana;
    shieldGain = shield;
  }
};

// The hero of every case: level 2 of a four-level table, 150 experience, 40 hit points, 20
// mana and 10 shield at the start.
class CharacterWindowsGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    InitializeTextDatabase();
    OpenDemoLocalisation();
    ctrl = std::make_unique<SheetCtrl>();
    hero.playerCharacter = true;
    hero.cfgID = "Hero";
    hero.level = 2;
    hero.experience = 150.0f;
    hero.baseAttributes.hitpointsMax = 40.0f;
    hero.baseAttributes.manaMax = 20.0f;
    hero.baseAttributes.shieldEnergyMax = 10.0f;
    hero.RecalculateAttributes(false);
    ctrl->AddInputCtrl(new KorvexInputCtrl(1), 1);
    ctrl->GetPlayerInputCtrl()->SetMainElement(ctrl->GetPlayerInputCtrl()->AddElement(&hero));
    ctrl->SetMainCharacter(&hero);
  }
  void TearDown() override {
    ctrl.reset();
    CloseDemoLocalisation();
    ShutdownTextDatabase();
  }

  static std::string Text(const RVM_GuiText& text) { return ToNarrow(text.GetText()); }
  static std::string ToNarrow(const wString& text) {
    std::string out;
    for (const char16_t* c = text.CStr(); c && *c; ++c) out += char(*c);
    return out;
  }
  CharacterGui& Sheet() { return ctrl->GetCharacterGui(); }
  // Into the body slot and out again, as the equipment windows move it.
  void Equip(ItemBase* item) {
    ASSERT_GE(hero.equipmentSlots[2].AddItem(item), 0);
    hero.OnInventoryChanged();
  }
  void Unequip() {
    hero.equipmentSlots[2].RemoveItem(0, -1, false);
    hero.OnInventoryChanged();
  }

  SkillTreeEntry* Add(const char* name, bool learned = false) {
    SkillTreeEntry* entry = ctrl->GetSkillTree().Insert(name);
    entry->name = name;
    entry->displayName = name;
    entry->type = 1;
    entry->ownClass = 1;
    entry->learned = learned ? 1 : 0;
    return entry;
  }

  std::unique_ptr<SheetCtrl> ctrl;
  CreatureObj_KX hero;
};

// An armour of the body slot that adds armour.
std::unique_ptr<Item_KX> MakeArmour(float armour) {
  auto item = std::make_unique<Item_KX>();
  item->itemId = "leather";
  item->name = "leather";
  item->equipmentSlot = 2;
  ItemAbility ability;
  ability.Set(15, 0, armour);
  item->AddAbility(ability, 0, false);
  return item;
}

TEST_F(CharacterWindowsGuiTest, TheSheetShowsTheHerosValuesAndFollowsItsEquipment) {
  Sheet().BuildLayout();
  Sheet().UpdateValues();
  const CharacterGui::AttributeRows& r = Sheet().rows;
  EXPECT_EQ(Text(Sheet().classLabel), "Wayfarer:");
  EXPECT_EQ(Text(r.levelValue), "2");
  EXPECT_EQ(Text(r.healthValue), "40");
  EXPECT_EQ(Text(r.energyValue), "20");
  EXPECT_EQ(Text(r.shieldValue), "10");
  EXPECT_EQ(Text(r.armourValue), "0");
  EXPECT_EQ(Text(r.weaponValue), "");
  EXPECT_EQ(Text(Sheet().moneyAmount), "0");
  EXPECT_EQ(Sheet().inventoryGrid.inventory.Get(), hero.GetInventory());
  EXPECT_EQ(Sheet().bodySlot.inventory.Get(), hero.GetEquipmentInventory(2));
  EXPECT_EQ(Sheet().weaponSlot.inventory.Get(), hero.GetEquipmentInventory(0));

  // Armour put on: the armour value follows; with the display factor 0.5, 7 shows as 4.
  struct Case {
    float armour, factor;
    const char* shown;
  } cases[] = {{7.0f, 1.0f, "7"}, {7.0f, 0.5f, "4"}, {5.0f, 0.5f, "3"}, {3.0f, 2.0f, "6"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    auto armour = MakeArmour(c.armour);
    ctrl->SetArmourDisplayFactor(c.factor);
    Equip(armour.get());
    Sheet().UpdateValues();
    EXPECT_EQ(Text(r.armourValue), c.shown);
    Unequip();
    Sheet().UpdateValues();
    EXPECT_EQ(Text(r.armourValue), "0");
  }
}

TEST_F(CharacterWindowsGuiTest, TheExperienceBarShowsTheWayToTheNextLevel) {
  ExperienceTable table;
  for (float threshold : {0.0f, 100.0f, 300.0f, 600.0f}) table.levels.GetSlot(table.levels.Add())[0] = threshold;
  struct Case {
    int level;
    float experience;
    float progress;
  } cases[] = {
      {1, 0.0f, 0.0f},     {1, 50.0f, 0.5f},   {2, 150.0f, 0.25f},  {2, 300.0f, 1.0f},
      {3, 450.0f, 0.5f},   // the last span of the table: 300 to 600
      {4, 900.0f, 0.0f},   // beyond the table: no next level, an empty bar
      {0, 50.0f, 0.0f},    // below level 1: level 1 starts at 0 too, an empty span
      {2, 1e30f, 1.0f},    // a huge experience stays within the bar, no overflow
      {3, 100.0f, 0.0f},   // experience below the level's threshold
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(table.GetLevelProgress(c.level, c.experience), c.progress) << c.level << " " << c.experience;
}

TEST_F(CharacterWindowsGuiTest, ThePlusButtonsSpendAttributePointsInTheirOrder) {
  Sheet().BuildLayout();
  ctrl->SetGains(5.0f, 4.0f, 2.4f);
  CharacterGui::AttributeRows& r = Sheet().rows;
  Sheet().UpdateValues();
  EXPECT_FALSE(r.healthPlus.IsVisible());
  EXPECT_FALSE(r.energyPlus.IsVisible());

  struct Case {
    int points;
    bool health, shield, energy;  // clicked in one frame
    float hitpoints, shield_, mana;
    int pointsAfter, sounds;
  } cases[] = {
      {1, true, false, false, 45.0f, 10.0f, 20.0f, 0, 1},
      {2, true, true, true, 45.0f, 12.0f, 20.0f, 0, 2},  // health, then shield; energy finds none left
      {3, false, false, true, 40.0f, 10.0f, 24.0f, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    hero.baseAttributes.hitpointsMax = 40.0f;
    hero.baseAttributes.manaMax = 20.0f;
    hero.baseAttributes.shieldEnergyMax = 10.0f;
    hero.RecalculateAttributes(false);
    hero.attributePoints = c.points;
    ctrl->sounds.clear();
    Sheet().UpdateValues();  // the buttons show while points are left
    ASSERT_TRUE(r.healthPlus.IsVisible());
    r.healthPlus.SetClickCount(c.health ? 1 : 0);
    r.shieldPlus.SetClickCount(c.shield ? 1 : 0);
    r.energyPlus.SetClickCount(c.energy ? 1 : 0);
    Sheet().UpdateValues();
    EXPECT_EQ(hero.attributePoints, c.pointsAfter);
    EXPECT_FLOAT_EQ(hero.GetMaxHealth(1), c.hitpoints);
    EXPECT_FLOAT_EQ(hero.effectiveAttributes.shieldEnergyMax, c.shield_);
    EXPECT_FLOAT_EQ(hero.GetMaxMana(1), c.mana);
    EXPECT_EQ(ctrl->Played("gui_spend_advancepoint"), c.sounds);
    Sheet().UpdateValues();
    EXPECT_EQ(r.healthPlus.IsVisible() != 0, c.pointsAfter > 0);
  }
}

TEST_F(CharacterWindowsGuiTest, AHeldItemKeepsTheSheetAsItIsAndHidingEndsScrapMode) {
  GameDevices devices("CharacterSheetShow", 320, 240);
  ASSERT_EQ(devices.error, "");
  Sheet().Show(1);
  InventoryGui::SetScrapMode(true);
  Sheet().previewYaw = 1.5f;
  g_Gui->SetDragData(1, KorvexGameCtrl::kEquipmentItemDrag);
  Sheet().Show(0);
  EXPECT_TRUE(Sheet().IsVisible());
  EXPECT_TRUE(InventoryGui::IsScrapMode());
  g_Gui->SetDragData(0, nullptr);
  Sheet().Show(0);
  EXPECT_FALSE(Sheet().IsVisible());
  EXPECT_FALSE(InventoryGui::IsScrapMode());
  Sheet().Show(1);
  EXPECT_EQ(Sheet().previewYaw, 0.0f);
}

TEST_F(CharacterWindowsGuiTest, ADragAcrossTheStageTurnsTheModelAndTheTurnIsKept) {
  Sheet().BuildLayout();
  // A drag that starts outside the stage does not turn it.
  Sheet().OnMouse(0, RVM_GuiField::kDragStart, 100, 100);
  EXPECT_EQ(Sheet().dragging, 0);
  // 100 pixels to the right: one radian, kept after the drop.
  Sheet().OnMouse(0, RVM_GuiField::kDragStart, 600, 300);
  ASSERT_EQ(Sheet().dragging, 1);
  Sheet().OnMouse(0, RVM_GuiField::kDrop, 700, 310);
  EXPECT_EQ(Sheet().dragging, 0);
  EXPECT_FLOAT_EQ(Sheet().GetDisplayYaw(), 1.0f);
  EXPECT_FLOAT_EQ(Sheet().previewYaw, 1.0f);
  EXPECT_FLOAT_EQ(Sheet().GetDisplayYaw(), 1.0f);
}

// --- the skill tree -------------------------------------------------------------------------

TEST_F(CharacterWindowsGuiTest, ClickingAnIconLearnsItsSkillOrItsNextLevel) {
  struct Case {
    const char* what;
    bool firstLearned, chained;
    int points;
    const char* shownAfter;
    bool secondLearned, firstLearnedAfter;
    int pointsAfter;
  } cases[] = {
      {"an unlearned skill is learned", false, true, 1, "fire1", false, true, 0},
      {"a learned one learns its next level", true, true, 2, "fire2", true, true, 0},
      {"too few points for the next level", true, true, 1, "fire1", false, true, 1},
      {"a learned skill without a next level", true, false, 5, "fire1", false, true, 5},
      {"no points for the first level", false, true, 0, "fire1", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The slots let go of the entries of the case before, then those go.
    ctrl->AssignSkillSlot(3, nullptr);
    ctrl->AssignSkillDirectSlot(1, nullptr);
    KorvexInputCtrl* input = ctrl->GetPlayerInputCtrl();
    input->activeSkill = input->offensiveSkill = input->defensiveSkill = nullptr;
    ctrl->GetSkillTree().Clear();
    SkillTreeEntry* one = Add("fire1", c.firstLearned);
    SkillTreeEntry* two = Add("fire2");
    two->AdvanceCost = 2;
    two->SkillLevel = 2;
    if (c.chained) one->NextLevelSkill = "fire2";
    ctrl->AssignSkillSlot(3, one);
    ctrl->AssignSkillDirectSlot(1, one);
    hero.skillPoints = c.points;
    ctrl->sounds.clear();
    SkillButton button;
    button.SetSkill(one);
    button.OnMouse(0, RVM_GuiField::kClick, 10, 10);
    EXPECT_STREQ(button.GetSkill()->name.CStr(), c.shownAfter);
    EXPECT_EQ(two->learned != 0, c.secondLearned);
    EXPECT_EQ(one->learned != 0, c.firstLearnedAfter);
    EXPECT_EQ(hero.skillPoints, c.pointsAfter);
    const bool learnedSomething = c.secondLearned || (c.firstLearnedAfter && !c.firstLearned);
    EXPECT_EQ(ctrl->Played("gui_spend_chooseskill"), learnedSomething ? 1 : 0);
    // The slots follow a new level.
    SkillTreeEntry* slotted = c.secondLearned ? two : one;
    EXPECT_EQ(ctrl->GetSkillShortcut(3), slotted);
    EXPECT_EQ(ctrl->GetSkillHotkey(1), slotted);
    EXPECT_EQ(slotted->shortcutIndex, 3);
  }
}

TEST_F(CharacterWindowsGuiTest, TheSkillPointLabelShowsTheUnspentPoints) {
  SkillTreeGui& tree = ctrl->GetSkillTreeGui();
  struct Case {
    int points;
    bool shown;
    const char* text;
  } cases[] = {{3, true, "Skill points: 3"}, {0, false, "Skill points: 3"}, {2, true, "Skill points: 2"},
               {2, true, "Skill points: 2"}};
  for (const Case& c : cases) {
    hero.skillPoints = c.points;
    tree.UpdateSkillPointLabel();
    EXPECT_EQ(Text(tree.GetSkillPointLabel()), c.text);
    EXPECT_EQ(const_cast<RVM_GuiText&>(tree.GetSkillPointLabel()).IsVisible() != 0, c.shown) << c.points;
  }
}

// --- drawn off screen -----------------------------------------------------------------------

// The devices at the demo's window size, the demo's window pictures in the test's folder.
class CharacterWindowsDrawTest : public CharacterWindowsGuiTest {
 protected:
  static constexpr int kW = 1024, kH = 640;
  void SetUp() override {
    const auto options = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
    for (const char* folder : {"graphics/gui", "graphics/skills", "graphics/objects"}) {
      std::filesystem::create_directories(folder);
      std::filesystem::copy(std::string(BRASK_BUILD_DATA_DIR) + "/" + folder, folder, options);
    }
    devices = std::make_unique<GameDevices>("CharacterWindowsDraw", kW, kH);
    ASSERT_EQ(devices->error, "");
    g_Gui->SetFont(*g_DefaultFont, 0xFFFFFFFFu);
    CharacterWindowsGuiTest::SetUp();
    ctrl->CreateCharacterWindows();
  }
  void TearDown() override {
    CharacterWindowsGuiTest::TearDown();
    devices.reset();
  }
  void Frame() {
    g_Gfx->BeginScene();
    g_Gfx->Clear(0xFF000000u);
    g_Gui->Run(0, 1);
    g_Gfx->EndScene();
  }
  std::vector<uint32_t> ReadBack() {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) pixels.push_back(g_Gfx->GetDevice()->TestReadPixel(x, y) | 0xFF000000u);
    return pixels;
  }
  void Expect(const char* name) {
    ExpectStoredImage(std::string(BRASK_TEST_DATA) + "/" + name, ReadBack(), kW, kH, kTolerance);
  }
  // The demo's four skills with their pictures and places: strike (learned), the fire bolt's
  // two levels (one icon) and the skin (learned, defensive).
  void AddIconSkills() {
    struct Icon {
      const char* name;
      const char* picture;
      int x, y;
      bool learned;
    } icons[] = {{"strike", "graphics/skills/power_strike.png", 96, 104, true},
                 {"fire1", "graphics/skills/fire_bolt.png", 200, 104, false},
                 {"fire2", "graphics/skills/fire_bolt2.png", 200, 104, false},
                 {"skin", "graphics/skills/iron_skin.png", 96, 503, true}};
    for (const Icon& i : icons) {
      SkillTreeEntry* entry = Add(i.name, i.learned);
      g_Gfx->LoadTexture(&entry->icon, i.picture);
      entry->IconGuiPos[0] = i.x;
      entry->IconGuiPos[1] = i.y;
    }
    ctrl->FindSkillByName("fire1")->NextLevelSkill = "fire2";
    ctrl->FindSkillByName("skin")->type = 3;
  }
  std::unique_ptr<GameDevices> devices;
};

// The software OpenGL driver keeps two small blocks of its first draw call unreachable, which
// the leak checker of the sanitizer build reports; the images are checked without it.
#if !defined(__SANITIZE_ADDRESS__)

TEST_F(CharacterWindowsDrawTest, TheSheetOfAFixedHero) {
  hero.attributePoints = 2;
  auto armour = MakeArmour(6.0f);
  Equip(armour.get());
  ctrl->ToggleCharacterSheet();
  ASSERT_TRUE(Sheet().IsVisible());
  Frame();
  Frame();
  EXPECT_EQ(Text(Sheet().rows.armourValue), "6");
  Expect("character_sheet");
  Unequip();
  ctrl->SetArmourDisplayFactor(1.0f);
}

TEST_F(CharacterWindowsDrawTest, TheSkillTreeWithALearnedAndALearnableSkill) {
  AddIconSkills();
  hero.skillPoints = 1;
  ctrl->ResetSkillSlots();
  SkillTreeGui& tree = ctrl->GetSkillTreeGui();
  // One icon per chain: the fire bolt's two levels share one.
  ASSERT_EQ(tree.GetButtonCount(), 3);
  EXPECT_NE(tree.FindButton(ctrl->FindSkillByName("fire1")), nullptr);
  EXPECT_EQ(tree.FindButton(ctrl->FindSkillByName("fire2")), nullptr);
  ctrl->ToggleSkillTree();
  Frame();
  Expect("skill_tree");
}

TEST_F(CharacterWindowsDrawTest, SlotKeysOverAnIconAssignItsSkillOnceAPress) {
  AddIconSkills();
  ctrl->ResetSkillSlots();
  ctrl->ToggleSkillTree();
  SkillTreeGui& tree = ctrl->GetSkillTreeGui();
  const ActionKeys savedSlot = g_Controls.GetAction(kActionSkill1 + 1);
  const ActionKeys savedDirect = g_Controls.GetAction(kActionSkillDirect1);
  g_Controls.GetAction(kActionSkill1 + 1) = {{1, 80}, {}, 0xFFFF};  // NumPad2 for slot 2
  g_Controls.GetAction(kActionSkillDirect1) = {{2, 1}, {}, 0xFFFF};  // the right mouse button
  auto over = [&](const char* skill) {
    const RVM_Rect r = tree.FindButton(ctrl->FindSkillByName(skill))->GetScreenRect();
    g_Gui->SetMouseWindowPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  auto key = [&](bool down) {
    PushKey(devices->window, SdlScancodeOfDik(80), down);
    UpdateInputDevices(g_Keyboard);
    Frame();
  };
  SkillTreeEntry* strike = ctrl->FindSkillByName("strike");
  SkillTreeEntry* fire = ctrl->FindSkillByName("fire1");

  over("strike");
  Frame();
  key(true);
  EXPECT_EQ(ctrl->GetSkillShortcut(1), strike);
  EXPECT_EQ(strike->shortcutIndex, 1);
  EXPECT_EQ(ctrl->Played("GuiClick"), 1);
  EXPECT_TRUE(ctrl->skipHotkeysOnce);
  key(false);
  // The same key again empties the slot.
  key(true);
  key(false);
  EXPECT_EQ(ctrl->GetSkillShortcut(1), nullptr);
  EXPECT_EQ(strike->shortcutIndex, -1);
  // An unlearned skill is refused.
  over("fire1");
  Frame();
  key(true);
  key(false);
  EXPECT_EQ(ctrl->GetSkillShortcut(1), nullptr);
  EXPECT_EQ(fire->shortcutIndex, -1);
  EXPECT_EQ(ctrl->Played("GuiError"), 1);

  // A mouse button held over several frames assigns once: it counts its press, not its state.
  over("strike");
  PushButton(devices->window, SDL_BUTTON_RIGHT, true, 10, 10);
  for (int frame = 0; frame < 4; ++frame) {
    UpdateInputDevices(g_Keyboard);
    Frame();
  }
  EXPECT_EQ(ctrl->GetSkillHotkey(0), strike);
  PushButton(devices->window, SDL_BUTTON_RIGHT, false, 10, 10);
  UpdateInputDevices(g_Keyboard);
  Frame();
  EXPECT_EQ(ctrl->GetSkillHotkey(0), strike);
  g_Controls.GetAction(kActionSkill1 + 1) = savedSlot;
  g_Controls.GetAction(kActionSkillDirect1) = savedDirect;
}

#endif

}  // namespace
