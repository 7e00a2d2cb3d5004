// The image-file lists of textures (".ifl"): one frame per line, the line's first word. Every
// entry is a non-empty word of the input without blank bytes, in input order, at most one per
// line.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/gfx/RVM_Texture.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  const char* text = reinterpret_cast<const char*>(data);
  std::vector<String> entries = RVM_ParseImageFileList(text, size);
  size_t lines = 1;
  for (size_t i = 0; i < size; ++i)
    if (data[i] == '\n' || data[i] == '\r') ++lines;
  if (entries.size() > lines) std::abort();
  size_t from = 0;
  for (const String& entry : entries) {
    const int length = entry.GetLength();
    if (length <= 0) std::abort();
    for (int i = 0; i < length; ++i) {
      const unsigned char c = static_cast<unsigned char>(entry.CStr()[i]);
      if (c <= ' ' || c >= 128) std::abort();
    }
    // Found in the input after the previous entry.
    bool found = false;
    for (size_t at = from; at + size_t(length) <= size; ++at)
      if (std::memcmp(data + at, entry.CStr(), size_t(length)) == 0) {
        from = at + size_t(length);
        found = true;
        break;
      }
    if (!found) std::abort();
  }
  return 0;
}
