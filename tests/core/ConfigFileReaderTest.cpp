/*
 * Loads short configuration texts into the reader, mostly from memory and in some tests from files
 * written just before, and compares return codes, output values, warnings and error texts with
 * fixed expectations. Lookups are tried over the whole text, within an entry and its parent, and
 * inside nested blocks, and again after edits, appends and a change of the case rule. Two tests
 * feed generated texts from fixed seeds: one checks that reading them ends normally, the other
 * compares the indexed lookup with a plain scan over the lines. Warnings collect in an error state
 * outside the reader, so tests that look at them reset it first.
 */
#include "core/ConfigFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "TestSupport.h"
#include "core/NamedValueMap.h"
#include "core/Random.h"

namespace {

// Loads the text; the brace errors of the load propagate.
void Load(ConfigFileReader& reader, const std::string& text) {
  // The length is passed separately, so a text with NUL bytes arrives whole. A failed ASSERT_EQ
  // leaves just this helper; the calling test runs on with the reader as the load left it.
  ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.data()), 0) << reader.GetErrorText();
}

// Gives the text of the error thrown while loading, or an empty string when the load throws
// nothing. The index key has to be set before the load, because the entry names are indexed during
// it.
std::string LoadError(const std::string& text, const char* indexKey = "") {
  ConfigFileReader reader;
  reader.SetIndexKey(indexKey);
  return ErrorOf([&] { reader.LoadFromMemory(int(text.size()), text.data()); });
}

}  // namespace

// A key matches when it is the first thing on the line after blanks and is followed by a blank or
// "=". Keys that start below "A" in the character table, such as "#" and "$", are exempt from the
// second condition and match as a prefix, so "##sub" matches "#".
TEST(ConfigFileReaderTest, KeyMatching) {
  struct Case {
    const char* line;
    const char* key;
    // Column at which the key starts, or -1 for no match. In "  \tspeed = 2" two spaces and a tab
    // come first, which gives 3.
    int offset;
  } cases[] = {
      {"speed=2", "speed", 0},
      {"speed 2", "speed", 0},
      {"  \tspeed = 2", "speed", 3},
      {"SPEED=2", "speed", 0},
      {"speedy=3", "speed", -1},
      {"speed", "speed", -1},  // the key alone, nothing after it
      {"spee", "speed", -1},
      {"; speed=2", "speed", -1},
      {"  ;speed=2", "speed", -1},
      {"x speed=2", "speed", -1},
      {"#foo", "#", 0},
      {"##sub", "#", 0},
      {"  #", "#", 2},
      {"$x", "$", 0},
      {"{x", "{", -1},  // "{" lies above "A"
      {"     ", "a", -1},
      {"a=1", "", -1},
  };
  for (const Case& c : cases) {
    ConfigFileReader reader;
    Load(reader, c.line);
    EXPECT_EQ(reader.FindKeyOnLine(0, c.key), c.offset) << c.line << " / " << c.key;
  }
  ConfigFileReader sensitive;
  Load(sensitive, "Speed=1");
  sensitive.SetCaseSensitive(true);
  EXPECT_EQ(sensitive.FindKeyOnLine(0, "speed"), -1);
  EXPECT_EQ(sensitive.FindKeyOnLine(0, "Speed"), 0);
  EXPECT_EQ(sensitive.FindKeyOnLine(1, "Speed"), -1);
  EXPECT_EQ(sensitive.FindKeyOnLine(-1, "Speed"), -1);
}

// Entries are numbered in text order, sub-entries included: first is 0, sub is 1, second is 2 and
// sub2 is 3. The parent field holds such a number, or -1 for an entry without a parent.
TEST(ConfigFileReaderTest, EntriesSubEntriesAndInheritance) {
  ConfigFileReader reader;
  Load(reader,
       "before=1\n"
       "#first\n"
       "a=1\n"
       "##sub\n"
       "b=2\n"
       "# #second\n"
       "##sub2\n"
       "c=3\n");
  ASSERT_EQ(reader.GetEntryCount(), 4);
  EXPECT_EQ(reader.GetEntry(0)->firstLine, 1);
  EXPECT_EQ(reader.GetEntry(0)->lineCount, 2);
  EXPECT_EQ(reader.GetEntry(1)->parent, 0);
  EXPECT_EQ(reader.GetEntry(2)->parent, -1);  // "# #" is a new top-level entry
  EXPECT_EQ(reader.GetEntry(3)->parent, 2);
  EXPECT_EQ(reader.GetEntry(3)->lineCount, 3);  // up to the end of the text (its last empty line)
  EXPECT_EQ(reader.GetEntry(4), nullptr);

  int v = 0;
  // The int getter returns 0 for a value read and 1 for a key not found. Its third argument picks
  // the entry; when left out, the whole text is searched.
  EXPECT_EQ(reader.GetInt("a", v, 1), 0);  // the sub-entry inherits
  EXPECT_EQ(v, 1);
  EXPECT_EQ(reader.GetInt("b", v, 0), 1);  // but not the other way
  EXPECT_EQ(reader.GetInt("a", v, 2), 1);
  EXPECT_EQ(reader.GetInt("before", v, 0), 1);  // lines before the first entry belong to none
  EXPECT_EQ(reader.GetInt("before", v), 0);
  // Entry 4 is one past the last and gives 2, a different code from a missing key. Of the negative
  // numbers, -2 still searches the whole text, while -3 finds nothing and gives 1.
  EXPECT_EQ(reader.GetInt("c", v, 4), 2);
  EXPECT_EQ(reader.GetInt("c", v, -2), 0);
  EXPECT_EQ(reader.GetInt("c", v, -3), 1);

  // Offsets count bytes, line ends included: "before=1", "#first" and "a=1" take 9 + 7 + 4 = 20,
  // so sub starts at 20. Its own two lines take 6 + 4 = 10, and those of sub2 take 7 + 4 = 11. An
  // entry number out of range gives -1 for both calls.
  EXPECT_EQ(reader.GetEntryTextStart(1), 20);
  EXPECT_EQ(reader.GetEntryTextLength(1), 10);
  EXPECT_EQ(reader.GetEntryTextLength(3), 11);
  EXPECT_EQ(reader.GetEntryTextStart(-1), -1);
  EXPECT_EQ(reader.GetEntryTextLength(4), -1);

  // A "##" before any "#" has no parent and is the parent of the sub-entries after it.
  ConfigFileReader early;
  Load(early, "##a\nx=1\n##b\n");
  ASSERT_EQ(early.GetEntryCount(), 2);
  EXPECT_EQ(early.GetEntry(0)->parent, -1);
  EXPECT_EQ(early.GetEntry(1)->parent, 0);
  EXPECT_EQ(early.GetInt("x", v, 1), 0);
}

