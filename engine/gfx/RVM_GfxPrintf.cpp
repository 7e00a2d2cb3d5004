// The graphics object's print entries: format into the shared buffer, lay out with the text
// container and draw.

#include <cstdio>
#include <string>

#include "engine/gfx/RVM_Gfx.h"

namespace {

constexpr int kPrintfBufferSize = 65536;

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

int RVM_Gfx::Printf(int x, int y, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintf(format, arguments);
  va_end(arguments);
  textContainer.Layout(wideBuffer.get());
  textContainer.Render(float(x), float(y), 0.0f, 0.0f);
  return 1;
}

int RVM_Gfx::PrintfCentered(int x, int y, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintf(format, arguments);
  va_end(arguments);
  RVM_PrintfOptions options = textContainer.GetOptions();
  options.alignment = 1;
  textContainer.SaveOptions();
  textContainer.GetOptions() = options;
  textContainer.Layout(wideBuffer.get());
  textContainer.Render(float(x), float(y), 0.0f, 0.0f);
  textContainer.RestoreOptions();
  return 1;
}

int RVM_Gfx::PrintfRight(int x, int y, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintf(format, arguments);
  va_end(arguments);
  RVM_PrintfOptions options = textContainer.GetOptions();
  options.alignment = 2;
  textContainer.SaveOptions();
  textContainer.GetOptions() = options;
  RECT extent = textContainer.Layout(wideBuffer.get());
  textContainer.Render(float(x + extent.left - extent.right), float(y), 0.0f, 0.0f);
  textContainer.RestoreOptions();
  return 1;
}

RVM_TextSize RVM_Gfx::GetPrintfExtent(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatPrintf(format, arguments);
  va_end(arguments);
  RECT extent = textContainer.Layout(wideBuffer.get());
  return RVM_TextSize{extent.right - extent.left, extent.bottom - extent.top};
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
  return RVM_TextSize{extent.right - extent.left, extent.bottom - extent.top};
}

RECT RVM_Gfx::ParseTextIntoBlock(PrintfBlock& block, const char16_t* text) {
  textContainer.SetActiveBlock(&block);
  return textContainer.Parse(text);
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
