/*
 * Exercises the field tree of the window layer: parenting, hit order, focus, modal counting,
 * dragging, placement and drawing order. Most tests put labelled recording fields under a headless
 * manager's root, send clicks or keys through it, and compare the strings the fields append to
 * g_Taken. The entries pile up in call order, so a test clears the vector before a step it wants
 * to see alone. Child index 0 is the front of the order, and newly added windows go to the back.
 * Fields without a manager are used where the tree logic alone is under test.
 */
#include "engine/gui/RVM_GuiField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "core/Log.h"

// Mouse entries read "label:kind@x,y" and character entries "label:char code". As the tests here
// show, kind 0 is a press, 1 a release, 4 a click and 5 a double click. It sits outside the
// unnamed namespace because the recording fields and the manager tests use the same vector.
std::vector<std::string> g_Taken;

namespace {

// Each test starts with an empty event list and an empty log. The time suffix is switched off so
// that Log() can be compared with a literal string, and TearDown turns it on again because the
// flag is global.
class GuiFieldTest : public testing::Test {
 protected:
  void SetUp() override {
    g_Taken.clear();
    RVM_ResetReportState();
    ResetLog();
    g_LogTimeSuffix = false;
  }
  void TearDown() override { g_LogTimeSuffix = true; }
  static std::string Log() { return ReadWholeFile("logfile.txt"); }
};

// Lists the labels from front to back. Children of another class, such as the root's tooltip
// window, fail the cast and are left out, so a place in this list is not always the index GetChild
// takes.
std::vector<std::string> Order(RVM_GuiField& parent) {
  std::vector<std::string> names;
  for (int i = 0; i < parent.GetChildCount(); ++i)
    if (auto* field = dynamic_cast<RecordingField*>(parent.GetChild(i))) names.push_back(field->label);
  return names;
}

}  // namespace

// Works out a child's position from its parent. The client origin (5, 20) is added once, when the
// child is added: 10 + 5 = 15 and 10 + 20 = 30.
TEST_F(GuiFieldTest, AddChildStoresThePositionBehindTheClientOrigin) {
  RecordingField window("window", 100, 100, 200, 200);
  window.SetClientOrigin(5, 20);
  RecordingField child("child", 10, 10, 30, 30);
  // An unattached field has level -1. Its level is set on adding: 0 under this window, which is
  // itself unattached, and 1 for a direct child of a manager's root.
  EXPECT_EQ(child.GetWindowLevel(), -1);
  window.AddChild(&child);
  EXPECT_EQ(child.GetPos().x, 15);
  EXPECT_EQ(child.GetPos().y, 30);
  EXPECT_EQ(child.GetSize().x, 30);
  EXPECT_EQ(child.GetWindowLevel(), 0);
  EXPECT_EQ(child.GetParent(), &window);
  // Screen values add the parent's position: 100 + 15 = 115 across, and 100 + 30 + 30 of height =
  // 160 for the bottom edge.
  EXPECT_EQ(child.GetScreenPos().x, 115);
  EXPECT_EQ(child.GetScreenRect().bottom, 160);
  // Adding it elsewhere takes it out of the first parent.
  RecordingField other("other");
  other.AddChild(&child);
  EXPECT_EQ(window.GetChildCount(), 0);
  EXPECT_EQ(child.GetParent(), &other);
}

// Scopes decide which end of the link dies first. The child outlives the first parent and must
// lose its parent pointer; shortLived dies before the second parent and must vanish from the child
// list.
TEST_F(GuiFieldTest, DestroyingAParentOrAChildUnlinksTheTree) {
  RecordingField child("child");
  {
    RecordingField parent("parent");
    parent.AddChild(&child);
    EXPECT_EQ(child.GetParent(), &parent);
  }
  EXPECT_EQ(child.GetParent(), nullptr);
  RecordingField parent("parent");
  {
    RecordingField shortLived("short");
    parent.AddChild(&shortLived);
    parent.AddChild(&child);
    EXPECT_EQ(parent.GetChildCount(), 2);
  }
  EXPECT_EQ(Order(parent), std::vector<std::string>{"child"});
}

