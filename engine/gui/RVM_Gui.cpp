/*
 * Runs the GUI's part of a frame: Run polls the mouse, turns button changes into events for the
 * field tree under m_Root, applies waiting front moves, then draws the tree, the tooltip and the
 * cursor. The cursor position is not stored but derived as the scaled device position minus an
 * offset, and reading it may adjust that offset. Reordering asked for during the draw waits until
 * the next Run. Init must come first, as it binds the devices and sets the offsets.
 */
#include "engine/gui/RVM_Gui.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/NumericCast.h"
#include "core/Time.h"
#include "engine/gui/RVM_GuiGraphics.h"

RVM_Gui* g_Gui = nullptr;
RVM_Gui::DropHook g_GameDropHook = nullptr;

namespace {

constexpr int kLeftShiftCode = 42;  // DirectInput code of the left Shift key
constexpr double kDoubleClickTime = 0.3;
constexpr int kDoubleClickDistance = 10;
// Compared with a squared distance: moving 3 pixels along one axis gives 9 and is still a click, 4
// pixels give 16 and start a drag.
constexpr int kDragStartDistanceSquared = 10;

double g_ToolTipDelayConstant = 0.1;
int g_ToolTipMoveThresholdConstant = 5;

// The mouse device's position at the GUI's mouse speed, in pixels. Whatever the speed (it comes
// from the settings file) and however far the device moved, it stops at +-2^28, so that the
// cursor arithmetic below stays inside an int.
constexpr int kMaxScaledMouse = 1 << 28;
int ScaledMouse(float position, float speed) {
  return std::clamp(TruncateToInt(double(position) * double(speed)), -kMaxScaledMouse, kMaxScaledMouse);
}

// a - b, stopping at the ends of the int range.
int ClampedDifference(int64_t a, int64_t b) { return int(std::clamp<int64_t>(a - b, INT_MIN, INT_MAX)); }

// Holds a cursor coordinate on the screen (0 to size - 1): the offset takes up what the mouse
// moved past the edge, so that moving back brings the cursor back at once.
void HoldOnScreen(int& position, int& offset, int size) {
  if (position < 0) {
    // The position is the scaled mouse minus the offset, so lowering the offset by the overshoot
    // makes the same device position read as 0. On the far edge, 805 on a screen 800 wide raises
    // the offset by 6, which gives 799.
    offset = ClampedDifference(offset, -int64_t(position));
    position = 0;
  } else if (position >= size) {
    offset = ClampedDifference(offset, -(int64_t(position) - size + 1));
    position = size - 1;
  }
}

int DistanceSquared(RVM_Point a, RVM_Point b) {
  int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
  int64_t d = dx * dx + dy * dy;
  // The cap keeps a large distance large: 50000 pixels along one axis square to 2.5 billion, which
  // does not fit an int.
  return d > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(d);
}

}  // namespace

// A negative m_Time means that none is set. Click and tooltip timing read GetTimeSinceStart
// directly, so SetTime does not affect them.
double RVM_Gui::GetTime() const { return m_Time >= 0.0 ? m_Time : GetTimeSinceStart(); }

void RVM_Gui::Init(RVM_InputMouse* mouse) { Init(mouse, GuiGlobalGfx(), GuiGlobalKeyboard()); }

void RVM_Gui::Init(RVM_InputMouse* mouse, RVM_Gfx* gfx, RVM_InputKeyboard* keyboard) {
  m_MouseSpeed = 1.0f;
  m_Mouse = mouse;
  m_Gfx = gfx;
  m_Keyboard = keyboard;
  m_ButtonCallback = nullptr;
  m_Time = -1.0;
  for (int& down : m_ButtonDown) down = 0;
  CreateDefaultTextures();
  m_Root.SetGui(this);
  m_ToolTipWindow.Show(0);
  if (m_ToolTipWindow.m_WindowLevel == -1) m_ToolTipWindow.m_WindowLevel = 1;
  m_Root.AddChild(&m_ToolTipWindow);
  if (m_ToolTipWindow.m_Modal) {
    // The flag is cleared first so that SetModal(true) starts from a non-modal window, now that it
    // hangs in the tree.
    m_ToolTipWindow.m_Modal = 0;
    m_ToolTipWindow.SetModal(true);
  }
  // The screen size has to be known before the cursor can be centred below.
  UpdateScreen();
  float x, y;
  int z;
  if (GuiReadMouse(m_Mouse, x, y, z)) {
    // With the scaled mouse at 1000 and a width of 800 the offset becomes 600, so the cursor reads
    // 400. When the mouse cannot be read, the offset itself is the cursor position.
    m_CursorOffsetX = ClampedDifference(ScaledMouse(x, m_MouseSpeed), m_ScreenWidth / 2);
    m_CursorOffsetY = ClampedDifference(ScaledMouse(y, m_MouseSpeed), m_ScreenHeight / 2);
  } else {
    m_CursorOffsetX = m_ScreenWidth / 2;
    m_CursorOffsetY = m_ScreenHeight / 2;
  }
}

