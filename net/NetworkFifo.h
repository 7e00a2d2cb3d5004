#pragma once
// A ring buffer of length-prefixed records between two threads: one writer and one reader
// may work on it at the same time without a lock. A record can be built piece by piece
// (the pending record, visible to the reader only once committed) and read whole or piece
// by piece. Records start 4-aligned: a 4-byte length word, the payload, padding.

#include <atomic>
#include <cstdint>

class NetworkFifo {
 public:
  NetworkFifo() = default;
  // An empty FIFO of the other's capacity; the contents are not copied.
  NetworkFifo(const NetworkFifo& other);
  NetworkFifo& operator=(const NetworkFifo&) = delete;
  ~NetworkFifo();

  // Frees any buffer and allocates capacity bytes, rounded up to a multiple of 4.
  void Create(int32_t capacity);
  void Release();
  // Moves the committed records to a new buffer of newCapacity bytes; false when they do
  // not fit (the FIFO is then unchanged). Only while no record is pending and no other
  // thread uses the FIFO.
  bool Resize(int32_t newCapacity);

  // Payload length of the next committed record, 0 when none.
  int32_t GetNextRecordLength() const;
  int32_t GetUsedBytes() const;
  // The most payload the next append can still add.
  int32_t GetFreeBytes() const;
  int32_t GetCapacity() const { return capacity; }
  int32_t GetReadOffset() const { return readOffset; }
  int32_t GetPendingLength() const { return pendingLength; }

  // Writer side.
  // Appends a complete record; with a record pending, appends to it and commits it.
  bool WriteRecord(const void* data, int32_t n);
  bool WritePartial(const void* data, int32_t n, bool commit);
  // Commits the pending record when it holds at least one byte.
  void CommitPending();
  void DiscardPending() { pendingLength = 0; }
  // Copies the pending bytes out (buffer of at least GetPendingLength bytes); their number.
  int32_t PeekPending(void* buffer) const;
  bool SetPendingHeader(const void* header12);
  bool GetPendingHeader(void* header12) const;

  // Reader side.
  // Removes the next record, copying its payload when a buffer is given; its length or 0.
  int32_t ReadRecord(void* buffer);
  // Reads n bytes of the current record at the read offset (-1 when fewer remain); with
  // finish the whole record is removed.
  int32_t ReadPartial(void* buffer, int32_t n, bool finish);
  void SeekInRecord(int32_t offset);
  void SetReadPosition(int32_t offset);

  // Reader side, for a reader that hands records on straight from the ring: the committed
  // record that starts at a position (GetReadPosition() for the next one, a view's next for
  // those behind it) seen in place, its payload in one piece or, when it wraps past the end of
  // the buffer, in two. A view stays valid until its record is removed.
  struct RecordView {
    const uint8_t* pieces[2] = {nullptr, nullptr};
    int32_t pieceLengths[2] = {0, 0};
    int32_t pieceCount = 0;
    int32_t length = 0;
    int32_t next = 0;  // where the record behind it starts
  };
  int32_t GetReadPosition() const { return readPosition.load(std::memory_order_relaxed); }
  // False when no committed record starts there.
  bool ViewRecord(int32_t position, RecordView& view) const;
  // Removes every record in front of the position, a record start found through the views.
  void RemoveUpTo(int32_t position);

  // Writer side: write position = offset modulo capacity.
  void SetWritePosition(int32_t offset);

 private:
  static int32_t RecordSpan(int32_t n) { return (n + 7) & ~3; }
  int32_t FreeBytes(int32_t readPos, int32_t writePos) const;
  void CopyIn(int32_t offset, const void* data, int32_t n);
  void CopyOut(int32_t offset, void* data, int32_t n) const;
  int32_t LoadLength(int32_t offset) const;
  void StoreLength(int32_t offset, int32_t n);
  void CommitLength(int32_t n);

  uint8_t* buffer = nullptr;
  std::atomic<int32_t> readPosition{0};
  std::atomic<int32_t> writePosition{0};
  int32_t capacity = 0;
  int32_t readOffset = 0;
  int32_t pendingLength = 0;
};
