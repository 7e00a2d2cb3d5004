// The story windows on the game's controller: which speaker and text a dialogue line takes,
// a script that waits for the dialogue and goes on when the player answers or when the
// dialogue is closed any other way, books with their mission-log entry, and speech lines with
// their subtitles and times.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "../../engine/gui/GuiWidgetSupport.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/TextDatabase.h"
#include "core/Utf8.h"
#include "game/data/BalanceConstants.h"
#include "game/gui/DialogGui.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

std::string U8(const wString& text) { return WideToUtf8(text.CStr() ? text.CStr() : u""); }

constexpr const char* kTexts = R"(
CREATE TABLE Dialogues (id TEXT NOT NULL, speaker TEXT, text TEXT);
INSERT INTO Dialogues VALUES
  ('DB:both', 'DB:elder', 'The common line.'),
  ('DB:common', 'DB:elder', 'Only the common line.'),
  ('DB:mine', 'hero', 'I will go.'),
  ('DB:nobody', '', 'A voice from nowhere.'),
  ('DB:second', 'DB:elder', 'And one more thing.');
CREATE TABLE Dialogues_Warrior (id TEXT NOT NULL, speaker TEXT, text TEXT);
INSERT INTO Dialogues_Warrior VALUES ('DB:both', 'DB:guard', 'The warrior''s line.');
CREATE TABLE Names (id TEXT NOT NULL, content TEXT);
INSERT INTO Names VALUES ('DB:elder', 'Elder Maren'), ('DB:guard', 'The guard');
CREATE TABLE books (id TEXT NOT NULL, caption TEXT, content TEXT);
INSERT INTO books VALUES ('DB:book_well', 'Notes on the well', 'The water turned bitter.');
INSERT INTO books (id, content) VALUES ('DB:book_bare', 'A page without a title.');
CREATE TABLE MissionLog (id TEXT NOT NULL, content TEXT);
CREATE TABLE Gui (id TEXT NOT NULL, name TEXT, content TEXT);
CREATE TABLE Subtitles (id TEXT NOT NULL, value INTEGER NOT NULL, speaker TEXT, content TEXT);
INSERT INTO Subtitles VALUES
  ('intro', 1, 'DB:elder', 'Wake up.'),
  ('intro', 2, 'hero', 'Where am I?'),
  ('fifty', 1, '', '12345678901234567890123456789012345678901234567890');
CREATE TABLE Subtitles_Warrior (id TEXT NOT NULL, value INTEGER NOT NULL, speaker TEXT, content TEXT);
INSERT INTO Subtitles_Warrior VALUES ('intro', 1, 'hero', 'My own waking line.');
)";

// The game's controller, whose own "Dialog" shows a line and waits and "CloseDialog" ends the
// dialogue; "Log" records.
class StoryCtrl : public KorvexGameCtrl {
 public:
  std::string printed;
  bool CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument* args, int count,
                              uint8_t remote) override {
    if (std::strcmp(name, "Log") == 0 && count == 1) {
      printed += std::to_string(args[0].intValue) + " ";
      return true;
    }
    return KorvexGameCtrl::CallGameScriptFunction(result, name, args, count, remote);
  }
  WorldCtrl& World() { return world; }
  SubTitleGui& Subtitle() { return subTitleGui; }
  void DropHero() { mainCharacter = nullptr; }
};

