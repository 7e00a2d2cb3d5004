#pragma once
// Internal to the game controller's world-object readers: reads keys of one configuration
// entry and keeps each key that is present, with its value as text, in the element's key
// list, so that an element whose class does not read a key into a field of its own still
// carries it. A numbered key ("child", 3) is kept as "child3".

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "core/ConfigFileReader.h"
#include "core/NumericCast.h"
#include "core/String.h"
#include "game/control/GameCtrl.h"
#include "world/objects/WorldElem.h"

class EntryKeys {
 public:
  EntryKeys(ConfigFileReader* reader, int entry, WorldElem* element)
      : reader(reader), entry(entry), element(element) {}

  bool Str(const char* key, String& out, int index = -1) {
    String value;
    if (reader->GetString(key, value, entry, index) != 0) return false;
    out = value;
    Keep(key, index, "\"" + std::string(value.CStr()) + "\"");
    return true;
  }
  bool Num(const char* key, float& out, int index = -1) {
    double value;
    if (reader->GetDouble(key, value, entry, index) != 0) return false;
    if (!IsFloat(key, index, value)) return false;
    out = float(value);
    Keep(key, index, FormatTrimmedDouble(value).CStr());
    return true;
  }
  bool Has(const char* key, int index = -1) {
    float ignored;
    return Num(key, ignored, index);
  }
  // nearest(v) of the value, non-zero meaning true.
  bool Flag(const char* key, bool& out, int index = -1) {
    float value;
    if (!Num(key, value, index)) return false;
    out = Nearest(value) != 0;
    return true;
  }
  template <class T>
  bool Int(const char* key, T& out, int index = -1) {
    float value;
    if (!Num(key, value, index)) return false;
    out = T(TruncateToInt64(value));
    return true;
  }
  // Up to n numbers of a list; the count read (0 when the key is absent).
  int Nums(const char* key, float* out, int n, int index = -1) {
    float values[16];
    const int count = reader->GetFloatList(key, values, n < 16 ? n : 16, entry, index);
    if (count <= 0) return 0;
    for (int i = 0; i < count; ++i)
      if (!IsFloat(key, index, double(values[i]))) return 0;
    std::string text;
    for (int i = 0; i < count; ++i) {
      out[i] = values[i];
      if (i) text += ",";
      text += FormatTrimmedDouble(values[i]).CStr();
    }
    Keep(key, index, text);
    return count;
  }
  // Whether a number read from the entry is one a float holds: "1e999" reads as infinite,
  // and such a number would reach every later sum (a light's reach, a model's size). Another
  // is refused with a warning that names the file, the entry and the key; the key is unread.
  bool IsFloat(const char* key, int index, double value) {
    if (std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<float>::max())) return true;
    String desc;
    if (reader->GetString("desc", desc, entry) != 0) desc = String(std::to_string(entry).c_str());
    char name[160];
    if (index >= 0) std::snprintf(name, sizeof name, "%s%i", key, index);
    else std::snprintf(name, sizeof name, "%s", key);
    ErrorClass* reporter = element ? static_cast<ErrorClass*>(element) : static_cast<ErrorClass*>(g_GameCtrl);
    if (reporter)
      reporter->Warning("'%s', entry '%s': %s is beyond the range of numbers - ignored", reader->GetFileName(),
                        desc.CStr(), name);
    return false;
  }
  // Keeps a key whose value the caller read itself.
  void Keep(const char* key, int index, const std::string& text) {
    if (!element) return;
    char name[160];
    if (index >= 0) std::snprintf(name, sizeof name, "%s%i", key, index);
    else std::snprintf(name, sizeof name, "%s", key);
    element->configKeys.Set(name, String(text.c_str()));
  }
  static int Nearest(float v) { return TruncateToInt(v >= 0.0f ? double(v) + 0.5 : double(v) - 0.5); }
  // Colour byte of a 0..1 component: clamped first so that values above 1 do not wrap.
  static uint8_t ColorByte(float v, bool round) {
    if (!(v > 0.0f)) return 0;
    if (v > 1.0f) v = 1.0f;
    return uint8_t(v * 255.0f + (round ? 0.5f : 0.0f));
  }

  ConfigFileReader* reader;
  int entry;
  WorldElem* element;
};
