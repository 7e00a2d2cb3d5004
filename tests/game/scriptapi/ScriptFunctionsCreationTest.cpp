// The script functions that create elements, walls and effects, move items and gold and fire
// events, run by scripts on the demo cellar: each call's result and its effect on the level,
// and the calls each refuses with its message.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DemoScriptTest.h"
#include "game/data/Inventory.h"
#include "game/data/Item.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"

namespace {

using CreationFamilyTest = DemoScriptTest;

TEST_F(CreationFamilyTest, AddObjectMakesTheDefinitionsElementWhereTheScriptSays) {
  struct Case {
    std::string code;
    std::string cfgId;
    float x, y, angle;
  } cases[] = {
      {"AddObject('Rat', 300, 310)", "Rat", 300, 310, 0},
      {"AddObject('Bucket', 320.5, 300, 90)", "Bucket", 320.5f, 300, 1.5708f},
      // Ints and Floats both are positions and angles.
      {"AddObject('Bucket', 330, 300.0, 45.0)", "Bucket", 330, 300, 0.785398f},
  };
  for (const Case& c : cases) {
    const ScriptArgument id = Run("return " + c.code + ";");
    ASSERT_EQ(id.type, kScriptInt) << c.code << "\n" << Log();
    WorldElem* made = world->GetObj(id.intValue);
    ASSERT_NE(made, nullptr) << c.code;
    EXPECT_EQ(std::string(made->cfgID.CStr()), c.cfgId) << c.code;
    EXPECT_FLOAT_EQ(made->GetPos().x, c.x) << c.code;
    EXPECT_FLOAT_EQ(made->GetPos().y, c.y) << c.code;
    EXPECT_NEAR(made->GetAngle(), c.angle, 1e-4f) << c.code;
  }
  // The script's own lines override the definition's keys; the parent carries the new element.
  const int bucket = Id("bucket");
  const ScriptArgument child =
      Run("return AddObject('Rat', 400, 400, 0, " + S(bucket) + ", 0, 'worldID=\\\"scripted rat\\\"');");
  ASSERT_EQ(child.type, kScriptInt) << Log();
  ASSERT_NE(world->GetObj(child.intValue), nullptr);
  EXPECT_EQ(std::string(world->GetObj(child.intValue)->worldID.CStr()), "scripted rat");
  EXPECT_EQ(Eval("AddObject('Rat', 1, 1, 0, -1)").rfind("Int ", 0), 0u);
  EXPECT_TRUE(ctrl->relayed.empty());
  const std::string message = "Invalid arguments for function AddObject(Int id, Float posX, Float posY, Float angle=0)";
  ExpectRefused({{"AddObject('Rat', '10', 20);", message},
                 {"AddObject('Rat', 10);", message},
                 {"AddObject(3, 10, 20);", message},
                 {"AddObject('Rat', 10, 20, 'east');", message},
                 {"AddObject('Rat', 10, 20, 0, 999);", "Invalid object: 999"},
                 {"AddObject('No such thing', 10, 20);", "World object 'No such thing' not found"}});
}

TEST_F(CreationFamilyTest, AddEffectIsRelayedWithItsParentAndNamesAnUnknownEffect) {
  const int bucket = Id("bucket");
  Run("AddEffect('NoSuchEffect', 300, 300, 20);");
  EXPECT_TRUE(LogHas("Effect 'NoSuchEffect' not found")) << Log();
  Run("AddEffect('NoSuchEffect', 300, 300, 20, " + S(bucket) + ", 1.5);");
  EXPECT_EQ(ctrl->relayed, (std::vector<std::string>{"AddEffect/4/-1/0/0", "AddEffect/6/" + S(bucket) + "/0/0"}));
  const std::string message =
      "Invalid arguments for function AddEffect(String id, Float posX, Float posY, Floar posZ, int parentID=-1, float "
      "angle=0)";
  ExpectRefused({{"AddEffect('Burst', 1, 2);", message}, {"AddEffect('Burst', 1, 2, 3, 999);", "Invalid object: 999"}});
}

TEST_F(CreationFamilyTest, AddWallMakesAWallOfTheEntryAndHangsItOnAnObject) {
  const int before = world->walls.GetCount();
  const ScriptArgument id = Run("return AddWall('Stone wall', 600, 700, 700, 700.9);");
  ASSERT_EQ(id.type, kScriptInt) << Log();
  VSD_WallIntern* wall = world->GetWallChecked(id.intValue);
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(world->walls.GetCount(), before + 1);
  EXPECT_FLOAT_EQ(wall->start.x, 600.0f);
  EXPECT_FLOAT_EQ(wall->end.y, 700.0f);  // truncated to whole units
  // On an object the wall moves with it; on a creature it stays where it is made.
  const int bucket = Id("bucket");
  auto* item = dynamic_cast<ItemObj*>(world->GetObj(bucket));
  ASSERT_NE(item, nullptr);
  const int children = item->GetWallChildCount();
  Run("AddWall('Stone wall', 0, 0, 50, 0, 0, 1, '', 0, " + S(bucket) + ");");
  EXPECT_EQ(item->GetWallChildCount(), children + 1);
  ResetLog();
  Run("AddWall('Stone wall', 0, 0, 50, 0, 0, 1, '', 0, " + S(hero->objectId) + ");");
  EXPECT_TRUE(LogHas("Walls are only addable to meshobjects AddWall")) << Log();
  // An unknown entry is reported and the wall made of the first entry all the same.
  ResetLog();
  EXPECT_EQ(Eval("AddWall('No wall', 0, 0, 50, 0)").rfind("Int ", 0), 0u);
  EXPECT_TRUE(LogHas("AddWall(): Wall 'No wall' not found")) << Log();
  ExpectRefused({{"AddWall('Stone wall', 1, 2, 3);", "Invalid arguments in function AddWall"},
                 {"AddWall(1, 1, 2, 3, 4);", "Invalid arguments in function AddWall"}});
}

TEST_F(CreationFamilyTest, InventoriesTakeStacksDropItemsAndHoldGold) {
  // A barrel without an inventory: nothing to drop; the first item gives it one.
  const int rat = Run("return AddObject('Dart trap', 500, 500);").intValue;
  auto* creature = world->GetObj(rat);
  ASSERT_NE(creature, nullptr);
  ASSERT_EQ(creature->GetInventory(), nullptr);
  EXPECT_EQ(Eval("DropFromInventory(" + S(rat) + ", " + S(rat) + ", 'all')"), "Int -1");
  auto counts = [&] {
    std::vector<int> pieces;
    if (Inventory* inventory = creature->GetInventory())
      for (int i = 0; i < inventory->GetCount(); ++i) pieces.push_back(inventory->GetItem(i)->count);
    return pieces;
  };
  struct Case {
    std::string code;
    std::string result;
    std::vector<int> stacks;  // the pieces of each inventory entry afterwards
  } cases[] = {
      // The potion stacks five high.
      {"AddToInventory(@, 'itm_potion', 12)", "void", {5, 5, 2}},
      {"GetNumberOfItemsInInventory(@)", "Int 3", {5, 5, 2}},
      {"GetAllItemsInInventory(@)", "Int 3", {5, 5, 2}},
      {"AddToInventory(@, 'itm_cellar_key')", "void", {5, 5, 2, 1}},
      // One piece leaves the first stack of that name and lies on the floor.
      {"DropFromInventory(@, @, 'itm_potion') > 0", "Int 1", {4, 5, 2, 1}},
      {"DropFromInventory(@, @, 'itm_ruby')", "Int -1", {4, 5, 2, 1}},
      {"EmptyInventory(@)", "void", {}},
      {"GetNumberOfItemsInInventory(@)", "Int 0", {}},
      {"AddToInventory(@, 'itm_potion', 2)", "void", {2}},
      {"AddToInventory(@, 'itm_ruby', 1)", "void", {2, 1}},
      {"DropFromInventory(@, @, 'ALL') > 0", "Int 1", {}},
      {"AddGold(@, 50)", "void", {50}},
      {"GetGold(@)", "Int 50", {50}},
      {"AddGold(@, -20)", "void", {30}},
      {"GetGold(@)", "Int 30", {30}},
  };
  for (const Case& c : cases) {
    std::string code = c.code;
    for (size_t at; (at = code.find('@')) != std::string::npos;) code.replace(at, 1, S(rat));
    EXPECT_EQ(Eval(code), c.result) << code << "\n" << Log();
    EXPECT_EQ(counts(), c.stacks) << code;
  }
  // The dropped pieces lie on the floor as item elements of their own.
  int potionsOnFloor = 0;
  for (int i = 0; i < world->GetElementCount(); ++i)
    if (auto* item = dynamic_cast<ItemObj*>(world->GetElementByOrder(i)); item && item->cfgID == "Item potion")
      ++potionsOnFloor;
  EXPECT_EQ(potionsOnFloor, 2);
  // A name that no item has is reported, and the next call works as ever; the object
  // references of the script are back as they were.
  ResetLog();
  Run("obj[5] = 77; AddToInventory(" + S(rat) + ", 'itm_nothing', 3); AddToInventory(" + S(rat) +
      ", 'itm_ruby'); iTmp[50] = obj[5];");
  EXPECT_TRUE(LogHas("Item to add to inventory not found 'itm_nothing'")) << Log();
  EXPECT_EQ(ctrl->GetScriptVariables().iTmp[50], 77);
  EXPECT_EQ(ctrl->GetScriptObjectSaveCount(), 0);
  EXPECT_EQ(counts(), (std::vector<int>{30, 1}));
  EXPECT_TRUE(ctrl->relayed.empty());
  // A definition that names no stack size takes one piece a stack; the call ends.
  ctrl->GetItemDef("itm_ruby", false)->maxStack = 0;
  Run("EmptyInventory(" + S(rat) + "); AddToInventory(" + S(rat) + ", 'itm_ruby', 3);");
  EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1}));
  ExpectRefused({{"EmptyInventory();", "Invalid number of arguments in function 'EmptyInventory'"},
                 {"AddToInventory(" + S(rat) + ");", "Invalid arguments in function AddToInventory"},
                 {"AddToInventory('rat', 'itm_ruby');", "Invalid arguments in function AddToInventory"},
                 {"DropFromInventory(" + S(rat) + ", " + S(rat) + ");", "Invalid arguments in function DropFromInventory"},
                 {"GetAllItemsInInventory(" + S(rat) + ", 1);", "Invalid arguments in function GetAllItemsInInventory"},
                 {"GetGold();", "Invalid arguments in function GetGold"},
                 {"AddGold(" + S(rat) + ");", "Invalid arguments in function AddGold"},
                 {"AddGold(999, 5);", "Invalid object: 999"},
                 {"DropFromInventory(" + S(rat) + ", 999, 'all');", "Invalid object: 999"}});
}

