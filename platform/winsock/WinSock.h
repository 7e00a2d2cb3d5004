#pragma once
// Stands in for WinSock 2 over POSIX sockets: WSAStartup, WSACleanup, WSAGetLastError and
// the system's message text of a WinSock code (FormatMessage), socket, bind, listen, accept,
// connect, send, sendto, recv, recvfrom (with MSG_PEEK), select, shutdown, closesocket,
// sendmsg of gathered pieces, setsockopt for SO_REUSEADDR, SO_BROADCAST and TCP_NODELAY,
// getsockopt for TCP_INFO's segment counts,
// getsockname/getpeername, inet_addr,
// inet_ntoa, gethostbyname (through getaddrinfo, IPv4 only) and the byte-order conversions.
// Every call that fails stores a WinSock error code, mapped from errno, for WSAGetLastError
// on the calling thread. Sends never raise SIGPIPE.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;
constexpr uint32_t INADDR_NONE_VALUE = 0xFFFFFFFF;

// The WinSock error codes the transport names or meets.
enum WinSockError : int {
  WSAEINTR = 10004,
  WSAEBADF = 10009,
  WSAEACCES = 10013,
  WSAEFAULT = 10014,
  WSAEINVAL = 10022,
  WSAEMFILE = 10024,
  WSAEWOULDBLOCK = 10035,
  WSAEINPROGRESS = 10036,
  WSAEALREADY = 10037,
  WSAENOTSOCK = 10038,
  WSAEDESTADDRREQ = 10039,
  WSAEMSGSIZE = 10040,
  WSAEPROTOTYPE = 10041,
  WSAENOPROTOOPT = 10042,
  WSAEPROTONOSUPPORT = 10043,
  WSAEOPNOTSUPP = 10045,
  WSAEAFNOSUPPORT = 10047,
  WSAEADDRINUSE = 10048,
  WSAEADDRNOTAVAIL = 10049,
  WSAENETDOWN = 10050,
  WSAENETUNREACH = 10051,
  WSAENETRESET = 10052,
  WSAECONNABORTED = 10053,
  WSAECONNRESET = 10054,
  WSAENOBUFS = 10055,
  WSAEISCONN = 10056,
  WSAENOTCONN = 10057,
  WSAESHUTDOWN = 10058,
  WSAETIMEDOUT = 10060,
  WSAECONNREFUSED = 10061,
  WSAEHOSTUNREACH = 10065,
  WSASYSNOTREADY = 10091,
  WSAVERNOTSUPPORTED = 10092,
  WSAHOST_NOT_FOUND = 11001,
};

enum SocketProtocol : int { kSocketTcp = 0, kSocketUdp = 1 };
// shutdown's how: SD_RECEIVE, SD_SEND, SD_BOTH.
enum ShutdownHow : int { SD_RECEIVE = 0, SD_SEND = 1, SD_BOTH = 2 };

// An IPv4 peer: address and port both in network byte order, as in sockaddr_in.
struct SockAddrIn {
  uint32_t address = 0;
  uint16_t port = 0;
};

// Grants the version asked for when it is 2.2 or lower (there is nothing to start).
int WSAStartup(uint16_t versionRequested, uint16_t* versionGranted);
int WSACleanup();
// The calling thread's code of its last failed call, 0 after none.
int WSAGetLastError();
void WSASetLastError(int code);
// The system's message text for a WinSock code: one sentence, without the line break that
// FormatMessage ends its texts with (the text goes into log lines).
std::string WSAErrorText(int code);
// The WinSock code for an errno value.
int WSAErrorFromErrno(int errorNumber);

// htons, ntohs, htonl, ntohl (the C library may define those names as macros).
uint16_t HostToNet16(uint16_t value);
uint16_t NetToHost16(uint16_t value);
uint32_t HostToNet32(uint32_t value);
uint32_t NetToHost32(uint32_t value);

// A dotted IPv4 text to an address in network order; INADDR_NONE_VALUE for anything else.
uint32_t inet_addr(const char* text);
// An address in network order as dotted text.
std::string inet_ntoa(uint32_t address);
// The first IPv4 address of a host name, in network order; false when it cannot be resolved.
bool ResolveHostName(const char* name, uint32_t* address);
// gethostname and every IPv4 address of that name (network order), in the order of the
// resolver; false when the name cannot be read or resolved.
bool GetLocalHostAddresses(std::vector<uint32_t>& addresses);

SOCKET CreateSocket(SocketProtocol protocol);
int closesocket(SOCKET s);
int shutdown(SOCKET s, ShutdownHow how);
int SetReuseAddress(SOCKET s, bool enable);
int SetBroadcast(SOCKET s, bool enable);
// setsockopt TCP_NODELAY: small writes leave at once instead of waiting for the peer's
// acknowledgement of earlier ones.
int SetNoDelay(SOCKET s, bool enable);
// A TCP socket's segment counts since it opened (TCP_INFO): every segment in each direction,
// bare acknowledgements included, and the payload bytes received and sent (acknowledged).
// False when the socket has none.
struct TcpSegmentCounts {
  uint64_t segmentsIn = 0, segmentsOut = 0, bytesIn = 0, bytesOut = 0;
};
bool GetTcpSegmentCounts(SOCKET s, TcpSegmentCounts* counts);
// Binds to any local address on the port (host order; 0 picks one).
int bind(SOCKET s, uint16_t port);
// Binds to one local address (network order) on the port: a sender other than 127.0.0.1 on
// the loopback, for the tests.
int bind(SOCKET s, uint32_t address, uint16_t port);
int listen(SOCKET s, int backlog);
// Waits up to the time for a connection; INVALID_SOCKET with WSAETIMEDOUT when none came.
SOCKET accept(SOCKET s, SockAddrIn* peer, int timeoutMs);
// connect with a time limit: a TCP connect that does not complete in time fails with
// WSAETIMEDOUT. The socket stays blocking afterwards.
int connect(SOCKET s, const SockAddrIn& peer, int timeoutMs);
// Send and receive never block: a socket that cannot take or give bytes now fails with
// WSAEWOULDBLOCK; wait with WaitSocket first.
int send(SOCKET s, const void* data, int length);
int sendto(SOCKET s, const void* data, int length, const SockAddrIn& peer);
// One piece of a gathered send.
struct SendSlice {
  const void* data = nullptr;
  int length = 0;
};
// The most slices one gathered send takes.
constexpr int kMaxSendSlices = 1024;
// Sends the slices in their order as one write on a stream socket (the bytes taken may end
// inside any slice); like send, it never blocks. At most kMaxSendSlices slices.
int sendv(SOCKET s, const SendSlice* slices, int count);
// 0: the peer closed the connection.
int recv(SOCKET s, void* buffer, int length, bool peek = false);
int recvfrom(SOCKET s, void* buffer, int length, SockAddrIn* from, bool peek = false);
// select on one socket: 1 when it is readable (or writable), 0 after the time-out, -1 on
// an error. A hang-up or error condition counts as ready, so that the following call tells.
int WaitSocket(SOCKET s, bool forWriting, int timeoutMs);
// Local and remote port (host order) of a socket; 0 when it has none.
uint16_t GetLocalPort(SOCKET s);
uint16_t GetRemotePort(SOCKET s);
// Whether the other end of a TCP connection on this machine's loopback address, which this
// process holds from localPort to remotePort, is held by a process of this process's group
// (this process included): a program started by the process that the peer runs in, and not
// started anew from a shell, shares its group.
bool IsLoopbackPeerInProcessGroup(uint16_t localPort, uint16_t remotePort);

}  // namespace platform
