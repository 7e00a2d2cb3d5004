// Items from configuration: the numbered item keys of a world-object entry (scale, stacking,
// refusal, unknown names, the keys of the world-object reader) and the level's item-list file
// (lists by entry, names with probabilities or named constants, comments, messages, the level
// key that names the file).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ItemDefsFixture.h"
#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/FinishProgramStruct.h"
#include "game/control/GameCtrl.h"
#include "game/data/Inventory.h"
#include "platform/win32/QuitRequest.h"

namespace {

namespace fs = std::filesystem;

// A chest whose inventory stacks an item onto an entry of the same name, as a stacking
// inventory does: the item put on a stack is deleted, the stack's slot answered.
class StackingChest : public WorldElem {
 public:
  int AddToInventory(ItemBase* item, int, Inventory** inventoryOut) override {
    Inventory* inventory = GetInventory();
    if (inventoryOut) *inventoryOut = inventory;
    if (refuse) return -1;
    for (int i = 0; i < inventory->GetCount(); ++i) {
      ItemBase* stack = inventory->GetItem(i);
      if (stack->itemId == item->itemId && stack->count + item->count <= stack->maxStack) {
        stack->count += item->count;
        DeleteItem(item);
        return inventory->GetSlotIndexAt(i);
      }
    }
    return inventory->AddItem(item);
  }
  bool refuse = false;
};

class ItemListsTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    LoadItemDefs(ctrl, "items.cfg", ItemFixture("item_defs.cfg"));
  }

  void LoadWorldObjects(const std::string& text) {
    WriteWholeFile("list_objects.cfg", text);
    WorldCtrl& world = ctrl.GetWorld();
    world.objectCfgFiles.Clear();
    world.objectCfgFiles.Add("list_objects.cfg");
    ctrl.LoadLevelObjectCfg();
  }

  GameCtrl ctrl;
};

TEST_F(ItemListsTest, ItemKeysPutTheirItemsIntoTheObject) {
  LoadWorldObjects(
      "#c\ndesc=\"Chest\"\ntype=\"object\"\n"
      "addItem1=\"potion01\",2,3,0.5\naddItem2=\"potion01\"\naddItem3=\"\"\naddItem4=\"axe\"\n");
  StackingChest chest;
  chest.cfgID = "Chest";
  bool found = false;
  ItemBase* first = ctrl.AddItemsToObject(&chest, "addItem", 0, 1, &found);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(found);
  EXPECT_EQ(first->itemId, "potion01");
  // Both body scales by the key's three numbers.
  for (const float* scale : {first->bodyScale, first->bodyScaleLeft}) {
    EXPECT_FLOAT_EQ(scale[0], 2.0f);
    EXPECT_FLOAT_EQ(scale[1], 3.0f);
    EXPECT_FLOAT_EQ(scale[2], 0.5f);
  }
  // The chest had no inventory: it got one without a slot limit.
  ASSERT_NE(chest.GetInventory(), nullptr);
  EXPECT_EQ(chest.GetInventory()->GetSlotCount(), -1);

  // A plain name, stacked onto the first: no item of its own, but the key was there.
  EXPECT_EQ(ctrl.AddItemsToObject(&chest, "addItem", 0, 2, &found), nullptr);
  EXPECT_TRUE(found);
  ASSERT_EQ(chest.GetInventory()->GetCount(), 1);
  EXPECT_EQ(chest.GetInventory()->GetItem(0)->count, 2);
  // An empty name is present and adds nothing; a missing number is not present.
  EXPECT_EQ(ctrl.AddItemsToObject(&chest, "addItem", 0, 3, &found), nullptr);
  EXPECT_TRUE(found);
  EXPECT_EQ(ctrl.AddItemsToObject(&chest, "addItem", 0, 5, &found), nullptr);
  EXPECT_FALSE(found);
  EXPECT_EQ(chest.GetInventory()->GetCount(), 1);

  EXPECT_EQ(ErrorOf([&] { ctrl.AddItemsToObject(&chest, "addItem", 0, 4, &found); }),
            "file:'list_objects.cfg', line: 7: Tried to add unknown item 'axe' to object : 'Chest'");
  EXPECT_NE(ReadLog().find("Invalid item name: 'axe'"), std::string::npos);

  // A refused item is not the caller's: null, and nothing was added.
  chest.refuse = true;
  EXPECT_EQ(ctrl.AddItemsToObject(&chest, "addItem", 0, 1, &found), nullptr);
  EXPECT_TRUE(found);
  EXPECT_EQ(chest.GetInventory()->GetCount(), 1);
}

