// The text input field driven by typed text and keys through the window layer's messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiWidgetSupport.h"
#include "engine/gui/RVM_GuiInputText.h"
#include "platform/win32/Clipboard.h"

namespace {

// Makes text printable for the comparisons: a line break becomes '|' and other characters are cut
// to one byte, which suits the plain ASCII used in these tests.
std::string Narrow(const wString& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += s.CStr()[i] == u'\n' ? '|' : char(s.CStr()[i]);
  return out;
}

// Puts one text field into a manager and gives it the focus before each test. The field is shared
// by all cases of a table, so a loop has to set again whatever an earlier case may have changed.
class InputTextTest : public WidgetTest {
 protected:
  // A field 200 x 60 at (20, 20); its text starts at (10, 35) inside it.
  void SetUp() override {
    WidgetTest::SetUp();
    // SetRect takes edges, not a size: 220 - 20 = 200 wide and 80 - 20 = 60 high.
    field.SetRect(20, 20, 220, 80);
    gui->AddWindow(&field);
    Frame();  // the first draw gives the field the manager's font
    Click(30, 30);
    ASSERT_TRUE(field.IsFocused());
  }

  // One step of a case: "T:text" types the text, "K:name" presses a key, "V" pastes with
  // Ctrl+V, "C:text" puts the text on the clipboard.
  void Run(const std::vector<std::string>& steps) {
    // Steps run in order against the focused field. Whatever has no other prefix is taken as "K:",
    // and its first two characters are cut off before the key is looked up.
    for (const std::string& step : steps) {
      if (step.rfind("T:", 0) == 0) Type(step.c_str() + 2);
      else if (step.rfind("C:", 0) == 0) platform::SetClipboardText(std::u16string(step.begin() + 2, step.end()));
      else if (step == "V") CtrlKey(SDL_SCANCODE_V);
      else Key(KeyOf(step.substr(2)));
    }
  }
  static SDL_Scancode KeyOf(const std::string& name) {
    static const std::pair<const char*, SDL_Scancode> keys[] = {
        {"END", SDL_SCANCODE_END},   {"HOME", SDL_SCANCODE_HOME},     {"BACK", SDL_SCANCODE_BACKSPACE},
        {"ENTER", SDL_SCANCODE_RETURN}, {"LEFT", SDL_SCANCODE_LEFT},  {"UP", SDL_SCANCODE_UP},
        {"RIGHT", SDL_SCANCODE_RIGHT}, {"DOWN", SDL_SCANCODE_DOWN},   {"DEL", SDL_SCANCODE_DELETE},
        {"ESC", SDL_SCANCODE_ESCAPE},
    };
    for (const auto& k : keys)
      if (name == k.first) return k.second;
    // Records a failure but lets the test go on, so a misspelt name in a table cannot pass
    // unnoticed as a key that does nothing.
    ADD_FAILURE() << "unknown key " << name;
    return SDL_SCANCODE_UNKNOWN;
  }

