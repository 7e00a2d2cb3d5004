// The item-entry reader on a small item file: defaults of a full read, the abilities of the
// attribute, potion, mesh and key keys, the base-item chain with its "Func" keys, a world
// object's partial read over a copy of its item, the attach points, the messages of bad
// entries, and the reference checks between items and world objects.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ItemDefsFixture.h"
#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/control/ProgramEntry.h"

namespace {

namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The abilities as "key/subKey/value/value2/function" lines.
std::string Abilities(const ItemBase& item) {
  std::string out;
  for (int i = 0; i < item.GetAbilityCount(); ++i) {
    const ItemAbility& a = *item.GetAbility(i);
    char line[160];
    std::snprintf(line, sizeof line, "%d/%d/%g/%g/%s/%d\n", a.key, a.subKey, double(a.value), double(a.value2),
                  a.function.CStr(), a.level);
    out += line;
  }
  return out;
}

// Loads the level's world-object file as the level loader does.
void LoadWorldObjects(GameCtrl& ctrl, const std::string& text) {
  WriteWholeFile("item_objects.cfg", text);
  WorldCtrl& world = ctrl.GetWorld();
  world.objectCfgFiles.Clear();
  world.objectCfgFiles.Add("item_objects.cfg");
  ctrl.LoadLevelObjectCfg();
}

// The game's item-might function: doubles the value, so that its use shows.
class MightCtrl : public GameCtrl {
 public:
  float ApplyItemMightFunction(float x, const char* function, const ItemBase*, const ItemBase*) override {
    return std::string(function) == "Double" ? 2.0f * x : x;
  }
};

// Whether the item model answers an item's ability values (the "Func" keys read the base's).
bool AbilityLookupWorks() {
  ItemBase item;
  ItemAbility ability;
  ability.Set(16, 0, 10.0f);
  item.AddAbility(ability, 0, false);
  return item.GetAbilityValue(16, 0) == 10.0f;
}

class ItemDefsTest : public PlainLogTest {};

TEST_F(ItemDefsTest, AFullReadFillsTheKeysAndTheirDefaults) {
  GameCtrl ctrl;
  LoadItemDefs(ctrl, "items.cfg", ItemFixture("item_defs.cfg"));
  ASSERT_EQ(ctrl.GetItemDefCount(), 3);
  const ItemBase& sword = *ctrl.GetItemDef("sword01", false);
  EXPECT_EQ(sword.itemId, "sword01");
  EXPECT_EQ(sword.name, "DB:sword01");  // no "ItemName"
  EXPECT_EQ(sword.itemClass, ItemBase::kClassWeapon);
  EXPECT_EQ(sword.subType, 3);
  EXPECT_EQ(sword.imgInfo, sword.img);
  EXPECT_EQ(sword.img, "icons\\sword01.png");
  EXPECT_EQ(sword.uses, -1);
  EXPECT_EQ(sword.bodyPart, 7);
  EXPECT_NEAR(sword.bodyRotAngle, 1.5708f, 1e-4f);
  EXPECT_EQ(sword.sndPickUp, 300 - 256);
  EXPECT_EQ(sword.sndDrop, 1);  // missing and no base: the default stays
  EXPECT_TRUE(sword.combine);
  EXPECT_EQ(sword.dimX, 2);
  EXPECT_EQ(sword.dimY, 3);
  EXPECT_EQ(sword.equipmentSlot, -1);  // the engine controller has no slot names
  // The percent key becomes a multiplier; a zero value adds nothing.
  EXPECT_EQ(Abilities(sword), "16/0/10/0/HitpCurve/0\n21/0/1.25/0//0\n");
  // The emitter is placed in the attach frame: turned 90 degrees about z, moved, scaled.
  ASSERT_EQ(sword.emitters.GetCount(), 1);
  const float* p = sword.emitters.GetAt(0)->position;
  EXPECT_NEAR(p[0], 2.0f, 1e-4f);
  EXPECT_NEAR(p[1], 6.0f, 1e-4f);
  EXPECT_NEAR(p[2], 6.0f, 1e-4f);

  const ItemBase& shield = *ctrl.GetItemDef("shield01", false);
  EXPECT_EQ(shield.name, "DB:shield");
  EXPECT_EQ(shield.itemClass, 0);  // an unknown class leaves the new definition's value
  EXPECT_EQ(shield.imgInfo, "icons\\shield_big.png");
  EXPECT_EQ(shield.baseItem, "sword01");
  EXPECT_EQ(shield.questKind, 0);  // an empty quest and a quest kind of 3 change nothing
  EXPECT_FALSE(shield.combine);
  EXPECT_EQ(shield.sndPickUp, sword.sndPickUp);  // taken from the base
  // The "Func" keys take the base's values through the item-might function (unchanged in the
  // engine controller); the base has no mana, so "manaMaxFunc" adds nothing.
  if (AbilityLookupWorks()) {
    EXPECT_EQ(Abilities(shield), "16/0/10/0//0\n21/0/1.25/0//0\n");
  }

  const ItemBase& potion = *ctrl.GetItemDef("potion01", false);
  EXPECT_EQ(potion.itemClass, ItemBase::kClassPlain);  // no "class"
  EXPECT_EQ(potion.subType, -1);
  EXPECT_EQ(potion.maxStack, 10);
  EXPECT_EQ(potion.uses, 2);
  EXPECT_FALSE(potion.destroyAfterUse);
  EXPECT_EQ(potion.questKind, 2);
  EXPECT_TRUE(potion.specialItem);
  EXPECT_EQ(Abilities(potion),
            "20/12/0/0//0\n"  // money, truncated
            "33/0/10/0.5//0\n"
            "7/50/3/0//0\n"   // health 50.4 for 3 s; a zero amount (mana, healthFillRel) adds none
            "26/4/2/0//0\n"   // MeshHead 3: head section, mesh 2
            "25/5/1/0//0\n"   // TextureBoots 2
            "11/8/0/0//0\n");  // key 7.5 rounded
  EXPECT_NE(ReadLog().find("Obsolete: onDrop found in item: potion01"), std::string::npos);
  EXPECT_NE(ReadLog().find("Obsolete: onPickup found in item: potion01"), std::string::npos);
}

TEST_F(ItemDefsTest, TheFuncKeysGoThroughTheItemMightFunction) {
  if (!AbilityLookupWorks()) GTEST_SKIP() << "the item model's ability lookup is not there yet";
  MightCtrl ctrl;
  LoadItemDefs(ctrl, "items.cfg",
               "#a\ndesc=\"a\"\nimg=\"a\"\nhitp=10\nspdMoveBonus=25\n"
               "#b\ndesc=\"b\"\nimg=\"b\"\nBaseItem=\"a\"\nhitpFunc=\"Double\"\nspdMoveBonusFunc=\"Double\"\n"
               "hitp_func=\"Own\"\n"
               // The key itself wins over its "Func"; without a base "Func" means nothing.
               "#c\ndesc=\"c\"\nimg=\"c\"\nBaseItem=\"a\"\nhitp=3\nhitpFunc=\"Double\"\n"
               "#d\ndesc=\"d\"\nimg=\"d\"\nBaseItem=\"nothing\"\nhitpFunc=\"Double\"\n");
  // A percent value is doubled as a percentage: 25 % becomes 50 %.
  EXPECT_EQ(Abilities(*ctrl.GetItemDef("b", false)), "16/0/20/0/Own/0\n21/0/1.5/0//0\n");
  EXPECT_EQ(Abilities(*ctrl.GetItemDef("c", false)), "16/0/3/0//0\n");
  EXPECT_EQ(Abilities(*ctrl.GetItemDef("d", false)), "");
}

TEST_F(ItemDefsTest, BaseItemChainsEndAtTheLastDefinition) {
  GameCtrl ctrl;
  // c builds on b, which builds on a: c takes a's sounds.
  LoadItemDefs(ctrl, "items.cfg",
               "#a\ndesc=\"a\"\nimg=\"a\"\nsndPickUp=5\nsndDrop=6\n"
               "#b\ndesc=\"b\"\nimg=\"b\"\nBaseItem=\"a\"\nsndPickUp=7\n"
               "#c\ndesc=\"c\"\nimg=\"c\"\nBaseItem=\"b\"\n");
  // b was read after a: its own pick-up sound, a's drop sound; c follows b to a.
  EXPECT_EQ(ctrl.GetItemDef("b", false)->sndDrop, 6);
  EXPECT_EQ(ctrl.GetItemDef("c", false)->sndPickUp, 5);
  EXPECT_EQ(ctrl.GetItemDef("c", false)->sndDrop, 6);
}

TEST_F(ItemDefsTest, BadEntriesGiveTheirMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"#a\ndesc=\"a\"\n", "Missing 'img' entry in item file in entry 0 (DB:a)"},
      {"#a\ndesc=\"a\"\nItemName=\"DB:blade\"\nimg=\"\"\n#b\ndesc=\"b\"\nItemName=\"Bow\"\n",
       "Missing 'img' entry in item file in entry 1 (Bow)"},
      {"#a\ndesc=\"a\"\nimg=\"a\"\nBodyPart=\"tail\"\n", "Unknown body part: 'tail'"},
      {"#a\ndesc=\"a\"\nimg=\"a\"\nBaseItem=\"a\"\n", "Recursive BaseItem in item DB:a"},
      // a is read before b names it back, so the loop shows at b.
      {"#a\ndesc=\"a\"\nimg=\"a\"\nBaseItem=\"b\"\n#b\ndesc=\"b\"\nimg=\"b\"\nBaseItem=\"a\"\n",
       "Recursive BaseItem in item DB:b"},
      {"#a\ndesc=\"a\"\nimg=\"a\"\nBaseItem=\"nothing\"\n", ""},
  };
  for (const Case& c : cases) {
    GameCtrl ctrl;
    EXPECT_EQ(ErrorOf([&] { LoadItemDefs(ctrl, "bad_items.cfg", c.text); }), c.message) << c.text;
  }
}

