#pragma once
// The game packets of a network node: units of one message kind stacked behind a 12-byte
// header into one transport record (sending), and the per-frame reading of the packets
// waiting on the TCP and UDP connections, their checks and their dispatch by kind
// (receiving). While a client joins, most kinds are deferred and replayed once the server
// has handed over the player's character.
//
// Everything a peer sends is checked before a handler sees it: the header's count and unit
// size against the record's length, the unit size against the kind's, each unit's fields
// against its bytes. A peer that fails a check loses its connection; a record shorter than
// the header is dropped with a warning. Handlers receive decoded units (the ReceiveNetworkData_
// operations, one per kind, empty here) and may trust them.
//
// The network node derives from this class beside the engine controller; it attaches the
// transport (SetLink), names the connections, and overrides the hooks and handlers.

#include <cstdint>
#include <deque>
#include <vector>

#include "core/Error.h"
#include "core/String.h"
#include "net/GameMessages.h"
#include "net/GamePacketHeader.h"
#include "net/GamePacketLink.h"

class GamePacketIO {
 public:
  // Packets of one call of ReceivePackets after which the 50th LevelInitSync ends the call.
  static constexpr int32_t kMaxLevelInitSyncsPerCall = 50;
  // Most bytes the deferral queue holds; a join that needs more loses its connection.
  static constexpr int64_t kMaxDeferredBytes = int64_t{16} << 20;

  GamePacketIO();
  virtual ~GamePacketIO() = default;
  GamePacketIO(const GamePacketIO&) = delete;
  GamePacketIO& operator=(const GamePacketIO&) = delete;

  // --- set-up ---
  void SetLink(GamePacketLink* link) { m_Link = link; }
  GamePacketLink* GetLink() const { return m_Link; }
  // The object whose Error and Warning report for the packets (the controller).
  void SetReporter(ErrorClass* reporter) { m_Reporter = reporter ? reporter : &m_OwnReporter; }
  void SetConnections(int32_t tcp, int32_t udp);
  int32_t GetTcpConnection() const { return m_TcpConnection; }
  int32_t GetUdpConnection() const { return m_UdpConnection; }
  // round(sendBuffer x ratio), half away from zero.
  void SetStackLimit(int32_t sendBuffer, double ratio);
  int32_t GetStackLimit() const { return m_StackLimit; }
  void SetLogNetworkTraffic(int32_t level) { m_LogNetworkTraffic = level; }
  int32_t GetLogNetworkTraffic() const { return m_LogNetworkTraffic; }

  // --- sending ---
  // Opens room for one more unit of the kind (unit size -1: a variable-size unit).
  bool BeginPacket(int32_t unitSize, int32_t channel, uint16_t kind);
  virtual bool WriteData(const void* data, int32_t n, bool flush);
  virtual bool FlushPacket();
  // On the dedicated server, before a record is committed: the pending record of the send
  // connection must begin with a packet header (magic, kind 0x0100 to 0xFFFE), else
  // "Internal error - _ValidateCurrentPacket failed!". False without a send connection.
  bool ValidateCurrentPacket();
  virtual bool HasSendRoom(int32_t n);
  virtual void SelectSendChannel(int32_t channel);
  bool Send(int32_t connection, const void* data, int32_t n);
  bool SendString(const String& text);
  void CheckPartialSend();
  // One unit of a catalogue kind: its bytes in one write, flushed when the kind says so.
  template <class M>
  bool SendUnit(const M& message, int32_t channel = NetMsg::Traits<M>::kChannel,
                bool flush = NetMsg::Traits<M>::kFlush);
  const GamePacketHeader& GetCurrentSendPacketHeader() const { return m_CurrentSendPacketHeader; }
  int32_t GetSendChannel() const { return m_SendChannel; }

  // --- receiving ---
  virtual void ReceivePackets();
  // The client's dispatch: decodes the units of the received packet and hands them to the
  // handler of its kind. Overrides take kinds of their own first and pass the rest here.
  virtual void DispatchPacket();
  bool ReceivePacketHeader(GamePacketHeader* out, int32_t channel);
  // Reads min(n, units left) whole units (the rest of a partly read one first) into buffer,
  // which holds bufferBytes; answers the number of units read.
  int32_t ReceivePacket(void* buffer, int32_t bufferBytes, int32_t n);
  // Reads the next bytes of the current unit; false when they are not all there.
  bool ReceivePacket(int32_t bytes, void* buffer);
  int32_t _ReceivePartial(int32_t bytes, void* buffer);
  void FinishPacket();
  int32_t GetBytesWaiting();
  void DeferPacket();
  void ReplayDeferredPackets();
  void RewindPacket();
  void SelectReceiveChannel(int32_t channel);
  const GamePacketHeader& GetReceivedHeader() const { return m_ReceivedHeader; }
  int32_t GetUnitsLeft() const { return m_UnitsLeft; }
  int64_t GetDeferredBytes() const { return m_DeferredBytes; }
  // Decodes every unit of the open packet as a unit of kind M and hands each to handle;
  // false (and the peer's connection closed) when a unit is malformed.
  template <class M, class F>
  bool ReceiveUnits(F&& handle);
  // The last unit of the open packet as a unit of kind M; false when the packet is malformed
  // (as ReceiveUnits) or holds no unit.
  template <class M>
  bool ReceiveLastUnit(M& out);
  // Closes the connection the current packet came from, with a warning naming the kind.
  virtual void RejectPacket(const char* why);

