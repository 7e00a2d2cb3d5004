/*
 * Pins down String and its 16-bit counterpart wString: construction, conversion, formatting,
 * growth, comparison and ownership of text. An empty string may hold no buffer at all or just a
 * terminator; both compare equal, and only GetText tells them apart. The length is stored apart
 * from the terminator, so code that writes into the buffer directly has to call UpdateLength when
 * the text is shorter than the length it asked for. Several tests pass a string's own text back to
 * it, which obliges each operation to read its source before releasing or overwriting it.
 */
#include "core/String.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringTest, EmptyFormsAreAllEqual) {
  String byDefault;
  String fromNull(static_cast<const char*>(nullptr));
  String fromEmpty("");
  String assignedNull("x");
  assignedNull = static_cast<const char*>(nullptr);
  String assignedEmpty("x");
  assignedEmpty = "";

  // The list mixes strings without a buffer and one with a bare terminator. Each is compared with
  // every other, so neither form may depend on which side it stands.
  const String* all[] = {&byDefault, &fromNull, &fromEmpty, &assignedNull, &assignedEmpty};
  for (const String* s : all) {
    EXPECT_TRUE(*s == "");
    EXPECT_TRUE(*s == static_cast<const char*>(nullptr));
    EXPECT_FALSE(*s != "");
    EXPECT_FALSE(*s == "a");
    EXPECT_TRUE(s->EqualsNoCase(""));
    // CStr gives a readable empty text even where GetText is null.
    EXPECT_STREQ(s->CStr(), "");
    EXPECT_EQ(s->GetLength(), 0);
    for (const String* other : all) EXPECT_TRUE(*s == *other);
  }
  // Assignment of null or empty frees; construction from an empty text keeps a terminator.
  EXPECT_EQ(byDefault.GetText(), nullptr);
  EXPECT_EQ(assignedNull.GetText(), nullptr);
  EXPECT_EQ(assignedEmpty.GetText(), nullptr);
  ASSERT_NE(fromEmpty.GetText(), nullptr);
  EXPECT_EQ(fromEmpty.GetText()[0], 0);
}

TEST(StringTest, WidthConversions) {
  // Narrowing keeps codes that fit one byte, such as 0xE9, and puts a blank in place of larger
  // ones such as 0x20AC, so the length stays 3.
  const char16_t wide[] = {u'A', 0x00E9, 0x20AC, 0};
  String narrow(wide);
  ASSERT_EQ(narrow.GetLength(), 3);
  EXPECT_EQ(narrow.CStr()[0], 'A');
  // The cast is needed where char is signed, since the byte would otherwise compare as -23.
  EXPECT_EQ(static_cast<unsigned char>(narrow.CStr()[1]), 0xE9);
  EXPECT_EQ(narrow.CStr()[2], ' ');

  const char byte[] = {char(0xE9), 'z', 0};
  wString constructed(byte);
  wString assigned;
  assigned = byte;
  // Widening has to treat the byte as unsigned: sign extension would turn 0xE9 into 0xFFE9.
  for (const wString* w : {&constructed, &assigned}) {
    ASSERT_EQ(w->GetLength(), 2);
    EXPECT_EQ(w->CStr()[0], char16_t(0x00E9));
    EXPECT_EQ(w->CStr()[1], u'z');
    EXPECT_EQ(w->CStr()[2], 0);
  }
}

TEST(StringTest, FormatKeepsUpTo4094Characters) {
  std::string full(4094, 'x');
  String s;
  s.Format("%s", full.c_str());
  EXPECT_EQ(s.GetLength(), 4094);
  EXPECT_EQ(std::string(s.CStr()), full);

  s.Format("%s!", full.c_str());  // one too many: cut to 4,094
  EXPECT_EQ(s.GetLength(), 4094);
  EXPECT_EQ(std::string(s.CStr()), full);

  s.Format("%d-%s", 42, "ab");
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_TRUE(s == "42-ab");

  s.Format("%s", "");
  // A result without characters releases the buffer and leaves no bare terminator.
  EXPECT_EQ(s.GetText(), nullptr);

  // The string's own text may be an argument.
  s = "abc";
  // Both arguments point into the buffer being replaced, so the result must be complete before the
  // old text goes.
  s.Format("%s%s", s.CStr(), s.CStr());
  EXPECT_TRUE(s == "abcabc");
}

TEST(StringTest, AppendAndConcatenate) {
  String empty;
  empty += String();
  empty += "";
  // Appending nothing to a string without a buffer must not allocate one.
  EXPECT_EQ(empty.GetText(), nullptr);

  String a("ab");
  String b = a + "cd";
  EXPECT_TRUE(b == "abcd");
  EXPECT_EQ(b.GetLength(), 4);
  EXPECT_TRUE(a == "ab");
  EXPECT_TRUE(a + String() == "ab");
  EXPECT_TRUE(String() + a == "ab");
  // Source and target are one object, so the source length has to be taken before the target
  // grows; otherwise the copy would chase its own end.
  a += a;
  EXPECT_TRUE(a == "abab");
  // A source inside the string's own buffer.
  a += a.CStr() + 2;
  // The source started at the third character of "abab", so "ab" was added even though the buffer
  // may have moved.
  EXPECT_TRUE(a == "ababab");
  EXPECT_EQ(a.GetLength(), 6);

  wString w(u"x");
  w += u"yz";
  w += wString(u"!");
  EXPECT_TRUE(w == u"xyz!");
  EXPECT_TRUE(w + u"?" == u"xyz!?");
}

