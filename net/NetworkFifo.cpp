/*
 * Moves records through the ring with two atomic offsets: the writer copies a payload in behind
 * its length word and then advances the write position, while the reader copies out and then
 * advances the read position. Equal offsets mean empty, so appends leave at least one word unused.
 * The pending length is the writer's and the read offset the reader's; both are plain integers, so
 * neither side may change the other's. Create, Release and Resize touch everything and need both
 * sides idle.
 */
#include "net/NetworkFifo.h"

#include <cstring>

NetworkFifo::NetworkFifo(const NetworkFifo& other) {
  if (other.capacity > 0) Create(other.capacity);
}

NetworkFifo::~NetworkFifo() { delete[] buffer; }

void NetworkFifo::Create(int32_t newCapacity) {
  Release();
  if (newCapacity < 0) newCapacity = 0;
  capacity = int32_t((int64_t(newCapacity) + 3) & ~int64_t(3));
  buffer = capacity > 0 ? new uint8_t[size_t(capacity)]() : nullptr;
}

void NetworkFifo::Release() {
  delete[] buffer;
  buffer = nullptr;
  readPosition.store(0);
  writePosition.store(0);
  capacity = 0;
  readOffset = 0;
  pendingLength = 0;
}

// Unwraps the used bytes to offset 0 of the new buffer. The extra word keeps the new write
// position below the capacity: 60 used bytes need 64, since with 60 the two positions would
// coincide and read as empty.
bool NetworkFifo::Resize(int32_t newCapacity) {
  if (newCapacity < 0) return false;
  int32_t size = int32_t((int64_t(newCapacity) + 3) & ~int64_t(3));
  int32_t used = GetUsedBytes();
  if (int64_t(size) < int64_t(used) + 4) return false;
  uint8_t* fresh = new uint8_t[size_t(size)]();
  if (used > 0) CopyOut(readPosition.load(), fresh, used);
  delete[] buffer;
  buffer = fresh;
  capacity = size;
  readPosition.store(0);
  writePosition.store(used);
  readOffset = 0;
  return true;
}

// The 8 bytes cover the record's length word and one word that stays unused. An empty ring of 64
// gives 56; a 56-byte payload spans 60 and stops one word short of the read position. The result
// can be negative, which refuses even an empty append.
int32_t NetworkFifo::FreeBytes(int32_t readPos, int32_t writePos) const {
  if (capacity == 0) return -8;
  int32_t d = writePos < readPos ? readPos - writePos : capacity - writePos + readPos;
  return d - pendingLength - 8;
}

int32_t NetworkFifo::GetFreeBytes() const {
  return FreeBytes(readPosition.load(std::memory_order_acquire), writePosition.load(std::memory_order_relaxed));
}

int32_t NetworkFifo::GetUsedBytes() const {
  // A write position below the read position means the data wraps: capacity 64, read 56, write 8
  // gives 16 used bytes.
  int32_t r = readPosition.load(std::memory_order_acquire), w = writePosition.load(std::memory_order_acquire);
  return w >= r ? w - r : w - r + capacity;
}

void NetworkFifo::CopyIn(int32_t offset, const void* data, int32_t n) {
  const uint8_t* source = static_cast<const uint8_t*>(data);
  // Callers pass offsets past the end, such as the write position plus 4, and rely on this
  // reduction; the capacity must not be 0. With capacity 64, offset 60 and 10 bytes, 4 go to the
  // end and 6 to the start.
  offset %= capacity;
  int32_t first = capacity - offset;
  if (n <= first) {
    std::memcpy(buffer + offset, source, size_t(n));
  } else {
    std::memcpy(buffer + offset, source, size_t(first));
    std::memcpy(buffer, source + first, size_t(n - first));
  }
}

void NetworkFifo::CopyOut(int32_t offset, void* data, int32_t n) const {
  uint8_t* target = static_cast<uint8_t*>(data);
  offset %= capacity;
  int32_t first = capacity - offset;
  if (n <= first) {
    std::memcpy(target, buffer + offset, size_t(n));
  } else {
    std::memcpy(target, buffer + offset, size_t(first));
    std::memcpy(target + first, buffer, size_t(n - first));
  }
}

