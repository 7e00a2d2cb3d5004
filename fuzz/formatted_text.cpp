// Formatted text: a text with its "|" markup laid out by the text container into a block with
// options taken from the input's first bytes, once into the container's own block and again
// appended to a kept block, then aligned and measured. The bytes after the first four are the
// text, one character each; 0xFF followed by two bytes gives a 16-bit character (high byte
// first), so that characters beyond 255 and without glyphs are reached.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/gfx/RVM_PrintfContainer.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// A font of 5 x 6 pixel glyphs for the characters 32 to 126 and a few beyond 255, with trims
// and spacing of the kind a measured font has.
RVM_Font& TestFont() {
  static RVM_Font* font = [] {
    auto* made = new RVM_Font;
    std::u16string charset;
    for (char16_t c = 32; c < 127; ++c) charset += c;
    charset += u"\u00e4\u00f6\u4e2d\u6587\uffee";
    const int count = int(charset.size());
    made->AllocateGlyphs(0, count - 1, nullptr);
    for (int i = 0; i < count; ++i) {
      made->glyphRects[i] = {(i % 16) * 6, (i / 16) * 7, (i % 16) * 6 + (i == 0 ? 0 : 5), (i / 16) * 7 + 6};
      made->leftTrim[i] = float(i % 3) * 0.5f;
      made->rightTrim[i] = i == 0 ? -1.5f : float(i % 2);
    }
    made->SetCharset(charset.c_str());
    made->charSpacing = -1.0f;
    made->lineSpacing = -1.0f;
    made->colour = 0xFFFFFFFFu;
    return made;
  }();
  return *font;
}

std::u16string TextOf(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 2 < size) {
      text += char16_t((data[i + 1] << 8) | data[i + 2]);
      i += 2;
    } else if (data[i] != 0) {
      text += char16_t(data[i]);
    }
  }
  return text;
}

// Scales are read from digits without validation, so an extent may be turned over; what
// must hold is the block's structure and its character count.
void CheckBlock(RVM_PrintfContainer& container, PrintfBlock& block, const RECT& extent) {
  Check(!block.lines.empty() || (extent.left == 0 && extent.right == 0 && extent.bottom == 0));
  int counted = 0;
  for (const PrintfLine& line : block.lines)
    for (const PrintfEntity& entity : line.entities) {
      Check(entity.kind >= 0 && entity.kind <= 2);
      if (entity.kind == 1) counted += entity.GetCharCount();
    }
  block.totalChars = -1;
  Check(container.GetTotalChars(block) == counted);
  if (block.cursorLine >= 0) Check(block.cursorLine <= int(block.lines.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  if (size < 4) return 0;
  static RVM_PrintfContainer* container = [] {
    auto* made = new RVM_PrintfContainer;
    made->SetFontWithoutOwner(&TestFont());
    return made;
  }();
  RVM_PrintfOptions options;
  options.alignment = data[0] % 5;
  options.wordWrap = data[0] & 0x08;
  options.keepWords = !(data[0] & 0x10);
  options.markup = !(data[0] & 0x20);
  options.width = (data[0] & 0x40) ? 0 : data[1];
  options.paragraphGap = float(data[2] % 8);
  options.cursorPos = (data[3] & 0x80) ? -1 : data[3];
  const std::u16string text = TextOf(data + 4, size - 4);

  try {
    container->GetOptions() = options;
    RECT extent = container->Layout(text.c_str());
    CheckBlock(*container, container->GetBlock(), extent);

    // A kept block with two paragraphs, aligned by its owner.
    PrintfBlock kept;
    kept.options = options;
    container->SetActiveBlock(&kept);
    container->Parse(text.c_str());
    container->SetActiveBlock(&kept);
    extent = container->LayoutMore(text.c_str());
    CheckBlock(*container, kept, extent);
    container->GetExtent(kept, 1, -1);
    container->Reset();
  } catch (const RVM_Error&) {
    // Errors are the engine's convention; nothing to check.
    container->Reset();
  }
  return 0;
}
