#pragma once
// The transport operations the game packets use, by connection id (a selector of several
// connections where the transport allows one). The network node provides them; the game
// packets know nothing else of the transport.

#include <cstdint>

class GamePacketLink {
 public:
  virtual ~GamePacketLink() = default;

  // Sending: the record being built is invisible to the send thread until CommitRecord.
  virtual bool HasRoom(int32_t selector, int32_t bytes) = 0;
  virtual bool WritePartial(int32_t selector, const void* data, int32_t bytes) = 0;
  virtual bool SetPendingHeader(int32_t selector, const void* header12) = 0;
  // The first 12 bytes of the record being built; false when fewer are pending.
  virtual bool GetPendingHeader(int32_t id, void* header12) = 0;
  virtual bool CommitRecord(int32_t selector) = 0;
  virtual bool HasPendingSendData(int32_t selector) = 0;
  virtual bool IsConnected(int32_t id, bool needSendSide) = 0;

  // Receiving: payload bytes of the next record (0 none, -1 missing id); ReadPartial reads on
  // in the current record and keeps it (-1 when fewer bytes remain); ReadRecord with no
  // buffer drops it.
  virtual int32_t GetNumBytesWaiting(int32_t id) = 0;
  virtual int32_t ReadPartial(int32_t id, void* buffer, int32_t bytes) = 0;
  virtual int32_t ReadRecord(int32_t id, void* buffer) = 0;
  virtual void ResetReadPosition(int32_t id) = 0;

  // Closes both sides of a connection; the loss reaches the game through the event queue.
  virtual void CloseConnection(int32_t id, bool sendDisconnect) = 0;
};
