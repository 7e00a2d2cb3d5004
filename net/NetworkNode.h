#pragma once
// The transport under the game protocol: any number of TCP and UDP connections to peers,
// each direction served by its own thread, and a listening socket when the node is a
// server. The game thread never touches a socket: it builds records in a connection's send
// queue and reads records from its receive queue; the threads move them as frames. New and
// lost connections reach the game thread through the event queue (GetEvent), read once a
// frame.
//
// Peers are untrusted: a frame with a bad header, type or length, a handshake that is wrong
// or does not come in time, or a peer that stops draining its connection ends only that
// connection, which is then reported lost. Threads are never killed: closing shuts the
// socket down, wakes the thread and joins it.
//
// Connection ids are slots of the id table, from 0. Selector arguments (the multi-connection
// operations): an id of 0 or more names one connection, -1 every send connection, and
// (id | 0x80000000) every send connection but that one.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/DynaMem.h"
#include "core/Error.h"
#include "core/String.h"
#include "core/ThreadSync.h"
#include "net/NetworkFifo.h"
#include "net/NetworkFifoHeader.h"
#include "platform/win32/Thread.h"
#include "platform/winsock/WinSock.h"

// A connection event: type 0 the receive side has started, 1 the send side has started,
// 2 the connection was lost (its id is already free when the game reads this).
struct NetworkEvent {
  int32_t type = 0;
  int32_t connectionID = -1;
};

enum NetworkEventType : int32_t { kEventReceiveStarted = 0, kEventSendStarted = 1, kEventConnectionLost = 2 };
enum NetworkProtocol : uint32_t { kProtocolTcp = 0, kProtocolUdp = 1 };

// Where StartClient connects: address in network order, port in host order.
struct NetworkTarget {
  uint32_t protocol = kProtocolTcp;
  uint32_t address = 0;
  uint16_t port = 0;
};

struct NetworkTargetByName {
  uint32_t protocol = kProtocolTcp;
  String host;
  uint16_t port = 0;
};

struct NetworkConnectionInfo {
  uint32_t protocol = 0;
  String address;  // dotted
  uint16_t port = 0;
  uint16_t sendLocalPort = 0, sendRemotePort = 0;
  uint16_t receiveLocalPort = 0, receiveRemotePort = 0;
};

class NetworkNode : public ErrorClass {
 public:
  struct _ConnectionID;
  struct _ConnectionData;

  static constexpr int32_t kAllConnections = -1;
  static constexpr int32_t kAllButFlag = int32_t(0x80000000u);
  // The five WinSock errors that end a connection.
  static bool IsConnectionError(int code);

  NetworkNode();
  NetworkNode(const NetworkNode&) = delete;
  NetworkNode& operator=(const NetworkNode&) = delete;
  ~NetworkNode() override;

  // Settings; those of the packet sizes and queues apply to connections made afterwards.
  void SetPacketSize(int32_t bytes);
  void SetPacketSizeUDP(int32_t bytes);
  void SetBufferSizes(int32_t sendBytes, int32_t receiveBytes);
  void SetMaxUpload(float bytesPerSecond);
  void SetSocketReuse(bool enable) { m_SocketReuse = enable; }
  void SetOneSocket(bool enable) { m_OneSocket = enable; }
  // Bit 1: log received payload, bit 2: log sent payload, to "<name>_in<id>.log" and
  // "<name>_out<id>.log" for ids 0 to 9.
  void SetTrafficLog(int32_t mode, const char* name);
  void SetKeepLogsOpen(bool enable) { m_KeepLogsOpen = enable; }
  // Time limits: a TCP connect, the HELO of an accepted peer, and a send that cannot get
  // a byte out to a peer that does not drain (the connection is then lost).
  void SetConnectTimeout(int32_t milliseconds) { m_ConnectTimeout = milliseconds; }
  void SetHandshakeTimeout(int32_t milliseconds) { m_HandshakeTimeout = milliseconds; }
  void SetSendTimeout(int32_t milliseconds) { m_SendTimeout = milliseconds; }
  // What waits out the upload limit's pause after a write (the system's sleep unless a test
  // measures the pauses instead).
  using RatePause = void (*)(uint32_t milliseconds);
  void SetRatePause(RatePause pause) { m_RatePause = pause; }
  int32_t GetPacketSize() const { return m_PacketSize; }
  int32_t GetPacketSizeUDP() const { return m_PacketSizeUDP; }

  // Starts as a client (no listening port: a negative value) or as a server listening on
  // the port; port 0 listens on a port of the system's choice (GetListeningPort).
  bool Start(int32_t listenPort = -1);
  void Shutdown();
  bool IsInitialized() const { return m_Initialized; }
  bool IsServer() const { return m_Server; }
  uint16_t GetListeningPort() const { return m_ListeningPort; }

