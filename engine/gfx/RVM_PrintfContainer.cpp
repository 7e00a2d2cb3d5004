/*
 * Lays out text with '|' markup as lines of entities in a PrintfBlock and draws them through the
 * owning RVM_Gfx in batches of textured triangles. Parse hands characters to AddChar and codes to
 * HandleMarkup; these build and wrap the lines, AlignLines then shifts them, and Render walks the
 * finished positions, so layout has to come before drawing. An entity is a run of one font, scale
 * and colour, or an image. The active font, scales and colour are working state shared by layout
 * and Render, which both overwrite them. Layout starts the container's own block afresh, while
 * LayoutMore adds to whichever block is active.
 */
#include "engine/gfx/RVM_PrintfContainer.h"

#include <algorithm>
#include <cmath>

#include "core/NumericCast.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Texture.h"

namespace {

// Hexadecimal digits with a-f folded to A-F; any other character counts as 0.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return 0;
}

// Decimal digits are taken as the code minus '0', unchecked.
int DigitValue(char16_t c) { return int(c) - int(u'0'); }

int RoundHalfAway(float v) { return RoundToInt(v); }

// The parts must be 0 to 255, since they are not masked; alpha is set to full.
uint32_t WithRgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

}  // namespace

// Puts counters, reveal and cursor back to their start but leaves the lines and the options alone.
void PrintfBlock::Reset() {
  // -1 marks the character count as not yet taken; GetTotalChars fills it in.
  totalChars = -1;
  paragraphCount = 0;
  charIndex = 0;
  // A start beyond any character index keeps all text opaque until a reveal is set, and paragraph
  // -1 matches no entity, as paragraphs count from 0.
  revealStart = revealEnd = 9.0e9f;
  revealParagraph = -1;
  revealLineTop = revealLineBottom = 0;
  cursorLine = cursorEntity = cursorChar = -1;
}

void PrintfBlock::Clear() {
  lines.clear();
  Reset();
}

RVM_PrintfContainer::RVM_PrintfContainer() {
  SetName("RVM_PrintfContainer");
  // Fonts without a character map of their own take glyph c for character c.
  ownMap.Free();
  ownMap.first = 0;
  ownMap.last = 255;
  ownMap.table = new uint16_t[256];
  for (int i = 0; i < 256; ++i) ownMap.table[i] = uint16_t(i);
  activeBlock = &ownBlock;
  optionStack.reserve(kOptionStackSize);
}

void RVM_PrintfContainer::SetActiveBlock(PrintfBlock* block) {
  // The methods use activeBlock without a null check, so null selects the container's own block
  // instead.
  activeBlock = block ? block : &ownBlock;
  // The old indices belong to the block being left. With -1 the next Parse opens a new line in the
  // new block.
  currentLine = currentEntity = -1;
}

// Empties the container's own block and makes it active again; another block that was active keeps
// its lines.
void RVM_PrintfContainer::Reset() {
  ownBlock.Clear();
  batchVertices = batchGlyphs = 0;
  lastWasBlank = false;
  currentLine = currentEntity = -1;
  activeBlock = &ownBlock;
  charsSeen = 0;
}

void RVM_PrintfContainer::ResetActiveBlock() {
  activeBlock->Clear();
  // cursorPos is compared with this count, so both it and cursorPlaced must start again before a
  // new text is parsed.
  charsSeen = 0;
  cursorPlaced = false;
  currentLine = currentEntity = -1;
}

// The line is looked up by index because adding a line can move the vector's storage. A pointer
// from here must be fetched again after NewLine, and one from CurrentEntity after NewEntity too.
PrintfLine* RVM_PrintfContainer::CurrentLine() {
  if (currentLine < 0 || currentLine >= int(activeBlock->lines.size())) return nullptr;
  return &activeBlock->lines[size_t(currentLine)];
}

PrintfEntity* RVM_PrintfContainer::CurrentEntity() {
  PrintfLine* line = CurrentLine();
  if (!line || currentEntity < 0 || currentEntity >= int(line->entities.size())) return nullptr;
  return &line->entities[size_t(currentEntity)];
}

void RVM_PrintfContainer::SetActiveFont(RVM_Font* font) {
  activeFont = font;
  RVM_Texture* texture = font ? font->GetTexture() : nullptr;
  // DrawGlyph divides by these sizes, so a font without a texture gets 1 and not 0.
  textureWidth = texture && texture->GetWidth() > 0 ? float(texture->GetWidth()) : 1.0f;
  textureHeight = texture && texture->GetHeight() > 0 ? float(texture->GetHeight()) : 1.0f;
}

// --- glyphs and metrics ----------------------------------------------------------------------

uint16_t RVM_PrintfContainer::GetGlyph(int c) const {
  // Without an active font this still works, through the container's own map.
  const RVM_CharMap& map = activeFont && activeFont->charMap.IsPresent() ? activeFont->charMap : ownMap;
  return map.GlyphOf(c);
}

