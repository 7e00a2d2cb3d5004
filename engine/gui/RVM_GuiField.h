#pragma once
// The base of every GUI element and window: a rectangle relative to its parent with a list of
// child fields it does not own. The fields form one tree whose root, RVM_MainGuiField, belongs
// to the GUI manager and covers the screen. Index 0 of a child list is the front: it is hit
// first and drawn last. The field keeps the focus chain (m_FocusedChild down from the root),
// the modal count of its manager, and dispatches mouse events and characters.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/SmartPtr.h"
#include "core/String.h"
#include "engine/gfx/RVM_Base.h"

class RVM_Gfx;
class RVM_Gui;
class RVM_GuiScaleableText;

struct RVM_Point {
  int x = 0, y = 0;
};

struct RVM_Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The debug-frame level of every field (0 to 2), combined with each field's own.
extern int g_GuiDebugLevel;

class RVM_GuiField : public virtual RVM_Base, public virtual SmartClass {
 public:
  // Mouse event kinds of OnMouse.
  enum MouseKind { kPress = 0, kRelease = 1, kDragStart = 2, kDrop = 3, kClick = 4, kDoubleClick = 5 };

  RVM_GuiField();
  ~RVM_GuiField() override;
  RVM_GuiField(const RVM_GuiField&) = delete;
  RVM_GuiField& operator=(const RVM_GuiField&) = delete;

  // The interface every window overrides, in its fixed order.
  virtual void EmptyHook() {}
  virtual void OnShowChanged(int shown);
  virtual void OnFocusLost();
  virtual void FillToolTip(RVM_GuiScaleableText& window);
  virtual void SetGui(RVM_Gui* gui);
  virtual void Show(int show);
  virtual int IsVisible() { return m_Hidden == 0; }
  // Returns the child's slot in the child list.
  virtual int AddChild(RVM_GuiField* child);
  virtual void SetPos(int x, int y);
  virtual void SetSize(int w, int h);
  // x, y relative to this field (releases and double clicks: the cursor's screen position);
  // returns the field that took the event, or null.
  virtual RVM_GuiField* OnMouse(int button, int kind, int x, int y);
  virtual RVM_GuiField* OnChar(int code, int keyInfo, int extra);
  virtual void Draw();
  virtual void PassFocus();
  virtual void OnFocus();
  virtual void OnUnfocus();

  // Tree and visibility.
  void RemoveChild(RVM_GuiField* child);
  void ToggleVisible();
  void HideChildren(bool force);
  RVM_GuiField* GetFrontWindow();
  bool IsAnyWindowOpen();
  RVM_GuiField* GetTopWindow();
  bool IsTopLevelOf(RVM_Gui* gui);
  bool IsTopLevelOrDetached();
  bool IsDescendantOf(RVM_GuiField* ancestor);
  RVM_GuiField* FindModalAncestor();

  // Z-order.
  void BringToFront();
  void Raise();
  void MoveToFront();
  void SendToBack();
  bool Activate(bool bringToFront);

  // Focus.
  bool SetFocus(bool clearChildFocus);
  RVM_GuiField* GetFocusedLeaf();

  // Modal windows.
  void SetModal(bool modal);
  void UpdateModalCount(bool reverse);
  bool IsModal() const { return m_Modal != 0; }

  // Hover and hit tests, against the manager's cursor.
  bool IsMouseOver(bool needCursor);
  bool IsMouseOverEx(bool direct, bool needReach, bool needCursor);
  bool CanReceiveMouse();
  bool IsMouseOverChildren();
  RVM_GuiField* GetFieldUnderMouse();
  RVM_Point GetLocalMousePos();

  // Geometry; every placement goes through SetPos.
  bool ContainsPoint(int x, int y) const;
  void SetRect(int x1, int y1, int x2, int y2);
  RVM_Point GetPos() const { return {m_Rect.left, m_Rect.top}; }
  RVM_Point GetSize() const { return {m_Rect.right - m_Rect.left, m_Rect.bottom - m_Rect.top}; }
  RVM_Rect GetRect() const { return m_Rect; }
  RVM_Point GetScreenPos();
  RVM_Rect GetScreenRect();
  void CenterX();
  void AlignBottom();
  void SetRelativePos(float fx, float fy);
  void KeepOnScreen();

