/*
 * Checks a reader that holds a text together with a table of line starts and lengths. Tests fill
 * it from memory through LoadText or from small files in the working directory, then compare
 * return codes, error texts and the table that LinesOf collects. Order matters in the change
 * tests, because HasChanged answers relative to the last load or save. The final tests cover the
 * file access list, the named value map and number parsing.
 */
#include "core/TextFileReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ReaderTestSupport.h"
#include "TestSupport.h"
#include "core/FileList.h"
#include "core/NamedValueMap.h"

namespace {

using Lines = std::vector<std::pair<int, int>>;  // start, length

Lines LinesOf(const TextFileReader& reader) {
  Lines lines;
  for (int i = 0; i < reader.GetLineCount(); ++i) lines.push_back({reader.GetLineStart(i), reader.GetLineLength(i)});
  return lines;
}

// Loading from memory also replaces the reader's file name, so a test that needs a file must call
// SetFileName afterwards. ASSERT_EQ returns only from this helper: after a failed load the calling
// test still runs on.
void LoadText(TextFileReader& reader, const std::string& text) {
  ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.data()), 0) << reader.GetErrorText();
}

void SetFileTime(const std::string& path, int secondsFromNow) {
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                             std::chrono::seconds(secondsFromNow));
}

}  // namespace