float RVM_PrintfContainer::GetAdvance(int c) const {
  const RVM_Font* f = activeFont;
  if (!f) return 0.0f;
  uint16_t g = GetGlyph(c);
  if (g < f->glyphCount) {
    const RVM_GlyphRect& r = f->glyphRects[g];
    // The step is the cell width less both trims plus the spacing: a cell of 10 with trims 1 and 2
    // and spacing 1 gives 8 at scale 1.
    return (f->charSpacing - f->rightTrim[g] - f->leftTrim[g] + float(r.right - r.left)) * f->scale * activeScaleX;
  }
  return f->charSpacing * f->scale * activeScaleX;
}

float RVM_PrintfContainer::GetLineHeight(int c) const {
  const RVM_Font* f = activeFont;
  if (!f) return 0.0f;
  uint16_t g = GetGlyph(c);
  if (g < f->glyphCount && f->glyphCount > 0) {
    // The height is taken from glyph 0, so lines keep an even height whichever character is asked
    // for; c just decides whether the cell counts at all.
    const RVM_GlyphRect& r = f->glyphRects[0];
    return (float(r.bottom - r.top) + f->lineSpacing) * f->scale * activeScaleY;
  }
  return f->lineSpacing * f->scale * activeScaleY;
}

float RVM_PrintfContainer::GetLeftTrim(int c) const {
  uint16_t g = GetGlyph(c);
  // The trim arrays must not be read for 0xFFFF or for a glyph the font does not have, so these
  // count as untrimmed.
  if (!activeFont || g == 0xFFFF || g >= activeFont->glyphCount) return 0.0f;
  return activeFont->leftTrim[g] * activeScaleX;
}

float RVM_PrintfContainer::GetRightTrim(int c) const {
  uint16_t g = GetGlyph(c);
  if (!activeFont || g == 0xFFFF || g >= activeFont->glyphCount) return 0.0f;
  return activeFont->rightTrim[g] * activeScaleX;
}

// --- building lines and entities ---------------------------------------------------------------

void RVM_PrintfContainer::NewEntity() {
  // Without a current line nothing is added, so markup that calls this needs the line Parse has
  // opened.
  PrintfLine* line = CurrentLine();
  if (!line) return;
  PrintfEntity entity;
  // The attributes are copied here and Render reads them back, so a change of font, scale or
  // colour needs a new entity to leave earlier text as it was.
  entity.font = activeFont;
  entity.scaleX = activeScaleX;
  entity.scaleY = activeScaleY;
  entity.colour = activeColour;
  entity.paragraph = activeBlock->paragraphCount;
  entity.charIndex = activeBlock->charIndex;
  // x is relative to the line, and the entity starts where the one before it ends.
  if (!line->entities.empty()) entity.x = line->entities.back().x + line->entities.back().width;
  line->entities.push_back(std::move(entity));
  currentEntity = int(line->entities.size()) - 1;
  // The blank has now been dealt with; left set, it would make AddChar open another entity for the
  // next letter.
  lastWasBlank = false;
}

void RVM_PrintfContainer::NewLine() {
  std::vector<PrintfLine>& lines = activeBlock->lines;
  PrintfLine line;
  if (!lines.empty()) {
    const PrintfLine& previous = lines.back();
    // Alignment passes from line to line, so a markup code holds until another one changes it.
    line.alignment = previous.alignment;
    float spacing = activeFont ? activeFont->scale * activeScaleY * activeFont->lineSpacing : 0.0f;
    // y is fixed from the previous line's present height. That line must have its full ascent and
    // descent by now, as later growth would not move this one.
    line.y = previous.y + previous.ascent + previous.descent + spacing;
  } else {
    line.alignment = currentAlignment;
  }
  lines.push_back(std::move(line));
  currentLine = int(lines.size()) - 1;
  currentEntity = -1;
  // A line starts with one empty entity, which is why callers can use CurrentEntity right after
  // NewLine.
  NewEntity();
}

void RVM_PrintfContainer::UpdateLineHeight(int c) {
  PrintfLine* line = CurrentLine();
  if (!line || !activeFont) return;
  float h = GetLineHeight(c);
  // The height is split at the baseline and the largest parts win: baseline 0.75 and height 20
  // give ascent 15 and descent 5, so mixed fonts share one baseline.
  line->ascent = std::max(line->ascent, activeFont->baseline * h);
  line->descent = std::max(line->descent, (1.0f - activeFont->baseline) * h);
}

