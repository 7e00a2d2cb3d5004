#include "net/NetworkNode.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "net/WakeSignal.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/Timing.h"

using platform::INVALID_SOCKET;
using platform::SOCKET;
using platform::SockAddrIn;

namespace {

// Every wait of a network thread lasts at most this long, so that closing is noticed.
constexpr int kPollSliceMs = 200;
constexpr int kEventWaitMs = 500;
// How long a close waits for the send thread to send what is queued and the disconnect frame
// and end. It ends within a millisecond on an idle machine; the bound keeps the frame from
// being cut off when the thread is not scheduled soon (the peer would never hear the close).
constexpr int kDisconnectWaitMs = 1000;
// A UDP receive side takes any datagram whole, whatever the sender's packet size.
constexpr int32_t kMaxDatagram = 65536;
// A TCP receive side takes as much of the stream as is there, up to this, in one call.
constexpr int32_t kStreamReceiveBytes = 65536;
// A TCP send side writes every queued record in one gathered call: the frame headers, and
// the payloads up to kCopyLimit bytes (all that fit while a writer waits for room), are
// copied into a staging buffer; larger payloads go out of the send queue itself. One call
// takes at most kBatchRecords records, in at most kBatchSlices slices (a record takes three
// at most: header, payload and its wrapped rest): as much as a send queue of the default size
// holds, unless its records are tiny.
constexpr int32_t kStagingBytes = 65536;
constexpr int32_t kCopyLimit = 512;
constexpr int32_t kBatchRecords = 4096;
constexpr int32_t kBatchSlices = platform::kMaxSendSlices;
static_assert(kStagingBytes >= kNetworkHeaderSize + kCopyLimit);

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A writer waiting for room in a full queue (called by the writer) is woken once the
// committed records take no more than this: then the bytes it needs are free, and at least
// half the queue (or all of it that its pending record leaves, when that is less), so that a
// reader taking out one record after the other wakes it once for many of them rather than
// for each. A queue emptied by its reader is always there. The reader compares it with its
// used bytes, which it can tell without looking at the writer's pending record.
int32_t UsedLimitFor(const NetworkFifo& queue, int32_t bytes) {
  const int32_t most = queue.GetCapacity() - 8 - queue.GetPendingLength();
  return most - std::max(bytes, std::min(queue.GetCapacity() / 2, most));
}

bool IsBroadcastAddress(uint32_t address) { return (platform::NetToHost32(address) & 0xFF) == 255; }

}  // namespace

struct NetworkNode::_ConnectionID {
  uint32_t protocol = 0;
  uint32_t address = 0;
  uint16_t port = 0;
  int32_t receiveSlot = -1;
  int32_t sendSlot = -1;
  std::atomic<bool> lostReported{false};
  // Both sides have failed (one-socket option): the loops of both end.
  std::atomic<bool> invalid{false};
  // The loss is in the event queue and the game has not read it yet (under the event lock).
  bool lossUnread = false;
  // Closed while its loss was unread: the id stays taken, so that the loss the game reads
  // later cannot name a new connection that got the id (under the table lock).
  bool released = false;
};

struct NetworkNode::_ConnectionData {
  std::vector<uint8_t> packetBuffer;
  int32_t packetBufferSize = 0;
  int32_t protocol = 0;
  SOCKET socket = INVALID_SOCKET;
  SockAddrIn peer;
  platform::Thread thread;
  std::atomic<bool> threadRunning{false};
  std::atomic<bool> closing{false};
  std::atomic<bool> invalid{false};
  int32_t direction = 0;
  NetworkNode* node = nullptr;
  int32_t slot = -1;
  WakeSignal event;
  std::atomic<bool> threadWaiting{false};
  // The connection's thread is not asleep (on its event or on its socket): a game thread
  // waiting for it may watch. Cleared by the thread alone, around its sleeps.
  std::atomic<bool> threadAwake{true};
  // Whoever waits for room in the queue (the receive thread in a receive side's, the game
  // thread in a send side's) is woken by the queue's reader once the used bytes are down to
  // this (UsedLimitFor).
  std::atomic<int32_t> usedLimit{0};
  std::atomic<int32_t> connectionID{-1};
  // Set before the thread reads it: at registration, before the thread starts, or by an
  // accepted connection's own thread once its handshake has passed.
  std::shared_ptr<_ConnectionID> idRecord;
  float rateLimit = 0;
  std::atomic<bool> datagramMode{false};
  int32_t sequenceCounter = 0;
  NetworkFifo queue;
  // A TCP receive side's last read took all the socket had (receive thread only).
  bool drained = false;
  // A TCP receive side's stream is busy (receive thread only): its last wait for the socket
  // was short, or it has waited for room in the queue since. Its next wait watches first.
  bool streamBusy = false;
  // An accepted socket whose HELO has still to be read (by its receive thread).
  bool handshakePending = false;
  // Its handshake failed: the node's next Poll or CloseAll joins the thread and frees it.
  bool refused = false;
  // The game asks the send thread to send what is queued and then a disconnect frame.
  std::atomic<bool> disconnectRequested{false};
  // A TCP send side's gathered write: where each record's frame ends in it and where the
  // record behind it starts in the queue.
  struct RecordEnd {
    int64_t wireEnd = 0;
    int32_t next = 0;
  };
  std::vector<uint8_t> staging;
  std::vector<platform::SendSlice> slices;
  std::vector<RecordEnd> recordEnds;
  // The game thread waits in WaitForRecord or WaitForSendRoom: the connection's thread
  // signals userEvent once it has added records or freed room.
  std::atomic<bool> userWaiting{false};
  WakeSignal userEvent;
  // The game thread is not asleep in one of those waits: the connection's thread waiting for
  // it may watch.
  std::atomic<bool> userAwake{true};

  bool Failed() const { return invalid.load() || (idRecord && idRecord->invalid.load()); }
};

bool NetworkNode::IsConnectionError(int code) {
  return code == platform::WSAENOTSOCK || code == platform::WSAENETDOWN || code == platform::WSAECONNABORTED ||
         code == platform::WSAECONNRESET || code == platform::WSAETIMEDOUT;
}

NetworkNode::NetworkNode() {
  SetClassName("NetworkNode");
  m_EventQueue.Create(1024);
}

NetworkNode::~NetworkNode() {
  // Accepting stops first, so that no new connection slips in behind CloseAll.
  StopListening();
  CloseAll();
  m_Initialized = false;
  CloseTrafficLogs();
  if (m_WinSockStarted) {
    platform::WSACleanup();
    m_WinSockStarted = false;
  }
}

// --- settings ------------------------------------------------------------------------------

void NetworkNode::SetPacketSize(int32_t bytes) {
  if (m_WinSockStarted) SetError("SetPacketSize() must be called before starting the NetworkNode");
  m_PacketSize = bytes < 33 ? 32 : bytes;
}

void NetworkNode::SetPacketSizeUDP(int32_t bytes) {
  if (m_WinSockStarted) SetError("SetPacketSizeUDP() must be called before starting the NetworkNode");
  m_PacketSizeUDP = bytes < 33 ? 32 : bytes;
}

void NetworkNode::SetBufferSizes(int32_t sendBytes, int32_t receiveBytes) {
  m_SendQueueSize = sendBytes;
  m_ReceiveQueueSize = receiveBytes;
}

void NetworkNode::SetMaxUpload(float bytesPerSecond) { m_SendRateLimit = bytesPerSecond; }

void NetworkNode::SetTrafficLog(int32_t mode, const char* name) {
  m_TrafficLogMode = mode;
  m_TrafficLogName = name ? name : "";
}

// --- errors --------------------------------------------------------------------------------

bool NetworkNode::ReportError(_ConnectionData* connection, int result, const SockAddrIn* peer, uint32_t protocol) {
  if (result == 0) {
    std::lock_guard<rkThreadMutex> guard(m_ErrorLock);
    m_LastErrorCode = 0;
    m_LastErrorText = "";
    return false;
  }
  int code = platform::WSAGetLastError();
  String text;
  int32_t id = connection ? connection->connectionID.load() : -1;
  if (connection && id >= 0 && connection->idRecord) {
    const _ConnectionID& record = *connection->idRecord;
    text.Format("Error %i: conID(%s):%i IP:%s %s%i-->%i: ", code, connection->direction == 1 ? "out" : "in", id,
                platform::inet_ntoa(record.address).c_str(), record.protocol == kProtocolUdp ? "UDP" : "TCP",
                platform::GetLocalPort(connection->socket), platform::GetRemotePort(connection->socket));
  } else {
    // A connection not yet registered (one being accepted), or a connect that failed: the
    // peer's address is all there is to say which one it was.
    if (!peer && connection) peer = &connection->peer, protocol = uint32_t(connection->protocol);
    if (peer) {
      text.Format("Error %i: peer %s:%i (%s)%s: ", code, platform::inet_ntoa(peer->address).c_str(),
                  int(platform::NetToHost16(peer->port)), protocol == kProtocolUdp ? "UDP" : "TCP",
                  code == platform::WSAETIMEDOUT ? " did not answer" : "");
    } else {
      text.Format("Error %i: ", code);
    }
  }
  text += platform::WSAErrorText(code).c_str();
  {
    std::lock_guard<rkThreadMutex> guard(m_ErrorLock);
    m_LastErrorCode = code;
    m_LastErrorText = text;
  }
  Warning("WSA Error: %s", text.CStr());
  return true;
}

