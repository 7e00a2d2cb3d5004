// Free ports of 127.0.0.1 for the tests' servers (FindFreePort of TestSupport.h).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "TestSupport.h"

namespace {
// Whether a socket of the kind can be bound to the port of 127.0.0.1 at the moment.
bool CanBind(int type, int port) {
  int s = socket(AF_INET, type, 0);
  if (s < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  const bool bound = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(s);
  return bound;
}
}  // namespace

// The ports come from below the kernel's range for outgoing connections (32768 on), so that
// no connection of a test running beside this one is handed the port between this look and
// the server's bind; each process starts at a place of its own and never gives a port twice.
// The server also takes the next port for its datagrams, so both must be free for both kinds.
int FindFreePort() {
  constexpr int kFirst = 10000, kCount = 11000;
  static int next = int(getpid() % (kCount / 2)) * 2;
  for (int tries = 0; tries < kCount / 2; ++tries) {
    const int port = kFirst + next;
    next = (next + 2) % kCount;
    if (CanBind(SOCK_STREAM, port) && CanBind(SOCK_STREAM, port + 1) && CanBind(SOCK_DGRAM, port) &&
        CanBind(SOCK_DGRAM, port + 1))
      return port;
  }
  return -1;
}
