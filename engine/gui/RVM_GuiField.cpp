/*
 * Keeps the tree of GUI fields and routes mouse events, characters, focus, drawing and modal
 * counting through it. Presses search each child list from the front and stop at the first field
 * that takes them, while releases and characters follow the chain of focused children. A press is
 * taken only after the manager's ActivateField agrees, and SetFocus links the chain from the
 * parent downwards. Rectangles are relative to the parent, so screen positions are summed along
 * the parent links on demand. Show ties these parts together: it updates the modal count before
 * visibility changes and passes the focus on after hiding.
 */
#include "engine/gui/RVM_GuiField.h"

#include <cstdio>

#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "engine/gui/RVM_GuiScaleableText.h"

int g_GuiDebugLevel = 0;

// Reset gives the flags and raw pointers that have no initializer in the class their first values,
// so it has to run before anything reads them.
RVM_GuiField::RVM_GuiField() {
  SetName("RVM_GuiField");
  Reset();
}

RVM_GuiField::~RVM_GuiField() {
  // A visible modal field leaves the count for itself alone: its modal children are
  // destroyed (or hidden) on their own and leave it then.
  if (m_Modal) {
    // Cleared before the call because CountModal picks its sign from m_Modal: 0 without reverse
    // gives -1.
    m_Modal = 0;
    if (IsVisible()) CountModal(false);
  }
  if (RVM_GuiField* parent = m_Parent.Get()) parent->RemoveChild(this);
  // Children that outlive this field lose their parent link through the auto-zeroing pointer;
  // the tooltip source and other pointers at this field are cleared the same way.
  m_Children.Clear();
  m_Parent = nullptr;
}

// The rectangle, the child list and the tooltip text are kept. Values that a derived constructor
// chose, such as the root's hit test of 2, are overwritten when this runs after construction.
void RVM_GuiField::Reset() {
  if (RVM_GuiField* parent = m_Parent.Get()) parent->RemoveChild(this);
  m_Parent = nullptr;
  m_Hidden = 0;
  m_StaysOpen = 0;
  m_Gui = nullptr;
  m_Gfx = nullptr;
  m_WindowLevel = -1;
  m_Moving = 0;
  m_FixedOrder = 0;
  m_PassThrough = 0;
  m_DebugLevel = 0;
  m_ClientX = m_ClientY = 0;
  m_Modal = 0;
  m_Focusable = 1;
  m_Active = 0;
  m_HitTest = 0xFF;
  m_AlwaysOnTop = 0;
  m_ToolTipChanged = 0;
  m_ToolTipEnabled = 1;
  m_ClickSound = 0;
  m_FocusedChild = nullptr;
}

// --- virtual operations --------------------------------------------------------------------

void RVM_GuiField::OnShowChanged(int shown) {
  for (int i = 0; i < m_Children.GetCount(); ++i) m_Children.GetAt(i)->OnShowChanged(shown);
}

void RVM_GuiField::OnFocusLost() {
  for (int i = 0; i < m_Children.GetCount(); ++i) m_Children.GetAt(i)->OnFocusLost();
}

void RVM_GuiField::FillToolTip(RVM_GuiScaleableText& window) {
  window.AddLine(m_ToolTip.CStr());
  window.MarkForLayout();
}

// Passes the manager down the whole subtree, so a tree can be built detached and connected later
// by a single AddChild.
void RVM_GuiField::SetGui(RVM_Gui* gui) {
  m_Gui = gui;
  if (gui) m_Gfx = gui->GetGfx();
  for (int i = 0; i < m_Children.GetCount(); ++i) m_Children.GetAt(i)->SetGui(gui);
}

