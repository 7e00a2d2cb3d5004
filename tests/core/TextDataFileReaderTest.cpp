/*
 * Runs a text reader over small files that the tests write themselves, and checks what it returns,
 * where it stops and what it reports. LoadData writes and loads a file; later reads continue from
 * the position the previous call left, so the order of the checks follows the text. Load returns 1
 * on success, while the read and seek calls return 0. Some reads also return 1 when their value
 * ends the text, so a 1 can come with a good value. Errors are thrown unless
 * SetThrowOnError(false) turns them into return values.
 */
#include "core/TextDataFileReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "TestSupport.h"
#include "core/FileList.h"
#include "core/NamedValueMap.h"

namespace {

void LoadData(TextDataFileReader& reader, const std::string& name, const std::string& text) {
  WriteWholeFile(name, text);
  // A failed ASSERT leaves only this helper, so the calling test still goes on to its next line.
  ASSERT_EQ(reader.Load(name.c_str()), 1);
}

// A word that ends the text still returns 0. Only the next call, with nothing left to read,
// returns 1 and stops the loop, so the last word is not lost. ReadInt and ReadIdentifier differ:
// they return 1 together with a value that ends the text.
std::vector<std::string> Words(TextDataFileReader& reader) {
  std::vector<std::string> words;
  TextDataFileReader::Token token;
  while (reader.ReadWordAfterSpaces(token) == 0) words.push_back(token);
  return words;
}

}  // namespace

TEST(TextDataFileReaderTest, WordsStopAtDelimiters) {
  TextDataFileReader reader;
  LoadData(reader, "words.txt", "name=5 {a,b} \"q\" \xC3\xA4x");
  // Spaces separate words and are dropped, while each delimiter is a word of its own, so "{a,b}"
  // gives five. Bytes above 127 count as ordinary word characters.
  EXPECT_EQ(Words(reader), (std::vector<std::string>{"name", "=", "5", "{", "a", ",", "b", "}", "\"", "q", "\"",
                                                     "\xC3\xA4x"}));
  EXPECT_TRUE(reader.IsEof());
}

TEST(TextDataFileReaderTest, NumbersAndConstants) {
  TextDataFileReader reader;
  LoadData(reader, "numbers.txt", "1e5 1e5 -2.5x 7");
  TextDataFileReader::Token token;
  reader.SkipSpaces();
  // ReadNumber stops at the e, so "1e5" comes apart into "1" and "e5". ReadDouble below accepts
  // the exponent and gets 100000 from the same characters.
  EXPECT_EQ(reader.ReadNumber(token), 0);
  EXPECT_STREQ(token, "1");
  EXPECT_EQ(reader.ReadWord(token), 0);
  EXPECT_STREQ(token, "e5");
  double d = 0;
  EXPECT_EQ(reader.ReadDouble(d), 0);
  EXPECT_EQ(d, 100000);
  int i = 0;
  // The fraction is consumed but cut off: "-2.5x" gives -2 and the position lands on the x, not on
  // the point.
  EXPECT_EQ(reader.ReadInt(i), 0);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(reader.ReadWord(token), 0);
  EXPECT_STREQ(token, "x");
  // A number that runs to the end of the text.
  EXPECT_EQ(reader.ReadInt(i), 1);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(reader.ReadNumber(token), 1);

  NamedValueMap constants;
  constants.Set("Speed", 4);
  EXPECT_EQ(reader.ParseNumber("Speed"), 0);  // no map bound
  reader.SetConstants(&constants);
  ResetErrorState();
  // The unknown name _x gives 0 silently, whereas Slow below gives 0 with a warning.
  EXPECT_EQ(reader.ParseNumber("_x"), 0);
  EXPECT_FALSE(AnyWarning());
  EXPECT_EQ(reader.ParseNumber("speed"), 4);
  EXPECT_EQ(reader.ParseNumber("2.5e1"), 25);
  EXPECT_EQ(reader.ParseNumber("Slow"), 0);
  EXPECT_EQ(LastReport(), "numbers.txt: Unrecognized constant: Slow (file 'numbers.txt')");
}

