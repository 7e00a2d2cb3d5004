#pragma once
// The GUI manager: the one owner of the field tree's root. It turns the mouse (the input
// device, or window messages while the system cursor is used) into mouse events for the
// tree, forwards typed characters and navigation keys to the focused field, decides which
// field may be activated while modal windows are open, keeps always-on-top windows in
// front, shows tooltips after a hover delay, draws the drag image and the cursor above
// everything, and holds the toolkit's default skin (font, text and caption colours, cursor
// and fifteen default textures).

#include <cstdint>
#include <memory>

#include "core/DynaMem.h"
#include "core/SmartPtr.h"
#include "engine/gfx/RVM_Base.h"
#include "engine/gui/RVM_GuiField.h"
#include "engine/gui/RVM_GuiScaleableText.h"
#include "engine/gui/RVM_GuiTexField.h"

class RVM_Gfx;
class RVM_Font;
class RVM_Texture;
class RVM_InputMouse;
class RVM_InputKeyboard;
struct RVM_GuiSkin;

class RVM_Gui : public RVM_Base {
 public:
  // A mouse-button event that arrived as a window message: kind 0 press, 1 release, 5 double
  // click; button 0 left, 1 right; x, y in client pixels (processing takes the cursor instead).
  struct MouseEventData {
    int kind = 0;
    int button = 0;
    int x = 0, y = 0;
  };

  // The fifteen default textures, in their order.
  enum DefaultTexture {
    kToggleNormal, kTogglePressed, kToggleHover,
    kButtonNormal, kButtonPressed, kButtonHover,
    kTrack,
    kCloseNormal, kClosePressed, kCloseHover,
    kScrollArrow, kScrollArrowPressed, kScrollThumb,
    kHorizontalTrack, kVerticalTrack,
    kDefaultTextureCount
  };

  using DropHook = int (*)();
  using MouseHook = void (*)(int button, int kind, int x, int y);
  using ButtonCallback = int (*)(int button);
  using ClickHookFunction = void (*)(int value, RVM_GuiField* field);

  RVM_Gui();
  ~RVM_Gui();
  RVM_Gui(const RVM_Gui&) = delete;
  RVM_Gui& operator=(const RVM_Gui&) = delete;

  // Binds the mouse device (null: the system cursor through window messages), the global
  // graphics object and keyboard, builds the default textures, attaches the root and the
  // tooltip window and centres the cursor.
  void Init(RVM_InputMouse* mouse);
  // For tests and tools: Init with explicit graphics object and keyboard (either may be null).
  void Init(RVM_InputMouse* mouse, RVM_Gfx* gfx, RVM_InputKeyboard* keyboard);

  // Skin.
  void SetFont(const RVM_Font& font, uint32_t colour);
  void SetCursorTexture(int index, const RVM_Texture* texture);
  void SetButtonTextures(const RVM_Texture* normal, const RVM_Texture* pressed, const RVM_Texture* hover);
  void SetToggleTextures(const RVM_Texture* normal, const RVM_Texture* pressed);
  void SetCloseButtonTextures(const RVM_Texture* normal, const RVM_Texture* pressed, const RVM_Texture* hover);
  void SetScrollBarTextures(const RVM_Texture* arrow, const RVM_Texture* pressedArrow, const RVM_Texture* thumb);
  void SetTrackTexture(const RVM_Texture* texture);
  void BuildScrollBarBackgrounds(const RVM_Texture* texture);
  // The tooltip window's frame, which is also the default frame of the scalable windows.
  void SetToolTipFrameTextures(const RVM_Texture* topLeft, const RVM_Texture* topRight,
                               const RVM_Texture* bottomLeft, const RVM_Texture* bottomRight, int tlx, int tly,
                               int trx, int try_, int blx, int bly, int brx, int bry) {
    m_ToolTipWindow.SetFrameTextures(topLeft, topRight, bottomLeft, bottomRight, tlx, tly, trx, try_, blx, bly, brx,
                                     bry);
  }
  void SetToolTipFrameStyle(const RVM_FrameStyle& style) { m_ToolTipWindow.SetFrameStyle(style); }
  // The default texture of that slot (null while the graphics layer holds none).
  RVM_Texture* GetDefaultTexture(int slot);
  RVM_Texture* GetToggleNormalTexture();
  RVM_Texture* GetTogglePressedTexture();
  RVM_Texture* GetToggleHoverTexture();
  RVM_Font* GetDefaultFont();
  uint32_t GetDefaultTextColour() const { return m_DefaultTextColour; }
  void SetCaptionColours(uint32_t normal, uint32_t pressed, uint32_t hover);
  uint32_t GetCaptionColour(int state) const { return m_CaptionColours[state < 0 || state > 2 ? 0 : state]; }