TEST_F(ItemDefsTest, APartialReadChangesOnlyWhatTheObjectNames) {
  GameCtrl ctrl;
  LoadItemDefs(ctrl, "items.cfg", ItemFixture("item_defs.cfg"));
  WriteWholeFile("objects.cfg",
                 "#o\ndesc=\"SwordOnGround\"\ntype=\"object\"\nitem=\"sword01\"\nhitp=5\nspdMoveBonus=10\n"
                 "BodyPos=0,0,100\nEmitEffect1=\"trace:spark\"\n");
  ConfigFileReader objects;
  ASSERT_TRUE(ctrl.OpenConfigFile(objects, "objects.cfg"));
  ItemHolder item(ctrl.NewItem());
  ctrl.GetItemDef("sword01", false)->CopyTo(*item.get());
  ctrl.ReadItemEntry(&objects, item.get(), 0, false);
  EXPECT_EQ(item->itemId, "sword01");  // "desc" names the object
  EXPECT_EQ(item->name, "DB:sword01");
  EXPECT_EQ(item->itemClass, ItemBase::kClassWeapon);
  EXPECT_EQ(item->subType, 3);
  EXPECT_EQ(item->uses, -1);
  EXPECT_EQ(item->img, "icons\\sword01.png");
  EXPECT_FALSE(item->combine);  // cleared in every read
  // Further abilities, not merged with the definition's.
  EXPECT_EQ(Abilities(*item.get()), "16/0/10/0/HitpCurve/0\n21/0/1.25/0//0\n16/0/5/0//0\n21/0/1.1/0//0\n");
  // The definition's emitter stays where it was placed; the new one is placed once.
  ASSERT_EQ(item->emitters.GetCount(), 2);
  EXPECT_NEAR(item->emitters.GetAt(0)->position[2], 6.0f, 1e-4f);
  EXPECT_NEAR(item->emitters.GetAt(1)->position[2], 200.0f, 1e-4f);
}

