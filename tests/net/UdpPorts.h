#pragma once
// UDP ports for connections between the nodes of one test. A port is free when the test
// picks it, but another process may bind it before the test does; a pair of connections
// then starts again on other ports.

#include <cstdint>

#include "net/NetworkNode.h"
#include "platform/winsock/WinSock.h"

// A port no socket holds at the moment.
inline uint16_t FreeUdpPort() {
  platform::SOCKET s = platform::CreateSocket(platform::kSocketUdp);
  platform::bind(s, 0);
  uint16_t port = platform::GetLocalPort(s);
  platform::closesocket(s);
  return port;
}

// Connects a and b over loopback UDP, each to the other's port: idA is a's connection to b,
// idB b's to a. False when no pair of ports could be had.
inline bool StartUdpPair(NetworkNode& a, NetworkNode& b, int32_t& idA, int32_t& idB, uint16_t* portA = nullptr,
                         uint16_t* portB = nullptr) {
  const uint32_t loopback = platform::inet_addr("127.0.0.1");
  for (int attempt = 0; attempt < 20; ++attempt) {
    const uint16_t pa = FreeUdpPort(), pb = FreeUdpPort();
    if (pa == pb) continue;
    idA = a.StartClient({kProtocolUdp, loopback, pb}, pa);
    if (idA < 0) continue;
    idB = b.StartClient({kProtocolUdp, loopback, pa}, pb);
    if (idB < 0) {
      a.CloseConnection(idA, false);
      continue;
    }
    if (portA) *portA = pa;
    if (portB) *portB = pb;
    return true;
  }
  idA = idB = -1;
  return false;
}
