/*
 * Checks text lookups in small SQLite files, from opening a database and running one query up to
 * replacing tags inside longer texts. RunQuery returns 1 when a row was found, -1 when there was
 * none and 0 when the query failed. It leaves one entry for each column of the first row, or a
 * single entry named "string" that holds an error text, so a caller has something to show in
 * either case. QueryTextDatabase fills placeholders from a comma-separated text, while
 * GetDatabaseText works through the global g_TextDatabase, which has to be created and opened
 * first.
 */
#include "core/TextDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "TestDatabase.h"
#include "TestSupport.h"
#include "core/Globals.h"
#include "core/Log.h"
#include "core/Utf8.h"

namespace {

// Builds a database file from SQL text.
const char* const kFixture = R"sql(
CREATE TABLE Gui (id TEXT, name TEXT, content TEXT);
INSERT INTO Gui VALUES ('startMenu', 'newgame', 'New game'), ('startMenu', 'quit', 'Quit'),
  ('logmsg', 'pickedup', 'Picked up'), ('hud', 'empty', ''), ('hud', 'null', NULL),
  ('it''s', '100%', 'quoted'), ('%s%n', 'x', 'percent'), ('umlaut', 'x', 'Gr' || char(252) || 'n');
CREATE TABLE Items (id TEXT, content TEXT, info TEXT);
INSERT INTO Items VALUES ('sword', 'Sword', 'Sharp'), ('bad', CAST(X'41FF42C3' AS TEXT), 'ok');
CREATE TABLE Quests (id TEXT, value INTEGER, content TEXT, info TEXT);
INSERT INTO Quests VALUES ('well', 0, 'Well, start', 'Info zero'), ('well', 1, 'Well, first', 'Info one'),
  ('well', 2, 'Well, second', 'Info two');
CREATE TABLE Messages (id TEXT, content TEXT, audio TEXT);
INSERT INTO Messages VALUES ('hello', 'Hello!', 'hello.ogg');
CREATE TABLE Names (id TEXT, content TEXT);
INSERT INTO Names VALUES ('elder', 'Maren');
CREATE TABLE Other (id TEXT, content TEXT);
INSERT INTO Other VALUES ('gate', 'The gate');
CREATE TABLE Skills (id TEXT, content TEXT, info TEXT);
INSERT INTO Skills VALUES ('strike', 'Strike', 'A blow');
)sql";

// Gives each test a newly built texts.db, opened in its own member, plus the global holder. The
// holder's database is not opened here, so a test that goes through g_TextDatabase must open it
// itself.
class TextDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    InitializeTextDatabase();
    MakeDatabase("texts.db", kFixture);
    // A fatal failure in SetUp keeps the test body from running, so no test works on a database
    // that did not open.
    ASSERT_TRUE(database.Open("TEXTS.DB"));  // through the path resolver
  }
  // Also runs after a test that has already shut the holder down, so a second shutdown has to be
  // harmless.
  void TearDown() override { ShutdownTextDatabase(); }

  // Expects a result of exactly one column. The count is asserted first because GetAt(0) needs an
  // entry to exist.
  static void ExpectSingleEntry(const DBRows& rows, const char* column, const char* value) {
    ASSERT_EQ(rows.GetCount(), 1);
    EXPECT_STREQ(rows.GetAt(0)->column.CStr(), column);
    EXPECT_EQ(Narrow(rows.GetAt(0)->value), value);
  }

  TextDatabase database;
};