void RVM_PrintfContainer::AddChar(int c) {
  PrintfBlock& block = *activeBlock;
  ++charsSeen;
  // The cursor goes before the character with index cursorPos: for 3, the fourth call finds
  // charsSeen at 4. This runs before the character is stored, so the entity's length is the
  // cursor's place in it.
  if (!cursorPlaced && block.options.cursorPos >= 0 && block.options.cursorPos <= charsSeen - 1) {
    cursorPlaced = true;
    PrintfEntity* entity = CurrentEntity();
    block.cursorLine = currentLine;
    block.cursorEntity = currentEntity;
    block.cursorChar = entity ? std::max(entity->GetCharCount(), 0) : 0;
  }
  // Parse sends 0 to place a cursor that stands after the last character; nothing is stored for
  // it.
  if (c == 0) return;
  if (c == 10) {
    // A text that opens with a line break has a first line of no height yet. It gets the height of
    // a space before NewLine derives the next y from it.
    if (block.lines.size() == 1 && block.lines[0].entities.size() == 1 && block.lines[0].entities[0].text.empty())
      UpdateLineHeight(' ');
    NewLine();
    UpdateLineHeight(' ');
    // AlignLines looks at this flag to leave the line before a break unjustified.
    CurrentLine()->paragraphStart = true;
    return;
  }
  if (activeFont && activeFont->upperCaseOnly && c >= 'a' && c <= 'z') c -= 'a' - 'A';
  // Blanks stay with the word before them and the next visible character opens a new entity, so
  // "ab cd" becomes "ab " and "cd". Wrapping and justification depend on this split into words.
  if (c <= 32) {
    lastWasBlank = true;
  } else if (lastWasBlank) {
    NewEntity();
  }
  if (c == 9) c = ' ';
  // A character without a glyph is dropped here, though charsSeen has already counted it for the
  // cursor.
  if (!activeFont || !activeFont->HasGlyph(c)) return;

  PrintfLine* line = CurrentLine();
  PrintfEntity* entity = CurrentEntity();
  if (!line || !entity) return;
  entity->kind = 1;
  float a = GetAdvance(c);

  // The spacing after the glyph is left out of the test, since nothing follows it at the edge.
  // Reaching the width exactly already wraps.
  if (block.options.width != 0 && block.options.wordWrap &&
      line->x + line->RightEdge() + a - activeFont->charSpacing >= float(block.options.width)) {
    // The line breaks right at this character when words may be split, or when the line holds a
    // single entity and so has no earlier word to leave behind.
    if ((!block.options.keepWords && entity->GetCharCount() > 0) || line->entities.size() <= 1) {
      NewLine();
    } else if (lastWasBlank) {
      // A blank crossing the width stays on the line.
    } else {
      // The unfinished word moves down whole and becomes entity 0 of the next line, so a cursor
      // already placed in it has to follow.
      if (block.cursorLine == currentLine && block.cursorEntity == currentEntity) {
        block.cursorLine += 1;
        block.cursorEntity = 0;
      }
      // The word is copied out before it is popped, and before NewLine, whose new element can move
      // all lines and leave the pointer to this one invalid.
      PrintfEntity moved = line->entities.back();
      line->entities.pop_back();
      NewLine();
      PrintfEntity* target = CurrentEntity();
      // The moved entity still carries its x from the old line, so the start position of the new
      // line is kept and put back.
      float x = target->x;
      *target = std::move(moved);
      target->x = x;
      target->kind = 1;
      // DrawGlyph shifts a glyph to the left by its trim; adding the trim of the first character
      // counters that.
      if (!target->text.empty()) target->x += GetLeftTrim(target->text[0]);
    }
    // NewLine may have moved the storage, so both pointers are fetched again before the character
    // is stored.
    line = CurrentLine();
    entity = CurrentEntity();
    entity->kind = 1;
  }

  entity->text.push_back(char16_t(c));
  entity->width += a;
  // Overwritten by each character, so it ends up as the empty room after the last glyph, which
  // GetExtent takes off the right edge.
  line->trailing = activeFont->charSpacing - GetRightTrim(c);
  if (line->x == 0.0f && entity->GetCharCount() == 1 && line->alignment == 0) {
    uint16_t g = GetGlyph(c);
    if (g < activeFont->glyphCount) entity->x += activeFont->leftTrim[g];
  }
  // Counts stored characters, unlike charsSeen, which also counts line breaks and dropped
  // characters. The reveal works on this index.
  block.charIndex += 1;
  UpdateLineHeight(c);
}

void RVM_PrintfContainer::AddString(const char16_t* text) {
  if (!text) return;
  for (; *text; ++text) AddChar(*text);
}

void RVM_PrintfContainer::AddImage(RVM_Texture* texture) {
  PrintfBlock& block = *activeBlock;
  PrintfEntity* entity = CurrentEntity();
  // An entity that is still empty is reused for the image; one with content is left behind.
  if (entity && entity->kind != 0) NewEntity();
  // An image takes up one index, so a reveal treats it like a single letter.
  block.charIndex += 1;
  entity = CurrentEntity();
  PrintfLine* line = CurrentLine();
  if (!entity || !line) return;
  float w = float(int(texture->GetWidth())) * entity->scaleX;
  // The image is centred on the baseline: half its height goes to the ascent and half to the
  // descent, so 32 pixels at scale 1 need 16 on each side.
  float h = float(int(texture->GetHeight())) * entity->scaleY * 0.5f;
  if (block.options.width != 0 && block.options.wordWrap && line->x + line->RightEdge() + w >= float(block.options.width)) {
    NewLine();
    line = CurrentLine();
    entity = CurrentEntity();
  }
  entity->kind = 2;
  entity->texture = texture;
  entity->width = w;
  line->ascent = std::max(line->ascent, h);
  line->descent = std::max(line->descent, h);
  // Following text needs an entity of its own, or it would be added to the image.
  NewEntity();
}

