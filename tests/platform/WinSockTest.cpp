/*
 * Checks the socket layer against WinSock conventions: errno values become WSA codes with matching
 * texts, addresses travel in network byte order, and a failed connect leaves its reason in
 * WSAGetLastError. The tests share no state and stay on the local machine.
 */
#include "platform/winsock/WinSock.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(WinSock, ErrnoMapsToWinSockCodesWithTheirTexts) {
  // Two errno values may share one code: EPIPE and ECONNRESET both give WSAECONNRESET, so a caller
  // tests a single code for a lost connection.
  struct Case {
    int errnoValue, code;
    const char* textStart;
  };
  const Case cases[] = {
      {EWOULDBLOCK, platform::WSAEWOULDBLOCK, "A non-blocking socket operation"},
      {ECONNRESET, platform::WSAECONNRESET, "An existing connection was forcibly closed"},
      {EPIPE, platform::WSAECONNRESET, "An existing connection was forcibly closed"},
      {ECONNABORTED, platform::WSAECONNABORTED, "An established connection was aborted"},
      {ETIMEDOUT, platform::WSAETIMEDOUT, "A connection attempt failed"},
      {ECONNREFUSED, platform::WSAECONNREFUSED, "No connection could be made"},
      {ENOTSOCK, platform::WSAENOTSOCK, "An operation was attempted on something that is not a socket"},
      {ENETDOWN, platform::WSAENETDOWN, "A socket operation encountered a dead network"},
      {EADDRINUSE, platform::WSAEADDRINUSE, "Only one usage of each socket address"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::WSAErrorFromErrno(c.errnoValue), c.code) << c.errnoValue;
    // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
    // the text may change freely.
    EXPECT_EQ(platform::WSAErrorText(c.code).rfind(c.textStart, 0), 0u) << c.code;
  }
}

// The texts go into log lines: none carries a line break or carriage return of its own.
TEST(WinSock, ErrorTextsEndWithoutALineBreak) {
  // 99998 is not among the codes mapped above; such a code must still give a non-empty text ending
  // in a full stop.
  for (int code : {int(platform::WSAECONNREFUSED), int(platform::WSAETIMEDOUT), int(platform::WSAECONNRESET), 99998}) {
    const std::string text = platform::WSAErrorText(code);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code;
    EXPECT_EQ(text.back(), '.') << code;
  }
}

TEST(WinSock, AddressesAndNames) {
  EXPECT_EQ(platform::inet_addr("127.0.0.1"), platform::HostToNet32(0x7F000001));
  EXPECT_EQ(platform::inet_addr("not an address"), platform::INADDR_NONE_VALUE);
  EXPECT_EQ(platform::inet_ntoa(platform::HostToNet32(0xC0A80105)), "192.168.1.5");
  uint32_t address = 0;
  ASSERT_TRUE(platform::ResolveHostName("localhost", &address));
  // Compares only the top byte, so any 127.x.x.x address is accepted for localhost.
  EXPECT_EQ(platform::NetToHost32(address) >> 24, 127u);
  uint16_t granted = 0;
  EXPECT_EQ(platform::WSAStartup(0x0202, &granted), 0);
  EXPECT_EQ(granted, 0x0202);
}

TEST(WinSock, ConnectToAClosedPortIsRefused) {
  platform::SOCKET probe = platform::CreateSocket(platform::kSocketTcp);
  // Port 0 lets the system pick a free port. Closing the socket then leaves a port number on which
  // nothing listens.
  ASSERT_EQ(platform::bind(probe, 0), 0);
  uint16_t port = platform::GetLocalPort(probe);
  platform::closesocket(probe);
  platform::SOCKET s = platform::CreateSocket(platform::kSocketTcp);
  platform::SockAddrIn peer;
  peer.address = platform::inet_addr("127.0.0.1");
  peer.port = platform::HostToNet16(port);
  EXPECT_EQ(platform::connect(s, peer, 2000), platform::SOCKET_ERROR);
  // Read before closesocket, which could replace the stored error.
  EXPECT_EQ(platform::WSAGetLastError(), platform::WSAECONNREFUSED);
  platform::closesocket(s);
}

}  // namespace
