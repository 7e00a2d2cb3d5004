/*
 * Provides WinSock-style socket calls over the system's BSD sockets. Socket calls end in Succeed
 * or Fail, which keep a per-thread error code in WinSock numbering for WSAGetLastError. Sending
 * and receiving do not block, even on a blocking socket; waiting is done separately by WaitSocket,
 * which accept also uses, while connect polls for itself. Addresses stay in network byte order
 * throughout, and ports do so inside SockAddrIn, but bind and the port getters use host order. The
 * last part searches /proc to tell whether a loopback peer belongs to this process group.
 */
#include "platform/winsock/WinSock.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

// One code per thread, so a failure on one thread does not overwrite what another is about to
// read.
thread_local int t_LastError = 0;

// Stores the WinSock code for errno and returns SOCKET_ERROR.
int Fail() {
  // Has to run straight after the failed call, because a system or library call in between may
  // change errno.
  t_LastError = WSAErrorFromErrno(errno);
  return SOCKET_ERROR;
}

int Succeed(int result) {
  // Success clears the code, so an earlier error must be read before the next successful call on
  // the same thread.
  t_LastError = 0;
  return result;
}

// Copies port and address unchanged; both must already be in network byte order. The structure is
// cleared first so that its padding holds no stray bytes.
sockaddr_in ToSockaddr(const SockAddrIn& peer) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = peer.port;
  a.sin_addr.s_addr = peer.address;
  return a;
}

}  // namespace

int WSAStartup(uint16_t versionRequested, uint16_t* versionGranted) {
  // Version words are major in the low byte, minor in the high byte.
  uint16_t granted = versionRequested;
  // Caps the version at 2.2. A request for 1.1 (0x0101) is granted as it stands, while 2.3
  // (0x0302) and 3.0 (0x0003) both become 0x0202.
  if ((versionRequested & 0xFF) > 2 || ((versionRequested & 0xFF) == 2 && (versionRequested >> 8) > 2)) granted = 0x0202;
  if (versionGranted) *versionGranted = granted;
  return 0;
}

int WSACleanup() { return 0; }

int WSAGetLastError() { return t_LastError; }
void WSASetLastError(int code) { t_LastError = code; }

int WSAErrorFromErrno(int e) {
  switch (e) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    // A closed or invalid descriptor is an invalid socket handle to WinSock, so EBADF and ENOTSOCK
    // share one code.
    case EBADF: return WSAENOTSOCK;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
#if EAGAIN != EWOULDBLOCK
    // Compiled only where the two values differ, since a switch may not hold the same label twice.
    case EAGAIN:
#endif
    case EWOULDBLOCK: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    // A send on a connection the peer has reset: WinSock reports the reset itself.
    case EPIPE: case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: case EHOSTDOWN: return WSAEHOSTUNREACH;
    // An errno without an entry above is reported as an invalid argument, so the original value is
    // lost to the caller.
    default: return WSAEINVAL;
  }
}

