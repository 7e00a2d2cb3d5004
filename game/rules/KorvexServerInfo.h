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
