// The controller's list of input controllers: adding with the main and secondary entries,
// reading entries with their error, the secondary controller's elements, the type-3 search,
// reset, disabling and enabling by type, and deleting them all.
#include <gtest/gtest.h>

#include <string>

#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "world/creatures/InputCtrl.h"

namespace {

// Counts its resets and its deletion.
class CountingInput : public InputCtrl {
 public:
  CountingInput(int* deleted, int* resets) : deleted(deleted), resets(resets) {}
  ~CountingInput() override { ++*deleted; }
  void Reset() override { ++*resets; }
  int* deleted;
  int* resets;
};

class InputCtrlListTest : public PlainLogTest {
 protected:
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  GameCtrl ctrl;
  int deleted = 0, resets = 0;
};

TEST_F(InputCtrlListTest, AddingSetsTypeWorldAndTheMainAndSecondaryEntries) {
  auto* other = new CountingInput(&deleted, &resets);
  auto* player = new CountingInput(&deleted, &resets);
  auto* ai = new CountingInput(&deleted, &resets);
  EXPECT_EQ(ctrl.FindInputCtrlOfType3(), -1);
  ctrl.AddInputCtrl(other, 2);
  ctrl.AddInputCtrl(player, 1);
  ctrl.AddInputCtrl(ai, 3);
  EXPECT_EQ(ctrl.GetInputCtrlCount(), 3);
  EXPECT_EQ(ctrl.mainInputIndex, 1);
  EXPECT_EQ(ctrl.secondaryInputIndex, 2);
  for (InputCtrl* c : {static_cast<InputCtrl*>(other), static_cast<InputCtrl*>(player), static_cast<InputCtrl*>(ai)})
    EXPECT_EQ(c->world, &ctrl.GetWorld());
  EXPECT_EQ(player->kind, 1);
  EXPECT_EQ(ai->kind, 3);
  EXPECT_EQ(ctrl.GetInputCtrl(0), other);
  EXPECT_EQ(ctrl.GetInputCtrl(2), ai);
  EXPECT_EQ(ctrl.FindInputCtrlOfType3(), 2);
  EXPECT_EQ(ctrl.GetInputCtrlIndex(player), 1);
  EXPECT_EQ(ctrl.GetInputCtrlIndex(ai), 2);

  ctrl.ResetInputCtrls();
  EXPECT_EQ(resets, 3);

  // A free entry is taken first: after deleting all, new controllers start at 0 again.
  ctrl.DeleteInputCtrls();
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(ctrl.GetInputCtrlCount(), 0);
  EXPECT_EQ(ctrl.mainInputIndex, -1);
  EXPECT_EQ(ctrl.secondaryInputIndex, -1);
  ctrl.AddInputCtrl(new CountingInput(&deleted, &resets), 3);
  EXPECT_EQ(ctrl.secondaryInputIndex, 0);
  EXPECT_EQ(ctrl.mainInputIndex, -1);
  ctrl.DeleteInputCtrls();
  EXPECT_EQ(deleted, 4);

  // A null controller is the list's own error.
  EXPECT_THROW(ctrl.AddInputCtrl(nullptr, 1), ErrorMsg);
  EXPECT_EQ(ctrl.mainInputIndex, -1);
}

TEST_F(InputCtrlListTest, AnEntryOutsideTheListIsAnError) {
  ctrl.AddInputCtrl(new InputCtrl(), 1);
  for (int index : {-1, 1, 1000}) {
    try {
      ctrl.GetInputCtrl(index);
      ADD_FAILURE() << index;
    } catch (const ErrorMsg& error) {
      EXPECT_STREQ(error.className, "GameCtrl");
      EXPECT_EQ(std::string(error.message), "Invalid input selected: " + std::to_string(index));
    }
  }
}

TEST_F(InputCtrlListTest, TheSecondaryControllersElements) {
  EXPECT_EQ(ctrl.GetMainInputObject(0), nullptr);  // no secondary controller
  auto* ai = new InputCtrl();
  ctrl.AddInputCtrl(new InputCtrl(), 1);
  ctrl.AddInputCtrl(ai, 3);
  WorldElem orc, wolf;
  ai->AddElement(&orc);
  ai->AddElement(&wolf);
  EXPECT_EQ(ctrl.GetMainInputObject(0), &orc);
  EXPECT_EQ(ctrl.GetMainInputObject(1), &wolf);
  EXPECT_EQ(ctrl.GetMainInputObject(2), nullptr);
  EXPECT_EQ(ctrl.GetMainInputObject(-1), nullptr);
  ai->RemoveElementAt(orc.controllerIndex);
  EXPECT_EQ(ctrl.GetMainInputObject(0), nullptr);
  ctrl.DeleteInputCtrls();  // the controllers let go of the elements
  EXPECT_EQ(wolf.controller, nullptr);
}

// Disabling counts per controller of the type; an enable without a disable is logged once per
// controller and leaves the counter at 0.
TEST_F(InputCtrlListTest, DisableAndEnableByType) {
  auto* a = new InputCtrl();
  auto* b = new InputCtrl();
  auto* player = new InputCtrl();
  ctrl.AddInputCtrl(a, 3);
  ctrl.AddInputCtrl(b, 3);
  ctrl.AddInputCtrl(player, 1);
  ctrl.DisableInputType(3);
  ctrl.DisableInputType(3);
  EXPECT_EQ(a->disableCount, 2);
  EXPECT_EQ(b->disableCount, 2);
  EXPECT_EQ(player->disableCount, 0);
  ctrl.EnableInputType(3);
  EXPECT_EQ(a->disableCount, 1);
  EXPECT_TRUE(a->IsDisabled());
  ctrl.EnableInputType(3);
  EXPECT_FALSE(b->IsDisabled());
  const std::string message = "InputCtrl::Enable() without prior Disable()\n";
  EXPECT_EQ(Count(ReadWholeFile("logfile.txt"), message), 0);

  ctrl.EnableInputType(3);
  EXPECT_EQ(Count(ReadWholeFile("logfile.txt"), message), 2);
  EXPECT_EQ(a->disableCount, 0);
  EXPECT_EQ(b->disableCount, 0);
  ctrl.EnableInputType(1);
  EXPECT_EQ(Count(ReadWholeFile("logfile.txt"), message), 3);
  EXPECT_EQ(player->disableCount, 0);
  ctrl.EnableInputType(7);  // no controller of the type: nothing
  EXPECT_EQ(Count(ReadWholeFile("logfile.txt"), message), 3);
}

// Deleting one entry destroys its controller and frees the entry for the next; an entry
// outside the list or empty is logged and nothing else changes.
TEST_F(InputCtrlListTest, DeletingOneEntryFreesItAndAnInvalidEntryIsLogged) {
  ctrl.AddInputCtrl(new CountingInput(&deleted, &resets), 1);
  auto* second = new CountingInput(&deleted, &resets);
  ctrl.AddInputCtrl(second, 2);
  ctrl.DeleteInputCtrl(0);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(ctrl.GetInputCtrlCount(), 1);
  EXPECT_EQ(ctrl.GetInputCtrl(1), second);
  auto* third = new CountingInput(&deleted, &resets);
  ctrl.AddInputCtrl(third, 2);
  EXPECT_EQ(ctrl.GetInputCtrl(0), third);

  for (int index : {-1, 2, 1000}) ctrl.DeleteInputCtrl(index);
  const std::string log = ReadWholeFile("logfile.txt");
  for (int index : {-1, 2, 1000})
    EXPECT_EQ(Count(log, "Tried to delete invalid input: " + std::to_string(index) + "\n"), 1) << index;
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(ctrl.GetInputCtrlCount(), 2);
}

}  // namespace