void NetworkNode::SetError(const char* text) {
  {
    std::lock_guard<rkThreadMutex> guard(m_ErrorLock);
    m_LastErrorText = text;
    m_LastErrorCode = 99999;
  }
  Warning("%s", text);
}

String NetworkNode::GetLastErrorText() {
  std::lock_guard<rkThreadMutex> guard(m_ErrorLock);
  return m_LastErrorText;
}

int32_t NetworkNode::GetLastErrorCode() {
  std::lock_guard<rkThreadMutex> guard(m_ErrorLock);
  return m_LastErrorCode;
}

// --- traffic logs --------------------------------------------------------------------------

void NetworkNode::LogTraffic(int32_t id, bool incoming, const void* data, int32_t bytes) {
  if (id < 0 || id > 9 || bytes <= 0) return;
  std::lock_guard<rkThreadMutex> guard(m_LogLock);
  std::FILE*& file = incoming ? m_IncomingLogs[id] : m_OutgoingLogs[id];
  if (!file) {
    String name;
    name.Format(incoming ? "%s_in%i.log" : "%s_out%i.log", m_TrafficLogName.CStr(), id);
    file = platform::OpenFile(name.CStr(), "ab");
    if (!file) return;
  }
  std::fwrite(data, 1, size_t(bytes), file);
  if (m_KeepLogsOpen) {
    std::fflush(file);
  } else {
    std::fclose(file);
    file = nullptr;
  }
}

void NetworkNode::DeleteTrafficLogs() {
  CloseTrafficLogs();
  for (int id = 0; id < 10; ++id) {
    String name;
    name.Format("%s_in%i.log", m_TrafficLogName.CStr(), id);
    platform::RemoveFile(name.CStr());
    name.Format("%s_out%i.log", m_TrafficLogName.CStr(), id);
    platform::RemoveFile(name.CStr());
  }
}

void NetworkNode::CloseTrafficLogs() {
  std::lock_guard<rkThreadMutex> guard(m_LogLock);
  for (int id = 0; id < 10; ++id) {
    if (m_IncomingLogs[id]) std::fclose(m_IncomingLogs[id]);
    if (m_OutgoingLogs[id]) std::fclose(m_OutgoingLogs[id]);
    m_IncomingLogs[id] = m_OutgoingLogs[id] = nullptr;
  }
}

// --- start and stop ------------------------------------------------------------------------

bool NetworkNode::InitWinSock() {
  if (m_WinSockStarted) return true;
  uint16_t granted = 0;
  if (platform::WSAStartup(0x0202, &granted) != 0) {
    ReportError(nullptr, -1);
    return false;
  }
  if (granted != 0x0202) {
    SetError("Invalid WinSock version!");
    platform::WSACleanup();
    return false;
  }
  m_WinSockStarted = true;
  return true;
}

bool NetworkNode::Start(int32_t listenPort) {
  if (m_Initialized) {
    StopListening();
    CloseAll();
    m_Initialized = false;
    CloseTrafficLogs();
  }
  if (!InitWinSock()) return false;
  m_Server = listenPort >= 0;
  if (!m_Server) {
    m_Initialized = true;
    return true;
  }
  SOCKET s = platform::CreateSocket(platform::kSocketTcp);
  if (s == INVALID_SOCKET) {
    ReportError(nullptr, -1);
    return false;
  }
  if (m_SocketReuse && platform::SetReuseAddress(s, true) != 0) ReportError(nullptr, -1);
  if (platform::bind(s, uint16_t(listenPort)) != 0 || platform::listen(s, 5) != 0) {
    ReportError(nullptr, -1);
    platform::closesocket(s);
    return false;
  }
  m_ListeningSocket = s;
  m_ListeningPort = platform::GetLocalPort(s);
  m_StopAccepting = false;
  m_AcceptThreadRunning = true;
  m_AcceptThread = platform::Thread::Create(
      [this] {
        AcceptThread();
        return uint32_t(0);
      },
      false);
  if (!m_AcceptThread) {
    m_AcceptThreadRunning = false;
    SetError("Cannot start the accept thread");
    platform::closesocket(s);
    m_ListeningSocket = INVALID_SOCKET;
    return false;
  }
  m_Initialized = true;
  return true;
}

void NetworkNode::Shutdown() {
  StopListening();
  CloseAll();
  m_Initialized = false;
  CloseTrafficLogs();
}

void NetworkNode::StopListening() {
  m_StopAccepting = true;
  if (m_ListeningSocket != INVALID_SOCKET) platform::shutdown(m_ListeningSocket, platform::SD_RECEIVE);
  // The accept thread looks at the stop flag at least every poll slice; it is joined, never
  // killed, and the socket is closed only once nobody waits on it.
  if (m_AcceptThread) m_AcceptThread.Wait();
  m_AcceptThread.Close();
  if (m_ListeningSocket != INVALID_SOCKET) platform::closesocket(m_ListeningSocket);
  m_ListeningSocket = INVALID_SOCKET;
  m_ListeningPort = 0;
}

// --- connection bookkeeping (under the table lock) ------------------------------------------

NetworkNode::DataPtr NetworkNode::NewConnection(int32_t direction, uint32_t protocol, SOCKET s, const SockAddrIn& peer) {
  auto c = std::make_shared<_ConnectionData>();
  c->direction = direction;
  c->protocol = int32_t(protocol);
  c->socket = s;
  c->peer = peer;
  c->node = this;
  int32_t packetSize = protocol == kProtocolUdp ? m_PacketSizeUDP : m_PacketSize;
  if (direction == 2 && protocol == kProtocolUdp) packetSize = kMaxDatagram;
  if (direction == 2 && protocol == kProtocolTcp) packetSize = std::max(packetSize, kStreamReceiveBytes);
  c->packetBufferSize = packetSize;
  c->packetBuffer.assign(size_t(packetSize), 0);
  if (direction == 1 && protocol == kProtocolTcp) {
    c->staging.assign(size_t(kStagingBytes), 0);
    c->slices.resize(size_t(kBatchSlices));
    c->recordEnds.resize(size_t(kBatchRecords));
  }
  c->rateLimit = direction == 1 ? m_SendRateLimit : m_ReceiveRateLimit;
  c->queue.Create(direction == 1 ? m_SendQueueSize : m_ReceiveQueueSize);
  return c;
}

int32_t NetworkNode::RegisterSide(DataPtr& side, int32_t direction, uint32_t protocol, uint32_t address, uint16_t port) {
  for (int i = 0; i < m_ConnectionIDs.GetCapacity(); ++i) {
    IdSlot* slot = m_ConnectionIDs.GetSlot(i);
    if (!slot) continue;
    _ConnectionID& r = *slot->id;
    if (r.released) continue;
    if (r.protocol != protocol || r.address != address || r.port != port) continue;
    if ((direction == 1 ? r.sendSlot : r.receiveSlot) >= 0) continue;
    AttachSide(side, slot->id, i);
    return i;
  }
  int idNumber = m_ConnectionIDs.Add();
  IdSlot* slot = m_ConnectionIDs.GetSlot(idNumber);
  slot->id = std::make_shared<_ConnectionID>();
  slot->id->protocol = protocol;
  slot->id->address = address;
  slot->id->port = port;
  AttachSide(side, slot->id, idNumber);
  return idNumber;
}

void NetworkNode::AttachSide(DataPtr& side, const IdPtr& id, int32_t idNumber) {
  (side->direction == 1 ? id->sendSlot : id->receiveSlot) = side->slot;
  side->idRecord = id;
  side->connectionID = idNumber;
}

NetworkNode::_ConnectionData* NetworkNode::SendSide(int32_t id) {
  IdSlot* slot = m_ConnectionIDs.GetSlot(id);
  if (!slot || slot->id->sendSlot < 0) return nullptr;
  DataSlot* data = m_SendConnections.GetSlot(slot->id->sendSlot);
  return data ? data->data.get() : nullptr;
}

