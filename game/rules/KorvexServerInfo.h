#pragma once
// One game server as the multiplayer page knows it: heard on the local network, typed as an
// address, or given by the lobby service.

#include <cstdint>

#include "core/String.h"

struct KorvexServerInfo {
  String address;       // dotted address
  String name;          // the game's name
  uint16_t port = 0;
  int32_t level = 0;       // level number of the game
  int32_t difficulty = 0;  // 1 to 3
  uint16_t players = 0;
  uint16_t maxPlayers = 0;  // 65535 for a typed address: never full
};

// The size of a server's announced record: a version word, its port, its name (31 characters
// and the terminator), level, difficulty, players and player places, little-endian.
inline constexpr int kServerInfoBytes = 48;
inline constexpr int kHighestServerLevel = 11;

// The record a server announced from the address (network order); false for a record that is
// no game's: no port, a name without its terminator, a level or difficulty out of range, more
// players than places. Characters of the name that the text layout would read as markup or
// that cannot be printed become '?', so a remote name is always shown as it is.
bool ReadKorvexServerInfo(const uint8_t* info, uint32_t address, KorvexServerInfo& server);

// A typed "address[:port]": the part before the first ':' is the address, the number after it
// the port; no port, 0 or a port that is no number of 1 to 65535 gives defaultPort. The
// record is never full (65535 places).
KorvexServerInfo ServerInfoFromText(const String& text, uint16_t defaultPort);
