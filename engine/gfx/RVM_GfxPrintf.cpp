// The graphics object's print entries: format into the shared buffer, lay out with the text
// container and draw or measure. Formats come from the program; texts from data or from
// other players are passed as an argument of "%s".

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/WideFormat.h"
#include "engine/gfx/RVM_Gfx.h"

// Formats into the narrow buffer, then widens the result into wideBuffer, where the print and
// measure calls pick it up; the next formatting call overwrites it. A null format gives an empty
// text.
void RVM_Gfx::FormatPrintf(const char* format, va_list arguments) {
  char* narrow = narrowBuffer.get();
  int written = std::vsnprintf(narrow, kPrintfBufferSize, format ? format : "", arguments);
  if (written < 0) written = 0;
  // vsnprintf returns the length the full text would need, so a value at or above the buffer size
  // means that it was cut. The last place belongs to the terminator.
  if (written >= kPrintfBufferSize) {
    Warning("String too long for Printf()");
    written = kPrintfBufferSize - 1;
  }
  char16_t* wide = wideBuffer.get();
  // The detour through unsigned char prevents sign extension where char is signed: byte 0xE4 has
  // to become 0x00E4, not 0xFFE4.
  for (int i = 0; i < written; ++i) wide[i] = char16_t(static_cast<unsigned char>(narrow[i]));
  wide[written] = 0;
}

void RVM_Gfx::FormatPrintfW(const char16_t* format, va_list arguments) {
  bool cut = false;
  FormatWideText(wideBuffer.get(), kPrintfBufferSize, format, arguments, &cut);
  if (cut) Warning("String too long for Printf()");
}

// --- printing the buffer ---------------------------------------------------------------------

void RVM_Gfx::PrintWithOptions(const RVM_PrintfOptions& options, int x, int y, bool rightOfPosition) {
  // Saving comes first because the next line overwrites the container's options. They are restored
  // after Render, so the settings of one print do not reach the next.
  textContainer.SaveOptions();
  textContainer.GetOptions() = options;
  RECT extent = textContainer.Layout(wideBuffer.get());
  // Moving x left by the width of the text makes the text end at the position: with an extent from
  // 0 to 100, x = 400 becomes 300.
  if (rightOfPosition) x += extent.left - extent.right;
  textContainer.Render(float(x), float(y), 0.0f, 0.0f);
  textContainer.RestoreOptions();
}

// Works on a copy of the current options, so settings not named here carry over. A rect with left
// 10, top 20, right 110 and bottom 70 gives a width of 100 and a height of 50. A negative
// alignment keeps the current one.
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

// Alignment 2 goes together with the shift by the text width in PrintWithOptions. The
// right-aligned form inside a rect uses alignment 3 and no shift.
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
  // The arguments are already expanded into wideBuffer, so the list can be closed before anything
  // is drawn.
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

// Replaces the line width for a single layout and draws nothing. Restoring the options keeps this
// width away from later prints.
RVM_TextSize RVM_Gfx::GetBufferExtentInWidth(int width) {
  RVM_PrintfOptions options = textContainer.GetOptions();
  options.width = width;
  textContainer.SaveOptions();
  textContainer.GetOptions() = options;
  RECT extent = textContainer.Layout(wideBuffer.get());
  textContainer.RestoreOptions();
  return SizeOf(extent);
}

// Measuring goes through the same buffer as printing, so a text formatted earlier is gone
// afterwards.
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

// Makes the given font current for one layout and then puts the previous one back. A null font
// yields an empty size; a font whose texture is missing or holds no data is reported before the
// layout.
RVM_TextSize RVM_Gfx::GetTextExtentWithFont(RVM_Font* font, const char16_t* text) {
  if (!font) return {};
  if (!font->GetTexture() || !font->GetTexture()->HasData()) ReportInvalidFont(font);
  RVM_Font* previous = currentFont;
  currentFont = font;
  // The text is copied first: it may be the print buffer itself.
  std::u16string copy(text ? text : u"");
  textContainer.SaveOptions();
  // Default options keep the caller's width, alignment and clipping out of the measurement.
  textContainer.GetOptions() = RVM_PrintfOptions();
  RECT extent = textContainer.Layout(copy.c_str());
  textContainer.RestoreOptions();
  if (!previous || !previous->GetTexture() || !previous->GetTexture()->HasData()) ReportInvalidFont(previous);
  currentFont = previous;
  return SizeOf(extent);
}

// --- blocks kept by their callers ---------------------------------------------------------------

RECT RVM_Gfx::ParseTextIntoBlock(PrintfBlock& block, const char16_t* text) {
  // The container receives the address of the caller's block, so the block has to stay alive for
  // as long as it is the active one.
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

// Draws what was parsed into the block earlier, without formatting or parsing again, so one block
// can be drawn repeatedly at other positions or scroll offsets.
int RVM_Gfx::RenderTextBlock(PrintfBlock& block, int x, int y, int scrollX, int scrollY) {
  textContainer.SetActiveBlock(&block);
  textContainer.Render(float(x), float(y), float(scrollX), float(scrollY));
  return 1;
}

void RVM_Gfx::DrawTriangleList(const RVM_TLVertex* vertices, int triangles) {
  if (!device || triangles <= 0) return;
  // These flags describe the fields of RVM_TLVertex, so the two must change together. XYZRHW marks
  // positions already in screen space, to which the matrices no longer apply. The format is set
  // before the suppression test, so a suppressed draw leaves the same format behind.
  SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
  if (drawSuppressed) return;
  // Reads three vertices per triangle from the caller's memory. Direct3D unbinds stream 0 in this
  // call, so a later draw from a vertex buffer must set its source again.
  lastResult = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, uint32_t(triangles), vertices, sizeof(RVM_TLVertex));
  if (FAILED(lastResult)) Warning(" DrawPrimitiveUP of the glyphs failed: %s", DXGetErrorString9(lastResult));
  triangleCount += triangles;
  drawCallCount += 1;
}