NetworkNode::_ConnectionData* NetworkNode::ReceiveSide(int32_t id) {
  IdSlot* slot = m_ConnectionIDs.GetSlot(id);
  if (!slot || slot->id->receiveSlot < 0) return nullptr;
  DataSlot* data = m_ReceiveConnections.GetSlot(slot->id->receiveSlot);
  return data ? data->data.get() : nullptr;
}

bool NetworkNode::GetTcpSegmentCounts(int32_t id, platform::TcpSegmentCounts* counts) {
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  *counts = {};
  _ConnectionData* sides[2] = {SendSide(id), ReceiveSide(id)};
  bool any = false;
  for (int n = 0; n < 2; ++n) {
    _ConnectionData* side = sides[n];
    if (!side || side->protocol != kProtocolTcp || (n == 1 && sides[0] && sides[0]->socket == side->socket)) continue;
    platform::TcpSegmentCounts one;
    if (!platform::GetTcpSegmentCounts(side->socket, &one)) continue;
    counts->segmentsIn += one.segmentsIn;
    counts->segmentsOut += one.segmentsOut;
    counts->bytesIn += one.bytesIn;
    counts->bytesOut += one.bytesOut;
    any = true;
  }
  return any;
}

// The start event goes first, so that a loss the new thread meets at once always follows it.
bool NetworkNode::StartThread(DataPtr& side) {
  if (!side->handshakePending) PostEvent(side->direction == 1 ? kEventSendStarted : kEventReceiveStarted, side->connectionID);
  DataPtr self = side;
  // Running from its start on: a close asked for before the thread is first scheduled still
  // hands it the disconnect frame to send.
  side->threadRunning = true;
  side->thread = platform::Thread::Create([this, self]() mutable { return ConnectionThread(std::move(self)); }, false);
  if (side->thread) return true;
  side->threadRunning = false;
  if (!side->handshakePending) PostConnectionLost(*side);
  return false;
}

// The event queue grows rather than drop an event: every connection posts at most three,
// and the game must learn of each new and each lost connection.
void NetworkNode::PostEvent(int32_t type, int32_t id) {
  std::lock_guard<rkThreadMutex> guard(m_EventLock);
  int32_t record[2] = {type, id};
  if (m_EventQueue.WriteRecord(record, sizeof record)) return;
  m_EventQueue.Resize(m_EventQueue.GetCapacity() * 2);
  m_EventQueue.WriteRecord(record, sizeof record);
}

bool NetworkNode::ReportSocketFault(_ConnectionData& connection, int code) {
  ReportError(&connection, -1);
  if (!IsConnectionError(code)) return false;
  PostConnectionLost(connection);
  _InvalidateConnection(connection);
  return true;
}

void NetworkNode::PostConnectionLost(_ConnectionData& connection) {
  IdPtr record = connection.idRecord;
  if (!record || record->lostReported.exchange(true)) return;
  std::lock_guard<rkThreadMutex> guard(m_EventLock);
  record->lossUnread = true;
  m_CloseRequests.push_back(CloseRequest{connection.connectionID, record});
  m_CloseRequested = true;
  PostEvent(kEventConnectionLost, connection.connectionID);
}

void NetworkNode::_InvalidateConnection(_ConnectionData& connection) {
  connection.invalid = true;
  if (!m_OneSocket) return;
  if (!connection.idRecord) {
    Warning("Internal error: _InvalidateConnection: invalid connectionID");
    return;
  }
  connection.idRecord->invalid = true;
}

// A connection whose peer broke the protocol: reported lost, shut down at once, and its
// thread ends; the next Poll frees it.
void NetworkNode::DropConnection(_ConnectionData& connection) {
  PostConnectionLost(connection);
  _InvalidateConnection(connection);
  platform::shutdown(connection.socket, platform::SD_BOTH);
}

bool NetworkNode::DetachConnection(int32_t id, const IdPtr& expected, DataPtr& send, DataPtr& receive) {
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  IdSlot* slot = m_ConnectionIDs.GetSlot(id);
  if (!slot || (expected && slot->id != expected) || slot->id->released) return false;
  IdPtr record = slot->id;
  record->lostReported = true;
  if (record->sendSlot >= 0) {
    if (DataSlot* d = m_SendConnections.GetSlot(record->sendSlot)) send = d->data;
    m_SendConnections.Delete(record->sendSlot);
  }
  if (record->receiveSlot >= 0) {
    if (DataSlot* d = m_ReceiveConnections.GetSlot(record->receiveSlot)) receive = d->data;
    m_ReceiveConnections.Delete(record->receiveSlot);
  }
  if (send) send->closing = true;
  if (receive) receive->closing = true;
  bool unread;
  {
    std::lock_guard<rkThreadMutex> events(m_EventLock);
    unread = record->lossUnread;
  }
  if (unread) {
    record->sendSlot = record->receiveSlot = -1;
    record->released = true;
  } else {
    m_ConnectionIDs.Delete(id);
  }
  return true;
}

void NetworkNode::CloseConnectionData(_ConnectionData& connection, bool closeSocket) {
  connection.closing = true;
  if (connection.socket != INVALID_SOCKET) {
    int result = platform::shutdown(connection.socket, connection.direction == 1 ? platform::SD_SEND : platform::SD_RECEIVE);
    // A socket the peer or a failure has already taken down has nothing left to shut.
    if (result != 0 && platform::WSAGetLastError() != platform::WSAENOTCONN) ReportError(&connection, result);
  }
  connection.threadWaiting = false;
  connection.event.Set();
  if (connection.thread) connection.thread.Wait();
  connection.thread.Close();
  if (closeSocket && connection.socket != INVALID_SOCKET && platform::closesocket(connection.socket) != 0) ReportError(&connection, -1);
  connection.socket = INVALID_SOCKET;
  connection.packetBuffer.clear();
  connection.connectionID = -1;
}

// Both sides are out of the tables: stop and join their threads, then close the socket once.
void NetworkNode::TearDown(DataPtr& send, DataPtr& receive) {
  if (send) send->closing = true;
  if (receive) receive->closing = true;
  bool shared = send && receive && send->socket == receive->socket;
  if (send) CloseConnectionData(*send, !shared);
  if (receive) CloseConnectionData(*receive, true);
}

void NetworkNode::CloseConnection(int32_t id, bool sendDisconnect) {
  IdPtr record;
  DataPtr send;
  {
    std::lock_guard<rkThreadMutex> guard(m_TableLock);
    IdSlot* slot = m_ConnectionIDs.GetSlot(id);
    if (!slot) return;
    record = slot->id;
    record->lostReported = true;
    if (record->sendSlot >= 0)
      if (DataSlot* d = m_SendConnections.GetSlot(record->sendSlot)) send = d->data;
  }
  if (sendDisconnect && send && !send->datagramMode && SendDisconnect(*send)) send->thread.Wait(kDisconnectWaitMs);
  DataPtr s, r;
  if (DetachConnection(id, record, s, r)) TearDown(s, r);
}

// The send thread sends what is queued, then the disconnect frame, and ends; the frame
// never lands in the middle of another.
bool NetworkNode::SendDisconnect(_ConnectionData& send) {
  if (!send.threadRunning || send.Failed()) return false;
  send.disconnectRequested = true;
  send.event.Set();
  return true;
}

void NetworkNode::CloseAll() {
  std::vector<std::pair<int32_t, IdPtr>> ids;
  std::vector<DataPtr> senders;
  {
    std::lock_guard<rkThreadMutex> guard(m_TableLock);
    for (int i = 0; i < m_ConnectionIDs.GetCapacity(); ++i) {
      IdSlot* slot = m_ConnectionIDs.GetSlot(i);
      if (!slot) continue;
      slot->id->lostReported = true;
      ids.emplace_back(i, slot->id);
      if (_ConnectionData* send = SendSide(i))
        if (!send->datagramMode) senders.push_back(m_SendConnections.GetSlot(slot->id->sendSlot)->data);
    }
  }
  // All disconnect frames go out together, with one wait for them.
  int64_t deadline = NowMs() + kDisconnectWaitMs;
  for (DataPtr& send : senders) SendDisconnect(*send);
  for (DataPtr& send : senders) {
    int64_t left = deadline - NowMs();
    if (left > 0) send->thread.Wait(uint32_t(left));
  }
  for (auto& [id, record] : ids) {
    DataPtr s, r;
    if (DetachConnection(id, record, s, r)) TearDown(s, r);
  }
  // Accepted sockets still in their handshake own no id.
  std::vector<DataPtr> rest;
  {
    std::lock_guard<rkThreadMutex> guard(m_TableLock);
    for (int i = 0; i < m_ReceiveConnections.GetCapacity(); ++i)
      if (DataSlot* d = m_ReceiveConnections.GetSlot(i)) {
        d->data->closing = true;
        rest.push_back(d->data);
      }
    for (int i = 0; i < m_SendConnections.GetCapacity(); ++i)
      if (DataSlot* d = m_SendConnections.GetSlot(i)) {
        d->data->closing = true;
        rest.push_back(d->data);
      }
    m_ReceiveConnections.Clear();
    m_RefusedCount = 0;
    m_SendConnections.Clear();
    m_ConnectionIDs.Clear();
  }
  for (DataPtr& c : rest) CloseConnectionData(*c, true);
  ReapRefused();
  std::lock_guard<rkThreadMutex> guard(m_EventLock);
  m_CloseRequests.clear();
  m_CloseRequested = false;
}

