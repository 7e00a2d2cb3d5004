// The ";"-separated lists of file names (ObjectCfgFiles and the like), with and without
// duplicates, and the index lookups of the names read.
#include <cstdint>
#include <string>

#include "core/FileList.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  std::string text(reinterpret_cast<const char*>(data), size);
  for (bool duplicates : {false, true}) {
    FileList list;
    list.SetAllowDuplicates(duplicates);
    try {
      list.Parse(text.c_str());
    } catch (const ErrorMsg&) {
      // A bad character ends the list; the names before it stay.
    }
    for (int i = 0; i < list.GetCount() && i < 64; ++i) {
      const char* name = list.GetName(i);
      if (name) list.Find(name);
    }
    FileList copy(list);
    copy.Insert(text.c_str());
  }
  return 0;
}
