// The search for the start position a level is entered at: by number first, then by world ID
// (any case), else the first one; a level without any is an error.

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "world/objects/EventObj.h"

namespace {

class StartCtrl : public GameCtrl {
 public:
  StartCtrl() {
    const std::string entries =
        "#a\ndesc=\"Start\"\ntype=\"startpos\"\n"
        "#b\ndesc=\"Chest\"\ntype=\"object\"\n"
        "#c\ndesc=\"Trap\"\ntype=\"event\"\n";
    worldObjectEntries.SetIndexKey("desc");
    EXPECT_EQ(worldObjectEntries.LoadFromMemory(int(entries.size()), entries.c_str()), 0);
    world.ResetElementGrid(4, 4);
    currentLevelName = "levels\\test\\test.cfg";
  }
  // An element of that kind made from entry `entry`, registered in the world; an event of the
  // start position's entry is a start position (event kind 3), any other event a trigger.
  WorldElem* Add(int type, int entry, const char* worldId) {
    WorldElem* element = nullptr;
    if (type == kElemEvent) {
      auto* event = new EventObj();
      if (entry == 0) event->MakeMarker(EventObj::kStartPosition);
      element = event;
    } else {
      element = new WorldElem(type);
    }
    element->configEntry = entry;
    element->worldID = worldId;
    world.AddObj(element, 0, false);
    return element;
  }
};

class StartPositionTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLog(); }
};

TEST_F(StartPositionTest, NumberBeforeWorldIdThenFirst) {
  StartCtrl ctrl;
  ctrl.Add(kElemItem, 1, "chest");  // not a start position
  ctrl.Add(kElemEvent, 2, "trap");  // an event, but no start position
  WorldElem* first = ctrl.Add(kElemEvent, 0, "west");
  WorldElem* second = ctrl.Add(kElemEvent, 0, "");
  WorldElem* third = ctrl.Add(kElemEvent, 0, "Cellar");
  struct Case {
    int number;
    const char* worldId;
    WorldElem* expected;
    bool warns;
  } cases[] = {
      {0, "", first, false},
      {1, "", second, false},
      {2, "", third, false},
      // The number is tested first at every start position.
      {0, "cellar", first, false},
      {7, "CELLAR", third, false},
      {-1, "west", first, false},
      // Out of range: the first one, silently.
      {5, "", first, false},
      // An unknown world ID: a warning and the first one.
      {9, "nowhere", first, true},
  };
  for (const Case& c : cases) {
    ResetLog();
    EXPECT_EQ(ctrl.FindStartPosition(c.number, c.worldId), c.expected) << c.number << " " << c.worldId;
    const bool warned =
        ReadLog().find("Starting pos with worldID 'nowhere' does not exist in level levels\\test\\test.cfg") !=
        std::string::npos;
    EXPECT_EQ(warned, c.warns) << c.number << " " << c.worldId << "\n" << ReadLog();
  }
}

TEST_F(StartPositionTest, ALevelWithoutStartPositionIsAnError) {
  StartCtrl ctrl;
  ctrl.Add(kElemItem, 1, "chest");
  std::string message;
  try {
    ctrl.FindStartPosition(0, "start");
  } catch (const ErrorMsg& error) {
    message = error.message;
  }
  EXPECT_EQ(message, "Starting pos nr. 0 does not exist in level levels\\test\\test.cfg");
  EXPECT_NE(ReadLog().find("Starting pos with worldID 'start' does not exist"), std::string::npos) << ReadLog();
}

}  // namespace