// Joins the threads of refused handshakes and frees their connections.
void NetworkNode::ReapRefused() {
  if (m_RefusedCount.load() == 0) return;
  std::vector<DataPtr> refused;
  {
    std::lock_guard<rkThreadMutex> guard(m_TableLock);
    for (int i = 0; i < m_ReceiveConnections.GetCapacity(); ++i) {
      DataSlot* slot = m_ReceiveConnections.GetSlot(i);
      if (!slot || !slot->data->refused) continue;
      refused.push_back(slot->data);
      m_ReceiveConnections.Delete(i);
      --m_RefusedCount;
    }
  }
  for (DataPtr& c : refused) CloseConnectionData(*c, true);
}

void NetworkNode::Poll() {
  ReapRefused();
  // Set under the event lock with the request; the lock is taken only when there is one.
  if (!m_CloseRequested.load()) return;
  std::vector<CloseRequest> requests;
  {
    std::lock_guard<rkThreadMutex> guard(m_EventLock);
    if (m_CloseRequests.empty()) return;
    requests.swap(m_CloseRequests);
    m_CloseRequested = false;
  }
  for (CloseRequest& request : requests) {
    DataPtr s, r;
    if (DetachConnection(request.id, request.record, s, r)) TearDown(s, r);
  }
}

bool NetworkNode::GetEvent(NetworkEvent& event) {
  Poll();
  int32_t record[2];
  {
    std::lock_guard<rkThreadMutex> guard(m_EventLock);
    if (m_EventQueue.ReadRecord(record) != int32_t(sizeof record)) return false;
  }
  event.type = record[0];
  event.connectionID = record[1];
  if (event.type == kEventConnectionLost) ForgetReadLoss(event.connectionID);
  // The close request of a loss is queued with its event: once the game reads the loss,
  // the id is free.
  if (event.type == kEventConnectionLost) Poll();
  return true;
}

// The game has read the loss of the id: an id kept for it is free now.
void NetworkNode::ForgetReadLoss(int32_t id) {
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  IdSlot* slot = m_ConnectionIDs.GetSlot(id);
  if (!slot) return;
  {
    std::lock_guard<rkThreadMutex> events(m_EventLock);
    slot->id->lossUnread = false;
  }
  if (slot->id->released) m_ConnectionIDs.Delete(id);
}

bool NetworkNode::IsConnected(int32_t id, bool needSendSide) {
  Poll();
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  return ReceiveSide(id) && (!needSendSide || SendSide(id));
}

bool NetworkNode::EnableBroadcast(int32_t id) {
  Poll();
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  if (!m_ConnectionIDs.GetSlot(id)) return false;
  bool ok = true;
  for (_ConnectionData* side : {SendSide(id), ReceiveSide(id)}) {
    if (!side || side->datagramMode) continue;
    int result = platform::SetBroadcast(side->socket, true);
    if (result == 0) side->datagramMode = true;
    else {
      ReportError(side, result);
      ok = false;
    }
  }
  return ok;
}

bool NetworkNode::GetConnectionInfo(int32_t id, NetworkConnectionInfo& info) {
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  IdSlot* slot = m_ConnectionIDs.GetSlot(id);
  if (!slot) return false;
  info.protocol = slot->id->protocol;
  info.address = platform::inet_ntoa(slot->id->address).c_str();
  info.port = slot->id->port;
  _ConnectionData* send = SendSide(id);
  _ConnectionData* receive = ReceiveSide(id);
  info.sendLocalPort = send ? platform::GetLocalPort(send->socket) : 0;
  info.sendRemotePort = send ? platform::GetRemotePort(send->socket) : 0;
  info.receiveLocalPort = receive ? platform::GetLocalPort(receive->socket) : 0;
  info.receiveRemotePort = receive ? platform::GetRemotePort(receive->socket) : 0;
  return true;
}

bool NetworkNode::IsPeerInProcessGroup(int32_t id) {
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  IdSlot* slot = m_ConnectionIDs.GetSlot(id);
  if (!slot || slot->id->protocol != kProtocolTcp) return false;
  for (_ConnectionData* side : {SendSide(id), ReceiveSide(id)})
    if (side && platform::IsLoopbackPeerInProcessGroup(platform::GetLocalPort(side->socket),
                                                       platform::GetRemotePort(side->socket)))
      return true;
  return false;
}

// --- opening connections -------------------------------------------------------------------

int32_t NetworkNode::StartClient(const NetworkTarget& target, uint16_t localPort) {
  bool broadcast = IsBroadcastAddress(target.address);
  if (broadcast && target.protocol != kProtocolUdp) return -1;
  bool udp = target.protocol == kProtocolUdp;
  SOCKET s = platform::CreateSocket(udp ? platform::kSocketUdp : platform::kSocketTcp);
  if (s == INVALID_SOCKET) {
    ReportError(nullptr, -1);
    return -1;
  }
  if (m_SocketReuse && platform::SetReuseAddress(s, true) != 0) ReportError(nullptr, -1);
  if (localPort != 0 && platform::bind(s, localPort) != 0) {
    ReportError(nullptr, -1);
    platform::closesocket(s);
    return -1;
  }
  SockAddrIn peer;
  peer.address = target.address;
  peer.port = platform::HostToNet16(target.port);
  if (!broadcast && platform::connect(s, peer, m_ConnectTimeout) != 0) {
    ReportError(nullptr, -1, &peer, udp ? kProtocolUdp : kProtocolTcp);
    platform::closesocket(s);
    return -1;
  }
  // Every frame piece is one write of its own; the last piece of a record must not wait
  // for the peer's delayed acknowledgement of the others.
  if (!udp) platform::SetNoDelay(s, true);
  // A broadcast connection takes datagrams from any host from its first one on, so its mode
  // is set before its threads start.
  bool datagrams = false;
  if (broadcast) {
    int result = platform::SetBroadcast(s, true);
    if (result == 0) datagrams = true;
    else ReportError(nullptr, result);
  }
  uint32_t protocol = udp ? kProtocolUdp : kProtocolTcp;
  DataPtr send = NewConnection(1, protocol, s, peer);
  send->datagramMode = datagrams;
  // The HELO goes out before the connection is registered: a peer that is gone already
  // leaves no id behind.
  if (!udp) {
    MakeHeloFrame(send->packetBuffer.data(), send->sequenceCounter, m_ListeningPort, !m_OneSocket);
    if (!SendFrame(*send, kHeloFrameSize)) {
      platform::closesocket(s);
      return -1;
    }
  }
  int32_t id;
  {
    std::lock_guard<rkThreadMutex> guard(m_TableLock);
    try {
      send->slot = m_SendConnections.Add();
      m_SendConnections.GetSlot(send->slot)->data = send;
      id = RegisterSide(send, 1, protocol, target.address, target.port);
    } catch (const ErrorMsg&) {
      if (send->slot >= 0) m_SendConnections.Delete(send->slot);
      platform::closesocket(s);
      return -1;
    }
    StartThread(send);
    if (m_OneSocket) {
      DataPtr receive = NewConnection(2, protocol, s, peer);
      receive->datagramMode = datagrams;
      try {
        receive->slot = m_ReceiveConnections.Add();
        m_ReceiveConnections.GetSlot(receive->slot)->data = receive;
        AttachSide(receive, send->idRecord, id);
        StartThread(receive);
      } catch (const ErrorMsg&) {
        // No receive slot to be had: the connection stays send-only.
      }
    }
  }
  return id;
}