class StoryWindowsTest : public WidgetTest {
 public:
  void SetUp() override {
    WidgetTest::SetUp();
    ResetLog();
    InitializeTextDatabase();
    MakeDatabase("lang/story/localisation.db", kTexts);
    ASSERT_TRUE(g_TextDatabase->Open("lang/story/localisation.db"));
    ctrl = std::make_unique<StoryCtrl>();
    hero.playerCharacter = true;
    ctrl->SetMainCharacter(&hero);
    // The hero's object name (the engine gives the main character the "MainChar" name).
    hero.name = u"ch_Warrior";
    ctrl->currentCharacterName = u"Aldric";
    ctrl->GetWorld().ResetElementGrid(4, 4);
    ctrl->GetWorld().ActivateAllCells();
    for (RVM_GuiField* window : std::initializer_list<RVM_GuiField*>{&Dialog(), &Book(), &Subtitle()})
      gui->AddWindow(window);
    Dialog().SetSize(300, 200);
    Dialog().BuildLayout();
    Book().SetSize(300, 200);
    Book().BuildLayout();
    Subtitle().SetSize(300, 40);
    gui->SetTime(10.0);
  }
  void TearDown() override {
    for (RVM_GuiField* window : std::initializer_list<RVM_GuiField*>{&Dialog(), &Book(), &Subtitle()})
      gui->GetRoot()->RemoveChild(window);
    ctrl->SetMainCharacter(nullptr);
    ctrl.reset();
    g_TextDatabase->Close();
    ShutdownTextDatabase();
    WidgetTest::TearDown();
  }
  DialogGui& Dialog() { return ctrl->GetDialogGui(); }
  BookGui& Book() { return ctrl->GetBookGui(); }
  SubTitleGui& Subtitle() { return ctrl->Subtitle(); }
  std::string Heading() { return U8(Dialog().heading.GetText()); }
  std::string Line() { return Dialog().textViewer.GetLineCount() ? U8(Dialog().textViewer.GetLine(0)) : ""; }
  void Show(const char* key) {
    KorvexGameCtrl::DialogLineRequest line;
    line.key = key;
    ctrl->ShowDialogLine(line);
  }
  // The script runs until it waits; then each frame walks the world's events.
  void Run(const char* script) { ctrl->World().CallScript(script, nullptr, 1, 0, "test", 1, 0); }
  void Events() { ctrl->World().ProcessWorldEventQueue(); }
  // A left press on the panel's middle.
  void ClickPanel() {
    const RVM_Rect r = Dialog().GetScreenRect();
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  std::unique_ptr<StoryCtrl> ctrl;
  CreatureObj_KX hero;
};

// The line's speaker and text: the hero class's table first, the common table next, the
// speaker's name from "Names", the hero's own lines under the player's name; a text without
// "DB:" shows as it is.
TEST_F(StoryWindowsTest, ADialogueLineTakesItsSpeakerAndTextByTheTables) {
  struct Case {
    const char* key;
    const char* heading;
    const char* text;
  } cases[] = {
      {"DB:both", "The guard", "|cAAAThe warrior's line."},
      {"DB:common", "Elder Maren", "|cAAAOnly the common line."},
      {"DB:mine", "Aldric", "|cAAAI will go."},
      {"Plain words", "", "|cAAAPlain words"},
  };
  for (const Case& c : cases) {
    Show(c.key);
    EXPECT_TRUE(Dialog().IsVisible()) << c.key;
    EXPECT_EQ(Heading(), c.heading) << c.key;
    EXPECT_EQ(Line(), c.text) << c.key;
  }
  // No failed statement on the way: the class without a table of its own is passed over.
  hero.name = u"ch_Rogue";
  Show("DB:both");
  EXPECT_EQ(Heading(), "Elder Maren");
  EXPECT_EQ(ReadWholeFile("logfile.txt").find("Warning"), std::string::npos) << ReadWholeFile("logfile.txt");
  // Without a hero no line is shown.
  Dialog().End();
  ctrl->DropHero();
  Show("DB:common");
  EXPECT_FALSE(Dialog().IsVisible());
}

// A script's line without a hero to hear it is dropped, and the script goes on at once rather
// than wait for an answer that no panel can give.
TEST_F(StoryWindowsTest, AScriptsLineWithoutAHeroDoesNotWait) {
  ctrl->DropHero();
  Run("Log(1); return Dialog(\"DB:common\"); Log(2); return Dialog(\"DB:second\"); Log(3);");
  EXPECT_FALSE(Dialog().IsVisible());
  for (int frame = 0; frame < 3; ++frame) Events();
  EXPECT_EQ(ctrl->printed, "1 2 3 ");
  EXPECT_EQ(ReadWholeFile("logfile.txt").find("reenter"), std::string::npos) << ReadWholeFile("logfile.txt");
}

TEST_F(StoryWindowsTest, TheHeroVoiceFollowsTheClassNamesSecondLetter) {
  struct Case {
    const char16_t* name;
    const char* className;
    const char* prefix;
  } cases[] = {{u"ch_Mage", "Mage", "MA_"},   {u"ch_Slayer", "Slayer", "PL_"}, {u"Kyra", "Kyra", "PY_"},
               {u"CH_bard", "bard", "MA_"},   {u"ch_Rogue", "Rogue", ""},       {u"ch_", "", ""},
               {u"ch_Dr op", "", ""}};
  for (const Case& c : cases) {
    hero.name = c.name;
    EXPECT_EQ(std::string(ctrl->GetHeroClassName().CStr()), c.className) << c.className;
    EXPECT_STREQ(ctrl->GetHeroVoicePrefix(), c.prefix) << c.className;
  }
}

// A script that shows lines waits for each: the first click completes the reveal, the next
// lets the script go on; hiding the panel or closing the dialogue lets it go on too, so no
// script is left waiting.
TEST_F(StoryWindowsTest, TheWaitingScriptGoesOnByTheAnswerOrByAnyClose) {
  struct Case {
    const char* how;
    std::function<void(StoryWindowsTest&)> close;
  } cases[] = {
      {"answer", [](StoryWindowsTest& t) {
         t.ClickPanel();  // completes the reveal
         t.Events();
         EXPECT_GE(t.Dialog().GetWaitingScript(), 0);
         t.ClickPanel();
       }},
      {"hidden", [](StoryWindowsTest& t) { t.Dialog().Show(0); }},
      {"ended", [](StoryWindowsTest& t) { t.Dialog().End(); }},
  };
  for (const Case& c : cases) {
    ctrl->printed.clear();
    Run("Log(1); return Dialog(\"DB:common\"); Log(2); return Dialog(\"DB:second\"); Log(3);");
    EXPECT_EQ(ctrl->printed, "1 ") << c.how;
    ASSERT_TRUE(Dialog().IsVisible()) << c.how;
    const int32_t first = Dialog().GetWaitingScript();
    EXPECT_GE(first, 0) << c.how;
    Events();
    EXPECT_EQ(ctrl->printed, "1 ") << c.how << ": still waiting";
    c.close(*this);
    EXPECT_EQ(Dialog().GetWaitingScript(), -1) << c.how;
    Events();
    EXPECT_EQ(ctrl->printed, "1 2 ") << c.how;
    EXPECT_TRUE(Dialog().IsVisible()) << c.how << ": the next line shows";
    EXPECT_EQ(Line(), "|cAAAAnd one more thing.") << c.how;
    // The second line's script is closed by the script function that ends the dialogue.
    Run("CloseDialog();");
    Events();
    EXPECT_EQ(ctrl->printed, "1 2 3 ") << c.how;
    EXPECT_FALSE(Dialog().IsVisible()) << c.how;
  }
}

// Leaving the game (the pause menu's main-menu entry) closes an open dialogue and the book:
// neither stays drawn over the start menu, and the waiting script ends instead of running the
// rest of the talk in the menu's level; called again, it starts afresh.
TEST_F(StoryWindowsTest, LeavingTheGameClosesTheDialogueAndEndsItsWaitingScript) {
  const char* const talk = "Log(1); return Dialog(\"DB:common\"); Log(2); return Dialog(\"DB:second\"); Log(3);";
  Run(talk);
  ASSERT_TRUE(Dialog().IsVisible());
  ctrl->ShowBook("DB:book_well", false);
  ctrl->LeaveGameState();
  EXPECT_FALSE(Dialog().IsVisible());
  EXPECT_FALSE(Book().IsVisible());
  EXPECT_EQ(Dialog().GetWaitingScript(), -1);
  Events();
  EXPECT_EQ(ctrl->printed, "1 ");
  EXPECT_FALSE(Dialog().IsVisible());
  ctrl->printed.clear();
  Run(talk);
  EXPECT_EQ(ctrl->printed, "1 ");
  EXPECT_TRUE(Dialog().IsVisible());
  Dialog().End();
}

// The reveal runs at "DialogTextSpeed" without speech: a click before its end shows the whole
// line and keeps the script waiting; the next click lets it go on.
// A creature speaker stops and turns to its partner for the dialogue, keeps the facing it had
// when it joined through every further line, and turns back to it when the dialogue ends; a
// new speaker ends the running dialogue first.
TEST_F(StoryWindowsTest, CreatureSpeakersFaceEachOtherAndTurnBackAtTheEnd) {
  CreatureObj_KX elder, guard;
  elder.SetAngle(0.75f);
  Dialog().ShowLine(&elder, &hero, -1, u"Elder", u"Listen.", String());
  EXPECT_TRUE(Dialog().IsSpeakerATurned());
  // The hero is the player's: not turned by the dialogue.
  EXPECT_FALSE(Dialog().IsSpeakerBTurned());
  ASSERT_EQ(elder.aiActions.GetCount(), 1);
  EXPECT_EQ(elder.aiActions.GetAt(0)->code, 34);
  EXPECT_EQ(elder.aiActions.GetAt(0)->target.Get(), &hero);
  // The next line of the same speakers keeps the facing remembered at the first.
  elder.aiActions.Clear();
  elder.SetAngle(2.0f);
  Dialog().ShowLine(&elder, &hero, -1, u"Elder", u"One more thing.", String());
  EXPECT_EQ(elder.speakerSavedAngle, 0.75f);
  elder.aiActions.Clear();
  // A new first speaker: the elder turns back before the guard's line.
  Dialog().ShowLine(&guard, &hero, -1, u"Guard", u"Move along.", String());
  ASSERT_GE(elder.aiActions.GetCount(), 1);
  EXPECT_EQ(elder.aiActions.GetAt(elder.aiActions.GetCount() - 1)->code, 35);
  EXPECT_EQ(elder.aiActions.GetAt(elder.aiActions.GetCount() - 1)->targetAngle, 0.75f);
  EXPECT_EQ(Dialog().GetSpeakerA(), &guard);
  guard.aiActions.Clear();
  Dialog().End();
  ASSERT_EQ(guard.aiActions.GetCount(), 1);
  EXPECT_EQ(guard.aiActions.GetAt(0)->code, 35);
  EXPECT_FALSE(Dialog().IsSpeakerATurned());
  EXPECT_FALSE(Dialog().IsVisible());
}

TEST_F(StoryWindowsTest, AClickCompletesTheRevealBeforeItAnswers) {
  ctrl->engineSettings.dialogTextSpeed = 10.0f;
  Run("return Dialog(\"DB:common\"); Log(2);");
  DialogGui& d = Dialog();
  EXPECT_FLOAT_EQ(d.textViewer.m_ScrollSpeed, 10.0f);
  EXPECT_DOUBLE_EQ(d.textViewer.m_ScrollStart, 10.0);
  EXPECT_FLOAT_EQ(d.textViewer.m_ScrollWindow, 10.0f);
  gui->SetTime(11.0);
  EXPECT_FALSE(d.textViewer.IsRevealComplete(0.0));
  d.OnMouse(0, 0, 0, 0);
  EXPECT_LT(d.textViewer.m_ScrollStart, 0.0);
  Events();
  EXPECT_EQ(ctrl->printed, "");
  d.OnMouse(0, 0, 0, 0);
  Events();
  EXPECT_EQ(ctrl->printed, "2 ");
}

// A line whose speech file is there but cannot be heard (no sound here) shows at once, and the
// first click goes on; a key that would leave the dialogue folder names no speech at all.
TEST_F(StoryWindowsTest, ALineWithASpeechWithoutLengthShowsAtOnce) {
  ctrl->GetWorld().languageDir = "en\\";
  std::filesystem::create_directories("lang/en/dialogues");
  std::ofstream("lang/en/dialogues/common.ogg") << "not a sound";
  Run("return Dialog(\"DB:common\"); Log(2);");
  EXPECT_LT(Dialog().textViewer.m_ScrollStart, 0.0);
  EXPECT_TRUE(Dialog().textViewer.IsRevealComplete(0.0));
  Dialog().OnMouse(0, 0, 0, 0);
  Events();
  EXPECT_EQ(ctrl->printed, "2 ");
  std::filesystem::remove("lang/en/dialogues/common.ogg");
}

// A book opens with its caption and grey content and is logged once per key; a book without
// a caption opens with none; noLogEntry logs nothing; the text never reaches below 542.
TEST_F(StoryWindowsTest, ABookShowsItsTextsAndIsLoggedOnce) {
  MissionLogGui& log = ctrl->GetMissionLogGui();
  ctrl->ShowBook("DB:book_well", false);
  EXPECT_TRUE(Book().IsVisible());
  EXPECT_EQ(U8(Book().heading.GetText()), "Notes on the well");
  EXPECT_EQ(U8(Book().textViewer.GetLine(0)), "|cAAAThe water turned bitter.");
  ctrl->ShowBook("DB:book_well", false);
  ctrl->ShowBook("DB:book_bare", true);
  EXPECT_EQ(U8(Book().heading.GetText()), "");
  EXPECT_EQ(U8(Book().textViewer.GetLine(0)), "|cAAAA page without a title.");
  ASSERT_EQ(log.GetEntries().size(), 1u);
  EXPECT_EQ(log.GetEntries()[0].kind, MissionLogGui::kKindBook);
  EXPECT_STREQ(log.GetEntries()[0].key.CStr(), "DB:book_well");
  // A long text scrolls inside the limit.
  std::u16string longText;
  for (int i = 0; i < 200; ++i) longText += u"A long line of the book. ";
  Book().Open(u"Long", longText.c_str());
  EXPECT_LE(Book().textViewer.GetPos().y + Book().textViewer.GetSize().y, BookGui::kTextBottomLimit);
  EXPECT_GT(Book().textViewer.GetScrollMax(), 0.0f);
  // The close button hides it.
  Book().closeButton.SetClickCount(1);
  Frame();
  EXPECT_FALSE(Book().IsVisible());
}

// Speech lines: the class's subtitle table first, then the common one; the speaker's name
// before the text (the hero's own name for hero lines), grey text without a speaker; without
// a voice the reading time at "DialogTextSpeed", at least half a second, plus the pause.
TEST_F(StoryWindowsTest, ASpeechLineShowsItsSubtitleForItsReadingTime) {
  ctrl->engineSettings.dialogTextSpeed = 25.0f;
  g_BalanceConstants.subtitlePause = 2.0f;
  g_BalanceConstants.subtitleFadeOffset = 0.0f;
  struct Case {
    const char* key;
    const char* subtitle;
    float returned;
  } cases[] = {
      {"DB:intro,1", "Aldric: My own waking line.", 2.0f + 27.0f / 25.0f},
      {"DB:intro,2", "Aldric: Where am I?", 2.0f + 19.0f / 25.0f},
      {"DB:fifty,1", "|cAAA12345678901234567890123456789012345678901234567890", 4.0f},
      {"Hi", "|cAAAHi", 2.0f + 2.0f / 25.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ctrl->PlaySpeech(c.key, nullptr, false), c.returned, 1e-4) << c.key;
    EXPECT_TRUE(Subtitle().IsVisible()) << c.key;
    ASSERT_EQ(Subtitle().GetLineCount(), 1) << c.key;
    EXPECT_EQ(U8(Subtitle().GetLine(0)), c.subtitle) << c.key;
    EXPECT_FLOAT_EQ(Subtitle().holdTime, 2.0f) << c.key;
  }
  // The fifty characters show for two seconds; "Hi" for the least, half a second.
  ctrl->PlaySpeech("DB:fifty,1", nullptr, false);
  EXPECT_FLOAT_EQ(Subtitle().m_ScrollSpeed, 25.0f);
  ctrl->PlaySpeech("Hi", nullptr, false);
  EXPECT_FLOAT_EQ(Subtitle().m_ScrollSpeed, 4.0f);
  // Measuring only does not show the box.
  Subtitle().Show(0);
  EXPECT_NEAR(ctrl->PlaySpeech("DB:fifty,1", nullptr, true), 4.0f, 1e-4);
  EXPECT_FALSE(Subtitle().IsVisible());
}

// The subtitle box hides itself once the line's time and its hold time are over.
TEST_F(StoryWindowsTest, TheSubtitleHidesAfterItsTimeAndHold) {
  ctrl->engineSettings.dialogTextSpeed = 25.0f;
  g_BalanceConstants.subtitlePause = 2.0f;
  g_BalanceConstants.subtitleFadeOffset = 0.0f;
  ctrl->PlaySpeech("DB:fifty,1", nullptr, false);  // two seconds, held two more
  for (double t : {10.5, 11.9, 13.9}) {
    gui->SetTime(t);
    Frame();
    EXPECT_TRUE(Subtitle().IsVisible()) << t;
  }
  gui->SetTime(14.1);
  Frame();
  EXPECT_FALSE(Subtitle().IsVisible());
}

}  // namespace

namespace {

// The software OpenGL driver keeps two small blocks of its first draw call unreachable, which
// the leak checker of the sanitizer build reports; the images are checked without it.
#if !defined(__SANITIZE_ADDRESS__)

// The dialogue panel with its whole line, and the book, drawn on the GUI's default frame and
// font, against stored images.
TEST_F(StoryWindowsTest, TheDialogueAndTheBookAsDrawn) {
  Run("return Dialog(\"DB:common\");");
  Dialog().SkipReveal();
  Frame();
  ExpectImage("dialogue_panel", ReadBack(kScreenW, kScreenH), kScreenW, kScreenH);
  Dialog().End();
  ctrl->ShowBook("DB:book_well", true);
  Frame();
  ExpectImage("book_panel", ReadBack(kScreenW, kScreenH), kScreenW, kScreenH);
}

#endif

}  // namespace
