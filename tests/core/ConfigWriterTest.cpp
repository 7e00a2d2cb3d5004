/*
 * Runs ConfigFileReader's setters on text loaded from memory and compares the whole resulting
 * text, so an edit that disturbs a neighbouring comment, line break or entry shows up. Many writes
 * are followed by a read through the same reader, because an edit must also leave its lookups
 * current. Setters return 0 on success and other codes when the text cannot take the value as
 * asked. The last test goes through Open and Save and compares the bytes on disk.
 */
#include <gtest/gtest.h>

#include <string>

#include "ReaderTestSupport.h"
#include "TestSupport.h"
#include "core/ConfigFileReader.h"

namespace {

// ASSERT_EQ needs a function returning void, and on failure it leaves only Load: the calling test
// is marked as failed but carries on.
void Load(ConfigFileReader& reader, const std::string& text) {
  ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.data()), 0);
}

// The null case relies on GetTextLength being 0, since the constructor reads exactly that many
// bytes.
std::string TextOf(const ConfigFileReader& reader) {
  return std::string(reader.GetText() ? reader.GetText() : "", size_t(reader.GetTextLength()));
}

}  // namespace

TEST(ConfigWriterTest, FormatTrimmedDouble) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{2.5, "2.5"},   {3.0, "3"},          {0.0, "0"}, {-0.25, "-0.25"}, {100, "100"},
               {1e-7, "0"},    {123456.789, "123456.789"},      {-7, "-7"},      {0.1, "0.1"}};
  for (const Case& c : cases) EXPECT_STREQ(FormatTrimmedDouble(c.value).CStr(), c.text) << c.value;
}

TEST(ConfigWriterTest, SetIntAndSetValueReplaceOnlyTheNumber) {
  // The second case skips the run of blanks and equals signs, replaces -12.5e3 as one number and
  // keeps ",7". A key without a value gives 1 and leaves the text alone, while a missing key
  // counts as success and is appended after a line break.
  struct Case {
    const char* text;
    const char* key;
    int result;
    const char* after;
  } cases[] = {
      {"v=3 ; note", "v", 0, "v=5 ; note"},
      {"v = = -12.5e3,7", "v", 0, "v = = 5,7"},
      {"v=Speed", "v", 0, "v=5Speed"},  // a constant's name is not replaced
      {"v =", "v", 1, "v ="},
      {"a=1", "v", 0, "a=1\r\nv=5"},
  };
  for (const Case& c : cases) {
    ConfigFileReader reader;
    Load(reader, c.text);
    EXPECT_EQ(reader.SetInt(c.key, 5), c.result) << c.text;
    EXPECT_EQ(TextOf(reader), c.after) << c.text;
    int v = 0;
    // "v =" still has no number to read back, so only its text is checked.
    if (c.result == 0) {
      EXPECT_EQ(reader.GetInt(c.key, v), 0) << c.text;
      EXPECT_EQ(v, 5) << c.text;
    }
  }
  ConfigFileReader reader;
  Load(reader, "scale=1.000\r\nother=1");
  EXPECT_EQ(reader.SetValue("scale", 2.5), 0);
  EXPECT_EQ(reader.SetValue("gamma", 3.0), 0);
  EXPECT_EQ(TextOf(reader), "scale=2.5\r\nother=1\r\ngamma=3");
  // Only 31 characters of a number are replaced.
  Load(reader, "n=" + std::string(40, '9'));
  // Of the 40 nines the first 31 give way to "1" and 40 - 31 = 9 stay behind it.
  reader.SetInt("n", 1);
  EXPECT_EQ(TextOf(reader), "n=1" + std::string(9, '9'));
}