int32_t NetworkNode::StartClientByName(const NetworkTargetByName& target, uint16_t localPort) {
  NetworkTarget resolved;
  resolved.protocol = target.protocol;
  resolved.port = target.port;
  resolved.address = platform::inet_addr(target.host.CStr());
  if (resolved.address == platform::INADDR_NONE_VALUE && !platform::ResolveHostName(target.host.CStr(), &resolved.address))
    resolved.address = platform::INADDR_NONE_VALUE;
  return StartClient(resolved, localPort);
}

// --- accepting -----------------------------------------------------------------------------

void NetworkNode::AcceptThread() {
  while (!m_StopAccepting) {
    SockAddrIn peer;
    SOCKET s = platform::accept(m_ListeningSocket, &peer, kPollSliceMs);
    if (s == INVALID_SOCKET) {
      int code = platform::WSAGetLastError();
      if (m_StopAccepting) break;
      if (code == platform::WSAETIMEDOUT || code == platform::WSAEWOULDBLOCK || code == platform::WSAEINTR ||
          code == platform::WSAECONNABORTED)
        continue;
      ReportError(nullptr, -1);
      // Out of sockets or buffers: a flood of peers must not end accepting for good.
      if (code == platform::WSAEMFILE || code == platform::WSAENOBUFS) {
        platform::Sleep(100);
        continue;
      }
      break;
    }
    // Each handshake has a thread of its own; a flood of peers that never finish theirs
    // must not run the process out of threads.
    if (m_PendingHandshakes >= kMaxPendingHandshakes) {
      platform::closesocket(s);
      continue;
    }
    if (m_SocketReuse && platform::SetReuseAddress(s, true) != 0) ReportError(nullptr, -1);
    platform::SetNoDelay(s, true);
    // The HELO is read by the connection's own thread, outside every lock and with a time
    // limit, so a silent peer stalls nobody.
    std::lock_guard<rkThreadMutex> guard(m_TableLock);
    DataPtr receive = NewConnection(2, kProtocolTcp, s, peer);
    receive->handshakePending = true;
    try {
      receive->slot = m_ReceiveConnections.Add();
      m_ReceiveConnections.GetSlot(receive->slot)->data = receive;
    } catch (const ErrorMsg&) {
      platform::closesocket(s);
      continue;
    }
    ++m_PendingHandshakes;
    if (!StartThread(receive)) {
      --m_PendingHandshakes;
      m_ReceiveConnections.Delete(receive->slot);
      platform::closesocket(s);
    }
  }
  m_AcceptThreadRunning = false;
}

bool NetworkNode::AcceptHelo(_ConnectionData& connection) {
  uint8_t* frame = connection.packetBuffer.data();
  int32_t held = 0;
  int64_t deadline = NowMs() + m_HandshakeTimeout;
  while (held < kHeloFrameSize) {
    if (connection.closing) return false;
    int64_t left = deadline - NowMs();
    if (left <= 0) {
      platform::WSASetLastError(platform::WSAETIMEDOUT);
      ReportError(&connection, -1);
      return false;
    }
    int ready = platform::WaitSocket(connection.socket, false, int(std::min<int64_t>(left, kPollSliceMs)));
    if (ready == 0) continue;
    int r = ready < 0 ? -1 : platform::recv(connection.socket, frame + held, kHeloFrameSize - held);
    if (r < 0 && platform::WSAGetLastError() == platform::WSAEWOULDBLOCK) continue;
    if (r < 0) {
      if (!connection.closing) ReportError(&connection, -1);
      return false;
    }
    if (r == 0) {
      Warning("Invalid authentication packet received");
      return false;
    }
    held += r;
  }
  HeloInfo helo;
  HeloResult result = CheckHeloFrame(frame, &helo);
  if (result == HeloResult::kInvalid) {
    Warning("Invalid authentication packet received");
    return false;
  }
  if (result == HeloResult::kUnknownVersion) {
    Warning("Unknown protocol version: %X", helo.version);
    return false;
  }
  return true;
}

// Registers an accepted connection once its HELO has passed. A connect-back request is not
// followed: the server never opens a connection to a port its peer chose; such a peer is
// answered over the socket it opened, like every other.
void NetworkNode::FinishAcceptance(DataPtr& receive, uint16_t announcedPort, uint8_t) {
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  DataSlot* own = m_ReceiveConnections.GetSlot(receive->slot);
  if (receive->closing || !own || own->data != receive) return;
  int32_t id;
  try {
    id = RegisterSide(receive, 2, kProtocolTcp, receive->peer.address, announcedPort);
  } catch (const ErrorMsg&) {
    return;
  }
  receive->handshakePending = false;
  PostEvent(kEventReceiveStarted, id);
  if (!m_OneSocket) return;
  DataPtr send = NewConnection(1, kProtocolTcp, receive->socket, receive->peer);
  try {
    send->slot = m_SendConnections.Add();
    m_SendConnections.GetSlot(send->slot)->data = send;
  } catch (const ErrorMsg&) {
    return;
  }
  AttachSide(send, receive->idRecord, id);
  if (!StartThread(send)) {
    receive->idRecord->sendSlot = -1;
    m_SendConnections.Delete(send->slot);
  }
}

uint32_t NetworkNode::ConnectionThread(DataPtr connection) {
  if (connection->direction == 1) {
    SendLoop(*connection);
  } else {
    if (connection->handshakePending) {
      bool accepted = AcceptHelo(*connection);
      --m_PendingHandshakes;
      if (!accepted) {
        // A rejected socket stays in its slot, marked refused, unless a closing node has taken
        // it already; the node joins this thread, closes the socket and frees the connection,
        // so none outlives the node's shutdown.
        bool own = false;
        {
          std::lock_guard<rkThreadMutex> guard(m_TableLock);
          DataSlot* slot = m_ReceiveConnections.GetSlot(connection->slot);
          if (slot && slot->data == connection && !connection->closing) {
            connection->refused = true;
            ++m_RefusedCount;
            own = true;
          }
        }
        if (own) platform::shutdown(connection->socket, platform::SD_BOTH);
        connection->threadRunning = false;
        return 0;
      }
      HeloInfo helo;
      CheckHeloFrame(connection->packetBuffer.data(), &helo);
      FinishAcceptance(connection, helo.listenPort, helo.connectBack);
      if (connection->handshakePending) {
        connection->threadRunning = false;
        return 0;
      }
    }
    ReceiveLoop(*connection);
  }
  connection->threadRunning = false;
  return 0;
}

// --- sending -------------------------------------------------------------------------------

bool NetworkNode::SendFrame(_ConnectionData& connection, int32_t bytes) {
  platform::SendSlice slice;
  slice.data = connection.packetBuffer.data();
  slice.length = bytes;
  return WriteSlices(connection, &slice, 1, [](int64_t) {}, [bytes](int64_t) { return int64_t(bytes); });
}

// Writes the slices in their order, in as few calls as the socket takes: each call is tried
// at once, and only a socket that takes nothing now is waited for. progress gets the bytes
// written so far after every call that took some. In datagram mode there is one slice, sent
// as one datagram to the peer address.
template <class F, class E>
bool NetworkNode::WriteSlices(_ConnectionData& connection, platform::SendSlice* slices, int32_t count, F&& progress,
                              E&& frameEnd) {
  int32_t index = 0;
  int64_t total = 0;
  int64_t lastProgress = NowMs();
  const bool paced = connection.rateLimit > 0 && !connection.datagramMode;
  while (index < count && !connection.closing && !connection.Failed()) {
    // Under an upload limit a call takes the rest of the current frame only, so that the
    // pause after it keeps the connection to its bytes per second frame by frame, however
    // many frames were gathered.
    int32_t callCount = count - index, cut = -1, cutLength = 0;
    if (paced) {
      int64_t allowed = frameEnd(total) - total;
      int32_t k = index;
      while (k < count - 1 && allowed > slices[k].length) allowed -= slices[k++].length;
      callCount = k - index + 1;
      if (allowed > 0 && allowed < slices[k].length) {
        cut = k;
        cutLength = slices[k].length;
        slices[k].length = int32_t(allowed);
      }
    }
    int result = connection.datagramMode
                     ? platform::sendto(connection.socket, slices[index].data, slices[index].length, connection.peer)
                     : platform::sendv(connection.socket, slices + index, callCount);
    if (cut >= 0) slices[cut].length = cutLength;
    if (result >= 0 && connection.protocol == kProtocolUdp) {
      ++m_DatagramsSent;
      m_DatagramBytesSent += uint64_t(result);
    }
    if (result < 0 && platform::WSAGetLastError() == platform::WSAEWOULDBLOCK) {
      connection.threadAwake.store(false, std::memory_order_relaxed);
      int ready = platform::WaitSocket(connection.socket, true, kPollSliceMs);
      connection.threadAwake.store(true, std::memory_order_relaxed);
      if (ready > 0) continue;
      if (ready == 0) {
        // A peer that takes nothing for the send time-out is gone as far as we are
        // concerned: nobody waits on it any longer.
        if (NowMs() - lastProgress < m_SendTimeout) continue;
        platform::WSASetLastError(platform::WSAETIMEDOUT);
      }
      result = -1;
    }
    if (result < 0) {
      if (connection.closing) return false;
      int code = platform::WSAGetLastError();
      // On UDP the socket reports on a later send that an earlier datagram met a closed
      // port: nothing is wrong with this connection, and the datagram goes again.
      if (connection.protocol == kProtocolUdp &&
          (code == platform::WSAECONNRESET || code == platform::WSAECONNREFUSED) &&
          NowMs() - lastProgress < m_SendTimeout) {
        platform::Sleep(50);
        continue;
      }
      ReportSocketFault(connection, code);
      return false;
    }
    total += result;
    lastProgress = NowMs();
    for (int32_t left = result; left > 0 && index < count;) {
      platform::SendSlice& slice = slices[index];
      if (left >= slice.length) {
        left -= slice.length;
        ++index;
      } else {
        slice.data = static_cast<const uint8_t*>(slice.data) + left;
        slice.length -= left;
        left = 0;
      }
    }
    // An empty datagram is sent all the same.
    if (connection.datagramMode && result == 0) ++index;
    progress(total);
    if (connection.rateLimit > 0) {
      uint32_t pause = uint32_t(double(result) * 1000.0 / connection.rateLimit);
      if (pause > 0) {
        if (m_RatePause) m_RatePause(pause);
        else platform::Sleep(pause);
      }
    }
  }
  return index >= count;
}

