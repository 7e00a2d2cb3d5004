#include "net/NetworkFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "AlteredHelo.h"
#include "net/NetworkFifoHeader.h"

namespace {

std::vector<uint8_t> Pattern(int32_t n, uint8_t seed) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) v[size_t(i)] = uint8_t(seed + i * 7);
  return v;
}

TEST(NetworkFifo, CapacityFreeSpaceAndRecordSpans) {
  struct Case {
    int32_t capacity, firstRecord;
    bool firstFits;
    int32_t usedAfter;
  };
  const Case cases[] = {
      {64, 57, false, 0},  // free space of an empty FIFO is capacity - 8
      {64, 56, true, 60},  // 56 payload bytes take 60
      {64, 5, true, 12},   // 4 + 5 rounded up to 12
      {64, 4, true, 8},
      {10, 4, true, 8},  // capacity rounds up to 12
  };
  for (const Case& c : cases) {
    NetworkFifo fifo;
    fifo.Create(c.capacity);
    EXPECT_EQ(fifo.GetCapacity(), (c.capacity + 3) / 4 * 4);
    EXPECT_EQ(fifo.GetFreeBytes(), fifo.GetCapacity() - 8);
    std::vector<uint8_t> data = Pattern(c.firstRecord, 1);
    EXPECT_EQ(fifo.WriteRecord(data.data(), c.firstRecord), c.firstFits) << c.capacity << "/" << c.firstRecord;
    EXPECT_EQ(fifo.GetUsedBytes(), c.usedAfter);
  }
}

TEST(NetworkFifo, FullUntilReadThenEmpty) {
  NetworkFifo fifo;
  fifo.Create(64);
  std::vector<uint8_t> big = Pattern(56, 3);
  ASSERT_TRUE(fifo.WriteRecord(big.data(), 56));
  uint8_t one = 9;
  EXPECT_FALSE(fifo.WriteRecord(&one, 1));
  std::vector<uint8_t> out(56);
  EXPECT_EQ(fifo.ReadRecord(out.data()), 56);
  EXPECT_EQ(out, big);
  EXPECT_TRUE(fifo.WriteRecord(&one, 1));
  EXPECT_EQ(fifo.ReadRecord(&one), 1);
  EXPECT_EQ(fifo.ReadRecord(&one), 0);
  EXPECT_EQ(fifo.GetNextRecordLength(), 0);
  EXPECT_EQ(fifo.ReadPartial(nullptr, 1, false), -1);
  EXPECT_FALSE(fifo.WriteRecord(&one, 0));  // no empty records
}

TEST(NetworkFifo, RecordsWrapAroundTheEnd) {
  // Records of every length from 1 to 40 through a 64-byte ring, so that payloads start and
  // end at every offset, including exactly at the end of the buffer.
  NetworkFifo fifo;
  fifo.Create(64);
  for (int32_t n = 1; n <= 40; ++n) {
    std::vector<uint8_t> data = Pattern(n, uint8_t(n));
    ASSERT_TRUE(fifo.WriteRecord(data.data(), n)) << n;
    ASSERT_EQ(fifo.GetNextRecordLength(), n);
    std::vector<uint8_t> out(static_cast<size_t>(n));
    ASSERT_EQ(fifo.ReadRecord(out.data()), n);
    ASSERT_EQ(out, data) << n;
    ASSERT_EQ(fifo.GetUsedBytes(), 0);
  }
}

TEST(NetworkFifo, PartialReadsAndPendingRecords) {
  NetworkFifo fifo;
  fifo.Create(128);
  std::vector<uint8_t> ten = Pattern(10, 5), two = Pattern(2, 50);
  ASSERT_TRUE(fifo.WritePartial(ten.data(), 6, false));
  EXPECT_EQ(fifo.GetNextRecordLength(), 0);  // pending records are invisible
  EXPECT_EQ(fifo.ReadRecord(nullptr), 0);
  uint8_t header[12];
  EXPECT_FALSE(fifo.SetPendingHeader(header));  // 6 < 12 pending
  ASSERT_TRUE(fifo.WriteRecord(ten.data() + 6, 4));  // appends and commits
  ASSERT_TRUE(fifo.WriteRecord(two.data(), 2));
  uint8_t out[10];
  EXPECT_EQ(fifo.ReadPartial(out, 4, false), 4);
  EXPECT_EQ(fifo.ReadPartial(out + 4, 6, true), 6);
  EXPECT_EQ(0, std::memcmp(out, ten.data(), 10));
  EXPECT_EQ(fifo.GetNextRecordLength(), 2);
  // Finishing after part of a record still skips all of it.
  EXPECT_EQ(fifo.ReadPartial(out, 1, true), 1);
  EXPECT_EQ(fifo.ReadPartial(out, 1, false), -1);

  std::vector<uint8_t> twelve = Pattern(12, 1), replaced = Pattern(12, 99);
  ASSERT_TRUE(fifo.WritePartial(twelve.data(), 12, false));
  ASSERT_TRUE(fifo.WritePartial(ten.data(), 3, false));
  EXPECT_TRUE(fifo.SetPendingHeader(replaced.data()));
  EXPECT_TRUE(fifo.GetPendingHeader(header));
  EXPECT_EQ(0, std::memcmp(header, replaced.data(), 12));
  fifo.DiscardPending();
  EXPECT_EQ(fifo.GetPendingLength(), 0);
  fifo.CommitPending();  // nothing to commit
  EXPECT_EQ(fifo.GetNextRecordLength(), 0);
}

