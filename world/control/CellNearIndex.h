#pragma once
// A finer index beside the world grid for its crowded cells. The grid's cells stay 512 units
// (the level format and every walk of the grid rely on them); a cell holding many elements
// gets its element slots sorted into 64-unit squares, so that a move's collision test or an
// enemy search looks only at the elements near it rather than at every element of the cell.
//
// A query answers slots of the cell's element list, ascending: the order in which a walk of
// the whole list meets them, so a caller that takes them one by one sees what that walk would
// see, only without the elements too far away to matter. The index of a cell is made again
// when an element is filed into or out of the cell, or when one of its elements has moved
// farther than a few units from where the index saw it, or changed its size (the world
// reports every position an element takes through NoteMoved, and size changes by NoteResized).
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Vector.h"

class WorldElemGridBase;
struct VSD_GridCell;

class CellNearIndex {
 public:
  // Cells with fewer elements than this are walked whole.
  static constexpr int kMinimumElements = 16;
  // The side of the squares of a cell's index (the 512-unit cell holds 8 x 8).
  static constexpr float kSquareSize = 64.0f;
  static constexpr int kSquaresAcross = 8;
  // Elements larger than this, attached elements and entries that are no world elements are
  // answered by every query of their cell.
  static constexpr float kLargestIndexedSize = 64.0f;
  // How far an element may move from where the index saw it before the index is made again.
  static constexpr float kMaximumDrift = 16.0f;

  // Sizes the index for a grid of `cells` cells, all unmade.
  void Reset(int cells);
  size_t CellCount() const { return cells.size(); }
  // The cell's list of elements changed: its index is made again when next asked.
  void Invalidate(int cell) {
    if (cell >= 0 && size_t(cell) < cells.size()) cells[size_t(cell)].made = false;
  }
  // An element of the grid is at `position` now.
  void NoteMoved(const WorldElemGridBase* element, Vec2 position);
  // An element's size changed: its cell's index is made again when next asked.
  void NoteResized(const WorldElemGridBase* element);
  // The slots of the element list of the cell (index `cell`, origin `origin`) whose element may
  // lie within `radius` of `centre` (its size added), ascending, into `slots`. False when the
  // cell is walked whole instead (few elements, a reach over half the cell or more, a point
  // not finite).
  bool Query(int cell, const VSD_GridCell& gridCell, Vec2 origin, Vec2 centre, float radius,
             std::vector<int32_t>& slots);
  // Whether Query answers a point and radius at all (a finite point, a reach under 512).
  static bool Answers(Vec2 centre, float radius) {
    return std::isfinite(centre.x) && std::isfinite(centre.y) && radius >= 0.0f && radius < 512.0f;
  }
  // For a point and radius that Answers takes: true when Query would answer no slot at all
  // without making the index again (the cell's index is made for its list of `count` elements
  // and holds no element answered always, and the point lies beyond the box of the seen ones
  // by more than the reach). A caller may then pass over the cell's elements without asking.
  bool HoldsNothingNear(int index, const VSD_GridCell* gridCell, int count, Vec2 centre, float radius) const {
    if (index < 0 || size_t(index) >= cells.size() || count < kMinimumElements) return false;
    const Cell& cell = cells[size_t(index)];
    if (!cell.made || cell.list != gridCell || cell.count != count || !cell.always.empty()) return false;
    return Beyond(cell, centre, radius);
  }

 private:
  struct Seen {
    const WorldElemGridBase* element = nullptr;
    // Where the index saw it (its square) and where it is now, as last reported.
    Vec2 position, now;
  };
  struct Cell {
    bool made = false;
    float drift = 0.0f;
    // The largest size of an element in the squares, and the box around where they were seen.
    float largest = 0.0f;
    Vec2 low, high;
    // The list the index was made of, and its length then.
    const VSD_GridCell* list = nullptr;
    int count = 0;
    // The slots of each square, one run after another: square s has [starts[s], starts[s + 1]).
    std::vector<int32_t> starts, squareSlots;
    // Slots every query is answered (large elements, entries that are no world elements).
    std::vector<int32_t> always;
    // What the index saw, by slot.
    std::vector<Seen> seen;
  };
  void Make(Cell& cell, const VSD_GridCell& gridCell, Vec2 origin);
  // Nothing the cell's index saw is near a point beyond the box where it saw the elements by
  // more than the radius, their largest size and the drift since.
  static bool Beyond(const Cell& cell, Vec2 centre, float radius) {
    const float reach = radius + cell.largest + cell.drift + 1.0f;
    return centre.x + reach < cell.low.x || centre.x - reach > cell.high.x || centre.y + reach < cell.low.y ||
           centre.y - reach > cell.high.y;
  }

  std::vector<Cell> cells;
};