TEST(TextDataFileReaderTest, ReadNamedValuesFillsTheConstants) {
  NamedValueMap constants;
  constants.Set("Old", 9);
  TextDataFileReader reader;
  // The bound map is also the one being filled, so a line can use names set by earlier lines: A
  // becomes 2, then "B = A" finds that 2.
  reader.SetConstants(&constants);
  LoadData(reader, "constants.cfg",
           "; the game's constants\r\n"
           "A = 2\r\n"
           "\r\n"
           "  B = A\r\n"
           "C = D\r\n"
           "E 5\r\n"
           "=7\r\n"
           "G=Old\r\n"
           "F=3");
  ResetErrorState();
  reader.ReadNamedValues(constants);
  double v = -1;
  EXPECT_TRUE(constants.Lookup("A", v));
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(constants.Lookup("b", v));
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(constants.Lookup("C", v));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(constants.Lookup("E", v));
  EXPECT_TRUE(constants.Lookup("G", v));
  EXPECT_EQ(v, 9);
  EXPECT_TRUE(constants.Lookup("F", v));
  EXPECT_EQ(v, 3);
  EXPECT_EQ(GetWarningCount(), 1);
  EXPECT_EQ(LastReport(), "constants.cfg: Unrecognized constant: D (file 'constants.cfg')");
  // One change comes from Old, five from A, B, C, G and F. The comment, the blank line, "E 5"
  // without an equals sign and "=7" without a name add none.
  EXPECT_EQ(constants.GetChangeCount(), 1 + 5);
  // The reader saw the count of the map at load; it has changed since.
  EXPECT_TRUE(reader.HasChanged());
}

TEST(TextDataFileReaderTest, LinesAndPositions) {
  TextDataFileReader reader;
  // The lines start at offsets 0, 4, 7 and 8, and the text is 10 bytes long. The third line is
  // empty, with just its newline at offset 7.
  LoadData(reader, "lines.txt", "ab\r\ncd\n\nef");
  ASSERT_EQ(reader.GetLineCount(), 4);
  EXPECT_EQ(reader.GetCurrentLine(), 0);
  EXPECT_EQ(reader.Seek(5), 0);
  EXPECT_EQ(reader.GetCurrentLine(), 1);
  EXPECT_EQ(reader.GotoNextLine(), 0);
  EXPECT_EQ(reader.GetPosition(), 7);
  EXPECT_EQ(reader.GotoLine(3), 0);
  EXPECT_EQ(reader.GetPosition(), 8);
  // A position equal to the size is valid and means the end. Seeking to 11 or -1 is refused and
  // leaves the position at 10.
  EXPECT_EQ(reader.Seek(10), 0);
  EXPECT_EQ(reader.GetCurrentLine(), 3);
  EXPECT_TRUE(reader.IsEof());

  ResetErrorState();
  EXPECT_EQ(reader.GotoNextLine(), 1);
  EXPECT_EQ(LastReport(), "lines.txt: Invalid line in file:4");
  EXPECT_EQ(reader.GotoLine(-1), 1);
  EXPECT_EQ(reader.GetPosition(), 10);
  EXPECT_EQ(reader.Seek(11), 1);
  EXPECT_EQ(LastReport(), "lines.txt: Invalid file position:11");
  EXPECT_EQ(reader.Seek(-1), 1);
  EXPECT_EQ(reader.GetPosition(), 10);

  // Reading past the end sets the end flag until the position moves back.
  char c;
  EXPECT_EQ(reader.ReadChar(c), 1);
  reader.GotoLine(0);
  EXPECT_FALSE(reader.IsEof());
  EXPECT_EQ(reader.PeekChar(c), 0);
  EXPECT_EQ(c, 'a');
  EXPECT_EQ(reader.GetPosition(), 0);
  reader.StepBack();
  EXPECT_EQ(reader.GetPosition(), 0);

  reader.SetStopAtLineEnd(true);
  // Offset 2 is the carriage return. With the stop on, SkipSpaces stays there; with it off, it
  // crosses both line end bytes to the c at offset 4.
  reader.Seek(2);
  EXPECT_EQ(reader.SkipSpaces(), 0);
  EXPECT_EQ(reader.GetPosition(), 2);
  reader.SetStopAtLineEnd(false);
  EXPECT_EQ(reader.SkipSpaces(), 0);
  EXPECT_EQ(reader.GetPosition(), 4);
}

TEST(TextDataFileReaderTest, QuotedStringsAndTheTokenLimit) {
  // With more text after it, a string of 127 characters is already refused, so 126 is the longest
  // that passes.
  std::string fits(126, 'a'), over(127, 'b');
  TextDataFileReader reader;
  LoadData(reader, "quoted.txt", "\"" + fits + "\" \"" + over + "\" x \"" + std::string(5000, 'c') + "\" \"open");
  TextDataFileReader::Token token;
  EXPECT_EQ(reader.ReadQuotedString(token), 0);
  EXPECT_EQ(std::string(token), fits);
  EXPECT_EQ(ErrorOf([&] { reader.ReadQuotedString(token); }), "quoted.txt: String too long (>127)");
  ResetErrorState();
  // The failed read has moved past the closing quote, so this one meets x where it needs an
  // opening quote.
  EXPECT_EQ(reader.ReadQuotedString(token), 1);
  EXPECT_EQ(LastReport(), "quoted.txt: No text string found");
  reader.ReadWord(token);
  String text;
  // The String overload has no token limit. An unclosed string at the end of the text returns 1
  // but still delivers its characters.
  EXPECT_EQ(reader.ReadQuotedString(text), 0);
  EXPECT_EQ(text.GetLength(), 5000);
  EXPECT_EQ(reader.ReadQuotedString(text), 1);
  EXPECT_STREQ(text.CStr(), "open");

  // Words and identifiers have the same limit.
  TextDataFileReader words;
  // The w word fills offsets 0 to 125, the v word 127 to 253 and the u word 255 to 381, which
  // explains the seeks to 254 and 127 below.
  LoadData(words, "words.txt", std::string(126, 'w') + " " + std::string(127, 'v') + " " + std::string(127, 'u'));
  EXPECT_EQ(words.ReadWordAfterSpaces(token), 0);
  EXPECT_EQ(ErrorOf([&] { words.ReadWordAfterSpaces(token); }), "words.txt: String too long (>127)");
  words.Seek(254);
  EXPECT_EQ(words.ReadIdentifier(token), 1);  // it ends with the text, so it fits
  EXPECT_EQ(std::string(token).size(), 127u);
  words.SetThrowOnError(false);
  words.Seek(127);
  EXPECT_EQ(words.ReadWord(token), 1);
}

