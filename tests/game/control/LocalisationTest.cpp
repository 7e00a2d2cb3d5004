/*
 * Checks how the path of the text database is formed, how opening it fails, and how GUI and DB
 * texts are looked up in it. The fixture writes a small SQLite file, points the global
 * configuration at it and opens it, after which the lookups go through the global text database. A
 * lookup that fails still yields a text, either a DBErr text naming the key or plain DBError, so
 * the tests compare the text as well as the flag.
 */
#include "game/control/Localisation.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestDatabase.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "core/FileList.h"
#include "core/TextDatabase.h"
#include "core/Utf8.h"
#include "game/control/GameConfig.h"
#include "game/control/GameCtrl.h"

namespace {

// Several rows exist for one edge case each: alias leads to another key, loop and loop2 lead to
// each other, lost leads to a key that has no row, sel holds SQL as its text, and blank and empty
// have no text at all.
const char* const kTexts = R"sql(
CREATE TABLE Gui (id TEXT, name TEXT, content TEXT);
INSERT INTO Gui VALUES ('startMenu', 'newgame', 'New game'), ('hud', 'empty', ''), ('a,b', 'c', 'comma');
CREATE TABLE Items (id TEXT, content TEXT, info TEXT);
INSERT INTO Items VALUES ('DB:itm_sword', 'Short sword', 'Sharp'), ('DB:blank', '', ''),
  ('DB:sel', 'SELECT content FROM Items', ''), ('DB:alias', 'DB:itm_sword', ''), ('DB:loop', 'DB:loop2', ''),
  ('DB:loop2', 'DB:loop', ''), ('DB:lost', 'DB:gone', '');
)sql";

// The reader returned is the global one, so a call also changes what OpenLocalisationDatabase will
// use next.
ConfigFileReader& Config(const char* text) {
  g_GameConfig.LoadFromMemory(int(std::strlen(text)), text);
  return g_GameConfig;
}

class LocalisationTest : public testing::Test {
 protected:
  void SetUp() override {
    InitializeTextDatabase();
    // The file has to exist before the open below, since a missing database is a fatal error and
    // is not created.
    MakeDatabase("lang/de/localisation.db", kTexts);
    Config("langdir=\"de\"\n");
    OpenLocalisationDatabase();
  }
  void TearDown() override { ShutdownTextDatabase(); }
};

TEST(LocalisationPathTest, LangdirAndDatabaseFileMakeThePath) {
  struct Case {
    const char* config;
    const char* path;
  };
  // Without langdir the word LANG stays in the path. A backslash at the end of langdir is dropped,
  // while an empty langdir leaves two backslashes in a row. In the last row just the first LANG is
  // replaced, giving x\fr\LANG\t.db.
  const Case cases[] = {
      {"", "lang\\LANG\\localisation.db"},
      {"langdir=\"de\"\n", "lang\\de\\localisation.db"},
      {"langdir=\"de\\\"\n", "lang\\de\\localisation.db"},
      {"langdir=\"\"\n", "lang\\\\localisation.db"},
      {"DatabaseFile=\"texts\\all.db\"\nlangdir=\"de\"\n", "texts\\all.db"},
      {"DatabaseFile=\"x\\LANG\\LANG\\t.db\"\nlangdir=\"fr\"\n", "x\\fr\\LANG\\t.db"},
  };
  for (const Case& c : cases) EXPECT_STREQ(GetLocalisationDatabasePath(Config(c.config)).CStr(), c.path) << c.config;
}

TEST(LocalisationOpenTest, AMissingOrUnreadableDatabaseIsFatalWithSQLitesReason) {
  InitializeTextDatabase();
  Config("langdir=\"xx\"\n");
  try {
    OpenLocalisationDatabase();
    FAIL() << "no error";
  } catch (const ErrorMsg& error) {
    EXPECT_STREQ(error.message, "Could not open database file lang\\xx\\localisation.db (unable to open database file)");
  }
  // SQLite opens a file without looking at its header and complains at the first read. The error
  // expected here therefore needs an open that also reads from the file.
  WriteWholeFile("lang/yy/localisation.db", std::string(700, 'x'));
  Config("langdir=\"yy\"\n");
  try {
    OpenLocalisationDatabase();
    FAIL() << "no error";
  } catch (const ErrorMsg& error) {
    EXPECT_STREQ(error.message, "Could not open database file lang\\yy\\localisation.db (file is not a database)");
  }
  ShutdownTextDatabase();
}

TEST_F(LocalisationTest, OpeningRecordsTheFileWhenFileAccessIsLogged) {
  InitializeFileAccessList();
  // With the list emptied, the entry found below can come just from the second open, which runs
  // with LogFileAccess set.
  g_FileAccessList->Clear();
  Config("langdir=\"de\"\nLogFileAccess=1\n");
  OpenLocalisationDatabase();
  EXPECT_GE(g_FileAccessList->Find("lang\\de\\localisation.db"), 0);
  ShutdownFileAccessList();
}