std::string WSAErrorText(int code) {
  const char* text = nullptr;
  switch (code) {
    case WSAEINTR: text = "A blocking operation was interrupted by a call to WSACancelBlockingCall."; break;
    case WSAEBADF: text = "The file handle supplied is not valid."; break;
    case WSAEACCES: text = "An attempt was made to access a socket in a way forbidden by its access permissions."; break;
    case WSAEFAULT: text = "The system detected an invalid pointer address in attempting to use a pointer argument in a call."; break;
    case WSAEINVAL: text = "An invalid argument was supplied."; break;
    case WSAEMFILE: text = "Too many open sockets."; break;
    case WSAEWOULDBLOCK: text = "A non-blocking socket operation could not be completed immediately."; break;
    case WSAEINPROGRESS: text = "A blocking operation is currently executing."; break;
    case WSAEALREADY: text = "An operation was attempted on a non-blocking socket that already had an operation in progress."; break;
    case WSAENOTSOCK: text = "An operation was attempted on something that is not a socket."; break;
    case WSAEDESTADDRREQ: text = "A required address was omitted from an operation on a socket."; break;
    case WSAEMSGSIZE: text = "A message sent on a datagram socket was larger than the internal message buffer or some other network limit, or the buffer used to receive a datagram into was smaller than the datagram itself."; break;
    case WSAEPROTOTYPE: text = "A protocol was specified in the socket function call that does not support the semantics of the socket type requested."; break;
    case WSAENOPROTOOPT: text = "An unknown, invalid, or unsupported option or level was specified in a getsockopt or setsockopt call."; break;
    case WSAEPROTONOSUPPORT: text = "The requested protocol has not been configured into the system, or no implementation for it exists."; break;
    case WSAEOPNOTSUPP: text = "The attempted operation is not supported for the type of object referenced."; break;
    case WSAEAFNOSUPPORT: text = "An address incompatible with the requested protocol was used."; break;
    case WSAEADDRINUSE: text = "Only one usage of each socket address (protocol/network address/port) is normally permitted."; break;
    case WSAEADDRNOTAVAIL: text = "The requested address is not valid in its context."; break;
    case WSAENETDOWN: text = "A socket operation encountered a dead network."; break;
    case WSAENETUNREACH: text = "A socket operation was attempted to an unreachable network."; break;
    case WSAENETRESET: text = "The connection has been broken due to keep-alive activity detecting a failure while the operation was in progress."; break;
    case WSAECONNABORTED: text = "An established connection was aborted by the software in your host machine."; break;
    case WSAECONNRESET: text = "An existing connection was forcibly closed by the remote host."; break;
    case WSAENOBUFS: text = "An operation on a socket could not be performed because the system lacked sufficient buffer space or because a queue was full."; break;
    case WSAEISCONN: text = "A connect request was made on an already connected socket."; break;
    case WSAENOTCONN: text = "A request to send or receive data was disallowed because the socket is not connected and (when sending on a datagram socket using a sendto call) no address was supplied."; break;
    case WSAESHUTDOWN: text = "A request to send or receive data was disallowed because the socket had already been shut down in that direction with a previous shutdown call."; break;
    case WSAETIMEDOUT: text = "A connection attempt failed because the connected party did not properly respond after a period of time, or established connection failed because connected host has failed to respond."; break;
    case WSAECONNREFUSED: text = "No connection could be made because the target machine actively refused it."; break;
    case WSAEHOSTUNREACH: text = "A socket operation was attempted to an unreachable host."; break;
    case WSASYSNOTREADY: text = "WSAStartup cannot function at this time because the underlying system it uses to provide network services is currently unavailable."; break;
    case WSAVERNOTSUPPORTED: text = "The Windows Sockets version requested is not supported."; break;
    case WSAHOST_NOT_FOUND: text = "No such host is known."; break;
    default: break;
  }
  // The text is one sentence without a line end: it goes into log lines as it is.
  if (!text) return "Unknown error " + std::to_string(code) + ".";
  return text;
}

uint16_t HostToNet16(uint16_t value) { return htons(value); }
uint16_t NetToHost16(uint16_t value) { return ntohs(value); }
uint32_t HostToNet32(uint32_t value) { return htonl(value); }
uint32_t NetToHost32(uint32_t value) { return ntohl(value); }

uint32_t inet_addr(const char* text) {
  in_addr a;
  // inet_pton takes only four decimal parts, so a short form such as "127.1" is refused, as are
  // host names.
  if (!text || ::inet_pton(AF_INET, text, &a) != 1) return INADDR_NONE_VALUE;
  return a.s_addr;
}

// Takes the address in network byte order and returns a string of its own, so a second call does
// not overwrite the first result.
std::string inet_ntoa(uint32_t address) {
  in_addr a;
  a.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &a, text, sizeof text)) return std::string();
  return text;
}

