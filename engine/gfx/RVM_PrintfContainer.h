#pragma once
// The graphics object's text container: lays a wide text with its "|" markup out into lines
// of entities (a word with its trailing blanks, or an inline image) in a PrintfBlock, and
// draws a block as one textured quad per glyph, batched by font.

#include <cstdint>
#include <vector>

#include "core/String.h"
#include "engine/gfx/RVM_Base.h"
#include "engine/gfx/RVM_Font.h"
#include "engine/gfx/RVM_VertexList.h"
#include "platform/d3d9/D3D9.h"

class RVM_Gfx;
class RVM_Texture;

// How a block is laid out and clipped.
struct RVM_PrintfOptions {
  // 0 left, 1 centred, 2 right of the print position (moved by the print entry), 3 right
  // within the width, 4 justified within the width.
  int alignment = 0;
  bool wordWrap = false;
  float paragraphGap = 0.0f;
  bool keepWords = true;
  int width = 0;
  int height = 0;
  int left = 0, top = 0;
  bool clipToRect = false;
  char16_t cursorChar = u'_';
  int cursorPos = -1;
  bool markup = true;
};

// A run of one font, scale and colour: kind 0 empty, 1 text, 2 image.
struct PrintfEntity {
  int kind = 0;
  std::vector<char16_t> text;
  uint32_t colour = 0xFF000000u;
  RVM_Font* font = nullptr;
  RVM_Texture* texture = nullptr;
  float scaleX = 1.0f, scaleY = 1.0f;
  float x = 0.0f;
  float width = 0.0f;
  int paragraph = 0;
  int charIndex = 0;

  int GetCharCount() const { return int(text.size()); }
};

struct PrintfLine {
  std::vector<PrintfEntity> entities;
  float x = 0.0f, y = 0.0f;
  float ascent = 0.0f, descent = 0.0f;
  bool paragraphStart = false;
  // The right gap of the last glyph, not counted in the line's width.
  float trailing = 0.0f;
  int alignment = 0;

  float RightEdge() const { return entities.empty() ? 0.0f : entities.back().x + entities.back().width; }
  float Width() const { return RightEdge() - trailing; }
};

// Laid-out text: the container's own block, rebuilt by every print, or a block a GUI text
// field keeps and has drawn every frame.
struct PrintfBlock {
  std::vector<PrintfLine> lines;
  RVM_PrintfOptions options;
  int totalChars = -1;
  int paragraphCount = 0;
  int charIndex = 0;
  float revealStart = 9.0e9f, revealEnd = 9.0e9f;
  int revealParagraph = -1;
  int revealLineTop = 0, revealLineBottom = 0;
  int cursorLine = -1, cursorEntity = -1, cursorChar = -1;

  // The counters back to their start; the lines stay.
  void Reset();
  // Every line deleted, then Reset.
  void Clear();
};

struct RVM_TextSize {
  int width = 0;
  int height = 0;
};

// A print position.
struct RVM_TextPoint {
  int x = 0;
  int y = 0;
};


class RVM_PrintfContainer : public RVM_Base {
 public:
  static constexpr int kBatchGlyphs = 256;
  static constexpr int kOptionStackSize = 8;

  RVM_PrintfContainer();
  RVM_PrintfContainer(const RVM_PrintfContainer&) = delete;
  RVM_PrintfContainer& operator=(const RVM_PrintfContainer&) = delete;

  void SetOwner(RVM_Gfx* gfx) { owner = gfx; }
  // The font a container without graphics object lays out with (the owner's current font
  // otherwise).
  void SetFontWithoutOwner(RVM_Font* font) { fontWithoutOwner = font; }

  // The own block, its options (the graphics object's current print options) and the block
  // that parsing and rendering work on.
  PrintfBlock& GetBlock() { return ownBlock; }
  RVM_PrintfOptions& GetOptions() { return ownBlock.options; }
  PrintfBlock* GetActiveBlock() const { return activeBlock; }
  void SetActiveBlock(PrintfBlock* block);

  void Reset();
  void ResetActiveBlock();
  // Lays the text out into the own block (cleared first) and aligns it; the extent as parsed.
  RECT Layout(const char16_t* text);
  // Parses into the active block after what it holds, then aligns it.
  RECT LayoutMore(const char16_t* text);
  RECT Parse(const char16_t* text);

  // Layout steps.
  uint16_t GetGlyph(int c) const;
  // The glyph of c in the container's own map (the identity over 0 to 255), 0xFFFF for none.
  uint16_t GetOwnMapGlyph(int c) const { return ownMap.GlyphOf(c); }
  float GetAdvance(int c) const;
  float GetLineHeight(int c) const;
  float GetLeftTrim(int c) const;
  float GetRightTrim(int c) const;
  void NewEntity();
  void NewLine();
  void UpdateLineHeight(int c);
  void AddChar(int c);
  void AddString(const char16_t* text);
  void AddImage(RVM_Texture* texture);
  void TrimTrailingSpaces(PrintfLine& line);
  void AlignLines(PrintfBlock& block);
  RECT GetExtent(const PrintfBlock& block, int first, int last);
  int GetTotalChars(PrintfBlock& block);
  void SaveOptions();
  void RestoreOptions();
  // The texture an image markup names: only the graphics object's texture catalogue is
  // asked, so a printed text cannot make the program open files of its choosing.
  RVM_Texture* GetTextTexture(const char* name);

  // Draws the active block with its origin at (x, y) moved by minus the scroll.
  void Render(float x, float y, float scrollX, float scrollY);

 private:
  void ResetAttributes();
  // Handles the markup sequence at text[i] (the '|'); the index after it, or -1 when the text
  // ends inside it.
  int HandleMarkup(const char16_t* text, int i);
  PrintfLine* CurrentLine();
  PrintfEntity* CurrentEntity();
  void SetActiveFont(RVM_Font* font);

  void BeginGlyphBatch(int remaining);
  void FlushGlyphs();
  void DrawGlyph(int c, float alpha);
  void DrawCursor(float alpha);
  float RevealAlpha(const PrintfEntity& entity, float position) const;

  RVM_Gfx* owner = nullptr;
  RVM_Font* fontWithoutOwner = nullptr;
  RVM_CharMap ownMap;
  PrintfBlock ownBlock;
  PrintfBlock* activeBlock = nullptr;
  int currentLine = -1;
  int currentEntity = -1;
  int charsSeen = 0;
  bool cursorPlaced = false;
  bool lastWasBlank = false;
  RVM_Font* baseFont = nullptr;
  RVM_Font* activeFont = nullptr;
  float baseScaleX = 0.0f, baseScaleY = 0.0f;
  float activeScaleX = 0.0f, activeScaleY = 0.0f;
  uint32_t baseColour = 0xFF000000u, activeColour = 0xFF000000u;
  int currentAlignment = 0;
  std::vector<RVM_PrintfOptions> optionStack;

  // Rendering.
  float originX = 0.0f, originY = 0.0f;
  float penX = 0.0f, penY = 0.0f;
  float textureWidth = 1.0f, textureHeight = 1.0f;
  RVM_TLVertex vertices[kBatchGlyphs * 6];
  int batchVertices = 0;
  int batchGlyphs = 0;
  bool batchOpen = false;
};