TEST_F(ItemListsTest, AnInventoryWithoutSlotsIsReplaced) {
  LoadWorldObjects("#c\ndesc=\"Chest\"\ntype=\"object\"\naddItem1=\"shield01\"\n");
  StackingChest chest;
  chest.CreateInventory(0);
  ASSERT_NE(ctrl.AddItemsToObject(&chest, "addItem", 0, 1, nullptr), nullptr);
  EXPECT_EQ(chest.GetInventory()->GetSlotCount(), -1);
  // One that has slots is kept.
  chest.CreateInventory(4);
  Inventory* kept = chest.GetInventory();
  ASSERT_NE(ctrl.AddItemsToObject(&chest, "addItem", 0, 1, nullptr), nullptr);
  EXPECT_EQ(chest.GetInventory(), kept);
}

TEST_F(ItemListsTest, TheWorldObjectReaderWalksTheNumberedKeys) {
  // addItem and addItemNL run together and end after the first number that has neither;
  // addRiddleItem tries all sixteen numbers.
  LoadWorldObjects(
      "#c\ndesc=\"Chest\"\ntype=\"startpos\"\n"
      "addItem1=\"sword01\"\naddItemNL2=\"shield01\"\naddItem3=\"potion01\"\naddItem5=\"sword01\"\n"
      "addRiddleItem3=\"shield01\"\naddRiddleItem16=\"potion01\"\n");
  WorldElemGridBase* made = ctrl.CreateWorldObject(0, false, true, true, true, 0, nullptr, 0, nullptr, -1);
  ASSERT_NE(made, nullptr);
  auto* element = dynamic_cast<WorldElem*>(made->AsElementBase());
  ASSERT_NE(element, nullptr);
  Inventory* inventory = element->GetInventory();
  ASSERT_NE(inventory, nullptr);
  std::string listing;
  for (int i = 0; i < inventory->GetCount(); ++i) {
    const ItemBase* item = inventory->GetItem(i);
    listing += std::string(item->itemId.CStr()) + (item->counted ? "" : " not counted") + " riddle " +
               std::to_string(int(item->riddleSlot)) + "\n";
  }
  EXPECT_EQ(listing,
            "sword01 riddle 255\nshield01 not counted riddle 255\npotion01 riddle 255\n"
            "shield01 riddle 2\npotion01 riddle 15\n");
  delete made;
}

TEST_F(ItemListsTest, AnItemListFileGivesOneListPerEntry) {
  ctrl.GetNamedConstants().Set("Rare", 0.25);
  WriteWholeFile("lists.cfg", ItemFixture("item_lists.cfg"));
  ctrl.LoadItemList("lists.cfg");
  ASSERT_EQ(ctrl.GetItemListCount(), 2);
  std::string listing;
  for (int n = 0; n < ctrl.GetItemListCount(); ++n) {
    ItemList& list = *ctrl.GetItemList(n);
    EXPECT_EQ(list.totalValid, 0);
    listing += "list " + std::to_string(n) + ":";
    for (int i = 0; i < list.GetCount(); ++i)
      listing += std::string(" ") + list.GetAt(i)->itemName.CStr() + "=" + std::to_string(list.GetAt(i)->probability);
    listing += "\n";
  }
  EXPECT_EQ(listing,
            "list 0: sword01=2.500000 potion01=0.250000\n"
            "list 1: shield01=1.000000 potion01=0.500000\n");
  EXPECT_FLOAT_EQ(ctrl.GetItemList(0)->GetTotal(), 2.75f);

  // A new file replaces the lists; none leaves none.
  WriteWholeFile("one.cfg", "#only\ndesc=\"only\"\n\"shield01\" 3\n");
  ctrl.LoadItemList("one.cfg");
  ASSERT_EQ(ctrl.GetItemListCount(), 1);
  EXPECT_EQ(ctrl.GetItemList(0)->GetCount(), 1);
  EXPECT_EQ(ctrl.GetItemList(1), nullptr);
  ctrl.LoadItemList(nullptr);
  EXPECT_EQ(ctrl.GetItemListCount(), 0);
}