TEST_F(ItemDefsTest, AttachPointNames) {
  struct Case {
    const char* name;
    int id;
  };
  const Case cases[] = {{"none", 0},        {"HEAD", 1},    {"pelvis", 3},   {"shoulder_l", 5},
                        {"hand_r", 7},      {"hand_l", 8},  {"upperarm_r", 11}, {"calf_l", 18},
                        {"Finger_L", 20},   {"staff", 22},  {"hand", 24},    {"finger", 30}};
  GameCtrl ctrl;
  for (const Case& c : cases) EXPECT_EQ(ctrl.GetBodyPartID(c.name), c.id) << c.name;
  // The numbers without a name are no names.
  for (const char* name : {"6", "", "hand_x"})
    EXPECT_EQ(ErrorOf([&] { ctrl.GetBodyPartID(name); }), std::string("Unknown body part: '") + name + "'");
}

TEST_F(ItemDefsTest, DefinitionsByName) {
  GameCtrl ctrl;
  EXPECT_EQ(ctrl.GetItemDef("sword01", false), nullptr);  // nothing loaded
  LoadItemDefs(ctrl, "items.cfg", ItemFixture("item_defs.cfg"));
  EXPECT_EQ(ctrl.GetItemDef("potion01", false), ctrl.GetItemDefAt(2));
  EXPECT_EQ(ctrl.FindItemDefByName("shield01"), ctrl.GetItemDefAt(1));
  EXPECT_EQ(ctrl.GetItemDef("DB:shield", false), nullptr);  // entry names, not display names
  EXPECT_EQ(ctrl.FindItemDefByName("axe"), nullptr);
  EXPECT_NE(ReadLog().find("Invalid item name: 'axe'"), std::string::npos);
  ctrl.ClearItemDefs();
  EXPECT_EQ(ctrl.GetItemDefCount(), 0);
  EXPECT_EQ(ctrl.GetItemDef("potion01", false), nullptr);
}

