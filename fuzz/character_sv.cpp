// The character file reader on any bytes: the input is the content of a character.sv (the
// container around it has a target of its own), read by the game's controller into a hero of
// no world. A file read whole is written again and must read back and write the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/File.h"
#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

KorvexGameCtrl* g_Ctrl = nullptr;

// The character file of the creature, as the content of its container.
bool WriteCharacter(KorvexGameCtrl& ctrl, CreatureObj_KX& creature, File& out) {
  File file;
  file.CreateInMemory(4096);
  if (!ctrl.WriteCharacterSv(file, &creature)) return false;
  fuzz::ToMemory(out, file.GetBuffer(), size_t(file.GetCurrentSize()));
  return true;
}


}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_Ctrl = fuzz::KeepController([] { return static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  if (size > 1 << 18) return 0;
  KorvexGameCtrl& ctrl = *g_Ctrl;
  File input;
  fuzz::ToMemory(input, data, size);
  auto creature = std::make_unique<CreatureObj_KX>();
  bool read = false;
  try {
    read = ctrl.ReadCharacterSv(input, creature.get());
  } catch (const ErrorMsg&) {
    std::abort();  // the reader answers false for a bad file, it does not throw
  }
  if (!read) return 0;

  File first, second;
  if (!WriteCharacter(ctrl, *creature, first)) std::abort();
  auto again = std::make_unique<CreatureObj_KX>();
  if (!ctrl.ReadCharacterSv(first, again.get())) std::abort();
  if (!WriteCharacter(ctrl, *again, second)) std::abort();
  // The game time of the file is the controller's; the rest is the creature's and the tree's.
  if (!fuzz::SameBytes(first, second)) std::abort();
  return 0;
}
