// The game file reader on any bytes: the input is a game.sv, read by the game's controller as
// a load reads it, and the input with its checksum appended, so that the reader's checks
// behind the checksum are reached too. A file read whole is written again and must read back
// and write the same bytes. The stories a file adds are removed before the next input.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/Compress.h"
#include "core/File.h"
#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "game/rules/KorvexGameCtrl.h"

namespace {

KorvexGameCtrl* g_Ctrl = nullptr;

// Writes the controller's game file into a fresh memory file.
void WriteGame(KorvexGameCtrl& ctrl, const String& level, File& out) {
  ctrl.currentLevelName = level;
  out.CreateInMemory(4096);
  ctrl.WriteGameSv(out, false);
}


}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_Ctrl = fuzz::KeepController([] { return static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl()); });
  return 0;
}

namespace {

void ReadAndWriteAgain(KorvexGameCtrl& ctrl, const uint8_t* data, size_t size) {
  ctrl.GetStories().Clear();
  File input;
  fuzz::ToMemory(input, data, size);
  String level;
  bool read = false;
  try {
    read = ctrl.ReadGameSv(input, level);
  } catch (const ErrorMsg&) {
    std::abort();  // the reader answers false for a bad file, it does not throw
  }
  if (!read) return;

  File first;
  WriteGame(ctrl, level, first);
  first.Seek(0);
  String again;
  if (!ctrl.ReadGameSv(first, again) || !(again == level)) std::abort();
  File second;
  WriteGame(ctrl, again, second);
  if (!fuzz::SameBytes(first, second)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartCheckedInput();
  if (size > 1 << 18) return 0;
  KorvexGameCtrl& ctrl = *g_Ctrl;
  ReadAndWriteAgain(ctrl, data, size);
  std::vector<uint8_t> sealed(data, data + size);
  const uint32_t checksum = Adler32(data, size);
  for (int i = 0; i < 4; ++i) sealed.push_back(uint8_t(checksum >> (8 * i)));
  ReadAndWriteAgain(ctrl, sealed.data(), sealed.size());
  return 0;
}