TEST_F(TextDatabaseTest, RunQueryKeepsTheColumnsOfTheFirstRowOnly) {
  // Two rows match, and the descending order puts quit before newgame. The count of 2 below is the
  // number of columns, name and text, not of rows.
  EXPECT_EQ(database.RunQuery("SELECT name, content AS text FROM Gui WHERE id = 'startMenu' ORDER BY name DESC"), 1);
  const DBRows& rows = database.GetRows();
  ASSERT_EQ(rows.GetCount(), 2);
  EXPECT_STREQ(rows.GetAt(0)->column.CStr(), "name");
  EXPECT_EQ(Narrow(rows.GetAt(0)->value), "quit");
  EXPECT_STREQ(rows.GetAt(1)->column.CStr(), "text");
  EXPECT_EQ(Narrow(rows.GetAt(1)->value), "Quit");
  // The same statement again (kept prepared, its last run stopped after one row) starts from
  // its first row, and so after the connection is opened anew.
  for (int run = 0; run < 2; ++run) {
    if (run == 1) {
      // Reopening the same path drops the old connection, so a statement prepared on it must not
      // be used again.
      ASSERT_TRUE(database.Open(database.GetPath()));
    }
    EXPECT_EQ(database.RunQuery("SELECT name, content AS text FROM Gui WHERE id = 'startMenu' ORDER BY name DESC"), 1);
    ASSERT_EQ(database.GetRows().GetCount(), 2);
    EXPECT_EQ(Narrow(database.GetRows().GetAt(0)->value), "quit");
  }

  // Sorting by name puts the row named empty before the one named null, so the first row holds the
  // empty text.
  EXPECT_EQ(database.RunQuery("SELECT content, name FROM Gui WHERE id = 'hud' ORDER BY name"), 1);
  ASSERT_EQ(database.GetRows().GetCount(), 2);
  EXPECT_TRUE(database.GetRows().GetAt(0)->value.IsEmpty());  // the empty text

  EXPECT_EQ(database.RunQuery("SELECT content FROM Gui WHERE name = 'null'"), 1);
  EXPECT_TRUE(database.GetRows().GetAt(0)->value.IsEmpty());  // NULL

  // The fixture builds this value with char(252), which SQLite stores as the character U+00FC, so
  // the test does not depend on the encoding of the source.
  EXPECT_EQ(database.RunQuery("SELECT content FROM Gui WHERE id = 'umlaut'"), 1);
  EXPECT_EQ(database.GetRows().GetAt(0)->value, wString(u"Gr\u00FCn"));
}

