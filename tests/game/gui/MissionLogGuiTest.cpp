// The mission log window: entries of the selected kind stacked newest first, the empty page of
// a kind without entries, the entries' texts by kind, the filter buttons, and opening the
// window on an unseen entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../engine/gui/GuiWidgetSupport.h"
#include "TestDatabase.h"
#include "core/TextDatabase.h"
#include "core/Utf8.h"
#include "game/gui/MissionLogGui.h"

namespace {

std::string LogU8(const wString& text) { return WideToUtf8(text.CStr() ? text.CStr() : u""); }

constexpr const char* kLogTexts = R"(
CREATE TABLE Gui (id TEXT NOT NULL, name TEXT NOT NULL, content TEXT);
INSERT INTO Gui VALUES
  ('missionLog', 'targetEmpty', 'No quest yet.'), ('missionLog', 'newsEmpty', 'No news yet.'),
  ('missionLog', 'filterMission', 'Quests'), ('missionLog', 'filterNews', 'News'),
  ('missionLog', 'filterItem', 'Finds'), ('missionLog', 'filterBook', 'Books'),
  ('missionlog', 'itemPickedUp', 'You found %s.'), ('missionLog', 'caption', 'Journal'),
  ('missionLog', 'logCaption', 'Entries'), ('missionLog', 'captionMission', 'Quest');
CREATE TABLE MissionLog (id TEXT NOT NULL, content TEXT);
INSERT INTO MissionLog VALUES ('DB:A', 'Quest A.'), ('DB:B', 'News B.'), ('DB:C', 'Quest C.');
CREATE TABLE books (id TEXT NOT NULL, caption TEXT, content TEXT);
INSERT INTO books VALUES ('DB:book', 'The caption', 'The content.');
INSERT INTO books (id, content) VALUES ('DB:bare', 'Only content.');
)";

class MissionLogGuiTest : public WidgetTest {
 public:
  void SetUp() override {
    WidgetTest::SetUp();
    InitializeTextDatabase();
    MakeDatabase("lang/missionlog/localisation.db", kLogTexts);
    ASSERT_TRUE(g_TextDatabase->Open("lang/missionlog/localisation.db"));
    log = std::make_unique<MissionLogGui>();
    log->SetSize(300, 240);
    gui->AddWindow(log.get());
    log->BuildLayout();
  }
  void TearDown() override {
    gui->GetRoot()->RemoveChild(log.get());
    log.reset();
    g_TextDatabase->Close();
    ShutdownTextDatabase();
    WidgetTest::TearDown();
  }
  std::string Text(size_t i) { return LogU8(log->GetView(i).text.GetLine(0)); }

  std::unique_ptr<MissionLogGui> log;
};

TEST_F(MissionLogGuiTest, TheSelectedKindsEntriesStackNewestFirst) {
  log->AddEntry(1, "DB:A", true);
  log->AddEntry(0, "DB:B", true);
  log->AddEntry(1, "DB:C", true);
  ASSERT_EQ(log->GetSelectedKind(), MissionLogGui::kKindMission);
  MissionLogGui::EntryView &a = log->GetView(0), &b = log->GetView(1), &c = log->GetView(2);
  EXPECT_EQ(c.header.GetPos().y, 0);
  EXPECT_EQ(c.text.GetPos().y, c.header.GetSize().y + 10);
  EXPECT_EQ(a.header.GetPos().y, c.text.GetPos().y + c.text.GetSize().y + 20);
  EXPECT_TRUE(a.header.IsVisible() && a.text.IsVisible() && c.text.IsVisible());
  EXPECT_FALSE(b.header.IsVisible() || b.text.IsVisible());
  EXPECT_FALSE(log->emptyText.IsVisible());
  EXPECT_EQ(Text(0), "|cAAAQuest A.");
  EXPECT_EQ(Text(1), "|cAAANews B.");
  // The news button: only B, at the top.
  log->Show(1);
  log->filterButtons[MissionLogGui::kKindNews].SetClickCount(1);
  RVM_GuiButton::Check(&log->filterButtons[MissionLogGui::kKindNews], false);
  Frame();
  EXPECT_EQ(log->GetSelectedKind(), MissionLogGui::kKindNews);
  EXPECT_TRUE(b.header.IsVisible());
  EXPECT_EQ(b.header.GetPos().y, 0);
  EXPECT_FALSE(a.header.IsVisible() || c.header.IsVisible());
}