// Coordinates reach a field relative to its own corner. The point (160, 160) lies in both windows,
// and a, at (100, 100), gets 60,60. Once b is in front, (170, 160) becomes 20,10 from its corner
// at (150, 150).
TEST_F(GuiFieldTest, ThePressGoesToTheFrontChildAndFollowsBringToFront) {
  HeadlessGui gui;
  RecordingField a("a", 100, 100, 200, 200), b("b", 150, 150, 200, 200);
  gui.AddWindow(&a);
  gui.AddWindow(&b);
  EXPECT_EQ(a.GetWindowLevel(), 1);
  // Newly added windows go behind; a is in front of b.
  gui.Click(160, 160);
  // The assertion stops the test before an empty vector is indexed. Just the first entry, the
  // press, is compared, so it does not matter whether the release ends in a click or a double
  // click.
  ASSERT_GE(g_Taken.size(), 1u);
  EXPECT_EQ(g_Taken[0], "a:0@60,60");
  EXPECT_TRUE(a.IsFocused());
  g_Taken.clear();
  b.BringToFront();
  EXPECT_EQ(gui.GetRoot()->GetChild(0), &b);
  gui.Click(170, 160);
  ASSERT_GE(g_Taken.size(), 1u);
  EXPECT_EQ(g_Taken[0], "b:0@20,10");
  EXPECT_TRUE(b.IsFocused());
  EXPECT_FALSE(a.IsFocused());
}

// A child is reachable only where its parent is. The window ends at x = 200, while wide runs from
// 150 to 350, so a press at 250 finds neither, and one at 160 reaches wide at 160 - 150 = 10.
TEST_F(GuiFieldTest, AChildOutsideItsParentIsNotHitThere) {
  HeadlessGui gui;
  RecordingField window("window", 100, 100, 100, 100);
  RecordingField wide("wide", 50, 50, 200, 20);
  window.AddChild(&wide);
  gui.AddWindow(&window);
  gui.Press(250, 160);  // inside wide's rectangle, outside the window's
  EXPECT_TRUE(g_Taken.empty());
  gui.Release(250, 160);
  // Drops whatever the release may have recorded, so that entry 0 below is the next press.
  g_Taken.clear();
  gui.Click(160, 160);
  ASSERT_GE(g_Taken.size(), 1u);
  EXPECT_EQ(g_Taken[0], "wide:0@10,10");
}

// A click entry follows the release that completes it. The second click is near enough in place
// and time to be reported as kind 5 instead of 4.
TEST_F(GuiFieldTest, PressReleaseClickAndDoubleClickFromQueuedMessages) {
  HeadlessGui gui;
  RecordingField window("w", 0, 0, 300, 300);
  gui.AddWindow(&window);
  gui.Click(40, 50);
  gui.Click(45, 52);  // within 10 pixels and 0.3 s
  EXPECT_EQ(g_Taken, (std::vector<std::string>{"w:0@40,50", "w:1@40,50", "w:4@40,50", "w:0@45,52", "w:1@45,52",
                                               "w:5@45,52"}));
  g_Taken.clear();
  // A click far from the last one is a plain click; no drag starts without a mouse device.
  gui.Press(40, 50);
  gui.Release(200, 250);
  gui.Click(200, 250);
  // The click is placed where the button comes up, not where it went down. Its release at (200,
  // 250) is far from the last click at (45, 52), so it counts as kind 4; the next click at the
  // same spot then pairs with it and gives kind 5.
  EXPECT_EQ(g_Taken, (std::vector<std::string>{"w:0@40,50", "w:1@200,250", "w:4@200,250", "w:0@200,250",
                                               "w:1@200,250", "w:5@200,250"}));
  EXPECT_FALSE(gui.IsDragging(0));
}

// A press is translated for the field it hits: the button's corner is at (110, 110), so 115
// becomes 5. The release follows the focus instead of the hit test and is passed on untranslated.
TEST_F(GuiFieldTest, ReleaseGoesToTheFocusedFieldWithTheCallersCoordinates) {
  HeadlessGui gui;
  RecordingField window("w", 100, 100, 100, 100);
  RecordingField button("button", 10, 10, 20, 20);
  window.AddChild(&button);
  gui.AddWindow(&window);
  gui.Press(115, 115);
  EXPECT_EQ(g_Taken.back(), "button:0@5,5");
  EXPECT_EQ(gui.GetFocusedField(), &button);
  g_Taken.clear();
  // Released far outside: the button still receives it, with the screen position.
  gui.Release(600, 500);
  EXPECT_EQ(g_Taken.front(), "button:1@600,500");
}

