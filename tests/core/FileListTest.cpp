/*
 * Checks the list of file names: parsing it from text, finding names without regard to case or
 * slash, and writing each added name to a record file. It also covers the global list of accessed
 * files, which has to be built before it can record and published before NoteFileAccess adds to
 * it. Expected errors are compared as the text ErrorOf returns.
 */
#include "core/FileList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "TestSupport.h"
#include "core/Globals.h"

namespace {

// Copies the names out in list order, so that one comparison covers count, order and spelling.
std::vector<std::string> Names(const FileList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.GetCount(); ++i) names.push_back(list.GetAt(i)->name.CStr());
  return names;
}

}  // namespace

// Semicolons part the names, blanks around them are dropped and empty parts skipped. Quotes are
// optional, and one still open at the end of the text is accepted. The last case leaves one name,
// as duplicates are off unless allowed. The "\xE9" stands in a literal of its own because the "a"
// after it would be read as a further hex digit.
TEST(FileListTest, ParseSplitsListsIntoNames) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"a.ini;b.ini", {"a.ini", "b.ini"}},
      {"a.ini ; b.ini", {"a.ini", "b.ini"}},
      {"a.ini\t;\tb.ini  ", {"a.ini", "b.ini"}},
      {"a.ini;;b.ini;", {"a.ini", "b.ini"}},
      {"'a.ini';'b.ini'", {"a.ini", "b.ini"}},
      {"'a.ini", {"a.ini"}},
      {"  \t", {}},
      {"''", {}},
      {"cfg/items.cfg", {"cfg\\items.cfg"}},
      // Bytes from 128 up count as blanks outside a name.
      {"\xE9" "a.ini", {"a.ini"}},
      {"a.ini;A.INI", {"a.ini"}},
  };
  for (const Case& c : cases) {
    FileList list;
    list.Parse(c.text);
    EXPECT_EQ(Names(list), c.names) << c.text;
  }
}

// Names completed before the error stay in the list, as "x.ini" does. The number in a message is
// the character code as a signed char: byte 0xC8 is 200 and appears as 200 - 256 = -56. The same
// kind of byte that is a blank between names is an error inside one.
TEST(FileListTest, ParseStopsAtTheFirstBadCharacter) {
  struct Case {
    const char* text;
    const char* message;
    std::vector<std::string> namesBefore;
  } cases[] = {
      {"'a;b'", "Unclosed bracket in file list", {}},
      {"x.ini;a b.ini", "Invalid character in file list: 32", {"x.ini"}},
      {"'a b'", "Invalid character in file list: 32", {}},
      {"'a ';b", "Invalid character in file list: 32", {}},
      {"a-b.ini", "Invalid character in file list: 45", {}},
      {"ab'c", "Invalid bracket in file list", {}},
      {"a\xC8", "Invalid character in file list: -56", {}},
      {"a\x7F", "Invalid character in file list: 127", {}},
      {"-a", "Invalid character in file list: 45", {}},
  };
  for (const Case& c : cases) {
    FileList list;
    EXPECT_EQ(ErrorOf([&] { list.Parse(c.text); }), c.message) << c.text;
    EXPECT_EQ(Names(list), c.namesBefore) << c.text;
  }
}

// The source is appended in parentheses, so a user can tell which setting holds the bad list. An
// empty source gives the same message as none.
TEST(FileListTest, ParseErrorsNameTheListsSourceWhenGiven) {
  const char* source = "key 'SlideShowAtExit' in file 'cfg\\game.cfg'";
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"a.png,b.png", "Invalid character in file list: 44 (key 'SlideShowAtExit' in file 'cfg\\game.cfg')"},
      {"ab'c", "Invalid bracket in file list (key 'SlideShowAtExit' in file 'cfg\\game.cfg')"},
      {"'a;b'", "Unclosed bracket in file list (key 'SlideShowAtExit' in file 'cfg\\game.cfg')"},
  };
  for (const Case& c : cases) {
    FileList list;
    EXPECT_EQ(ErrorOf([&] { list.Parse(c.text, source); }), c.message) << c.text;
  }
  FileList list;
  EXPECT_EQ(ErrorOf([&] { list.Parse("a,b", ""); }), "Invalid character in file list: 44");
}

TEST(FileListTest, NamesAreStoredWithBackslashesAndFoundWithoutCase) {
  FileList list;
  int index = list.Add("levels/one/Level.cfg");
  EXPECT_STREQ(list.GetName(index), "levels\\one\\Level.cfg");
  // Find treats both slashes and both cases alike, while the stored name keeps the case it was
  // added with.
  EXPECT_EQ(list.Find("LEVELS/ONE/LEVEL.CFG"), index);
  EXPECT_EQ(list.Find("levels\\one\\level.cfg"), index);
  EXPECT_EQ(list.Find("levels\\two\\level.cfg"), -1);
  // An element added by name alone has -1 as its data.
  EXPECT_EQ(list.GetAt(0)->data, -1);
}