// --- per frame -----------------------------------------------------------------------------

void RVM_Gui::Run(int processInput, int draw) {
  // Any nonzero processInput handles input, but only 1 lets IsCursorVisible count the GUI's own
  // cursor.
  m_MouseProcessed = processInput == 1 ? 1 : 0;
  // The tooltip source lasts one frame: it must be set again before DrawToolTip, or no tooltip is
  // drawn.
  m_ToolTipSource = nullptr;
  UpdateScreen();
  // While input is locked or disabled, queued mouse events stay in the queue until a later frame
  // processes them.
  if (processInput != 0 && m_InputLock == 0 && m_InputEnabled != 0) {
    if (m_Mouse) PollMouse();
    ProcessQueuedEvents();
  }
  KeepOnTop();
  ApplyFrontRequests();
  // While this is set, BringToFront only records its request, so the order of children does not
  // change in the middle of the draw.
  m_Drawing = 1;
  if (draw != 0) {
    GuiSetRenderState(m_Gfx);
    m_Root.Draw();
  }
  m_Drawing = 0;
  DrawToolTip();
  if (processInput != 0) DrawCursor();
  float x, y;
  int z;
  // Stored last, so that during the next frame GetWheelDelta gives the movement since this point.
  if (GuiReadMouse(m_Mouse, x, y, z)) m_LastWheel = z;
}

void RVM_Gui::UpdateScreen() {
  RVM_Rect viewport;
  // Without a viewport the size last given to SetScreenSize stays in force.
  if (GuiViewport(m_Gfx, viewport)) {
    m_ScreenWidth = viewport.right;
    m_ScreenHeight = viewport.bottom;
    m_Root.SetSize(m_ScreenWidth, m_ScreenHeight);
    m_Root.SetPos(viewport.left, viewport.top);
  }
  m_SystemCursorVisible = GuiProbeSystemCursor(m_SystemCursorVisible != 0) ? 1 : 0;
}

void RVM_Gui::SetScreenSize(int width, int height) {
  m_ScreenWidth = width;
  m_ScreenHeight = height;
  m_Root.SetSize(width, height);
}

void RVM_Gui::PollInput() {
  if (m_Mouse) PollMouse();
  ProcessQueuedEvents();
}

void RVM_Gui::PollMouse() {
  // The per-button arrays have eight slots, whatever count was set.
  int n = m_ButtonCount < 8 ? m_ButtonCount : 8;
  // All buttons are sampled before any event goes out, so a handler cannot influence what the
  // later buttons read in this poll.
  int state[8] = {};
  for (int i = 0; i < n; ++i)
    state[i] = (GuiMouseButton(m_Mouse, i) == 1 || (m_ButtonCallback && m_ButtonCallback(i) == 1)) ? 1 : 0;
  double t = GetTimeSinceStart();
  RVM_Point rootPos = m_Root.GetPos();
  for (int i = 0; i < n; ++i) {
    if (state[i] != m_ButtonDown[i]) OnMouseButton(t, state[i], i);
    // Tested after the press is handled, so a new press measures from its own position. The event
    // carries the press position rather than the current one, and m_Dragging limits it to one per
    // press.
    if (m_Dragging[i] == 0 && m_ButtonDown[i] == 1 &&
        DistanceSquared(GetMousePos(), m_PressPos[i]) >= kDragStartDistanceSquared) {
      m_Dragging[i] = 1;
      m_Root.OnMouse(i, RVM_GuiField::kDragStart, m_PressPos[i].x - rootPos.x, m_PressPos[i].y - rootPos.y);
    }
  }
}

void RVM_Gui::PressButton(double t, int button) {
  RVM_Point p = GetMousePos();
  RVM_Point rootPos = m_Root.GetPos();
  m_PressPos[button] = p;
  m_PressTime[button] = t;
  m_Dragging[button] = 0;
  m_Root.OnMouse(button, RVM_GuiField::kPress, p.x - rootPos.x, p.y - rootPos.y);
}

