#pragma once
// Name map: a shallow character tree whose root splits names by their first character into
// one child per character from 32 to 127; each child keeps its names in a small bucket that
// is searched linearly. Names compare without regard to (ASCII) case unless the tree is made
// case-sensitive. Entries are only added; the tree is cleared as a whole.
//
// Iterating:  tree.ResetIterator();  char name[255];
//             while (T* value = tree.GetNext(name)) ...
// Entries come out grouped by first character in ascending order (letters under their
// upper-case form in a case-insensitive tree), within a group in insertion order.

#include <cstring>

#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/String.h"

template <class T>
class SearchTree : public ErrorClass {
 public:
  struct DataEntry {
    T value;
    String name;  // as the caller spelled it
  };
  using Bucket = DynaMem<DataEntry, 8, 1>;

  explicit SearchTree(bool caseSensitive = false) : caseSensitive(caseSensitive) { SetClassName("SearchTree"); }
  SearchTree(const SearchTree&) = delete;
  SearchTree& operator=(const SearchTree&) = delete;
  ~SearchTree() override { Clear(); }

  // Takes effect for the nodes created afterwards: set it before the first insert.
  void SetCaseSensitive(bool enable) { caseSensitive = enable; }
  bool IsCaseSensitive() const { return caseSensitive; }

  // The new entry's value (default-constructed, for the caller to fill), or null when the
  // name is present already. Empty names and characters outside 32..127 are reported.
  T* Insert(const char* name) { return InsertAt(name, name ? int(std::strlen(name)) : 0, nullptr); }
  T* Insert(const String& name) { return InsertAt(name.CStr(), name.GetLength(), &name); }

  // The character of a non-empty name that no tree can hold, as the out-of-range error gives
  // it (a first character outside 32..127, as a signed byte), or 0 when a tree can hold it.
  // Readers of files check names with it to report the file and line themselves.
  static int OutOfRangeCharacter(const char* name) {
    if (!name || !*name) return 0;
    const int c = static_cast<signed char>(name[0]);
    return c < kFirstChar || c >= kFirstChar + kChildCount ? c : 0;
  }

  // The value stored for the name, or null.
  T* Find(const char* name) { return FindAt(name, name ? int(std::strlen(name)) : 0); }
  T* Find(const String& name) { return FindAt(name.CStr(), name.GetLength()); }
  const T* Find(const char* name) const { return const_cast<SearchTree*>(this)->Find(name); }
  const T* Find(const String& name) const { return const_cast<SearchTree*>(this)->Find(name); }

  // Copies the value when found; 1 when found, 0 when not.
  int GetValue(const char* name, T& value) {
    const T* found = Find(name);
    if (!found) return 0;
    value = *found;
    return 1;
  }

  // Inserts the name with the value; 0 when inserted, 1 when the name was present (its
  // stored value is then left unchanged).
  int AddUnique(const char* name, const T& value) {
    T* stored = Insert(name);
    if (!stored) return 1;
    *stored = value;
    return 0;
  }

  void ResetIterator() {
    cursor = 0;
    if (children)
      for (int i = 0; i < childCount; ++i) children[i].ResetIterator();
  }

  // The next value in iteration order, copying its name (at most 254 characters) into a
  // 255-byte buffer when one is given; null at the end.
  T* GetNext(char* name = nullptr) {
    if (cursor < 0) cursor = 0;
    const int bucketCount = bucket ? bucket->GetCount() : 0;
    if (cursor < bucketCount) {
      DataEntry* entry = bucket->GetAt(cursor++);
      if (name) StrCopy(name, 255, entry->name.CStr());
      return &entry->value;
    }
    if (!children) return nullptr;
    while (cursor - bucketCount < childCount) {
      if (T* value = children[cursor - bucketCount].GetNext(name)) return value;
      ++cursor;
    }
    return nullptr;
  }

  // Deletes every entry and child node.
  void Clear() {
    delete bucket;
    bucket = nullptr;
    delete[] children;
    children = nullptr;
    cursor = -1;
  }

