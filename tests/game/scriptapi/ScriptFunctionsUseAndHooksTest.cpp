// The script functions for using walls, inventories and keys, the use values of objects,
// items, walls and events, and the script hooks of elements, creatures, events, walls and the
// level, called by scripts on a small world; the relays they ask for and the refused calls.
#include <gtest/gtest.h>

#include <cstring>

#include "ScriptFamilyTest.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"

namespace {

// Runs script calls on a small fixed world and checks the fields they change, the uses they queue
// and the calls they relay. SetUp adds the elements under names, and a "$name" in a script or an
// expected text stands for that element's id once Ids or ExpectResults has put it in.
// ExpectResults takes a list of calls with the result and, where one is due, the report of each;
// the field checks after it see the state left by the whole list. One wall has a door object as
// its parent and the other has none, which separates calls that reach through a wall to its object
// from those that find nothing there.
class ScriptFunctionsUseAndHooksTest : public ScriptFamilyTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, as the elements below are added to the world it prepares.
    ScriptFamilyTest::SetUp();
    hero = Add("hero", new CreatureObj(), 100.0f, 100.0f);
    chest = Add("chest", new ItemObj(), 300.0f, 300.0f);
    chest->SetName(wString("Chest"));
    // SetItemName and SetItemUses write into this record and not into the object, so the chest
    // needs one.
    chest->itemRecord = new ItemBase();
    door = Add("door", new ItemObj(), 320.0f, 300.0f);
    trap = Add("trap", new EventObj(), 200.0f, 200.0f);
    gate = AddWall("gate", Vec2{300.0f, 280.0f}, Vec2{340.0f, 280.0f});
    // This link is how a wall's key, door mode, use and use script reach the door object. The wall
    // "bare" stays without a parent for the calls that need one.
    gate->parent = door;
    bare = AddWall("bare", Vec2{0.0f, 0.0f}, Vec2{40.0f, 0.0f});
  }
  // The element, kind and user of every use event queued.
  std::vector<std::string> Uses() const {
    std::vector<std::string> out;
    for (const WorldEvent& e : ctrl->queued)
      if (e.type == WorldEvent::kUse) {
        UseEventRecord r;
        // The event carries its record as plain bytes, so it is copied into a proper record before
        // its fields are read.
        std::memcpy(&r, e.data, sizeof r);
        out.push_back(std::to_string(r.id) + "/" + std::to_string(r.kind) + "/" + std::to_string(r.userId));
      }
    return out;
  }
  CreatureObj* hero = nullptr;
  ItemObj *chest = nullptr, *door = nullptr;
  EventObj* trap = nullptr;
  VSD_WallIntern *gate = nullptr, *bare = nullptr;
};

TEST_F(ScriptFunctionsUseAndHooksTest, UseValuesOfObjectsWallsAndEvents) {
  ExpectResults({
      {"SetPickUp($chest, 2)", "void"},
      {"SetUses($chest, 4)", "void"},
      {"SetAutoAction($chest, 'Open', 3)", "void"},
      {"SetAcStart($chest, 0.75)", "void"},
      {"SetNeedKey($chest, 12)", "void"},
      {"SetWallNeedKey($gate, 7)", "void"},
      {"SetEventCount($trap, -1)", "void"},
      {"SetEventCount($chest, 5)", "void"},
      {"SetNeedKey($hero, 3)", "void", "Can not set NeedKey of none item object"},
      {"SetItemName($chest, 'Gold box')", "void"},
      {"SetItemUses($chest, 9)", "void"},
      {"SetItemName($hero, 'x')", "void", "Can not SetItemName on none-item-object"},
      {"SetAutoAction($chest, 3)", "void", "Invalid arguments in function SetAutoAction"},
      {"SetUses($chest)", "void", "Invalid arguments in function SetUses"},
      {"SetWallUseState($bare, 1)", "void", "No item attached to wall in order to get UseState"},
      {"SetWallDoor($bare, 1)", "void", "SetWallDoor(): not a door wall"},
  });
  // The pick-up value is kept as yes or no, so the 2 given above is stored as 1.
  EXPECT_EQ(chest->pickUp, 1);
  EXPECT_EQ(chest->uses, 4);
  EXPECT_STREQ(chest->autoAction.CStr(), "Open");
  EXPECT_EQ(chest->autoActionCount, 3);
  EXPECT_EQ(chest->timeOffset, 0.75f);
  EXPECT_EQ(chest->neededKey, 12);
  EXPECT_EQ(gate->needKey, 7);
  // The key given to the wall was passed on to its parent door as well, so the two agree.
  EXPECT_EQ(door->neededKey, 7);
  // SetEventCount on the chest, which is no event, did nothing and gave no report; the trap keeps
  // its -1.
  EXPECT_EQ(trap->remainingActivations, -1);
  EXPECT_STREQ(chest->itemRecord->name.CStr(), "Gold box");
  EXPECT_EQ(chest->itemRecord->uses, 9);
  // Only these four calls are relayed: auto action, start offset, event count and the item's name
  // and uses are not, nor are the refused calls. The wall's call has -1 in the element's place.
  EXPECT_EQ(ctrl->relayed, (std::vector<std::string>{
                               Ids("SetPickUp/2/$chest/1/1"), Ids("SetUses/2/$chest/1/1"),
                               Ids("SetNeedKey/2/$chest/1/1"), "SetWallNeedKey/2/-1/1/1"}));

  // A door turned to its other direction plays its animation the other way; from 0 it does not.
  door->aniTime = 0.5f;
  // The mode goes from 0 to 1 here, which is no turn, so the time keeps its sign. The change from
  // 1 to 2 below flips 0.5 to -0.5, and repeating 2 must not flip it back.
  Run(Ids("SetWallDoor($gate, 1);"));
  EXPECT_EQ(door->GetDoorMode(), 1);
  EXPECT_EQ(door->aniTime, 0.5f);
  Run(Ids("SetWallDoor($gate, 2);"));
  EXPECT_EQ(door->GetDoorMode(), 2);
  EXPECT_EQ(door->aniTime, -0.5f);
  Run(Ids("SetWallDoor($gate, 2);"));
  EXPECT_EQ(door->aniTime, -0.5f);
}

