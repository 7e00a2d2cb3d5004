#pragma once
// The grid inventory window and its sorted, filtered view, and the drawing of an item's icon
// that every item window uses.
//
// InventoryGui draws the items of an inventory on its grid of cells (the window's size sets
// the cell size) and handles the mouse: a right press uses the item under the cursor; a left
// press takes it into the hand (a copy from a trader's stock), or scraps it in scrap mode; a
// left press while an item is carried puts it down, splitting, stacking, swapping, setting it
// into a socket, buying or selling as the inventories' owners and the Shift keys say.
//
// InventoryGuiEx shows a sorted, filtered selection of another inventory's items (a trader's
// stock): the view's own inventory only refers to those items and never changes them.

#include <cstdint>

#include "game/gui/ItemDragBase.h"

class ItemBase;

// Loads the seven socket upgrade overlays (helmet 1-2, armour 1-3, weapon 1-2) that the item
// icons draw over a socketed item; the first drawing loads them when nothing has yet.
void LoadSocketUpgradeIcons();
// Draws the item's icon fitted into the screen rectangle (never enlarged twice or more: such
// an icon is drawn at its own size, centred), with its socket overlay and socketed items and
// its stack count.
void DrawItemIcon(ItemBase* item, bool showCount, bool showSockets, int alpha, int x0, int y0, int x1, int y1);

class InventoryGui : public ItemDragBase {
 public:
  using UseCallback = uint8_t (*)(InventoryGui* window, int position, void* argument);

  InventoryGui();

  // Width and height of one cell in pixels; (0, 0) without an inventory.
  void GetCellSize(float& cw, float& ch) const;
  // The cell under a point relative to the window; false when that cell is not usable.
  bool PixelToCell(int x, int y, int& cx, int& cy) const;
  // The list position of the first item covering the cell, -1 for none.
  int ItemAtCell(int cx, int cy) const;

  RVM_GuiField* OnMouse(int button, int kind, int x, int y) override;
  void Draw() override;

  // The scrap mode: one flag for the whole program (the character sheet's scrap button).
  static bool IsScrapMode() { return scrapMode; }
  static void SetScrapMode(bool on) { scrapMode = on; }

  UseCallback onUse = nullptr;
  void* onUseArgument = nullptr;

 private:
  // Whether the inventory's grid can be shown; a grid without cells is warned about once.
  bool HasGrid() const;
  void UseItemAt(int x, int y);
  void PickUpAt(int x, int y);
  void ScrapItem(int position);
  void DropHeldItem(int x, int y);
  void DropOnFreePlace(ItemBase* held, int cx, int cy, bool split);
  // Dropping onto a place where the held item's footprint meets other items.
  void DropOntoItem(ItemBase* held, int cx, int cy, bool split);
  // One piece of the held stack into this inventory (atPlace: at that grid place), paid for.
  bool AddPieceAt(ItemBase* held, int place, bool atPlace);
  // The whole held stack into this inventory at the place, paid for the pieces that moved;
  // false when nothing moved.
  bool MoveHeldStack(ItemBase* held, int place);

  static inline bool scrapMode = false;
  mutable bool gridWarned = false;
};

class InventoryGuiEx : public RVM_GuiField {
 public:
  using FilterFunction = bool (*)(const ItemBase* item, void* argument);

  InventoryGuiEx();
  ~InventoryGuiEx() override;

  void SetSource(Inventory* inventory);
  void SetFilter(FilterFunction function, void* argument);
  void SetGridSize(int w, int h) { items.SetGridSize(w, h); }
  // Rebuilds the shown list from the source: the items that pass the filter, sorted by kind
  // (head, body, weapon, their three socket kinds, the rest) and then by might.
  void Update();
  void SetSize(int w, int h) override;

  InventoryGui& GetGrid() { return grid; }
  Inventory& GetItems() { return items; }

 private:
  SmartPtr<Inventory> source;
  Inventory items;
  FilterFunction filter = nullptr;
  void* filterArgument = nullptr;
  InventoryGui grid;
};