TEST(TextDataFileReaderTest, OtherTokens) {
  TextDataFileReader reader;
  LoadData(reader, "tokens.txt", "vec 1, 2 ,3 4 5 6 flag 0 id_2x; rest");
  TextDataFileReader::Token token;
  EXPECT_EQ(reader.ReadIdentifier(token), 0);
  EXPECT_STREQ(token, "vec");
  float x = 0, y = 0, z = 0;
  // Commas between the components are optional and may have spaces on either side: "1, 2 ,3" and
  // "4 5 6" both read as vectors.
  EXPECT_EQ(reader.ReadVector3(x, y, z), 0);
  EXPECT_EQ(z, 3.0f);
  EXPECT_EQ(reader.ReadVector3(x, y, z), 0);
  EXPECT_EQ(x, 4.0f);
  EXPECT_EQ(z, 6.0f);
  String word;
  reader.ReadWordAfterSpaces(word);
  EXPECT_STREQ(word.CStr(), "flag");
  bool b = true;
  EXPECT_EQ(reader.ReadBool(b), 0);
  EXPECT_FALSE(b);
  String identifier;
  reader.ReadIdentifier(identifier);
  EXPECT_STREQ(identifier.CStr(), "id_2x");
  EXPECT_EQ(reader.FindChar(';', true), 0);
  EXPECT_EQ(ErrorOf([&] { reader.FindChar('!', true); }), "tokens.txt: '!' not found");
  EXPECT_EQ(reader.FindChar('!', false), 1);
  EXPECT_EQ(reader.ReadVector3(x, y, z), 1);
}

TEST(TextDataFileReaderTest, LoadFailuresAndLineLimits) {
  TextDataFileReader reader;
  EXPECT_EQ(ErrorOf([&] { reader.Load("absent.txt"); }), "absent.txt: Can not open file absent.txt, Code:2");
  reader.SetThrowOnError(false);
  EXPECT_EQ(reader.Load("absent.txt"), 0);
  EXPECT_FALSE(reader.IsLoaded());
  reader.SetThrowOnError(true);

  WriteWholeFile("longline.txt", std::string(65536, 'x') + "\n");
  EXPECT_EQ(ErrorOf([&] { reader.Load("longline.txt"); }), "longline.txt: Line too long");
  // An empty text has one line and each newline adds another, so this text comes to 8388481 lines.
  WriteWholeFile("manylines.txt", std::string(8388480, '\n'));
  EXPECT_EQ(ErrorOf([&] { reader.Load("manylines.txt"); }), "manylines.txt: File too big");

  // Empty files and binary bytes read without harm.
  LoadData(reader, "empty.txt", "");
  EXPECT_EQ(reader.GetLineCount(), 1);
  EXPECT_TRUE(reader.IsEof());
  TextDataFileReader::Token token;
  EXPECT_EQ(reader.ReadWord(token), 1);
  NamedValueMap map;
  reader.ReadNamedValues(map);
  std::string binary;
  // The long word starts at 126 because byte 125 is a closing brace, which is a word by itself.
  for (int i = 0; i < 256; ++i) binary += char(i);
  LoadData(reader, "binary.txt", binary + binary);
  reader.ReadNamedValues(map);
  reader.Seek(0);
  // Bytes 126 to 255 make one word of 130 bytes.
  EXPECT_EQ(ErrorOf([&] {
              while (reader.ReadWordAfterSpaces(token) == 0) {
              }
            }),
            "binary.txt: String too long (>127)");

  // The file-access list hears of loaded files.
  InitializeFileAccessList();
  PublishFileAccessList(true);
  LoadData(reader, "listed.txt", "x");
  EXPECT_EQ(g_FileAccessList->Find("listed.txt"), 0);
  ShutdownFileAccessList();
  reader.Close();
  EXPECT_FALSE(reader.IsLoaded());
  EXPECT_EQ(reader.GetSize(), 0);
}