TEST(ConfigWriterTest, SetStringReplacesOrAppendsQuotedValues) {
  ConfigFileReader reader;
  Load(reader, "name = \"Old\" ; the hero\r\ncount=5");
  EXPECT_EQ(reader.SetString("name", "New value"), 0);
  // A value without quotes is refused with 9, and the line stays count=5; no second count is
  // appended.
  EXPECT_EQ(reader.SetString("count", "x"), 9);
  EXPECT_EQ(reader.SetString("title", "Brask"), 0);
  EXPECT_EQ(TextOf(reader), "name = \"New value\" ; the hero\r\ncount=5\r\ntitle=\"Brask\"");
  String s;
  EXPECT_EQ(reader.GetString("title", s), 0);
  EXPECT_STREQ(s.CStr(), "Brask");
  EXPECT_EQ(reader.GetString("name", s), 0);
  EXPECT_STREQ(s.CStr(), "New value");
  Load(reader, "open=\"abc");
  // An opening quote without its closing one is refused the same way.
  EXPECT_EQ(reader.SetString("open", "x"), 9);
  EXPECT_EQ(TextOf(reader), "open=\"abc");
}

TEST(ConfigWriterTest, SetInt2FollowsEntriesAndKeepsLookupsCurrent) {
  ConfigFileReader reader;
  reader.SetIndexKey("desc");
  Load(reader,
       "#base\n"
       "desc=\"Base\"\n"
       "size=1,2\n"
       "##child\n"
       "x=1\n"
       "#other\n"
       "desc=\"Other\"\n"
       "half=7\n");
  ASSERT_EQ(reader.GetEntryCount(), 3);
  // A key only the parent holds changes the parent's line.
  EXPECT_EQ(reader.SetInt2("size", 1, 30, 40), 0);
  EXPECT_EQ(reader.GetLine(2), std::string("size=30,40"));

  // A missing key goes to the end of its entry, and the entries after it move down.
  EXPECT_EQ(reader.SetInt2("pair", 0, 5, 6), 0);
  EXPECT_STREQ(reader.GetLine(3), "pair=5,6");
  EXPECT_EQ(reader.GetEntry(1)->firstLine, 4);
  EXPECT_EQ(reader.GetEntry(2)->firstLine, 6);
  int a = 0, b = 0;
  EXPECT_EQ(reader.GetInt2("pair", a, b, 0), 0);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(reader.GetInt2("pair", a, b, 1), 0);  // inherited by the sub-entry
  // 2 means the key was not found; a key whose second value is missing gives 1, as with "half"
  // below.
  EXPECT_EQ(reader.GetInt2("pair", a, b, 2), 2);
  EXPECT_EQ(reader.FindEntry("Other"), 2);
  int x = 0;
  EXPECT_EQ(reader.GetInt("x", x, 1), 0);

  // The last entry appends at the end of the text.
  EXPECT_EQ(reader.SetInt2("pair", 2, 8, 9), 0);
  EXPECT_EQ(reader.GetInt2("pair", a, b, 2), 0);
  EXPECT_EQ(a, 8);

  // A second value that is missing: the first is replaced all the same.
  EXPECT_EQ(reader.SetInt2("half", 2, 1, 2), 1);
  EXPECT_EQ(reader.GetInt2("half", a, b, 2), 1);
  EXPECT_EQ(a, 1);

  // Renaming an entry's index value is seen by the index at once.
  ASSERT_EQ(reader.SetString("desc", "Renamed"), 0);
  EXPECT_EQ(reader.FindEntry("Renamed"), 0);
  EXPECT_EQ(reader.FindEntry("Base"), -1);
}