TEST_F(ScriptFunctionsUseAndHooksTest, UseWallQueuesTheWallAndItsObject) {
  // With the wall's door value at 0 two uses are queued, first the wall's (kind 7) and then its
  // parent's (kind 6). With 1, below, only the wall's own is queued, and a user of -1 goes into
  // the record as it is.
  gate->door = 0;
  Run(Ids("UseWall($hero, $gate);"));
  EXPECT_EQ(Uses(), (std::vector<std::string>{Ids("$gate/7/$hero"), Ids("$door/6/$hero")}));
  ctrl->queued.clear();
  gate->door = 1;
  Run(Ids("UseWall(-1, $gate);"));
  EXPECT_EQ(Uses(), (std::vector<std::string>{Ids("$gate/7/-1")}));
  ctrl->queued.clear();
  StartLog();
  Run("UseWall(-1, 999);");  // no such wall: nothing, no report
  EXPECT_TRUE(Uses().empty());
  EXPECT_FALSE(LogHas("file:'")) << Log();
}

TEST_F(ScriptFunctionsUseAndHooksTest, InventoriesAndStores) {
  hero->CreateInventory(10);
  auto add = [&](const char* id, int count) {
    auto* item = new ItemBase();
    item->itemId = id;
    item->count = count;
    item->maxStack = 1;
    hero->GetInventory()->AddItem(item);
  };
  add("apple", 1);
  add("apple", 1);
  add("apple", 1);
  add("rope", 1);
  // The calls run in order on the same inventory, so the answers of later ones rest on earlier
  // removals. A count of 0 is still answered with 1, and a name that isn't there with 0. An
  // element without an inventory answers 0 and is not reported.
  ExpectResults({
      {"IsInInventory($hero, 'apple')", "i:1"},
      {"IsInInventory($hero, 'pear')", "i:0"},
      {"IsInInventory($chest, 'apple')", "i:0"},
      {"HasKey($hero, 4)", "i:0"},
      {"HasKey($chest, 4)", "i:0"},
      {"RemoveFromInventory($hero, 'apple', 0)", "i:1"},
      {"RemoveFromInventory($hero, 'apple', 2)", "i:2"},
      {"RemoveFromInventory($hero, 'pear')", "i:0"},
      {"RemoveQuestItems($chest)", "i:0"},
      {"SetInventoryType($hero, 'monster')", "void"},
      {"IsInInventory(1.0, 'apple')", "void", "Invalid arguments in function IsInInventory"},
      {"RemoveFromInventory($hero)", "void", "Invalid arguments in function RemoveFromInventory"},
      {"ShowInventory($hero, 1)", "void", "Invalid number of arguments in function 'ShowInventory'"},
  });
  // The type is given as a word and stored as a number: 'monster' is 2 and 'Chest' is 0, while
  // showing a riddle inventory sets 10.
  EXPECT_EQ(hero->GetInventory()->GetKind(), 2);
  Run(Ids("SetInventoryType($hero, 'Chest');"));
  EXPECT_EQ(hero->GetInventory()->GetKind(), 0);
  Run(Ids("ShowRiddleInventory($hero, 'riddle.c', 'Which?');"));
  EXPECT_EQ(hero->GetInventory()->GetKind(), 10);
  // Relayed before the removal, with the element left out.
  EXPECT_EQ(ctrl->relayed.front(), "RemoveFromInventory/3/-1/1/1");

  // A store saved from an element without inventory is empty, and loading it empties the
  // inventory; store 8 ends the script.
  Run(Ids("SaveInventory($hero, 3);"));
  EXPECT_EQ(ctrl->GetInventoryStorage(3).GetCount(), 2);
  // Store 3 is used again because it held two entries a moment ago: the count of 0 shows both that
  // the empty save replaced them and that the load replaced what the hero carried.
  Run(Ids("SaveInventory($chest, 3); LoadInventory($hero, 3);"));
  EXPECT_EQ(hero->GetInventory()->GetCount(), 0);
  StartLog();
  Run(Ids("SaveInventory($hero, 8);"));
  EXPECT_TRUE(LogHas("Invalid inventory storage index")) << Log();
}