TEST(NetworkFifo, ResizeKeepsRecordsOrRefuses) {
  NetworkFifo fifo;
  fifo.Create(64);
  std::vector<uint8_t> a = Pattern(20, 1), b = Pattern(20, 2);
  // Move the read position off 0 so the records wrap before the resize.
  ASSERT_TRUE(fifo.WriteRecord(a.data(), 20));
  ASSERT_EQ(fifo.ReadRecord(nullptr), 20);
  ASSERT_TRUE(fifo.WriteRecord(a.data(), 20));
  ASSERT_TRUE(fifo.WriteRecord(b.data(), 8));
  EXPECT_FALSE(fifo.Resize(fifo.GetUsedBytes()));  // needs used + 4
  EXPECT_TRUE(fifo.Resize(256));
  EXPECT_EQ(fifo.GetCapacity(), 256);
  std::vector<uint8_t> out(20);
  EXPECT_EQ(fifo.ReadRecord(out.data()), 20);
  EXPECT_EQ(out, a);
  EXPECT_EQ(fifo.ReadRecord(out.data()), 8);
  EXPECT_EQ(0, std::memcmp(out.data(), b.data(), 8));
}

// One writer thread and one reader thread through a small ring: every record arrives whole
// and in order.
TEST(NetworkFifo, OneWriterOneReaderWithoutLock) {
  NetworkFifo fifo;
  fifo.Create(256);
  constexpr int kRecords = 20000;
  std::atomic<bool> failed{false};
  std::thread writer([&] {
    for (int i = 0; i < kRecords; ++i) {
      int32_t n = 1 + i % 61;
      std::vector<uint8_t> data = Pattern(n, uint8_t(i));
      while (!fifo.WriteRecord(data.data(), n)) std::this_thread::yield();
    }
  });
  uint8_t out[64];
  for (int i = 0; i < kRecords && !failed; ++i) {
    int32_t n;
    while ((n = fifo.ReadRecord(out)) == 0) std::this_thread::yield();
    std::vector<uint8_t> expected = Pattern(1 + i % 61, uint8_t(i));
    if (n != int32_t(expected.size()) || std::memcmp(out, expected.data(), size_t(n)) != 0) failed = true;
  }
  writer.join();
  EXPECT_FALSE(failed);
}

// A reader that sends records straight from the ring sees each committed record in place,
// wrapped ones in two pieces, walks from one to the next, and frees them together.
TEST(NetworkFifo, RecordViewsInPlace) {
  NetworkFifo fifo;
  fifo.Create(64);
  std::vector<uint8_t> filler = Pattern(40, 9);
  ASSERT_TRUE(fifo.WriteRecord(filler.data(), 40));  // 44 bytes: the next record starts at 44
  ASSERT_EQ(fifo.ReadRecord(nullptr), 40);
  std::vector<uint8_t> a = Pattern(14, 1), b = Pattern(3, 2);
  ASSERT_TRUE(fifo.WriteRecord(a.data(), 14));  // payload from 48 on: 16 bytes to the end, fits
  ASSERT_TRUE(fifo.WriteRecord(b.data(), 3));   // at 4 (44 + 20 wraps to 0), payload 4..6
  NetworkFifo::RecordView view;
  ASSERT_TRUE(fifo.ViewRecord(fifo.GetReadPosition(), view));
  EXPECT_EQ(view.length, 14);
  ASSERT_EQ(view.pieceCount, 1);
  EXPECT_EQ(0, std::memcmp(view.pieces[0], a.data(), 14));
  int32_t second = view.next;
  ASSERT_TRUE(fifo.ViewRecord(second, view));
  EXPECT_EQ(view.length, 3);
  EXPECT_EQ(0, std::memcmp(view.pieces[0], b.data(), 3));
  const int32_t end = view.next;
  EXPECT_FALSE(fifo.ViewRecord(end, view));  // nothing committed behind it
  // Freeing up to the second record leaves it the next to read.
  fifo.RemoveUpTo(second);
  EXPECT_EQ(fifo.GetNextRecordLength(), 3);
  fifo.RemoveUpTo(end);
  EXPECT_EQ(fifo.GetNextRecordLength(), 0);

  // A payload across the end of the ring comes in two pieces that join to the record.
  NetworkFifo ring;
  ring.Create(64);
  ASSERT_TRUE(ring.WriteRecord(filler.data(), 40));
  ASSERT_EQ(ring.ReadRecord(nullptr), 40);
  std::vector<uint8_t> c = Pattern(30, 3);
  ASSERT_TRUE(ring.WriteRecord(c.data(), 30));  // at 44: 16 payload bytes to the end, 14 from 0
  ASSERT_TRUE(ring.WriteRecord(a.data(), 14));
  std::vector<std::vector<uint8_t>> seen;
  std::vector<int32_t> pieces, starts;
  for (int32_t position = ring.GetReadPosition(); ring.ViewRecord(position, view); position = view.next) {
    std::vector<uint8_t> joined;
    for (int32_t i = 0; i < view.pieceCount; ++i) joined.insert(joined.end(), view.pieces[i], view.pieces[i] + view.pieceLengths[i]);
    seen.push_back(joined);
    pieces.push_back(view.pieceCount);
    starts.push_back(position);
  }
  EXPECT_EQ(seen, (std::vector<std::vector<uint8_t>>{c, a}));
  EXPECT_EQ(pieces, (std::vector<int32_t>{2, 1}));
  // Freeing up to a record leaves it readable; freeing up to the end empties the ring.
  ASSERT_EQ(starts.size(), 2u);
  ring.RemoveUpTo(starts[1]);
  std::vector<uint8_t> out(64);
  EXPECT_EQ(ring.ReadRecord(out.data()), 14);
  EXPECT_EQ(0, std::memcmp(out.data(), a.data(), 14));
  EXPECT_EQ(ring.GetUsedBytes(), 0);
  EXPECT_EQ(ring.GetFreeBytes(), 56);
}