 private:
  bool IsLeaf(int length) const { return depth == maxDepth - 1 || length == depth; }

  // The entry whose name matches from this node's depth onwards; entries are never removed
  // singly, so the bucket's slots 0 .. count - 1 are its entries in insertion order.
  // Equal names have equal lengths and last characters, which rules out most entries cheaply.
  DataEntry* Match(const char* name, int length) const {
    if (!bucket) return nullptr;
    const char* tail = name + depth;
    const char last = caseSensitive ? name[length - 1] : Upper(name[length - 1]);
    for (int i = 0, n = bucket->GetCount(); i < n; ++i) {
      DataEntry* entry = bucket->GetSlot(i);
      if (entry->name.GetLength() != length) continue;
      const char* other = entry->name.CStr();
      if (caseSensitive) {
        if (other[length - 1] == last && std::strcmp(tail, other + depth) == 0) return entry;
      } else if (Upper(other[length - 1]) == last && StrICmp(tail, other + depth) == 0) {
        return entry;
      }
    }
    return nullptr;
  }
  static char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; }

  // The character that selects the child, as a signed byte, or reports one out of range.
  bool ChildCharacter(const char* name, int& c) {
    c = static_cast<signed char>(name[depth]);
    if (c < firstChar || c >= firstChar + childCount) {
      Error("Character in name string out of range: %i", c);
      return false;
    }
    return true;
  }

  SearchTree* Child(int c) const {
    int index = c - firstChar;
    return (index >= 0 && index < childCount) ? &children[index] : nullptr;
  }

  T* InsertAt(const char* name, int length, const String* spelled) {
    if (length < 1) {
      Error("Empty name string");
      return nullptr;
    }
    if (IsLeaf(length)) {
      if (Match(name, length)) return nullptr;
      if (!bucket) bucket = new Bucket();
      DataEntry* entry = bucket->GetSlot(bucket->Add());
      if (spelled) entry->name = *spelled;
      else entry->name = name;
      return &entry->value;
    }
    if (!children) CreateChildren();
    int c;
    if (!ChildCharacter(name, c)) return nullptr;
    if (!caseSensitive && c >= 'a' && c <= 'z') c -= 'a' - 'A';
    SearchTree* child = Child(c);
    return child ? child->InsertAt(name, length, spelled) : nullptr;
  }

  T* FindAt(const char* name, int length) {
    if (length < 1) {
      Error("Empty name string");
      return nullptr;
    }
    if (IsLeaf(length)) {
      DataEntry* entry = Match(name, length);
      return entry ? &entry->value : nullptr;
    }
    if (!children) return nullptr;
    int c;
    if (!ChildCharacter(name, c)) return nullptr;
    if (caseSensitive) return children[c - firstChar].FindAt(name, length);
    const int upper = (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
    if (SearchTree* child = Child(upper))
      if (T* value = child->FindAt(name, length)) return value;
    // Only letters have a second child to look in.
    if (upper >= 'A' && upper <= 'Z')
      if (SearchTree* child = Child(upper + ('a' - 'A'))) return child->FindAt(name, length);
    return nullptr;
  }

  void CreateChildren() {
    children = new SearchTree[childCount];
    for (int i = 0; i < childCount; ++i) {
      SearchTree& child = children[i];
      child.depth = depth + 1;
      child.firstChar = firstChar;
      child.childCount = childCount;
      child.maxDepth = maxDepth;
      child.caseSensitive = caseSensitive;
    }
  }

  SearchTree* children = nullptr;
  Bucket* bucket = nullptr;
  bool caseSensitive;
  static constexpr int32_t kFirstChar = 32;
  static constexpr int32_t kChildCount = 96;

  int32_t firstChar = kFirstChar;
  int32_t childCount = kChildCount;
  int32_t depth = 0;
  int32_t maxDepth = 2;
  int32_t cursor = -1;
};