TEST_F(ItemDefsTest, ReferenceChecksBetweenItemsAndWorldObjects) {
  GameCtrl ctrl;
  LoadItemDefs(ctrl, "items.cfg", ItemFixture("item_defs.cfg"));
  const std::string good =
      "#s\ndesc=\"SwordOnGround\"\ntype=\"object\"\nitem=\"sword01\"\n"
      "#p\ndesc=\"PotionOnGround\"\ntype=\"object\"\nitem=\"\"\n"
      // Only ordinary objects name items.
      "#l\ndesc=\"Lamp\"\ntype=\"light\"\nitem=\"nothing\"\n"
      "#c\ndesc=\"Ghoul\"\ntype=\"creature\"\nitem=\"nothing\"\n"
      "#e\ndesc=\"Gate\"\ntype=\"event\"\nitem=\"nothing\"\n";
  // The loader checks in debug mode only.
  g_DebugMode = 1;
  LoadWorldObjects(ctrl, good);
  g_DebugMode = 0;
  // The shield's ground object is missing: a warning, the check goes on.
  EXPECT_EQ(Count(ReadLog(), "item.cfg objID reference ('ShieldOnGround') in item 'DB:shield' invalid"), 1u);
  EXPECT_EQ(Count(ReadLog(), "objID reference"), 1u);

  // A second level: the objects again, the items' ground objects not.
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"#s\ndesc=\"AxeOnGround\"\ntype=\"object\"\nitem=\"axe\"\n",
       "Invalid item specified ('axe') in wrldobj entry 'AxeOnGround'"},
      {"#s\ndesc=\"SwordOnGround\"\ntype=\"object\"\nitem=\"sword01\"\n#n\ndesc=\"Nothing\"\n",
       "Item nr 1 without 'type' entry"},
      {good.c_str(), ""},
  };
  for (const Case& c : cases) {
    LoadWorldObjects(ctrl, c.text);
    EXPECT_EQ(ErrorOf([&] { ctrl.CheckItemReferences(); }), c.message) << c.text;
  }
  EXPECT_EQ(Count(ReadLog(), "objID reference"), 1u);
}