// In these cases a text has one line more than it has breaks: "" is one empty line and "a\n" is
// two. Starts are byte offsets, so in "a\r\nb" the b is at 3, after a, CR and LF.
TEST(TextFileReaderTest, LineTableTreatsCrLfAndCrLfAsOneBreak) {
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"a\r\nb", {{0, 1}, {3, 1}}},
      {"a\rb", {{0, 1}, {2, 1}}},
      {"a\nb", {{0, 1}, {2, 1}}},
      {"a\n\nb", {{0, 1}, {2, 0}, {3, 1}}},
      {"a\n", {{0, 1}, {2, 0}}},
      {"", {{0, 0}}},
      {"\n", {{0, 0}, {1, 0}}},
      // An empty line of a CR LF pair starts at its LF.
      {"a\r\n\r\nb", {{0, 1}, {4, 0}, {5, 1}}},
      // Control characters other than tab at the start of a line belong to no line.
      {"a\n\x01\x02" "bc", {{0, 1}, {4, 2}}},
      {"a\n\tb", {{0, 1}, {2, 2}}},
      {"a\n\x01", {{0, 1}, {3, 0}}},
      {"\x01" "a", {{0, 2}}},
      // Bytes from 128 up start a line.
      {"a\n\xC3\xA4", {{0, 1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    TextFileReader reader;
    LoadText(reader, c.text);
    EXPECT_EQ(LinesOf(reader), c.lines) << testing::PrintToString(c.text);
  }
}

TEST(TextFileReaderTest, LongLinesAndHugeLineCounts) {
  std::string line(65536, 'x');
  TextFileReader reader;
  std::string broken = line + "\nb";
  // The limit strikes a line closed by a break: 65536 characters and a line feed give code 4 and
  // leave the reader without lines.
  EXPECT_EQ(reader.LoadFromMemory(int(broken.size()), broken.data()), 4);
  EXPECT_STREQ(reader.GetErrorText(), "Line too long in file *memory*");
  EXPECT_FALSE(reader.IsLoaded());
  EXPECT_EQ(reader.GetLineCount(), 0);

  // The same 65536 characters pass as the last line, where no break follows.
  std::string last = "a\n" + line;
  EXPECT_EQ(reader.LoadFromMemory(int(last.size()), last.data()), 0);
  EXPECT_EQ(reader.GetLineLength(1), 65536);

  // 8388480 line feeds make 8388481 lines, one too many, which gives code 3; with one feed dropped
  // the count is exactly 8388480.
  std::string many(8388480, '\n');
  EXPECT_EQ(reader.LoadFromMemory(int(many.size()), many.data()), 3);
  EXPECT_STREQ(reader.GetErrorText(), "File *memory* too big");
  many.pop_back();
  EXPECT_EQ(reader.LoadFromMemory(int(many.size()), many.data()), 0);
  EXPECT_EQ(reader.GetLineCount(), 8388480);
}

TEST(TextFileReaderTest, GetLineCopiesOrExplains) {
  TextFileReader reader;
  // These lines sit around GetLine's limit: 65534 characters can still be handed out, 65535
  // cannot, although the table holds both. The error texts number lines from 0, like the index.
  std::string text = "first\n" + std::string(65535, 'y') + "\n" + std::string(65534, 'z');
  LoadText(reader, text);
  EXPECT_STREQ(reader.GetLine(0), "first");
  EXPECT_EQ(reader.GetLine(1), nullptr);
  EXPECT_STREQ(reader.GetErrorText(), "Line #1 is too long:65535");
  ASSERT_NE(reader.GetLine(2), nullptr);
  EXPECT_EQ(std::string(reader.GetLine(2)).size(), 65534u);
  EXPECT_EQ(reader.GetLine(3), nullptr);
  EXPECT_STREQ(reader.GetErrorText(), "Line #3 does not exist");
  EXPECT_EQ(reader.GetLine(-1), nullptr);
}

TEST(TextFileReaderTest, InsertLineKeepsTheLineTableRight) {
  TextFileReader reader;
  LoadText(reader, "a\r\nb");
  // An index of -1 appends. The new line starts at 6, after the four bytes already there and the
  // added CR LF.
  EXPECT_EQ(reader.InsertLine(-1, "end"), 0);
  EXPECT_EQ(std::string(reader.GetText(), size_t(reader.GetTextLength())), "a\r\nb\r\nend");
  EXPECT_EQ(reader.GetLineCount(), 3);
  EXPECT_EQ(reader.GetLineStart(2), 6);
  EXPECT_STREQ(reader.GetLine(2), "end");

  EXPECT_EQ(reader.InsertLine(0, "top"), 0);
  EXPECT_EQ(std::string(reader.GetText(), size_t(reader.GetTextLength())), "top\r\na\r\nb\r\nend");
  // "top" and its CR LF take five bytes, so the old starts 0, 3 and 6 become 5, 8 and 11.
  EXPECT_EQ(LinesOf(reader), (Lines{{0, 3}, {5, 1}, {8, 1}, {11, 3}}));
  EXPECT_EQ(reader.InsertLine(99, "tail"), 0);
  EXPECT_STREQ(reader.GetLine(4), "tail");
  // The kept table is the one the edited text cuts into.
  TextFileReader again;
  LoadText(again, std::string(reader.GetText(), size_t(reader.GetTextLength())));
  EXPECT_EQ(LinesOf(again), LinesOf(reader));

  // A reader without a line table gets one; the line follows the CR LF written before it.
  TextFileReader empty;
  empty.InsertLine(-1, "x");
  EXPECT_EQ(std::string(empty.GetText(), size_t(empty.GetTextLength())), "\r\nx");
  EXPECT_EQ(LinesOf(empty), (Lines{{0, 0}, {2, 1}}));
}

TEST(TextFileReaderTest, ReplaceInLineMovesLaterLines) {
  TextFileReader reader;
  LoadText(reader, "key=12\nnext=3");
  // Two characters give way to five, so the next line's start moves by three, from 7 to 10.
  EXPECT_EQ(reader.ReplaceInLine(0, 4, 2, "12345"), 0);
  EXPECT_STREQ(reader.GetLine(0), "key=12345");
  EXPECT_EQ(reader.GetLineStart(1), 10);
  EXPECT_STREQ(reader.GetLine(1), "next=3");
  // Code 1 means that the line does not exist, code 2 that the range leaves it: "next=3" has 6
  // characters, so 5 + 2 reaches past the end.
  EXPECT_EQ(reader.ReplaceInLine(2, 0, 0, "x"), 1);
  EXPECT_EQ(reader.ReplaceInLine(-1, 0, 0, "x"), 1);
  EXPECT_EQ(reader.ReplaceInLine(1, 5, 2, "x"), 2);
  EXPECT_EQ(reader.ReplaceInLine(1, -1, 1, "x"), 2);
  EXPECT_EQ(reader.ReplaceInLine(1, 5, 1, ""), 0);
  EXPECT_STREQ(reader.GetLine(1), "next=");
}

TEST(TextFileReaderTest, LoadTextAndAppend) {
  WriteWholeFile("one.txt", "a");
  WriteWholeFile("two.txt", "b\nc");
  TextFileReader reader;
  EXPECT_EQ(ErrorOf([&] { reader.Append("two.txt", true); }), "Can not append to empty file");

  reader.SetFileName("missing.txt");
  EXPECT_EQ(reader.LoadText(), 1);
  EXPECT_STREQ(reader.GetErrorText(), "Can not open file missing.txt, Code:2");

  reader.SetFileName("one.txt");
  ASSERT_EQ(reader.LoadText(), 0);
  ASSERT_EQ(reader.BuildLineTable(), 0);
  EXPECT_GT(reader.GetFileTime(), 0);
  // LoadText leaves setting the loaded flag to its caller.
  EXPECT_FALSE(reader.IsLoaded());

  LoadText(reader, "a");
  EXPECT_EQ(reader.Append("nothere.txt", true), 1);
  EXPECT_STREQ(reader.GetErrorText(), "Can not open file nothere.txt, Code:2");
  // A single CR parts the two texts, so their lines stay apart.
  EXPECT_EQ(reader.Append("two.txt", true), 0);
  EXPECT_EQ(std::string(reader.GetText(), size_t(reader.GetTextLength())), "a\rb\nc");
  EXPECT_EQ(LinesOf(reader), (Lines{{0, 1}, {2, 1}, {4, 1}}));
  // Without the rebuild flag the line table stays as it was.
  EXPECT_EQ(reader.Append("one.txt", false), 0);
  EXPECT_EQ(reader.GetLineCount(), 3);
  // The five bytes from before, a parting CR and the one byte of one.txt: the text has grown, the
  // table has not.
  EXPECT_EQ(reader.GetTextLength(), 7);
}

TEST(TextFileReaderTest, AppendReportsALineTableThatCannotBeBuilt) {
  // The closing line feed is needed to bring out code 4, since the length limit spares a last line
  // that no break ends.
  WriteWholeFile("long.txt", std::string(70000, 'x') + "\n");
  TextFileReader reader;
  LoadText(reader, "a");
  EXPECT_EQ(reader.Append("long.txt", true), 4);
  // The old table still describes the start of the text.
  EXPECT_EQ(LinesOf(reader), (Lines{{0, 1}}));
  EXPECT_STREQ(reader.GetLine(0), "a");
}

TEST(TextFileReaderTest, HasChangedFollowsTheFileAndTheConstants) {
  WriteWholeFile("watched.txt", "v=1");
  TextFileReader reader;
  EXPECT_TRUE(reader.HasChanged());
  reader.SetFileName("watched.txt");
  ASSERT_EQ(reader.LoadText(), 0);
  LoadText(reader, "v=1");  // sets loaded, but names the text *memory*
  reader.SetFileName("watched.txt");
  ASSERT_EQ(reader.LoadText(), 0);
  EXPECT_FALSE(reader.HasChanged());

  SetFileTime("watched.txt", 100);
  EXPECT_TRUE(reader.HasChanged());
  ASSERT_EQ(reader.LoadText(), 0);
  EXPECT_FALSE(reader.HasChanged());

  NamedValueMap constants;
  reader.SetConstants(&constants);
  EXPECT_FALSE(reader.HasChanged());
  // A changed constant counts like a changed file until the next LoadText, though the file itself
  // is untouched.
  constants.Set("Speed", 2);
  EXPECT_TRUE(reader.HasChanged());
  ASSERT_EQ(reader.LoadText(), 0);
  EXPECT_FALSE(reader.HasChanged());
  // Binding the map already bound changes nothing.
  constants.Set("Speed", 3);
  reader.SetConstants(&constants);
  EXPECT_TRUE(reader.HasChanged());
  // Unbinding takes the pending Speed change out of play, so the last check depends on the file
  // alone. It also matters because constants is destroyed before the reader.
  reader.SetConstants(nullptr);

  std::filesystem::remove("watched.txt");
  EXPECT_FALSE(reader.HasChanged());
}

TEST(TextFileReaderTest, SaveWritesTheTextAndRecordsItsTime) {
  TextFileReader reader;
  LoadText(reader, "a=1\r\nb=2");
  reader.InsertLine(-1, "c=3");
  ASSERT_EQ(reader.Save("saved.txt"), 0);
  EXPECT_EQ(ReadWholeFile("saved.txt"), "a=1\r\nb=2\r\nc=3");

  // Saving over a longer file leaves nothing of it behind; the own save is no change.
  WriteWholeFile("over.txt", std::string(1000, '#'));
  // With the old stamp in the past, HasChanged stays false below only if Save records the time of
  // the file it wrote.
  SetFileTime("over.txt", -100);
  reader.SetFileName("over.txt");
  ASSERT_EQ(reader.Save(), 0);
  EXPECT_EQ(ReadWholeFile("over.txt"), "a=1\r\nb=2\r\nc=3");
  EXPECT_FALSE(reader.HasChanged());

  EXPECT_EQ(reader.Save("no-such-folder/x.txt"), 1);
}

TEST(TextFileReaderTest, FreeReturnsToEmpty) {
  TextFileReader reader;
  LoadText(reader, "a\nb");
  // Leaves an error text behind, so that the check below can show Free clearing it. That check
  // comes before GetLine(0), whose failure may set a text again.
  reader.GetLine(9);
  reader.Free();
  EXPECT_FALSE(reader.IsLoaded());
  EXPECT_EQ(reader.GetLineCount(), 0);
  EXPECT_EQ(reader.GetTextLength(), 0);
  EXPECT_STREQ(reader.GetErrorText(), "No error");
  EXPECT_EQ(reader.GetLine(0), nullptr);
}

TEST(TextFileReaderTest, LoadedFilesGoIntoThePublishedAccessList) {
  WriteWholeFile("listed.txt", "x");
  InitializeFileAccessList();
  TextFileReader reader;
  reader.SetFileName("listed.txt");
  reader.LoadText();
  EXPECT_EQ(g_FileAccessList->GetCount(), 0);
  // As start-up does it when LogFileAccess is set.
  std::filesystem::remove("filelist.txt");
  g_FileAccessList->SetRecordFile(wString("filelist.txt"));
  g_FileAccessList->Insert("cfg\\game.cfg");
  PublishFileAccessList(true);
  // Two loads of one file give one entry, and a file that cannot be opened is listed as well.
  reader.LoadText();
  reader.LoadText();
  reader.SetFileName("missing-too.txt");
  reader.LoadText();
  ShutdownFileAccessList();
  EXPECT_EQ(ReadWholeFile("filelist.txt"), "cfg\\game.cfg\nlisted.txt\nmissing-too.txt\n");
}

TEST(TextFileReaderTest, NamedValueMapCountsEverySet) {
  NamedValueMap map;
  EXPECT_EQ(map.GetChangeCount(), 0);
  map.Set("Speed", 1.5);
  // Names match without regard to case, so this overwrites 1.5, yet it raises the change count to
  // 2.
  map.Set("SPEED", 2.5);
  EXPECT_EQ(map.GetChangeCount(), 2);
  double value = 0;
  EXPECT_TRUE(map.Lookup("speed", value));
  EXPECT_EQ(value, 2.5);
  EXPECT_FALSE(map.Lookup("Other", value));
  // Names the map cannot hold are simply not found.
  EXPECT_FALSE(map.Lookup("\xE9t\xE9", value));
  EXPECT_FALSE(map.Lookup("", value));
}

// Parsing stops at the first character that cannot continue the number: "1.5.5" gives 1.5 and
// "0x10" gives 0. An exponent without digits is dropped, so "1e+" is 1. Text that does not begin
// with a number gives 0, and overflow gives HUGE_VAL.
TEST(TextFileReaderTest, LeadingNumbers) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"12", 12},     {"-2.5", -2.5}, {"+3", 3},        {"1e3", 1000}, {"1E3", 1000}, {"1e", 1},
      {"1e+", 1},     {"2e-1", 0.2},  {".5", 0.5},      {"5.", 5},     {"-", 0},      {".", 0},
      {"e5", 0},      {"abc", 0},     {"7abc", 7},      {"0x10", 0},   {"inf", 0},    {"nan", 0},
      {"1.5.5", 1.5}, {"--1", 0},     {"1e400", HUGE_VAL},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextFileReaderBase::ParseLeadingNumber(c.text, int(std::strlen(c.text))), c.value) << c.text;
}
