#pragma once
// A knob moving along a background bar, holding a float value in a range, optionally in
// steps. The knob and the background are children without mouse handling of their own; the
// slider takes the events and drags the knob.

#include <cstdint>

#include "engine/gui/RVM_GuiTexField.h"

class RVM_Texture;

class RVM_GuiSlider : public RVM_GuiField {
 public:
  RVM_GuiSlider();

  void OnShowChanged(int shown) override;
  void SetSize(int w, int h) override;
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;
  void Draw() override;

  // Each stores its value and keeps the value within the range.
  void SetMinValue(float min);
  void SetMaxValue(float max);
  void SetValue(float value);
  float GetValue() const { return m_Value; }
  float GetMinValue() const { return m_Min; }
  float GetMaxValue() const { return m_Max; }
  // With 2 or more, dragging snaps the value to that many evenly spaced values.
  void SetSteps(int steps) { m_Steps = steps; }
  void SetMargins(int start, int end) {
    m_MarginStart = start;
    m_MarginEnd = end;
  }
  // The background and the knob swap their x and y when the orientation changes.
  void SetVertical(bool vertical);
  bool IsVertical() const { return m_Vertical != 0; }
  bool IsDragging() const { return m_Dragging != 0; }
  // The background's image and its thickness across the axis (the image's size when width
  // or height is 0); it is placed at the slider's start and sized along the axis.
  void SetBackgroundTexture(const RVM_Texture* texture, int width, int height);
  void SetKnobTexture(const RVM_Texture* texture, int width, int height);
  // The background's position across the axis.
  void SetBackgroundOffset(int offset);
  RVM_GuiTexField& GetKnob() { return m_Knob; }
  RVM_GuiTexField& GetBackground() { return m_Background; }

 protected:
  // The knob's travel along the axis.
  int Travel() const;
  void ClampValue();

  float m_Min = 0.0f, m_Max = 1.0f, m_Value = 0.0f;
  int m_Steps = 0;
  uint8_t m_Vertical = 0;
  int m_MarginStart = 0, m_MarginEnd = 0;
  uint8_t m_Dragging = 0;
  int m_GrabX = 0, m_GrabY = 0;
  int m_BgWidth = 0, m_BgHeight = 0;
  int m_BgInsetStart = 0, m_BgInsetEnd = 0;
  RVM_GuiTexField m_Background;
  RVM_GuiTexField m_Knob;
};

// Makes a plain slider horizontal at (x, y), 200 wide, with the options window's knob and
// background images (a missing image leaves its texture empty).
void BuildSlider(RVM_GuiSlider& slider, int x, int y);