void RVM_GuiField::Show(int show) {
  bool visible = IsVisible() != 0;
  // Repeated calls with the same visibility stop here; otherwise a modal field would be counted
  // twice.
  if ((show != 0) == visible) return;
  // Hiding passes reverse as true and so subtracts what showing added.
  if (m_Modal) UpdateModalCount(show == 0);
  if (show) {
    // While showing, the notification and the raise run before m_Hidden is cleared, so code called
    // from here still sees this field as hidden.
    OnShowChanged(1);
    if (!m_AlwaysOnTop) Raise();
    m_Hidden = 0;
  } else {
    // The field must count as hidden before PassFocus, or the search for the front window could
    // pick this same field again.
    m_Hidden = 1;
    PassFocus();
    OnShowChanged(0);
  }
}

// Moves the child out of its old parent first, so it sits in one list at a time. The child's
// rectangle is taken as relative to the client origin and shifted once: with an origin of (4, 20),
// a child placed at (10, 10) ends up at (14, 30).
int RVM_GuiField::AddChild(RVM_GuiField* child) {
  if (RVM_GuiField* old = child->m_Parent.Get()) old->RemoveChild(child);
  if (child->m_WindowLevel == -1) child->m_WindowLevel = 0;
  child->m_Parent = this;
  if (m_Gui) child->SetGui(m_Gui);
  child->m_Rect.left += m_ClientX;
  child->m_Rect.right += m_ClientX;
  child->m_Rect.top += m_ClientY;
  child->m_Rect.bottom += m_ClientY;
  return m_Children.Add(child);
}

void RVM_GuiField::SetPos(int x, int y) {
  int w = m_Rect.right - m_Rect.left, h = m_Rect.bottom - m_Rect.top;
  m_Rect = {x, y, x + w, y + h};
}

void RVM_GuiField::SetSize(int w, int h) {
  m_Rect.right = m_Rect.left + w;
  m_Rect.bottom = m_Rect.top + h;
}

RVM_GuiField* RVM_GuiField::OnMouse(int button, int kind, int x, int y) {
  if (!IsVisible()) return nullptr;
  RVM_GuiField* r = nullptr;
  if (kind == kRelease) {
    // A release goes to the focused child wherever the cursor is, so a button pressed and then
    // left still learns of it. The coordinates are passed on unconverted.
    if (m_FocusedChild) r = m_FocusedChild->OnMouse(button, kind, x, y);
  } else if (m_HitTest & 2) {
    // A copy of the list: a child may change the list while it handles the event.
    DynaMem<SmartPtr<RVM_GuiField>, 16, 1> children;
    for (int i = 0; i < m_Children.GetCount(); ++i) children.Add(SmartPtr<RVM_GuiField>(m_Children.GetAt(i)));
    for (int i = 0; i < children.GetCount(); ++i) {
      // The smart pointer yields null when an earlier child's handler destroyed this one.
      RVM_GuiField* child = children.GetAt(i)->Get();
      if (!child || !child->IsVisible() || !child->ContainsPoint(x, y)) continue;
      // Converts to the child's own coordinates: x 50 over a child whose left edge is 30 arrives
      // as 20.
      r = child->OnMouse(button, kind, x - child->m_Rect.left, y - child->m_Rect.top);
      if (r) break;
    }
  }
  m_Moving = 0;
  if (r || !(m_HitTest & 1)) return r;
  // A press on a field that may not be activated counts as not taken, so the parent goes on
  // looking for another taker.
  if (kind == kPress && (!m_Gui || !m_Gui->ActivateField(this, true))) return nullptr;
  // Only an active field starts moving: level 1 by a plain drag with button 0, level 2 only while
  // shift is held.
  if (kind == kDragStart && button == 0 && m_Active &&
      (m_WindowLevel == 1 || (m_WindowLevel == 2 && m_Gui && m_Gui->IsShiftDown()))) {
    RVM_Point own = GetScreenPos();
    RVM_Point parent = m_Parent ? m_Parent->GetScreenPos() : RVM_Point{};
    m_DragStartX = own.x - parent.x;
    m_DragStartY = own.y - parent.y;
    m_Moving = 1;
  }
  return this;
}

