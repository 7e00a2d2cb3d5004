#pragma once
// The configuration keys that an element was created with, as the text of their values, in
// the order they were read. Elements whose own class is still the generic element keep here
// what their class will read into its own fields.

#include <utility>
#include <vector>

#include "core/String.h"

struct ConfigKeyList {
  std::vector<std::pair<String, String>> keys;

  // Sets the key's value (a key read again keeps its first place).
  void Set(const char* key, const String& value) {
    for (auto& pair : keys)
      if (pair.first == key) {
        pair.second = value;
        return;
      }
    keys.emplace_back(String(key), value);
  }
  const String* Find(const char* key) const {
    for (const auto& pair : keys)
      if (pair.first == key) return &pair.second;
    return nullptr;
  }
  void Clear() { keys.clear(); }
};
