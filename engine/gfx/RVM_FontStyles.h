#pragma once
// The engine's text styles: bitmap fonts made from a glyph texture (a grid of glyphs in the
// order of a character set, RVM_Gfx::LoadFont) with size, colour, offsets and base line,
// kept by name in one process-wide table for the whole run. A style keeps its place in the
// table when the styles are read again, so references to it stay valid.

#include "core/ConfigFileReader.h"
#include "core/SearchTree.h"
#include "core/String.h"
#include "engine/gfx/RVM_Font.h"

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