  // The GUI pass of a frame and its steps.
  void Run(int processInput, int draw);
  void UpdateScreen();
  // Sets the screen size and the root's size where no graphics object gives a viewport.
  void SetScreenSize(int width, int height);
  void PollMouse();
  void ProcessQueuedEvents();
  void PollInput();
  void KeepOnTop();
  void ApplyFrontRequests();
  void DrawToolTip();
  void DrawCursor();

  // Mouse.
  RVM_Point GetMousePos();
  void SetMouseWindowPos(int x, int y);
  void SetMouseSpeed(float speed);
  float GetMouseSpeed() const { return m_MouseSpeed; }
  RVM_Point GetScreenSize() const { return {m_ScreenWidth, m_ScreenHeight}; }
  RVM_Point GetPressPos() const { return m_PressPos[0]; }
  int GetWheelDelta();
  bool IsShiftDown();
  // Whether the key of that scan code is held (false without a keyboard).
  bool IsKeyDown(int code);
  void QueueMouseEvent(int button, int kind, int x, int y);
  bool IsCursorVisible();
  void SetCursor(int index) { m_CursorIndex = index; }
  int GetCursor() const { return m_CursorIndex; }
  bool IsMouseOverWindow() { return m_Root.IsMouseOverChildren(); }
  void SetMouseHook(MouseHook hook) { m_MouseHook = hook; }
  MouseHook GetMouseHook() const { return m_MouseHook; }
  void SetClickHook(ClickHookFunction hook) { m_ClickHook = hook; }
  void ClickHook(int value, RVM_GuiField* field);
  void KeepDragOnDrop() { m_ClearDragOnDrop = 0; }
  // Stores the game's drop hook; the game installs it with SetDropHookFunction.
  void SetDropHook();
  void SetDropHookFunction(DropHook hook) { m_DropHook = hook; }
  void SetButtonCallback(ButtonCallback callback) { m_ButtonCallback = callback; }
  void UseAllMouseButtons() { m_ButtonCount = 8; }
  void SetButtonCount(int count) { m_ButtonCount = count; }
  void LockInput() { ++m_InputLock; }
  void UnlockInput() {
    if (m_InputLock > 0) --m_InputLock;
  }
  bool IsInputActive() const { return m_InputLock == 0 && m_InputEnabled != 0; }
  void SetInputEnabled(bool enabled) { m_InputEnabled = enabled ? 1 : 0; }
  bool IsButtonDown(int button) const { return button >= 0 && button < 8 && m_ButtonDown[button] != 0; }
  bool IsDragging(int button) const { return button >= 0 && button < 8 && m_Dragging[button] != 0; }

  // Drag and drop state.
  void SetDragData(uint32_t value, const char* name);
  uint32_t GetDragSource() const { return m_DragSource; }
  const char* GetDragName() const { return m_DragName; }
  void SetDragImage(const RVM_Texture* texture);
  void SetDragImageField(RVM_GuiField* field, int offsetX, int offsetY);
  RVM_GuiField* GetDragImageField() const { return m_DragImageField; }

  // Keyboard to the GUI.
  void SendKey(int code, int keyInfo);
  void BlockKeyboard() { ++m_KeyboardBlock; }
  void UnblockKeyboard() {
    if (m_KeyboardBlock > 0) --m_KeyboardBlock;
  }
  int GetKeyboardBlock() const { return m_KeyboardBlock; }

