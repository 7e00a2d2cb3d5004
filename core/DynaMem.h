#pragma once
// Slot containers. DynaMem owns its elements, DynaPtrList holds pointers it does not own,
// DynaMemSort adds sorting of the order list. An element keeps its slot index for its whole
// life, so the index serves as its id; the order list names the used slots and is rebuilt
// lazily, in ascending slot order, the first time it is read after a change.
//
// Iterating:  for (int i = 0; i < list.GetCount(); ++i) Use(*list.GetAt(i));
// By id:      if (T* e = list.GetSlot(id)) ...   (null for an empty or out-of-range slot)
//
// Every report goes through ErrorClassSimple::Error and therefore throws ErrorMsg.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/Error.h"

// The slot machinery shared by DynaMem and DynaPtrList, over the slot type S (a pointer).
// Internal: use DynaMem, DynaMemSort or DynaPtrList.
template <class S>
class DynaSlotBase : public ErrorClassSimple {
 public:
  // 2^30 entries or more cannot be allocated.
  static constexpr int32_t kMaxCapacity = (1 << 30) - 1;

  DynaSlotBase(const DynaSlotBase&) = delete;
  DynaSlotBase& operator=(const DynaSlotBase&) = delete;

  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  bool IsEmpty() const { return count == 0; }
  bool IsCopyable() const { return copyable; }

  // While fixed the list neither grows, resizes nor rebuilds its order list, so a loop can
  // delete entries while it walks the order list. Entering the fixed state brings a dirty
  // order list up to date first, so the loop walks the current entries; entries deleted
  // meanwhile read as null through GetAt until the list is unfixed and read again.
  void Fix() {
    if (fixedCount == 0 && orderDirty) RebuildOrder();
    ++fixedCount;
  }
  void Unfix() {
    if (fixedCount > 0) --fixedCount;
  }
  bool IsFixed() const { return fixedCount > 0; }

  // The first free slot at or after the search start, growing a full list first; -1 if none.
  int FindFreeSlot() {
    EnsureArrays();
    if (count >= capacity) {
      if (fixedCount > 0) {
        Error("Can not expand fixed list");
        return -1;
      }
      if (capacity >= kMaxCapacity) return -1;
      int64_t grown = int64_t(capacity) + capacity / 4 + 8;
      if (!SetSize(int(grown < kMaxCapacity ? grown : kMaxCapacity))) return -1;
    }
    for (int i = firstFree; i < capacity; ++i)
      if (!slots[i]) return i;
    return -1;
  }

  // Reallocates both arrays to n entries keeping every element in its slot and the order list.
  bool SetSize(int n) {
    if (fixedCount > 0) {
      Error("Can not SetSize() of fixed list");
      return false;
    }
    EnsureArrays();
    if (orderDirty) RebuildOrder();
    int used = 0;
    for (int i = 0; i < orderCount; ++i)
      if (order[i] + 1 > used) used = order[i] + 1;
    if (n < used || n < 0) {
      Error("New size too small");
      return false;
    }
    if (n > kMaxCapacity) {
      Error("Maximum number of data elements reached: %i", n);
      return false;
    }
    S* newSlots = new S[n]();
    int32_t* newOrder = new int32_t[n]();
    for (int i = 0; i < used; ++i) newSlots[i] = slots[i];
    for (int i = 0; i < orderCount; ++i) newOrder[i] = order[i];
    FreeArrays();
    slots = newSlots;
    order = newOrder;
    capacity = n;
    if (firstFree > n) firstFree = n;
    orderDirty = false;
    return true;
  }

  // Moves the elements to slots 0 .. count - 1 in the current order and shrinks the arrays
  // to count. Slot indices change: owners that keep indices must not compact.
  void Compact() {
    if (fixedCount > 0) {
      Error("Can not SetSize() of fixed list");
      return;
    }
    EnsureArrays();
    if (orderDirty) RebuildOrder();
    S* newSlots = new S[count]();
    int32_t* newOrder = new int32_t[count]();
    for (int i = 0; i < count; ++i) {
      newSlots[i] = slots[order[i]];
      newOrder[i] = i;
    }
    FreeArrays();
    slots = newSlots;
    order = newOrder;
    capacity = count;
    firstFree = count;
    orderCount = count;
    orderDirty = false;
  }

  // Lists the used slots in ascending order; does nothing while the list is fixed.
  void RebuildOrder() const {
    if (fixedCount > 0) return;
    int n = 0;
    if (slots)
      for (int i = 0; i < capacity && n < count; ++i)
        if (slots[i]) order[n++] = i;
    orderCount = n;
    orderDirty = false;
  }