// Appending grows the buffer ahead of the text; every other operation sees only the text.
TEST(StringTest, AppendsPieceByPieceThenOtherOperations) {
  String s;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const char piece[2] = {static_cast<char>('a' + i % 26), 0};
    s += piece;
    expected += piece;
    // This holds for i = 0, 4999, 9998, 14997 and 19996, each time repeating the last character
    // from within the string's own buffer.
    if (i % 4999 == 0) {
      // A source inside the grown buffer.
      s += s.CStr() + s.GetLength() - 1;
      expected += expected.back();
    }
  }
  ASSERT_EQ(s.GetLength(), static_cast<int>(expected.size()));
  EXPECT_EQ(std::string(s.CStr()), expected);

  String copy(s);
  EXPECT_TRUE(copy == s);
  String moved(std::move(copy));
  EXPECT_TRUE(moved == s);
  // The buffer has changed owner, and the new one must be able to go on growing it.
  moved += "!";
  EXPECT_EQ(moved.GetLength(), s.GetLength() + 1);
  copy = moved;  // the moved-from string takes a text again
  EXPECT_TRUE(copy == moved);

  String t("ab");
  // From here on the buffer may be larger than the text, so each following operation has to work
  // from the length and not from the room available.
  t += "cd";
  t.Insert(1, String("X"));
  EXPECT_TRUE(t == "aXbcd");
  t += "e";
  t.SetLength(3);
  EXPECT_TRUE(t == "aXb");
  t += "yz";
  EXPECT_TRUE(t == "aXbyz");
  // This raises the length to 40 while the text still ends after 5 characters; UpdateLength
  // measures it again.
  t.EnsureLength(40);
  EXPECT_STREQ(t.CStr(), "aXbyz");
  t.UpdateLength();
  EXPECT_EQ(t.GetLength(), 5);
  t = "q";
  t += "r";
  EXPECT_TRUE(t == "qr");
  t.Free();
  t += "s";
  EXPECT_TRUE(t == "s");
}

TEST(StringTest, SetLengthAndNewBuffer) {
  // Zero and negative lengths both release the buffer.
  for (int n : {0, -1}) {
    String s("hello");
    s.SetLength(n);
    EXPECT_EQ(s.GetText(), nullptr) << n;
    EXPECT_EQ(s.GetLength(), 0) << n;
  }
  String s("hello");
  s.SetLength(3);
  EXPECT_TRUE(s == "hel");
  s.SetLength(5);  // grows: the old end is terminated, the caller fills the rest
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_STREQ(s.CStr(), "hel");

  // A new buffer of length 0 still holds a terminator, unlike SetLength(0); only a negative length
  // leaves the string without one.
  s.NewBuffer(0);
  ASSERT_NE(s.GetText(), nullptr);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_TRUE(s == "");
  s.NewBuffer(-1);
  EXPECT_EQ(s.GetText(), nullptr);
  // The length is 2 at once and the terminator is already in place, so the caller only fills in
  // the two characters.
  s.NewBuffer(2);
  s.GetBuffer()[0] = 'o';
  s.GetBuffer()[1] = 'k';
  EXPECT_EQ(s.GetLength(), 2);
  EXPECT_TRUE(s == "ok");
}

TEST(StringTest, EnsureLengthThenUpdateLength) {
  String s;
  s.EnsureLength(256);
  EXPECT_EQ(s.GetLength(), 256);
  EXPECT_STREQ(s.CStr(), "");
  // The buffer has room for 256 characters and the terminator, hence 257. The stored length stays
  // 256 until UpdateLength finds the end of the text.
  StrCopy(s.GetBuffer(), 257, "/usr/share/brask");
  s.UpdateLength();
  EXPECT_EQ(s.GetLength(), 16);
  EXPECT_TRUE(s == "/usr/share/brask");

  // Growing keeps the text.
  String t("keep");
  t.EnsureLength(10);
  EXPECT_EQ(t.GetLength(), 10);
  EXPECT_STREQ(t.CStr(), "keep");
  t.UpdateLength();
  EXPECT_EQ(t.GetLength(), 4);
}

