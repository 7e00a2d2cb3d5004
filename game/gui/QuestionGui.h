#pragma once
// A question box with up to two answer buttons (Yes and No, or OK) whose texts come from the
// text table "question"; the menus ask with it and poll the answer once per frame.

#include "core/String.h"
#include "engine/gui/RVM_GuiFontButton.h"
#include "engine/gui/RVM_GuiTexFieldScaleable.h"
#include "engine/gui/RVM_GuiText.h"

class QuestionGui : public RVM_GuiTexFieldScaleable {
 public:
  // The answer states: waiting, hidden without a button, already taken.
  static constexpr int kWaiting = -2;
  static constexpr int kCancelled = -1;
  static constexpr int kTaken = -3;
  // Modes of BuildLayout: Yes and No, a single OK, or no button.
  static constexpr int kYesNo = 0;
  static constexpr int kOk = 1;

  QuestionGui();

  // Shows the question of the key with the mode's answers, laid out below it, centred in
  // the parent (or the screen), and waits for an answer.
  void BuildLayout(const String& key, int mode);
  // The answer (0 first button, 1 second, -1 cancelled, -2 waiting); an answer or a cancel
  // is given once and then reads -3.
  int TakeAnswer();
  int GetAnswer() const { return answer; }
  // Hides the box and gives it the book's frame and size, the question in white across it.
  void BuildBookLayout();

  // Hiding a box that still waits cancels the question.
  void Show(int show) override;
  // Takes a clicked button's answer and hides the box, then draws the panel.
  void Draw() override;

  RVM_GuiText& GetQuestionText() { return questionText; }
  RVM_GuiFontButton& GetButton(int index) { return buttons[index]; }

 private:
  RVM_GuiText questionText;
  RVM_GuiFontButton buttons[2];
  int answer = kWaiting;
};
