// A server's announced record and a typed server address: the first 48 bytes are the record
// (zero-filled when shorter), the rest the typed text. A record that is read has a printable
// name of at most 31 characters, a port, and values in their ranges; a typed address always
// gets a port.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/rules/KorvexServerInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  uint8_t record[kServerInfoBytes] = {};
  std::memcpy(record, data, size < sizeof record ? size : sizeof record);
  KorvexServerInfo server;
  if (ReadKorvexServerInfo(record, 0x0100007Fu, server)) {
    const char* name = server.name.CStr();
    if (std::strlen(name) > 31 || server.port == 0 || server.players > server.maxPlayers) std::abort();
    if (server.difficulty < 1 || server.difficulty > 3 || server.level < 1 || server.level > kHighestServerLevel)
      std::abort();
    for (const char* p = name; *p; ++p)
      if (*p < 32 || *p > 126 || *p == '|') std::abort();
  }
  if (size > sizeof record) {
    const std::string text(reinterpret_cast<const char*>(data) + sizeof record, size - sizeof record);
    const KorvexServerInfo typed = ServerInfoFromText(text.c_str(), 6705);
    if (typed.port == 0 || typed.maxPlayers != 65535) std::abort();
  }
  return 0;
}
