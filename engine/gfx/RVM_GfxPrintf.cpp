// The graphics object's print entries: format into the shared buffer, lay out with the text
// container and draw or measure. Formats come from the program; texts from data or from
// other players are passed as an argument of "%s".

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/gfx/RVM_Gfx.h"

namespace {

constexpr int kPrintfBufferSize = 65536;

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
      for (width = 0; *f >= u'0' && *f <= u'9'; ++f) width = std::min(width * 10 + (*f - u'0'), kPrintfBufferSize);
    }
    if (*f == u'.') {
      ++f;
      if (*f == u'*') {
        precision = va_arg(arguments, int);
        ++f;
      } else {
        for (precision = 0; *f >= u'0' && *f <= u'9'; ++f)
          precision = std::min(precision * 10 + (*f - u'0'), kPrintfBufferSize);
      }
    }
    // Length modifiers.
    int longs = 0, shorts = 0;
    bool sizeT = false, int64 = false;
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
    auto padded = [&](auto emit, int count) {
      if (!leftAlign && width > count) writer.Pad(width - count, u' ');
      emit();
      if (leftAlign && width > count) writer.Pad(width - count, u' ');
    };
    char number[512];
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
      case u'n':
        (void)va_arg(arguments, void*);
        break;
      default:
        // An unknown or unfinished conversion is printed as written.
        for (const char16_t* p = start; p <= f && *p; ++p) writer.Put(*p);
        if (!*f) return;
        break;
    }
  }
}

}  // namespace

void RVM_Gfx::FormatPrintf(const char* format, va_list arguments) {
  char* narrow = narrowBuffer.get();
  int written = std::vsnprintf(narrow, kPrintfBufferSize, format ? format : "", arguments);
  if (written < 0) written = 0;
  if (written >= kPrintfBufferSize) {
    Warning("String too long for Printf()");
    written = kPrintfBufferSize - 1;
  }
  char16_t* wide = wideBuffer.get();
  for (int i = 0; i < written; ++i) wide[i] = char16_t(static_cast<unsigned char>(narrow[i]));
  wide[written] = 0;
}

void RVM_Gfx::FormatPrintfW(const char16_t* format, va_list arguments) {
  WideWriter writer{wideBuffer.get(), kPrintfBufferSize - 1};
  FormatWide(writer, format ? format : u"", arguments);
  writer.out[writer.length] = 0;
  if (writer.cut) Warning("String too long for Printf()");
}

// --- printing the buffer ---------------------------------------------------------------------

void RVM_Gfx::PrintWithOptions(const RVM_PrintfOptions& options, int x, int y, bool rightOfPosition) {
  textContainer.SaveOptions();
  textContainer.GetOptions() = options;
  RECT extent = textContainer.Layout(wideBuffer.get());
  if (rightOfPosition) x += extent.left - extent.right;
  textContainer.Render(float(x), float(y), 0.0f, 0.0f);
  textContainer.RestoreOptions();
}

void RVM_Gfx::PrintInRect(const RECT& rect, const RVM_TextPoint& position, int alignment) {
  RVM_PrintfOptions options = textContainer.GetOptions();
  options.left = rect.left;
  options.top = rect.top;
  options.width = rect.right - rect.left;
  options.height = rect.bottom - rect.top;
  options.clipToRect = true;
  if (alignment >= 0) options.alignment = alignment;
  PrintWithOptions(options, position.x, position.y, false);
}

int RVM_Gfx::PrintBuffer(const RVM_TextPoint& position) {
  textContainer.Layout(wideBuffer.get());
  textContainer.Render(float(position.x), float(position.y), 0.0f, 0.0f);
  return 1;
}

int RVM_Gfx::PrintBufferCentered(const RVM_TextPoint& position) {
  RVM_PrintfOptions options = textContainer.GetOptions();
  options.alignment = 1;
  PrintWithOptions(options, position.x, position.y, false);
  return 1;
}

int RVM_Gfx::PrintBufferRight(const RVM_TextPoint& position) {
  RVM_PrintfOptions options = textContainer.GetOptions();
  options.alignment = 2;
  PrintWithOptions(options, position.x, position.y, true);
  return 1;
}

int RVM_Gfx::PrintBufferInRect(const RECT& rect, const RVM_TextPoint& position) {
  PrintInRect(rect, position, -1);
  return 1;
}

int RVM_Gfx::PrintBufferInRectCentered(const RECT& rect, const RVM_TextPoint& position) {
  PrintInRect(rect, position, 1);
  return 1;
}

int RVM_Gfx::PrintBufferInRectRight(const RECT& rect, const RVM_TextPoint& position) {
  PrintInRect(rect, position, 3);
  return 1;
}

// --- the formatting print entries --------------------------------------------------------------

int RVM_Gfx::Printf(int x, int y, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintf(format, arguments);
  va_end(arguments);
  return PrintBuffer({x, y});
}