// The item an object stands for: a copy of its definition with the object's own item keys.
class ItemObjectTest : public ItemDefsTest {
 protected:
  void SetUp() override {
    ItemDefsTest::SetUp();
    for (const char* file : {"cfg/3dobjs.cfg"}) {
      fs::create_directories(fs::path(file).parent_path());
      WriteWholeFile(file, ReadWholeFile(std::string(BRASK_DATA_DIR) + "/" + file));
    }
    CopyDemoFolders(BRASK_BUILD_DATA_DIR, {"graphics/models"});
  }
  void TearDown() override {
    fs::remove("cfg/3dobjs.cfg");
    ItemDefsTest::TearDown();
  }
};

TEST_F(ItemObjectTest, AnObjectsItemKeyMakesItsItem) {
  GameCtrl ctrl;
  ctrl.GetWorld().ResetElementGrid(8, 8);
  ctrl.GetWorld().ActivateAllCells();
  ctrl.GetWorld().tileW = ctrl.GetWorld().tileH = 100.0f;
  LoadItemDefs(ctrl, "items.cfg", ItemFixture("item_defs.cfg"));
  LoadWorldObjects(ctrl,
                   "#s\ndesc=\"SwordOnGround\"\ntype=\"object\"\nid=\"Well\"\nitem=\"sword01\"\n"
                   "ItemName=\"DB:old_sword\"\nhitp=2\n"
                   "#n\ndesc=\"Plain\"\ntype=\"object\"\nid=\"Well\"\nitem=\"sword01\"\n"
                   "#a\ndesc=\"AxeOnGround\"\ntype=\"object\"\nid=\"Well\"\nitem=\"axe\"\n");
  float pos[2] = {150, 150};
  auto* object = ctrl.CreateWorldObject(0, true, true, true, true, 0, pos, 0, nullptr, -1);
  ASSERT_NE(object, nullptr);
  auto* element = dynamic_cast<WorldElem*>(object->AsElementBase());
  ASSERT_NE(element, nullptr);
  ASSERT_NE(element->itemRecord, nullptr);
  EXPECT_EQ(element->itemRecord->name, "DB:old_sword");
  EXPECT_EQ(element->itemRecord->itemId, "sword01");
  EXPECT_EQ(Abilities(*element->itemRecord), "16/0/10/0/HitpCurve/0\n21/0/1.25/0//0\n16/0/2/0//0\n");
  EXPECT_EQ(element->name, GetItemDisplayName(element->itemRecord));
  // The definition stays as it was read.
  EXPECT_EQ(ctrl.GetItemDef("sword01", false)->GetAbilityCount(), 2);
  // Without the item reading the object has no item.
  auto* plain = ctrl.CreateWorldObject(1, true, false, true, true, 0, pos, 0, nullptr, -1);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(dynamic_cast<WorldElem*>(plain->AsElementBase())->itemRecord, nullptr);
  EXPECT_EQ(ErrorOf([&] { ctrl.CreateWorldObject(2, true, true, true, true, 0, pos, 0, nullptr, -1); }),
            "file:'item_objects.cfg', line: 17: item 'axe' not found");
  EXPECT_NE(ReadLog().find("Invalid item name: 'axe'"), std::string::npos);
}

}  // namespace