  // Windows and focus.
  void AddWindow(RVM_GuiField* window);
  bool ActivateField(RVM_GuiField* field, bool bringToFront);
  void BringToFront(RVM_GuiField* field);
  bool IsModalWindowOpen() const { return m_ModalWindowCount > 0; }
  int GetModalWindowCount() const { return m_ModalWindowCount; }
  void EnterModal() { ++m_ModalWindowCount; }
  void LeaveModal();
  RVM_MainGuiField* GetRoot() { return &m_Root; }
  RVM_Gfx* GetGfx() const { return m_Gfx; }
  RVM_GuiScaleableText* GetToolTipWindow() { return &m_ToolTipWindow; }
  RVM_GuiField* GetFocusedField() { return m_Root.GetFocusedLeaf(); }
  bool IsAnyWindowOpen() { return m_Root.IsAnyWindowOpen(); }
  void HideAllWindows() { m_Root.HideChildren(false); }
  RVM_GuiField* GetFrontWindow() { return m_Root.GetFrontWindow(); }
  RVM_GuiField* GetFieldUnderMouse() { return m_Root.GetFieldUnderMouse(); }
  void SetToolTipSource(RVM_GuiField* field) { m_ToolTipSource = field; }
  RVM_GuiField* GetToolTipSource() const { return m_ToolTipSource.Get(); }
  bool IsToolTipShown() const { return m_ToolTipShown; }
  void SetTime(double time) { m_Time = time; }
  // The GUI's frame time, or the program clock while none is set.
  double GetTime() const;
  void SetToolTipParams(int offsetX, int offsetY);
  // The delay and move threshold that SetToolTipParams takes (the game's constants).
  static void SetToolTipConstants(double delay, int moveThreshold);

  RVM_GuiSkin* GetSkin() const { return m_Skin.get(); }

  // The modal count's one changer below 0: warns and keeps it at 0.
  void ChangeModalCount(int delta);

 private:
  // A button's state changed to pressed or released at time t.
  void OnMouseButton(double t, int pressed, int button);
  void PressButton(double t, int button);
  void MoveToFrontNow(RVM_GuiField* field);
  // The built-in default textures of Init.
  void CreateDefaultTextures();
  // Draws cursor texture index at p with its hot spot there; false when it is not valid.
  bool DrawCursorTexture(int index, RVM_Point p);

  DynaMem<MouseEventData, 4, 1> m_MouseEvents;
  int m_ButtonDown[8] = {};
  RVM_Point m_PressPos[8];
  RVM_Gfx* m_Gfx = nullptr;
  RVM_MainGuiField m_Root;
  RVM_InputMouse* m_Mouse = nullptr;
  RVM_InputKeyboard* m_Keyboard = nullptr;
  uint32_t m_DefaultTextColour = 0xFF000000;
  int m_CursorOffsetX = 0, m_CursorOffsetY = 0;
  int m_ScreenWidth = 0, m_ScreenHeight = 0;
  RVM_GuiField* m_DragImageField = nullptr;
  uint8_t m_DragImageOwned = 0;
  int m_DragImageOffsetX = 0, m_DragImageOffsetY = 0;
  RVM_GuiTexField m_DragImage;
  float m_MouseSpeed = 0.3f;
  int m_CursorIndex = 0;
  int m_LastWheel = 0;
  double m_Time = -1.0;
  int m_ModalWindowCount = 0;
  uint32_t m_DragSource = 0;
  char m_DragName[128] = {};
  DynaMem<SmartPtr<RVM_GuiField>, 32, 1> m_FrontRequests;
  uint8_t m_Drawing = 0;
  uint8_t m_MouseProcessed = 0;
  int m_KeyboardBlock = 0;
  uint8_t m_SystemCursorVisible = 1;
  int m_InputLock = 0;
  int m_InputEnabled = 1;
  double m_ToolTipDelay = 0.1;
  int m_ToolTipMoveThreshold = 5;
  int m_ToolTipOffsetX = 0, m_ToolTipOffsetY = 0;
  RVM_GuiScaleableText m_ToolTipWindow;
  SmartPtr<RVM_GuiField> m_ToolTipSource;
  DropHook m_DropHook = nullptr;
  uint8_t m_ClearDragOnDrop = 1;
  MouseHook m_MouseHook = nullptr;
  double m_PressTime[8] = {};
  double m_LastClickTime[8] = {};
  RVM_Point m_LastClickPos[8];
  int m_Dragging[8] = {};
  ButtonCallback m_ButtonCallback = nullptr;
  ClickHookFunction m_ClickHook = nullptr;
  int m_ButtonCount = 2;
  uint32_t m_CaptionColours[3] = {0xFF000000, 0xFF000000, 0xFF000000};
  // The cursor textures, the default textures and the default font, kept by the graphics layer.
  std::unique_ptr<RVM_GuiSkin> m_Skin;

  // The tooltip state between frames.
  SmartPtr<RVM_GuiField> m_ToolTipLastSource;
  RVM_Point m_HoverStartPos;
  double m_HoverStartTime = 0.0;
  bool m_ToolTipShown = false;
};

// The one GUI manager of the client, null until the start-up creates it.
extern RVM_Gui* g_Gui;
// The game's drop hook that SetDropHook stores, installed by the game's item windows.
extern RVM_Gui::DropHook g_GameDropHook;