  // Opens a connection; its id, or -1.
  int32_t StartClient(const NetworkTarget& target, uint16_t localPort);
  int32_t StartClientByName(const NetworkTargetByName& target, uint16_t localPort);
  void CloseConnection(int32_t id, bool sendDisconnect);
  void CloseAll();
  // Carries out the close requests of lost connections.
  void Poll();
  bool GetEvent(NetworkEvent& event);
  bool IsConnected(int32_t id, bool needSendSide);
  bool EnableBroadcast(int32_t id);
  bool GetConnectionInfo(int32_t id, NetworkConnectionInfo& info);
  // Whether the peer of a TCP connection over this machine's loopback address runs in this
  // process's group: the program that started this one (or this one itself).
  bool IsPeerInProcessGroup(int32_t id);

  // Send queues (game thread).
  bool HasRoom(int32_t selector, int32_t bytes);
  bool WritePartial(int32_t selector, const void* data, int32_t bytes);
  bool SetPendingHeader(int32_t selector, const void* header12);
  bool GetPendingHeader(int32_t id, void* header12);
  bool CommitRecord(int32_t selector);
  bool HasPendingSendData(int32_t selector);

  // Receive queues (game thread). Lengths never include the sender-address prefix.
  int32_t GetNumBytesWaiting(int32_t id, uint32_t* senderAddress = nullptr);
  int32_t ReadRecord(int32_t id, void* buffer);
  int32_t ReadPartial(int32_t id, void* buffer, int32_t bytes);
  void ResetReadPosition(int32_t id);

  // Blocking waits, for a thread with nothing else to do than move records (the game polls
  // once a frame instead): until a record is waiting on the id's receive side, or until its
  // send queue has room for the bytes (the send thread wakes the waiter once half the queue,
  // or the bytes when they are more, is free). False after the time (a negative one has no
  // limit), for a missing id and for a connection that is lost or closing. In a busy stream
  // (the last wait was short) a wait watches for a moment before it sleeps, as the
  // connection's threads do.
  bool WaitForRecord(int32_t id, int32_t timeoutMs);
  bool WaitForSendRoom(int32_t id, int32_t bytes, int32_t timeoutMs);

  String GetLastErrorText();
  int32_t GetLastErrorCode();
  uint64_t GetBytesSent() const { return m_BytesSent.load(); }
  uint64_t GetBytesReceived() const { return m_BytesReceived.load(); }
  // The UDP datagrams the node's connections sent and received, and their bytes with the
  // frame headers (what the sockets carried, without the IP and UDP headers).
  uint64_t GetDatagramsSent() const { return m_DatagramsSent.load(); }
  uint64_t GetDatagramsReceived() const { return m_DatagramsReceived.load(); }
  uint64_t GetDatagramBytesSent() const { return m_DatagramBytesSent.load(); }
  uint64_t GetDatagramBytesReceived() const { return m_DatagramBytesReceived.load(); }
  // The segments of the TCP sockets of a connection (both sides, each socket once): false
  // for a missing id or a UDP connection.
  bool GetTcpSegmentCounts(int32_t id, platform::TcpSegmentCounts* counts);

  void DeleteTrafficLogs();
  void CloseTrafficLogs();

 private:
  using DataPtr = std::shared_ptr<_ConnectionData>;
  using IdPtr = std::shared_ptr<_ConnectionID>;
  struct DataSlot {
    DataPtr data;
  };
  struct IdSlot {
    IdPtr id;
  };
  struct CloseRequest {
    int32_t id;
    IdPtr record;
  };

  bool InitWinSock();
  void StopListening();
  DataPtr NewConnection(int32_t direction, uint32_t protocol, platform::SOCKET s, const platform::SockAddrIn& peer);
  int32_t RegisterSide(DataPtr& side, int32_t direction, uint32_t protocol, uint32_t address, uint16_t port);
  void AttachSide(DataPtr& side, const IdPtr& id, int32_t idNumber);
  bool StartThread(DataPtr& side);
  void PostEvent(int32_t type, int32_t id);
  void PostConnectionLost(_ConnectionData& connection);
  void _InvalidateConnection(_ConnectionData& connection);
  // Reports the connection's socket fault; a fault that ends the connection also loses it
  // (true).
  bool ReportSocketFault(_ConnectionData& connection, int code);
  void CloseConnectionData(_ConnectionData& connection, bool closeSocket);
  // Takes the id and its sides out of the tables (under the table lock); the caller closes
  // them outside it.
  bool DetachConnection(int32_t id, const IdPtr& expected, DataPtr& send, DataPtr& receive);
  void TearDown(DataPtr& send, DataPtr& receive);
  void ReapRefused();
  void ForgetReadLoss(int32_t id);
  bool SendDisconnect(_ConnectionData& send);