  // The slot index of the n-th used slot in order.
  int GetIdAt(int n) const {
    if (orderDirty) RebuildOrder();
    if (n < 0 || n >= orderCount) {
      const_cast<DynaSlotBase*>(this)->Error("Invalid index in GetIdAt( %i )", n);
      return -1;
    }
    return order[n];
  }

 protected:
  DynaSlotBase(int initialCapacity, bool copy) : capacity(initialCapacity < 0 ? 0 : initialCapacity), copyable(copy) {}
  ~DynaSlotBase() override { FreeArrays(); }

  void EnsureArrays() {
    if (slots) return;
    slots = new S[capacity]();
    order = new int32_t[capacity]();
  }
  void FreeArrays() {
    delete[] slots;
    delete[] order;
    slots = nullptr;
    order = nullptr;
  }

  S SlotOrNull(int slot) const {
    return (slots && slot >= 0 && slot < capacity) ? slots[slot] : S();
  }

  // The content of the n-th used slot in order; null only while a fixed list's order list
  // still names a slot emptied since it was fixed.
  S ContentAt(int n) const {
    if (orderDirty) RebuildOrder();
    if (n < 0 || n >= orderCount) {
      const_cast<DynaSlotBase*>(this)->Error("Invalid index in GetAt( %i )", n);
      return S();
    }
    return slots[order[n]];
  }

  // A free slot for a new entry, or -1 after reporting that none can be had.
  int ClaimSlot() {
    int slot = FindFreeSlot();
    if (slot < 0) Error("Maximum number of data elements reached: %i", capacity);
    return slot;
  }
  void Occupy(int slot, S pointer) {
    slots[slot] = pointer;
    ++count;
    firstFree = slot + 1;
    orderDirty = true;
  }

  // Empties a used slot and returns what it held, or reports and returns null.
  S Take(int index) {
    if (!slots || index < 0 || index >= capacity || !slots[index]) {
      Error("Can not delete object nr: %i", index);
      return S();
    }
    S pointer = slots[index];
    slots[index] = S();
    if (index < firstFree) firstFree = index;
    --count;
    orderDirty = true;
    return pointer;
  }

  template <class Destroy>
  void ClearWith(Destroy destroy) {
    if (slots) {
      for (int i = 0, seen = 0; i < capacity && seen < count; ++i) {
        if (!slots[i]) continue;
        S pointer = slots[i];
        slots[i] = S();
        ++seen;
        destroy(pointer);
      }
    }
    count = 0;
    firstFree = 0;
    orderCount = 0;
    orderDirty = true;
  }

  // Assignment after Clear: takes the other list's shape and a copy of every element in
  // the same slot, but only when this list is copyable.
  template <class Clone>
  void CopyFrom(const DynaSlotBase& other, Clone clone) {
    if (!copyable || !other.slots) return;
    S* newSlots = new S[other.capacity]();
    int32_t* newOrder = new int32_t[other.capacity]();
    for (int i = 0; i < other.capacity; ++i) newOrder[i] = other.order[i];
    FreeArrays();
    slots = newSlots;
    order = newOrder;
    capacity = other.capacity;
    firstFree = 0;
    orderCount = 0;
    orderDirty = true;
    for (int i = 0, seen = 0; i < other.capacity && seen < other.count; ++i) {
      if (!other.slots[i]) continue;
      ++seen;
      slots[i] = clone(other.slots[i]);
      ++count;
    }
    firstFree = other.firstFree;
    fixedCount = other.fixedCount;
    orderCount = other.orderCount;
    orderDirty = other.orderDirty;
  }

  bool MoveSlot(int from, int to, bool report) {
    if (from < 0 || to < 0 || from >= capacity || to >= kMaxCapacity) {
      Error("Invalid position in MoveToPos( %i, %i )", from, to);
      return false;
    }
    if (from == to) return true;
    EnsureArrays();
    if (to >= capacity) {
      int64_t grown = int64_t(capacity) / 4 + to + 8;
      if (!SetSize(int(grown < kMaxCapacity ? grown : kMaxCapacity))) return false;
    }
    if (slots[to]) {
      if (report) Error("Tried to move to occupied position: %i", to);
      return false;
    }
    if (!slots[from]) {
      if (report) Error("Tried to move unoccupied position: %i", from);
      return false;
    }
    slots[to] = slots[from];
    slots[from] = S();
    if (from < firstFree) firstFree = from;
    orderDirty = true;
    return true;
  }