// The word is read without a wrap check: positions and capacity are multiples of 4, so its four
// bytes are contiguous.
int32_t NetworkFifo::LoadLength(int32_t offset) const {
  const uint8_t* p = buffer + offset;
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void NetworkFifo::StoreLength(int32_t offset, int32_t n) {
  uint8_t* p = buffer + offset;
  uint32_t v = uint32_t(n);
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// The length word and payload are in place: publishing the new write position (release)
// makes the record visible to the reader.
void NetworkFifo::CommitLength(int32_t n) {
  int32_t w = writePosition.load(std::memory_order_relaxed);
  StoreLength(w, n);
  // The span of a 5-byte payload is 12: length word, payload and 3 bytes of padding.
  writePosition.store((w + RecordSpan(n)) % capacity, std::memory_order_release);
}

int32_t NetworkFifo::GetNextRecordLength() const {
  if (!buffer) return 0;
  int32_t r = readPosition.load(std::memory_order_relaxed);
  // This acquire pairs with the release in CommitLength, so the length word and payload are
  // readable once the new position is seen.
  if (r == writePosition.load(std::memory_order_acquire)) return 0;
  int32_t n = LoadLength(r);
  return n > 0 ? n : 0;
}

bool NetworkFifo::WriteRecord(const void* data, int32_t n) {
  if (pendingLength > 0) return WritePartial(data, n, true);
  if (n <= 0 || GetFreeBytes() < n) return false;
  int32_t w = writePosition.load(std::memory_order_relaxed);
  CopyIn(w + 4, data, n);
  CommitLength(n);
  return true;
}

bool NetworkFifo::WritePartial(const void* data, int32_t n, bool commit) {
  // The free count already excludes the pending bytes. A refused append leaves the pending record
  // as it was.
  if (n < 0 || GetFreeBytes() < n) return false;
  if (n > 0) {
    CopyIn(writePosition.load(std::memory_order_relaxed) + 4 + pendingLength, data, n);
    pendingLength += n;
  }
  if (commit) CommitPending();
  return true;
}

void NetworkFifo::CommitPending() {
  if (pendingLength <= 0) return;
  CommitLength(pendingLength);
  pendingLength = 0;
}

int32_t NetworkFifo::PeekPending(void* target) const {
  if (pendingLength > 0) CopyOut(writePosition.load(std::memory_order_relaxed) + 4, target, pendingLength);
  return pendingLength;
}

// Overwrites the first 12 payload bytes in place, so a header can be filled in after the bytes
// behind it were appended.
bool NetworkFifo::SetPendingHeader(const void* header12) {
  if (pendingLength < 12) return false;
  CopyIn(writePosition.load(std::memory_order_relaxed) + 4, header12, 12);
  return true;
}

bool NetworkFifo::GetPendingHeader(void* header12) const {
  if (pendingLength < 12) return false;
  CopyOut(writePosition.load(std::memory_order_relaxed) + 4, header12, 12);
  return true;
}

int32_t NetworkFifo::ReadRecord(void* target) {
  if (!buffer) return 0;
  int32_t r = readPosition.load(std::memory_order_relaxed);
  if (r == writePosition.load(std::memory_order_acquire)) return 0;
  int32_t n = LoadLength(r);
  if (n <= 0) return 0;
  if (target) CopyOut(r + 4, target, n);
  readOffset = 0;
  // Released only after the copy, because the writer may reuse these bytes as soon as it sees the
  // new position.
  readPosition.store((r + RecordSpan(n)) % capacity, std::memory_order_release);
  return n;
}

int32_t NetworkFifo::ReadPartial(void* target, int32_t n, bool finish) {
  int32_t length = GetNextRecordLength();
  // The length is 0 without a record, so any positive count then fails. The sum is 64-bit so that
  // a huge count cannot overflow it.
  if (n < 0 || int64_t(length) < int64_t(readOffset) + n) return -1;
  int32_t r = readPosition.load(std::memory_order_relaxed);
  // A null target skips the bytes: the read offset still advances below.
  if (target && n > 0) CopyOut(r + 4 + readOffset, target, n);
  if (finish) {
    readOffset = 0;
    if (length > 0) readPosition.store((r + RecordSpan(length)) % capacity, std::memory_order_release);
  } else {
    readOffset += n;
  }
  return n;
}

bool NetworkFifo::ViewRecord(int32_t position, RecordView& view) const {
  if (!buffer || position < 0 || position >= capacity || position == writePosition.load(std::memory_order_acquire)) return false;
  int32_t n = LoadLength(position);
  if (n <= 0) return false;
  // With capacity 64, a 10-byte record at 56 has its payload at 60: pieces of 4 and 6 bytes, and
  // the next record at 8.
  int32_t start = (position + 4) % capacity;
  int32_t first = capacity - start;
  view.length = n;
  view.pieces[0] = buffer + start;
  if (n <= first) {
    view.pieceLengths[0] = n;
    view.pieceCount = 1;
  } else {
    view.pieceLengths[0] = first;
    view.pieces[1] = buffer;
    view.pieceLengths[1] = n - first;
    view.pieceCount = 2;
  }
  view.next = (position + RecordSpan(n)) % capacity;
  return true;
}

// The position is not checked; one store frees all records before it, so their views must no
// longer be in use.
void NetworkFifo::RemoveUpTo(int32_t position) {
  readOffset = 0;
  readPosition.store(position, std::memory_order_release);
}

void NetworkFifo::SeekInRecord(int32_t offset) {
  int32_t length = GetNextRecordLength();
  readOffset = offset < 0 ? 0 : offset > length ? length : offset;
}

// Stored as given, without a modulo: the caller must pass a record start inside the buffer.
void NetworkFifo::SetReadPosition(int32_t offset) {
  readPosition.store(offset, std::memory_order_release);
  readOffset = 0;
}

void NetworkFifo::SetWritePosition(int32_t offset) {
  // The second addition handles negative offsets: with capacity 64, -4 becomes 60.
  if (capacity > 0) writePosition.store(((offset % capacity) + capacity) % capacity, std::memory_order_release);
}