  void AcceptThread();
  uint32_t ConnectionThread(DataPtr connection);
  bool AcceptHelo(_ConnectionData& connection);
  void FinishAcceptance(DataPtr& receive, uint16_t announcedPort, uint8_t connectBack);
  void SendLoop(_ConnectionData& connection);
  bool SendFrame(_ConnectionData& connection, int32_t bytes);
  // frameEnd (bytes written so far) gives the stream position where the frame being written
  // ends: a connection with an upload limit writes at most one frame a call.
  template <class F, class E>
  bool WriteSlices(_ConnectionData& connection, platform::SendSlice* slices, int32_t count, F&& progress,
                   E&& frameEnd);
  void SendQueuedStream(_ConnectionData& connection);
  void SendNextRecord(_ConnectionData& connection);
  void NotifyUser(_ConnectionData& connection);
  void NotifyRoom(_ConnectionData& connection);
  template <class F>
  bool WaitUntil(const DataPtr& side, int32_t timeoutMs, F&& ready);
  DataPtr SideOf(int32_t id, int32_t direction);
  void ReceiveLoop(_ConnectionData& connection);
  void ReceiveLoopTcp(_ConnectionData& connection);
  void ReceiveLoopUdp(_ConnectionData& connection);
  int ReceiveSome(_ConnectionData& connection, uint8_t* buffer, int32_t bytes, platform::SockAddrIn* from);
  bool AppendReceived(_ConnectionData& connection, const uint8_t* bytes, int32_t count, bool commit, const uint32_t* senderAddress);
  bool WaitForRoom(_ConnectionData& connection, int32_t bytes);
  void DropConnection(_ConnectionData& connection);

  // Warns "WSA Error: ..." with the error's code and text and the connection it concerns;
  // without a registered connection the peer (when known) is named, and a time-out says that
  // the peer did not answer.
  bool ReportError(_ConnectionData* connection, int result, const platform::SockAddrIn* peer = nullptr,
                   uint32_t protocol = 0);
  void SetError(const char* text);
  void LogTraffic(int32_t id, bool incoming, const void* data, int32_t bytes);

  // Selected send sides (game thread, under the table lock).
  template <class F>
  bool ForEachSelected(int32_t selector, F&& function);
  _ConnectionData* SendSide(int32_t id);
  _ConnectionData* ReceiveSide(int32_t id);

  // Last error.
  int32_t m_LastErrorCode = 0;
  String m_LastErrorText;

  int32_t m_PacketSize = 4096;
  int32_t m_PacketSizeUDP = 2048;
  int32_t m_SendQueueSize = 0x10000;
  int32_t m_ReceiveQueueSize = 0x10000;
  uint16_t m_ListeningPort = 0;
  platform::SOCKET m_ListeningSocket = platform::INVALID_SOCKET;
  std::atomic<bool> m_StopAccepting{false};
  platform::Thread m_AcceptThread;
  std::atomic<bool> m_AcceptThreadRunning{false};

  DynaMem<DataSlot, 64, 0> m_SendConnections;
  DynaMem<DataSlot, 64, 0> m_ReceiveConnections;
  DynaMem<IdSlot, 64, 0> m_ConnectionIDs;
  std::vector<CloseRequest> m_CloseRequests;
  std::atomic<bool> m_CloseRequested{false};
  NetworkFifo m_EventQueue;

  rkThreadMutex m_TableLock{0};
  rkThreadMutex m_EventLock{0};
  rkThreadMutex m_ErrorLock{0};
  rkThreadMutex m_LogLock{0};

  bool m_Server = false;
  bool m_Initialized = false;
  bool m_WinSockStarted = false;
  bool m_OneSocket = true;
  int32_t m_TrafficLogMode = 0;
  String m_TrafficLogName;
  bool m_KeepLogsOpen = true;
  bool m_SocketReuse = false;
  int32_t m_ConnectTimeout = 3000;
  int32_t m_HandshakeTimeout = 5000;
  int32_t m_SendTimeout = 60000;
  static constexpr int32_t kMaxPendingHandshakes = 64;
  std::atomic<int32_t> m_PendingHandshakes{0};
  // Refused handshakes not yet freed, so that the polls of the game thread look for them only
  // when there are some.
  std::atomic<int32_t> m_RefusedCount{0};
  std::FILE* m_IncomingLogs[10] = {};
  std::FILE* m_OutgoingLogs[10] = {};
  std::atomic<uint64_t> m_BytesSent{0};
  std::atomic<uint64_t> m_BytesReceived{0};
  std::atomic<uint64_t> m_DatagramsSent{0}, m_DatagramsReceived{0}, m_DatagramBytesSent{0}, m_DatagramBytesReceived{0};
  float m_SendRateLimit = 0;
  float m_ReceiveRateLimit = 0;
  RatePause m_RatePause = nullptr;
};