  S* slots = nullptr;
  mutable int32_t* order = nullptr;
  int32_t count = 0;
  int32_t firstFree = 0;
  int32_t capacity;
  int32_t fixedCount = 0;
  int32_t cursor = -1;  // reserved
  // Entries of the order list that name slots: count while the list is not fixed.
  mutable int32_t orderCount = 0;
  mutable bool orderDirty = true;
  bool copyable;
};

// Growable array of owned elements of type T in slots; N the initial number of slots, F the
// copy flag (1: assignment copies the elements, 0: assignment only empties the target).
template <class T, int N = 8, int F = 1>
class DynaMem : public DynaSlotBase<T*> {
  using Base = DynaSlotBase<T*>;

 public:
  DynaMem() : Base(N, F != 0) {}
  DynaMem(const DynaMem& other) : Base(N, F != 0) { *this = other; }
  DynaMem& operator=(const DynaMem& other) {
    if (this == &other) return *this;
    Clear();
    this->CopyFrom(other, [](const T* element) { return new T(*element); });
    return *this;
  }
  ~DynaMem() override { Clear(); }

  // Creates a default element in a free slot; returns the slot.
  int Add() {
    int slot = this->ClaimSlot();
    if (slot >= 0) this->Occupy(slot, new T());
    return slot;
  }
  // Adds a copy of the element; returns the slot.
  int Add(const T* source) {
    if (!source) {
      this->Error("Null pointer added !");
      return -1;
    }
    return Add(*source);
  }
  int Add(const T& source) {
    int slot = this->ClaimSlot();
    if (slot >= 0) this->Occupy(slot, new T(source));
    return slot;
  }
  // Adds the element, moved in; returns the slot.
  int Add(T&& source) {
    int slot = this->ClaimSlot();
    if (slot >= 0) this->Occupy(slot, new T(std::move(source)));
    return slot;
  }

  // Deletes the element of a slot; 1 on success.
  int Delete(int index) {
    T* element = this->Take(index);
    if (!element) return 0;
    delete element;
    return 1;
  }
  void Clear() {
    this->ClearWith([](T* element) { delete element; });
  }

  // The element of the n-th used slot in order (n in 0 .. GetCount() - 1).
  T* GetAt(int n) { return this->ContentAt(n); }
  const T* GetAt(int n) const { return this->ContentAt(n); }
  // The element in a slot, or null when the slot is empty or outside the array.
  T* GetSlot(int slot) { return this->SlotOrNull(slot); }
  const T* GetSlot(int slot) const { return this->SlotOrNull(slot); }

  // Moves the element of slot from into the empty slot to, growing the arrays to
  // capacity/4 + to + 8 when to lies beyond them. With report clear, an occupied destination
  // or an empty source fails silently; indices outside the array are always reported.
  bool MoveToPos(int from, int to, bool report = true) { return this->MoveSlot(from, to, report); }
};

// A DynaMem whose order list can be sorted. A sort lasts until the next change of the list:
// the next rebuild of the order list restores slot order.
template <class T, int N = 8, int F = 1>
class DynaMemSort : public DynaMem<T, N, F> {
 public:
  using CompareFunction = int (*)(const T& a, const T& b, void* context);

  // Sorts by the element type's operator<.
  void Sort() {
    SortOrder([](const T& a, const T& b) { return a < b; });
  }
  // Sorts by compare (negative: a before b), called with the caller's context.
  void Sort(CompareFunction compare, void* context) {
    SortOrder([compare, context](const T& a, const T& b) { return compare(a, b, context) < 0; });
  }
  // Sorts by a callable less(a, b).
  template <class Less>
  void Sort(Less less) {
    SortOrder(less);
  }

