// The question box driven through the window messages: the answers by mode, their row under
// the question, each answer read once, and a box hidden without an answer.
#include <gtest/gtest.h>

#include <memory>

#include "../../engine/gui/GuiWidgetSupport.h"
#include "../rules/DemoTranscript.h"
#include "core/TextDatabase.h"
#include "game/control/GameConfig.h"
#include "game/control/Localisation.h"
#include "game/gui/QuestionGui.h"

namespace {

class QuestionGuiTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    owned = std::make_unique<QuestionGui>();
    box = owned.get();
    box->SetRect(0, 0, 240, 100);
    box->GetQuestionText().SetRect(20, 20, 220, 40);
    gui->AddWindow(box);
  }
  void TearDown() override {
    owned.reset();
    WidgetTest::TearDown();
  }
  // The middle of an answer button on the screen.
  RVM_Point Centre(int index) {
    RVM_Rect r = box->GetButton(index).GetScreenRect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  std::unique_ptr<QuestionGui> owned;
  QuestionGui* box = nullptr;
};

TEST_F(QuestionGuiTest, ModesOfferTheirAnswersInACentredRowBelowTheQuestion) {
  struct Case {
    int mode;
    int buttons;
  };
  for (Case c : {Case{QuestionGui::kYesNo, 2}, Case{QuestionGui::kOk, 1}, Case{7, 0}}) {
    box->BuildLayout("deleteCharacter", c.mode);
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(box->GetAnswer(), QuestionGui::kWaiting);
    int total = 0, bottom = 0;
    for (int i = 0; i < 2; ++i) {
      RVM_GuiFontButton& b = box->GetButton(i);
      EXPECT_EQ(b.IsVisible() != 0, i < c.buttons) << "mode " << c.mode << " button " << i;
      if (i >= c.buttons) continue;
      EXPECT_EQ(b.GetRect().top, box->GetQuestionText().GetRect().bottom + 10);
      EXPECT_GT(b.GetSize().x, 0);
      total += b.GetSize().x;
      bottom = b.GetRect().bottom;
    }
    if (c.buttons > 0) {
      // The row is centred with 50 pixels between the buttons.
      const int start = (240 - total - c.buttons * 50 + 50) / 2;
      EXPECT_EQ(box->GetButton(0).GetRect().left, start);
      if (c.buttons == 2) {
        EXPECT_EQ(box->GetButton(1).GetRect().left, box->GetButton(0).GetRect().right + 50);
      }
    }
    EXPECT_EQ(box->GetSize().y, bottom + 20) << "mode " << c.mode;
    // Centred on the screen, as the box has no parent.
    EXPECT_EQ(box->GetRect().left, (kScreenW - 240) / 2);
  }
}

TEST_F(QuestionGuiTest, AClickedAnswerIsTakenOnceAndHidesTheBox) {
  for (int answer : {0, 1}) {
    box->BuildLayout("deleteCharacter", QuestionGui::kYesNo);
    Frame();
    const RVM_Point p = Centre(answer);
    Click(p.x, p.y);
    Frame();
    EXPECT_FALSE(box->IsVisible());
    EXPECT_EQ(box->TakeAnswer(), answer);
    EXPECT_EQ(box->TakeAnswer(), QuestionGui::kTaken);
  }
}

TEST_F(QuestionGuiTest, HidingAWaitingBoxCancelsTheQuestion) {
  box->BuildLayout("newDifficultyUnlocked", QuestionGui::kOk);
  Frame();
  EXPECT_EQ(box->TakeAnswer(), QuestionGui::kWaiting);
  box->Show(0);
  EXPECT_EQ(box->TakeAnswer(), QuestionGui::kCancelled);
  EXPECT_EQ(box->TakeAnswer(), QuestionGui::kTaken);
  // Hiding it again gives no second cancel.
  box->Show(1);
  box->Show(0);
  EXPECT_EQ(box->TakeAnswer(), QuestionGui::kTaken);
}

// The demo's texts: the question and its answers come from the table "question".
TEST_F(QuestionGuiTest, TheQuestionAndAnswersAreTheDemosTexts) {
  InitializeTextDatabase();
  OpenDemoLocalisation();
  box->BuildLayout("deleteCharacter", QuestionGui::kYesNo);
  EXPECT_EQ(box->GetQuestionText().GetText(), wString(u"Delete this character for good?"));
  EXPECT_EQ(box->GetButton(0).GetCaption(), wString(u"Yes"));
  EXPECT_EQ(box->GetButton(1).GetCaption(), wString(u"No"));
  box->BuildLayout("newDifficultyUnlocked", QuestionGui::kOk);
  EXPECT_EQ(box->GetButton(0).GetCaption(), wString(u"OK"));
  CloseDemoLocalisation();
  ShutdownTextDatabase();
}

// The start menu's boxes in the book's frame: hidden, the book's width, the question across it
// at (30, 20); a question then takes the height it needs below the text.
TEST_F(QuestionGuiTest, TheBookLayoutGivesTheBoxTheBooksFrameAndWidth) {
  box->BuildLayout("deleteCharacter", QuestionGui::kYesNo);
  box->BuildBookLayout();
  EXPECT_FALSE(box->IsVisible());
  EXPECT_EQ(box->GetSize().x, 877);
  const RVM_Rect text = box->GetQuestionText().GetRect();
  EXPECT_EQ(text.left, 30);
  EXPECT_EQ(text.top, 20);
  EXPECT_EQ(text.right - text.left, 877 - 60);
  box->BuildLayout("newDifficultyUnlocked", QuestionGui::kOk);
  EXPECT_TRUE(box->IsVisible());
  EXPECT_EQ(box->GetSize().x, 877);
  EXPECT_EQ(box->GetSize().y, box->GetButton(0).GetRect().bottom + 20);
}

}  // namespace