void RVM_PrintfContainer::TrimTrailingSpaces(PrintfLine& line) {
  // Nothing is trimmed from a line that ends in an image or in an empty entity.
  if (line.entities.empty() || line.entities.back().kind != 1) return;
  PrintfEntity& entity = line.entities.back();
  RVM_Font* previousFont = activeFont;
  float previousScale = activeScaleX;
  // GetAdvance measures with the active font and scale, so the entity's own are put in place while
  // its width is reduced, and the caller's are restored afterwards.
  activeFont = entity.font;
  activeScaleX = entity.scaleX;
  while (!entity.text.empty() && entity.text.back() == u' ') {
    entity.text.pop_back();
    entity.width -= GetAdvance(' ');
  }
  activeFont = previousFont;
  activeScaleX = previousScale;
}

void RVM_PrintfContainer::AlignLines(PrintfBlock& block) {
  const float width = float(block.options.width);
  const size_t n = block.lines.size();
  for (size_t i = 0; i < n; ++i) {
    PrintfLine& line = block.lines[i];
    bool last = i + 1 == n;
    // Blanks left at a wrap would count in the width and pull the visible text off centre or off
    // the right edge, so they go before the line is measured.
    if (!last && line.alignment != 0 && line.alignment != 2) TrimTrailingSpaces(line);
    float lw = line.Width();
    switch (line.alignment) {
      case 1:
        // Without a width the line is centred around its x. With width 200 and a line of 120 it
        // moves right by 40.
        if (block.options.width == 0) line.x -= lw * 0.5f;
        else line.x += (width - lw) * 0.5f;
        break;
      case 3:
        // Right alignment moves the entities and leaves line.x alone: width 200 and a line of 120
        // add 80 to each.
        if (block.options.width != 0)
          for (PrintfEntity& entity : line.entities) entity.x += width - lw;
        break;
      case 4: {
        // The last line of the block and the last line before a paragraph keep their natural gaps,
        // as a short line would be pulled apart.
        if (block.options.width == 0 || last || block.lines[i + 1].paragraphStart) break;
        float extra = width - lw;
        // The extra room is spread evenly over the gaps between the entities that hold
        // something, so the first stays and the last ends at the width; empty entities (left
        // by markup) take no share.
        int visible = 0;
        for (const PrintfEntity& entity : line.entities) visible += entity.kind != 0 ? 1 : 0;
        if (extra <= 0.0f || visible <= 1) break;
        int index = -1;
        for (PrintfEntity& entity : line.entities) {
          if (entity.kind != 0) ++index;
          // With extra = 30 and four visible entities the shifts are 0, 10, 20 and 30.
          if (index > 0) entity.x += float(index) * extra / float(visible - 1);
        }
        break;
      }
      default:
        break;
    }
  }
}

RECT RVM_PrintfContainer::GetExtent(const PrintfBlock& block, int first, int last) {
  if (block.lines.empty()) return RECT{0, 0, 0, 0};
  // A negative or too large last means the final line; Parse passes -1 to measure from its first
  // line to the end.
  if (last < 0 || last >= int(block.lines.size())) last = int(block.lines.size()) - 1;
  // The rectangle starts inside out, so the first line measured sets all four sides.
  RECT r{9999999, 9999999, -9999999, -9999999};
  for (int i = std::max(first, 0); i <= last; ++i) {
    const PrintfLine& line = block.lines[size_t(i)];
    if (line.entities.empty()) continue;
    r.left = std::min(r.left, RoundHalfAway(line.x));
    r.top = std::min(r.top, RoundHalfAway(line.y));
    r.right = std::max(r.right, RoundHalfAway(line.x + line.RightEdge() - line.trailing));
    r.bottom = std::max(r.bottom, RoundHalfAway(line.y + line.ascent + line.descent));
  }
  return r;
}

int RVM_PrintfContainer::GetTotalChars(PrintfBlock& block) {
  // The count is made once and kept; Reset drops it by storing -1. Images do not count.
  if (block.totalChars >= 0) return block.totalChars;
  int total = 0;
  for (const PrintfLine& line : block.lines)
    for (const PrintfEntity& entity : line.entities)
      if (entity.kind == 1) total += entity.GetCharCount();
  block.totalChars = total;
  return total;
}

void RVM_PrintfContainer::SaveOptions() {
  if (int(optionStack.size()) >= kOptionStackSize) Error("SaveOptions() stack overflow");
  // The options saved are those of the container's own block, whichever block is active.
  // RestoreOptions takes them back in reverse order.
  optionStack.push_back(ownBlock.options);
}

void RVM_PrintfContainer::RestoreOptions() {
  if (optionStack.empty()) return;
  ownBlock.options = optionStack.back();
  optionStack.pop_back();
}

RVM_Texture* RVM_PrintfContainer::GetTextTexture(const char* name) {
  return owner ? owner->FindCatalogueTexture(name) : nullptr;
}

// --- parsing ---------------------------------------------------------------------------------

void RVM_PrintfContainer::ResetAttributes() {
  // Relies on the base values, so Parse has to set those first.
  SetActiveFont(baseFont);
  activeScaleX = baseScaleX;
  activeScaleY = baseScaleY;
  activeColour = baseColour;
  currentAlignment = activeBlock->options.alignment;
  // A block without lines has nothing to update; its first line picks the alignment up from
  // currentAlignment in NewLine.
  if (PrintfLine* line = CurrentLine()) line->alignment = currentAlignment;
}