// A missing row gives -1 and its own message, while a statement that cannot be run gives 0 and the
// bare "DBError". The last case shows that a comment after the semicolon does not count as a
// second statement.
TEST_F(TextDatabaseTest, FailuresBecomeErrorEntries) {
  struct Case {
    const char* statement;
    int result;
    const char* value;
  } cases[] = {
      {"SELECT content FROM Gui WHERE id = 'none'", -1, "DBError: entry not found"},
      {"SELECT content FROM NoSuchTable", 0, "DBError"},
      {"SELECT nosuchcolumn FROM Gui", 0, "DBError"},
      {"this is not SQL", 0, "DBError"},
      {"SELECT content FROM Gui WHERE id = ?", 0, "DBError"},       // a placeholder without argument
      {"SELECT 1; DELETE FROM Gui", 0, "DBError"},                   // one statement only
      {"DELETE FROM Gui", 0, "DBError"},                             // the database is read-only
      {"SELECT content FROM Gui WHERE id = 'logmsg'; -- done", 1, "Picked up"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(database.RunQuery(c.statement), c.result) << c.statement;
    ExpectSingleEntry(database.GetRows(), c.result == 1 ? "content" : "string", c.value);
  }
  // The fixture puts eight rows into Gui, so both DELETE attempts left the table whole. The
  // integer count arrives as text, like any other value.
  EXPECT_EQ(database.RunQuery("SELECT count(*) AS n FROM Gui"), 1);
  EXPECT_EQ(Narrow(database.GetRows().GetAt(0)->value), "8");  // nothing was deleted

  database.Close();
  EXPECT_FALSE(database.IsOpen());
  EXPECT_EQ(database.RunQuery("SELECT 1"), 0);
  ExpectSingleEntry(database.GetRows(), "string", "DBError");
}

TEST_F(TextDatabaseTest, AMissingDatabaseFailsToOpenAndIsNotCreated) {
  TextDatabase missing;
  // SQLite creates a missing file when opened with its default flags, so the test also checks that
  // neither the file nor the folder has appeared.
  EXPECT_FALSE(missing.Open("lang\\xx\\localisation.db"));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_FALSE(std::filesystem::exists("lang"));
  EXPECT_FALSE(missing.Open("nothere.db"));
  EXPECT_FALSE(std::filesystem::exists("nothere.db"));
  DBRows rows;
  // A database that never opened still fills the caller's rows with the error entry.
  EXPECT_EQ(QueryTextDatabase("DB:a", missing, rows, "SELECT content FROM Gui WHERE id = ?"), 0);
  ExpectSingleEntry(rows, "string", "DBError");

  // Opening again closes the open connection first.
  EXPECT_TRUE(database.IsOpen());
  // The old connection is closed before the new path is tried, so a failed Open leaves the object
  // closed and not on its former database.
  EXPECT_FALSE(database.Open("nothere.db"));
  EXPECT_FALSE(database.IsOpen());
}

TEST_F(TextDatabaseTest, ABrokenDatabaseIsNamedWithSQLitesReason) {
  // Not a database at all: refused when opened.
  WriteWholeFile("random.db", std::string(600, '\x5A') + "\x82\x01 no header");
  TextDatabase broken;
  EXPECT_FALSE(broken.Open("random.db"));
  EXPECT_STREQ(broken.GetPath(), "random.db");
  EXPECT_STREQ(broken.GetFailureReason(), "file is not a database");
  EXPECT_FALSE(broken.Open("nothere.db"));
  EXPECT_STREQ(broken.GetFailureReason(), "unable to open database file");
  // Cut short: its table list no longer reads.
  std::string whole = ReadWholeFile("texts.db");
  // Makes sure that the cut below really removes something.
  ASSERT_GT(whole.size(), 8192u);
  // The first 8192 bytes keep the file header, so SQLite still takes the file for a database and
  // fails for a different reason than with random.db.
  WriteWholeFile("cut.db", whole.substr(0, 4096 * 2));
  EXPECT_FALSE(broken.Open("cut.db"));
  EXPECT_STREQ(broken.GetFailureReason(), "database disk image is malformed");

  // Readable but without the tables or columns asked for: each failing query names the
  // database and the reason, once per reason.
  WriteWholeFile("empty.db", "");
  MakeDatabase("columns.db", "CREATE TABLE Gui (id TEXT, content TEXT);");
  struct Case {
    const char* file;
    const char* statement;
    const char* reason;
  } cases[] = {
      {"empty.db", "SELECT content FROM Gui WHERE id = ? AND name = ?", "no such table: Gui"},
      {"columns.db", "SELECT content FROM Gui WHERE id = ? AND name = ?", "no such column: name"},
      {"columns.db", "SELECT content, info FROM Quests WHERE id = ? AND value = ?", "no such table: Quests"},
  };
  // The values fill the placeholders in order, id first. They play no part in the outcome, since
  // the missing table or column already stops the statement.
  String arguments[2] = {String("well"), String("1")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(broken.Open(c.file));
    // Empties the log for each case, so the search below cannot find a line from the case before.
    ResetLog();
    EXPECT_EQ(broken.RunQuery(c.statement, arguments, 2), 0);
    ExpectSingleEntry(broken.GetRows(), "string", "DBError");
    EXPECT_STREQ(broken.GetFailureReason(), c.reason);
    // The same failure a second time must return 0 again but add no second line to the log.
    EXPECT_EQ(broken.RunQuery(c.statement, arguments, 2), 0);
    const std::string line = std::string("Warning:TextDatabase: Query failed in database '") + c.file + "' (" +
                             c.reason + "): " + c.statement;
    const std::string log = ReadWholeFile("logfile.txt");
    // This check has to come first: without any match, find and rfind would both give npos and the
    // comparison below would pass.
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
  }
  // A success clears the reason.
  ASSERT_TRUE(broken.Open("columns.db"));
  // The table exists but holds no rows. That gives -1, which is not a failure, so no reason is
  // kept.
  EXPECT_EQ(broken.RunQuery("SELECT id FROM Gui"), -1);
  EXPECT_STREQ(broken.GetFailureReason(), "");
}

TEST_F(TextDatabaseTest, ArgumentsReachTheStatementAsBoundParameters) {
  // The first field goes to id and the second to name. Bound values are compared as plain text and
  // never parsed as SQL, so a quote or "OR" in a field can only fail to match.
  const char* statement = "SELECT content FROM Gui WHERE id = ? AND name = ?";
  struct Case {
    const char* arguments;
    int result;
    const char* value;
  } cases[] = {
      {"DB:startMenu,quit", 1, "Quit"},
      {"startMenu,newgame", 1, "New game"},
      {"DBx:logmsg,pickedup", 1, "Picked up"},      // "DB", any character, ":"
      {"DB:it's,100%", 1, "quoted"},                // quotes and "%" arrive intact
      {"DB:%s%n,x", 1, "percent"},
      {"DB:startMenu,quit,extra,fields", 1, "Quit"},  // extra fields are dropped
      {"DB:startMenu", -1, "DBError: entry not found"},  // a missing field is empty
      {"DB:x' OR '1'='1,y' OR '1'='1", -1, "DBError: entry not found"},
      {"DB:startMenu,quit' --", -1, "DBError: entry not found"},
  };
  for (const Case& c : cases) {
    DBRows rows;
    EXPECT_EQ(QueryTextDatabase(c.arguments, database, rows, statement), c.result) << c.arguments;
    ExpectSingleEntry(rows, c.result == 1 ? "content" : "string", c.value);
  }
  DBRows rows;
  // An empty argument text is fine for a statement without placeholders.
  EXPECT_EQ(QueryTextDatabase("", database, rows, "SELECT content FROM Gui WHERE id = 'logmsg'"), 1);
  ExpectSingleEntry(rows, "content", "Picked up");
  // Six fields are the most that get bound. The seventh placeholder stays without a value, and the
  // query fails instead of treating it as empty.
  EXPECT_EQ(QueryTextDatabase("a,b,c,d,e,f,g", database, rows,
                              "SELECT ? || ? || ? || ? || ? || ? || ? AS v"), 0);  // more than six
  ExpectSingleEntry(rows, "string", "DBError");
  // With six placeholders the seventh field, g, is dropped and the rest join to "abcdef".
  EXPECT_EQ(QueryTextDatabase("a,b,c,d,e,f,g", database, rows, "SELECT ? || ? || ? || ? || ? || ? AS v"), 1);
  ExpectSingleEntry(rows, "v", "abcdef");
  // The argument holds the single code page byte FC, while the database holds U+00FC. The row is
  // found only if the argument is converted before it is bound.
  EXPECT_EQ(QueryTextDatabase("Gr\xFCn", database, rows, "SELECT content FROM Gui WHERE id = 'umlaut' AND content = ?"), 1);
}

// The prefix is removed only when it is complete, so "DB" alone is an ordinary field. Empty fields
// keep their place: ",,x" gives two empty texts and then x.
TEST(SplitDatabaseArgumentsTest, SplitsAtCommasAfterThePrefix) {
  struct Case {
    const char* text;
    int count;
    const char* expected[3];
  } cases[] = {
      {"DB:a,b", 2, {"a", "b", ""}},
      {"DB?:a,b", 2, {"a", "b", ""}},
      {"a,b,c", 2, {"a", "b", ""}},
      {"a", 3, {"a", "", ""}},
      {",,x", 3, {"", "", "x"}},
      {"DB", 1, {"DB", "", ""}},
      {"db:a", 1, {"db:a", "", ""}},  // the prefix is matched with case
  };
  for (const Case& c : cases) {
    // The old values show that fields missing from the text are overwritten with empty ones and
    // not left as they were.
    String arguments[3] = {"old", "old", "old"};
    SplitDatabaseArguments(c.text, arguments, c.count);
    for (int i = 0; i < c.count; ++i) EXPECT_STREQ(arguments[i].CStr(), c.expected[i]) << c.text << " " << i;
  }
}

TEST_F(TextDatabaseTest, AValueThatIsNotUtf8IsReportedAndKept) {
  EXPECT_EQ(database.RunQuery("SELECT content, info FROM Items WHERE id = 'bad'"), 1);
  const DBRows& rows = database.GetRows();
  ASSERT_EQ(rows.GetCount(), 2);
  // The stored bytes are 41 FF 42 C3. FF cannot occur in UTF-8 and C3 lacks its second byte, so
  // each becomes U+FFFD while A and B survive. The query still returns 1.
  EXPECT_EQ(rows.GetAt(0)->value, wString(u"A\uFFFDB\uFFFD"));
  EXPECT_EQ(Narrow(rows.GetAt(1)->value), "ok");
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Warning:TextDatabase: Could not convert string"), std::string::npos);
}

// An ill-formed sequence does not stop the conversion: U+FFFD takes its place, the rest is still
// converted and the result is false. A cut-off but valid prefix such as E2 82 gives one
// replacement, while in ED A0 80 each byte gives its own.
TEST(Utf8Test, ConvertsAndReplacesIllFormedSequences) {
  struct Case {
    const char* utf8;
    const char16_t* utf16;
    bool valid;
  } cases[] = {
      {"", u"", true},
      {"plain", u"plain", true},
      {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC", true},
      {"\xF0\x9F\x98\x80", u"\U0001F600", true},  // a surrogate pair
      {"a\x80z", u"a\uFFFDz", false},              // lone continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD", false},         // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},  // encoded surrogate
      {"\xE2\x82", u"\uFFFD", false},               // cut off: one replacement for the prefix
      {"\xE2\x82x", u"\uFFFDx", false},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},  // above U+10FFFF
      {"\xFF", u"\uFFFD", false},
  };
  for (const Case& c : cases) {
    // The old content shows that the output is replaced, not appended to, even for empty input.
    wString out(u"stale");
    EXPECT_EQ(Utf8ToWide(c.utf8, out), c.valid) << c.utf8;
    EXPECT_EQ(out, wString(c.utf16)) << c.utf8;
    // Only valid input can make the round trip, because a replacement character no longer tells
    // which bytes it stood for.
    if (c.valid) {
      EXPECT_EQ(WideToUtf8(out.CStr()), c.utf8);
    }
  }
  // The other direction replaces too: a lone D800 becomes EF BF BD, the UTF-8 form of U+FFFD.
  EXPECT_EQ(WideToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");  // unpaired surrogate
}

TEST_F(TextDatabaseTest, GetDatabaseStringPassesPlainTextsThrough) {
  DBRows rows;
  // Without the prefix no query runs and the text stays whole, comma included. The 0 here means
  // plain text, although a failed query returns 0 as well, so the return value alone does not tell
  // them apart.
  EXPECT_EQ(GetDatabaseString(database, "Plain text, no prefix", "SELECT content FROM Names WHERE id = ?", rows), 0);
  ExpectSingleEntry(rows, "string", "Plain text, no prefix");
  // Had the statement been run, the entry would hold "1".
  EXPECT_EQ(GetDatabaseString(database, "Gr\xFCn", "SELECT 1", rows), 0);
  EXPECT_EQ(rows.GetAt(0)->value, wString(u"Gr\u00FCn"));  // widened with the code page
  EXPECT_EQ(GetDatabaseString(database, "DB:elder", "SELECT content FROM Names WHERE id = ?", rows), 1);
  ExpectSingleEntry(rows, "content", "Maren");
  EXPECT_EQ(GetDatabaseString(database, "DB:nobody", "SELECT content FROM Names WHERE id = ?", rows), -1);
}

TEST_F(TextDatabaseTest, GetDatabaseTextReplacesTags) {
  // GetDatabaseText takes no database argument and reads from the global holder, not from the
  // fixture's member.
  ASSERT_TRUE(g_TextDatabase->Open("texts.db"));
  EXPECT_TRUE(IsTextDatabaseOpen());
  // A text that starts with DB_ is one tag as a whole, and everything after the colon is its key.
  // Elsewhere a tag must follow a single or double quote, and both quotes vanish with it. For
  // example, 'DB_QstInf:well,1' looks up id well with value 1 in Quests and is replaced by its
  // info, "Info one".
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"DB_Gu", "DB_Gu"},  // five characters or fewer: unchanged
      {"", ""},
      {"DB_GuiCon:logmsg", "Picked up"},
      {"DB_guicon:logmsg", "Picked up"},  // the tag name without regard to case
      {"DB_GuiCon:logmsg and more", "DBError: entry not found"},  // the whole rest is the key
      {"Say 'DB_MsgCon:hello' now", "Say Hello! now"},
      {"\"DB_NamCon:elder\" and 'DB_ItmCon:sword'.", "Maren and Sword."},
      {"x 'DB_MsgAud:hello'", "x hello.ogg"},
      {"x 'DB_OthCon:gate'", "x The gate"},
      {"x 'DB_SklCon:strike' 'DB_SklInf:strike'", "x Strike A blow"},
      {"q 'DB_QstCon:well,2' 'DB_QstInf:well,1'", "q Well, second Info one"},
      {"q 'DB_QstCon:well'", "q DBError: entry not found"},  // no value: not the row of value 0
      {"q 'DB_QstCon:well,x'", "q DBError: entry not found"},
      {"x 'DB_Unknown:gate' y", "x DBError y"},
      {"x 'DB_GuiCon:nothere' y", "x DBError: entry not found y"},
      {"x 'DB_GuiCon:logmsg", "x 'DB_GuiCon:logmsg"},  // no closing quote: the rest as it is
      {"a 'DB_GuiCon:logmsg' b 'DB_GuiCon:'", "a Picked up b 'DB_GuiCon:'"},  // an empty key ends it
      {"no tag DB_GuiCon:logmsg here", "no tag DB_GuiCon:logmsg here"},  // not after a quote
      {"x 'DB_GuiCon' y", "x 'DB_GuiCon' y"},  // no ':'
  };
  for (const Case& c : cases) EXPECT_EQ(Narrow(GetDatabaseText(c.text)), c.expected) << c.text;

  g_TextDatabase->Close();
  EXPECT_FALSE(IsTextDatabaseOpen());
  // Without an open database a tag becomes "DBError", while the text around a quoted tag stays as
  // it was.
  EXPECT_EQ(Narrow(GetDatabaseText("DB_GuiCon:logmsg")), "DBError");
  EXPECT_EQ(Narrow(GetDatabaseText("x 'DB_GuiCon:logmsg' y")), "x DBError y");
  ShutdownTextDatabase();  // no holder at all: the same
  EXPECT_FALSE(IsTextDatabaseOpen());
  EXPECT_EQ(Narrow(GetDatabaseText("x 'DB_GuiCon:logmsg' y")), "x DBError y");
}