void NetworkNode::SendLoop(_ConnectionData& connection) {
  while (!connection.closing && !connection.Failed()) {
    if (connection.queue.GetNextRecordLength() == 0) {
      if (connection.disconnectRequested) {
        uint8_t* buffer = connection.packetBuffer.data();
        std::memset(buffer, 0, kNetworkHeaderSize);
        MakeFifoHeader(buffer, kFrameDisconnect, connection.sequenceCounter, 0);
        SendFrame(connection, kNetworkHeaderSize);
        break;
      }
      connection.threadWaiting = true;
      if (connection.queue.GetNextRecordLength() == 0 && !connection.disconnectRequested) connection.event.Wait(kEventWaitMs, &connection.userAwake, &connection.threadAwake);
      connection.threadWaiting = false;
      continue;
    }
    if (connection.protocol == kProtocolTcp && !connection.datagramMode) SendQueuedStream(connection);
    else SendNextRecord(connection);
  }
  NotifyUser(connection);
}

// Every record queued on a TCP connection, each as one data frame, in one gathered write.
// The records leave the queue as soon as their frames are out; after a failure the records
// of the write are taken from the queue all the same.
//
// While a game thread waits for room, the payloads are copied into the staging buffer too
// (as many records as it holds), so that the records leave the queue and the waiter is woken
// before the write rather than after it: its wake-up and its next records then overlap the
// write, and the thread finds them queued when the write returns instead of sleeping until
// they come.
void NetworkNode::SendQueuedStream(_ConnectionData& connection) {
  NetworkFifo& queue = connection.queue;
  uint8_t* staging = connection.staging.data();
  platform::SendSlice* slices = connection.slices.data();
  _ConnectionData::RecordEnd* ends = connection.recordEnds.data();
  int32_t staged = 0, sliceCount = 0, records = 0;
  int64_t wire = 0;
  auto add = [&](const uint8_t* data, int32_t n) {
    if (sliceCount > 0) {
      platform::SendSlice& last = slices[sliceCount - 1];
      if (static_cast<const uint8_t*>(last.data) + last.length == data) {
        last.length += n;
        return;
      }
    }
    slices[sliceCount].data = data;
    slices[sliceCount].length = n;
    ++sliceCount;
  };
  bool releaseFirst = connection.userWaiting.load(std::memory_order_acquire);
  NetworkFifo::RecordView view;
  int32_t position = queue.GetReadPosition();
  while (records < kBatchRecords && queue.ViewRecord(position, view)) {
    bool copy = view.length <= kCopyLimit;
    if (releaseFirst && !copy) {
      if (staged + kNetworkHeaderSize + view.length <= kStagingBytes) copy = true;
      else if (records > 0) break;
      else releaseFirst = false;  // larger than the staging buffer: it goes out of the queue
    }
    const int32_t stage = kNetworkHeaderSize + (copy ? view.length : 0);
    if (staged + stage > kStagingBytes || sliceCount + 3 > kBatchSlices) break;
    uint8_t* frame = staging + staged;
    std::memset(frame, 0, kNetworkHeaderSize);
    MakeFifoHeader(frame, kFrameData, connection.sequenceCounter, view.length);
    if (copy) {
      uint8_t* payload = frame + kNetworkHeaderSize;
      for (int32_t i = 0; i < view.pieceCount; ++i) {
        std::memcpy(payload, view.pieces[i], size_t(view.pieceLengths[i]));
        payload += view.pieceLengths[i];
      }
      add(frame, stage);
    } else {
      add(frame, kNetworkHeaderSize);
      for (int32_t i = 0; i < view.pieceCount; ++i) add(view.pieces[i], view.pieceLengths[i]);
    }
    staged += stage;
    wire += kNetworkHeaderSize + view.length;
    ends[records].wireEnd = wire;
    ends[records].next = view.next;
    ++records;
    position = view.next;
  }
  if (records == 0) return;
  int32_t done = 0;
  if (releaseFirst) {
    queue.RemoveUpTo(ends[records - 1].next);
    done = records;
    NotifyRoom(connection);
  }
  WriteSlices(
      connection, slices, sliceCount,
      [&](int64_t written) {
        int32_t k = done;
        while (k < records && ends[k].wireEnd <= written) ++k;
        if (k == done) return;
        queue.RemoveUpTo(ends[k - 1].next);
        done = k;
        NotifyRoom(connection);
      },
      [&](int64_t written) {
        int32_t k = 0;
        while (k < records - 1 && ends[k].wireEnd <= written) ++k;
        return ends[k].wireEnd;
      });
  if (done < records) {
    queue.RemoveUpTo(ends[records - 1].next);
    NotifyRoom(connection);
  }
}

// The next record as frame pieces of at most the packet size, each its own write (its own
// datagram on UDP). After a connection error the record's remaining pieces are taken from
// the queue but no longer sent.
void NetworkNode::SendNextRecord(_ConnectionData& connection) {
  uint8_t* buffer = connection.packetBuffer.data();
  const int32_t P = connection.packetBufferSize;
  int32_t n = connection.queue.GetNextRecordLength();
  if (n == 0) return;
  std::memset(buffer, 0, kNetworkHeaderSize);
  MakeFifoHeader(buffer, kFrameData, connection.sequenceCounter, n);
  if (n + kNetworkHeaderSize <= P) {
    connection.queue.ReadRecord(buffer + kNetworkHeaderSize);
    NotifyRoom(connection);
    SendFrame(connection, n + kNetworkHeaderSize);
    return;
  }
  connection.queue.ReadPartial(buffer + kNetworkHeaderSize, P - kNetworkHeaderSize, false);
  SendFrame(connection, P);
  int32_t remaining = n - (P - kNetworkHeaderSize);
  while (remaining > 0) {
    int32_t piece = std::min(remaining, P);
    connection.queue.ReadPartial(buffer, piece, piece == remaining);
    remaining -= piece;
    if (!connection.Failed() && !connection.closing) SendFrame(connection, piece);
  }
  NotifyRoom(connection);
}

// Wakes a game thread waiting on the connection. The fence orders the queue change before
// the look at the flag, as the waiter orders its flag before its look at the queue.
void NetworkNode::NotifyUser(_ConnectionData& connection) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (connection.userWaiting.load(std::memory_order_relaxed) && connection.userWaiting.exchange(false)) connection.userEvent.Set();
}

// The send thread has taken records out: a game thread waiting for send room is woken once
// the room it asked for is free.
void NetworkNode::NotifyRoom(_ConnectionData& connection) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (connection.userWaiting.load(std::memory_order_acquire) &&
      connection.queue.GetUsedBytes() <= connection.usedLimit.load(std::memory_order_relaxed) && connection.userWaiting.exchange(false))
    connection.userEvent.Set();
}

// --- receiving -----------------------------------------------------------------------------

