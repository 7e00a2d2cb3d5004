/*
 * Lays out a question box, turns a button click into an answer and hands that answer out once.
 * BuildLayout shows the box and sets it waiting; a click found in Draw, or a Show that hides the
 * box, settles the answer, and TakeAnswer collects it.
 */
#include "game/gui/QuestionGui.h"

#include "engine/gui/RVM_Gui.h"
#include "game/control/Localisation.h"
#include "game/gui/DialogGui.h"
#include "game/gui/MenuWindowText.h"

QuestionGui::QuestionGui() {
  AddChild(&questionText);
  AddChild(&buttons[0]);
  AddChild(&buttons[1]);
}

void QuestionGui::BuildLayout(const String& key, int mode) {
  questionText.SetText(GetGuiText("question", key.CStr()));
  const RVM_Point textSize = questionText.GetTextSize();
  const RVM_Rect textRect = questionText.GetRect();
  questionText.SetSize(textRect.right - textRect.left, textSize.y);

  static const char* const kWords[2][2] = {{"answerYes", "answerNo"}, {"answerOK", nullptr}};
  const int count = mode == kYesNo ? 2 : (mode == kOk ? 1 : 0);
  int total = 0;
  for (int i = 0; i < 2; ++i) {
    if (i >= count) {
      buttons[i].Show(0);
      continue;
    }
    buttons[i].SetCaption(GetGuiText("question", kWords[mode][i]));
    buttons[i].Show(1);
    // A click left over from an earlier question would otherwise answer this one in the next Draw.
    buttons[i].SetClickCount(0);
    const RVM_Point size = buttons[i].GetCaptionSize();
    buttons[i].SetSize(size.x, size.y);
    total += size.x;
  }
  const RVM_Point size = GetSize();
  // The gap of 50 lies between buttons, not after the last: in a width of 400, buttons 60 and 40
  // wide start at 125 and 235, leaving 125 on both sides.
  int x = (size.x - total - count * 50 + 50) / 2;
  const int y = questionText.GetRect().bottom + 10;
  int bottom = 0;
  for (int i = 0; i < count; ++i) {
    const RVM_Point b = buttons[i].GetSize();
    buttons[i].SetPos(x, y);
    x += b.x + 50;
    bottom = y + b.y;
  }
  SetSize(size.x, bottom + 20);

  // Centred in the parent, or on the screen without one.
  RVM_Point area = {0, 0};
  if (RVM_GuiField* parent = GetParent()) area = parent->GetSize();
  else if (RVM_Gui* gui = GetGui()) area = gui->GetScreenSize();
  const RVM_Point now = GetSize();
  SetPos((area.x - now.x) / 2, (area.y - now.y) / 2);
  Show(1);
  answer = kWaiting;
}

void QuestionGui::BuildBookLayout() {
  Show(0);
  SetStoryPanelFrame(*this, "book");
  PlaceWindowText(questionText, 30, 20, GetSize().x - 60, 10, "Medium", 2, 0, questionText.GetText());
}

int QuestionGui::TakeAnswer() {
  const int given = answer;
  // Waiting (-2) is below kCancelled and stays as it is, so polling early loses nothing.
  if (answer >= kCancelled) answer = kTaken;
  return given;
}

void QuestionGui::Show(int show) {
  if (!show && IsVisible() && answer == kWaiting) answer = kCancelled;
  RVM_GuiTexFieldScaleable::Show(show);
}

void QuestionGui::Draw() {
  for (int i = 0; i < 2; ++i) {
    if (buttons[i].GetClickCount() == 0) continue;
    buttons[i].SetClickCount(0);
    // Set before Show, which would otherwise find the box still waiting and cancel the question.
    answer = i;
    Show(0);
  }
  RVM_GuiTexFieldScaleable::Draw();
}