TEST_F(LocalisationTest, GuiTextsAndTheirPlaceholders) {
  bool found = false;
  EXPECT_EQ(Narrow(GetGuiText("startMenu", "newgame", &found)), "New game");
  EXPECT_TRUE(found);
  EXPECT_EQ(Narrow(GetGuiText("logmsg", "nomana", &found)), "DBErr:logmsg,nomana");
  EXPECT_FALSE(found);
  // A row with an empty text counts as found and gives an empty string, unlike a missing row,
  // which gives the DBErr text and clears the flag.
  EXPECT_EQ(Narrow(GetGuiText("hud", "empty", &found)), "");
  EXPECT_TRUE(found);
  // A comma inside the group stays in the bound group.
  EXPECT_EQ(Narrow(GetGuiText("a,b", "c")), "comma");
  // Quotes and SQL in a key are only ever data.
  EXPECT_EQ(Narrow(GetGuiText("x' OR '1'='1", "y")), "DBErr:x' OR '1'='1,y");
}

TEST_F(LocalisationTest, GuiTextWithoutConnectionIsDBError) {
  g_TextDatabase->Close();
  // The flag starts as false, so the true below is set by the call: a lost connection is told by
  // the text DBError and not by the flag.
  bool found = false;
  EXPECT_EQ(Narrow(GetGuiText("startMenu", "newgame", &found)), "DBError");
  EXPECT_TRUE(found);
}

TEST_F(LocalisationTest, DBTextLookups) {
  struct Case {
    const char16_t* text;
    const char* table;
    const char* column;
    bool result;
    const char* after;
  };
  // The second row shows that the prefix is recognised in lower case, but the id is compared as
  // written: db:itm_sword does not match the stored DB:itm_sword, and the error text names the key
  // without its prefix. A bare prefix comes back unchanged. A table or column that is not a plain
  // name gives DBError.
  const Case cases[] = {
      {u"DB:itm_sword", "Items", "content", true, "Short sword"},
      {u"db:itm_sword", "Items", "info", false, "DBErr:Items,info='itm_sword'"},  // looked up as written
      {u"itm_sword", "Items", "info", true, "Sharp"},  // "DB:" put in front
      {u"DB:nothing", "Items", "content", false, "DBErr:Items,content='nothing'"},
      {u"plain text", "Items", "content", false, "plain text"},  // passes through
      {u"DB:", "Items", "content", false, "DB:"},
      {u"abc", "Items", "content", false, "abc"},
      {u"DB:blank", "Items", "content", false, ""},  // an empty translation fails
      {u"DB:sel", "Items", "content", true, "SELECT content FROM Items"},  // never run as SQL
      {u"DB:itm_sword", "Items; DROP TABLE Items", "content", false, "DBError"},
      {u"DB:itm_sword", "Items", "content FROM Gui --", false, "DBError"},
  };
  for (const Case& c : cases) {
    // GetDBText works in place, so the text is overwritten on success and, for a missing key, with
    // the error text as well.
    wString text(c.text);
    EXPECT_EQ(GetDBText(text, c.table, c.column), c.result) << Narrow(wString(c.text));
    EXPECT_EQ(Narrow(text), c.after) << Narrow(wString(c.text));
  }
  wString again(u"DB:itm_sword");
  EXPECT_TRUE(GetDBText(again, "Items", "content"));  // the table is still there
}

// A controller that records what its text hook is given.
class HookCtrl : public GameCtrl {
 public:
  void OnTextMessage(const char16_t* text) override { texts.push_back(Narrow(wString(text))); }
  std::vector<std::string> texts;
};

TEST_F(LocalisationTest, AFoundTextIsResolvedOnceMoreAndGoesThroughTheTextHook) {
  struct Case {
    const char16_t* text;
    bool result;
    const char* after;
    bool hooked;
  };
  // DB:alias gives DB:itm_sword, which gives Short sword. DB:loop gives DB:loop2, which gives
  // DB:loop, and there it stops, so keys that point at each other cannot hang the lookup. DB:lost
  // fails at the second step, yet its error text still goes through the hook.
  const Case cases[] = {
      {u"DB:alias", true, "Short sword", true},                      // a key found is looked up once more
      {u"DB:loop", true, "DB:loop", true},                           // only once
      {u"DB:lost", false, "DBErr:Items,content='gone'", true},       // the second key is missing
      {u"DB:sel", true, "SELECT content FROM Items", true},          // never run as SQL
      {u"DB:nothing", false, "DBErr:Items,content='nothing'", false},  // no row: not resolved
  };
  // GetDBText is not given a controller, so it is the existence of this object that brings the
  // hook into play.
  HookCtrl ctrl;
  for (const Case& c : cases) {
    wString text(c.text);
    ctrl.texts.clear();
    EXPECT_EQ(GetDBText(text, "Items", "content"), c.result) << Narrow(wString(c.text));
    EXPECT_EQ(Narrow(text), c.after) << Narrow(wString(c.text));
    // The hook is called once with the final text; the key found on the way is not passed to it.
    EXPECT_EQ(ctrl.texts, c.hooked ? std::vector<std::string>{c.after} : std::vector<std::string>{})
        << Narrow(wString(c.text));
  }
}

}  // namespace