// Receives up to bytes bytes: the count, 0 when the connection has ended (the peer closed,
// or the node is closing) or -1 after a failure that ended it.
int NetworkNode::ReceiveSome(_ConnectionData& connection, uint8_t* buffer, int32_t bytes, SockAddrIn* from) {
  bool udp = connection.protocol == kProtocolUdp;
  if (bytes <= 0) {
    Warning("Internal Error: maxToReceive = %i", bytes);
    return -1;
  }
  bool watched = false;
  for (;;) {
    if (connection.closing) return 0;
    // The socket is read at once; only one that has nothing now is waited for, and a game
    // thread waiting for records is woken before (once for all that came in together). A
    // stream read that came back short took all there was: the socket is waited for before
    // the next read rather than read once more for nothing. A busy stream is first read again
    // for a short while, once a call, where the process has processors to spare for it: its
    // next bytes come sooner than a sleep in the wait would end.
    int r;
    if (!udp && connection.drained) {
      r = -1;
      platform::WSASetLastError(platform::WSAEWOULDBLOCK);
    } else {
      r = udp ? platform::recvfrom(connection.socket, buffer, bytes, from) : platform::recv(connection.socket, buffer, bytes);
    }
    if (r < 0 && platform::WSAGetLastError() == platform::WSAEWOULDBLOCK) {
      NotifyUser(connection);
      if (!udp && !watched && connection.streamBusy) {
        watched = true;
        WatchWhile(
            [&] {
              r = platform::recv(connection.socket, buffer, bytes);
              return r >= 0 || platform::WSAGetLastError() != platform::WSAEWOULDBLOCK || connection.closing;
            },
            [] { return true; }, SocketWatchMicroseconds());
      }
      if (r < 0 && platform::WSAGetLastError() == platform::WSAEWOULDBLOCK) {
        const auto start = std::chrono::steady_clock::now();
        connection.threadAwake.store(false, std::memory_order_relaxed);
        int ready = platform::WaitSocket(connection.socket, false, kPollSliceMs);
        connection.threadAwake.store(true, std::memory_order_relaxed);
        connection.streamBusy = ready > 0 && std::chrono::steady_clock::now() - start < std::chrono::microseconds(kBusyGapMicroseconds);
        if (ready > 0) connection.drained = false;
        if (ready >= 0) continue;
      }
    }
    if (r < 0) {
      int code = platform::WSAGetLastError();
      if (code == platform::WSAEWOULDBLOCK) continue;
      if (connection.closing) return 0;
      // An earlier datagram met a closed port: nothing is wrong with this connection.
      if (udp && (code == platform::WSAECONNRESET || code == platform::WSAECONNREFUSED)) {
        platform::Sleep(50);
        continue;
      }
      if (ReportSocketFault(connection, code)) return -1;
      platform::Sleep(10);
      continue;
    }
    if (r == 0) {
      if (connection.closing) return 0;
      if (udp) continue;  // an empty datagram carries nothing
      PostConnectionLost(connection);
      _InvalidateConnection(connection);
      return 0;
    }
    connection.drained = r < bytes;
    return r;
  }
}

// Waits until the receive queue takes the bytes; the game's reads wake the thread once it has
// the room of UsedLimitFor, and every timed wake looks again whether the bytes fit.
bool NetworkNode::WaitForRoom(_ConnectionData& connection, int32_t bytes) {
  NetworkFifo& queue = connection.queue;
  for (;;) {
    if (queue.GetFreeBytes() >= bytes) return true;
    if (connection.closing) return false;
    NotifyUser(connection);
    connection.usedLimit.store(UsedLimitFor(queue, bytes), std::memory_order_relaxed);
    connection.threadWaiting = true;
    if (queue.GetFreeBytes() >= bytes) {
      connection.threadWaiting = false;
      return true;
    }
    connection.streamBusy = true;
    connection.event.Wait(kEventWaitMs, &connection.userAwake, &connection.threadAwake);
    connection.threadWaiting = false;
  }
}

bool NetworkNode::AppendReceived(_ConnectionData& connection, const uint8_t* bytes, int32_t count, bool commit, const uint32_t* senderAddress) {
  if (count > 0) {
    if (m_TrafficLogMode & 1) LogTraffic(connection.connectionID, true, bytes, count);
    m_BytesReceived += uint64_t(count);
  }
  if (senderAddress) {
    if (!WaitForRoom(connection, 4)) return false;
    connection.queue.WritePartial(senderAddress, 4, false);
  }
  if (!WaitForRoom(connection, count)) return false;
  connection.queue.WritePartial(bytes, count, commit);
  return true;
}

void NetworkNode::ReceiveLoop(_ConnectionData& connection) {
  if (connection.protocol == kProtocolUdp) ReceiveLoopUdp(connection);
  else ReceiveLoopTcp(connection);
  connection.queue.DiscardPending();
  NotifyUser(connection);
}

// One frame after the other from the stream. A header that fails its check, an unknown
// type or a length the receive queue cannot hold ends the connection: the stream cannot be
// trusted from there on.
void NetworkNode::ReceiveLoopTcp(_ConnectionData& connection) {
  uint8_t* buffer = connection.packetBuffer.data();
  const int32_t P = connection.packetBufferSize;
  const int32_t maxLength = connection.queue.GetCapacity() - 12;
  const uint32_t address = connection.peer.address;
  int32_t start = 0, held = 0;
  auto fill = [&](int32_t need) {
    while (held - start < need) {
      if (start > 0) {
        std::memmove(buffer, buffer + start, size_t(held - start));
        held -= start;
        start = 0;
      }
      int r = ReceiveSome(connection, buffer + held, P - held, nullptr);
      if (r <= 0) return false;
      held += r;
    }
    return true;
  };
  while (!connection.closing) {
    if (!fill(kNetworkHeaderSize)) return;
    ParsedFifoHeader header = ParseFifoHeader(buffer + start);
    if (!header.checkValid || (header.type == kFrameData && (header.length < 0 || header.length > maxLength))) {
      Warning("Invalid data received: Header type: %i, conID:%i", header.type, connection.connectionID.load());
      DropConnection(connection);
      return;
    }
    switch (header.type) {
      case kFrameHelo:
        Warning("Misplaced authentication received");
        if (!fill(kHeloFrameSize)) return;
        start += kHeloFrameSize;
        break;
      case kFrameData: {
        start += kNetworkHeaderSize;
        int32_t remaining = header.length;
        if (remaining == 0) break;
        if (!AppendReceived(connection, nullptr, 0, false, &address)) return;
        while (remaining > 0) {
          if (held == start) {
            start = held = 0;
            int r = ReceiveSome(connection, buffer, P, nullptr);
            if (r <= 0) return;
            held = r;
          }
          int32_t take = std::min(remaining, held - start);
          if (!AppendReceived(connection, buffer + start, take, take == remaining, nullptr)) return;
          start += take;
          remaining -= take;
        }
        break;
      }
      case kFrameDisconnect:
        if (connection.datagramMode) {
          start += kNetworkHeaderSize;
          break;
        }
        DropConnection(connection);
        return;
      case kFrameIgnored:
        start += kNetworkHeaderSize;
        break;
      default:
        Warning("Unknown data type in header: %i", header.type);
        DropConnection(connection);
        return;
    }
  }
}

// One datagram at a time: a frame's first datagram holds its header, the following ones
// the rest of the record. On a broadcast connection any host may send, so a bad datagram is
// dropped alone; on a connected one it ends the connection.
void NetworkNode::ReceiveLoopUdp(_ConnectionData& connection) {
  uint8_t* buffer = connection.packetBuffer.data();
  const int32_t maxLength = connection.queue.GetCapacity() - 12;
  int32_t remaining = 0;
  uint32_t pendingSender = 0;
  while (!connection.closing) {
    SockAddrIn from;
    int r = ReceiveSome(connection, buffer, kMaxDatagram, &from);
    if (r <= 0) return;
    ++m_DatagramsReceived;
    m_DatagramBytesReceived += uint64_t(r);
    if (remaining > 0) {
      if (r <= remaining && (!connection.datagramMode || from.address == pendingSender)) {
        if (!AppendReceived(connection, buffer, r, r == remaining, nullptr)) return;
        remaining -= r;
        continue;
      }
      // The rest of the record was lost: this datagram begins the next frame.
      connection.queue.DiscardPending();
      remaining = 0;
    }
    ParsedFifoHeader header;
    if (r >= kNetworkHeaderSize) header = ParseFifoHeader(buffer);
    bool badType = header.checkValid && (header.type < kFrameHelo || header.type > kFrameIgnored);
    if (!header.checkValid || badType || (header.type == kFrameData && (header.length < 0 || header.length > maxLength))) {
      if (badType) Warning("Unknown data type in header: %i", header.type);
      else Warning("Invalid data received: Header type: %i, conID:%i", header.type, connection.connectionID.load());
      if (connection.datagramMode) continue;
      DropConnection(connection);
      return;
    }
    if (header.type == kFrameHelo) {
      Warning("Misplaced authentication received");
      continue;
    }
    if (header.type == kFrameDisconnect) {
      if (connection.datagramMode) continue;
      DropConnection(connection);
      return;
    }
    if (header.type != kFrameData || header.length == 0) continue;
    int32_t piece = r - kNetworkHeaderSize;
    if (piece > header.length) {
      Warning("Internal problem: numBytesToStillReceive < 0");
      piece = header.length;
    }
    if (!AppendReceived(connection, nullptr, 0, false, &from.address)) return;
    if (!AppendReceived(connection, buffer + kNetworkHeaderSize, piece, piece == header.length, nullptr)) return;
    remaining = header.length - piece;
    pendingSender = from.address;
  }
}