// Gives the IPv4 addresses that this machine's own host name resolves to, in network byte order.
// Failures are told by the result alone; t_LastError is not touched.
bool GetLocalHostAddresses(std::vector<uint32_t>& addresses) {
  addresses.clear();
  char name[256] = {};
  // One byte is held back so that the name stays terminated even when the system cuts it short.
  if (::gethostname(name, sizeof name - 1) != 0) return false;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  // Only the family is set. With the socket type left open, getaddrinfo can list an address once
  // for each type, and such repeats are kept.
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return false;
  for (addrinfo* p = found; p; p = p->ai_next)
    if (p->ai_family == AF_INET && p->ai_addrlen >= sizeof(sockaddr_in))
      addresses.push_back(reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(found);
  return !addresses.empty();
}

// Takes the first IPv4 result and blocks while the resolver works. On failure *address keeps its
// old value and the thread's error is WSAHOST_NOT_FOUND, whatever the resolver's reason was.
bool ResolveHostName(const char* name, uint32_t* address) {
  if (!name || !*name) {
    t_LastError = WSAHOST_NOT_FOUND;
    return false;
  }
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) {
    t_LastError = WSAHOST_NOT_FOUND;
    return false;
  }
  bool ok = false;
  // The list must be freed on both outcomes, so the loop breaks out rather than returning.
  for (addrinfo* p = found; p; p = p->ai_next) {
    if (p->ai_family == AF_INET && p->ai_addrlen >= sizeof(sockaddr_in)) {
      *address = reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
      ok = true;
      break;
    }
  }
  ::freeaddrinfo(found);
  t_LastError = ok ? 0 : WSAHOST_NOT_FOUND;
  return ok;
}

SOCKET CreateSocket(SocketProtocol protocol) {
  // SOCK_CLOEXEC keeps the descriptor out of programs this process starts; otherwise a child could
  // hold the port or connection open after closesocket. Any protocol other than kSocketUdp gives
  // TCP.
  int s = protocol == kSocketUdp ? ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)
                                 : ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (s < 0) {
    Fail();
    return INVALID_SOCKET;
  }
  return Succeed(s);
}

int closesocket(SOCKET s) { return ::close(s) == 0 ? Succeed(0) : Fail(); }

int shutdown(SOCKET s, ShutdownHow how) {
  // Any value other than SD_RECEIVE and SD_SEND shuts down both directions. The descriptor stays
  // open until closesocket.
  int h = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
  return ::shutdown(s, h) == 0 ? Succeed(0) : Fail();
}

int SetReuseAddress(SOCKET s, bool enable) {
  int value = enable ? 1 : 0;
  return ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value) == 0 ? Succeed(0) : Fail();
}

int SetBroadcast(SOCKET s, bool enable) {
  int value = enable ? 1 : 0;
  return ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0 ? Succeed(0) : Fail();
}

int SetNoDelay(SOCKET s, bool enable) {
  // Enabling this turns off Nagle's algorithm, so small writes go out without waiting for earlier
  // data to be acknowledged.
  int value = enable ? 1 : 0;
  return ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0 ? Succeed(0) : Fail();
}