 private:
  // Quicksort of the order list. Every scan is bounded, so a comparison that is not a strict
  // order (a NaN distance, say) leaves the order unspecified but never leaves the range.
  template <class Less>
  void SortOrder(Less less) {
    if (this->orderDirty) this->RebuildOrder();
    if (this->orderDirty) return;  // fixed with a stale order list: nothing sound to sort
    int32_t* order = this->order;
    T** slots = this->slots;
    auto before = [&](int32_t a, int32_t b) { return less(*slots[a], *slots[b]); };
    // Pending ranges: the larger side waits while the smaller is sorted, so at most
    // log2(count) + 1 ranges wait at once.
    std::pair<int, int> pending[64];
    int pendingCount = 0;
    int lo = 0, hi = this->orderCount;
    for (;;) {
      if (hi - lo <= 16) {
        for (int k = lo + 1; k < hi; ++k) {
          int32_t x = order[k];
          int m = k;
          while (m > lo && before(x, order[m - 1])) {
            order[m] = order[m - 1];
            --m;
          }
          order[m] = x;
        }
        if (pendingCount == 0) return;
        --pendingCount;
        lo = pending[pendingCount].first;
        hi = pending[pendingCount].second;
        continue;
      }
      int mid = lo + (hi - lo) / 2;
      if (before(order[mid], order[lo])) std::swap(order[mid], order[lo]);
      if (before(order[hi - 1], order[mid])) {
        std::swap(order[hi - 1], order[mid]);
        if (before(order[mid], order[lo])) std::swap(order[mid], order[lo]);
      }
      std::swap(order[lo], order[mid]);
      int32_t pivot = order[lo];
      int i = lo + 1, j = hi - 1;
      for (;;) {
        while (i <= j && before(order[i], pivot)) ++i;
        while (i <= j && before(pivot, order[j])) --j;
        if (i >= j) break;
        std::swap(order[i], order[j]);
        ++i;
        --j;
      }
      std::swap(order[lo], order[j]);
      if (j - lo < hi - (j + 1)) {
        pending[pendingCount++] = {j + 1, hi};
        hi = j;
      } else {
        pending[pendingCount++] = {lo, j};
        lo = j + 1;
      }
    }
  }
};

// The slot structure of DynaMem over pointers (P = U*) that the list does not own.
template <class P, int N = 8, int F = 1>
class DynaPtrList : public DynaSlotBase<P> {
  static_assert(std::is_pointer_v<P>, "DynaPtrList holds pointers");
  using Base = DynaSlotBase<P>;

 public:
  DynaPtrList() : Base(N, F != 0) {}
  DynaPtrList(const DynaPtrList& other) : Base(N, F != 0) { *this = other; }
  DynaPtrList& operator=(const DynaPtrList& other) {
    if (this == &other) return *this;
    Clear();
    this->CopyFrom(other, [](P pointer) { return pointer; });
    return *this;
  }
  ~DynaPtrList() override = default;

  // Stores the pointer in a free slot; returns the slot.
  int Add(P pointer) {
    if (!pointer) {
      this->Error("Null pointer added !");
      return -1;
    }
    int slot = this->ClaimSlot();
    if (slot >= 0) this->Occupy(slot, pointer);
    return slot;
  }
  // Empties a slot without deleting what it pointed at; 1 on success.
  int Remove(int index) { return this->Take(index) ? 1 : 0; }
  void Clear() {
    this->ClearWith([](P) {});
  }

  // The pointer of the n-th used slot in order (n in 0 .. GetCount() - 1).
  P GetAt(int n) const { return this->ContentAt(n); }
  // The pointer in a slot, or null when the slot is empty or outside the array.
  P GetSlot(int slot) const { return this->SlotOrNull(slot); }

  // The slot of the first used slot holding pointer, or -1.
  int Find(P pointer) const {
    if (!pointer || !this->slots) return -1;
    for (int i = 0, seen = 0; i < this->capacity && seen < this->count; ++i) {
      if (!this->slots[i]) continue;
      ++seen;
      if (this->slots[i] == pointer) return i;
    }
    return -1;
  }

  // Moves the pointer of slot from into the empty slot to (see DynaMem::MoveToPos); with
  // report clear an occupied destination or an empty source fails silently.
  bool MoveToPos(int from, int to, bool report) { return this->MoveSlot(from, to, report); }

  // Stacking order: the pointer at order position a moves to position b and those between
  // shift one place towards a. The slots are rewritten along the order list.
  void MoveToPos(int a, int b) {
    if (a < 0 || b < 0) {
      this->Error("Invalid element in MoveToPos( %i, %i )", a, b);
      return;
    }
    if (this->orderDirty) this->RebuildOrder();
    if (a >= this->count || b >= this->count || a >= this->orderCount || b >= this->orderCount) {
      this->Error("Invalid position in MoveToPos( %i, %i )", a, b);
      return;
    }
    P* slots = this->slots;
    const int32_t* order = this->order;
    P moved = slots[order[a]];
    if (a < b)
      for (int i = a; i < b; ++i) slots[order[i]] = slots[order[i + 1]];
    else
      for (int i = a; i > b; --i) slots[order[i]] = slots[order[i - 1]];
    slots[order[b]] = moved;
    // A fixed list's stale order list may name emptied slots; keep the search start below them.
    int lowest = a < b ? a : b, highest = a < b ? b : a;
    for (int i = lowest; i <= highest; ++i)
      if (!slots[order[i]] && order[i] < this->firstFree) this->firstFree = order[i];
  }
};