void RVM_Gui::OnMouseButton(double t, int pressed, int button) {
  m_ButtonDown[button] = pressed;
  if (pressed) {
    PressButton(t, button);
    return;
  }
  RVM_Point p = GetMousePos();
  RVM_Point rootPos = m_Root.GetPos();
  m_Root.OnMouse(button, RVM_GuiField::kRelease, p.x, p.y);
  if (m_Dragging[button]) {
    RVM_GuiField* r = m_Root.OnMouse(button, RVM_GuiField::kDrop, p.x - rootPos.x, p.y - rootPos.y);
    m_Dragging[button] = 0;
    if (button != 0) return;
    // A left-button drop that no field below the root took goes to the game's hook. The drag data
    // is left untouched in that case, so clearing it is up to the hook.
    if ((r == &m_Root || r == nullptr) && m_DropHook) {
      m_DropHook();
      return;
    }
    if (m_ClearDragOnDrop) {
      SetDragImage(nullptr);
      m_DragSource = 0;
      m_DragName[0] = 0;
    }
    return;
  }
  int distance = DistanceSquared(p, m_LastClickPos[button]);
  // Times are those of the releases. Releases at 5.0, 5.2 and 5.3 on one spot give a click, a
  // double click and a click again, because the double click resets the remembered time to 0.
  if (t - m_LastClickTime[button] < kDoubleClickTime && distance < kDoubleClickDistance * kDoubleClickDistance) {
    m_Root.OnMouse(button, RVM_GuiField::kDoubleClick, p.x, p.y);
    m_LastClickTime[button] = 0.0;
    m_LastClickPos[button] = {};
  } else {
    m_Root.OnMouse(button, RVM_GuiField::kClick, p.x - rootPos.x, p.y - rootPos.y);
    m_LastClickTime[button] = t;
    m_LastClickPos[button] = p;
  }
}

void RVM_Gui::ProcessQueuedEvents() {
  if (m_MouseEvents.IsEmpty()) return;
  double t = GetTimeSinceStart();
  for (int i = 0; i < m_MouseEvents.GetCount(); ++i) {
    // Copied, because a handler may queue further events and the array may then move its entries.
    // The count is read anew each round, so those events are handled in this pass too.
    MouseEventData event = *m_MouseEvents.GetAt(i);
    if (event.button < 0 || event.button >= 8) continue;
    // A queued press leaves m_ButtonDown as it is, while a release goes the full way through drop,
    // click and double click. Other kinds are ignored; double clicks come from the timing in
    // OnMouseButton.
    if (event.kind == 0) PressButton(t, event.button);
    else if (event.kind == 1) OnMouseButton(t, 0, event.button);
  }
  m_MouseEvents.Clear();
}

void RVM_Gui::QueueMouseEvent(int button, int kind, int x, int y) {
  MouseEventData event;
  event.kind = kind;
  event.button = button;
  event.x = x;
  event.y = y;
  m_MouseEvents.Add(event);
}

void RVM_Gui::MoveToFrontNow(RVM_GuiField* field) {
  RVM_GuiField* parent = field->GetParent();
  if (!parent || field->m_FixedOrder) return;
  int position = parent->FindChildPosition(field);
  // Position 0 is the front, so a field already there or not found needs no move.
  if (position > 0) parent->m_Children.MoveToPos(position, 0);
}

void RVM_Gui::KeepOnTop() {
  int n = m_Root.GetChildCount();
  for (int i = 0; i < n && i < m_Root.GetChildCount(); ++i) {
    RVM_GuiField* child = m_Root.GetChild(n - 1 - i);
    if (!child || !child->IsVisible() || !child->IsAlwaysOnTop()) continue;
    if (child->m_Gui) BringToFront(child);
    else MoveToFrontNow(child);
  }
}

void RVM_Gui::BringToFront(RVM_GuiField* field) {
  if (!field) return;
  if (m_Drawing) {
    m_FrontRequests.Add(SmartPtr<RVM_GuiField>(field));
    return;
  }
  MoveToFrontNow(field);
}

void RVM_Gui::ApplyFrontRequests() {
  // Requests are applied in the order they were made, so the last one ends up in front. A field
  // that has gone in the meantime reads as null and is skipped.
  for (int i = 0; i < m_FrontRequests.GetCount(); ++i)
    if (RVM_GuiField* field = m_FrontRequests.GetAt(i)->Get()) MoveToFrontNow(field);
  m_FrontRequests.Clear();
}

