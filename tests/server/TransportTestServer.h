#pragma once
// The server's protocol layer on its own transport (where the other test server has an
// in-memory link), with its protected state open to the tests.

#include <array>
#include <cstdint>
#include <cstdio>

#include "server/GameServer.h"

class TransportTestServer : public GameServer {
 public:
  // The frame reads the console's keys: a test's server has no console, so that a terminal
  // the tests run in keeps its keys and its echo.
  TransportTestServer() {
    static const bool detached = std::freopen("/dev/null", "r", stdin) != nullptr;
    (void)detached;
  }

  std::array<uint8_t, 48> FillServerInfo() override { return m_ServerInfo; }

  // A client record in the next free slot, at that join state; its slot.
  int32_t AddClient(int32_t joinState) {
    const int32_t slot = m_Clients.Add();
    m_Clients.GetSlot(slot)->JoinState = joinState;
    return slot;
  }

  using GameServer::m_BroadcastPortLocal;
  using GameServer::m_BroadcastPortRemote;
  using GameServer::m_Clients;
  using GameServer::m_DataPort;
  using GameServer::m_MinMaxFPS;
  using GameServer::m_ServerInfo;
  using GameServer::m_TimeSyncCountdown;
  using GameCtrl::stateChangeKind;
  using GameCtrl::stateChangeRequest;
};
