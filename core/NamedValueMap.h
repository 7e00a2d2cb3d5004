#pragma once
// The map of named constants (filled from cfg\constants.cfg) that numeric values in the
// configuration files may name. Names compare without regard to case. The change count
// rises with every Set, so a reader that recorded it at load can tell that values it read
// may have changed.

#include "core/SearchTree.h"

class NamedValueMap : public SearchTree<double> {
 public:
  NamedValueMap() = default;

  // Sets the value, adding the name when it is missing.
  void Set(const char* name, double value) {
    double* stored = Find(name);
    if (!stored) stored = Insert(name);
    if (stored) *stored = value;
    ++changeCount;
  }

  // The value of a name; false when the map does not hold it. A name whose first character
  // lies outside 32..127 cannot be in the map and is not found (rather than reported).
  bool Lookup(const char* name, double& value) const {
    if (!name) return false;
    signed char first = static_cast<signed char>(name[0]);
    if (first < 32) return false;
    const double* stored = Find(name);
    if (!stored) return false;
    value = *stored;
    return true;
  }

  int GetChangeCount() const { return changeCount; }

 private:
  int changeCount = 0;
};
