#pragma once
// The part of a text viewer that owns its info window: a small viewer that shows a line's
// second text near the cursor, created at its first use and kept on top of every window.

#include <cstdint>

#include "engine/gui/RVM_GuiField.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"

class RVM_Font;
template <class T>
class RVM_GuiTextViewerTmp;

class RVM_GuiInfoWindowBase : public virtual RVM_GuiField {
 public:
  RVM_GuiInfoWindowBase();
  ~RVM_GuiInfoWindowBase() override;

  // Hiding also hides the info window.
  void OnShowChanged(int shown) override;
  // Makes a new info window (deleting an old one): 384 x 256, margins 16, hidden, always on
  // top, added to the GUI manager as a top-level window.
  virtual void CreateInfoWindow();

  // Creates the info window if needed and gives it the one line.
  void SetInfoText(const char16_t* text);
  // Fits its height to its text and places it 16 pixels above the cursor in the lower half
  // of the screen, 16 below it in the upper half, at the owner's x plus m_InfoOffsetX.
  void PositionInfoWindow();
  void ShowInfoWindow(bool show);
  void SetInfoFont(RVM_Font* font, float scale, uint32_t colour);
  RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx>* GetInfoWindow() const { return m_InfoWindow; }

 protected:
  RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx>* m_InfoWindow = nullptr;  // owned
  int m_InfoExtra = 4;
  int m_InfoMinHeight = 100;
  int m_InfoMaxHeight = 512;
  int m_InfoOffsetX = 0;
};