// Sends the character down to the end of the focus chain. A field without a focused child returns
// null by default, and its parent then reports itself as the taker.
RVM_GuiField* RVM_GuiField::OnChar(int code, int keyInfo, int extra) {
  if (!m_FocusedChild) return nullptr;
  RVM_GuiField* r = m_FocusedChild->OnChar(code, keyInfo, extra);
  return r ? r : this;
}

void RVM_GuiField::Draw() {
  if (!m_ToolTip.IsEmpty() && m_ToolTipEnabled && IsVisible() && m_Gui && IsMouseOver(true))
    m_Gui->SetToolTipSource(this);
  DrawDebugFrame();
  // Runs from the back to the front so that index 0 is painted over the others. Children also run
  // their tooltip check after their parent's.
  for (int i = m_Children.GetCount() - 1; i >= 0; --i) {
    RVM_GuiField* child = m_Children.GetAt(i);
    if (child && child->IsVisible()) child->Draw();
  }
}

// Hands the focus on when an active field goes away: to the parent inside a window, without
// raising it, or to another window when the field sits directly under the root.
void RVM_GuiField::PassFocus() {
  if (!m_Active || !m_Gui) return;
  RVM_GuiField* parent = m_Parent.Get();
  if (parent && parent != m_Gui->GetRoot()) {
    m_Gui->ActivateField(parent, false);
    return;
  }
  ActivateFrontWindowOfRoot();
}

void RVM_GuiField::OnFocus() {
  m_Active = 1;
  if (m_FocusedChild) m_FocusedChild->OnFocus();
}

// m_FocusedChild is kept, so a later OnFocus wakes the same chain again. OnFocusLost then reaches
// the whole subtree, not just the chain, and fields inside the chain hear it more than once.
void RVM_GuiField::OnUnfocus() {
  m_Active = 0;
  m_Moving = 0;
  if (m_FocusedChild) m_FocusedChild->OnUnfocus();
  OnFocusLost();
}

// --- tree ----------------------------------------------------------------------------------

void RVM_GuiField::RemoveChild(RVM_GuiField* child) {
  // Clears the focus link before the list entry, since m_FocusedChild is a plain pointer that
  // nothing else resets when a child leaves. The parent link is cleared only if it still points
  // here.
  if (!child) return;
  if (m_FocusedChild == child) m_FocusedChild = nullptr;
  int slot = m_Children.Find(child);
  if (slot >= 0) m_Children.Remove(slot);
  if (child->m_Parent.Get() == this) child->m_Parent = nullptr;
}

int RVM_GuiField::FindChildPosition(const RVM_GuiField* child) const {
  for (int i = 0; i < m_Children.GetCount(); ++i)
    if (m_Children.GetAt(i) == child) return i;
  return -1;
}

void RVM_GuiField::ToggleVisible() {
  if (IsVisible()) {
    Show(0);
  } else {
    Show(1);
    BringToFront();
  }
}

void RVM_GuiField::HideChildren(bool force) {
  // Works on a copy because hiding a child can pass the focus on and reorder the list during the
  // loop.
  DynaMem<SmartPtr<RVM_GuiField>, 16, 1> children;
  for (int i = 0; i < m_Children.GetCount(); ++i) children.Add(SmartPtr<RVM_GuiField>(m_Children.GetAt(i)));
  for (int i = 0; i < children.GetCount(); ++i) {
    RVM_GuiField* child = children.GetAt(i)->Get();
    if (child && (force || !child->m_StaysOpen)) child->Show(0);
  }
}

RVM_GuiField* RVM_GuiField::GetFrontWindow() {
  for (int i = 0; i < m_Children.GetCount(); ++i) {
    RVM_GuiField* child = m_Children.GetAt(i);
    if (child->IsVisible() && !child->m_StaysOpen) return child;
  }
  return nullptr;
}

bool RVM_GuiField::IsAnyWindowOpen() { return GetFrontWindow() != nullptr; }