// The fields are added as stays, a, b, and activating b with true also raises it.
TEST_F(GuiFieldTest, HidingTheFocusedWindowFocusesTheFrontMostRemainingOne) {
  HeadlessGui gui;
  RecordingField a("a", 0, 0, 50, 50), b("b", 100, 0, 50, 50), stays("stays", 200, 0, 50, 50);
  stays.SetStaysOpen(true);
  gui.AddWindow(&stays);
  gui.AddWindow(&a);
  gui.AddWindow(&b);
  EXPECT_TRUE(b.Activate(true));
  EXPECT_EQ(Order(*gui.GetRoot()), (std::vector<std::string>{"b", "stays", "a"}));
  // The field in front is now stays, but a field marked as staying open is passed over when a new
  // focus is sought, so a gets it. With a hidden too, no candidate is left and the focus falls
  // back to the root.
  b.Show(0);
  EXPECT_TRUE(a.IsFocused());
  EXPECT_FALSE(b.IsFocused());
  a.Show(0);
  EXPECT_EQ(gui.GetFocusedField(), gui.GetRoot());
  // Showing raises the window to the front.
  a.Show(1);
  EXPECT_EQ(gui.GetRoot()->GetChild(0), &a);
}

// A hidden modal window does not count when it is added. Showing it counts the window and its
// modal child together, which gives 2, and hiding takes both away again.
TEST_F(GuiFieldTest, ModalWindowsEnterAndLeaveTheCount) {
  HeadlessGui gui;
  RecordingField dialog("dialog", 0, 0, 100, 100), inner("inner", 0, 0, 10, 10);
  inner.SetModal(true);
  dialog.AddChild(&inner);
  dialog.Show(0);
  dialog.SetModal(true);
  gui.AddWindow(&dialog);
  EXPECT_EQ(gui.GetModalWindowCount(), 0);
  dialog.Show(1);
  EXPECT_EQ(gui.GetModalWindowCount(), 2);
  dialog.Show(0);
  EXPECT_EQ(gui.GetModalWindowCount(), 0);
  // A modal window added visible enters the count.
  RecordingField box("box", 0, 0, 10, 10);
  box.SetModal(true);
  gui.AddWindow(&box);
  EXPECT_EQ(gui.GetModalWindowCount(), 1);
  gui.LeaveModal();
  // The count is already 0 here, so this call logs the warning and the count stays at 0 instead of
  // going negative.
  gui.LeaveModal();
  EXPECT_EQ(gui.GetModalWindowCount(), 0);
  EXPECT_EQ(Log(), "Warning:RVM_Gui: Internal problem: m_ModalWindowCount < 0\n");
}

// The child inner is declared outside the block so that it outlives dialog. Clearing the flag or
// destroying the parent must take one from the count, not the whole subtree.
TEST_F(GuiFieldTest, ClearingOrDestroyingAModalParentCountsOnlyItself) {
  HeadlessGui gui;
  RecordingField inner("inner", 0, 0, 10, 10);
  inner.SetModal(true);
  {
    RecordingField dialog("dialog", 0, 0, 100, 100);
    dialog.AddChild(&inner);
    dialog.SetModal(true);
    gui.AddWindow(&dialog);
    EXPECT_EQ(gui.GetModalWindowCount(), 1);  // inner was not attached when it became modal
    // Attaching counted just the dialog. A round of hiding and showing goes through the subtree,
    // so inner is counted from here on.
    dialog.Show(0);
    dialog.Show(1);
    EXPECT_EQ(gui.GetModalWindowCount(), 2);
    dialog.SetModal(false);
    EXPECT_EQ(gui.GetModalWindowCount(), 1);
    dialog.SetModal(true);
    EXPECT_EQ(gui.GetModalWindowCount(), 2);
  }
  EXPECT_EQ(gui.GetModalWindowCount(), 1);  // inner lives on, counted
}

