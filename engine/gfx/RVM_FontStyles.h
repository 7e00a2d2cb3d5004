#pragma once
// The engine's text styles: bitmap fonts made from a glyph texture (a grid of glyphs in the
// order of a character set) with size, colour, offsets and base line, kept by name in one
// process-wide table for the whole run. A style keeps its place in the table when the
// styles are read again, so references to it stay valid.

#include "core/ConfigFileReader.h"
#include "core/SearchTree.h"
#include "core/String.h"
#include "engine/gfx/RVM_Font.h"

class RVM_Gfx;

struct FontStyle {
  String name;
  RVM_Font font;
};

using FontStyleTable = SearchTree<FontStyle>;

// The process's style table and the reader of its file.
FontStyleTable& GetFontStyles();
ConfigFileReader& GetFontStyleReader();
// The style of that name, or null.
FontStyle* FindFontStyle(const char* name);
// Clears the reader and deletes every style (engine shutdown).
void FreeFontStyles();

// The most cells a glyph grid may have: glyph indices are 16-bit and 0xFFFF stands for none.
constexpr int kMaxGridFontGlyphs = 0xFFFF;

// Makes font from a glyph texture of columns x rows cells: each glyph spans the columns of its
// cell whose alpha exceeds alphaThreshold (at least minWidth pixels; a blank cell is spaceSize
// of the cell height wide), between the top and bottom margins (shares of the cell height).
// Glyph rectangles stay inside the texture. A grid of more than kMaxGridFontGlyphs cells is
// the graphics object's error, raised before anything is loaded.
int CreateGridFont(RVM_Gfx& gfx, RVM_Font& font, const char* file, int columns, int rows, int alphaThreshold,
                   float top, float bottom, float spaceSize, int minWidth);