TEST_F(MissionLogGuiTest, AKindWithoutEntriesShowsItsEmptyPage) {
  EXPECT_TRUE(log->emptyText.IsVisible());
  EXPECT_EQ(LogU8(log->emptyText.GetText()), "No quest yet.");
  log->AddEntry(0, "DB:B", true);
  EXPECT_TRUE(log->emptyText.IsVisible());
  log->SelectKind(MissionLogGui::kKindNews);
  EXPECT_FALSE(log->emptyText.IsVisible());
}

TEST_F(MissionLogGuiTest, EntryTextsByTheirKind) {
  struct Case {
    int kind;
    const char* key;
    const char* text;
  } cases[] = {
      {1, "DB:A", "Quest A."},
      {3, "DB:book", "The caption|i'graphics\\gui\\ui_window_computer_caption_spacer.png'\nThe content."},
      {3, "DB:bare", "Only content."},
      // An item the game does not know shows its key; without an info text the line ends there.
      {2, "itm_bucket", "You found itm_bucket."},
  };
  for (const Case& c : cases) EXPECT_EQ(LogU8(MissionLogGui::MakeEntryText(c.kind, c.key)), c.text) << c.key;
  // The picked-up text is no format: only its first "%s" takes the name, other codes stay.
  g_TextDatabase->Close();
  MakeDatabase("lang/missionlog/format.db", R"(CREATE TABLE Gui (id TEXT NOT NULL, name TEXT NOT NULL, content TEXT);
    INSERT INTO Gui VALUES ('missionlog', 'itemPickedUp', '%n%d found %s, %s.');)");
  ASSERT_TRUE(g_TextDatabase->Open("lang/missionlog/format.db"));
  EXPECT_EQ(LogU8(MissionLogGui::MakeEntryText(2, "itm_bucket")), "%n%d found itm_bucket, %s.");
}

TEST_F(MissionLogGuiTest, OpeningOnAnUnseenEntryScrollsToTheTopOnce) {
  for (int i = 0; i < 12; ++i) log->AddEntry(1, "DB:A", true);
  Frame();
  RVM_GuiSliderEx& bar = log->list.GetVScroll();
  ASSERT_GT(bar.GetMaxValue(), 0.0f);
  bar.SetValue(bar.GetMaxValue());
  EXPECT_EQ(log->GetNewEntryIndex(), 0);
  log->Show(1);
  EXPECT_EQ(bar.GetValue(), 0.0f);
  EXPECT_EQ(log->GetNewEntryIndex(), -1);
  // Seen: opening again later keeps the place.
  bar.SetValue(bar.GetMaxValue());
  log->Show(0);
  log->Show(1);
  EXPECT_EQ(bar.GetValue(), bar.GetMaxValue());
}

}  // namespace

namespace {

#if !defined(__SANITIZE_ADDRESS__)

// Two quests and a news entry on the mission page, drawn on the GUI's defaults.
TEST_F(MissionLogGuiTest, TheLogAsDrawn) {
  log->AddEntry(1, "DB:A", true);
  log->AddEntry(0, "DB:B", true);
  log->AddEntry(1, "DB:C", true);
  log->SetPos(10, 0);
  log->Show(1);
  Frame();
  ExpectImage("mission_log", ReadBack(kScreenW, kScreenH), kScreenW, kScreenH);
}

#endif

}  // namespace