TEST(FileListTest, InsertKeepsEachNameOnceInTheRecordFile) {
  FileList list;
  list.SetRecordFile(wString("filelist.txt"));
  int first = list.Insert("cfg\\game.cfg");
  // A known name returns the index of its element and adds no line to the record file.
  EXPECT_EQ(list.Insert("CFG/GAME.CFG"), first);
  list.Insert("cfg\\items.cfg");
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(ReadWholeFile("filelist.txt"), "cfg\\game.cfg\ncfg\\items.cfg\n");

  // From here on Insert adds a name even if it is known, and records it again.
  list.SetAllowDuplicates(true);
  int second = list.Insert("cfg\\game.cfg");
  EXPECT_NE(second, first);
  // The index now names the newer element.
  EXPECT_EQ(list.Find("cfg\\game.cfg"), second);
  EXPECT_EQ(ReadWholeFile("filelist.txt"), "cfg\\game.cfg\ncfg\\items.cfg\ncfg\\game.cfg\n");
}

TEST(FileListTest, RecordFilePathIsOpenedAsUtf8) {
  FileList list;
  // U+00FC becomes the bytes C3 BC and U+20AC the bytes E2 82 AC, which is the file name the test
  // reads back.
  const char16_t path[] = u"liste-\u00FC\u20AC.txt";
  list.SetRecordFile(wString(path));
  list.Add("a.ini");
  EXPECT_EQ(ReadWholeFile("liste-\xC3\xBC\xE2\x82\xAC.txt"), "a.ini\n");
}

TEST(FileListTest, UnopenableRecordFileIsSkipped) {
  // A directory of that name makes opening the record file fail. The name must still reach the
  // list and its index.
  std::filesystem::create_directory("record-dir");
  FileList list;
  list.SetRecordFile(wString("record-dir"));
  EXPECT_EQ(list.Add("a.ini"), 0);
  EXPECT_EQ(list.Find("a.ini"), 0);
}

TEST(FileListTest, LongNamesAndLongListsParse) {
  // The two long names differ only in the final "y", so any cut or comparison of just their
  // beginnings would merge them. With the 100 short names that makes 102, and "f99.ini" has index
  // 2 + 99 = 101.
  std::string name(100000, 'x');
  std::string text = name + ";" + name + "y";
  for (int i = 0; i < 100; ++i) text += ";f" + std::to_string(i) + ".ini";
  FileList list;
  list.Parse(text.c_str());
  ASSERT_EQ(list.GetCount(), 102);
  EXPECT_EQ(list.GetAt(0)->name.GetLength(), 100000);
  EXPECT_EQ(list.Find("F99.INI"), 101);
}

TEST(FileListTest, AssignmentCopiesElementsIndexAndSettings) {
  FileList source;
  source.SetAllowDuplicates(true);
  source.SetRecordFile(wString("copy.txt"));
  source.Parse("a.ini;b.ini");
  FileList copy;
  copy = source;
  // Clearing the source first shows that the copy has elements and an index of its own.
  source.Clear();
  EXPECT_EQ(Names(copy), (std::vector<std::string>{"a.ini", "b.ini"}));
  EXPECT_EQ(copy.Find("B.INI"), 1);
  EXPECT_TRUE(copy.GetAllowDuplicates());
  EXPECT_TRUE(copy.GetRecordFile() == wString("copy.txt"));
  EXPECT_EQ(source.Find("a.ini"), -1);
}

TEST(FileListTest, FileAccessListRecordsOnlyWhilePublished) {
  RecordFileAccess("early.cfg");  // not built yet: nothing to record into
  InitializeFileAccessList();
  ASSERT_NE(g_FileAccessList, nullptr);
  // The list exists but is not published, so NoteFileAccess leaves it alone.
  NoteFileAccess("cfg\\before.cfg");
  EXPECT_EQ(g_FileAccessList->GetCount(), 0);
  PublishFileAccessList(true);
  NoteFileAccess("cfg\\game.cfg");
  NoteFileAccess("cfg/GAME.cfg");
  PublishFileAccessList(false);
  EXPECT_EQ(Names(*g_FileAccessList), (std::vector<std::string>{"cfg\\game.cfg"}));
  // RecordFileAccess needs the list to exist but not to be published, so the count rises to 2.
  RecordFileAccess("x.cfg");
  EXPECT_EQ(g_FileAccessList->GetCount(), 2);
  // Published once more, to show that the shutdown withdraws the list as well as deleting it. The
  // late call below then has no list to write to and must do nothing.
  PublishFileAccessList(true);
  ShutdownFileAccessList();
  EXPECT_EQ(g_FileAccessList, nullptr);
  EXPECT_FALSE(IsFileAccessListPublished());
  NoteFileAccess("late.cfg");
}

// InitializeGlobals builds the list without publishing it, so recording through NoteFileAccess
// needs a separate call to start.
TEST(FileListTest, FileAccessListLivesWithTheGlobals) {
  InitializeGlobals();
  ASSERT_NE(g_FileAccessList, nullptr);
  EXPECT_FALSE(IsFileAccessListPublished());
  ShutdownGlobals();
  EXPECT_EQ(g_FileAccessList, nullptr);
}