// Returns the index after the code, or -1 when the text ends inside it, which makes Parse stop
// reading.
int RVM_PrintfContainer::HandleMarkup(const char16_t* text, int i) {
  // text[i] is '|'; a '|' at the very end is dropped.
  char16_t code = text[i + 1];
  if (code == 0) return -1;
  int at = i + 2;
  auto channel = [&](int shift, int value) {
    // Replaces one 8-bit channel (shift 16 for red, 8 for green, 0 for blue) and makes the colour
    // opaque.
    activeColour = (activeColour & ~(0xFFu << shift)) | (uint32_t(value & 0xFF) << shift) | 0xFF000000u;
  };
  switch (code) {
    case u'c': {
      NewEntity();
      activeColour = WithRgb((activeColour >> 16) & 0xFF, (activeColour >> 8) & 0xFF, activeColour & 0xFF);
      for (int k = 0; k < 3; ++k) {
        if (text[at] == 0) return -1;
        // One digit times 17 covers the full range: |cF80 gives 255, 136 and 0.
        channel(16 - 8 * k, HexValue(text[at++]) * 17);
        // The new entity copied the old colour when it was made, so it is updated as each channel
        // arrives.
        if (PrintfEntity* e = CurrentEntity()) e->colour = activeColour;
      }
      return at;
    }
    case u'C': {
      NewEntity();
      for (int k = 0; k < 3; ++k) {
        if (text[at] == 0 || text[at + 1] == 0) return -1;
        // Two digits per channel: |CFF8000 gives 255, 128 and 0.
        channel(16 - 8 * k, HexValue(text[at]) * 16 + HexValue(text[at + 1]));
        at += 2;
        if (PrintfEntity* e = CurrentEntity()) e->colour = activeColour;
      }
      return at;
    }
    case u'r':
    case u'R':
      // Reset comes first because NewEntity copies the active values; the other way round the new
      // entity would keep the old attributes.
      ResetAttributes();
      NewEntity();
      return at;
    case u's':
    case u'S': {
      NewEntity();
      for (int k = 0; k < (code == u's' ? 1 : 2); ++k) {
        if (text[at] == 0 || text[at + 1] == 0) return -1;
        // The digits are units and tenths: |s15 scales both ways by 1.5, while |S1005 sets 1.0
        // across and 0.5 down.
        float value = float(DigitValue(text[at])) + float(DigitValue(text[at + 1])) * 0.1f;
        at += 2;
        if (code == u's' || k == 0) activeScaleX = value;
        if (code == u's' || k == 1) activeScaleY = value;
        if (PrintfEntity* e = CurrentEntity()) {
          e->scaleX = activeScaleX;
          e->scaleY = activeScaleY;
        }
      }
      return at;
    }
    case u'z': case u'Z': currentAlignment = 1; break;
    case u'l': case u'L': currentAlignment = 2; break;
    case u't': case u'T': currentAlignment = 3; break;
    case u'j': case u'J': currentAlignment = 4; break;
    case u'n':
    case u'N':
      AddChar(10);
      return at;
    case u'p':
    case u'P': {
      int digits = code == u'p' ? 2 : 3, value = 0;
      for (int k = 0; k < digits; ++k) {
        if (text[at] == 0) return -1;
        value = value * 10 + DigitValue(text[at++]);
      }
      // Skipping indices delays the text that follows during a reveal: |p05 leaves a gap of 5 and
      // |P050 one of 50. The new entity must come after this, since it copies charIndex.
      activeBlock->charIndex += value;
      NewEntity();
      return at;
    }
    case u'i': {
      if (text[at] != u'\'') return text[at] == 0 ? -1 : at + 1;
      ++at;
      String name;
      int length = 0;
      while (text[at] != u'\'') {
        if (text[at] == 0) return -1;
        if (length == 256) return text[at] == 0 ? -1 : at + 1;
        // The name is built from 8-bit characters, so anything above 255 is replaced by a space.
        char narrow[2] = {char(text[at] > 255 ? ' ' : text[at]), 0};
        name += narrow;
        ++length;
        ++at;
      }
      ++at;
      if (name.IsEmpty()) return at;
      if (RVM_Texture* texture = GetTextTexture(name.CStr())) {
        AddImage(texture);
      } else {
        String missing;
        missing.Format("<not found:'%s'>", name.CStr());
        wString wide(missing.CStr());
        // The message goes in as plain characters, so a '|' in the name is not read as markup
        // again.
        AddString(wide.CStr());
      }
      return at;
    }
    case u'|':
      AddChar('|');
      return at;
    // An unknown code is shown as it was written, bar included.
    default:
      AddChar('|');
      AddChar(code);
      return at;
  }
  // Alignment belongs to the whole line, so a code in the middle also affects the text already on
  // it.
  if (PrintfLine* line = CurrentLine()) line->alignment = currentAlignment;
  return at;
}