TEST_F(CreationFamilyTest, EventsFireAndTimedScriptsRunWhenDue) {
  // The cellar's trap runs its script when activated; an object is no event.
  EventObj* trap = nullptr;
  for (int i = 0; i < world->GetElementCount() && !trap; ++i)
    if (auto* event = dynamic_cast<EventObj*>(world->GetElementByOrder(i)); event && event->cfgID == "Trap")
      trap = event;
  ASSERT_NE(trap, nullptr);
  Run("ActivateEvent(" + S(trap->objectId) + ", " + S(hero->objectId) + ");");
  world->ProcessWorldEventQueue();
  EXPECT_TRUE(LogHas("Script:The trap before the cellar door goes off (1)")) << Log();
  ResetLog();
  Run("ActivateEvent(" + S(Id("bucket")) + ");");
  EXPECT_TRUE(LogHas("Warning:GameCtrl: No event object specified in function ActivateEvent")) << Log();

  // "Event" queues the script as the level's, due after its delay; the kind in any case.
  world->ClearWorldEvents();
  ctrl->AddGameTime(0.0f);
  const double now = world->GetGameTime();
  Run("Event('callscript', 2.5, 'iTmp[40] = iTmp[40] + 7;'); Event('CallScript', 0, 'iTmp[41] = 1;');");
  ASSERT_EQ(world->worldEvents.GetCount(), 2);
  EXPECT_DOUBLE_EQ(world->worldEvents.GetAt(0)->dueTime, now + 2.5);
  EXPECT_DOUBLE_EQ(world->worldEvents.GetAt(1)->dueTime, 0.0);
  world->ProcessWorldEventQueue();
  ScriptVariablesGame& vars = ctrl->GetScriptVariables();
  EXPECT_EQ(vars.iTmp[41], 1);
  EXPECT_EQ(vars.iTmp[40], 0);
  ctrl->AddGameTime(3.0f);
  world->ProcessWorldEventQueue();
  EXPECT_EQ(vars.iTmp[40], 7);
  // A script too long for the event's payload is refused whole.
  world->ClearWorldEvents();
  ResetLog();
  Run("Event('CallScript', 0, '" + std::string(300, 'x') + "');");
  for (int i = 0; i < world->worldEvents.GetCount(); ++i)
    EXPECT_NE(world->worldEvents.GetAt(i)->type, WorldEvent::kRunScript);
  EXPECT_TRUE(LogHas("Inline scripts may not be longer than")) << Log();
  ExpectRefused({{"Event('Other', 1, 'iTmp[40] = 0;');", "Unknown function 'Event' accepting 3 arguments"},
                 {"Event('CallScript', 1);", "Invalid arguments in function Event"},
                 {"Event('CallScript', 1, 5);", "Invalid arguments in function Event"},
                 {"Event(1, 1, 'x');", "Invalid arguments in function Event"},
                 {"ActivateEvent(999);", "Invalid object: 999"}});
  EXPECT_EQ(vars.iTmp[40], 7);
}

}  // namespace
