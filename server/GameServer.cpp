// The server's layer of the controller: construction, settings and small accessors.
#include "server/GameServer.h"

#include <cmath>
#include <limits>

#include "core/ConfigFileReader.h"
#include "core/NumericCast.h"

namespace {

// Byte of the maximum number of players (u16, little-endian) in the server-info record.
constexpr size_t kMaxPlayersOffset = 46;
constexpr double kDegreesToRadians = 0.017453292;

// A number of the settings file; false when the key is missing or holds no finite number.
bool ReadNumber(ConfigFileReader* reader, const char* key, double& value) {
  // The number is read into a local and copied only after both checks pass, so a missing key or a
  // NaN leaves the caller's value as it was. GetDouble returns 0 on success.
  double read = 0.0;
  if (reader->GetDouble(key, read) != 0 || !std::isfinite(read)) return false;
  value = read;
  return true;
}

}  // namespace

GameServer::GameServer() {
  SetClassName("GameServer");
  // The player limit is stored only in these two record bytes, so GetMaxPlayers gives 65535 until
  // SetMaxPlayers is called.
  m_ServerInfo[kMaxPlayersOffset] = 0xFF;
  m_ServerInfo[kMaxPlayersOffset + 1] = 0xFF;
}

GameServer::~GameServer() = default;

void GameServer::ReadServerSettings(ConfigFileReader* reader) {
  if (!reader) return;
  double number = 0.0;
  // An integer key out of its range keeps its value with a warning: ports beyond 16 bits, or
  // an update period below one frame, which the position updates divide by.
  auto readInteger = [&](const char* key, int32_t& value, int32_t low, int32_t high) {
    if (!ReadNumber(reader, key, number)) return;
    // The range test applies to the converted integer, which is also what gets stored: 0.5
    // truncates to 0 and is refused where the lower bound is 1.
    int read = TruncateToInt(number);
    if (read < low || read > high) {
      Warning("Invalid value %i for '%s' in 'server.cfg' (%i to %i) - %i kept", read, key, low, high, value);
      return;
    }
    value = read;
  };
  if (ReadNumber(reader, "TimeSyncInterval", number)) TimeSyncInterval = float(number);
  readInteger("PosUpdateEveryNthFrame", PosUpdateEveryNthFrame, 1, std::numeric_limits<int32_t>::max());
  float minFps = 0.0f, maxFps = 0.0f;
  if (reader->GetFloat2("MinMaxFPS", minFps, maxFps) == 0) {
    // The two rates are replaced together or not at all: a pair such as 0 and 60 keeps both old
    // values.
    if (std::isfinite(minFps) && std::isfinite(maxFps) && minFps > 0.0f && maxFps > 0.0f) {
      m_MinMaxFPS[0] = minFps;
      m_MinMaxFPS[1] = maxFps;
    } else {
      Warning("Invalid value for 'MinMaxFPS' in 'server.cfg' (two rates above 0) - %g, %g kept", m_MinMaxFPS[0],
              m_MinMaxFPS[1]);
    }
  }
  readInteger("DataPort", m_DataPort, 1, 65535);
  // Unlike the other two ports, this one has only an upper bound, so zero and negative values are
  // accepted.
  readInteger("BroadcastPortLocal", m_BroadcastPortLocal, std::numeric_limits<int32_t>::min(), 65535);
  readInteger("BroadcastPortRemote", m_BroadcastPortRemote, 1, 65535);
  if (ReadNumber(reader, "BroadcastInfoInterval", number)) BroadcastInfoInterval = float(number);
  if (ReadNumber(reader, "PosUpdateTolerance", number)) posUpdateTolerance = float(number);
  // The file gives this tolerance in degrees and the member holds radians: 2 becomes about 0.035.
  if (ReadNumber(reader, "AngleUpdateTolerance", number)) angleUpdateTolerance = float(number * kDegreesToRadians);
}

void GameServer::LoadSettings() {
  GameNetworkNode::LoadSettings();
  if (logNetworkTraffic >= 2) {
    m_NetNode.SetTrafficLog(3, "server");
    m_NetNode.DeleteTrafficLogs();
  }
}

bool GameServer::IsDedicatedServer() { return m_NetNode.IsInitialized() && m_NetNode.IsServer(); }

bool GameServer::HasMainCharacter() { return CountClientsInGame() > 0; }

int32_t GameServer::CountClientsInGame() const { return CountClientsFrom(kJoinInGame); }

bool GameServer::AnyClientInGame() const { return CountClientsFrom(kJoinChecksumsSent) > 0; }

// Join states rise as a client advances, so one threshold serves both callers: with clients in
// states 7, 9 and 10, CountClientsInGame gives 1 and AnyClientInGame is true.
int32_t GameServer::CountClientsFrom(int32_t joinState) const {
  int32_t count = 0;
  // Runs over the capacity, not the client count, because a client keeps its slot as its index and
  // empty slots can lie between used ones.
  for (int32_t i = 0; i < m_Clients.GetCapacity(); ++i) {
    const GameClientInfo* client = m_Clients.GetSlot(i);
    if (client && client->JoinState >= joinState) ++count;
  }
  return count;
}

void GameServer::BeginGameStep() { ++m_GameStepDepth; }

// Steps nest: the result is the depth still open, 0 once the outermost step ends. A surplus call
// leaves it at 0.
int GameServer::EndGameStep() {
  if (m_GameStepDepth >= 1) --m_GameStepDepth;
  return m_GameStepDepth;
}

int32_t GameServer::GetMaxPlayers() const {
  return int32_t(m_ServerInfo[kMaxPlayersOffset]) | int32_t(m_ServerInfo[kMaxPlayersOffset + 1]) << 8;
}

void GameServer::SetMaxPlayers(int32_t count) {
  // Clamped before narrowing, so 70000 becomes 65535 instead of wrapping to 4464. A limit of 300
  // is stored as the bytes 0x2C, 0x01.
  const uint16_t value = uint16_t(count < 0 ? 0 : count > 0xFFFF ? 0xFFFF : count);
  m_ServerInfo[kMaxPlayersOffset] = uint8_t(value & 0xFF);
  m_ServerInfo[kMaxPlayersOffset + 1] = uint8_t(value >> 8);
}
