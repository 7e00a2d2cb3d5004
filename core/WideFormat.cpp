/*
 * Formats 16-bit text by walking the format once and sending every character through a bounded
 * writer. Each conversion is parsed into flags, width, precision and size; numbers are handed to
 * snprintf with a rebuilt narrow format, while characters and strings are padded and copied here.
 * The walk goes on after the buffer is full, so that the writer can note the cut. The entry
 * function keeps one place back for the NUL and works on a copy of the argument list.
 */
#include "core/WideFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Widths and precisions beyond this are taken as this.
constexpr int kLargestField = 65536;

// Appends wide characters to a bounded buffer; what does not fit is counted as cut.
struct WideWriter {
  char16_t* out;
  int limit;  // characters that fit before the terminating NUL
  int length = 0;
  bool cut = false;

  void Put(char16_t c) {
    if (length < limit) out[length++] = c;
    else cut = true;
  }
  void PutNarrow(const char* text, int count) {
    for (int i = 0; i < count; ++i) Put(char16_t(static_cast<unsigned char>(text[i])));
  }
  void Pad(int count, char16_t c) {
    for (int i = 0; i < count; ++i) Put(c);
  }
};

// Formats with the wide format rules of the platform the data was written for: "%s" and
// "%ls" take a 16-bit string, "%S" and "%hs" an 8-bit one, "%c" a 16-bit character and "%C"
// an 8-bit one; numbers as printf formats them. "%n" writes nothing.
void FormatWide(WideWriter& writer, const char16_t* format, va_list arguments) {
  for (const char16_t* f = format; *f; ++f) {
    if (*f != u'%') {
      writer.Put(*f);
      continue;
    }
    const char16_t* start = f++;
    if (*f == u'%') {
      writer.Put(u'%');
      continue;
    }
    std::string spec = "%";
    bool leftAlign = false;
    // The test for the terminator comes first because strchr also finds the NUL that ends its own
    // string. The test against 128 is needed because the cast drops the high byte: U+012D would
    // pass for '-'.
    while (*f && std::strchr("-+ #0", char(*f)) && *f < 128) {
      if (*f == u'-') leftAlign = true;
      spec += char(*f++);
    }
    int width = -1, precision = -1;
    if (*f == u'*') {
      width = va_arg(arguments, int);
      if (width < 0) leftAlign = true, width = -width;
      ++f;
    } else {
      // Limiting after each digit keeps a long run of digits from overflowing: the largest value
      // before the limit is 65536 * 10 + 9.
      for (width = 0; *f >= u'0' && *f <= u'9'; ++f) width = std::min(width * 10 + (*f - u'0'), kLargestField);
    }
    if (*f == u'.') {
      ++f;
      if (*f == u'*') {
        // A negative precision from the arguments counts as none, since the later tests take just
        // 0 and above as given.
        precision = va_arg(arguments, int);
        ++f;
      } else {
        for (precision = 0; *f >= u'0' && *f <= u'9'; ++f)
          precision = std::min(precision * 10 + (*f - u'0'), kLargestField);
      }
    }
    // Length modifiers.
    int longs = 0, shorts = 0;
    bool sizeT = false, int64 = false;
    // The sizes "I64" and "I32" advance by two here and by one more in the loop step. "I32" sets
    // no flag, so the argument is read as a plain int.
    for (;; ++f) {
      if (*f == u'l') ++longs;
      else if (*f == u'h') ++shorts;
      else if (*f == u'z' || *f == u't') sizeT = true;
      else if (*f == u'j' || *f == u'q' || *f == u'L') int64 = true;
      else if (*f == u'I' && f[1] == u'6' && f[2] == u'4') int64 = true, f += 2;
      else if (*f == u'I' && f[1] == u'3' && f[2] == u'2') f += 2;
      else break;
    }
    const char16_t conversion = *f;
    // Blanks go before or after the text to fill the width: "%5s" with "ab" writes three blanks
    // first. The count must be the number of characters emit will write.
    auto padded = [&](auto emit, int count) {
      if (!leftAlign && width > count) writer.Pad(width - count, u' ');
      emit();
      if (leftAlign && width > count) writer.Pad(width - count, u' ');
    };
    char number[512];
    // Without a width this appends a 0, which printf reads as the zero flag and which has no
    // effect when no width follows. The precision is held to 300 to suit the size of number.
    std::string numberSpec = spec;
    if (width >= 0) numberSpec += std::to_string(width);
    if (precision >= 0) numberSpec += "." + std::to_string(std::min(precision, 300));
    switch (conversion) {
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        const bool isSigned = conversion == u'd' || conversion == u'i';
        // Every integer is widened to long long so that one "ll" format prints them all. The type
        // read by va_arg must match what the caller passed, or the arguments after it would be
        // misread. The 'h' sizes are narrowed afterwards: "%hd" with 70000 prints 4464.
        long long value;
        if (int64 || longs >= 2) value = isSigned ? va_arg(arguments, long long) : (long long)va_arg(arguments, unsigned long long);
        else if (longs == 1) value = isSigned ? va_arg(arguments, long) : (long long)va_arg(arguments, unsigned long);
        else if (sizeT) value = (long long)va_arg(arguments, size_t);
        else value = isSigned ? va_arg(arguments, int) : (long long)va_arg(arguments, unsigned int);
        if (!isSigned) {
          if (shorts == 1) value = (unsigned short)value;
          else if (shorts >= 2) value = (unsigned char)value;
          else if (!(int64 || longs || sizeT)) value = (unsigned int)value;
        } else if (shorts == 1) {
          value = (short)value;
        } else if (shorts >= 2) {
          value = (signed char)value;
        }
        numberSpec += "ll";
        numberSpec += char(conversion);
        int n = std::snprintf(number, sizeof number, numberSpec.c_str(), value);
        // snprintf returns the length it wanted, or a negative value on failure, so the clamp
        // keeps the copy inside number.
        writer.PutNarrow(number, std::clamp(n, 0, int(sizeof number) - 1));
        break;
      }
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
      case u'a':
      case u'A': {
        double value = va_arg(arguments, double);
        numberSpec += char(conversion);
        int n = std::snprintf(number, sizeof number, numberSpec.c_str(), value);
        writer.PutNarrow(number, std::clamp(n, 0, int(sizeof number) - 1));
        break;
      }
      case u'p': {
        int n = std::snprintf(number, sizeof number, "%p", va_arg(arguments, void*));
        writer.PutNarrow(number, std::clamp(n, 0, int(sizeof number) - 1));
        break;
      }
      case u'c':
      case u'C': {
        // A character argument arrives promoted to int, whatever its own width.
        char16_t c = char16_t(va_arg(arguments, int));
        if (conversion == u'C' || shorts) c = char16_t(static_cast<unsigned char>(c));
        padded([&] { writer.Put(c); }, 1);
        break;
      }
      case u's':
      case u'S': {
        if (conversion == u'S' || shorts) {
          const char* text = va_arg(arguments, const char*);
          if (!text) text = "(null)";
          // The precision caps the count, also for the "(null)" text: "%.3s" with "lever" writes
          // "lev".
          int count = 0;
          while (text[count] && (precision < 0 || count < precision)) ++count;
          padded([&] { writer.PutNarrow(text, count); }, count);
        } else {
          const char16_t* text = va_arg(arguments, const char16_t*);
          if (!text) text = u"(null)";
          int count = 0;
          while (text[count] && (precision < 0 || count < precision)) ++count;
          padded([&] {
            for (int i = 0; i < count; ++i) writer.Put(text[i]);
          }, count);
        }
        break;
      }
      // The pointer is still taken from the list, so that the next conversion reads its own
      // argument.
      case u'n':
        (void)va_arg(arguments, void*);
        break;
      default:
        // An unknown or unfinished conversion is printed as written.
        for (const char16_t* p = start; p <= f && *p; ++p) writer.Put(*p);
        // A format that ends inside a conversion leaves f on the terminator, and the loop's step
        // would carry it past the end.
        if (!*f) return;
        break;
    }
  }
}

}  // namespace

// With capacity 4, the number 12345 is written as "123", the result is 3 and *cut is true. Without
// a usable buffer nothing is written and the result is 0. The caller's argument list is left as it
// was, because the walk uses a copy.
int FormatWideText(char16_t* out, int capacity, const char16_t* format, va_list arguments, bool* cut) {
  if (cut) *cut = false;
  if (!out || capacity <= 0) return 0;
  WideWriter writer{out, capacity - 1};
  va_list copy;
  va_copy(copy, arguments);
  FormatWide(writer, format ? format : u"", copy);
  va_end(copy);
  out[writer.length] = 0;
  if (cut) *cut = writer.cut;
  return writer.length;
}