void RVM_Gui::DrawToolTip() {
  RVM_GuiField* source = m_ToolTipSource.Get();
  if (!source) {
    // Forgetting the last source makes the delay start over even when the mouse returns to the
    // same field.
    m_ToolTipLastSource = nullptr;
    return;
  }
  RVM_Point p = GetMousePos();
  double t = GetTimeSinceStart();
  double e = t - m_HoverStartTime;
  int threshold = m_ToolTipMoveThreshold;
  bool moved = DistanceSquared(p, m_HoverStartPos) > int64_t(threshold) * threshold;
  // Movement restarts the delay only until it has run out. With a threshold of 5, moving 6 pixels
  // (36 over 25) restarts it and 5 pixels do not; afterwards the tooltip simply follows the
  // cursor.
  if (source != m_ToolTipLastSource.Get() || (moved && e < m_ToolTipDelay)) {
    m_ToolTipLastSource = source;
    m_HoverStartPos = p;
    m_HoverStartTime = t;
    m_ToolTipShown = false;
    e = 0.0;
  }
  if (!(e > m_ToolTipDelay)) return;
  // The text is built once per hover and again only when the source reports a change, while the
  // position below is updated every frame.
  if (!m_ToolTipShown || source->IsToolTipChanged()) {
    m_ToolTipWindow.ClearText();
    source->FillToolTip(m_ToolTipWindow);
    m_ToolTipWindow.MarkForLayout();
    m_ToolTipShown = true;
    source->ClearToolTipChanged();
  }
  m_ToolTipWindow.SetPos(p.x + m_ToolTipOffsetX, p.y + m_ToolTipOffsetY);
  m_ToolTipWindow.KeepOnScreen();
  m_ToolTipWindow.Draw();
}

void RVM_Gui::DrawCursor() {
  RVM_Point p = GetMousePos();
  // A drag image lasts only while the drag value is nonzero, so SetDragData with 0 removes it at
  // the next cursor draw.
  if (m_DragSource == 0 && m_DragImageField) SetDragImageField(nullptr, 0, 0);
  if (m_DragImageField) {
    m_DragImageField->SetPos(p.x - m_DragImageOffsetX, p.y - m_DragImageOffsetY);
    m_DragImageField->Draw();
  }
  if (m_CursorIndex >= 0 && m_CursorIndex <= 3 && DrawCursorTexture(m_CursorIndex, p)) return;
  // The cross replaces a cursor texture that cannot be drawn; a negative index draws no cursor at
  // all.
  if (m_CursorIndex >= 0) {
    GuiDrawLine(this, 0xFFFFFFFF, p.x - 10, p.y, p.x + 10, p.y);
    GuiDrawLine(this, 0xFFFFFFFF, p.x, p.y - 10, p.x, p.y + 10);
  }
}

// --- mouse ---------------------------------------------------------------------------------

RVM_Point RVM_Gui::GetMousePos() {
  float fx, fy;
  int z;
  if (!GuiReadMouse(m_Mouse, fx, fy, z)) return {m_CursorOffsetX, m_CursorOffsetY};
  int x = ClampedDifference(ScaledMouse(fx, m_MouseSpeed), m_CursorOffsetX);
  int y = ClampedDifference(ScaledMouse(fy, m_MouseSpeed), m_CursorOffsetY);
  // This may change the offsets, so even a plain read of the position absorbs movement past the
  // screen edge.
  HoldOnScreen(x, m_CursorOffsetX, m_ScreenWidth);
  HoldOnScreen(y, m_CursorOffsetY, m_ScreenHeight);
  RVM_Point rootPos = m_Root.GetPos();
  return {x + rootPos.x, y + rootPos.y};
}

void RVM_Gui::SetMouseWindowPos(int x, int y) {
  float fx, fy;
  int z;
  if (GuiReadMouse(m_Mouse, fx, fy, z)) {
    m_CursorOffsetX = ClampedDifference(ScaledMouse(fx, m_MouseSpeed), x);
    m_CursorOffsetY = ClampedDifference(ScaledMouse(fy, m_MouseSpeed), y);
  } else {
    m_CursorOffsetX = x;
    m_CursorOffsetY = y;
  }
}

void RVM_Gui::SetMouseSpeed(float speed) {
  if (speed == m_MouseSpeed) return;
  // The position is taken at the old speed and the offset recomputed at the new one, so the cursor
  // does not jump. With the root at 0, 0, device position 500 and offset 100 read 400; at speed 2
  // the offset becomes 600 and the cursor still reads 400.
  RVM_Point p = GetMousePos();
  m_MouseSpeed = speed;
  SetMouseWindowPos(p.x, p.y);
}

int RVM_Gui::GetWheelDelta() {
  float x, y;
  int z;
  return GuiReadMouse(m_Mouse, x, y, z) ? z - m_LastWheel : 0;
}

bool RVM_Gui::IsShiftDown() { return GuiKeyDown(m_Keyboard, kLeftShiftCode); }