TEST_F(ScriptFunctionsUseAndHooksTest, HooksOfElementsCreaturesEventsWallsAndTheLevel) {
  // A hook given a number instead of a text is not treated alike everywhere: SetOnInit takes the
  // call and leaves the script empty, SetOnUpdate refuses it. The report about the chest uses its
  // display name from SetUp, 'Chest'.
  ExpectResults({
      {"SetOnUse($chest, 'Message(1);')", "void"},
      {"SetOnInit($chest, 3)", "void"},
      {"SetOnDamage($hero, 'hurt.c')", "void"},
      {"SetOnCollision($chest, 'bump')", "void"},
      {"SetOnUpdate($chest, 'tick.c')", "void"},
      {"SetOnKill($hero, 'died')", "void"},
      {"SetOnAction($hero, 'acted')", "void"},
      {"SetOnActivate($trap, 'sprung')", "void"},
      {"SetOnKill($chest, 'x')", "void", "Object 'Chest' is no creature"},
      {"SetOnActivate($chest, 'x')", "void", "No event object"},
      {"SetOnHeroDie('fallen')", "void"},
      {"SetWallOnUse($gate, 'opened')", "void"},
      {"SetWallOnFailedUse($gate, 'locked')", "void"},
      {"SetWallOnCollision($gate, 'touched')", "void"},
      {"SetWallOnLeave($gate, 'left')", "void"},
      {"SetOnHeroDie('a', 'b', 'c')", "void", "Invalid arguments in function SetOnHeroDie"},
      {"SetOnUpdate($chest, 3)", "void", "Invalid arguments in function SetOnUpdate"},
      {"SetOnUse($chest)", "void", "Invalid arguments in function SetOnUse"},
  });
  EXPECT_STREQ(chest->onUse.CStr(), "Message(1);");
  EXPECT_STREQ(chest->onInit.CStr(), "");
  EXPECT_STREQ(chest->onCollision.CStr(), "bump");
  // The refused call with 3 came later in the list and did not disturb the script set before it.
  EXPECT_STREQ(chest->onUpdate.CStr(), "tick.c");
  EXPECT_STREQ(hero->onKill.CStr(), "died");
  EXPECT_STREQ(hero->onAction.CStr(), "acted");
  EXPECT_STREQ(trap->onActivate.CStr(), "sprung");
  EXPECT_STREQ(world->onHeroDie.CStr(), "fallen");
  EXPECT_STREQ(gate->onUse.CStr(), "opened");
  // The wall's use script is also given to its parent door, so using either one runs the same
  // text.
  EXPECT_STREQ(door->onUse.CStr(), "opened");
  EXPECT_STREQ(gate->onFailedUse.CStr(), "locked");
  EXPECT_STREQ(gate->onCollision.CStr(), "touched");
  EXPECT_STREQ(gate->onLeave.CStr(), "left");
  // Of all the hooks set above, only the use hook of an element and the use and failed-use hooks
  // of a wall are relayed.
  EXPECT_EQ(ctrl->relayed, (std::vector<std::string>{Ids("SetOnUse/2/$chest/1/1"), "SetWallOnUse/2/-1/1/1",
                                                     "SetWallOnFailedUse/2/-1/1/1"}));
}

}  // namespace
