// The finer index of the world grid's crowded cells.
#include "world/control/CellNearIndex.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "world/objects/WorldElem.h"
#include "world/view/VSD_Viewer.h"

namespace {

// The square (0 .. 7) of a coordinate relative to its cell's origin; points beyond the cell
// (the cell of a negative coordinate reaches below its origin) fall into the edge squares.
int SquareOf(float offset) {
  // Truncation is the floor for the quotients within the squares; the others are clamped.
  const float s = offset / CellNearIndex::kSquareSize;
  if (!(s > 0.0f)) return 0;
  if (s >= float(CellNearIndex::kSquaresAcross - 1)) return CellNearIndex::kSquaresAcross - 1;
  return int(s);
}

// One bit per slot of the cell being asked, kept from query to query (one set per thread).
std::vector<uint64_t>& QueryMarks() {
  thread_local std::vector<uint64_t> marks;
  return marks;
}

}  // namespace

void CellNearIndex::Reset(int count) {
  cells.clear();
  cells.resize(size_t(std::max(count, 0)));
}

void CellNearIndex::NoteMoved(const WorldElemGridBase* element, Vec2 position) {
  const int index = element->cellIndex;
  if (index < 0 || size_t(index) >= cells.size()) return;
  Cell& cell = cells[size_t(index)];
  if (!cell.made) return;
  const int slot = element->cellListIndex;
  if (slot < 0 || size_t(slot) >= cell.seen.size() || cell.seen[size_t(slot)].element != element) return;
  Seen& seen = cell.seen[size_t(slot)];
  const float moved = std::max(std::fabs(position.x - seen.position.x), std::fabs(position.y - seen.position.y));
  // A move beyond the drift (or to a point that is no number) makes the index again.
  if (!(moved <= kMaximumDrift)) {
    cell.made = false;
  } else {
    cell.drift = std::max(cell.drift, moved);
    seen.now = position;
  }
}

void CellNearIndex::NoteResized(const WorldElemGridBase* element) { Invalidate(element->cellIndex); }

void CellNearIndex::Make(Cell& cell, const VSD_GridCell& gridCell, Vec2 origin) {
  const auto& list = gridCell.elements;
  const int capacity = list.GetCapacity();
  constexpr int kSquares = kSquaresAcross * kSquaresAcross;
  cell.seen.assign(size_t(capacity), Seen{});
  cell.always.clear();
  cell.starts.assign(kSquares + 1, 0);
  std::vector<int32_t> square(size_t(capacity), -1);
  cell.largest = 0.0f;
  cell.low = {1e30f, 1e30f};
  cell.high = {-1e30f, -1e30f};
  for (int slot = 0; slot < capacity; ++slot) {
    WorldElemGridBase* entry = list.GetSlot(slot);
    if (!entry) continue;
    const WorldElem* element = entry->AsWorldElem();
    const Vec2 p = entry->GetPos();
    cell.seen[size_t(slot)] = {entry, p, p};
    // An attached element moves with its parent's turns too, unreported: it is always asked.
    if (!element || entry->parent.Get() || !(element->size <= kLargestIndexedSize) || !std::isfinite(p.x) ||
        !std::isfinite(p.y)) {
      cell.always.push_back(slot);
      continue;
    }
    cell.largest = std::max(cell.largest, element->size);
    cell.low = {std::min(cell.low.x, p.x), std::min(cell.low.y, p.y)};
    cell.high = {std::max(cell.high.x, p.x), std::max(cell.high.y, p.y)};
    const int s = SquareOf(p.x - origin.x) + SquareOf(p.y - origin.y) * kSquaresAcross;
    square[size_t(slot)] = s;
    ++cell.starts[size_t(s) + 1];
  }
  for (int s = 0; s < kSquares; ++s) cell.starts[size_t(s) + 1] += cell.starts[size_t(s)];
  cell.squareSlots.assign(size_t(cell.starts[kSquares]), 0);
  std::vector<int32_t> fill(cell.starts.begin(), cell.starts.end() - 1);
  for (int slot = 0; slot < capacity; ++slot)
    if (square[size_t(slot)] >= 0) cell.squareSlots[size_t(fill[size_t(square[size_t(slot)])]++)] = slot;
  cell.drift = 0.0f;
  cell.list = &gridCell;
  cell.count = list.GetCount();
  cell.made = true;
}

bool CellNearIndex::Query(int index, const VSD_GridCell& gridCell, Vec2 origin, Vec2 centre, float radius,
                          std::vector<int32_t>& slots) {
  if (index < 0 || size_t(index) >= cells.size()) return false;
  if (gridCell.elements.GetCount() < kMinimumElements) return false;
  if (!Answers(centre, radius)) return false;
  Cell& cell = cells[size_t(index)];
  if (!cell.made || cell.list != &gridCell || cell.count != gridCell.elements.GetCount()) Make(cell, gridCell, origin);
  // Nothing in the squares is near a point beyond the box where they were seen.
  if (Beyond(cell, centre, radius)) {
    slots.assign(cell.always.begin(), cell.always.end());
    return true;
  }
  // Where the index saw an element, it is at most the drift from where it is now.
  const float reach = radius + cell.largest + cell.drift + 1.0f;
  const int x0 = SquareOf(centre.x - reach - origin.x), x1 = SquareOf(centre.x + reach - origin.x);
  const int y0 = SquareOf(centre.y - reach - origin.y), y1 = SquareOf(centre.y + reach - origin.y);
  // Near half the cell or more: the whole list is walked quicker than its answer is sorted.
  if ((x1 - x0 + 1) * (y1 - y0 + 1) * 2 > kSquaresAcross * kSquaresAcross) return false;
  // The slots of the squares as bits, read out ascending (the answer's order without a sort).
  // The elements of the squares are taken only where they are near enough now (the squares
  // hold them where they were seen, at most the drift away).
  const float near = radius + cell.largest + 1.0f;
  const float nearSquared = near * near;
  std::vector<uint64_t>& marks = QueryMarks();
  marks.assign((cell.seen.size() + 63) / 64, 0);
  for (int32_t slot : cell.always) marks[size_t(slot) / 64] |= uint64_t(1) << (slot % 64);
  for (int y = y0; y <= y1; ++y) {
    const int row = y * kSquaresAcross;
    for (int32_t n = cell.starts[size_t(row + x0)]; n < cell.starts[size_t(row + x1 + 1)]; ++n) {
      const int32_t slot = cell.squareSlots[size_t(n)];
      const Vec2 apart = cell.seen[size_t(slot)].now - centre;
      if (apart.x * apart.x + apart.y * apart.y > nearSquared) continue;
      marks[size_t(slot) / 64] |= uint64_t(1) << (slot % 64);
    }
  }
  slots.clear();
  for (size_t word = 0; word < marks.size(); ++word)
    for (uint64_t bits = marks[word]; bits != 0; bits &= bits - 1)
      slots.push_back(int32_t(word * 64) + std::countr_zero(bits));
  return true;
}