RECT RVM_PrintfContainer::Parse(const char16_t* text) {
  PrintfBlock& block = *activeBlock;
  // The base values are set before the test for empty text, because Render needs baseFont to draw
  // the cursor of an empty block.
  baseFont = owner ? owner->GetFont() : fontWithoutOwner;
  baseScaleX = baseScaleY = 1.0f;
  baseColour = baseFont ? baseFont->colour : 0xFF000000u;
  if (!text || !*text) return RECT{0, 0, 0, 0};
  ResetAttributes();
  // Indices restart with each paragraph; entities also carry the paragraph number, by which
  // RevealAlpha tells them apart.
  block.charIndex = 0;
  bool hadLines = !block.lines.empty();
  if (!CurrentLine()) NewLine();
  PrintfLine* line = CurrentLine();
  // The gap separates paragraphs, so the first one gets none. It has to be added before further
  // lines take their y from this one.
  if (hadLines) line->y += block.options.paragraphGap * activeScaleY;
  line->paragraphStart = true;
  int firstLine = currentLine;

  for (int i = 0; text[i];) {
    if (text[i] == u'|' && block.options.markup) {
      int next = HandleMarkup(text, i);
      if (next < 0) break;
      i = next;
    } else {
      AddChar(text[i]);
      ++i;
    }
  }
  // A cursor after the last character has not been met yet: with five characters and cursorPos 5,
  // this sixth call places it.
  if (!cursorPlaced && block.options.cursorPos >= 0) AddChar(0);
  RECT extent = GetExtent(block, firstLine, -1);
  if (block.options.cursorPos == 0) block.cursorLine = block.cursorEntity = block.cursorChar = 0;
  block.paragraphCount += 1;
  return extent;
}

RECT RVM_PrintfContainer::Layout(const char16_t* text) {
  activeBlock = &ownBlock;
  ResetActiveBlock();
  // The extent is measured before alignment, so it describes the text as set from the left and not
  // where AlignLines puts it.
  RECT extent = Parse(text);
  AlignLines(ownBlock);
  return extent;
}

// Nothing is cleared, so the text joins what the active block holds, and charsSeen and the
// paragraph number run on.
RECT RVM_PrintfContainer::LayoutMore(const char16_t* text) {
  RECT extent = Parse(text);
  AlignLines(*activeBlock);
  return extent;
}

// --- rendering -------------------------------------------------------------------------------

float RVM_PrintfContainer::RevealAlpha(const PrintfEntity& entity, float position) const {
  const PrintfBlock& block = *activeBlock;
  // Text of other paragraphs and characters before the start are opaque. With start 10 and end 14,
  // position 10.5 gives 0.875 and 14.5 gives 0.
  if (entity.paragraph != block.revealParagraph || position < block.revealStart) return 1.0f;
  float span = block.revealEnd - block.revealStart;
  // This also catches a span of 0 before the division below.
  if (position - block.revealStart >= span) return 0.0f;
  float alpha = 1.0f - (position - block.revealStart) / span;
  return alpha > 0.0f ? alpha : 0.0f;
}

void RVM_PrintfContainer::BeginGlyphBatch(int remaining) {
  batchOpen = remaining != 0;
  // Glyphs still waiting would be lost here, so FlushGlyphs has to be called first.
  batchVertices = batchGlyphs = 0;
}

void RVM_PrintfContainer::FlushGlyphs() {
  if (batchGlyphs > 0 && owner && activeFont) {
    // The batch is drawn with the active font's texture, so it must be flushed before
    // SetActiveFont changes the font.
    owner->SetTexture(activeFont->GetTexture(), 0);
    owner->DrawTriangleList(vertices, batchGlyphs * 2);
  }
  batchVertices = batchGlyphs = 0;
  batchOpen = false;
}

void RVM_PrintfContainer::DrawGlyph(int c, float alpha) {
  if (!activeFont) return;
  uint16_t g = GetGlyph(c);
  if (g == 0xFFFF || g >= activeFont->glyphCount) return;
  // A full batch is drawn and restarted so that the next six vertices fit into the array.
  if (batchGlyphs >= kBatchGlyphs) {
    FlushGlyphs();
    BeginGlyphBatch(1);
  }
  const RVM_GlyphRect& r = activeFont->glyphRects[g];
  const float s = activeFont->scale;
  // Rounding the pen first gives glyphs the same offset within a pixel wherever the text is placed
  // or scrolled.
  const float x0 = float(RoundHalfAway(penX - activeFont->leftTrim[g] * s * activeScaleX)) - 0.25f;
  const float y0 = float(RoundHalfAway(penY)) - 0.25f;
  const float x1 = x0 + s * activeScaleX * float(r.right - r.left) - 0.02f;
  const float y1 = y0 + s * activeScaleY * float(r.bottom - r.top) - 0.02f;
  // The coordinates stay 0.01 texel inside the cell on each side, so that neighbouring glyphs in
  // the texture are not sampled.
  const float u0 = (float(r.left) + 0.01f) / textureWidth, v0 = (float(r.top) + 0.01f) / textureHeight;
  const float u1 = u0 + (float(r.right - r.left) - 0.02f) / textureWidth;
  const float v1 = v0 + (float(r.bottom - r.top) - 0.02f) / textureHeight;
  // The reveal alpha replaces the alpha of the text colour.
  const uint32_t colour = (activeColour & 0x00FFFFFFu) | (uint32_t(RoundHalfAway(alpha * 255.0f)) << 24);
  const RVM_TLVertex quad[6] = {
      {x0, y0, 1.0f, 1.0f, colour, 0xFF000000u, u0, v0}, {x0, y1, 1.0f, 1.0f, colour, 0xFF000000u, u0, v1},
      {x1, y1, 1.0f, 1.0f, colour, 0xFF000000u, u1, v1}, {x0, y0, 1.0f, 1.0f, colour, 0xFF000000u, u0, v0},
      {x1, y1, 1.0f, 1.0f, colour, 0xFF000000u, u1, v1}, {x1, y0, 1.0f, 1.0f, colour, 0xFF000000u, u1, v0},
  };
  std::copy(quad, quad + 6, vertices + batchVertices);
  batchVertices += 6;
  batchGlyphs += 1;
}