// While a modal window has the focus, neither a direct call nor a press can move it to a window
// outside. Children of the modal window still get input: inside starts at (210, 210), so 215
// arrives as 5.
TEST_F(GuiFieldTest, AFocusedModalWindowBlocksTheOthers) {
  HeadlessGui gui;
  RecordingField other("other", 0, 0, 100, 100), dialog("dialog", 200, 200, 100, 100);
  RecordingField inside("inside", 10, 10, 20, 20);
  dialog.AddChild(&inside);
  gui.AddWindow(&other);
  gui.AddWindow(&dialog);
  dialog.SetModal(true);
  ASSERT_TRUE(dialog.Activate(true));
  EXPECT_FALSE(gui.ActivateField(&other, true));
  EXPECT_TRUE(dialog.IsFocused());
  EXPECT_FALSE(other.IsFocused());
  gui.Press(50, 50);
  EXPECT_TRUE(g_Taken.empty());
  EXPECT_TRUE(dialog.IsFocused());
  gui.Release(50, 50);
  g_Taken.clear();
  gui.Click(215, 215);
  ASSERT_GE(g_Taken.size(), 1u);
  EXPECT_EQ(g_Taken[0], "inside:0@5,5");
  EXPECT_TRUE(gui.ActivateField(&dialog, false));
}

// The drag start is handed straight to the root because queued messages start no drag without a
// mouse device. It reaches the focused window, which is why each window is activated first.
TEST_F(GuiFieldTest, OnlyMovableWindowsStartMovingOnADragStart) {
  HeadlessGui gui;
  RecordingField movable("movable", 30, 40, 100, 100), fixed("fixed", 300, 300, 100, 100);
  gui.AddWindow(&movable);
  gui.AddWindow(&fixed);
  // Replaces the level 1 that AddWindow gave it; with level 0 a drag start must not move the
  // window.
  fixed.SetWindowLevel(0);
  ASSERT_TRUE(movable.Activate(true));
  gui.GetRoot()->OnMouse(0, RVM_GuiField::kDragStart, 50, 50);
  EXPECT_TRUE(movable.IsMoving());
  // What is kept is the window's own position at the start, (30, 40), not the cursor's (50, 50).
  EXPECT_EQ(movable.GetDragStart().x, 30);
  EXPECT_EQ(movable.GetDragStart().y, 40);
  // The next event on the field ends the move.
  gui.GetRoot()->OnMouse(0, RVM_GuiField::kDrop, 60, 60);
  EXPECT_FALSE(movable.IsMoving());
  ASSERT_TRUE(fixed.Activate(true));
  gui.GetRoot()->OnMouse(0, RVM_GuiField::kDragStart, 350, 350);
  EXPECT_FALSE(fixed.IsMoving());
  // Level 2 needs the left Shift key, and there is no keyboard here.
  fixed.SetWindowLevel(2);
  gui.GetRoot()->OnMouse(0, RVM_GuiField::kDragStart, 350, 350);
  EXPECT_FALSE(fixed.IsMoving());
}

// The headless screen is 1024 x 768. A left edge of -20 is pulled to 0, and the bottom at 740 + 50
// = 790 is pulled up to 768, giving y = 718.
TEST_F(GuiFieldTest, KeepOnScreenAndPlacement) {
  HeadlessGui gui;
  RecordingField field("f", -20, 740, 100, 50);
  gui.AddWindow(&field);
  field.KeepOnScreen();
  EXPECT_EQ(field.GetPos().x, 0);
  EXPECT_EQ(field.GetPos().y, 718);
  // The fraction applies to the free space, not to the whole screen: (1024 - 100) / 2 = 462 and
  // (768 - 50) / 2 = 359.
  field.SetRelativePos(0.5f, 0.5f);
  EXPECT_EQ(field.GetPos().x, 462);
  EXPECT_EQ(field.GetPos().y, 359);
  field.AlignBottom();
  EXPECT_EQ(field.GetPos().y, 718);
  RecordingField big("big", 10, 10, 2000, 1000);
  gui.AddWindow(&big);
  // For a field larger than the screen the right and bottom edges win, so the position becomes
  // negative: -976 and -232.
  big.KeepOnScreen();
  EXPECT_EQ(big.GetPos().x, 1024 - 2000);
  EXPECT_EQ(big.GetPos().y, 768 - 1000);
  RecordingField child("child", 0, 0, 10, 10);
  field.AddChild(&child);
  // Centring uses the parent's width: (100 - 10) / 2 = 45.
  child.CenterX();
  EXPECT_EQ(child.GetPos().x, 45);
  RecordingField detached("detached", 7, 8, 10, 10);
  detached.CenterX();  // neither parent nor manager
  EXPECT_EQ(detached.GetPos().x, 7);
}

