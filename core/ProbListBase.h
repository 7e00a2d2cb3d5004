#pragma once
// A weighted list: entries that each carry a weight, the sum of the weights kept while no
// entry was added or removed, and the weighted random choice over them (the first entry in
// list order whose running sum of weights reaches a uniform draw times the sum).

#include <cstdint>

#include "core/DynaMem.h"

// T is the entry type, Weight its weight member; an entry type with an int32 "flag" member
// has it set on every entry counted into the sum.
template <class T, float T::*Weight, int N = 32>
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

  // Sums the positive weights and marks the sum valid.
  void UpdateTotal() {
    total = 0.0f;
    for (int i = 0; i < entries.GetCount(); ++i) {
      T* entry = entries.GetAt(i);
      const float weight = entry->*Weight;
      if (weight > 0.0f) total += weight;
      if constexpr (requires { entry->flag = 1; }) entry->flag = 1;
    }
    totalCount = entries.GetCount();
    totalValid = 1;
  }
  float GetTotal() {
    if (!totalValid) UpdateTotal();
    return total;
  }

  // The slot of the entry the uniform draw random01 in [0, 1) picks, or -1 when no entry has
  // a positive weight. Entries without a positive weight are never taken.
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

  int32_t totalValid = 0;
  float total = 0.0f;
  int32_t totalCount = 0;  // the number of entries when the sum was taken
  DynaMem<T, N, 1> entries;
};
