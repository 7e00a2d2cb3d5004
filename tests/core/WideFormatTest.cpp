// Wide printf formatting: conversions by the wide rules and the bounded output.
#include "core/WideFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Format(int capacity, bool* cut, const char16_t* format, ...) {
  std::u16string out(size_t(capacity > 0 ? capacity : 1), u'#');
  va_list arguments;
  va_start(arguments, format);
  const int length = FormatWideText(out.data(), capacity, format, arguments, cut);
  va_end(arguments);
  EXPECT_EQ(out[size_t(length)], u'\0');
  return out.substr(0, size_t(length));
}

TEST(WideFormatTest, TextsAreCutToTheCapacityAndSaySo) {
  bool cut = true;
  EXPECT_EQ(Format(16, &cut, u"%s=%I64d", u"\u4e2dkey", int64_t(-1234567890123)), u"\u4e2dkey=-123456789");
  EXPECT_TRUE(cut);
  EXPECT_EQ(Format(16, &cut, u"%-3S|%3C|", "ab", 'x'), u"ab |  x|");
  EXPECT_FALSE(cut);
  // An unfinished conversion at the end is kept as written.
  EXPECT_EQ(Format(16, &cut, u"50%"), u"50%");
  EXPECT_EQ(Format(1, &cut, u"abc"), u"");
  EXPECT_TRUE(cut);
}

}  // namespace
