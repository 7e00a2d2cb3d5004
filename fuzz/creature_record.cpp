// The engine creature's record and its sub-records on any bytes, as savegames carry them: a
// 16-bit format version, a selector byte, then the record. Each record is read with the reads
// throwing (the savegame loaders); a record read whole must store and read back to the same
// bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/File.h"
#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "world/creatures/CreatureObj.h"

namespace {

template <class Record>
void ReadRecord(File& file) {
  auto record = std::make_unique<Record>();
  try {
    record->Load(file);
  } catch (const ErrorMsg&) {
    return;
  }
  fuzz::CheckStoresAlike(
      *record, 276,
      [](const Record& stored, File& file) {
        stored.Save(file);
        return true;
      },
      [](Record& read, File& file) {
        read.Load(file);
        return BytesLeft(file) == 0;
      });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_LogTimeSuffix = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  File file;
  if (!fuzz::OpenVersionedInput(file, data, size)) return 0;
  uint8_t selector = 0;
  try {
    if (!file.Read(selector)) return 0;
  } catch (const ErrorMsg&) {
    return 0;
  }
  switch (selector % 6) {
    case 0: ReadRecord<CreatureInfluence>(file); break;
    case 1: ReadRecord<KI_ActionData>(file); break;
    case 2: ReadRecord<CreatureActionState>(file); break;
    case 3: {
      AC_FadeProperties channel;
      try {
        channel.LoadState(file);
      } catch (const ErrorMsg&) {
      }
      break;
    }
    case 4: {
      // The creature's own fields and its strategy state, in a creature of no world.
      auto creature = std::make_unique<CreatureObj>();
      try {
        creature->LoadCreatureFields(file);
        creature->LoadStrategyData(file);
      } catch (const ErrorMsg&) {
      }
      break;
    }
    default: {
      auto creature = std::make_unique<CreatureObj>();
      try {
        creature->Load(file, false);
      } catch (const ErrorMsg&) {
      }
      break;
    }
  }
  return 0;
}