namespace {

// Destroys another field when it is hidden.
class KillerField : public RecordingField {
 public:
  KillerField() : RecordingField("killer") {}
  // The pointer is cleared after the delete, so hiding the field a second time does not free the
  // victim twice.
  void OnShowChanged(int shown) override {
    RVM_GuiField::OnShowChanged(shown);
    if (!shown && victim) {
      delete victim;
      victim = nullptr;
    }
  }
  // Owned once set: the target must come from new and must not be deleted elsewhere, unless the
  // killer is never hidden.
  RecordingField* victim = nullptr;
};

}  // namespace

// Hiding killer, the first child, frees the next one while HideChildren is still going through the
// list. The loop must notice that and go on to stays. There is no manager here, so the tree has to
// cope alone.
TEST_F(GuiFieldTest, HideChildrenSparesStaysOpenAndSkipsDestroyedFields) {
  RecordingField parent("parent");
  KillerField killer;
  auto* victim = new RecordingField("victim");
  RecordingField stays("stays");
  stays.SetStaysOpen(true);
  killer.victim = victim;
  parent.AddChild(&killer);
  parent.AddChild(victim);
  parent.AddChild(&stays);
  parent.HideChildren(false);
  EXPECT_FALSE(killer.IsVisible());
  EXPECT_TRUE(stays.IsVisible());
  EXPECT_EQ(Order(parent), (std::vector<std::string>{"killer", "stays"}));
  // With true, fields that stay open are hidden as well, which leaves no front window.
  parent.HideChildren(true);
  EXPECT_FALSE(stays.IsVisible());
  EXPECT_EQ(parent.GetFrontWindow(), nullptr);
  EXPECT_FALSE(parent.IsAnyWindowOpen());
}

// Since front was added first, it covers back. The button spans 60 to 80 on screen, so the cursor
// at (70, 70) is inside both the button and front.
TEST_F(GuiFieldTest, CoveredFieldsAreNotHoveredUnlessTheCoverPassesThrough) {
  HeadlessGui gui;
  RecordingField back("back", 0, 0, 200, 200), front("front", 50, 50, 200, 200);
  RecordingField button("button", 60, 60, 20, 20);
  back.AddChild(&button);
  gui.AddWindow(&front);
  gui.AddWindow(&back);
  gui.SetMouseWindowPos(70, 70);
  // With these arguments the cover is ignored, which proves the cursor is inside the button; the
  // plain test below then fails because of the cover alone.
  EXPECT_TRUE(button.IsMouseOverEx(true, false, true));
  EXPECT_FALSE(button.IsMouseOver(true));
  front.SetPassThrough();
  EXPECT_TRUE(button.IsMouseOver(true));
  // Passing through affects the hover test of the fields behind, but front is still reported as
  // the field under the mouse. Over empty space the answer is the root, not null.
  EXPECT_EQ(gui.GetFieldUnderMouse(), &front);
  gui.SetMouseWindowPos(10, 10);
  EXPECT_EQ(gui.GetFieldUnderMouse(), &back);
  EXPECT_TRUE(gui.IsMouseOverWindow());
  gui.SetMouseWindowPos(900, 700);
  EXPECT_FALSE(gui.IsMouseOverWindow());
  EXPECT_EQ(gui.GetFieldUnderMouse(), gui.GetRoot());
  // A locked input hovers nothing.
  gui.SetMouseWindowPos(70, 70);
  gui.LockInput();
  EXPECT_FALSE(button.IsMouseOver(true));
  gui.UnlockInput();
  EXPECT_TRUE(button.IsMouseOver(true));
}

// Activating the input also focuses the window around it, which forms the chain a character
// follows from the root. OnChar returns the field that took it.
TEST_F(GuiFieldTest, CharactersGoDownTheFocusChainUnlessBlocked) {
  HeadlessGui gui;
  RecordingField window("window", 0, 0, 100, 100), input("input", 10, 10, 50, 20);
  window.AddChild(&input);
  gui.AddWindow(&window);
  ASSERT_TRUE(input.Activate(false));
  EXPECT_TRUE(window.IsFocused());
  EXPECT_EQ(gui.GetRoot()->OnChar('a', 1, 0), &input);
  gui.SendKey(17, 1);
  // Key 18 is sent while blocked and is lost, not delivered later. The extra unblock must leave
  // the counter at 0, or a later block would not take hold.
  gui.BlockKeyboard();
  gui.SendKey(18, 1);
  gui.UnblockKeyboard();
  gui.UnblockKeyboard();
  EXPECT_EQ(gui.GetKeyboardBlock(), 0);
  gui.SendKey(24, 1);
  EXPECT_EQ(g_Taken, (std::vector<std::string>{"input:char 97", "input:char 17", "input:char 24"}));
  // Without a focused child nothing takes the character.
  RVM_GuiField lone;
  EXPECT_EQ(lone.OnChar('x', 1, 0), nullptr);
}