TEST(StringTest, WideInsert) {
  wString s(u"held");
  wString unchanged = s;
  // Inserting an empty string changes nothing.
  s.Insert(0, wString());
  EXPECT_TRUE(s == unchanged.CStr());
  s.Insert(2, wString(u"ll"));
  EXPECT_TRUE(s == u"hellld");
  s.Insert(0, wString(u">"));
  EXPECT_TRUE(s == u">hellld");
  // Position 7 equals the length, so this insertion appends without padding.
  s.Insert(7, wString(u"<"));
  EXPECT_TRUE(s == u">hellld<");
  // Past the end: padded up to the position first.
  wString t(u"ab");
  t.Insert(4, wString(u"c"));
  EXPECT_EQ(t.GetLength(), 5);
  EXPECT_TRUE(t == u"ab  c");
}

TEST(StringTest, ComparisonsAndCase) {
  String s("Data/Levels");
  EXPECT_TRUE(s == "Data/Levels");
  EXPECT_TRUE(s != "data/levels");
  EXPECT_TRUE(s.EqualsNoCase("DATA/levels"));
  EXPECT_TRUE(s.EqualsNoCase(String("data/LEVELS")));
  // Null counts as an empty text here, so it does not match a string that has characters.
  EXPECT_FALSE(s.EqualsNoCase(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(String().EqualsNoCase("x"));

  s.SlashesToBackslashes();
  EXPECT_TRUE(s == "Data\\Levels");
  s.MakeUpper();
  EXPECT_TRUE(s == "DATA\\LEVELS");
  s.MakeLower();
  EXPECT_TRUE(s == "data\\levels");
  String none;
  // Conversions on a string without a buffer do nothing and allocate nothing.
  none.MakeUpper();
  none.SlashesToBackslashes();
  EXPECT_EQ(none.GetText(), nullptr);

  wString w(u"Ab\u00e9");
  w.MakeUpper();
  EXPECT_TRUE(w == u"AB\u00e9");  // case conversion is that of the C locale
  EXPECT_TRUE(w.EqualsNoCase(u"ab\u00e9"));
}

TEST(StringTest, CharacterPrimitives) {
  String s;
  EXPECT_EQ(s.CharLen("abc"), 3);
  EXPECT_LT(s.CharCmp("a", "b"), 0);
  EXPECT_EQ(s.CharICmp("ABC", "abc"), 0);
  EXPECT_EQ(s.CharNCmp("abX", "abY", 2), 0);
  EXPECT_EQ(s.CharNICmp("ABx", "aby", 2), 0);
  EXPECT_STREQ(s.CharFind("hello", "ll"), "llo");
  EXPECT_EQ(s.CharFind("hello", "z"), nullptr);
  char small[4];
  // The size includes the terminator, so three characters of the source fit.
  s.CharCopy(small, sizeof small, "toolong");
  EXPECT_STREQ(small, "too");

  wString w;
  EXPECT_EQ(w.CharLen(u"abc"), 3);
  EXPECT_GT(w.CharCmp(u"b", u"a"), 0);
  EXPECT_EQ(w.CharICmp(u"ABC", u"abc"), 0);
  EXPECT_EQ(w.CharNICmp(u"ABx", u"aby", 2), 0);
  const char16_t* hay = u"hello";
  EXPECT_EQ(w.CharFind(hay, u"lo"), hay + 3);
  EXPECT_EQ(w.CharFind(hay, u"x"), nullptr);
  char16_t wsmall[3];
  // The size counts characters and not bytes: 3 leaves room for "xy" and the terminator.
  w.CharCopy(wsmall, 3, u"xyz");
  EXPECT_EQ(wsmall[0], u'x');
  EXPECT_EQ(wsmall[2], 0);
}

TEST(StringTest, CopiesOwnTheirText) {
  String a("one");
  String b(a);
  String c;
  c = a;
  a = "two";
  EXPECT_TRUE(b == "one");
  EXPECT_TRUE(c == "one");
  EXPECT_NE(b.GetText(), c.GetText());
  const String& same = c;
  // Assigning a string to itself must not free the text before it is copied.
  c = same;
  EXPECT_TRUE(c == "one");
  // Assigning a pointer into the string's own text.
  a = "prefix";
  // The source lies inside the buffer being replaced, so the old text has to outlive the copy.
  a = a.CStr() + 3;
  EXPECT_TRUE(a == "fix");
}

TEST(StringTest, EndsWithIgnoresCase) {
  struct Case {
    const char* text;
    const char* suffix;
    bool ends;
  } cases[] = {
      {"script.CPP", ".cpp", true}, {"c", ".c", false},       {"music.ogg", ".wav", false},
      {"a.wav", ".WAV", true},      {"x.txt", "", true},      {"", "", true},
      {"", ".c", false},            {".c", ".c", true},       {"name.c.txt", ".c", false},
  };
  // A suffix longer than the text never matches, and an empty one always does. In "name.c.txt" the
  // ".c" stands in the middle, so finding it somewhere in the text is not enough.
  for (const Case& c : cases) EXPECT_EQ(String(c.text).EndsWith(c.suffix), c.ends) << c.text << " / " << c.suffix;
  // A string without a buffer follows the same rules as an empty text.
  String none;
  EXPECT_TRUE(none.EndsWith(""));
  EXPECT_FALSE(none.EndsWith(".txt"));
}