TEST(ConfigWriterTest, LinkedReaderTakesEveryWrite) {
  // user is declared first and so destroyed last, which keeps the pointer given to defaults valid
  // for as long as defaults lives.
  ConfigFileReader user, defaults;
  Load(user, "width=800");
  Load(defaults, "width=640\nonly=1");
  defaults.SetLinkedReader(&user);
  // defaults has its own "only" line, yet the write is appended to user and the text of defaults
  // stays as loaded.
  EXPECT_EQ(defaults.SetInt("only", 5), 0);
  EXPECT_TRUE(defaults.WasFromLinkedReader());
  EXPECT_EQ(TextOf(user), "width=800\r\nonly=5");
  EXPECT_EQ(TextOf(defaults), "width=640\nonly=1");
  EXPECT_EQ(defaults.SetInt("width", 1024), 0);
  EXPECT_EQ(TextOf(user), "width=1024\r\nonly=5");
  int v = 0;
  EXPECT_EQ(defaults.GetInt("only", v), 0);
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(defaults.WasFromLinkedReader());
  EXPECT_EQ(defaults.SetString("name", "x"), 0);
  EXPECT_EQ(defaults.SetInt2("pos", 0, 1, 2), 0);
  EXPECT_EQ(TextOf(user), "width=1024\r\nonly=5\r\nname=\"x\"\r\npos=1,2");
}

TEST(ConfigWriterTest, EditsWithBracesDoNotStopTheWriter) {
  ConfigFileReader reader;
  Load(reader, "#a\nt=\"x\"\nblock {\n  v=1\n}\n");
  // The brace is unmatched and sits inside quotes. Since braces also delimit blocks, the block
  // below must still be found after this edit and the next.
  EXPECT_EQ(reader.SetString("t", "a{b"), 0);
  String s;
  EXPECT_EQ(reader.GetString("t", s, 0), 0);
  EXPECT_STREQ(s.CStr(), "a{b");
  EXPECT_EQ(reader.SetString("t", "c"), 0);
  reader.StartBlockRead(0);
  String name;
  // The calls go in this order: start, next, enter. GetInt without an entry then reads v inside
  // the block until EndBlockRead.
  ASSERT_EQ(reader.NextBlock(name), 1);
  reader.EnterBlock();
  int v = 0;
  EXPECT_EQ(reader.GetInt("v", v), 0);
  reader.EndBlockRead();
  // A text that ends inside a quoted value, and a value with line breaks, stay readable.
  EXPECT_EQ(reader.SetString("t", "line1\nline2"), 0);
  EXPECT_EQ(reader.SetInt("v", 2), 0);
  EXPECT_EQ(reader.GetInt("v", v, 0), 0);
  EXPECT_EQ(v, 2);
}

TEST(ConfigWriterTest, SaveKeepsTheLayoutAndIsNotAChange) {
  const std::string original = "; user settings\r\n#controls\r\nkey=\"space\"  ; jump\r\nspeed=2\r\n";
  WriteWholeFile("user.cfg", original);
  ConfigFileReader reader;
  ASSERT_EQ(reader.Open("user.cfg"), 0);
  reader.SetInt("speed", 3);
  reader.SetString("key", "enter");
  reader.SetValue("volume", 0.75);
  ASSERT_EQ(reader.Save(), 0);
  // The text already ended in a line break and the appended line brings its own, hence the empty
  // line before volume.
  EXPECT_EQ(ReadWholeFile("user.cfg"),
            "; user settings\r\n#controls\r\nkey=\"enter\"  ; jump\r\nspeed=3\r\n\r\nvolume=0.75");
  // The reader's own write must not be reported as a change to the file.
  EXPECT_FALSE(reader.HasChanged());
  ConfigFileReader again;
  ASSERT_EQ(again.Open("user.cfg"), 0);
  double volume = 0;
  EXPECT_EQ(again.GetDouble("volume", volume, 0), 0);
  EXPECT_EQ(volume, 0.75);

  // A reader that never loaded writes a new file from its added lines.
  ConfigFileReader fresh;
  fresh.SetInt("a", 1);
  // Nothing was opened, so the path is given here. The added line starts with a line break even in
  // an empty text.
  ASSERT_EQ(fresh.Save("fresh.cfg"), 0);
  EXPECT_EQ(ReadWholeFile("fresh.cfg"), "\r\na=1");
}
