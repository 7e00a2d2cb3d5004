#pragma once
// A bar with a draggable thumb and an arrow at each end. It holds a position fraction 0..1
// over an integer range; the property windows use it as a slider. The texture of the field
// is the track.

#include <cstdint>

#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiTexButton.h"
#include "engine/gui/RVM_GuiTexField.h"

class RVM_GuiScrollBar : public RVM_GuiTexField {
 public:
  RVM_GuiScrollBar();

  void OnShowChanged(int shown) override;
  void SetSize(int w, int h) override;
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;
  void Draw() override;
  void OnUnfocus() override;
  // The track in place of the field's texture.
  void DrawTexture() override { DrawTrack(); }

  // Keeps the value: a reversed range is swapped.
  void SetRange(int min, int max);
  void SetValue(int value);
  int GetValue() const;
  void SetPosition(float position);
  float GetPosition() const { return m_Position; }
  int GetMin() const { return m_Min; }
  int GetMax() const { return m_Max; }
  void SetStep(int step) { m_Step = step; }
  void SetVertical(bool vertical) { m_Vertical = vertical ? 1 : 0; }
  bool IsVertical() const { return m_Vertical != 0; }
  void SetAutoHide(bool autoHide) { m_AutoHide = autoHide ? 1 : 0; }
  void SetKeepPosition(bool keep) { m_KeepPosition = keep ? 1 : 0; }
  bool IsDragging() const { return m_Dragging != 0; }
  int GetThumbLength() const { return m_ThumbLength; }
  // The thumb's offset along the bar from the bar's start, in pixels.
  int GetThumbOffset() const;
  RVM_GuiTexButton& GetButton(int index) { return index == 0 ? m_Button1 : m_Button2; }

  // The thumb, and the arrow images: the second arrow shows them mirrored. Sizes the bar's
  // thickness to the thumb image and sets the thumb length.
  void SetScrollTextures(const RVM_Texture* thumb, const RVM_Texture* arrow, const RVM_Texture* pressedArrow);

 protected:
  void DrawTrack();
  // The length of the track between the arrows (H - 2W, or W - 2H).
  int TrackLength() const;
  // Takes the default images of the GUI manager for the textures the bar lacks.
  void TakeDefaultTextures();

  float m_Position = 0.0f;
  int m_Step = 1;
  int m_ThumbLength = 4;
  RVM_Texture m_ThumbTexture;
  int m_Dragging = 0;
  RVM_GuiTexButton m_Button1, m_Button2;
  int m_Vertical = 0;
  int m_Max = 100;
  int m_Min = 0;
  uint8_t m_AutoHide = 0;
  uint8_t m_KeepPosition = 1;
};
