#pragma once
// The choice menu that a running script opens with a title and fills line by line. The
// script waits; it is re-entered when the player clicks a line (the script's "dlgAnswer" is
// then the line's number from 1) or when the menu is hidden any other way ("dlgAnswer" 0).

#include <cstdint>

#include "core/String.h"
#include "engine/gui/RVM_GuiTexFieldScaleable.h"
#include "engine/gui/RVM_GuiTextViewerIA.h"

class SelectMenu : public RVM_GuiTextViewerIA, public RVM_GuiTexFieldScaleable {
 public:
  SelectMenu();

  void SetTitle(const wString& text) { title = text; }
  const wString& GetTitle() const { return title; }

  void OnShowChanged(int shown) override { RVM_GuiField::OnShowChanged(shown); }
  // A change of visibility empties the list; hiding re-enters a waiting script with the
  // answer 0; showing forgets the waiting script (the caller names the new one). A hide is
  // ignored while the window stays open.
  void Show(int show) override;
  // The frame and the list alike.
  void SetSize(int w, int h) override;
  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override {
    return RVM_GuiTextViewerIA::OnMouse(button, kind, x, y);
  }
  // The frame, the list, the title above it; then a clicked line is handed to the script.
  void Draw() override;
  // A clicked line goes back to the waiting script as its number from 1.
  void TakeChoice();

  // The id of the script waiting for the choice, -1 when none.
  int32_t scriptId = -1;

 private:
  // Sets the script's answer and re-enters it.
  void AnswerScript(int answer);

  wString title;
};
