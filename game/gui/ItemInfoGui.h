#pragma once
// The framed panel that describes one item: its kind and class restriction, its name in its
// tier's colour, a weapon's damage, one line per ability with its value, the required level
// (red when the hero does not meet it), a quest note, the description and, when the item can
// be traded, its price. The text is rebuilt at every draw, so it always shows the current
// values of the item and of the creature it is shown for.

#include <cstdint>
#include <vector>

#include "core/SmartPtr.h"
#include "core/String.h"
#include "engine/gfx/RVM_PrintfContainer.h"
#include "engine/gui/RVM_GuiTexFieldScaleable.h"
#include "game/data/Item.h"
#include "world/objects/WorldElem.h"

class RVM_Font;

class ItemInfoGui : public RVM_GuiTexFieldScaleable {
 public:
  static constexpr int kMaxLines = 32;
  static constexpr int kLineCapacity = 8192;
  static constexpr int kMinWidth = 256;
  static constexpr int kMargin = 15;

  // One added line: the font and colour it was added with and its text with markup.
  struct Line {
    RVM_Font* font = nullptr;
    uint32_t colour = 0;
    wString text;
  };

  ItemInfoGui();

  // The item (not owned; nothing is drawn without one) and how it is shown; the creature is
  // cleared.
  void SetItem(ItemBase* shown, bool trade, bool cost, float factor);
  // The creature whose values the panel shows (weapon damage, ability functions); may be null.
  void SetCreature(WorldElem* shownFor) { creature = shownFor; }
  // Where the panel is put on the screen at its next draw.
  void SetScreenPos(int x, int y) {
    posX = x;
    posY = y;
  }
  ItemBase* GetItem() const { return item.Get(); }
  WorldElem* GetCreature() const { return creature.Get(); }

  // Formats a wide printf text and adds it as a line with the current font and colour; beyond
  // 32 lines the line is dropped, a text of 8191 characters or more is cut there with the
  // warning "Text too long:%s".
  void AddLine(const char16_t* format, ...);
  // Rebuilds the lines for the item, resizes the panel to them and returns where the text
  // block starts inside the panel.
  RVM_Point FillText();
  void Draw() override;

  const std::vector<Line>& GetLines() const { return lines; }

 private:
  void AddAbilityLine(const ItemAbility& ability, float f, float g);

  SmartPtr<ItemBase> item;
  SmartPtr<WorldElem> creature;
  uint8_t inTrade = 0;
  uint8_t showCost = 0;
  float priceFactor = 1.0f;
  int32_t posX = 0, posY = 0;
  RVM_Font* font = nullptr;
  uint32_t colour = 0xFF000000u;
  // The laid-out lines and the texts they were made from.
  PrintfBlock text;
  std::vector<Line> lines;
  int32_t maxLines = kMaxLines;
  int32_t lineCount = 0;
};
