// The chat window over the GUI manager: the collapsed view's last six lines and their slide,
// lines with and without a sender (a player's markup shown as typed), the expanded view with
// every line, and the input's limits and what Enter and Escape hand on; the window drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../engine/gui/GuiWidgetSupport.h"
#include "game/gui/ChatGui.h"

namespace {

class ChatGuiTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    gui->AddWindow(&chat);
    chat.BuildLayout(kScreenW, kScreenH);
    // No font styles here: the built-in font in place of "Medium".
    chat.input.SetFont(&font);
    chat.lines.SetFont(&font);
    chat.Show(1);
  }
  void TearDown() override {
    gui->GetRoot()->RemoveChild(&chat);
    WidgetTest::TearDown();
  }
  void Add(double time, const char16_t* text, const char16_t* sender = u"") {
    ChatGui::Line line;
    line.time = time;
    line.text = text;
    line.sender = sender;
    list.push_back(line);
  }
  // One frame of the window at the time now.
  void Step(double now) {
    chat.Update(now, list, [this](const wString& text) { sent.push_back(std::u16string(text.CStr())); });
    Frame();
  }
  std::vector<std::u16string> Shown() {
    std::vector<std::u16string> out;
    for (int i = 0; i < chat.lines.GetLineCount(); ++i) out.push_back(chat.lines.GetLine(i).CStr());
    return out;
  }

  ChatGui chat;
  std::vector<ChatGui::Line> list;
  std::vector<std::u16string> sent;
};

TEST_F(ChatGuiTest, TheCollapsedViewShowsTheLastSixLinesForTheirTime) {
  const char16_t* texts[] = {u"one", u"two", u"three", u"four", u"five", u"six", u"seven", u"eight"};
  for (const char16_t* text : texts) Add(10.0, text);
  Step(10.0);
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"three", u"four", u"five", u"six", u"seven", u"eight"}));
  // The lines' bottom sits at the screen's top plus their height while they show.
  const int height = chat.lines.GetSize().y;
  EXPECT_GT(height, 0);
  EXPECT_EQ(chat.GetPos().y + chat.GetBaseline(), height);
  Step(12.4);
  EXPECT_EQ(chat.GetPos().y + chat.GetBaseline(), height);
  // During the last second the oldest line slides up by its height.
  Step(13.0);
  EXPECT_LT(chat.GetPos().y + chat.GetBaseline(), height);
  EXPECT_GT(chat.GetPos().y + chat.GetBaseline(), height - chat.firstLineHeight - 1);
  // After 3.5 seconds all are gone and the window sits above the screen.
  Step(13.6);
  EXPECT_TRUE(Shown().empty());
  EXPECT_LE(chat.GetPos().y + chat.GetBaseline(), 0);
  const int gone = chat.GetPos().y;
  Step(15.0);
  EXPECT_LE(chat.GetPos().y, gone);
}

TEST_F(ChatGuiTest, ASendersLineNamesItAndAPlayersMarkupIsShownAsTyped) {
  Add(1.0, u"the well is dry", u"Ayla");
  Add(1.0, u"Ayla joined the game");
  Add(1.0, u"|cF00red", u"|cF00Bo");
  Add(1.0, u"hi", u"DB:net_timeout");
  Step(1.0);
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"Ayla: the well is dry", u"Ayla joined the game",
                                                  u"||cF00Bo: ||cF00red", u"DB?net_timeout: hi"}));
}

TEST_F(ChatGuiTest, ExpandingShowsEveryLineAndEnterSendsTheTypedLine) {
  for (int i = 0; i < 8; ++i) Add(1.0, u"line");
  Step(1.0);
  chat.ToggleExpanded();
  Step(100.0);
  EXPECT_EQ(chat.lines.GetLineCount(), 8);
  EXPECT_TRUE(chat.input.IsVisible());
  EXPECT_EQ(chat.GetPos().y, -chat.expandedOffset);
  EXPECT_TRUE(chat.input.IsFocused());
  EXPECT_EQ(gui->GetRoot()->GetFocusedLeaf(), &chat.input);
  // A new line is appended while expanded.
  Add(100.0, u"late", u"Bo");
  Step(100.1);
  EXPECT_EQ(chat.lines.GetLineCount(), 9);

  // The input takes at most 128 characters and no tab or line break.
  for (int i = 0; i < 13; ++i) Type("AAAAAAAAAA");
  EXPECT_EQ(chat.input.GetText().GetLength(), ChatGui::kMaxInputLength);
  chat.input.SetText(wString());
  Type("A\tB");
  EXPECT_EQ(std::u16string(chat.input.GetText().CStr()), u"AB");
  Key(SDL_SCANCODE_RETURN);
  Step(100.2);
  EXPECT_EQ(sent, std::vector<std::u16string>{u"AB"});
  EXPECT_EQ(chat.input.GetText().GetLength(), 0);
  // Enter on an empty input still sends; Escape only clears.
  Key(SDL_SCANCODE_RETURN);
  Step(100.3);
  EXPECT_EQ(sent, (std::vector<std::u16string>{u"AB", u""}));
  Type("X");
  Key(SDL_SCANCODE_ESCAPE);
  Step(100.4);
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(chat.input.GetText().GetLength(), 0);

  chat.Collapse();
  Step(100.5);
  EXPECT_FALSE(chat.input.IsVisible());
}

}  // namespace
