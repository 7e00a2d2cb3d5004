#pragma once
// A weighted list: entries that each carry a weight, the sum of the weights kept while no
// entry was added or removed, and the weighted random choice over them (the first entry in
// list order whose running sum of weights reaches a uniform draw times the sum). Entries may
// also carry an availability flag, which the drawing without repetition (ExtractRndID) uses:
// taking the sum makes every entry available again.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/Random.h"

// T is the entry type, Weight its weight member and Available its int32 availability flag
// (1 available, 0 taken), or null for entries without one.
template <class T, float T::*Weight, int N = 32, int32_t T::*Available = nullptr>
class ProbListBase {
 public:
  // Appends a copy of the entry; returns its slot.
  int Add(const T& entry) {
    totalValid = 0;
    return entries.Add(entry);
  }
  void Delete(int slot) {
    totalValid = 0;
    entries.Delete(slot);
  }
  void Clear() {
    totalValid = 0;
    entries.Clear();
  }
  int GetCount() const { return entries.GetCount(); }
  T* GetAt(int n) { return entries.GetAt(n); }
  T* GetSlot(int slot) { return entries.GetSlot(slot); }
  int GetSlotAt(int n) const { return entries.GetIdAt(n); }

  // Sums the positive weights, marks every entry available and the sum valid.
  void UpdateTotal() {
    total = 0.0f;
    for (int i = 0; i < entries.GetCount(); ++i) {
      T* entry = entries.GetAt(i);
      const float weight = entry->*Weight;
      if (weight > 0.0f) total += weight;
      if constexpr (Available != nullptr) entry->*Available = 1;
    }
    totalCount = entries.GetCount();
    totalValid = 1;
  }
  float GetTotal() {
    if (!totalValid) UpdateTotal();
    return total;
  }

  // The slot of the entry the uniform draw random01 in [0, 1) picks, or -1 when no entry has
  // a positive weight. Entries without a positive weight are never taken; availability does
  // not count.
  int PickWeighted(float random01) {
    const float sum = GetTotal();
    if (!(sum > 0.0f)) return -1;
    const float target = random01 * sum;
    float running = 0.0f;
    int last = -1;
    for (int i = 0; i < entries.GetCount(); ++i) {
      const float weight = entries.GetAt(i)->*Weight;
      if (!(weight > 0.0f)) continue;
      running += weight;
      last = i;
      if (running >= target) return entries.GetIdAt(i);
    }
    // Only rounding can leave the running sum below the target; the last weighted entry holds it.
    return last >= 0 ? entries.GetIdAt(last) : -1;
  }

  // Draws one of the entries still available, each with the same chance whatever its weight
  // (the process-wide generator), and makes it unavailable: its slot, or -1 when none is left.
  // A list changed since its sum was taken makes every entry available first.
  int ExtractRndID()
    requires(Available != nullptr)
  {
    if (!totalValid) UpdateTotal();
    if (totalCount <= 0) return -1;
    int remaining = int(RandomIntInclusive(uint32_t(totalCount - 1)));
    for (int i = 0; i < entries.GetCount(); ++i) {
      T* entry = entries.GetAt(i);
      if (entry->*Available == 0) continue;
      if (remaining-- > 0) continue;
      entry->*Available = 0;
      --totalCount;
      return entries.GetIdAt(i);
    }
    return -1;
  }
  // ExtractRndID's entry; none left is the list's error "ProbListBase: ExtractRndID() failed!".
  T& ExtractRndEntry()
    requires(Available != nullptr)
  {
    const int slot = ExtractRndID();
    T* entry = slot >= 0 ? entries.GetSlot(slot) : nullptr;
    if (!entry) entries.Error("ProbListBase: ExtractRndID() failed!");
    return *entry;
  }

  int32_t totalValid = 0;
  float total = 0.0f;
  // The number of entries available: every entry when the sum was taken, less those drawn
  // by ExtractRndID since.
  int32_t totalCount = 0;
  DynaMem<T, N, 1> entries;
};