bool GetTcpSegmentCounts(SOCKET s, TcpSegmentCounts* counts) {
  // The kernel's TCP_INFO goes on past the C library's declaration: its byte and segment
  // counts follow the fields declared there.
  struct {
    tcp_info declared;
    uint64_t pacingRate, maxPacingRate, bytesAcked, bytesReceived;
    uint32_t segmentsOut, segmentsIn;
  } info{};
  // The added fields match the kernel's only if they begin exactly at byte 104. A C library that
  // declares a longer or shorter tcp_info stops the build here instead of yielding wrong counts.
  static_assert(offsetof(decltype(info), pacingRate) == 104, "TCP_INFO's layout");
  socklen_t length = sizeof info;
  if (::getsockopt(s, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
    Fail();
    return false;
  }
  // The kernel writes back how many bytes it filled in. One that knows fewer fields returns a
  // shorter length; then counts is left untouched and t_LastError keeps its earlier value.
  if (length < sizeof info) return false;
  counts->segmentsIn = info.segmentsIn;
  counts->segmentsOut = info.segmentsOut;
  counts->bytesIn = info.bytesReceived;
  // These are the bytes the peer has acknowledged, so data still under way is not in the count.
  counts->bytesOut = info.bytesAcked;
  return true;
}

// Binds to all local interfaces. The port is in host order here and in the overload below, which
// converts it.
int bind(SOCKET s, uint16_t port) { return bind(s, htonl(INADDR_ANY), port); }

// The address is in network order but the port is in host order. Port 0 lets the system choose
// one, which GetLocalPort can then read.
int bind(SOCKET s, uint32_t address, uint16_t port) {
  SockAddrIn local;
  local.address = address;
  local.port = htons(port);
  sockaddr_in a = ToSockaddr(local);
  return ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? Succeed(0) : Fail();
}

int listen(SOCKET s, int backlog) { return ::listen(s, backlog) == 0 ? Succeed(0) : Fail(); }

// Waits up to timeoutMs for a connection, or without limit when it is negative. The new socket
// belongs to the caller, and peer, if given, is filled only on success.
SOCKET accept(SOCKET s, SockAddrIn* peer, int timeoutMs) {
  int ready = WaitSocket(s, false, timeoutMs);
  if (ready < 0) return INVALID_SOCKET;
  // WaitSocket succeeded and so cleared the error; the code has to be set here for the caller to
  // tell a timeout from a failure.
  if (ready == 0) {
    t_LastError = WSAETIMEDOUT;
    return INVALID_SOCKET;
  }
  sockaddr_in a;
  socklen_t length = sizeof a;
  // The close-on-exec flag is not inherited from the listening socket, so it is asked for again.
  int client = ::accept4(s, reinterpret_cast<sockaddr*>(&a), &length, SOCK_CLOEXEC);
  if (client < 0) {
    Fail();
    return INVALID_SOCKET;
  }
  if (peer) {
    peer->address = a.sin_addr.s_addr;
    peer->port = a.sin_port;
  }
  return Succeed(client);
}

// Makes the socket non-blocking for the attempt so that poll can limit the wait, then puts the old
// flags back. On failure the socket stays open and the caller still has to close it.
int connect(SOCKET s, const SockAddrIn& peer, int timeoutMs) {
  sockaddr_in a = ToSockaddr(peer);
  int flags = ::fcntl(s, F_GETFL, 0);
  if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) return Fail();
  int result = ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  // Saved at once, since the later poll and fcntl calls can overwrite errno. From here on error
  // alone carries the outcome.
  int error = result == 0 ? 0 : errno;
  if (result != 0 && error == EINPROGRESS) {
    // A connection in progress becomes writable when it is decided, whether it succeeded or
    // failed.
    pollfd p = {s, POLLOUT, 0};
    int ready;
    do ready = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready < 0) error = errno;
    else if (ready == 0) error = ETIMEDOUT;
    else {
      // Being writable does not tell which way it went. SO_ERROR gives the final result: 0 when
      // connected, otherwise an errno value such as ECONNREFUSED.
      socklen_t length = sizeof error;
      if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    }
  }
  ::fcntl(s, F_SETFL, flags);
  if (error != 0) {
    t_LastError = WSAErrorFromErrno(error);
    return SOCKET_ERROR;
  }
  return Succeed(0);
}