  RVM_GuiInputText field;
};

// The line case shows how the caret moves: from 8 at the end, Up goes to 5, Home to 3, typing to
// 4, End to 6 and typing to 7. Lower-case letters have no glyph in this font and are dropped, and
// a pasted tab arrives as a space.
TEST_F(InputTextTest, EditingKeysTable) {
  struct Case {
    const char* name;
    const char* start;  // the text before the steps, the caret at its end
    std::vector<std::string> steps;
    const char* text;
    int caret;
    // Stays 0 while editing, and becomes 1 on Enter and -1 on Escape.
    int result;
  } cases[] = {
      {"typing", "", {"T:AB1 2"}, "AB1 2", 5, 0},
      {"insert at the caret", "ABC", {"K:LEFT", "K:LEFT", "T:X"}, "AXBC", 2, 0},
      {"left stops at 0", "AB", {"K:LEFT", "K:LEFT", "K:LEFT", "T:X"}, "XAB", 1, 0},
      {"right stops at the end", "AB", {"K:RIGHT", "T:X"}, "ABX", 3, 0},
      {"backspace", "ABC", {"K:BACK"}, "AB", 2, 0},
      {"backspace at 0", "ABC", {"K:HOME", "K:BACK"}, "ABC", 0, 0},
      {"delete", "ABC", {"K:HOME", "K:DEL"}, "BC", 0, 0},
      {"delete at the end", "ABC", {"K:DEL"}, "ABC", 3, 0},
      {"home and end", "ABC", {"K:HOME", "T:<", "K:END", "T:>"}, "<ABC>", 5, 0},
      {"home and end keep to the line", "AB\nCD\nEF", {"K:UP", "K:HOME", "T:<", "K:END", "T:>"}, "AB|<CD>|EF", 7, 0},
      {"no glyph, no character", "", {"T:ab", "T:A"}, "A", 1, 0},
      {"enter", "AB", {"K:ENTER"}, "AB", 2, 1},
      {"escape", "AB", {"K:ESC"}, "AB", 2, -1},
      {"keys after enter are ignored", "AB", {"K:ENTER", "T:C", "K:BACK", "K:ESC"}, "AB", 2, 1},
      {"paste", "AB", {"C:X\tY", "V"}, "ABX Y", 5, 0},
      {"paste at the caret", "AB", {"C:12", "K:LEFT", "V"}, "A12B", 3, 0},
      {"paste drops what has no glyph", "", {"C:AxB", "V"}, "AB", 2, 0},
  };
  for (const Case& c : cases) {
    field.SetText(c.start);
    field.SetCaret(wString(c.start).GetLength());
    // A result other than 0 makes the field ignore keys, so without this reset every case after
    // the first Enter would fail.
    field.SetResult(0);
    Run(c.steps);
    EXPECT_EQ(Narrow(field.GetText()), c.text) << c.name;
    EXPECT_EQ(field.GetCaret(), c.caret) << c.name;
    EXPECT_EQ(field.GetResult(), c.result) << c.name;
  }
}

// In the first case the start has 31 characters, so of "AB" just the A fits into 32. The name
// filter keeps '-', '_' and the space but drops '.' and '!', and the second kind drops '?'. Pasted
// text goes through the same filter as typed text.
TEST_F(InputTextTest, LengthFilterAndForbiddenCharacters) {
  struct Case {
    const char* name;
    int maxLength;
    int filter;
    const char16_t* forbidden;
    const char* start;
    std::vector<std::string> steps;
    const char* text;
  } cases[] = {
      {"the default 32", 32, 0, u"", "0123456789012345678901234567890", {"T:AB"}, "0123456789012345678901234567890A"},
      {"full: nothing", 4, 0, u"", "ABCD", {"T:E"}, "ABCD"},
      {"cut at the maximum", 4, 0, u"", "", {"T:ABCDEF"}, "ABCD"},
      {"paste cut to the room", 4, 0, u"", "AB", {"C:1234", "V"}, "AB12"},
      {"paste into a full field", 2, 0, u"", "AB", {"C:12", "V"}, "AB"},
      {"name filter", 32, 1, u"", "", {"T:A-B_C.D!E F"}, "A-B_CDE F"},
      {"second filter kind", 32, 2, u"", "", {"T:X?Y"}, "XY"},
      {"pasted text filtered", 32, 1, u"", "", {"C:A.B", "V"}, "AB"},
      {"forbidden", 32, 0, u"B;", "", {"T:AB;C"}, "AC"},
      // A text set longer than the maximum takes no more, typed or pasted, but can be edited.
      {"set beyond the maximum", 3, 0, u"", "ABCDE", {"T:X", "C:Y", "V"}, "ABCDE"},
      {"edited beyond the maximum", 3, 0, u"", "ABCDE", {"K:BACK", "K:HOME", "K:DEL"}, "BCD"},
  };
  for (const Case& c : cases) {
    // Every limit is set for each case because the field keeps those of the one before. SetText
    // does not cut to the maximum: five characters stay with a limit of 3, and the limit stops
    // later insertions.
    field.SetMaxLength(c.maxLength);
    field.SetFilter(c.filter);
    field.SetForbidden(c.forbidden);
    field.SetText(c.start);
    field.SetCaret(wString(c.start).GetLength());
    Run(c.steps);
    EXPECT_EQ(Narrow(field.GetText()), c.text) << c.name;
  }
}

TEST_F(InputTextTest, ARepeatCountInsertsCopiesUpToTheRoom) {
  field.SetMaxLength(5);
  field.SetText(u"AB");
  field.SetCaret(2);
  // Five copies are asked for, but there is room for 5 - 2 = 3.
  gui->SendKey('X', 5);
  EXPECT_EQ(Narrow(field.GetText()), "ABXXX");
  EXPECT_EQ(field.GetCaret(), 5);
  // A third argument that is not 0 is not for the field.
  field.SetText(u"");
  EXPECT_EQ(field.OnChar('Y', 1, 1), nullptr);
  EXPECT_EQ(field.GetTextBuffer()[0], 0);
}

// With this setting Enter still sets the result to 1, but the field goes on taking characters.
TEST_F(InputTextTest, KeepAcceptingAndReplaceOnInput) {
  field.SetKeepAccepting(true);
  field.SetText(u"AB");
  field.SetCaret(2);
  Run({"K:ENTER", "T:C"});
  EXPECT_EQ(field.GetResult(), 1);
  EXPECT_EQ(Narrow(field.GetText()), "ABC");
  // The next edit first empties the text, once.
  field.SetReplaceOnInput(true);
  Run({"T:N", "T:O"});
  EXPECT_EQ(Narrow(field.GetText()), "NO");
  field.SetReplaceOnInput(true);
  Run({"K:LEFT"});  // moving the caret is no edit
  EXPECT_EQ(Narrow(field.GetText()), "NO");
  // After Left the caret is at 1, where a plain backspace would leave "O". The empty text shows
  // that the request survived the caret movement.
  Run({"K:BACK"});
  EXPECT_EQ(Narrow(field.GetText()), "");
}

// The caret's start time is renewed by a key that has an effect. A paste into a full field, Enter,
// and Up on the top line must all leave it alone.
TEST_F(InputTextTest, PastingNothingKeepsTheCaretTimer) {
  field.SetMaxLength(2);
  field.SetText(u"AB");
  field.SetCaret(2);
  Run({"K:LEFT"});
  const double keyTime = field.GetCaretStart();
  platform::SetClipboardText(u"XY");
  // Lets the clock move on, so that equal times mean the timer was untouched and not that both
  // readings fell on the same tick.
  SDL_Delay(20);
  Run({"V"});
  EXPECT_EQ(field.GetCaretStart(), keyTime);
  Run({"K:ENTER"});
  EXPECT_EQ(field.GetCaretStart(), keyTime);
  Run({"K:UP"});  // no line above: nothing happens
  // Enter left the result at 1, which made the field ignore the first Up. Clearing it lets the
  // second one be handled, and it still finds no line above.
  field.SetResult(0);
  Run({"K:UP"});
  EXPECT_EQ(field.GetCaretStart(), keyTime);
  Run({"K:RIGHT"});
  EXPECT_GT(field.GetCaretStart(), keyTime);
  EXPECT_TRUE(field.IsCaretShown());
  EXPECT_EQ(g_GuiTextInputFocus, 1);
}

// Index 7 in "ABCD\nEFGH" is column 2 of the second line, so Up gives 2. A shorter target line
// stops the caret at its end: from 4, Down into "EF" gives 5 + 2 = 7. On the first or last line
// the caret does not move.
TEST_F(InputTextTest, UpAndDownKeepThePixelColumn) {
  // In the built-in font every capital is as wide, so a column is a character count.
  struct Case {
    const char* text;
    int caret;
    const char* key;
    int after;
  } cases[] = {
      {"ABCD\nEFGH", 7, "K:UP", 2},    {"ABCD\nEFGH", 2, "K:DOWN", 7},  {"ABCD\nEF", 4, "K:DOWN", 7},
      {"AB\nCDEF", 7, "K:UP", 2},      {"ABCD\nEFGH", 2, "K:UP", 2},    {"ABCD\nEFGH", 7, "K:DOWN", 7},
      {"A\n\nB", 0, "K:DOWN", 2},
  };
  for (const Case& c : cases) {
    field.SetText(c.text);
    field.SetCaret(c.caret);
    Run({c.key});
    EXPECT_EQ(field.GetCaret(), c.after) << c.text << " from " << c.caret << " " << c.key;
  }
}

TEST_F(InputTextTest, AClickPlacesTheCaretInLeftAlignedTextOnly) {
  field.SetText(u"ABCDEF\nGHI");
  // Subtracting two measured texts leaves the width of one added letter, free of any fixed part in
  // the measurement; the line height is found the same way.
  const float advance = float(gfx->GetPrintfExtentW(u"AB").width - gfx->GetPrintfExtentW(u"A").width);
  const int lineHeight = gfx->GetPrintfExtentW(u"A\nA").height - gfx->GetPrintfExtentW(u"A").height;
  // A click inside a letter puts the caret before it: column 2.5 gives 2. Past the end of the line
  // it goes to the line's end. The second line starts at index 7, so 1.5 gives 8 and 9.0 is held
  // at 10.
  struct Case {
    float column;
    int line;
    int caret;
  } cases[] = {{0.5f, 0, 0}, {2.5f, 0, 2}, {20.0f, 0, 6}, {1.5f, 1, 8}, {9.0f, 1, 10}};
  int x0 = 20 + 10, y0 = 20 + 35;
  for (const Case& c : cases) {
    field.SetCaret(0);
    Click(x0 + int(c.column * advance), y0 + c.line * lineHeight + 1);
    EXPECT_EQ(field.GetCaret(), c.caret) << c.column << ", line " << c.line;
    SDL_Delay(310);  // not a double click
  }
  // In left-aligned text a click at column 3.5 would give 3; centred, the caret keeps the 0 set
  // before the click.
  field.CentreText();
  field.SetCaret(0);
  Click(x0 + int(3.5f * advance), y0 + 1);
  EXPECT_EQ(field.GetCaret(), 0);
}

// The field gets its font from the first draw, and until then no character has a glyph. The focus
// flag is already set at that point, so the first 'A' is lost for lack of a font, not of focus.
TEST_F(WidgetTest, CharactersBeforeTheFirstDrawAreNotInserted) {
  RVM_GuiInputText field;
  field.SetRect(20, 20, 220, 80);
  gui->AddWindow(&field);
  gui->ActivateField(&field, true);
  EXPECT_EQ(g_GuiTextInputFocus, 1);
  gui->SendKey('A', 1);
  EXPECT_EQ(field.GetText().GetLength(), 0);
  Frame();
  gui->SendKey('A', 1);
  EXPECT_EQ(field.GetText().GetLength(), 1);
  // The focus flag follows the focus.
  RVM_GuiField other;
  other.SetRect(250, 20, 300, 80);
  gui->AddWindow(&other);
  Click(260, 30);
  EXPECT_EQ(g_GuiTextInputFocus, 0);
}

}  // namespace