namespace {

std::vector<std::string> g_Hooked;
void RecordHook(int button, int kind, int x, int y) {
  g_Hooked.push_back(std::to_string(button) + ":" + std::to_string(kind) + "@" + std::to_string(x) + "," +
                     std::to_string(y));
}

}  // namespace

TEST_F(GuiFieldTest, EventsNoFieldTakesReachTheMouseHookAndRefocusTheFrontWindow) {
  HeadlessGui gui;
  // The fixture does not reset this list, so the test has to do it.
  g_Hooked.clear();
  gui.SetMouseHook(RecordHook);
  RecordingField a("a", 0, 0, 100, 100), b("b", 200, 0, 100, 100);
  gui.AddWindow(&a);
  gui.AddWindow(&b);
  ASSERT_TRUE(b.Activate(false));  // focused, but behind a
  gui.Click(500, 500, 1);
  // The press on empty space focuses the front window, which then holds the release.
  EXPECT_EQ(g_Hooked, (std::vector<std::string>{"1:0@500,500", "1:4@500,500"}));
  EXPECT_TRUE(a.IsFocused());
  EXPECT_EQ(g_Taken, std::vector<std::string>{"a:1@500,500"});
}

namespace {

// Asks for another field to come to the front while it is drawn.
class FrontAsker : public RecordingField {
 public:
  FrontAsker() : RecordingField("asker", 0, 0, 10, 10) {}
  // Asks once, since the target is cleared, and notes whether the order changed during the call.
  // Moving children at that moment would disturb the loop that is drawing them.
  void Draw() override {
    if (target && gui) {
      gui->BringToFront(target);
      frontWhileDrawn = gui->GetRoot()->GetChild(0) == target;
      target = nullptr;
    }
    RVM_GuiField::Draw();
  }
  RVM_Gui* gui = nullptr;
  RVM_GuiField* target = nullptr;
  // Starts as true so that the test fails if Draw never gets to ask.
  bool frontWhileDrawn = true;
};

}  // namespace

TEST_F(GuiFieldTest, FrontRequestsWhileDrawingTakeEffectInTheNextFrame) {
  HeadlessGui gui;
  FrontAsker asker;
  RecordingField last("last", 0, 0, 10, 10);
  gui.AddWindow(&asker);
  gui.AddWindow(&last);
  asker.gui = &gui;
  asker.target = &last;
  gui.Run(0, 1);
  EXPECT_FALSE(asker.frontWhileDrawn);
  EXPECT_NE(gui.GetRoot()->GetChild(0), &last);
  // The second argument 0 skips drawing; the waiting request is carried out all the same.
  gui.Run(0, 0);
  EXPECT_EQ(gui.GetRoot()->GetChild(0), &last);
}

// The flag acts once per frame, not on each change of order: b can pass top by BringToFront and
// stays ahead until the next Run.
TEST_F(GuiFieldTest, AlwaysOnTopWindowsEndInFrontEveryFrame) {
  HeadlessGui gui;
  RecordingField top("top", 0, 0, 10, 10), a("a", 0, 0, 10, 10), b("b", 0, 0, 10, 10);
  top.SetAlwaysOnTop(1);
  top.SetNotFocusable();
  gui.AddWindow(&a);
  gui.AddWindow(&top);
  gui.AddWindow(&b);
  gui.Run(0, 0);
  EXPECT_EQ(Order(*gui.GetRoot()).front(), "top");
  b.BringToFront();
  EXPECT_EQ(Order(*gui.GetRoot()).front(), "b");
  gui.Run(0, 0);
  EXPECT_EQ(Order(*gui.GetRoot()).front(), "top");
  // Fixed fields keep their place.
  RecordingField pinned("pinned", 0, 0, 10, 10);
  gui.AddWindow(&pinned);
  pinned.SetFixedOrder();
  pinned.SetNotFocusable();
  // Has no effect because the order is fixed, so pinned stays last, where AddWindow put it.
  pinned.BringToFront();
  EXPECT_EQ(Order(*gui.GetRoot()).back(), "pinned");
}
