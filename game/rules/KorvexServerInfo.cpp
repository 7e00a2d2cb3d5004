/*
 * Fills a KorvexServerInfo from an announced binary record or from typed text. The record is
 * checked completely before the result is written, so a refused one leaves the caller's structure
 * untouched. Typed text is never refused: an unusable port falls back to the default.
 */
#include "game/rules/KorvexServerInfo.h"

#include <cstring>
#include <string>

#include "platform/winsock/WinSock.h"

namespace {

// Joining single bytes makes the result independent of the host's byte order and of alignment:
// bytes 44 and 1 give 44 + 256 = 300.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
int32_t I32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

// The last field ends at byte 48, and no length is passed in, so the caller must supply
// kServerInfoBytes readable bytes.
constexpr int kNameOffset = 4, kNameBytes = 32, kLevelOffset = 36, kDifficultyOffset = 40, kPlayersOffset = 44,
              kPlacesOffset = 46;

}  // namespace

bool ReadKorvexServerInfo(const uint8_t* info, uint32_t address, KorvexServerInfo& server) {
  if (!info) return false;
  const uint8_t* name = info + kNameOffset;
  const void* end = std::memchr(name, 0, kNameBytes);
  if (!end) return false;
  const uint16_t port = U16(info + 2);
  const int32_t level = I32(info + kLevelOffset), difficulty = I32(info + kDifficultyOffset);
  const uint16_t players = U16(info + kPlayersOffset), places = U16(info + kPlacesOffset);
  // Equal players and places pass, so a full server is still accepted.
  if (port == 0 || level < 1 || level > kHighestServerLevel || difficulty < 1 || difficulty > 3 || players > places)
    return false;
  std::string shown(reinterpret_cast<const char*>(name), size_t(static_cast<const uint8_t*>(end) - name));
  // Bytes above 127 are replaced whether char is signed (negative, below 32) or unsigned (above
  // 126).
  for (char& c : shown)
    if (c < 32 || c > 126 || c == '|') c = '?';
  // A leading "DB:" would be looked up as a text key.
  if (shown.size() >= 3 && (shown[0] == 'D' || shown[0] == 'd') && (shown[1] == 'B' || shown[1] == 'b') &&
      shown[2] == ':')
    shown[2] = '?';
  server.address = platform::inet_ntoa(address).c_str();
  server.name = shown.c_str();
  server.port = port;
  server.level = level;
  server.difficulty = difficulty;
  server.players = players;
  server.maxPlayers = places;
  return true;
}

KorvexServerInfo ServerInfoFromText(const String& text, uint16_t defaultPort) {
  KorvexServerInfo server;
  const std::string whole = text.CStr() ? text.CStr() : "";
  const size_t colon = whole.find(':');
  // Without a colon, find gives npos and substr takes the whole text.
  server.address = whole.substr(0, colon).c_str();
  server.port = defaultPort;
  if (colon != std::string::npos) {
    const std::string digits = whole.substr(colon + 1);
    // At most five digits: a longer text is no port (and never overflows the value).
    long value = 0;
    // Leading zeros count too: "00080" gives 80, but "000080" gives the default port.
    bool number = !digits.empty() && digits.size() <= 5;
    for (size_t i = 0; number && i < digits.size(); ++i) {
      if (digits[i] < '0' || digits[i] > '9') number = false;
      else value = value * 10 + (digits[i] - '0');
    }
    if (number && value >= 1 && value <= 65535) server.port = uint16_t(value);
  }
  server.players = 0;
  server.maxPlayers = 65535;
  return server;
}
