#pragma once
// When the item information panel shows for the item under the cursor: once the cursor has
// rested on the same item for the delay without moving farther than the tolerance from where
// the rest began, and while nothing is dragged; at once when asked so (the left Shift key, an
// open trade window).

#include "core/SmartPtr.h"
#include "game/data/Item.h"

class ItemInfoHover {
 public:
  // One frame's hover over item at (x, y) at time now (seconds); true when the panel shows.
  // Another item, or a move beyond the tolerance (Euclidean, pixels), starts the rest anew.
  bool Request(ItemBase* item, float x, float y, double now, bool atOnce, bool dragging, double delay, int tolerance);
  // The hovered item is forgotten: the next request starts a new rest.
  void Forget() { item = nullptr; }
  ItemBase* GetItem() const { return item.Get(); }

 private:
  SmartPtr<ItemBase> item;
  float startX = 0.0f, startY = 0.0f;
  double startTime = 0.0;
};