  void SetToolTip(const char16_t* text);
  wString GetToolTip() const { return m_ToolTip; }
  void EnableToolTip(bool enable) { m_ToolTipEnabled = enable ? 1 : 0; }
  void SetStaysOpen(bool staysOpen) { m_StaysOpen = staysOpen ? 1 : 0; }
  bool IsStaysOpen() const { return m_StaysOpen != 0; }
  void SetWindowLevel(int level) { m_WindowLevel = level; }
  int GetWindowLevel() const { return m_WindowLevel; }
  void SetFixedOrder(bool fixed = true) { m_FixedOrder = fixed ? 1 : 0; }
  void SetNotFocusable() { m_Focusable = 0; }
  void SetHitTest(uint8_t hitTest) { m_HitTest = hitTest; }
  void SetPassThrough(bool passThrough = true) { m_PassThrough = passThrough ? 1 : 0; }
  bool IsPassThrough() const { return m_PassThrough != 0; }
  void SetAlwaysOnTop(int onTop) { m_AlwaysOnTop = onTop; }
  bool IsAlwaysOnTop() const { return m_AlwaysOnTop != 0; }
  bool IsFocused() const { return m_Active == 1; }
  void SetDebugLevel(int level) { m_DebugLevel = level; }
  void SetClientOrigin(int x, int y) {
    m_ClientX = x;
    m_ClientY = y;
  }
  // Detaches from the parent and returns every flag to its construction value.
  void Reset();
  void DrawDebugFrame();

  RVM_GuiField* GetParent() const { return m_Parent.Get(); }
  RVM_Gui* GetGui() const { return m_Gui; }
  RVM_GuiField* GetFocusedChild() const { return m_FocusedChild; }
  // The children in list order (0 is the front).
  int GetChildCount() const { return m_Children.GetCount(); }
  RVM_GuiField* GetChild(int position) const { return m_Children.GetAt(position); }
  // The child's position in the list order, -1 when it is no child of this field.
  int FindChildPosition(const RVM_GuiField* child) const;
  bool IsMoving() const { return m_Moving != 0; }
  RVM_Point GetDragStart() const { return {m_DragStartX, m_DragStartY}; }
  bool IsToolTipChanged() const { return m_ToolTipChanged != 0; }
  void ClearToolTipChanged() { m_ToolTipChanged = 0; }
  bool IsToolTipEnabled() const { return m_ToolTipEnabled != 0; }
  bool HasClickSound() const { return m_ClickSound != 0; }
  void SetClickSound(bool on) { m_ClickSound = on ? 1 : 0; }

 protected:
  // Moves this field to a position of its parent's list unless it is fixed.
  void MoveInParent(bool front);
  // Activates the root's front window (or the root) under the modal rule and brings it to
  // the front when that succeeds.
  void ActivateFrontWindowOfRoot();
  // A counted step of UpdateModalCount for this field alone.
  void CountModal(bool reverse);

  RVM_Rect m_Rect;
  int m_Hidden;
  int m_StaysOpen;
  SmartPtr<RVM_GuiField> m_Parent;
  RVM_Gui* m_Gui;
  RVM_Gfx* m_Gfx;
  int m_WindowLevel;
  int m_Moving;
  int m_FixedOrder;
  int m_PassThrough;
  int m_DebugLevel;
  int m_DragStartX = 0, m_DragStartY = 0;
  int m_ClientX, m_ClientY;
  DynaPtrList<RVM_GuiField*, 4, 1> m_Children;
  int m_Modal;
  int m_Focusable;
  int m_Active;
  uint8_t m_HitTest;
  int m_AlwaysOnTop;
  uint8_t m_ToolTipChanged;
  wString m_ToolTip;
  uint8_t m_ToolTipEnabled;
  uint8_t m_ClickSound;
  RVM_GuiField* m_FocusedChild;

  friend class RVM_Gui;
};

// The root of the field tree: never takes an event itself, remembers a drag of button 0 that
// began on no field, gives the focus back to the front window after a click on empty space,
// and hands every event that no field took to the manager's mouse hook.
class RVM_MainGuiField : public RVM_GuiField {
 public:
  RVM_MainGuiField();
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;

  bool IsDragging() const { return m_Dragging != 0; }
  RVM_Point GetDragStartPoint() const { return {m_DragStartPointX, m_DragStartPointY}; }
  RVM_Point GetDragCurrentPoint() const { return {m_DragCurrentX, m_DragCurrentY}; }

 private:
  uint8_t m_Dragging = 0;
  int m_DragStartPointX = 0, m_DragStartPointY = 0;
  int m_DragCurrentX = 0, m_DragCurrentY = 0;
};