// The callback has the form that sqlite3_exec expects, where a result other than 0 would stop the
// query. A row without columns is not counted.
TEST(RowCallbacksTest, CountRowsCountsRowsWithValues) {
  char value[] = "v";
  char name[] = "c";
  char* values[] = {value};
  char* names[] = {name};
  // The count is a global that the callback adds to, so it must be reset before each use.
  g_DatabaseRowCount = 0;
  EXPECT_EQ(CountRowsCallback(nullptr, 1, values, names), 0);
  EXPECT_EQ(CountRowsCallback(nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(g_DatabaseRowCount, 1);
}

// Uses no fixture, so the holder must be absent until InitializeGlobals creates it.
// ShutdownGlobals has to remove it while its database is still open.
TEST(TextDatabaseHolderTest, TheGlobalsBuildTheHolderAndCloseItAtTheEnd) {
  EXPECT_EQ(g_TextDatabase, nullptr);
  EXPECT_FALSE(IsTextDatabaseOpen());
  InitializeGlobals();
  ASSERT_NE(g_TextDatabase, nullptr);
  ASSERT_TRUE(g_TextDatabase->Open(BRASK_BUILD_DATA_DIR "/lang/en/localisation.db"));
  EXPECT_TRUE(IsTextDatabaseOpen());
  ShutdownGlobals();
  EXPECT_EQ(g_TextDatabase, nullptr);
  EXPECT_FALSE(IsTextDatabaseOpen());
}

// The demo game's database has every table and column the game reads.
TEST(LocalisationDatabaseTest, DemoDatabaseHasTheTablesTheGameReads) {
  TextDatabase demo;
  ASSERT_TRUE(demo.Open(BRASK_BUILD_DATA_DIR "/lang/en/localisation.db"));
  const char* statements[] = {
      "SELECT id, name, content FROM Gui",
      "SELECT id, content, info FROM Items",
      "SELECT id, content FROM ItemType",
      "SELECT id, content, audio FROM Messages",
      "SELECT id, content FROM Names",
      "SELECT id, content FROM other",
      "SELECT id, value, content, info FROM Quests",
      "SELECT id, content, info FROM Skills",
      "SELECT id, PreString, PostString FROM SkillsSpecific",
      "SELECT id, caption, content FROM books",
      "SELECT id, speaker, text FROM Dialogues",
      "SELECT id, value, speaker, content FROM Subtitles",
      "SELECT id, content FROM level",
  };
  // A result of 1 needs a row as well as the columns, so an empty table would fail here with -1.
  // SQLite matches table names without regard to case.
  for (const char* statement : statements) EXPECT_EQ(demo.RunQuery(statement), 1) << statement;
  DBRows rows;
  // The prefix is optional, so the bare fields logmsg and pickedup reach id and name.
  EXPECT_EQ(QueryTextDatabase("logmsg,pickedup", demo, rows, "SELECT content FROM Gui WHERE id = ? AND name = ?"), 1);
  ASSERT_EQ(rows.GetCount(), 1);
  EXPECT_EQ(Narrow(rows.GetAt(0)->value), "Picked up");
}

}  // namespace