TEST(NetworkFifoHeader, ChecksAndLayout) {
  struct Case {
    int32_t type, length;
    uint8_t expected[10];
  };
  const Case cases[] = {
      {kFrameData, 16, {0x12, 0, 0, 0, 0x10, 0, 0, 0, 0x23, 0xD8}},
      {kFrameHelo, 10, {0x11, 0, 0, 0, 0x0A, 0, 0, 0, 0x1C, 0xB8}},
  };
  for (const Case& c : cases) {
    uint8_t header[12] = {};
    int32_t counter = 0;
    MakeFifoHeader(header, c.type, counter, c.length);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(0, std::memcmp(header, c.expected, 10)) << c.type;
    ParsedFifoHeader parsed = ParseFifoHeader(header);
    EXPECT_TRUE(parsed.checkValid);
    EXPECT_EQ(parsed.type, c.type);
    EXPECT_EQ(parsed.sequence, 1);
    EXPECT_EQ(parsed.length, c.length);
    // Bytes 2-3 are part of the check, bytes 10-11 are not.
    uint8_t changed[12];
    std::memcpy(changed, header, 12);
    changed[2] ^= 1;
    EXPECT_FALSE(ParseFifoHeader(changed).checkValid);
    std::memcpy(changed, header, 12);
    changed[11] ^= 0xFF;
    EXPECT_TRUE(ParseFifoHeader(changed).checkValid);
  }
}

TEST(NetworkFifoHeader, SequenceWrapsAfter4096Frames) {
  uint8_t header[12] = {};
  int32_t counter = 0;
  for (int i = 0; i < 4097; ++i) MakeFifoHeader(header, kFrameData, counter, 0);
  EXPECT_EQ(ParseFifoHeader(header).sequence, 1);
}

TEST(NetworkFifoHeader, HeloAcceptance) {
  struct Case {
    const char* name;
    uint16_t version;
    int32_t type;
    const char* letters;
    HeloResult expected;
  };
  const Case cases[] = {
      {"current", 0x0100, kFrameHelo, "HELO", HeloResult::kAccepted},
      {"older", 0x00FF, kFrameHelo, "HELO", HeloResult::kAccepted},
      {"newer", 0x0101, kFrameHelo, "HELO", HeloResult::kUnknownVersion},
      {"data type", 0x0100, kFrameData, "HELO", HeloResult::kInvalid},
      {"wrong letters", 0x0100, kFrameHelo, "HELP", HeloResult::kInvalid},
  };
  for (const Case& c : cases) {
    uint8_t frame[kHeloFrameSize];
    MakeAlteredHeloFrame(frame, 6705, c.type, c.letters, c.version);
    HeloInfo info;
    EXPECT_EQ(CheckHeloFrame(frame, &info), c.expected) << c.name;
    if (c.expected != HeloResult::kInvalid) {
      EXPECT_EQ(info.version, c.version);
      EXPECT_EQ(info.listenPort, 6705);
    }
  }
  uint8_t frame[kHeloFrameSize];
  int32_t counter = 0;
  MakeHeloFrame(frame, counter, 0, false);
  frame[8] ^= 1;  // a broken check
  EXPECT_EQ(CheckHeloFrame(frame, nullptr), HeloResult::kInvalid);
}

}  // namespace