// Climbs until the parent is the root, giving the window that contains this field. The root and a
// field without a parent return themselves.
RVM_GuiField* RVM_GuiField::GetTopWindow() {
  RVM_GuiField* field = this;
  while (field->m_Parent && field->m_Parent->m_Parent) field = field->m_Parent.Get();
  return field;
}

bool RVM_GuiField::IsTopLevelOf(RVM_Gui* gui) { return gui && m_Parent.Get() == gui->GetRoot(); }

bool RVM_GuiField::IsTopLevelOrDetached() { return !m_Gui || m_Parent.Get() == m_Gui->GetRoot(); }

// A field counts as its own descendant; a null ancestor gives false.
bool RVM_GuiField::IsDescendantOf(RVM_GuiField* ancestor) {
  for (RVM_GuiField* field = this; field; field = field->m_Parent.Get())
    if (field == ancestor) return true;
  return false;
}

RVM_GuiField* RVM_GuiField::FindModalAncestor() {
  for (RVM_GuiField* field = this; field; field = field->m_Parent.Get())
    if (field->m_Modal) return field;
  return nullptr;
}

// --- z-order -------------------------------------------------------------------------------

void RVM_GuiField::MoveInParent(bool front) {
  RVM_GuiField* parent = m_Parent.Get();
  if (!parent || m_FixedOrder) return;
  int position = parent->FindChildPosition(this);
  if (position < 0) return;
  int target = front ? 0 : parent->m_Children.GetCount() - 1;
  if (position != target) parent->m_Children.MoveToPos(position, target);
}

// A focusable field comes forward by being activated, so a refused activation can leave it where
// it is. A field that is not focusable changes only its z-order.
void RVM_GuiField::BringToFront() {
  if (!m_Focusable) {
    if (m_Gui) m_Gui->BringToFront(this);
    else MoveInParent(true);
    return;
  }
  if (m_Gui) m_Gui->ActivateField(this, true);
}

void RVM_GuiField::Raise() {
  if (m_Gui) m_Gui->BringToFront(this);
  else MoveInParent(true);
}

void RVM_GuiField::MoveToFront() { MoveInParent(true); }

void RVM_GuiField::SendToBack() { MoveInParent(false); }

bool RVM_GuiField::Activate(bool bringToFront) { return m_Gui ? m_Gui->ActivateField(this, bringToFront) : false; }

// Falls back to the root itself when no ordinary window is open. Windows that stay open are not
// candidates, because GetFrontWindow skips them.
void RVM_GuiField::ActivateFrontWindowOfRoot() {
  if (!m_Gui) return;
  RVM_GuiField* root = m_Gui->GetRoot();
  RVM_GuiField* front = root->GetFrontWindow();
  m_Gui->ActivateField(front ? front : root, true);
}

// --- focus ---------------------------------------------------------------------------------

bool RVM_GuiField::SetFocus(bool clearChildFocus) {
  if (!IsVisible() || !m_Focusable) return false;
  if (RVM_GuiField* parent = m_Parent.Get()) {
    // An inactive parent is focused first, recursively. Nothing is changed on the way up, so a
    // hidden or unfocusable ancestor found there makes the call fail with the old chain intact.
    if (!parent->m_Active && !parent->SetFocus(false)) return false;
    if (parent->m_FocusedChild != this) {
      // The old sibling is told before the link changes, so two children of one parent are not
      // left active together.
      if (parent->m_FocusedChild) parent->m_FocusedChild->OnUnfocus();
      parent->m_FocusedChild = this;
    }
  }
  // Focusing the parent may already have activated this field through the remembered chain; the
  // check prevents a second OnFocus.
  if (!m_Active) OnFocus();
  // Ends the chain at this field, so characters are no longer sent on to a child focused earlier.
  if (clearChildFocus && m_FocusedChild) {
    m_FocusedChild->OnUnfocus();
    m_FocusedChild = nullptr;
  }
  return true;
}

