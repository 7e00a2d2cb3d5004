// The element record readers on any bytes, as the world part and the object synchronisation
// read them: the first byte picks the class (low bits) and the network form (bit 7); then the
// format version (16-bit) and the record. A generic element, an item, an event and a wall are
// read into fresh elements outside any world.
#include <cstdint>
#include <memory>

#include "core/Error.h"
#include "core/File.h"
#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/objects/WorldElem.h"

namespace {

std::unique_ptr<WorldElemBase> MakeElement(uint8_t selector) {
  switch (selector % 4) {
    case 0: return std::make_unique<WorldElem>();
    case 1: return std::make_unique<ItemObj>();
    case 2: return std::make_unique<EventObj>();
    default: return std::make_unique<VSD_WallIntern>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_LogTimeSuffix = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 20)) return 0;
  fuzz::StartCheckedInput();
  const uint8_t selector = data[0];
  const bool forNetwork = (selector & 0x80) != 0;
  try {
    File file;
    fuzz::ToMemory(file, data + 1, size - 1);
    file.ReadVersion();
    std::unique_ptr<WorldElemBase> element = MakeElement(selector);
    element->Load(file, forNetwork);
  } catch (const ErrorMsg&) {
  }
  return 0;
}