// --- send queues (game thread) ---------------------------------------------------------------

template <class F>
bool NetworkNode::ForEachSelected(int32_t selector, F&& function) {
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  if (selector >= 0) {
    _ConnectionData* side = SendSide(selector);
    if (!side) return false;
    function(*side, selector);
    return true;
  }
  int32_t except = selector == kAllConnections ? -1 : int32_t(uint32_t(selector) & 0x7FFFFFFFu);
  for (int i = 0; i < m_ConnectionIDs.GetCapacity(); ++i) {
    if (i == except) continue;
    if (_ConnectionData* side = SendSide(i)) function(*side, i);
  }
  return true;
}

bool NetworkNode::HasRoom(int32_t selector, int32_t bytes) {
  Poll();
  bool room = true;
  bool found = ForEachSelected(selector, [&](_ConnectionData& c, int32_t) {
    if (c.queue.GetFreeBytes() < bytes) room = false;
  });
  return found && room;
}

bool NetworkNode::WritePartial(int32_t selector, const void* data, int32_t bytes) {
  Poll();
  // One hold of the table lock for the room test and the writes, so that every selected
  // queue gets the bytes or none does.
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  if (selector >= 0) {
    _ConnectionData* side = SendSide(selector);
    return side && side->queue.WritePartial(data, bytes, false);
  }
  bool room = true;
  ForEachSelected(selector, [&](_ConnectionData& c, int32_t) {
    if (c.queue.GetFreeBytes() < bytes) room = false;
  });
  if (!room) return false;
  ForEachSelected(selector, [&](_ConnectionData& c, int32_t) { c.queue.WritePartial(data, bytes, false); });
  return true;
}

bool NetworkNode::SetPendingHeader(int32_t selector, const void* header12) {
  bool ok = true;
  bool found = ForEachSelected(selector, [&](_ConnectionData& c, int32_t) {
    if (!c.queue.SetPendingHeader(header12)) ok = false;
  });
  return found && ok;
}

bool NetworkNode::GetPendingHeader(int32_t id, void* header12) {
  if (id < 0) return false;
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  _ConnectionData* side = SendSide(id);
  return side && side->queue.GetPendingHeader(header12);
}

bool NetworkNode::CommitRecord(int32_t selector) {
  return ForEachSelected(selector, [&](_ConnectionData& c, int32_t id) {
    int32_t pending = c.queue.GetPendingLength();
    if (pending <= 0) return;
    if (m_TrafficLogMode & 2) {
      std::vector<uint8_t> bytes(static_cast<size_t>(pending));
      c.queue.PeekPending(bytes.data());
      LogTraffic(id, false, bytes.data(), pending);
    }
    m_BytesSent += uint64_t(pending);
    c.queue.CommitPending();
    if (c.threadWaiting.exchange(false)) c.event.Set();
  });
}

bool NetworkNode::HasPendingSendData(int32_t selector) {
  bool pending = false;
  ForEachSelected(selector, [&](_ConnectionData& c, int32_t) {
    if (c.queue.GetNextRecordLength() > 0) pending = true;
  });
  return pending;
}

// --- receive queues (game thread) -----------------------------------------------------------

int32_t NetworkNode::GetNumBytesWaiting(int32_t id, uint32_t* senderAddress) {
  Poll();
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  _ConnectionData* side = ReceiveSide(id);
  if (!side) return -1;
  NetworkFifo& queue = side->queue;
  int32_t n = queue.GetNextRecordLength();
  if (n == 0) return 0;
  if (n < 4) Error("Internal error GetNumBytesWaiting < sizeof(NetworkFifoHeader)");
  if (senderAddress) {
    int32_t offset = queue.GetReadOffset();
    queue.SeekInRecord(0);
    queue.ReadPartial(senderAddress, 4, false);
    if (offset > 4) queue.SeekInRecord(offset);
  }
  return n - 4;
}

int32_t NetworkNode::ReadRecord(int32_t id, void* buffer) {
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  _ConnectionData* side = ReceiveSide(id);
  if (!side) return -1;
  NetworkFifo& queue = side->queue;
  int32_t n = queue.GetNextRecordLength();
  int32_t result = 0;
  if (n > 0 && n < 4) {
    Warning("Internal error: bytesWaiting < sizeof(NetworkFifoHeader)");
    queue.ReadRecord(nullptr);
  } else if (n > 0) {
    int32_t offset = queue.GetReadOffset();
    if (offset >= 1 && offset <= 3) Warning("Internal error: readAlready != 0");
    if (buffer) {
      queue.SeekInRecord(4);
      queue.ReadPartial(buffer, n - 4, true);
    } else {
      queue.ReadRecord(nullptr);
    }
    result = n - 4;
  }
  // The fence orders the removal before the look at the flag, as the receive thread raises
  // its flag before its last look at the free room.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (side->threadWaiting.load(std::memory_order_acquire) &&
      side->queue.GetUsedBytes() <= side->usedLimit.load(std::memory_order_relaxed) && side->threadWaiting.exchange(false))
    side->event.Set();
  return result;
}

int32_t NetworkNode::ReadPartial(int32_t id, void* buffer, int32_t bytes) {
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  _ConnectionData* side = ReceiveSide(id);
  if (!side) return -1;
  if (side->queue.GetReadOffset() == 0) side->queue.SeekInRecord(4);
  return side->queue.ReadPartial(buffer, bytes, false);
}

void NetworkNode::ResetReadPosition(int32_t id) {
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  if (_ConnectionData* side = ReceiveSide(id)) side->queue.SeekInRecord(4);
}

// --- waiting (game thread) -------------------------------------------------------------------

NetworkNode::DataPtr NetworkNode::SideOf(int32_t id, int32_t direction) {
  std::lock_guard<rkThreadMutex> guard(m_TableLock);
  IdSlot* slot = m_ConnectionIDs.GetSlot(id);
  if (!slot) return nullptr;
  int32_t side = direction == 1 ? slot->id->sendSlot : slot->id->receiveSlot;
  if (side < 0) return nullptr;
  DataSlot* data = (direction == 1 ? m_SendConnections : m_ReceiveConnections).GetSlot(side);
  return data ? data->data : nullptr;
}

// The flag is raised before the last look, so that the connection's thread, which changes
// the queue before it looks at the flag, either is seen or signals.
template <class F>
bool NetworkNode::WaitUntil(const DataPtr& side, int32_t timeoutMs, F&& ready) {
  if (!side) return false;
  const int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    if (ready(*side)) return true;
    if (side->closing || side->Failed()) return false;
    int64_t wait = kEventWaitMs;
    if (timeoutMs >= 0) {
      int64_t left = deadline - NowMs();
      if (left <= 0) return false;
      wait = std::min(wait, left);
    }
    side->userWaiting = true;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!ready(*side)) side->userEvent.Wait(uint32_t(wait), &side->threadAwake, &side->userAwake);
    side->userWaiting = false;
  }
}

bool NetworkNode::WaitForRecord(int32_t id, int32_t timeoutMs) {
  return WaitUntil(SideOf(id, 2), timeoutMs, [](_ConnectionData& c) { return c.queue.GetNextRecordLength() > 0; });
}

// The send thread wakes the waiter once the room of UsedLimitFor is free, so that a queue
// the socket drains a record at a time does not wake it for each; it returns as soon as it
// sees the bytes fit.
bool NetworkNode::WaitForSendRoom(int32_t id, int32_t bytes, int32_t timeoutMs) {
  DataPtr side = SideOf(id, 1);
  if (side) side->usedLimit.store(UsedLimitFor(side->queue, bytes), std::memory_order_relaxed);
  return WaitUntil(side, timeoutMs, [bytes](_ConnectionData& c) { return c.queue.GetFreeBytes() >= bytes; });
}