bool RVM_Gui::IsKeyDown(int code) { return GuiKeyDown(m_Keyboard, code); }

bool RVM_Gui::IsCursorVisible() {
  if (m_Mouse && m_CursorIndex >= 0 && m_MouseProcessed) return true;
  return m_SystemCursorVisible != 0;
}

void RVM_Gui::ClickHook(int value, RVM_GuiField* field) {
  if (m_ClickHook) m_ClickHook(value, field);
}

// Copies the hook as it is now; a later change of g_GameDropHook takes effect only after another
// call.
void RVM_Gui::SetDropHook() { m_DropHook = g_GameDropHook; }

// --- drag and drop -------------------------------------------------------------------------

void RVM_Gui::SetDragData(uint32_t value, const char* name) {
  if (!name) {
    m_DragSource = 0;
    m_DragName[0] = 0;
    return;
  }
  m_DragSource = value;
  std::strncpy(m_DragName, name, sizeof m_DragName - 1);
  // strncpy writes no terminator when the name fills the space, so names are cut to 127 characters
  // and ended here.
  m_DragName[sizeof m_DragName - 1] = 0;
}

void RVM_Gui::SetDragImage(const RVM_Texture* texture) {
  m_DragImage.SetTexture(texture);
  RVM_Point size = m_DragImage.GetTextureSize();
  m_DragImage.SetSize(size.x, size.y);
  // Half the size as offset centres the picture on the cursor: 32 pixels wide gives 16.
  SetDragImageField(&m_DragImage, size.x / 2, size.y / 2);
}

void RVM_Gui::SetDragImageField(RVM_GuiField* field, int offsetX, int offsetY) {
  if (!field) {
    if (m_DragImageOwned && m_DragImageField != &m_DragImage) delete m_DragImageField;
    m_DragImageField = nullptr;
    m_DragImageOwned = 0;
    return;
  }
  m_DragImageField = field;
  // The field stays the caller's and is held by plain pointer, so it must outlive its time as drag
  // image.
  m_DragImageOwned = 0;
  m_DragImageOffsetX = offsetX;
  m_DragImageOffsetY = offsetY;
  field->SetGui(this);
}

// --- keyboard, windows and focus -----------------------------------------------------------

void RVM_Gui::SendKey(int code, int keyInfo) {
  if (m_KeyboardBlock == 0) m_Root.OnChar(code, keyInfo, 0);
}

void RVM_Gui::AddWindow(RVM_GuiField* window) {
  if (!window) return;
  if (window->m_WindowLevel == -1) window->m_WindowLevel = 1;
  m_Root.AddChild(window);
  if (window->m_Modal) {
    window->m_Modal = 0;
    window->SetModal(true);
  }
}

bool RVM_Gui::ActivateField(RVM_GuiField* field, bool bringToFront) {
  RVM_GuiField* focused = m_Root.GetFocusedLeaf();
  if (!field) {
    field = m_Root.GetFrontWindow();
    if (!field) field = &m_Root;
  }
  RVM_GuiField* modal = focused->FindModalAncestor();
  // While focus lies within a visible modal window, only that window and its descendants can be
  // activated; a hidden one blocks nothing.
  if (modal && modal->IsVisible() && modal != field && !field->IsDescendantOf(modal)) return false;
  bool focusSet = field->SetFocus(true);
  // A field that refuses the focus also keeps its place in the order.
  if (focusSet && bringToFront) BringToFront(field);
  return focusSet;
}

void RVM_Gui::LeaveModal() { ChangeModalCount(-1); }

void RVM_Gui::ChangeModalCount(int delta) {
  m_ModalWindowCount += delta;
  if (m_ModalWindowCount < 0) {
    Warning("Internal problem: m_ModalWindowCount < 0");
    m_ModalWindowCount = 0;
  }
}

void RVM_Gui::SetToolTipParams(int offsetX, int offsetY) {
  m_ToolTipOffsetX = offsetX;
  m_ToolTipOffsetY = offsetY;
  m_ToolTipDelay = g_ToolTipDelayConstant;
  m_ToolTipMoveThreshold = g_ToolTipMoveThresholdConstant;
}

void RVM_Gui::SetToolTipConstants(double delay, int moveThreshold) {
  // Takes effect only with the next SetToolTipParams, which copies both values into the manager.
  g_ToolTipDelayConstant = delay;
  g_ToolTipMoveThresholdConstant = moveThreshold;
}

void RVM_Gui::SetCaptionColours(uint32_t normal, uint32_t pressed, uint32_t hover) {
  m_CaptionColours[0] = normal;
  m_CaptionColours[1] = pressed;
  m_CaptionColours[2] = hover;
}
