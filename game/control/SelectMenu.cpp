/*
 * Joins a scaleable frame with a clickable text list and reports the outcome to the waiting
 * script. A click leaves through TakeChoice and a hide through Show; both end in AnswerScript,
 * which answers once per waiting script.
 */
#include "game/control/SelectMenu.h"

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/GameCtrl.h"

SelectMenu::SelectMenu() { SetName("SelectMenu"); }

void SelectMenu::AnswerScript(int answer) {
  // The id is cleared before the script runs again, because the script may reopen the menu and a
  // new id may then be set.
  const int32_t script = scriptId;
  scriptId = -1;
  if (script < 0 || !g_GameCtrl) return;
  g_GameCtrl->GetScriptVariables().dlgAnswer = answer;
  g_GameCtrl->GetWorld().ReenterScript(script);
}

void SelectMenu::Show(int show) {
  if (!show && m_StaysOpen) return;
  // Compared before the base call below changes the visibility.
  if ((show != 0) != IsVisible()) {
    ClearText();
    if (!show) AnswerScript(0);
    else scriptId = -1;
  }
  RVM_GuiField::Show(show);
}

void SelectMenu::SetSize(int w, int h) {
  RVM_GuiTexFieldScaleable::SetSize(w, h);
  RVM_GuiTextViewerIA::SetSize(w, h);
  MarkForLayout();
}

void SelectMenu::TakeChoice() {
  if (m_ClickedLine < 0) return;
  const int line = m_ClickedLine;
  m_ClickedLine = -1;
  AnswerScript(line + 1);
}

void SelectMenu::Draw() {
  RVM_GuiTexFieldScaleable::Draw();
  RVM_GuiTextViewerIA::Draw();
  RVM_Gfx* gfx = GetGui() ? GetGui()->GetGfx() : nullptr;
  if (gfx && gfx->IsDeviceCreated() && SelectFont()) {
    const RVM_Point origin = GetScreenPos();
    gfx->SetFont(GetFont(), m_Scale, 0xff00ffffu);
    gfx->PrintfW(origin.x + GetTextRect().left - 10, origin.y + GetTextRect().top - 25, u"%s", title.CStr());
  }
  TakeChoice();
}
