// The character identity reader on any bytes: the input is a player.sv, read as both kinds
// of character; an identity read is written again and must read back the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "game/rules/PlayerSaveID.h"

namespace {

std::string g_InputName, g_CopyName;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_LogTimeSuffix = false;
  g_InputName = fuzz::OwnFileName("input", ".sv");
  g_CopyName = fuzz::OwnFileName("copy", ".sv");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  fuzz::WriteFile(g_InputName, data, size);
  for (bool multiplayer : {false, true}) {
    PlayerSaveID identity;
    if (ReadPlayerSv(g_InputName.c_str(), multiplayer, identity) != PlayerSvStatus::kRead) continue;
    SetPlayerSaveFolder(identity, multiplayer);
    const std::string part = CharacterFolderName(identity.name, identity.id).CStr();
    if (part.find_first_of("./\\:") != std::string::npos || part.size() > 255) std::abort();
    if (!WritePlayerSv(g_CopyName.c_str(), identity, multiplayer)) std::abort();
    PlayerSaveID again;
    if (ReadPlayerSv(g_CopyName.c_str(), multiplayer, again) != PlayerSvStatus::kRead) std::abort();
    if (!(again.name == identity.name) || again.id != identity.id || again.className != identity.className)
      std::abort();
  }
  return 0;
}