int send(SOCKET s, const void* data, int length) {
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
  // could end the process. MSG_DONTWAIT makes a full send buffer fail with WSAEWOULDBLOCK. A
  // stream may take fewer bytes than asked, so the caller must send the rest.
  ssize_t r = ::send(s, data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
  return r < 0 ? Fail() : Succeed(int(r));
}

int sendto(SOCKET s, const void* data, int length, const SockAddrIn& peer) {
  sockaddr_in a = ToSockaddr(peer);
  ssize_t r = ::sendto(s, data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  return r < 0 ? Fail() : Succeed(int(r));
}

#ifdef IOV_MAX
// sendmsg refuses more than IOV_MAX pieces in one call, so the limit is checked while building.
static_assert(kMaxSendSlices <= IOV_MAX);
#endif

int sendv(SOCKET s, const SendSlice* slices, int count) {
  // The array below has a fixed size, so a larger count would write past its end.
  if (count < 0 || count > kMaxSendSlices) {
    t_LastError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  iovec vectors[kMaxSendSlices];
  for (int i = 0; i < count; ++i) {
    // iovec has no const pointer because it also serves reading; sendmsg only reads through it.
    vectors[i].iov_base = const_cast<void*>(slices[i].data);
    vectors[i].iov_len = size_t(slices[i].length);
  }
  msghdr message;
  std::memset(&message, 0, sizeof message);
  message.msg_iov = vectors;
  message.msg_iovlen = size_t(count);
  // The slices go out as one message: on a datagram socket they form a single datagram. On a
  // stream the result may end in the middle of a slice.
  ssize_t r = ::sendmsg(s, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  return r < 0 ? Fail() : Succeed(int(r));
}

int recv(SOCKET s, void* buffer, int length, bool peek) {
  // On a stream 0 means the peer has closed its side; no data yet gives WSAEWOULDBLOCK instead.
  // For a datagram, peeking returns the full length: 1200 bytes peeked with a 16-byte buffer give
  // 1200, with only 16 written, and the datagram stays queued.
  ssize_t r = ::recv(s, buffer, size_t(length), MSG_DONTWAIT | (peek ? MSG_PEEK | MSG_TRUNC : 0));
  return r < 0 ? Fail() : Succeed(int(r));
}

int recvfrom(SOCKET s, void* buffer, int length, SockAddrIn* from, bool peek) {
  sockaddr_in a;
  // Cleared because the system need not fill in a sender for a stream socket; from then receives
  // zeros instead of stray bytes.
  std::memset(&a, 0, sizeof a);
  socklen_t size = sizeof a;
  ssize_t r = ::recvfrom(s, buffer, size_t(length), MSG_DONTWAIT | (peek ? MSG_PEEK | MSG_TRUNC : 0), reinterpret_cast<sockaddr*>(&a), &size);
  if (r < 0) return Fail();
  if (from) {
    from->address = a.sin_addr.s_addr;
    from->port = a.sin_port;
  }
  return Succeed(int(r));
}

// Returns 1 when ready, 0 when not, and SOCKET_ERROR on failure. An error or hang-up on the socket
// also counts as ready, so the send or receive that follows is what reports it.
int WaitSocket(SOCKET s, bool forWriting, int timeoutMs) {
  pollfd p = {s, short(forWriting ? POLLOUT : POLLIN), 0};
  int ready = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
  if (ready < 0) {
    // A wait cut short by a signal counts as not ready, so 0 does not prove that the whole time
    // has passed.
    if (errno == EINTR) return Succeed(0);
    return Fail();
  }
  // poll does not fail for a closed descriptor; it counts it as ready and sets POLLNVAL, which
  // would otherwise pass for success.
  if (ready > 0 && (p.revents & POLLNVAL)) {
    t_LastError = WSAENOTSOCK;
    return SOCKET_ERROR;
  }
  return Succeed(ready > 0 ? 1 : 0);
}

// Gives the port in host order, or 0 for an invalid or unbound socket. The thread's error code is
// left as it was.
uint16_t GetLocalPort(SOCKET s) {
  sockaddr_in a;
  socklen_t length = sizeof a;
  if (s < 0 || ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
  return ntohs(a.sin_port);
}

uint16_t GetRemotePort(SOCKET s) {
  sockaddr_in a;
  socklen_t length = sizeof a;
  // An unconnected socket has no peer, so getpeername fails and the result is 0.
  if (s < 0 || ::getpeername(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
  return ntohs(a.sin_port);
}

namespace {

// The inode of the IPv4 TCP socket of this machine from 127.0.0.1:from to 127.0.0.1:to, 0 when
// there is none.
unsigned long LoopbackSocketInode(uint16_t from, uint16_t to) {
  std::FILE* table = std::fopen("/proc/net/tcp", "r");
  if (!table) return 0;
  char line[512];
  unsigned long found = 0;
  if (std::fgets(line, sizeof line, table)) {  // the heading
    // A line that does not parse is skipped by the continue below, and the search ends at the
    // first match.
    while (found == 0 && std::fgets(line, sizeof line, table)) {
      unsigned int localAddress = 0, localPort = 0, remoteAddress = 0, remotePort = 0, state = 0, uid = 0;
      unsigned long inode = 0;
      // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
      if (std::sscanf(line, " %*d: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %u %*d %lu", &localAddress, &localPort,
                      &remoteAddress, &remotePort, &state, &uid, &inode) != 7)
        continue;
      // The table gives the addresses in the machine's byte order of the 32-bit value.
      const unsigned int loopback = htonl(INADDR_LOOPBACK);
      if (localAddress == ntohl(loopback) || localAddress == loopback) {
        // The table's ports are already in host order. An inode of 0 marks an entry that no
        // process owns any more, such as a connection in TIME_WAIT, so it cannot lead to a holder.
        if (localPort == from && remotePort == to && (remoteAddress == localAddress) && inode != 0) found = inode;
      }
    }
  }
  std::fclose(table);
  return found;
}

// Picks the process folders out of /proc and the descriptors out of an fd folder; "self", "." and
// ".." are refused.
bool IsNumber(const char* text) {
  if (!*text) return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// The process group of a process, -1 when it cannot be read.
long ProcessGroupOf(const std::string& pid) {
  std::FILE* stat = std::fopen(("/proc/" + pid + "/stat").c_str(), "r");
  if (!stat) return -1;
  char text[1024];
  const size_t length = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  text[length] = 0;
  // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
  const char* end = std::strrchr(text, ')');
  // Reading resumes after the last closing parenthesis. In "812 (my (app)) S 1 812" that leaves "S
  // 1 812", giving state S, parent 1 and group 812.
  if (!end) return -1;
  char state = 0;
  long parent = 0, group = -1;
  if (std::sscanf(end + 1, " %c %ld %ld", &state, &parent, &group) != 3) return -1;
  return group;
}

// Each entry in a process's fd folder is a link, and for a socket its target reads like
// "socket:[12345]". A folder that cannot be opened, because the process has ended or belongs to
// another user, counts as not holding it.
bool HoldsSocket(const std::string& pid, unsigned long inode) {
  const std::string folder = "/proc/" + pid + "/fd";
  DIR* fds = ::opendir(folder.c_str());
  if (!fds) return false;
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  bool holds = false;
  char target[64];
  while (!holds) {
    const dirent* entry = ::readdir(fds);
    if (!entry) break;
    if (!IsNumber(entry->d_name)) continue;
    const ssize_t n = ::readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    // readlink does not terminate its result. A target too long for the buffer is cut to 63
    // characters, still longer than any wanted text, so it cannot match by mistake.
    target[n] = 0;
    holds = wanted == target;
  }
  ::closedir(fds);
  return holds;
}

}  // namespace

// Finds the peer's socket by its two ports, then looks for a process of our group that has it
// open. With our port 27015 and the peer's 50000, the table is searched for the entry from 50000
// to 27015. Ports are in host order, and false also covers the case where /proc cannot be read.
bool IsLoopbackPeerInProcessGroup(uint16_t localPort, uint16_t remotePort) {
  if (localPort == 0 || remotePort == 0) return false;
  // The peer's socket runs from its port to ours.
  const unsigned long inode = LoopbackSocketInode(remotePort, localPort);
  if (inode == 0) return false;
  const long group = long(::getpgrp());
  DIR* processes = ::opendir("/proc");
  if (!processes) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = ::readdir(processes);
    if (!entry) break;
    if (!IsNumber(entry->d_name)) continue;
    const std::string pid = entry->d_name;
    // The group test comes first because it reads one small file, while HoldsSocket walks all
    // descriptors. A process that ends during the scan gives -1, which does not equal our group.
    found = ProcessGroupOf(pid) == group && HoldsSocket(pid, inode);
  }
  ::closedir(processes);
  return found;
}

}  // namespace platform