  // The first invalid packet of a program run goes to "invalid_packet.dat".
  static bool s_WriteInvalidPacket;

 protected:
  // --- hooks for the controller (single-player answers here) ---
  virtual int32_t GetPacketConnectionState() { return 10; }
  virtual bool IsPacketDedicatedServer() { return false; }
  // The controller's disconnect when in a network game.
  virtual void PacketDisconnectIfNetworkGame() {}
  // The work after the frame's packets (the LAN server list).
  virtual void OnPacketsReceived() {}

  // --- the handlers, one per kind (the special ones: SetMainChar is followed by the replay,
  // LevelInitSync counts towards the limit of a call) ---
#define BRASK_NET_HANDLER(Name, ...) \
  virtual void ReceiveNetworkData_##Name(const NetMsg::Name&) {}
  BRASK_NET_MESSAGES(BRASK_NET_HANDLER)
#undef BRASK_NET_HANDLER

  ErrorClass& Reporter() { return *m_Reporter; }
  bool IsReplaying() const { return m_Replaying; }

  GamePacketLink* m_Link = nullptr;
  int32_t m_TcpConnection = -1, m_UdpConnection = -1, m_BroadcastConnection = -1;
  int32_t m_LogNetworkTraffic = 0;

  // Send state.
  GamePacketHeader m_CurrentSendPacketHeader;
  int32_t m_PartialSend = 0;
  int32_t m_SendChannel = 0;
  int32_t m_SendConnection = -1;
  int32_t m_StackLimit = 32768;

  // Receive state.
  GamePacketHeader m_ReceivedHeader;
  int32_t m_UnitsLeft = 0;
  int32_t m_UnitBytesRead = 0;
  int32_t m_ReceiveChannel = 0;
  int32_t m_ReceiveConnection = -1;
  int32_t m_LevelInitSyncCount = 0;

 private:
  template <class M>
  bool DispatchUnits();
#define BRASK_NET_HANDLE(Name, ...) \
  void Handle(const NetMsg::Name& message) { ReceiveNetworkData_##Name(message); }
  BRASK_NET_MESSAGES(BRASK_NET_HANDLE)
#undef BRASK_NET_HANDLE
  bool CheckHeaderAgainstRecord(const char* channelName);
  void WriteInvalidPacket();
  // The connection and channel number a request for channel picks: the UDP connection for
  // channel 1 when there is one, else the TCP connection (channel 0).
  void PickChannel(int32_t channel, int32_t& connection, int32_t& picked) const;

  ErrorClass m_OwnReporter;
  ErrorClass* m_Reporter;
  std::vector<uint8_t> m_UnitBuffer;
  // The bytes of the unit being sent (SendUnit), and whether a send is using them.
  std::vector<uint8_t> m_SendUnitBuffer;
  bool m_SendUnitBusy = false;
  // The deferral queue: whole packets in arrival order, the front one being read when
  // replaying.
  std::deque<std::vector<uint8_t>> m_Deferred;
  int64_t m_DeferredBytes = 0;
  size_t m_ReplayOffset = 0;
  bool m_Replaying = false;
};

template <class M>
bool GamePacketIO::SendUnit(const M& message, int32_t channel, bool flush) {
  // The unit is encoded into the buffer kept for sends, without an allocation; a send made
  // while that buffer is in use (from inside the packet's writers) encodes into its own.
  std::vector<uint8_t> own;
  const bool shared = !m_SendUnitBusy;
  std::vector<uint8_t>& unit = shared ? m_SendUnitBuffer : own;
  EncodeUnitInto(message, unit);
  struct Busy {
    bool& flag;
    bool taken;
    ~Busy() {
      if (taken) flag = false;
    }
  } busy{m_SendUnitBusy, shared};
  m_SendUnitBusy = true;
  int32_t size = NetMsg::Traits<M>::kUnitBytes == kVarUnit ? -1 : static_cast<int32_t>(unit.size());
  if (!BeginPacket(size, channel, NetMsg::Traits<M>::kKind)) return false;
  return WriteData(unit.data(), static_cast<int32_t>(unit.size()), flush);
}

template <class M, class F>
bool GamePacketIO::ReceiveUnits(F&& handle) {
  const int32_t unitBytes = m_ReceivedHeader.bytesPerUnit;
  if (!IsValidUnitSize(*FindGameMessageInfo(NetMsg::Traits<M>::kKind), unitBytes)) {
    RejectPacket("unit size");
    return false;
  }
  m_UnitBuffer.resize(static_cast<size_t>(unitBytes));
  while (m_UnitsLeft > 0) {
    if (ReceivePacket(m_UnitBuffer.data(), unitBytes, 1) != 1) {
      RejectPacket("short unit");
      return false;
    }
    M message;
    if (!DecodeUnit(m_UnitBuffer.data(), m_UnitBuffer.size(), message)) {
      RejectPacket("malformed unit");
      return false;
    }
    handle(message);
  }
  return true;
}

template <class M>
bool GamePacketIO::ReceiveLastUnit(M& out) {
  bool read = false;
  if (!ReceiveUnits<M>([&](const M& unit) {
        out = unit;
        read = true;
      }))
    return false;
  return read;
}
