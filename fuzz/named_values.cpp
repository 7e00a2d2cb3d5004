// The loader of the named constants (cfg\constants.cfg): name = value lines into the map,
// values that name earlier constants, and the map's lookups of what was read.
#include <cstdint>
#include <string>

#include "core/NamedValueMap.h"
#include "core/TextDataFileReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  fuzz::WriteFile("constants.cfg", data, size);
  NamedValueMap map;
  map.Set("One", 1);
  TextDataFileReader reader;
  reader.SetConstants(&map);
  try {
    if (!reader.Load("constants.cfg")) return 0;
    reader.ReadNamedValues(map);
  } catch (const ErrorMsg&) {
    return 0;
  }
  // Every name the text starts a line with is looked up again.
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  for (int k = 0; k < 64 && at < all.size(); ++k) {
    size_t end = all.find_first_of(" \t=\r\n", at);
    if (end == std::string::npos) end = all.size();
    double value;
    map.Lookup(all.substr(at, end - at).c_str(), value);
    at = all.find('\n', end);
    if (at == std::string::npos) break;
    ++at;
  }
  return 0;
}