RVM_GuiField* RVM_GuiField::GetFocusedLeaf() {
  RVM_GuiField* field = this;
  while (field->m_FocusedChild) field = field->m_FocusedChild;
  return field;
}

// --- modal ---------------------------------------------------------------------------------

void RVM_GuiField::CountModal(bool reverse) {
  if (!m_Gui) return;
  // A modal field gives +1, or -1 with reverse. SetModal(false) clears m_Modal first and so gets
  // -1 without reverse.
  m_Gui->ChangeModalCount((m_Modal == 1) != reverse ? 1 : -1);
}

// A hidden field changes only its flag here; Show adds it to the count when it appears.
void RVM_GuiField::SetModal(bool modal) {
  if ((m_Modal != 0) == modal) return;
  m_Modal = modal ? 1 : 0;
  // The field alone enters or leaves the count: its visible modal children are counted
  // already and stay counted.
  if (IsVisible()) CountModal(false);
}

// Counts this field and, through an unbroken line of visible modal children, those below it.
// Hiding a modal window with one visible modal child therefore changes the count by -2.
void RVM_GuiField::UpdateModalCount(bool reverse) {
  if (!m_Gui) return;
  CountModal(reverse);
  for (int i = 0; i < m_Children.GetCount(); ++i) {
    RVM_GuiField* child = m_Children.GetAt(i);
    if (child->IsVisible() && child->m_Modal == 1) child->UpdateModalCount(reverse);
  }
}

// --- hover and hit tests -------------------------------------------------------------------

bool RVM_GuiField::IsMouseOverEx(bool direct, bool needReach, bool needCursor) {
  if (!IsVisible()) return false;
  if (!direct) {
    if (!needReach || CanReceiveMouse()) return IsMouseOver(needCursor);
    return false;
  }
  if (!m_Gui) return false;
  if (needCursor && !m_Gui->IsCursorVisible()) return false;
  if (!m_Gui->IsInputActive()) return false;
  RVM_Point cursor = m_Gui->GetMousePos();
  RVM_Point origin = m_Parent ? m_Parent->GetScreenPos() : GetScreenPos();
  return ContainsPoint(cursor.x - origin.x, cursor.y - origin.y);
}

bool RVM_GuiField::IsMouseOver(bool needCursor) {
  if (!IsMouseOverEx(true, false, needCursor)) return false;
  // Windows in front of this field's own window hide it unless they are pass-through. Siblings
  // within the same window are not checked. The manager is known to exist here, because the direct
  // test fails without one.
  RVM_GuiField* top = GetTopWindow();
  RVM_GuiField* root = m_Gui->GetRoot();
  RVM_Point cursor = m_Gui->GetMousePos();
  RVM_Point rootPos = root->GetScreenPos();
  for (int i = 0; i < root->m_Children.GetCount(); ++i) {
    RVM_GuiField* window = root->m_Children.GetAt(i);
    if (window == top) break;
    if (window->IsVisible() && !window->m_PassThrough &&
        window->ContainsPoint(cursor.x - rootPos.x, cursor.y - rootPos.y))
      return false;
  }
  return true;
}

// The containing window must be active or marked as staying open. While a modal window is counted,
// only fields that are modal or lie inside a modal one qualify.
bool RVM_GuiField::CanReceiveMouse() {
  if (!IsVisible() || !m_Gui) return false;
  RVM_GuiField* top = GetTopWindow();
  if (!top->m_StaysOpen && !top->m_Active) return false;
  return FindModalAncestor() != nullptr || m_Gui->GetModalWindowCount() < 1;
}

bool RVM_GuiField::IsMouseOverChildren() {
  if (!m_Gui) return false;
  RVM_Point cursor = m_Gui->GetMousePos();
  for (int i = 0; i < m_Children.GetCount(); ++i) {
    RVM_GuiField* child = m_Children.GetAt(i);
    if (!child->IsVisible()) continue;
    if (!child->m_PassThrough) {
      RVM_Rect r = child->GetScreenRect();
      // The right and bottom edges are exclusive, as in ContainsPoint, so touching neighbours
      // never both match.
      if (cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom) return true;
    } else if (m_HitTest == 2 && child->IsMouseOverChildren()) {
      return true;
    }
  }
  return false;
}