int RVM_Gfx::PrintfW(int x, int y, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintfW(format, arguments);
  va_end(arguments);
  return PrintBuffer({x, y});
}

int RVM_Gfx::PrintfCentered(int x, int y, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintf(format, arguments);
  va_end(arguments);
  return PrintBufferCentered({x, y});
}

int RVM_Gfx::PrintfCenteredW(int x, int y, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintfW(format, arguments);
  va_end(arguments);
  return PrintBufferCentered({x, y});
}

int RVM_Gfx::PrintfRight(int x, int y, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintf(format, arguments);
  va_end(arguments);
  return PrintBufferRight({x, y});
}

int RVM_Gfx::PrintfRightW(int x, int y, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintfW(format, arguments);
  va_end(arguments);
  return PrintBufferRight({x, y});
}

int RVM_Gfx::PrintfInRectW(int x, int y, const RECT& rect, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintfW(format, arguments);
  va_end(arguments);
  return PrintBufferInRect(rect, {x, y});
}

int RVM_Gfx::PrintfInRectCenteredW(int x, int y, const RECT& rect, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintfW(format, arguments);
  va_end(arguments);
  return PrintBufferInRectCentered(rect, {x, y});
}

int RVM_Gfx::PrintfInRectRightW(int x, int y, const RECT& rect, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintfW(format, arguments);
  va_end(arguments);
  return PrintBufferInRectRight(rect, {x, y});
}

// --- measuring -------------------------------------------------------------------------------

namespace {

RVM_TextSize SizeOf(const RECT& extent) { return RVM_TextSize{extent.right - extent.left, extent.bottom - extent.top}; }

}  // namespace

RVM_TextSize RVM_Gfx::GetBufferExtent() { return SizeOf(textContainer.Layout(wideBuffer.get())); }

RVM_TextSize RVM_Gfx::GetBufferExtentInWidth(int width) {
  RVM_PrintfOptions options = textContainer.GetOptions();
  options.width = width;
  textContainer.SaveOptions();
  textContainer.GetOptions() = options;
  RECT extent = textContainer.Layout(wideBuffer.get());
  textContainer.RestoreOptions();
  return SizeOf(extent);
}

RVM_TextSize RVM_Gfx::GetPrintfExtent(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintf(format, arguments);
  va_end(arguments);
  return GetBufferExtent();
}

RVM_TextSize RVM_Gfx::GetPrintfExtentW(const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintfW(format, arguments);
  va_end(arguments);
  return GetBufferExtent();
}

RVM_TextSize RVM_Gfx::GetPrintfExtentInWidth(int width, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintf(format, arguments);
  va_end(arguments);
  return GetBufferExtentInWidth(width);
}

RVM_TextSize RVM_Gfx::GetPrintfExtentInWidthW(int width, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintfW(format, arguments);
  va_end(arguments);
  return GetBufferExtentInWidth(width);
}

RVM_TextSize RVM_Gfx::GetTextExtentWithFont(RVM_Font* font, const char16_t* text) {
  if (!font) return {};
  if (!font->GetTexture() || !font->GetTexture()->HasData()) Error("Tried to set invalid font");
  RVM_Font* previous = currentFont;
  currentFont = font;
  // The text is copied first: it may be the print buffer itself.
  std::u16string copy(text ? text : u"");
  textContainer.SaveOptions();
  textContainer.GetOptions() = RVM_PrintfOptions();
  RECT extent = textContainer.Layout(copy.c_str());
  textContainer.RestoreOptions();
  if (!previous || !previous->GetTexture() || !previous->GetTexture()->HasData()) Error("Tried to set invalid font");
  currentFont = previous;
  return SizeOf(extent);
}

// --- blocks kept by their callers ---------------------------------------------------------------

RECT RVM_Gfx::ParseTextIntoBlock(PrintfBlock& block, const char16_t* text) {
  textContainer.SetActiveBlock(&block);
  return textContainer.Parse(text);
}

RECT RVM_Gfx::PrintfIntoBlockW(PrintfBlock& block, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintfW(format, arguments);
  va_end(arguments);
  return ParseTextIntoBlock(block, wideBuffer.get());
}

int RVM_Gfx::RenderTextBlock(PrintfBlock& block, int x, int y, int scrollX, int scrollY) {
  textContainer.SetActiveBlock(&block);
  textContainer.Render(float(x), float(y), float(scrollX), float(scrollY));
  return 1;
}

void RVM_Gfx::DrawTriangleList(const RVM_TLVertex* vertices, int triangles) {
  if (!device || triangles <= 0) return;
  SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
  lastResult = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, uint32_t(triangles), vertices, sizeof(RVM_TLVertex));
  if (FAILED(lastResult)) Warning(" DrawPrimitiveUP of the glyphs failed: %s", DXGetErrorString9(lastResult));
  triangleCount += triangles;
  drawCallCount += 1;
}