void RVM_PrintfContainer::DrawCursor(float alpha) {
  int c = activeBlock->options.cursorChar;
  float h = GetLineHeight(c), a = GetAdvance(c);
  // The pen is moved for the cursor and then put back, so the character at the cursor is drawn in
  // its usual place.
  penY += h * 0.1f;
  penX -= a * 0.1f;
  DrawGlyph(c, alpha);
  penY -= h * 0.1f;
  penX += a * 0.1f;
}

void RVM_PrintfContainer::Render(float x, float y, float scrollX, float scrollY) {
  if (!owner || !owner->IsDeviceCreated()) return;
  RVM_Gfx& g = *owner;
  PrintfBlock& block = *activeBlock;
  originX = x;
  originY = y;
  // The states are read before they are changed, and every exit from here on has to call restore.
  const uint32_t cull = g.GetRenderState(D3DRS_CULLMODE);
  const uint32_t blend = g.GetRenderState(D3DRS_ALPHABLENDENABLE);
  const uint32_t sourceBlend = g.GetRenderState(D3DRS_SRCBLEND), destBlend = g.GetRenderState(D3DRS_DESTBLEND);
  if (cull != D3DCULL_NONE) g.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  g.DisableZBuffer();
  // Glyph cells are transparent around the ink, so the quads are drawn alpha-blended.
  g.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  g.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  g.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  uint32_t minFilter = D3DTEXF_POINT, magFilter = D3DTEXF_POINT;
  g.GetDevice()->GetSamplerState(0, D3DSAMP_MINFILTER, &minFilter);
  g.GetDevice()->GetSamplerState(0, D3DSAMP_MAGFILTER, &magFilter);
  // Point sampling keeps glyph edges from blending with neighbouring texels.
  g.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  g.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  auto restore = [&] {
    g.SetSamplerState(0, D3DSAMP_MINFILTER, minFilter);
    g.SetSamplerState(0, D3DSAMP_MAGFILTER, magFilter);
    if (cull != D3DCULL_NONE) g.SetRenderState(D3DRS_CULLMODE, cull);
    g.RestoreZBuffer();
    g.SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
    g.SetRenderState(D3DRS_SRCBLEND, sourceBlend);
    g.SetRenderState(D3DRS_DESTBLEND, destBlend);
  };
  batchVertices = batchGlyphs = 0;
  // With no active font, the first text entity that has a font goes through the font switch below.
  activeFont = nullptr;

  int remaining = GetTotalChars(block) + (block.options.cursorPos >= 0 ? 1 : 0);

  const D3DVIEWPORT9 viewport = g.GetViewport();
  int left = int(viewport.X), top = int(viewport.Y);
  int right = left + int(viewport.Width), bottom = top + int(viewport.Height);
  bool clipped = false;
  const RVM_PrintfOptions& o = block.options;
  if (o.width > 0) {
    left = std::max(left, o.clipToRect ? o.left : TruncateToInt(double(TruncateToInt(x)) - 4));
    // The sum is made in 64 bits, as a very large width would overflow an int; the minimum then
    // brings it back inside the viewport.
    right = std::min<int64_t>(right, int64_t(o.clipToRect ? left : TruncateToInt(x)) + o.width);
    clipped = true;
  }
  if (o.height >= 1) {
    top = std::max(top, o.clipToRect ? o.top : TruncateToInt(y));
    bottom = std::min<int64_t>(bottom, int64_t(o.clipToRect ? top : TruncateToInt(y)) + o.height);
    clipped = true;
  }
  if (clipped) {
    // Nothing can be seen in an empty clip area, but the changed states still have to be put back.
    if (right <= left || bottom <= top) {
      restore();
      return;
    }
    g.SetViewport(left, top, right, bottom, viewport.MinZ, viewport.MaxZ);
  }

  block.revealLineTop = block.revealLineBottom = 0;
  bool revealLineSet = false;
  BeginGlyphBatch(remaining);
  bool cursorDrawn = false;

  // Lines are ordered by y: the lines above the clip rectangle are passed over by a binary
  // search for the first whose bottom reaches its top.
  const auto firstVisible = std::partition_point(block.lines.begin(), block.lines.end(), [&](const PrintfLine& line) {
    return line.y + originY - scrollY + line.ascent + line.descent < float(top);
  });
  for (int li = int(firstVisible - block.lines.begin()); li < int(block.lines.size()); ++li) {
    const PrintfLine& line = block.lines[size_t(li)];
    float lineTop = line.y + originY - scrollY;
    // Later lines lie lower still, so the walk can end here.
    if (lineTop >= float(bottom)) break;
    bool stop = false;
    for (int ei = 0; ei < int(line.entities.size()) && !stop; ++ei) {
      const PrintfEntity& entity = line.entities[size_t(ei)];
      if (entity.kind == 0 || entity.kind == 1) {
        // Waiting glyphs use the old font's texture and are drawn before the switch.
        if (entity.font != activeFont) {
          FlushGlyphs();
          BeginGlyphBatch(remaining);
          SetActiveFont(entity.font);
        }
        if (!activeFont) continue;
        activeScaleX = entity.scaleX;
        activeScaleY = entity.scaleY;
        activeColour = entity.colour;
        float h = (activeFont->glyphCount > 0 ? float(activeFont->glyphRects[0].bottom - activeFont->glyphRects[0].top)
                                              : 0.0f) + activeFont->lineSpacing;
        h *= activeFont->scale * activeScaleY;
        penX = entity.x + line.x + originX - scrollX;
        // Puts the baselines of all fonts on a line at one height: ascent 20 with baseline 0.75
        // and height 16 starts the glyphs 20 - 12 = 8 below the line's top.
        penY = line.y + line.ascent + originY - activeFont->baseline * h - scrollY;
        if (penY > float(bottom)) {
          stop = true;
          break;
        }
        if (penY + line.ascent + line.descent < float(top)) continue;
        bool cursorHere = block.cursorLine == li && block.cursorEntity == ei;
        for (int k = 0; k < entity.GetCharCount(); ++k) {
          if (penX > float(right)) break;
          int c = entity.text[size_t(k)];
          float a = GetAdvance(c);
          if (penX + a >= float(left)) {
            float alpha = RevealAlpha(entity, float(entity.charIndex + k) + 0.5f);
            if (alpha > 0.0f) {
              // The cursor goes into the batch before the character, so the character is drawn
              // over it.
              if (cursorHere && block.cursorChar == k) {
                DrawCursor(alpha);
                cursorDrawn = true;
                --remaining;
              }
              DrawGlyph(c, alpha);
              --remaining;
            }
          }
          // The pen also moves past characters that are clipped or not yet revealed, which keeps
          // the rest in place.
          penX += a;
        }
        // The loop stops short of the entity's length, so a cursor behind its last character is
        // drawn here.
        if (cursorHere && block.cursorChar >= entity.GetCharCount()) {
          DrawCursor(1.0f);
          cursorDrawn = true;
          --remaining;
        }
        // Notes the first drawn line whose end is still hidden by the reveal. Its top and bottom
        // are relative to the block, without origin or scroll.
        if (!revealLineSet && entity.paragraph == block.revealParagraph &&
            RevealAlpha(entity, float(entity.charIndex + entity.GetCharCount()) + 0.5f) < 0.01f) {
          revealLineSet = true;
          block.revealLineTop = RoundHalfAway(line.y);
          block.revealLineBottom = RoundHalfAway(line.y + h);
        }
      } else if (entity.kind == 2 && entity.texture) {
        float h = float(int(entity.texture->GetHeight())) * entity.scaleY;
        float ix = entity.x + line.x + originX - scrollX;
        // Half the height above the baseline, matching the ascent and descent that AddImage
        // reserved.
        float iy = line.y + line.ascent + originY - h * 0.5f - scrollY;
        if (iy > float(bottom)) {
          stop = true;
          break;
        }
        float alpha = RevealAlpha(entity, float(entity.charIndex) + 0.5f);
        // The glyphs before the image are drawn first, which keeps the drawing order and frees the
        // texture stage.
        FlushGlyphs();
        BeginGlyphBatch(remaining);
        g.SetTexture(entity.texture, 0);
        const int w = TruncateToInt(float(entity.texture->GetWidth()) * entity.scaleX);
        const int quadLeft = TruncateToInt(ix);
        g.DrawScreenQuad(quadLeft, TruncateToInt(iy), TruncateToInt(double(quadLeft) + w), TruncateToInt(iy + h),
                         (uint32_t(RoundHalfAway(alpha * 255.0f)) << 24) | 0x00FFFFFFu);
        // The image's texture is now set, so the next text entity is made to go through the font
        // switch again.
        SetActiveFont(nullptr);
      }
    }
    if (stop) break;
  }
  // Without a recorded cursor place, as with empty text, the cursor is drawn at the block's origin
  // in the base font, scale and colour.
  if (!cursorDrawn && block.options.cursorPos >= 0 && block.cursorLine < 0 && baseFont) {
    if (activeFont != baseFont) {
      FlushGlyphs();
      SetActiveFont(baseFont);
    }
    activeScaleX = activeScaleY = 1.0f;
    activeColour = baseColour;
    penX = originX - scrollX;
    penY = originY - scrollY;
    DrawCursor(1.0f);
  }
  // The last batch needs the blending, filters and viewport set above, so it is drawn before they
  // are restored.
  FlushGlyphs();
  restore();
  if (clipped) g.SetViewport(int(viewport.X), int(viewport.Y), int(viewport.X + viewport.Width),
                             int(viewport.Y + viewport.Height), viewport.MinZ, viewport.MaxZ);
}