// A value is read as one token that ends at the first character that can't belong to it, so "1 ; a
// note" gives 1 and "speed2*2" gives the constant alone. A token that doesn't look like a number
// is looked up among the constants without regard to case; an unknown one still returns 0, with
// the value 0 and a warning. "eRange" gives no warning, because a small "e" counts as part of a
// number.
TEST(ConfigFileReaderTest, NumbersAndConstants) {
  NamedValueMap constants;
  constants.Set("Speed2", 7.5);
  struct Case {
    const char* line;
    // 0 when a value was read, 1 when nothing but blanks follows the "=". In the second case the
    // output keeps the -1 it was preset with.
    int result;
    double value;
    // Full text of the expected warning, or null when the read must stay silent.
    const char* warning;
  } cases[] = {
      {"v=5", 0, 5, nullptr},
      {"v = = 5", 0, 5, nullptr},
      {"v\t=\t5", 0, 5, nullptr},
      {"v 5", 0, 5, nullptr},
      {"v=", 1, -1, nullptr},
      {"v=  \t", 1, -1, nullptr},
      {"v=1 ; a note", 0, 1, nullptr},
      {"n=1e3", 0, 1000, nullptr},
      {"n=1E3", 0, 1, nullptr},  // only a small "e" belongs to a number
      {"n=-2.5", 0, -2.5, nullptr},
      {"n=.5", 0, 0.5, nullptr},
      {"n=eRange", 0, 0, nullptr},
      {"n=Range", 0, 0, "Unrecognized constant: Range (file '*memory*')"},
      {"n=Speed2", 0, 7.5, nullptr},
      {"n=speed2*2", 0, 7.5, nullptr},
      {"n=\"text\"", 0, 0, "Unrecognized constant: \"text (file '*memory*')"},
      {"n=\xE9t\xE9", 0, 0, "Unrecognized constant: \xE9t (file '*memory*')"},
      {"n=3,4", 0, 3, nullptr},
  };
  for (const Case& c : cases) {
    ConfigFileReader reader;
    reader.SetConstants(&constants);
    Load(reader, c.line);
    // Clears what earlier rows reported, so that LastReport and AnyWarning speak of this read
    // alone.
    ResetErrorState();
    double value = -1;
    // The first letter of the row's line tells which key to ask for, so a new row has to begin
    // with "v" or name its key "n".
    EXPECT_EQ(reader.GetDouble(c.line[0] == 'v' ? "v" : "n", value), c.result) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
    if (c.warning) {
      EXPECT_EQ(LastReport(), c.warning) << c.line;
    } else {
      EXPECT_FALSE(AnyWarning()) << c.line << ": " << LastReport();
    }
  }
  // Without a constants map a name is just a number that is not there.
  ConfigFileReader plain;
  Load(plain, "n=Range");
  ResetErrorState();
  double value = -1;
  EXPECT_EQ(plain.GetDouble("n", value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(AnyWarning());
}

// The getters read a number and then convert it, and their rules differ at the limits. The int
// getter cuts towards zero (-2.7 gives -2) and holds 1e30 at the largest int, while the short and
// byte getters keep the low bits.
TEST(ConfigFileReaderTest, NumericGettersConvert) {
  ConfigFileReader reader;
  Load(reader,
       "neg=-2.7\nhalf=0.5\nless=0.4\nmhalf=-0.5\nall=4294967295\nminus=-1\nwide=70000\nbyte=300\n"
       "huge=1e30\nsmall=0.1\n");
  int i = 0;
  EXPECT_EQ(reader.GetInt("neg", i), 0);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(reader.GetInt("huge", i), 0);
  EXPECT_EQ(i, 2147483647);
  bool b = false;
  // GetBool asks whether the size of the number reaches one half: 0.5 and -0.5 are true, 0.4 and
  // 0.1 are false. GetBoolSimple already takes 0.1 as true.
  reader.GetBool("half", b);
  EXPECT_TRUE(b);
  reader.GetBool("less", b);
  EXPECT_FALSE(b);
  reader.GetBool("mhalf", b);
  EXPECT_TRUE(b);
  reader.GetBoolSimple("small", b);
  EXPECT_TRUE(b);
  reader.GetBool("small", b);
  EXPECT_FALSE(b);
  uint32_t u = 0;
  reader.GetUInt("all", u);
  EXPECT_EQ(u, 0xFFFFFFFFu);
  // -1 wraps to the largest unsigned value, the same result as the written 4294967295.
  reader.GetUInt("minus", u);
  EXPECT_EQ(u, 0xFFFFFFFFu);
  int16_t s = 0;
  reader.GetShort("wide", s);
  // 70000 - 65536 = 4464, the low 16 bits.
  EXPECT_EQ(s, 4464);
  uint8_t byte = 0;
  reader.GetByte("byte", byte);
  // 300 - 256 = 44, the low 8 bits.
  EXPECT_EQ(byte, 44);
  float f = 0;
  reader.GetFloat("neg", f);
  EXPECT_FLOAT_EQ(f, -2.7f);
  // Outputs stay untouched when nothing was read.
  i = 99;
  // The text has no entries, so asking for entry 0 gives 2 even though the key is absent as well;
  // without an entry the answer is 1.
  EXPECT_EQ(reader.GetInt("absent", i), 1);
  EXPECT_EQ(reader.GetInt("absent", i, 0), 2);
  EXPECT_EQ(i, 99);
}

// The indices follow the entry argument and are joined to the name before the search: "pos" with 3
// becomes "pos3", and with 3 and 1 it becomes "pos3_1". An index of -1 means none. Since a key has
// to match as a whole, the earlier line "pos3_1" doesn't answer for "pos3".
TEST(ConfigFileReaderTest, IndexedKeys) {
  ConfigFileReader reader;
  Load(reader, "pos3_1=5\npos3=4\npos=3\nname2=\"two\"\n");
  int v = 0;
  reader.GetInt("pos", v, -1, 3);
  EXPECT_EQ(v, 4);
  double d = 0;
  reader.GetDouble("pos", d, -1, 3, 1);
  EXPECT_EQ(d, 5);
  reader.GetDouble("pos", d, -1, -1, 1);  // a second index needs a first
  EXPECT_EQ(d, 3);
  String s;
  EXPECT_EQ(reader.GetString("name", s, -1, 2), 0);
  EXPECT_STREQ(s.CStr(), "two");
}

// A string value is the text between the first two quotes after the key; what stands before the
// opening quote is skipped, so the junk on the second line does no harm. Code 9 means the key was
// found but no complete quoted text, either because there is no quote or because the closing one
// is missing on that line. An empty pair of quotes is a valid empty string.
TEST(ConfigFileReaderTest, QuotedStrings) {
  ConfigFileReader reader;
  Load(reader, "t=\"hello world\"\nskip = junk \"x\"\nnone=5\nopen=\"abc\nempty=\"\"\n");
  String s;
  EXPECT_EQ(reader.GetString("t", s), 0);
  EXPECT_STREQ(s.CStr(), "hello world");
  EXPECT_EQ(reader.GetString("skip", s), 0);
  EXPECT_STREQ(s.CStr(), "x");
  EXPECT_EQ(reader.GetString("none", s), 9);
  EXPECT_EQ(reader.GetString("open", s), 9);
  EXPECT_EQ(reader.GetString("missing", s), 1);
  EXPECT_EQ(reader.GetString("t", s, 0), 2);
  EXPECT_EQ(reader.GetString("empty", s), 0);
  EXPECT_STREQ(s.CStr(), "");
  // The size counts the terminator: six bytes hold "hello" and the closing NUL, and the rest of
  // the value is cut without an error code.
  char small[6];
  EXPECT_EQ(reader.GetString("t", small, sizeof small), 0);
  EXPECT_STREQ(small, "hello");
}

// The tuple getters return 0 when their values were all read, 1 when the line is there but doesn't
// fit, and 2 when the key or the entry is missing. This differs from the single getters, where a
// missing key gives 1. The list getters return the number of values read, and 0 for a missing key.
TEST(ConfigFileReaderTest, TuplesAndLists) {
  ConfigFileReader reader;
  Load(reader,
       "p=3\n"
       "q = 3 , 4\n"
       "r=1,2,3\n"
       "noeq 1,2\n"
       "s=\"name\", 1, 2, 3\n"
       "fsf=1.5,\"mid\",2.5\n"
       "l=\"a,b\",\"c\"\n"
       "sl=\"x\", \"y\" ,\"z\"\n"
       "bad=\"x\",5\n"
       "fl=1, 2,3,4\n"
       "trail=1,\n");
  int a = -1, b = -1;
  // The first value is stored before the second is found missing, so on code 1 the outputs can be
  // partly written: a becomes 3 while b keeps its -1.
  EXPECT_EQ(reader.GetInt2("p", a, b), 1);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(reader.GetInt2("q", a, b), 0);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(reader.GetInt2("missing", a, b), 2);
  EXPECT_EQ(reader.GetInt2("q", a, b, 5), 2);
  // Tuples and lists need the "=", whereas a single number is also read after a mere blank.
  EXPECT_EQ(reader.GetInt2("noeq", a, b), 1);

  float x = 0, y = 0, z = 0;
  EXPECT_EQ(reader.GetFloat3("r", x, y, z), 0);
  EXPECT_EQ(z, 3.0f);
  EXPECT_EQ(reader.GetFloat2("q", x, y), 0);
  EXPECT_EQ(y, 4.0f);
  String s;
  EXPECT_EQ(reader.GetStringFloat3("s", s, x, y, z), 0);
  EXPECT_STREQ(s.CStr(), "name");
  EXPECT_EQ(z, 3.0f);
  EXPECT_EQ(reader.GetFloatStringFloat("fsf", x, s, y), 0);
  EXPECT_EQ(x, 1.5f);
  EXPECT_STREQ(s.CStr(), "mid");
  EXPECT_EQ(y, 2.5f);
  // The middle value of "1,2,3" has no quotes, so the line doesn't fit the float, string, float
  // pattern.
  EXPECT_EQ(reader.GetFloatStringFloat("r", x, s, y), 1);

  // A comma inside a quoted list value is taken as a separator.
  String strings[4];
  // Traced through "a,b","c": the first value is the quoted a,b. The second starts after the comma
  // inside it, where the next pair of quotes encloses just the comma between the two strings. The
  // third starts after that comma and gives c.
  EXPECT_EQ(reader.GetStringList("l", strings, 4), 3);
  EXPECT_STREQ(strings[0].CStr(), "a,b");
  EXPECT_STREQ(strings[1].CStr(), ",");
  EXPECT_STREQ(strings[2].CStr(), "c");
  EXPECT_EQ(reader.GetStringList("sl", strings, 4), 3);
  EXPECT_STREQ(strings[2].CStr(), "z");
  // The list has three strings, but the count passed in limits the result to two.
  EXPECT_EQ(reader.GetStringList("sl", strings, 2), 2);
  // Reading stops at the first value without quotes, so the string before it still counts.
  EXPECT_EQ(reader.GetStringList("bad", strings, 4), 1);
  EXPECT_EQ(reader.GetStringList("noeq", strings, 4), 0);
  EXPECT_EQ(reader.GetStringList("missing", strings, 4), 0);

  float list[8] = {};
  EXPECT_EQ(reader.GetFloatList("fl", list, 8), 4);
  EXPECT_EQ(list[3], 4.0f);
  // The comma at the end adds no value, because nothing follows it.
  EXPECT_EQ(reader.GetFloatList("trail", list, 8), 1);
  EXPECT_EQ(reader.GetFloatList("noeq", list, 8), 0);
  EXPECT_EQ(reader.GetFloatList("missing", list, 8), 0);
}

TEST(ConfigFileReaderTest, ListLongerThanTheCallersArrayIsCut) {
  std::string line = "fl=";
  for (int i = 0; i < 1000; ++i) line += std::to_string(i) + ",";
  ConfigFileReader reader;
  Load(reader, line);
  // The array has two more slots than the reader is told about. They are preset to -1, so a write
  // past the fourth value would show in list[4].
  float list[6];
  for (float& f : list) f = -1;
  ResetErrorState();
  EXPECT_EQ(reader.GetFloatList("fl", list, 4), 4);
  EXPECT_EQ(list[3], 3.0f);
  EXPECT_EQ(list[4], -1.0f);
  EXPECT_EQ(LastReport(), "Too many values in list 'fl' in file '*memory*' (at most 4)");
  // With room for no values the array isn't needed, and null may be passed.
  EXPECT_EQ(reader.GetFloatList("fl", nullptr, 0), 0);
}

// A linked reader is asked first, and the reader's own text is used when the link doesn't have the
// key. WasFromLinkedReader tells which of the two answered the last lookup, so it has to be asked
// before the next one.
TEST(ConfigFileReaderTest, LinkedReaderWins) {
  // Declared before the reader that gets its address, so it is destroyed after it.
  ConfigFileReader overrides;
  Load(overrides, "width=800\n#x\nname=\"over\"\n");
  ConfigFileReader reader;
  Load(reader, "#a\nwidth=640\nheight=480\n#b\nwidth=320\n");
  reader.SetLinkedReader(&overrides);
  int v = 0;
  for (int entry : {-1, 0, 1}) {
    EXPECT_EQ(reader.GetInt("width", v, entry), 0);
    EXPECT_EQ(v, 800);
    EXPECT_TRUE(reader.WasFromLinkedReader());
  }
  EXPECT_EQ(reader.GetInt("height", v, 0), 0);
  EXPECT_EQ(v, 480);
  EXPECT_FALSE(reader.WasFromLinkedReader());
  // The linked reader is asked over its whole text, entries included.
  String s;
  EXPECT_EQ(reader.GetString("name", s, 1), 0);
  EXPECT_STREQ(s.CStr(), "over");
  EXPECT_TRUE(reader.WasFromLinkedReader());
  // The link has no "height", so the number of the entry counts after all: entry 5 doesn't exist,
  // which gives 2, and the flag is false again.
  EXPECT_EQ(reader.GetInt("height", v, 5), 2);
  EXPECT_FALSE(reader.WasFromLinkedReader());
  // Clear forgets the link.
  reader.Clear();
  EXPECT_EQ(reader.GetLinkedReader(), nullptr);
}

// Braces are checked per entry during the load. After "{" or "}" nothing but blanks may follow on
// the line, a "}" needs an open block in its own entry, and the last entry has to end with its
// blocks closed.
TEST(ConfigFileReaderTest, BraceErrorsStopTheLoad) {
  struct Case {
    const char* text;
    // An empty message stands for a text that loads without an error.
    const char* message;
  } cases[] = {
      {"#a\n}\n", "Invalid '}' in file '*memory*' at line 2"},
      {"#a\nblock { x\n}\n", "Invalid block start/end in file '*memory*' at line 2"},
      {"#a\nblock {\n} ;\n", "Invalid block start/end in file '*memory*' at line 3"},
      {"#a\n#b\nblock {\nx=1\n", "Unfinished block in file '*memory*'"},
      // Braces count wherever they stand: in quoted values and on comment lines too.
      {"#a\nt=\"{x\"\n}\n", "Invalid block start/end in file '*memory*' at line 2"},
      {"#a\n; note {\n", "Unfinished block in file '*memory*'"},
      // An unclosed block in an earlier entry is not checked.
      {"#a\nblock {\n#b\nx=1\n", ""},
      {"#a\nblock {\n  inner {\n  }\n}\n", ""},
      // Bytes from 128 up count as blanks after a brace.
      {"#a\nblock {\xA0\n}\n", ""},
      // Before the first entry braces are not examined.
      {"}\n{\n#a\n", ""},
      {"}\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.text), c.message) << c.text;
}

// The fourth line closes a block that is no longer open. With throwing on, the load leaves by an
// exception before EXPECT_NE can compare; with it off, the load returns a code other than 0.
// GetErrorText holds the same message both ways.
TEST(ConfigFileReaderTest, ABraceErrorIsTheReadersErrorTextThrownOrNot) {
  const std::string text = "#a\nblock {\n}\n}\n";
  for (bool throwing : {true, false}) {
    ConfigFileReader reader;
    reader.SetThrowOnError(throwing);
    std::string thrown = ErrorOf([&] { EXPECT_NE(reader.LoadFromMemory(int(text.size()), text.data()), 0); });
    EXPECT_EQ(thrown, throwing ? "Invalid '}' in file '*memory*' at line 4" : "");
    EXPECT_STREQ(reader.GetErrorText(), "Invalid '}' in file '*memory*' at line 4") << throwing;
  }
}

TEST(ConfigFileReaderTest, DescIndex) {
  ConfigFileReader reader;
  reader.SetIndexKey("desc");
  ResetErrorState();
  Load(reader,
       "#1\ndesc=\"Sword\"\n"
       "#2\ndesc=\"Shield\"\n"
       "##2a\n"
       "#3\ndesc=\"SWORD\"\n"
       "#4\nname=\"none\"\n");
  // The three warnings come from entry 2, which inherits "Shield" from its parent and so repeats
  // it, from entry 3, whose "SWORD" equals "Sword" without regard to case, and from entry 4, which
  // has no desc. They don't stop the load.
  EXPECT_EQ(GetWarningCount(), 3);
  EXPECT_EQ(reader.FindEntry("sword"), 0);
  EXPECT_EQ(reader.FindEntry("Shield"), 1);
  EXPECT_EQ(reader.FindEntry("Axe"), -1);
  EXPECT_EQ(reader.FindEntry(""), -1);
  EXPECT_EQ(reader.FindEntry("\xE9"), -1);
  EXPECT_STREQ(reader.GetEntryDesc(0), "Sword");
  // An entry whose name was refused as a duplicate has an empty desc, and the name goes on leading
  // to the entry that had it first. A number out of range gives the empty string as well.
  EXPECT_STREQ(reader.GetEntryDesc(2), "");
  EXPECT_STREQ(reader.GetEntryDesc(3), "");
  EXPECT_STREQ(reader.GetEntryDesc(-1), "");
  // The 4 is the entry's number counted from 0, not the "#4" written in the text.
  EXPECT_EQ(LastReport(), "No 'desc' entry in entry 4 in file '*memory*'");

  // The messages say 'desc' whatever the index key is.
  ConfigFileReader other;
  other.SetIndexKey("id");
  ResetErrorState();
  Load(other, "#1\nid=\"a\"\n##1a\n");
  EXPECT_EQ(LastReport(), "'desc' entry in '*memory*' (1) not unique: 'a'");
  // Loading again replaces the text and the index, so the numbers start over: the second entry is
  // 1 once more.
  Load(other, "#1\nid=\"A\"\n#2\nid=\"a\"\n");
  EXPECT_EQ(LastReport(), "'desc' entry in '*memory*' (1) not unique: 'a'");
  EXPECT_EQ(other.FindEntry("a"), 0);
}

// Blocks are walked with StartBlockRead, then NextBlock, which returns 1 and the name of the next
// block at the current depth, then EnterBlock or SkipBlock. ExitBlock goes back up one depth and
// continues after the block just left. When a depth has no more blocks, NextBlock returns 0 and
// empties the name.
TEST(ConfigFileReaderTest, BlockReading) {
  ConfigFileReader reader;
  Load(reader,
       "#base\n"
       "speed=1\n"
       "attack {\n"
       "  power=10\n"
       "  range=3\n"
       "}\n"
       "defend {\n"
       "  power=20\n"
       "}\n"
       "##child\n"
       "attack {\n"
       "  power=11\n"
       "  combo {\n"
       "    hits=2\n"
       "  }\n"
       "}\n"
       "other {\n"
       "  power=30\n"
       "}\n");
  ASSERT_EQ(reader.GetEntryCount(), 2);
  String name;
  int v = 0;

  reader.StartBlockRead(1);
  ASSERT_EQ(reader.NextBlock(name), 1);
  EXPECT_STREQ(name.CStr(), "attack");
  reader.EnterBlock();
  EXPECT_EQ(reader.GetInt("power", v), 0);
  EXPECT_EQ(v, 11);
  // The parent's block of the same name at the same place supplies the rest.
  EXPECT_EQ(reader.GetInt("range", v, 1), 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(reader.GetInt("range", v), 1);  // negative entries read this block only
  EXPECT_EQ(reader.GetInt("hits", v), 1);   // nested blocks are not this block
  ASSERT_EQ(reader.NextBlock(name), 1);
  EXPECT_STREQ(name.CStr(), "combo");
  reader.EnterBlock();
  EXPECT_EQ(reader.GetInt("hits", v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(reader.NextBlock(name), 0);
  EXPECT_STREQ(name.CStr(), "");
  reader.ExitBlock();
  EXPECT_EQ(reader.NextBlock(name), 0);
  reader.ExitBlock();
  EXPECT_EQ(reader.GetBlockDepth(), 0);

  ASSERT_EQ(reader.NextBlock(name), 1);
  EXPECT_STREQ(name.CStr(), "other");
  reader.EnterBlock();
  EXPECT_EQ(reader.GetInt("power", v, 1), 0);
  EXPECT_EQ(v, 30);
  // Blocks are paired with the parent's by place and name: the second block is "other" here and
  // "defend" in the parent, so nothing is inherited.
  EXPECT_EQ(reader.GetInt("range", v, 1), 1);  // the parent's block here is "defend"
  reader.ExitBlock();
  EXPECT_EQ(reader.NextBlock(name), 0);
  reader.EndBlockRead();
  // Depth -1 means that no block reading is under way; 0 is the entry's own level. From here a
  // lookup without an entry covers the whole text again and finds the first "power", the 10 in the
  // parent.
  EXPECT_EQ(reader.GetBlockDepth(), -1);
  EXPECT_EQ(reader.GetInt("power", v), 0);
  EXPECT_EQ(v, 10);

  reader.StartBlockRead(0);
  ASSERT_EQ(reader.NextBlock(name), 1);
  // Passes over "attack" without entering it, so the next call gives "defend".
  reader.SkipBlock();
  ASSERT_EQ(reader.NextBlock(name), 1);
  EXPECT_STREQ(name.CStr(), "defend");
  reader.EnterBlock();
  EXPECT_EQ(reader.GetInt("power", v), 0);
  EXPECT_EQ(v, 20);
  reader.ExitBlock();
  EXPECT_EQ(reader.NextBlock(name), 0);
  reader.EndBlockRead();
}

// The calls depend on their order: NextBlock needs StartBlockRead, EnterBlock needs a block found
// by NextBlock, and ExitBlock needs an entered one. The load accepts "block{" and a brace without
// a name, but NextBlock raises an error when it reaches such a line.
TEST(ConfigFileReaderTest, BlockReadingErrors) {
  ConfigFileReader reader;
  Load(reader, "#a\nx=1\nblock{\n}\n{\n}\n");
  String name;
  EXPECT_EQ(ErrorOf([&] { reader.NextBlock(name); }), "NextBlock() before block read start in file '*memory*'");
  reader.StartBlockRead(0);
  EXPECT_EQ(ErrorOf([&] { reader.EnterBlock(); }), "Invalid EnterBlock() at line 1 in file '*memory*'");
  EXPECT_EQ(ErrorOf([&] { reader.ExitBlock(); }), "Invalid ExitBlock() at line: 1 in file '*memory*'");
  EXPECT_EQ(ErrorOf([&] { reader.NextBlock(name); }), "Unreachable code in file '*memory*' at line 3");
  reader.EndBlockRead();

  ConfigFileReader bad;
  Load(bad, "#a\n  {\n}\n");
  bad.StartBlockRead(0);
  EXPECT_EQ(ErrorOf([&] { bad.NextBlock(name); }), "Unreachable code in file '*memory*' at line 2");
  // A bad entry reads from the first line of the text.
  bad.StartBlockRead(7);
  EXPECT_EQ(ErrorOf([&] { bad.NextBlock(name); }), "Unreachable code in file '*memory*' at line 2");
}

// Open returns 0 on success, 1 when the file can't be opened and 4 when a line is too long, with
// the reason in GetErrorText. A brace error is thrown instead, and its message names the file
// rather than '*memory*'.
TEST(ConfigFileReaderTest, OpenReadsFilesAndReportsLoadFailures) {
  WriteWholeFile("game.cfg", "; settings\r\nwidth=1024\r\nfullscreen = 1\r\n");
  ConfigFileReader reader;
  ASSERT_EQ(reader.Open("game.cfg"), 0);
  EXPECT_TRUE(reader.IsLoaded());
  int v = 0;
  EXPECT_EQ(reader.GetInt("width", v), 0);
  EXPECT_EQ(v, 1024);
  EXPECT_FALSE(reader.HasChanged());

  EXPECT_EQ(reader.Open("missing.cfg"), 1);
  EXPECT_STREQ(reader.GetErrorText(), "Can not open file missing.cfg, Code:2");
  // The failed Open also drops the file loaded before; the reader doesn't fall back to the old
  // text.
  EXPECT_FALSE(reader.IsLoaded());

  WriteWholeFile("long.cfg", "a=1\n" + std::string(70000, 'x') + "\n");
  EXPECT_EQ(reader.Open("long.cfg"), 4);
  EXPECT_STREQ(reader.GetErrorText(), "Line too long in file long.cfg");

  WriteWholeFile("braces.cfg", "#a\n}\n");
  EXPECT_EQ(ErrorOf([&] { reader.Open("braces.cfg"); }), "Invalid '}' in file 'braces.cfg' at line 2");

  // Unparsed: the text is there, the lines are not.
  ASSERT_EQ(reader.Open("game.cfg", false), 0);
  EXPECT_EQ(reader.GetLineCount(), 0);
  EXPECT_EQ(reader.GetInt("width", v), 1);

  // Append with rebuild sees the keys and entries of both files.
  WriteWholeFile("more.cfg", "#extra\nheight=768");
  // Opened again with parsing, since the call before left the reader without lines. The file has
  // no entry of its own, so the appended "#extra" becomes entry 0.
  ASSERT_EQ(reader.Open("game.cfg"), 0);
  ASSERT_EQ(reader.Append("more.cfg", true), 0);
  EXPECT_EQ(reader.GetEntryCount(), 1);
  EXPECT_EQ(reader.GetInt("height", v, 0), 0);
  EXPECT_EQ(v, 768);
}

TEST(ConfigFileReaderTest, HostileInputNeverCrashes) {
  // Binary bytes, NUL bytes, unbalanced quotes and braces, huge tokens.
  std::string text = "#\x01\x02\x03\nkey=\x80\x81\xFF\n";
  // The explicit length of 7 keeps the three NUL bytes; without it the string would end after
  // "nul=".
  text += std::string("nul=\0\0\0", 7) + "\n";
  text += "q=\"\"\"\"\"\n";
  text += "t=" + std::string(5000, '9') + "\n";
  text += "n=" + std::string(5000, 'a') + "\n";
  text += "list=" + std::string(20000, ',') + "\n";
  text += std::string(60000, '"') + "\n";
  // Braces are left out because Load expects the text to load without a brace error.
  for (int i = 0; i < 256; ++i)
    if (i != '{' && i != '}') text += char(i);
  text += "\n#end\n";
  NamedValueMap constants;
  ConfigFileReader reader;
  reader.SetConstants(&constants);
  reader.SetIndexKey("key");
  Load(reader, text);
  double d = 0;
  reader.GetDouble("key", d);
  reader.GetDouble("nul", d);
  reader.GetDouble("t", d);
  EXPECT_GT(d, 1e126);  // the first 127 digits
  reader.GetDouble("n", d);
  EXPECT_EQ(d, 0);
  String s;
  // The first two of the five quotes already form a complete, empty string.
  EXPECT_EQ(reader.GetString("q", s), 0);
  // Every "," starts a value, which reads as the unknown constant ",".
  float list[4];
  EXPECT_EQ(reader.GetFloatList("list", list, 4), 4);
  String strings[3];
  EXPECT_EQ(reader.GetStringList("list", strings, 3), 1);
  int a, b;
  EXPECT_EQ(reader.GetInt2("list", a, b), 0);
  reader.StartBlockRead(0);
  String name;
  EXPECT_EQ(reader.NextBlock(name), 0);
  reader.EndBlockRead();

  // A token is read up to 127 characters.
  ConfigFileReader longNumber;
  // The 127 characters that are read are 126 zeros and the "1"; the "2" after them is dropped, so
  // the result is 1 and not 12.
  Load(longNumber, "v=" + std::string(126, '0') + "12");
  longNumber.GetDouble("v", d);
  EXPECT_EQ(d, 1);
}

// The values read aren't compared. The test passes when the calls return, and since nothing here
// catches exceptions, one that escapes makes it fail.
TEST(ConfigFileReaderTest, RandomTextsGiveErrorsNotCrashes) {
  // Texts made of the syntax's own pieces in random order, read every way there is.
  const char* pieces[] = {"#",  "##", "{",   "}",  "=",  ",",     "\"",   ";",    "\n",  "\r", "\r\n", " ",
                          "\t", "k",  "key", "1",  "-2", "1e3",   "name", "desc", "\x01", "\xFF", "\0", "blk {"};
  uint32_t seed = 12345;
  // A linear congruential generator on unsigned arithmetic, whose overflow wraps by definition.
  // With the fixed start value a failing round comes back on the next run. The result lies between
  // 0 and 32767.
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  NamedValueMap constants;
  constants.Set("name", 2);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int n = int(next() % 200); n > 0; --n) {
      const char* piece = pieces[next() % (sizeof pieces / sizeof *pieces)];
      // The NUL piece looks like an empty C string, so it has to be added as a string of one
      // character.
      text += piece[0] ? std::string(piece) : std::string(1, '\0');
    }
    ConfigFileReader reader;
    reader.SetConstants(&constants);
    reader.SetIndexKey("desc");
    // Many of these texts have unbalanced braces. With throwing off, the load reports them by its
    // return code, which is ignored here, and the reads below run on whatever was loaded.
    reader.SetThrowOnError(false);
    reader.LoadFromMemory(int(text.size()), text.data());
    // Runs from -2 up to the entry count itself, which takes in the negative numbers for the whole
    // text and one entry past the end.
    for (int entry = -2; entry <= reader.GetEntryCount(); ++entry) {
      double d;
      int a, b;
      float f[3];
      String s, list[3];
      reader.GetDouble("key", d, entry);
      reader.GetString("name", s, entry);
      reader.GetInt2("key", a, b, entry);
      reader.GetStringFloat3("k", s, f[0], f[1], f[2], entry);
      reader.GetFloatList("key", f, 3, entry);
      reader.GetStringList("desc", list, 3, entry);
      reader.StartBlockRead(entry);
      String name;
      // EnterBlock is called just after NextBlock has returned 1, as it requires. The random
      // ExitBlock varies the depth, the step limit bounds the walk, and EndBlockRead ends it at
      // whatever depth was reached.
      for (int steps = 0; steps < 20 && reader.NextBlock(name) == 1; ++steps) {
        reader.EnterBlock();
        reader.GetDouble("key", d);
        reader.GetDouble("k", d, entry);
        if (next() % 2) reader.ExitBlock();
      }
      reader.EndBlockRead();
      reader.GetEntryDesc(entry);
      reader.GetEntryTextLength(entry);
    }
    // The setters change the text, so they come after the reads, and the search by name then runs
    // on the edited reader.
    reader.SetInt("key", 3);
    reader.SetString("name", "v");
    reader.SetInt2("k", int(next() % 4) - 1, 1, 2);
    reader.SetValue("x", 0.5);
    reader.FindEntry("desc");
  }
}

// Lookups go through the key index; these cases hold its answers to the line-by-line rules.
TEST(ConfigFileReaderTest, KeyLookupRulesTable) {
  const std::string text =
      "top=1\n"                 // 0
      "Top=2\n"                 // 1
      "  ; top=3\n"             // 2
      "speed\n"                 // 3: the key alone is no key line
      "speedy=4\n"              // 4
      "speed  = = 5\n"          // 5
      "pos3_1=6\n"              // 6
      "a b=7\n"                 // 7
      "#one\n"                  // 8
      "x=10\n"                  // 9
      "x=11\n"                  // 10
      "y=12\n"                  // 11
      "##one.sub\n"             // 12
      "Y=13\n"                  // 13
      "z=14\n"                  // 14
      "#two\n"                  // 15
      "z=15\n"                  // 16
      "\xC4key=16\n"            // 17: bytes above 127 compare as they are
      "$cost=17\n";             // 18: a key below "A" matches as a prefix
  struct Case {
    int entry;
    const char* key;
    bool caseSensitive;
    // Line of the first match counted from 0, -1 when there is none, and -2 when the entry number
    // lies past the last entry. An entry's own lines come before its parent's: for entry 1, "y"
    // gives 13 without regard to case, but 11 with it, since "Y" no longer matches and the parent
    // is asked.
    int line;
  } cases[] = {
      {-1, "top", false, 0},      {-1, "TOP", false, 0},      {-1, "Top", true, 1},
      {-1, "tOP", true, -1},      {-1, "speed", false, 5},    {-1, "speedy", false, 4},
      {-1, "spee", false, -1},    {-1, "pos3_1", false, 6},   {-1, "a b", false, 7},
      {-1, "a", false, 7},        {-1, "x", false, 9},        {-2, "z", false, 14},
      {0, "x", false, 9},         {0, "y", false, 11},        {1, "y", false, 13},
      {1, "y", true, 11},         {1, "x", false, 9},         {0, "z", false, -1},
      {1, "z", false, 14},        {2, "z", false, 16},        {2, "x", false, -1},
      {3, "x", false, -2},        {-3, "x", false, -1},       {-1, "\xC4KEY", false, 17},
      {-1, "\xE4key", false, -1}, {-1, "$", false, 18},       {-1, "$cost", false, 18},
      {-1, "", false, -1},        {-1, "top\n", false, -1},   {-1, "=", false, -1},
  };
  for (const Case& c : cases) {
    ConfigFileReader reader;
    Load(reader, text);
    // Set after the load, so the index built by the load has to serve both case rules.
    reader.SetCaseSensitive(c.caseSensitive);
    EXPECT_EQ(reader.FindKeyLine(c.entry, c.key), c.line) << c.entry << " / " << c.key;
  }

  // Indices compose the key before it is looked up; the first match in line order wins.
  ConfigFileReader reader;
  // The underscore between the indices keeps 3 and 1 apart from 31: the first asks for "pos3_1",
  // the second for "pos31".
  Load(reader, "pos3=1\npos3_1=2\npos3_1=3\npos31=4\n");
  int v = 0;
  EXPECT_EQ(reader.GetInt("pos", v, -1, 3), 0);
  EXPECT_EQ(v, 1);
  float f = 0;
  EXPECT_EQ(reader.GetFloat("pos", f, -1, 3, 1), 0);
  EXPECT_EQ(f, 2.0f);
  EXPECT_EQ(reader.GetInt("pos", v, -1, 31), 0);
  EXPECT_EQ(v, 4);

  // Switching the case rule after the load, and back, answers by the rule in force.
  reader.SetCaseSensitive(true);
  EXPECT_EQ(reader.GetInt("POS3", v), 1);
  reader.SetCaseSensitive(false);
  EXPECT_EQ(reader.GetInt("POS3", v), 0);
}

TEST(ConfigFileReaderTest, LookupsSeeEditsAndAppends) {
  ConfigFileReader reader;
  Load(reader, "#a\nold=1\n#b\nnew=2\n");
  int v = 0;
  // A line inserted before another key line of the same name wins from then on.
  ASSERT_EQ(reader.InsertLine(1, "new=3"), 0);
  EXPECT_EQ(reader.FindKeyLine(0, "new"), 1);
  EXPECT_EQ(reader.GetInt("new", v), 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(reader.GetInt("new", v, 1), 0);
  EXPECT_EQ(v, 2);
  // Renaming a key by editing its line moves it in the index.
  ASSERT_EQ(reader.ReplaceInLine(2, 0, 3, "gone"), 0);
  EXPECT_EQ(reader.GetInt("old", v, 0), 1);
  EXPECT_EQ(reader.GetInt("gone", v, 0), 0);
  EXPECT_EQ(v, 1);
  // The key doesn't exist yet, so the setter adds it, and the lookup finds it without a new load.
  EXPECT_EQ(reader.SetInt("fresh", 7), 0);
  EXPECT_EQ(reader.GetInt("fresh", v), 0);
  EXPECT_EQ(v, 7);

  WriteWholeFile("first.cfg", "a=1\n");
  WriteWholeFile("second.cfg", "b=2\na=3\n");
  ConfigFileReader appended;
  ASSERT_EQ(appended.Open("first.cfg"), 0);
  ASSERT_EQ(appended.Append("second.cfg", true), 0);
  EXPECT_EQ(appended.GetInt("b", v), 0);
  EXPECT_EQ(v, 2);
  // The first file's lines come first, so its a=1 wins over the a=3 appended after it.
  EXPECT_EQ(appended.GetInt("a", v), 0);
  EXPECT_EQ(v, 1);
}

// Block reading through the index: keys of the current depth only, up to the block's end, with
// the entry's and the parent's line limits.
TEST(ConfigFileReaderTest, BlockLookupsStopAtTheBlockEnd) {
  ConfigFileReader reader;
  Load(reader,
       "#base\n"          // 0
       "first {\n"        // 1
       "  inner {\n"      // 2
       "    k=1\n"        // 3
       "  }\n"            // 4
       "  k=2\n"          // 5
       "}\n"              // 6
       "second {\n"       // 7
       "  j=3\n"          // 8
       "}\n"              // 9
       "k=4\n"            // 10
       "#other\n"         // 11
       "third {\n"        // 12
       "  k=5\n"          // 13
       "}\n"              // 14
       "m=6\n");          // 15
  String name;
  int v = 0;
  reader.StartBlockRead(0);
  // At depth 0 the nested keys are not the entry's: the first depth-0 line is line 10.
  EXPECT_EQ(reader.FindKeyLine(-1, "k"), 10);
  // A negative entry reads the current block, which at depth 0 runs on past the entry; the
  // entry's own search stops after its line count.
  EXPECT_EQ(reader.FindKeyLine(-1, "m"), 15);
  EXPECT_EQ(reader.FindKeyLine(0, "m"), -1);
  ASSERT_EQ(reader.NextBlock(name), 1);
  reader.EnterBlock();
  // Line 3 lies deeper, line 5 is this block's.
  EXPECT_EQ(reader.FindKeyLine(-1, "k"), 5);
  EXPECT_EQ(reader.FindKeyLine(-1, "j"), -1);  // in the next block
  ASSERT_EQ(reader.NextBlock(name), 1);
  reader.EnterBlock();
  EXPECT_EQ(reader.FindKeyLine(-1, "k"), 3);
  // Two exits are needed: one leaves "inner", the other "first". After that NextBlock goes on
  // behind "first".
  reader.ExitBlock();
  reader.ExitBlock();
  ASSERT_EQ(reader.NextBlock(name), 1);
  EXPECT_STREQ(name.CStr(), "second");
  reader.EnterBlock();
  EXPECT_EQ(reader.GetInt("j", v), 0);
  EXPECT_EQ(v, 3);
  // The keys of the same depth in the next entry's block lie past this block's end.
  EXPECT_EQ(reader.FindKeyLine(-1, "k"), -1);
  EXPECT_EQ(reader.FindKeyLine(0, "k"), -1);
  reader.ExitBlock();
  EXPECT_EQ(reader.FindKeyLine(-1, "k"), 10);
  reader.EndBlockRead();

  reader.StartBlockRead(1);
  // At depth 0 the "k" of entry 1 is hidden inside "third"; it is found after entering the block,
  // where "m" in turn is out of reach.
  EXPECT_EQ(reader.FindKeyLine(1, "k"), -1);
  EXPECT_EQ(reader.FindKeyLine(1, "m"), 15);
  ASSERT_EQ(reader.NextBlock(name), 1);
  reader.EnterBlock();
  EXPECT_EQ(reader.FindKeyLine(1, "k"), 13);
  EXPECT_EQ(reader.FindKeyLine(1, "m"), -1);
  // Ends the reading from inside "third", without an ExitBlock first.
  reader.EndBlockRead();
}

// The index answers as the line-by-line rules do, over random texts, keys, entries and blocks.
TEST(ConfigFileReaderTest, IndexedLookupsMatchTheLineRules) {
  const char* keys[] = {"a", "A", "b", "ab", "a1", "#", "x_y", "\xC4", "b b"};
  // The forms include lines that must not match: the bare key, a comment, and the key as the tail
  // of a longer name.
  const char* lineForms[] = {"%s=1", "  %s 2", "%s", ";%s=3", "\t%s==4", "%s=5 ; note", "x%s=6"};
  MersenneTwister random;
  random.Seed(1234, 0);
  auto pick = [&](int n) { return int(random.NextUInt32() % uint32_t(n)); };
  for (int round = 0; round < 200; ++round) {
    std::string text;
    int depth = 0;
    const int lines = 1 + pick(40);
    for (int l = 0; l < lines; ++l) {
      const int kind = pick(10);
      if (kind == 0) {
        text += pick(2) ? "#entry\n" : "##sub\n";
        // Blocks are closed per entry, so the count of open ones starts again with a new entry.
        depth = 0;
      } else if (kind == 1 && depth < 3) {
        text += "blk {\n";
        ++depth;
      } else if (kind == 2 && depth > 0) {
        text += "}\n";
        --depth;
      } else {
        char line[64];
        // The numbers given to pick are the lengths of the two arrays and have to change with
        // them.
        std::snprintf(line, sizeof line, lineForms[pick(7)], keys[pick(9)]);
        text += line;
        text += "\n";
      }
    }
    while (depth-- > 0) text += "}\n";
    ConfigFileReader reader;
    // A key line such as "#=1" starts an entry too, and a "}" after it may then have no open block
    // in that entry. ErrorOf takes the load error, and the comparison goes on with what the reader
    // holds.
    ErrorOf([&] { reader.LoadFromMemory(int(text.size()), text.data()); });
    reader.SetCaseSensitive(round % 3 == 0);
    // The rules, line by line, for the whole text and for an entry and its parent.
    auto scan = [&](int first, int count, const char* key) {
      for (int l = first; l < first + count && l < reader.GetLineCount(); ++l)
        if (reader.FindKeyOnLine(l, key) >= 0) return l;
      return -1;
    };
    for (const char* key : keys) {
      EXPECT_EQ(reader.FindKeyLine(-1, key), scan(0, reader.GetLineCount(), key)) << text << key;
      for (int e = 0; e < reader.GetEntryCount(); ++e) {
        const ConfigFileReader::Entry* entry = reader.GetEntry(e);
        int expected = scan(entry->firstLine, entry->lineCount, key);
        // The parent is asked when the entry itself has no match, and the search ends there: the
        // parent's own parent isn't followed.
        if (expected < 0 && entry->parent >= 0) {
          const ConfigFileReader::Entry* parent = reader.GetEntry(entry->parent);
          expected = scan(parent->firstLine, parent->lineCount, key);
        }
        EXPECT_EQ(reader.FindKeyLine(e, key), expected) << text << key << " entry " << e;
      }
    }
  }
}

// A message about an entry or a key names the file the line came from (an appended file
// names itself) and the line's number in that file; the linked reader's line when its value
// is the one that counts.
TEST(ConfigFileReaderTest, PlacesNameTheFileAndTheLine) {
  WriteWholeFile("place_a.cfg", "top=1\n#first\ndesc=\"A\"\nspeed=2\n");
  WriteWholeFile("place_b.cfg", "; the second file\n#second\ndesc=\"B\"\n\nspeed=3\nBLOCK {\nspeed=4\n}\n");
  ConfigFileReader reader;
  reader.SetIndexKey("desc");
  // Opened without parsing and completed by the append with rebuild; the blocks and the desc index
  // are then built by calls of their own.
  ASSERT_EQ(reader.Open("place_a.cfg", false), 0);
  ASSERT_EQ(reader.Append("place_b.cfg", true), 0);
  ASSERT_EQ(reader.ParseBlocks(), 0);
  reader.BuildDescIndex();
  ConfigFileReader linked;
  Load(linked, "width=800\n\nheight=600\n");
  struct Case {
    int entry;
    const char* key;
    const char* place;
  } cases[] = {
      {0, "speed", "file:'place_a.cfg', line: 4"},
      {0, "desc", "file:'place_a.cfg', line: 3"},
      {0, "missing", "file:'place_a.cfg', line: 2"},  // the entry's line
      {0, nullptr, "file:'place_a.cfg', line: 2"},
      {1, "speed", "file:'place_b.cfg', line: 5"},
      {1, nullptr, "file:'place_b.cfg', line: 2"},
      {-1, "top", "file:'place_a.cfg', line: 1"},
      {-1, "missing", "file:'place_a.cfg'"},
      {5, "speed", "file:'place_a.cfg'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    EXPECT_STREQ(reader.PlaceOf(c.entry, c.key).CStr(), c.place);
  }
  // While blocks are read: the key in the current block.
  reader.StartBlockRead(1);
  String name;
  ASSERT_EQ(reader.NextBlock(name), 1);
  reader.EnterBlock();
  EXPECT_STREQ(reader.PlaceOf(1, "speed").CStr(), "file:'place_b.cfg', line: 7");
  reader.ExitBlock();
  reader.EndBlockRead();
  // The linked reader's value wins, and so does its line.
  reader.SetLinkedReader(&linked);
  EXPECT_STREQ(reader.PlaceOf(-1, "height").CStr(), "file:'*memory*', line: 3");
  EXPECT_STREQ(reader.PlaceOf(0, "speed").CStr(), "file:'place_a.cfg', line: 4");
}

// Names the index cannot hold stop the load with the file and the line of the name.
TEST(ConfigFileReaderTest, AnUnindexableNameNamesItsFileAndLine) {
  EXPECT_EQ(LoadError("#a\ndesc=\"A\"\n#b\n\ndesc=\"\"\n", "desc"), "file:'*memory*', line: 5: Empty name string");
  EXPECT_EQ(LoadError("#a\ndesc=\"\x01x\"\n", "desc"),
            "file:'*memory*', line: 2: Character in name string out of range: 1");
  WriteWholeFile("empty_name.cfg", "; items\n#sword\ndesc=\"\"\n");
  ConfigFileReader reader;
  reader.SetIndexKey("desc");
  EXPECT_EQ(ErrorOf([&] { reader.Open("empty_name.cfg"); }), "file:'empty_name.cfg', line: 3: Empty name string");
  // The thrown message stays available as the reader's error text.
  EXPECT_STREQ(reader.GetErrorText(), "file:'empty_name.cfg', line: 3: Empty name string");
}
