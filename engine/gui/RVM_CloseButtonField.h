#pragma once
// A mix-in that gives a window a close button and closes the window when it is clicked. It
// shares the window's field (a virtual base), so Process acts on the window itself; the
// window's Draw calls Process every frame.

#include <cstdint>

#include "engine/gui/RVM_GuiField.h"
#include "engine/gui/RVM_GuiTexButton.h"

class RVM_CloseButtonField : public virtual RVM_GuiField {
 public:
  RVM_CloseButtonField() = default;

  // Called when the close button is clicked, before the window is hidden.
  virtual void OnClose() {}
  void Draw() override { Process(); }

  // Gives the button its default look while it has none, and hides a visible window (shows
  // and raises a hidden one) after a click.
  void Process();
  // Makes the close button a captioned button using the default button textures.
  void ShowCloseButton(int x, int y, int width, int height, const char16_t* text);
  // Moves the close button in proportion when the window's size becomes width x height;
  // from a size of 0 it stays where it is.
  void ScaleCloseButton(int width, int height);
  // The close button takes the plain button textures rather than the close-button ones.
  void UsePlainCloseButton() { m_CloseStyle = 0; }
  RVM_GuiTexButton& GetCloseButton() { return m_CloseButton; }

 protected:
  uint8_t m_CloseStyle = 1;
  RVM_GuiTexButton m_CloseButton;
};