TEST_F(ItemListsTest, BadItemListsGiveTheirMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"#a\ndesc=\"a\"\n\"axe\" 1\n", "file:'lists.cfg', line: 3: Unknown item 'axe' in itemlist"},
      {"#a\ndesc=\"a\"\n\"sword01\"\n", "file:'lists.cfg', line: 3: Missing probability entry for obj sword01"},
      {"#a\ndesc=\"a\"\n\"sword01\" \"potion01\" 1\n", "file:'lists.cfg', line: 3: Missing probability entry for obj sword01"},
      {"#a\ndesc=\"a\"\n\"sword01\" ; 1\n", "file:'lists.cfg', line: 3: Missing probability entry for obj sword01"},
      {"; no list\n\"sword01\" 1\n", "No valid list! lists.cfg"},
      {"#a\ndesc=\"a\"\n\"sword01\" 1\n", ""},
  };
  for (const Case& c : cases) {
    WriteWholeFile("lists.cfg", c.text);
    EXPECT_EQ(ErrorOf([&] { ctrl.LoadItemList("lists.cfg"); }), c.message) << c.text;
  }
  // The configuration reader's own message.
  fs::remove("missing_lists.cfg");
  EXPECT_NE(ErrorOf([&] { ctrl.LoadItemList("missing_lists.cfg"); }), "");
  WriteWholeFile("lists.cfg", "#a\ndesc=\"a\"\n}\n");
  EXPECT_NE(ErrorOf([&] { ctrl.LoadItemList("lists.cfg"); }), "");
}

TEST_F(ItemListsTest, TheLevelNamesItsItemListFile) {
  CopyDemoLevels(BRASK_BUILD_DATA_DIR);
  fs::remove_all("current");
  fs::create_directories("levels/test");
  WriteWholeFile("levels/test/itemlists.cfg", ItemFixture("item_lists.cfg"));
  WriteWholeFile("levels/test/lists.cfg",
                 "#only\ndesc=\"only\"\nvsdFile=\"levels\\village\\village.vsd\"\n"
                 "TreasureList=\"levels\\test\\itemlists.cfg\"\n");
  WriteWholeFile("levels/test/bare.cfg", "#only\ndesc=\"only\"\nvsdFile=\"levels\\village\\village.vsd\"\n");
  // A controller made in the demo folder, as the game's view set-up leaves it.
  GameCtrl game;
  game.LoadActions();
  game.LoadStrategies();
  // The fixture's items and the demo's, which the village's objects carry.
  LoadItemDefs(game, "items.cfg",
               ItemFixture("item_defs.cfg") + "\n" + ReadWholeFile(std::string(BRASK_BUILD_DATA_DIR) + "/cfg/items.cfg"));
  game.GetNamedConstants().Set("Rare", 0.25);
  auto change = [&](const char* level) {
    return ErrorOf([&] { game.ChangeLevel(level, String(), false, 0, String(), false, false); });
  };
  EXPECT_EQ(change("levels\\test\\lists.cfg"), "");
  ASSERT_EQ(game.GetItemListCount(), 2);
  EXPECT_EQ(game.GetItemList(0)->GetCount(), 2);
  EXPECT_EQ(change("levels\\test\\bare.cfg"), "");
  EXPECT_EQ(game.GetItemListCount(), 0);
}

// The program's quit request ends the loops whose length the data decides: the item lists,
// the item definitions and the world objects' item references (each went on to its end).
TEST_F(ItemListsTest, AQuitRequestEndsTheLoopsOverTheItemTables) {
  WriteWholeFile("lists.cfg", ItemFixture("item_lists.cfg"));
  WriteWholeFile("quit_items.cfg", ItemFixture("item_defs.cfg"));
  LoadWorldObjects("#chest\ndesc=\"chest\"\ntype=\"object\"\nitem=\"sword01\"\n");
  const struct {
    const char* what;
    std::function<void()> load;
  } cases[] = {
      {"item lists", [&] { ctrl.LoadItemList("lists.cfg"); }},
      {"item definitions", [&] { ctrl.ReadItemDefinitions("quit_items.cfg"); }},
      {"world objects' items", [&] { ctrl.CheckItemReferences(); }},
  };
  for (const auto& c : cases) {
    platform::RequestQuit();
    bool ended = false;
    try {
      c.load();
    } catch (const FinishProgramStruct& finish) {
      ended = finish.reason == "WinMsg:Quit";
    }
    platform::ClearQuitRequest();
    EXPECT_TRUE(ended) << c.what;
    // Without the request it goes to its end.
    EXPECT_EQ(ErrorOf(c.load), "") << c.what;
  }
}

}  // namespace
