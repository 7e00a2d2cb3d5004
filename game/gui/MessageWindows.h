#pragma once
// The engine controller's two message windows: the error window, which shows the first of
// the controller's queued error texts until it is closed, and the information box, which
// shows world control's first on-screen message at that message's fade. Both are built on
// the GUI toolkit alone, as the engine's controller holds them.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/String.h"
#include "engine/gui/RVM_GuiTexButton.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiTextViewerScl.h"
#include "engine/gui/RVM_GuiTextViewerTmp.h"

// Everything drawn takes its alpha from the texture multiplied by a (0 to 255).
void BeginGuiOpacity(int a);
// The GUI's default alpha: from the texture and the diffuse colour, factor 0, full opacity.
void EndGuiOpacity();

class ErrorMsgGui : public RVM_GuiTextViewerScl {
 public:
  ErrorMsgGui();

  // The queue whose first text the window shows; closing the window removes that text.
  void SetQueue(DynaMem<String, 4, 1>* errorQueue) { queue = errorQueue; }
  // The buttons' captions from the text database.
  void SetCaptions();
  // Shows the text as the only line; a window that was hidden comes up centred horizontally.
  void ShowMessage(const String& text);

  // Enter closes the window after the field has taken the character.
  RVM_GuiField* OnChar(int code, int keyInfo, int extra) override;
  // Places the buttons, closes on the close button, draws, and copies the first line to the
  // clipboard when the copy button was clicked.
  void Draw() override;
  // Losing the window (it was hidden) removes the message it showed from the queue.
  void PassFocus() override;

  RVM_GuiTexButton copyButton;

 private:
  DynaMem<String, 4, 1>* queue = nullptr;
};

class MessageBoxGui : public RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx> {
 public:
  MessageBoxGui();

  void SetAlpha(float value) { alpha = value; }
  float GetAlpha() const { return alpha; }
  // Below 1.0 the box and its lines are drawn at that opacity.
  void Draw() override;

 private:
  float alpha = 1.0f;
};