// Descends into the first visible child under the cursor and returns the deepest field found;
// siblings behind that child are not tried. With a hidden cursor or inactive input the field
// returns itself.
RVM_GuiField* RVM_GuiField::GetFieldUnderMouse() {
  if (!IsVisible()) return nullptr;
  if (m_Gui && m_Gui->IsCursorVisible() && m_Gui->IsInputActive()) {
    RVM_Point cursor = m_Gui->GetMousePos();
    RVM_Point own = GetScreenPos();
    for (int i = 0; i < m_Children.GetCount(); ++i) {
      RVM_GuiField* child = m_Children.GetAt(i);
      if (child->IsVisible() && child->ContainsPoint(cursor.x - own.x, cursor.y - own.y))
        return child->GetFieldUnderMouse();
    }
  }
  return this;
}

RVM_Point RVM_GuiField::GetLocalMousePos() {
  if (!m_Gui) return {};
  RVM_Point cursor = m_Gui->GetMousePos();
  RVM_Point own = GetScreenPos();
  return {cursor.x - own.x, cursor.y - own.y};
}

// --- geometry ------------------------------------------------------------------------------

bool RVM_GuiField::ContainsPoint(int x, int y) const {
  return x >= m_Rect.left && x < m_Rect.right && y >= m_Rect.top && y < m_Rect.bottom;
}

void RVM_GuiField::SetRect(int x1, int y1, int x2, int y2) {
  SetPos(x1, y1);
  SetSize(x2 - x1, y2 - y1);
}

// Adds up the offsets to the root: a button at 20 in a window at 100 under a root at 0 lies at
// 120.
RVM_Point RVM_GuiField::GetScreenPos() {
  RVM_Point p;
  for (RVM_GuiField* field = this; field; field = field->m_Parent.Get()) {
    p.x += field->m_Rect.left;
    p.y += field->m_Rect.top;
  }
  return p;
}

RVM_Rect RVM_GuiField::GetScreenRect() {
  RVM_Point parent = m_Parent ? m_Parent->GetScreenPos() : RVM_Point{};
  return {m_Rect.left + parent.x, m_Rect.top + parent.y, m_Rect.right + parent.x, m_Rect.bottom + parent.y};
}

namespace {

// The size a field is placed in: its parent's, or the screen's without a parent.
bool PlacementArea(RVM_GuiField* parent, RVM_Gui* gui, int& w, int& h) {
  if (parent) {
    RVM_Point size = parent->GetSize();
    w = size.x;
    h = size.y;
    return true;
  }
  if (gui) {
    RVM_Point size = gui->GetScreenSize();
    w = size.x;
    h = size.y;
    return true;
  }
  // w and h stay unset here, so callers must return without using them.
  return false;
}

}  // namespace

void RVM_GuiField::CenterX() {
  int w, h;
  if (!PlacementArea(m_Parent.Get(), m_Gui, w, h)) return;
  // The cast drops the fraction: a field 201 wide in an area of 800 gets 299, not 299.5.
  SetPos(static_cast<int>((w - GetSize().x) * 0.5), m_Rect.top);
}

void RVM_GuiField::AlignBottom() {
  int w, h;
  if (!PlacementArea(m_Parent.Get(), m_Gui, w, h)) return;
  SetPos(m_Rect.left, h - GetSize().y);
}

// The fractions divide the free space, not the whole area: 0 is flush left or top, 1 flush right
// or bottom. With 800 of width, a field of 200 and fx 0.25, x becomes 150.
void RVM_GuiField::SetRelativePos(float fx, float fy) {
  int w, h;
  if (!PlacementArea(m_Parent.Get(), m_Gui, w, h)) return;
  SetPos(static_cast<int>((w - GetSize().x) * fx), static_cast<int>((h - GetSize().y) * fy));
}

