// The development console over the GUI manager with the keyboard: its size follows its font,
// it takes the keys when it opens, Page Up and Page Down browse the lines run before, Enter
// runs a line, and Escape or the console key on an empty line close it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../engine/gui/GuiWidgetSupport.h"
#include "SdlTestEvents.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "game/control/CConsoleGui.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "core/TextDatabase.h"
#include "platform/dinput/ScanCodes.h"

namespace {

class ConsoleTest : public KeyboardWidgetTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(KeyboardWidgetTest::SetUp());
    ctrl = std::make_unique<GameCtrl>();
    ctrl->AddConsoleWindow(&font);
  }
  void TearDown() override {
    gui->GetRoot()->RemoveChild(&ctrl->GetConsoleGui());
    ctrl.reset();
    KeyboardWidgetTest::TearDown();
  }
  // A key pressed and released, each in a frame of its own with the console's keys handled.
  void Hit(int dik) {
    for (bool down : {true, false}) {
      PushKey(window, SdlScancodeOfDik(dik), down);
      DrainMessages();
      keyboard->Update(false);
      ctrl->HandleConsoleKeys();
      Frame();
    }
  }
  std::u16string Line() { return ctrl->GetConsoleGui().input.GetTextBuffer(); }

  std::unique_ptr<GameCtrl> ctrl;
};

constexpr int kEscape = 1, kPageUp = 0xC9, kPageDown = 0xD1, kConsoleKey = 0x27;

TEST_F(ConsoleTest, TheHistoryIsBrowsedAndPageDownStopsAtTheNewest) {
  ctrl->ExecuteConsoleLine("x = 1");
  ctrl->ExecuteConsoleLine("x = 2");
  ctrl->ExecuteConsoleLine("x = 3");
  ctrl->ToggleConsole();
  ASSERT_TRUE(ctrl->IsConsoleOpen());
  EXPECT_EQ(gui->GetRoot()->GetFocusedLeaf(), &ctrl->GetConsoleGui().input);
  const struct {
    int key;
    const char16_t* line;
  } steps[] = {{kPageUp, u"x = 3"},   {kPageUp, u"x = 2"},   {kPageUp, u"x = 1"}, {kPageUp, u"x = 1"},
               {kPageDown, u"x = 2"}, {kPageDown, u"x = 3"}, {kPageDown, u"x = 3"}};
  for (const auto& step : steps) {
    Hit(step.key);
    EXPECT_EQ(Line(), std::u16string(step.line)) << step.key;
  }
  Hit(kEscape);
  EXPECT_FALSE(ctrl->IsConsoleOpen());
}

TEST_F(ConsoleTest, EnterRunsTheLineAndTheConsoleKeyClosesAnEmptyOne) {
  ctrl->ToggleConsole();
  Type("Y = 5");
  Key(SDL_SCANCODE_RETURN);
  ctrl->HandleConsoleKeys();
  ASSERT_EQ(ctrl->consoleHistory.GetCount(), 1);
  EXPECT_STREQ(ctrl->consoleHistory.GetAt(0)->CStr(), "Y = 5");
  EXPECT_TRUE(Line().empty());
  // An empty Enter runs nothing.
  Key(SDL_SCANCODE_RETURN);
  ctrl->HandleConsoleKeys();
  EXPECT_EQ(ctrl->consoleHistory.GetCount(), 1);
  // The console key as the first character closes the console instead of starting a line.
  Type(";");
  Hit(kConsoleKey);
  EXPECT_FALSE(ctrl->IsConsoleOpen());
}

TEST_F(ConsoleTest, TheBoxIsOneLineOfItsFontOrAHundredPixelsWithout) {
  CConsoleGui& console = ctrl->GetConsoleGui();
  ctrl->ToggleConsole();
  Frame();
  const int oneLine = console.GetSize().y;
  EXPECT_GT(oneLine, 20);
  EXPECT_LT(oneLine, 120);
  EXPECT_EQ(console.GetSize().x, kScreenW - 327 + 20);
  EXPECT_EQ(console.input.GetSize().y, oneLine - 20);
  // Without a font the box is 100 plus the margins high.
  CConsoleGui plain;
  EXPECT_EQ(plain.GetSize().y, 120);
}

// The demo's console font (its glyph grid, its character set from the localisation database):
// a line with a quoted string and braces is typed in whole, shown in the box and runs.
TEST_F(ConsoleTest, ALineWithAQuotedStringAndBracesIsTypedAndRuns) {
  RVM_Font demoFont;
  ASSERT_EQ(gfx->LoadFont(&demoFont, (std::string(BRASK_BUILD_DATA_DIR) + "/graphics/fonts/brask_font.dds").c_str(), 16,
                          8, 50, 0.1f, 0.2f, 0.4f, 6),
            1);
  InitializeTextDatabase();
  ASSERT_TRUE(g_TextDatabase->Open((std::string(BRASK_BUILD_DATA_DIR) + "/lang/en/localisation.db").c_str()));
  wString charset = u"DB:font_ascii";
  const bool found = GetDBText(charset, "other", "content");
  g_TextDatabase->Close();
  ASSERT_TRUE(found);
  demoFont.SetCharset(charset.CStr());
  ctrl->GetConsoleGui().input.SetFont(&demoFont);

  ctrl->ToggleConsole();
  // "@" runs the line here, where no game is going on. (An inline script reads an apostrophe
  // as a double quote; the double quote itself is what this font lacked.)
  const char line[] = "@string s = \"{ok}\"; if (s == \"{ok}\") { obj[3] = strlen(s); }";
  // A text event carries at most 31 bytes: the line goes in pieces.
  const std::string text = line;
  for (size_t at = 0; at < text.size(); at += 16) Type(text.substr(at, 16).c_str());
  std::u16string typed;
  for (const char* c = line; *c; ++c) typed += char16_t(*c);
  EXPECT_EQ(Line(), typed);
  Key(SDL_SCANCODE_RETURN);
  ctrl->HandleConsoleKeys();
  ASSERT_EQ(ctrl->consoleHistory.GetCount(), 1);
  EXPECT_STREQ(ctrl->consoleHistory.GetAt(0)->CStr(), line);
  EXPECT_EQ(ctrl->scriptObjects[3], 4) << "the line did not run";
  ctrl->GetConsoleGui().input.SetFont(&font);
}

}  // namespace
