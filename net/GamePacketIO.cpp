/*
 * Moves game messages as records made of a 12-byte header and a number of equal-sized units. A
 * sender calls BeginPacket for a unit, then WriteData; units that match the open packet stack up
 * until FlushPacket writes the final header and commits the record. ReceivePackets opens one
 * record at a time, checks it, defers or dispatches it, and ends it with FinishPacket. In both
 * directions a header of kind 0 means that no packet is open. During a replay the same reading
 * methods take their bytes from the deferral queue in place of the link.
 */
#include "net/GamePacketIO.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/Log.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/Timing.h"

bool GamePacketIO::s_WriteInvalidPacket = true;

namespace {

// Waits of 10 ms for room in a send queue before the peer counts as gone.
constexpr int32_t kClientSendWaits = 30000;
// 6000 waits of 10 ms come to about 60 seconds, against about 300 seconds for a client.
constexpr int32_t kServerSendWaits = 6000;

// The kinds dispatched at once while a client joins (states 5 to 9); the rest waits.
bool IsJoinKind(uint16_t kind) {
  switch (kind) {
    case NetMsg::Traits<NetMsg::SetMainChar>::kKind:
    case NetMsg::Traits<NetMsg::ObjectChecksums>::kKind:
    case NetMsg::Traits<NetMsg::ObjectChecksumsFinished>::kKind:
    case NetMsg::Traits<NetMsg::LevelInitSync>::kKind:
    case NetMsg::Traits<NetMsg::ObjNotExisting>::kKind:
    case NetMsg::Traits<NetMsg::GameBasics>::kKind:
    case NetMsg::Traits<NetMsg::DisconnectRequest>::kKind:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The reporter pointer aims into this object until SetReporter names another, so Reporter() has a
// target from construction on.
GamePacketIO::GamePacketIO() : m_Reporter(&m_OwnReporter) { m_OwnReporter.SetClassName("GameNetworkNode"); }

void GamePacketIO::SetConnections(int32_t tcp, int32_t udp) {
  m_TcpConnection = tcp;
  m_UdpConnection = udp;
  m_SendConnection = m_ReceiveConnection = tcp;
  m_SendChannel = m_ReceiveChannel = 0;
}

void GamePacketIO::SetStackLimit(int32_t sendBuffer, double ratio) {
  m_StackLimit = static_cast<int32_t>(std::lround(static_cast<double>(sendBuffer) * ratio));
}

// ---------------------------------------------------------------- sending

bool GamePacketIO::BeginPacket(int32_t unitSize, int32_t channel, uint16_t kind) {
  // Room is asked for on the connection selected so far, before SelectSendChannel may change it.
  // Sizes 0 and -1 skip the question.
  bool room = true;
  if (unitSize >= 1) room = HasSendRoom(unitSize);
  GamePacketHeader& h = m_CurrentSendPacketHeader;
  // Variable-size units (-1) never stack, so each gets a record of its own. With the limit at
  // 32768 and room in the queue, 327 units of 100 bytes (32700) share a record; the 328th would
  // make 32800 and starts a new one.
  if (kind == h.kind && unitSize >= 0 && unitSize == h.bytesPerUnit && channel == m_SendChannel &&
      (static_cast<int64_t>(h.count) + 1) * unitSize <= m_StackLimit && room) {
    ++h.count;
    m_PartialSend = 0;
    return true;
  }
  // The open record has to be committed before the channel changes, because FlushPacket works on
  // the current m_SendConnection.
  if (h.kind != 0 && !FlushPacket()) return false;
  h.kind = kind;
  h.bytesPerUnit = unitSize;
  h.count = 1;
  SelectSendChannel(channel);
  uint8_t bytes[kGamePacketHeaderSize];
  h.Encode(bytes);
  // This header only holds the place: the count, and the size of a variable unit, are final only
  // when FlushPacket overwrites these 12 bytes. WriteData adds them to m_PartialSend, which is
  // therefore reset below so that it measures the unit alone.
  bool written = WriteData(bytes, kGamePacketHeaderSize, false);
  m_PartialSend = 0;
  return written;
}

bool GamePacketIO::WriteData(const void* data, int32_t n, bool flush) {
  bool written = Send(m_SendConnection, data, n);
  m_PartialSend += n;
  // FlushPacket stands first in the condition, so the packet is closed even when the write failed.
  if (flush) return FlushPacket() && written;
  return written;
}

bool GamePacketIO::FlushPacket() {
  GamePacketHeader& h = m_CurrentSendPacketHeader;
  if (h.kind == 0) return true;
  // Must run before the header is encoded, since it replaces a unit size of -1 with the real one.
  CheckPartialSend();
  if (h.count > 0 && m_Link) {
    uint8_t bytes[kGamePacketHeaderSize];
    h.Encode(bytes);
    m_Link->SetPendingHeader(m_SendConnection, bytes);
  }
  // The header goes idle before the commit, so the next BeginPacket opens a new packet whether or
  // not the commit succeeds.
  h.SetIdle();
  m_PartialSend = 0;
  // The server commits no record that does not begin with a packet header: the error leaves
  // it uncommitted, so no client reads it.
  if (IsPacketDedicatedServer()) ValidateCurrentPacket();
  return m_Link && m_Link->CommitRecord(m_SendConnection);
}

bool GamePacketIO::ValidateCurrentPacket() {
  if (m_SendConnection < 0 || !m_Link) return false;
  uint8_t bytes[kGamePacketHeaderSize];
  // Fewer than 12 pending bytes on a connection that is still up count as an error, just like a
  // wrong magic or a kind such as 0x00FF.
  if (m_Link->GetPendingHeader(m_SendConnection, bytes)) {
    const GamePacketHeader h = GamePacketHeader::Decode(bytes);
    if (h.magic == kGamePacketMagic && h.kind >= 0x0100 && h.kind <= 0xFFFE) return true;
  } else if (!m_Link->IsConnected(m_SendConnection, true)) {
    // A connection already gone takes its unsent record with it.
    return false;
  }
  Reporter().Error("Internal error - _ValidateCurrentPacket failed!");
  return false;
}

void GamePacketIO::PickChannel(int32_t channel, int32_t& connection, int32_t& picked) const {
  if (channel == 1 && m_UdpConnection >= 0) {
    connection = m_UdpConnection;
    picked = 1;
  } else {
    connection = m_TcpConnection;
    picked = 0;
  }
}

// Adds the header size because the unit may have to open a new record; for a unit that stacks, the
// answer is 12 bytes stricter than needed.
bool GamePacketIO::HasSendRoom(int32_t n) {
  return m_Link && m_Link->HasRoom(m_SendConnection, n + kGamePacketHeaderSize);
}

void GamePacketIO::SelectSendChannel(int32_t channel) { PickChannel(channel, m_SendConnection, m_SendChannel); }

// m_PartialSend restarts with each BeginPacket, so this compares the last unit of a stack, not the
// earlier ones. A variable unit written as 4 bytes and then 5 gets a unit size of 9.
void GamePacketIO::CheckPartialSend() {
  GamePacketHeader& h = m_CurrentSendPacketHeader;
  if (h.bytesPerUnit == -1) {
    h.bytesPerUnit = m_PartialSend;
  } else if (h.bytesPerUnit != m_PartialSend && m_SendConnection >= 0 && m_Link &&
             m_Link->IsConnected(m_SendConnection, true)) {
    Reporter().Error("Internal error: m_CurrentSendPacketHeader.BytesPerUnit != m_PartialSend, data ID:%i", h.kind);
  }
}

// Blocks the calling thread while the queue is full: it retries after each 10 ms sleep until the
// write fits, the connection is lost or the limit is passed.
bool GamePacketIO::Send(int32_t connection, const void* data, int32_t n) {
  if (!m_Link) return false;
  if (m_Link->WritePartial(connection, data, n)) return true;
  const int32_t limit = IsPacketDedicatedServer() ? kServerSendWaits : kClientSendWaits;
  for (int32_t waits = 0;;) {
    if (!m_Link->IsConnected(connection, true)) return false;
    // With nothing committed, the send thread cannot free room: the unit can never fit. The
    // thread may have emptied the queue since the write failed, so the write is tried once more
    // before that is taken as an overflow.
    if (waits == 0 && !m_Link->HasPendingSendData(connection)) {
      if (m_Link->WritePartial(connection, data, n)) return true;
      PacketDisconnectIfNetworkGame();
      Reporter().Error("Internal error: send buffer overflow");
      return false;
    }
    platform::Sleep(10);
    if (++waits > limit) {
      if (m_LogNetworkTraffic) Reporter().Warning("Send() timed out!");
      PacketDisconnectIfNetworkGame();
      return false;
    }
    if (m_Link->WritePartial(connection, data, n)) return true;
  }
}

// Writes the length as four little-endian bytes, then the characters without a terminator: "abc"
// becomes 03 00 00 00 61 62 63. Neither write flushes, so the string can be one field among others
// of a unit that BeginPacket has opened.
bool GamePacketIO::SendString(const String& text) {
  const int32_t length = text.GetLength();
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(length) >> (8 * i));
  bool written = WriteData(bytes, 4, false);
  if (length < 1) return true;
  return WriteData(text.CStr(), length, false) && written;
}

// ---------------------------------------------------------------- receiving

void GamePacketIO::SelectReceiveChannel(int32_t channel) {
  PickChannel(channel, m_ReceiveConnection, m_ReceiveChannel);
}

int32_t GamePacketIO::GetBytesWaiting() {
  // Gives the length of the whole front record, however much of it has been read.
  // CheckHeaderAgainstRecord relies on this, as it runs after the header has been consumed.
  if (m_Replaying) return m_Deferred.empty() ? 0 : static_cast<int32_t>(m_Deferred.front().size());
  if (!m_Link || m_ReceiveConnection < 0) return 0;
  int32_t n = m_Link->GetNumBytesWaiting(m_ReceiveConnection);
  return n > 0 ? n : 0;
}

int32_t GamePacketIO::_ReceivePartial(int32_t bytes, void* buffer) {
  if (bytes < 0) return -1;
  if (m_Replaying) {
    if (m_Deferred.empty()) return -1;
    const std::vector<uint8_t>& record = m_Deferred.front();
    // m_ReplayOffset never passes the end of the front record, so the subtraction cannot wrap. A
    // request that does not fit leaves the offset alone, and a null buffer just skips the bytes.
    if (static_cast<size_t>(bytes) > record.size() - m_ReplayOffset) return -1;
    if (buffer && bytes) std::memcpy(buffer, record.data() + m_ReplayOffset, static_cast<size_t>(bytes));
    m_ReplayOffset += static_cast<size_t>(bytes);
    return bytes;
  }
  if (!m_Link || m_ReceiveConnection < 0) return -1;
  return m_Link->ReadPartial(m_ReceiveConnection, buffer, bytes);
}

// Drops the whole record, including units nobody read. Each opened packet needs this call: until
// the header is idle again, ReceivePacketHeader keeps answering with the same packet.
void GamePacketIO::FinishPacket() {
  m_ReceivedHeader.SetIdle();
  m_UnitsLeft = 0;
  m_UnitBytesRead = 0;
  if (m_Replaying) {
    // The queue can be empty here, because RejectPacket clears it during a replay.
    if (!m_Deferred.empty()) {
      m_DeferredBytes -= static_cast<int64_t>(m_Deferred.front().size());
      m_Deferred.pop_front();
    }
    m_ReplayOffset = 0;
  } else if (m_Link && m_ReceiveConnection >= 0) {
    m_Link->ReadRecord(m_ReceiveConnection, nullptr);
  }
}

void GamePacketIO::RejectPacket(const char* why) {
  const char* channelName = m_ReceiveChannel ? "UDP" : "TCP";
  Reporter().Warning("Invalid network packet 0x%04X received (%s): %s", m_ReceivedHeader.kind, channelName, why);
  // Deferred packets came over the TCP connection; none of them is trusted any more.
  int32_t connection = m_Replaying ? m_TcpConnection : m_ReceiveConnection;
  if (m_Replaying) {
    m_Deferred.clear();
    m_DeferredBytes = 0;
    m_ReplayOffset = 0;
  }
  if (m_Link && connection >= 0) m_Link->CloseConnection(connection, true);
  // With no units left, both ReceivePacket overloads read nothing more from this packet. The
  // header keeps its kind until FinishPacket.
  m_UnitsLeft = 0;
}

// The header has already been read from the record, so it is encoded again from its decoded fields
// and only the bytes behind it are fetched. If they cannot be read in full, the file holds the
// header alone.
void GamePacketIO::WriteInvalidPacket() {
  std::vector<uint8_t> bytes(kGamePacketHeaderSize);
  m_ReceivedHeader.Encode(bytes.data());
  const int32_t waiting = GetBytesWaiting();
  if (waiting > kGamePacketHeaderSize) {
    std::vector<uint8_t> rest(static_cast<size_t>(waiting - kGamePacketHeaderSize));
    if (_ReceivePartial(static_cast<int32_t>(rest.size()), rest.data()) == static_cast<int32_t>(rest.size()))
      bytes.insert(bytes.end(), rest.begin(), rest.end());
  }
  if (std::FILE* file = platform::OpenFile("invalid_packet.dat", "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

bool GamePacketIO::CheckHeaderAgainstRecord(const char* channelName) {
  const GamePacketHeader& h = m_ReceivedHeader;
  // The product is formed in 64 bits: 65536 units of 65536 bytes would wrap to 0 in 32 bits and
  // pass for an empty 12-byte record. Three units of 20 bytes must come in a record of exactly 72.
  const int64_t expected = kGamePacketHeaderSize + static_cast<int64_t>(h.count) * h.bytesPerUnit;
  if (h.kind != 0 && h.count >= 0 && h.bytesPerUnit >= 0 && expected == GetBytesWaiting()) return true;
  Reporter().Warning("Invalid network packet size received (%s): kind 0x%04X, %i units of %i bytes in %i bytes",
                     channelName, h.kind, h.count, h.bytesPerUnit, GetBytesWaiting());
  return false;
}

bool GamePacketIO::ReceivePacketHeader(GamePacketHeader* out, int32_t channel) {
  SelectReceiveChannel(channel);
  if (!m_Replaying && (!m_Link || m_ReceiveConnection < 0)) return false;
  // A packet already open is answered again without reading, so callers may ask repeatedly until
  // FinishPacket.
  if (m_ReceivedHeader.kind != 0) {
    if (out) *out = m_ReceivedHeader;
    return true;
  }
  const char* channelName = m_ReceiveChannel ? "UDP" : "TCP";
  for (;;) {
    const int32_t waiting = GetBytesWaiting();
    if (waiting <= 0) return false;
    m_ReceivedHeader.SetIdle();
    // A record shorter than the header would block its connection: drop it and read on.
    if (waiting < kGamePacketHeaderSize) {
      Reporter().Warning("_ReceivePartial with header failed (%s): %i", channelName, waiting);
      FinishPacket();
      continue;
    }
    uint8_t bytes[kGamePacketHeaderSize];
    const int32_t got = _ReceivePartial(kGamePacketHeaderSize, bytes);
    if (got < kGamePacketHeaderSize) {
      Reporter().Warning("_ReceivePartial with header failed (%s): %i", channelName, got);
      FinishPacket();
      return false;
    }
    m_ReceivedHeader = GamePacketHeader::Decode(bytes);
    if (m_ReceivedHeader.magic != kGamePacketMagic) {
      Reporter().Warning("Invalid network packet received (%s)", channelName);
      if (s_WriteInvalidPacket) {
        s_WriteInvalidPacket = false;
        WriteInvalidPacket();
      }
      RejectPacket("magic");
      FinishPacket();
      return false;
    }
    if (!CheckHeaderAgainstRecord(channelName)) {
      RejectPacket("size");
      FinishPacket();
      return false;
    }
    m_UnitsLeft = m_ReceivedHeader.count;
    m_UnitBytesRead = 0;
    if (out) *out = m_ReceivedHeader;
    return true;
  }
}

// Opens a packet if none is open, TCP before UDP. With 20-byte units, 8 bytes of the first already
// read and a 40-byte buffer, it copies 12 and then 20 bytes; the next 20 do not fit in the
// remaining 8, so the answer is 2. The unit that did not fit stays unread.
int32_t GamePacketIO::ReceivePacket(void* buffer, int32_t bufferBytes, int32_t n) {
  if (m_ReceivedHeader.kind == 0 && !ReceivePacketHeader(nullptr, 0) && !ReceivePacketHeader(nullptr, 1)) return 0;
  const int32_t units = n < m_UnitsLeft ? n : m_UnitsLeft;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int64_t room = bufferBytes;
  int32_t done = 0;
  for (; done < units; ++done) {
    const int32_t need = m_ReceivedHeader.bytesPerUnit - m_UnitBytesRead;
    if (need > room) break;
    if (_ReceivePartial(need, out) != need) {
      Reporter().Warning("ReceivePacket: internal problem: bytesToReceive!=bytesReceived");
      break;
    }
    out += need;
    room -= need;
    m_UnitBytesRead = 0;
    --m_UnitsLeft;
  }
  return done;
}

// Reads within the current unit and never moves on to the next. Even when all its bytes are read,
// the unit counts as left until the other overload completes it with a read of 0 bytes.
bool GamePacketIO::ReceivePacket(int32_t bytes, void* buffer) {
  if (m_UnitsLeft <= 0 || bytes < 0 || bytes > m_ReceivedHeader.bytesPerUnit - m_UnitBytesRead) return false;
  if (_ReceivePartial(bytes, buffer) != bytes) {
    Reporter().Warning("ReceivePacket: internal problem: bytesToReceive!=bytesReceived");
    return false;
  }
  m_UnitBytesRead += bytes;
  return true;
}

// Returns to the first unit of the open packet. The header is skipped, not decoded again, since
// m_ReceivedHeader still holds it.
void GamePacketIO::RewindPacket() {
  if (m_ReceivedHeader.kind == 0) return;
  if (m_Replaying) {
    m_ReplayOffset = kGamePacketHeaderSize;
  } else if (m_Link && m_ReceiveConnection >= 0) {
    m_Link->ResetReadPosition(m_ReceiveConnection);
    m_Link->ReadPartial(m_ReceiveConnection, nullptr, kGamePacketHeaderSize);
  }
  m_UnitsLeft = m_ReceivedHeader.count;
  m_UnitBytesRead = 0;
}

void GamePacketIO::DeferPacket() {
  if (m_Replaying || !m_Link || m_ReceiveConnection < 0) return;
  const int32_t size = GetBytesWaiting();
  if (m_DeferredBytes + size > kMaxDeferredBytes) {
    RejectPacket("too many packets deferred while joining");
    return;
  }
  std::vector<uint8_t> packet(static_cast<size_t>(size));
  // The header has been consumed by now; going back to the start puts it into the copy, where the
  // replay needs it to open the packet again.
  m_Link->ResetReadPosition(m_ReceiveConnection);
  if (m_Link->ReadPartial(m_ReceiveConnection, packet.data(), size) != size) return;
  m_DeferredBytes += size;
  m_Deferred.push_back(std::move(packet));
}

void GamePacketIO::ReplayDeferredPackets() {
  if (m_Replaying || m_Deferred.empty()) return;
  // The replay runs inside the dispatch of the packet that triggered it and switches channels as
  // it looks for more. Without restoring the channel, the outer FinishPacket could drop a record
  // of the other connection.
  const int32_t channel = m_ReceiveChannel;
  m_Replaying = true;
  m_ReplayOffset = 0;
  // Otherwise ReceivePacketHeader would answer with the packet still open outside the replay and
  // not read the queue.
  m_ReceivedHeader.SetIdle();
  m_UnitsLeft = m_UnitBytesRead = 0;
  ReceivePackets();
  m_Replaying = false;
  m_ReceivedHeader.SetIdle();
  m_UnitsLeft = m_UnitBytesRead = 0;
  SelectReceiveChannel(channel);
  m_Deferred.clear();
  m_DeferredBytes = 0;
  m_ReplayOffset = 0;
}

void GamePacketIO::ReceivePackets() {
  m_LevelInitSyncCount = 0;
  for (;;) {
    if (!ReceivePacketHeader(nullptr, 0) && !ReceivePacketHeader(nullptr, 1)) break;
    const int32_t state = GetPacketConnectionState();
    if (!m_Replaying && state >= 5 && state <= 9 && !IsJoinKind(m_ReceivedHeader.kind)) {
      // While joining, other kinds that came over UDP are not kept: FinishPacket below drops them.
      // For a deferred packet it drops the original, as the queue holds a copy.
      if (m_ReceiveChannel == 0) DeferPacket();
    } else {
      DispatchPacket();
    }
    FinishPacket();
    if (m_LevelInitSyncCount >= kMaxLevelInitSyncsPerCall) break;
  }
  OnPacketsReceived();
}

template <class M>
bool GamePacketIO::DispatchUnits() {
  // The lookup result is used without a null test because DispatchPacket has already turned away
  // kinds it does not find.
  const GameMessageInfo& info = *FindGameMessageInfo(NetMsg::Traits<M>::kKind);
  if (!IsValidUnitSize(info, m_ReceivedHeader.bytesPerUnit)) {
    RejectPacket("unit size");
    return false;
  }
  // Kinds whose header alone is the message are handled once, whatever the count says.
  if constexpr (NetMsg::Traits<M>::kUnitBytes == 0 || std::is_same_v<M, NetMsg::ObjectChecksumsFinished>) {
    // A count of 3 still gives one call. A count of 0 gives none, except for
    // ObjectChecksumsFinished.
    if (m_ReceivedHeader.count > 0 || std::is_same_v<M, NetMsg::ObjectChecksumsFinished>) Handle(M{});
    return true;
  } else {
    return ReceiveUnits<M>([this](const M& message) { Handle(message); });
  }
}

void GamePacketIO::DispatchPacket() {
  const uint16_t kind = m_ReceivedHeader.kind;
  const GameMessageInfo* info = FindGameMessageInfo(kind);
  if (kind == NetMsg::Traits<NetMsg::Dummy>::kKind) return;
  if (!info || info->direction == kToServer) {
    if (m_LogNetworkTraffic) WriteLog("Unknown packet received");
    return;
  }
  bool handled = false;
  switch (kind) {
#define BRASK_NET_DISPATCH(Name, kindValue, ...) \
  case kindValue:                                \
    handled = DispatchUnits<NetMsg::Name>();     \
    break;
    BRASK_NET_MESSAGES(BRASK_NET_DISPATCH)
#undef BRASK_NET_DISPATCH
    default:
      break;
  }
  // A rejected packet stops here, so a malformed SetMainChar starts no replay and a malformed
  // LevelInitSync is not counted.
  if (!handled) return;
  // Runs after the SetMainChar handler, so the deferred packets meet the state which that handler
  // has set up.
  if (kind == NetMsg::Traits<NetMsg::SetMainChar>::kKind) ReplayDeferredPackets();
  if (kind == NetMsg::Traits<NetMsg::LevelInitSync>::kKind) ++m_LevelInitSyncCount;
}