void RVM_GuiField::KeepOnScreen() {
  if (!m_Gui) return;
  RVM_Rect s = GetScreenRect();
  RVM_Rect r = m_Gui->GetRoot()->GetRect();
  int w = s.right - s.left, h = s.bottom - s.top;
  int left = s.left, top = s.top;
  if (left < r.left) left = r.left;
  if (top < r.top) top = r.top;
  // These checks run last, so a field larger than the root lines up with the right or bottom edge
  // and sticks out on the other side.
  if (left + w > r.right) left = r.right - w;
  if (top + h > r.bottom) top = r.bottom - h;
  // Only the screen correction is added to the parent-relative position: moving from screen x 700
  // to 600 subtracts 100, wherever the parent lies.
  SetPos(m_Rect.left + (left - s.left), m_Rect.top + (top - s.top));
}

void RVM_GuiField::SetToolTip(const char16_t* text) {
  m_ToolTip = text ? text : u"";
  m_ToolTipChanged = 1;
}

void RVM_GuiField::DrawDebugFrame() {
  // The higher of the two levels wins. Level 1 draws the frame and client origin, level 2 adds the
  // connecting line and the position and size texts.
  int level = m_DebugLevel > g_GuiDebugLevel ? m_DebugLevel : g_GuiDebugLevel;
  if (level <= 0 || !m_Gui || !m_Gfx) return;
  uint32_t frame = m_Active ? 0xFF00FFFF : 0xFFFF0000;
  uint32_t client = m_Active ? 0xFF00FF00 : 0xFF00A000;
  RVM_Rect s = GetScreenRect();
  // Right and bottom are exclusive in the rectangle, hence the -1 for the last pixel inside.
  GuiDrawRect(m_Gui, frame, s.left, s.top, s.right - 1, s.bottom - 1);
  int cx = s.left + m_ClientX, cy = s.top + m_ClientY;
  if (m_ClientX != 0 || m_ClientY != 0) GuiDrawRect(m_Gui, client, cx - 1, cy - 1, cx + 1, cy + 1);
  if (level < 2) return;
  GuiDrawLine(m_Gui, client, s.left + 1, s.top + 1, cx - 1, cy - 1);
  char text[64];
  std::snprintf(text, sizeof text, "%d/%d", m_Rect.left, m_Rect.top);
  GuiPrintDebugText(m_Gui, frame, s.left + 2, s.top, true, text);
  std::snprintf(text, sizeof text, "%d/%d", s.right - s.left, s.bottom - s.top);
  GuiPrintDebugText(m_Gui, frame, s.left + 2, s.bottom + 2, false, text);
}

// --- root ----------------------------------------------------------------------------------

RVM_MainGuiField::RVM_MainGuiField() {
  SetName("RVM_MainGuiField");
  m_HitTest = 2;
}

RVM_GuiField* RVM_MainGuiField::OnMouse(int button, int kind, int x, int y) {
  RVM_GuiField* r = RVM_GuiField::OnMouse(button, kind, x, y);
  // The drag bookkeeping runs whether or not a field took the release, so a drag ends even when
  // the focused field handles it.
  if (button == 0) {
    if (kind == kDragStart && !r) {
      m_Dragging = 1;
      m_DragStartPointX = m_DragCurrentX = x;
      m_DragStartPointY = m_DragCurrentY = y;
    } else if (kind == kDrop) {
      m_DragCurrentX = x;
      m_DragCurrentY = y;
    } else if (kind == kRelease) {
      m_Dragging = 0;
    }
  }
  if (m_Gui && !r) {
    ActivateFrontWindowOfRoot();
    if (RVM_Gui::MouseHook hook = m_Gui->GetMouseHook()) hook(button, kind, x, y);
  }
  return r;
}
