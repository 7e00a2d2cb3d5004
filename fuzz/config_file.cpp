// The configuration-file syntax: lines, entries and sub-entries, braces, the index of
// entries, block reading, every getter on the keys the text names, and the setters.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ConfigFileReader.h"
#include "core/NamedValueMap.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The keys the text itself names: the leading word of its lines, up to a limit.
std::vector<std::string> KeysOf(const uint8_t* data, size_t size, size_t limit) {
  std::vector<std::string> keys;
  size_t i = 0;
  while (i < size && keys.size() < limit) {
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) ++i;
    size_t start = i;
    while (i < size && data[i] > ' ' && data[i] != '=' && data[i] != '{' && data[i] != '}' && i - start < 64) ++i;
    if (i > start) keys.emplace_back(reinterpret_cast<const char*>(data + start), i - start);
    while (i < size && data[i] != '\n') ++i;
  }
  return keys;
}

void ReadKey(ConfigFileReader& reader, const char* key, int entry) {
  String s;
  char buffer[32];
  double d;
  float f, g, h;
  int a, b;
  int16_t sh;
  uint8_t by;
  uint32_t u;
  bool flag;
  float list[8];
  String strings[4];
  reader.GetString(key, s, entry);
  reader.GetString(key, buffer, sizeof buffer, entry);
  reader.GetDouble(key, d, entry);
  reader.GetFloat(key, f, entry, 1, 2);
  reader.GetInt(key, a, entry, 0);
  reader.GetShort(key, sh, entry);
  reader.GetByte(key, by, entry);
  reader.GetUInt(key, u, entry);
  reader.GetBool(key, flag, entry);
  reader.GetBoolSimple(key, flag, entry);
  reader.GetInt2(key, a, b, entry);
  reader.GetFloat2(key, f, g, entry);
  reader.GetFloat3(key, f, g, h, entry);
  reader.GetStringFloat3(key, s, f, g, h, entry);
  reader.GetFloatStringFloat(key, f, s, g, entry);
  reader.GetFloatList(key, list, 8, entry);
  reader.GetStringList(key, strings, 4, entry);
}

// Walks every block of the entry, depth first, a bounded number of steps.
void WalkBlocks(ConfigFileReader& reader, int entry, const std::vector<std::string>& keys) {
  reader.StartBlockRead(entry);
  String name;
  int steps = 0;
  int depth = 0;
  while (steps++ < 64) {
    if (reader.NextBlock(name)) {
      if (steps % 3 == 0) {
        reader.SkipBlock();
        continue;
      }
      reader.EnterBlock();
      ++depth;
      for (size_t k = 0; k < keys.size() && k < 4; ++k) ReadKey(reader, keys[k].c_str(), -1);
    } else if (depth > 0) {
      reader.ExitBlock();
      --depth;
    } else {
      break;
    }
  }
  reader.EndBlockRead();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  NamedValueMap constants;
  constants.Set("Speed", 2.5);
  constants.Set("Big", 1e300);
  ConfigFileReader linked;
  ConfigFileReader reader;
  reader.SetIndexKey("desc");
  reader.SetConstants(&constants);
  std::vector<std::string> keys = KeysOf(data, size, 12);
  try {
    if (reader.LoadFromMemory(static_cast<int>(size), reinterpret_cast<const char*>(data)) != 0) return 0;
  } catch (const ErrorMsg&) {
    return 0;  // a brace error
  }
  try {
    int entries = reader.GetEntryCount();
    for (const std::string& key : keys) {
      ReadKey(reader, key.c_str(), -1);
      for (int e = 0; e < entries && e < 6; ++e) ReadKey(reader, key.c_str(), e);
      reader.FindEntry(key.c_str());
    }
    for (int e = 0; e < entries && e < 6; ++e) {
      reader.GetEntryDesc(e);
      reader.GetEntryTextStart(e);
      reader.GetEntryTextLength(e);
      WalkBlocks(reader, e, keys);
    }
    // A linked reader's keys win: the same text read through a second reader.
    if (linked.LoadFromMemory(static_cast<int>(size), reinterpret_cast<const char*>(data)) == 0) {
      ConfigFileReader front;
      front.LoadFromMemory(0, "");
      front.SetLinkedReader(&linked);
      for (size_t k = 0; k < keys.size() && k < 4; ++k) ReadKey(front, keys[k].c_str(), -1);
    }
    // The setters edit the text, which is then parsed again.
    for (size_t k = 0; k < keys.size() && k < 4; ++k) {
      const char* key = keys[k].c_str();
      reader.SetString(key, "text");
      reader.SetInt(key, -7);
      reader.SetValue(key, 0.125);
      if (entries > 0) reader.SetInt2(key, static_cast<int>(k) % entries, 3, 4);
      ReadKey(reader, key, -1);
    }
  } catch (const ErrorMsg&) {
  }
  return 0;
}
