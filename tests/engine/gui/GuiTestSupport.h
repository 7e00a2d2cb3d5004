#pragma once
// A headless GUI manager (no graphics object, no input devices: the cursor comes from window
// messages) and a field that records the mouse events and characters it takes.

#include <string>
#include <vector>

#include "engine/gui/RVM_Gui.h"

// The events taken, as "name:kind@x,y" (mouse) or "name:char code" (characters).
extern std::vector<std::string> g_Taken;

class RecordingField : public RVM_GuiField {
 public:
  explicit RecordingField(const char* name, int x = 0, int y = 0, int w = 0, int h = 0) : label(name) {
    SetRect(x, y, x + w, y + h);
  }
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override {
    RVM_GuiField* r = RVM_GuiField::OnMouse(button, kind, x, y);
    if (r == this) g_Taken.push_back(label + ":" + std::to_string(kind) + "@" + std::to_string(x) + "," + std::to_string(y));
    return r;
  }
  RVM_GuiField* OnChar(int code, int keyInfo, int extra) override {
    RVM_GuiField* r = RVM_GuiField::OnChar(code, keyInfo, extra);
    if (!r) {
      g_Taken.push_back(label + ":char " + std::to_string(code));
      return this;
    }
    return r;
  }
  std::string label;
};

class HeadlessGui : public RVM_Gui {
 public:
  HeadlessGui() {
    SetScreenSize(1024, 768);
    Init(nullptr, nullptr, nullptr);
  }
  // A press and a release at the window position (x, y), as the window procedure queues them.
  void Click(int x, int y, int button = 0) {
    SetMouseWindowPos(x, y);
    QueueMouseEvent(button, 0, x, y);
    QueueMouseEvent(button, 1, x, y);
    Run(1, 1);
  }
  void Press(int x, int y, int button = 0) {
    SetMouseWindowPos(x, y);
    QueueMouseEvent(button, 0, x, y);
    Run(1, 1);
  }
  void Release(int x, int y, int button = 0) {
    SetMouseWindowPos(x, y);
    QueueMouseEvent(button, 1, x, y);
    Run(1, 1);
  }
};
