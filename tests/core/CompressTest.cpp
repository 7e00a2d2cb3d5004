/*
 * Checks the block coder, the LZMA buffer functions beneath it and the compressed files built on
 * top of it. The helpers turn each call into byte vectors, so a test can build an expected or
 * damaged block from pieces and compare it whole. A block starts with an algorithm byte and the
 * plain length in four little-endian bytes; a compressed file puts a six-byte header before such a
 * block. Stored fixtures pin the formats that must stay readable, and the damage tests pin the
 * error messages and the rule that a failed decode hands back a null pointer. File tests write
 * into the current folder, which the test program makes fresh for each process.
 */
#include "core/Compress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/File.h"
#include "core/Random.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromString(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Copies the block the coder allocated and frees it with delete[], as the caller owns it. A
// negative length fails the test and gives an empty result, so the copy never runs backwards. The
// unit size matters to algorithm 1, which stores it in byte 5.
Bytes Encode(int32_t algorithm, const Bytes& input, int32_t unitSize = 4) {
  CCompress coder;
  coder.SetAlgorithm(algorithm);
  coder.SetUnitSize(unitSize);
  uint8_t* block = nullptr;
  int32_t length = coder.Encode(&block, static_cast<int32_t>(input.size()), input.data());
  EXPECT_GE(length, 0);
  Bytes result(block, block + (length > 0 ? length : 0));
  delete[] block;
  return result;
}

// Uses a new coder with its default settings, so damaged input throws ErrorMsg here instead of
// returning a negative length. No algorithm is set: the decoder takes it from the block's first
// byte.
Bytes Decode(const Bytes& block) {
  CCompress coder;
  uint8_t* plain = nullptr;
  int32_t length = coder.Decode(block.data(), static_cast<int32_t>(block.size()), &plain);
  EXPECT_GE(length, 0);
  Bytes result(plain, plain + (length > 0 ? length : 0));
  delete[] plain;
  return result;
}

// Decoding block must raise exactly message from CCompress and hand nothing over.
void ExpectDecodeError(const Bytes& block, const std::string& message) {
  CCompress coder;
  // Starts as a non-null dummy so that the last check proves Decode itself cleared the pointer; it
  // is never dereferenced.
  uint8_t* plain = reinterpret_cast<uint8_t*>(1);
  try {
    coder.Decode(block.data(), static_cast<int32_t>(block.size()), &plain);
    ADD_FAILURE() << "no error, expected: " << message;
  } catch (const ErrorMsg& e) {
    EXPECT_STREQ(e.className, "CCompress");
    EXPECT_EQ(std::string(e.message), message);
  }
  EXPECT_EQ(plain, nullptr);
}

// Lowest byte first, as block headers store lengths: 0x10000001 becomes 1, 0, 0, 16.
Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Repeat(const Bytes& unit, int times) {
  Bytes all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), unit.begin(), unit.end());
  return all;
}

// The standard fixes the sequence of mt19937 for a given seed, so a failing case repeats with the
// same bytes on every platform. Such data has next to no repetition for a coder to use.
Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes all(n);
  for (uint8_t& b : all) b = static_cast<uint8_t>(generator());
  return all;
}

// At unit size 4 these bytes open a run-length record: marker, one count byte, then the unit to
// repeat.
const Bytes kMarker = {10, 11, 12, 13};
// An ordinary unit that can't be mistaken for the marker.
const Bytes kUnit = {1, 2, 3, 4};

std::string ToString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

TEST(CompressTest, EveryAlgorithmRoundTrips) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "The quick brown fox " + std::to_string(i % 13) + "\n";
  // The inputs cover nothing at all, less than one unit, long runs, data that looks like the
  // coder's own marker with loose bytes after it, and random data longer than the 65536-byte
  // dictionary of algorithm 3.
  const Bytes inputs[] = {
      {},
      {42},
      {1, 2, 3},
      FromString(text),
      Repeat({0, 0, 0, 0}, 1000),
      Cat({Repeat(kMarker, 3), kUnit, kMarker, {9, 9}}),
      RandomBytes(70001, 7),
  };
  for (int32_t algorithm = 0; algorithm <= 8; ++algorithm) {
    for (const Bytes& input : inputs) {
      SCOPED_TRACE(testing::Message() << "algorithm " << algorithm << ", " << input.size() << " bytes");
      Bytes block = Encode(algorithm, input);
      // Five bytes is the header alone: the algorithm byte and the length. Even empty input
      // produces it.
      ASSERT_GE(block.size(), 5u);
      // The LZMA settings 2 to 4 all write 2, and their keyed forms 5 to 7 write 2 plus the flag
      // 64, so algorithm 6 gives 66. The decoder therefore can't tell which setting made a block;
      // 0, 1 and 8 are written as they are.
      const int expectedFirst = algorithm >= 5 && algorithm <= 7 ? 2 + 64 : (algorithm >= 2 && algorithm <= 4 ? 2 : algorithm);
      EXPECT_EQ(block[0], expectedFirst);
      EXPECT_EQ(Bytes(block.begin() + 1, block.begin() + 5), Le32(static_cast<uint32_t>(input.size())));
      EXPECT_EQ(Decode(block), input);
    }
  }
}

TEST(CompressTest, UnknownAlgorithmEncodesNothing) {
  // One value below the range, the first above it, and the keyed flag without an algorithm.
  for (int32_t algorithm : {-1, 9, 64}) {
    CCompress coder;
    coder.SetAlgorithm(algorithm);
    uint8_t* block = reinterpret_cast<uint8_t*>(1);
    const uint8_t input[3] = {1, 2, 3};
    // Encode reports an unknown algorithm by its return value, without an exception even though
    // this coder has default settings.
    EXPECT_EQ(coder.Encode(&block, 3, input), -1);
    EXPECT_EQ(block, nullptr);
  }
}

TEST(CompressTest, BlockLayouts) {
  const Bytes input = FromString("abcdefghij");
  EXPECT_EQ(Encode(0, input), Cat({{0}, Le32(10), input}));

  Bytes lzma = Encode(2, input);
  // Properties byte (pb * 5 + lp) * 9 + lc = 93, the dictionary size, then the plain length.
  EXPECT_EQ(lzma[5], 93);
  // Bytes 6 to 9 hold the dictionary size, so the stream's own copy of the plain length starts at
  // byte 10. It repeats the length in the block header.
  EXPECT_EQ(Bytes(lzma.begin() + 10, lzma.begin() + 14), Le32(10));
  Bytes keyed = Encode(5, input);
  EXPECT_EQ(keyed[0], 66);
  // The keyed form carries the same compressed stream plus eight bytes, the first four of which
  // are the seed compared further down.
  EXPECT_EQ(keyed.size(), lzma.size() + 8);

  Bytes cipher = Encode(8, input);
  // Ten bytes of data after a ten-byte header: algorithm, length, version in byte 5 and four more
  // bytes. The cipher doesn't change the data's length.
  ASSERT_EQ(cipher.size(), 20u);
  EXPECT_EQ(cipher[0], 8);
  EXPECT_EQ(cipher[5], 2);
  EXPECT_NE(Bytes(cipher.begin() + 10, cipher.end()), input);
  // The cipher's output depends only on the data.
  EXPECT_EQ(Encode(8, input), cipher);
  // Keyed blocks take a fresh seed each time, and still decode.
  Bytes again = Encode(5, input);
  EXPECT_NE(Bytes(again.begin() + 5, again.begin() + 9), Bytes(keyed.begin() + 5, keyed.begin() + 9));
  EXPECT_EQ(Decode(again), input);
}

TEST(CompressTest, RunLengthRecords) {
  const Bytes header = {1};
  struct Case {
    const char* what;
    Bytes input;
    // What follows the unit size byte in the block.
    Bytes body;
  };
  // The count is one byte, so 256 equal units need two records, and the leftover single unit is
  // still written as a record. A record takes 4 + 1 + 4 = 9 bytes: three units (12 bytes) gain by
  // it, two (8 bytes) would grow and are copied. A marker in the data must become a record even
  // when it stands alone, or the decoder would take it for the start of one. Bytes that don't fill
  // a unit follow unchanged.
  const Case cases[] = {
      {"255 units: one record", Repeat(kUnit, 255), Cat({kMarker, {255}, kUnit})},
      {"256 units: 255 and 1", Repeat(kUnit, 256), Cat({kMarker, {255}, kUnit, kMarker, {1}, kUnit})},
      {"510 units: 255 and 255", Repeat(kUnit, 510), Cat({kMarker, {255}, kUnit, kMarker, {255}, kUnit})},
      {"3 units are a run", Repeat(kUnit, 3), Cat({kMarker, {3}, kUnit})},
      {"2 units are copied", Repeat(kUnit, 2), Repeat(kUnit, 2)},
      {"a marker unit is a record of 1", kMarker, Cat({kMarker, {1}, kMarker})},
      {"two marker units are a record of 2", Repeat(kMarker, 2), Cat({kMarker, {2}, kMarker})},
      {"short input is copied", {7, 8, 9}, {7, 8, 9}},
      {"tail bytes are copied", Cat({Repeat(kUnit, 4), {5, 6}}), Cat({kMarker, {4}, kUnit, {5, 6}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes block = Encode(1, c.input);
    // Comparing the whole block also proves that no byte follows the body.
    EXPECT_EQ(block, Cat({header, Le32(static_cast<uint32_t>(c.input.size())), {4}, c.body}));
    EXPECT_EQ(Decode(block), c.input);
  }
  // Other unit widths.
  for (int32_t width : {1, 3, 7}) {
    // The 617 bytes give more than 255 equal units at width 1. At width 7 the fives make 85 units
    // with 5 bytes over, so the later data isn't aligned to units, and one tail byte remains.
    Bytes input = Cat({Repeat({5}, 600), FromString("abc"), Repeat({10, 11, 12, 13, 14, 15, 16}, 2)});
    Bytes block = Encode(1, input, width);
    EXPECT_EQ(block[5], width);
    EXPECT_EQ(Decode(block), input);
  }
}

TEST(CompressTest, Adler32KnownValues) {
  // The checksum starts at 1, which is also the answer for empty input and for a null pointer,
  // whatever length comes with it. For "a" (97) both sums become 98, or 0x62, which gives
  // 0x00620062.
  EXPECT_EQ(Adler32("Wikipedia", 9), 0x11E60398u);
  EXPECT_EQ(Adler32("", 0), 1u);
  EXPECT_EQ(Adler32(nullptr, 0), 1u);
  EXPECT_EQ(Adler32(nullptr, 100), 1u);
  EXPECT_EQ(Adler32("a", 1), 0x00620062u);
  // Long input of 0xFF bytes, where the sums are reduced in chunks; the reference reduces
  // after every byte.
  Bytes ones(100000, 0xFF);
  // Without any reduction the second sum would reach about 1.3 * 10^12 for this input and overflow
  // 32 bits, so an implementation that waits too long between reductions gives a different result.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : ones) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(Adler32(ones.data(), ones.size()), (b << 16) | a);
}

TEST(CompressTest, CorruptBlocksAreReported) {
  const Bytes lzma = Encode(2, FromString("corrupt me, corrupt me, corrupt me"));
  Bytes lzmaFlippedLength = lzma;
  // The block header now says 35 bytes while the stream inside still says 34, so the stream
  // decodes and only the comparison of the two lengths fails.
  lzmaFlippedLength[1] ^= 1;
  Bytes lzmaHugeLength = lzma;
  // Bytes 10 to 13 are the stream's own length, now 0x0FFFFFFF. The block header stays correct, so
  // the stream decoder has to catch this.
  lzmaHugeLength[10] = 0xFF;
  lzmaHugeLength[11] = 0xFF;
  lzmaHugeLength[12] = 0xFF;
  lzmaHugeLength[13] = 0x0F;
  Bytes lzmaBeyondCap = lzmaHugeLength;
  lzmaBeyondCap[13] = 0xFF;
  Bytes lzmaBadProperties = lzma;
  // The highest valid properties byte is (4 * 5 + 4) * 9 + 8 = 224, so 225 is the first invalid
  // one.
  lzmaBadProperties[5] = 225;
  Bytes keyed = Encode(6, FromString("keyed keyed keyed"));
  keyed[keyed.size() - 1] ^= 0x40;
  Bytes cipher = Encode(8, FromString("secret data"));
  Bytes cipherFlipped = cipher;
  // Byte 12 lies in the enciphered data, which starts at byte 10, so the header stays valid and
  // the checksum has to find the change.
  cipherFlipped[12] ^= 1;
  Bytes cipherVersion = cipher;
  cipherVersion[5] = 3;
  // A stream the decoder cannot decode is damaged data, and the message says so.
  const std::string damaged = "Error in lzmaDecode: 1 (the compressed data is damaged)";

  struct Case {
    const char* what;
    Bytes block;
    std::string message;
  };
  // Each block breaks one rule, and the message shows which check found it. 0x4A is 64 + 10: the
  // message reports the byte as stored, 74, with the flag included. A record of 3 units wants 12
  // bytes where 8 were declared, so the write buffer is full; one unit where 12 bytes were
  // declared leaves the output short, which the end check reports. Bytes appended to a complete
  // block are an error too, so callers must pass the block's exact length.
  const Case cases[] = {
      {"one byte", {0}, "Invalid input buffer"},
      {"unknown algorithm", {9, 0, 0, 0, 0}, "Unknown compression algorithm: 9"},
      {"unknown algorithm with flag", {0x4A, 0, 0, 0, 0}, "Unknown compression algorithm: 74"},
      {"stored header cut", {0, 1, 0}, "End of read buffer"},
      {"stored data short", Cat({{0}, Le32(100), Repeat({1}, 10)}), "End of read buffer"},
      {"stored length huge", Cat({{0}, Le32(0xFFFFFFFF), {1}}), "Invalid plain length: 4294967295"},
      {"run-length unit 0", Cat({{1}, Le32(4), {0}, kUnit}), "Invalid unit size: 0"},
      {"run-length no unit byte", Cat({{1}, Le32(4)}), "End of read buffer"},
      {"run-length length far beyond the body", Cat({{1}, Le32(0x0FFFFFFF), {4}, kUnit}), "Buffer end validation failed"},
      {"run-length marker without count", Cat({{1}, Le32(8), {4}, kMarker}), "End of read buffer"},
      {"run-length record without unit", Cat({{1}, Le32(8), {4}, kMarker, {2}, {1, 2}}), "End of read buffer"},
      {"run-length record past the length", Cat({{1}, Le32(8), {4}, kMarker, {3}, kUnit}), "Write buffer full"},
      {"run-length body short", Cat({{1}, Le32(12), {4}, kUnit}), "Buffer end validation failed"},
      {"run-length body long", Cat({{1}, Le32(2), {4}, kUnit}), "Write buffer full"},
      {"lzma stream cut", Bytes(lzma.begin(), lzma.end() - 3), damaged},
      {"lzma no stream", {2, 0, 0, 0, 0, 93}, damaged},
      {"lzma declared length huge", lzmaHugeLength, damaged},
      {"lzma declared length beyond the cap", lzmaBeyondCap, damaged},
      {"block length beyond the cap", Cat({{2}, Le32(0x10000001), {93}}), "Invalid plain length: 268435457"},
      {"lzma bad properties", lzmaBadProperties, damaged},
      {"lzma block length differs", lzmaFlippedLength, "Buffer end validation failed"},
      {"keyed payload changed", keyed, "Checksum error!"},
      {"keyed header cut", {66, 1, 0, 0, 0, 1, 2, 3}, "End of read buffer"},
      {"cipher header cut", {8, 0, 0, 0, 0, 2, 0, 0, 0}, "End of read buffer"},
      {"cipher version", cipherVersion, "Unknown encryption version: 3"},
      {"cipher data changed", cipherFlipped, "Checksum error"},
      {"stored block with bytes appended", Cat({Encode(0, FromString("stored")), Repeat({0}, 4096)}),
       "Buffer end validation failed: bytes after the end of the block"},
      {"lzma block with bytes appended", Cat({lzma, Repeat({0}, 4096)}),
       "Buffer end validation failed: bytes after the end of the block"},
      {"lzma block with one byte appended", Cat({lzma, {7}}), "Buffer end validation failed: bytes after the end of the block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectDecodeError(c.block, c.message);
  }
}

// Every prefix of a valid block is reported, whatever the algorithm; none reads or
// allocates beyond what the block holds.
TEST(CompressTest, TruncatedBlocksAreReported) {
  // Text, a run and random bytes together: the random part keeps every algorithm's block long
  // enough for cuts in the middle as well as near both ends.
  const Bytes input = Cat({FromString("truncate this text, truncate this text"), Repeat(kUnit, 20), RandomBytes(300, 3)});
  for (int32_t algorithm = 0; algorithm <= 8; ++algorithm) {
    SCOPED_TRACE(algorithm);
    const Bytes block = Encode(algorithm, input);
    // Every cut in the headers and near the end, and a sample in between.
    for (size_t cut = 0; cut < block.size(); cut += (cut < 24 || cut + 24 > block.size()) ? 1 : 11) {
      CCompress coder;
      uint8_t* plain = nullptr;
      // The cuts start at 0 bytes and stop one short of the whole block, so each of them has to
      // throw.
      EXPECT_THROW(coder.Decode(block.data(), static_cast<int32_t>(cut), &plain), ErrorMsg) << "cut at " << cut;
      EXPECT_EQ(plain, nullptr);
    }
  }
}

TEST(CompressTest, WithoutThrowingFailuresReturnNothing) {
  CCompress coder;
  // Failures now show only in the return value and in GetLastError, and the same coder goes
  // through all the failures below.
  coder.SetThrowOnError(false);
  uint8_t* plain = nullptr;
  const Bytes stored = Cat({{0}, Le32(100), {1}});
  // 100 bytes are declared and one is present.
  EXPECT_EQ(coder.Decode(stored.data(), static_cast<int32_t>(stored.size()), &plain), -1);
  EXPECT_EQ(plain, nullptr);
  const Bytes lzma = {2, 5, 0, 0, 0, 93, 0, 0, 1, 0, 5, 0, 0, 0, 1, 2};
  // A failed LZMA stream returns 0 here, not -1 as the other failures do. A caller that doesn't
  // want exceptions must therefore look at the pointer as well as the sign of the length.
  EXPECT_EQ(coder.Decode(lzma.data(), static_cast<int32_t>(lzma.size()), &plain), 0);
  EXPECT_EQ(plain, nullptr);
  const Bytes unknown = {12, 0, 0, 0, 0};
  EXPECT_EQ(coder.Decode(unknown.data(), static_cast<int32_t>(unknown.size()), &plain), -1);
  EXPECT_STREQ(GetLastError().message, "Unknown compression algorithm: 12");
  // Still usable afterwards.
  EXPECT_EQ(Decode(Encode(1, kUnit)), kUnit);
  const Bytes good = Encode(3, FromString("fine"));
  // The same coder decodes a good block after three failures, so an error leaves no state behind.
  EXPECT_EQ(coder.Decode(good.data(), static_cast<int32_t>(good.size()), &plain), 4);
  delete[] plain;
}

TEST(CompressTest, LzmaBufferFunctions) {
  const Bytes input = FromString("lzma lzma lzma lzma lzma");
  uint8_t* stream = nullptr;
  size_t length = 0;
  ASSERT_EQ(LzmaEncodeBuffer(input.data(), input.size(), &stream, &length), kLzmaResultOk);
  // The bare stream has no block header, so its properties byte is at index 0, not 5.
  EXPECT_EQ(stream[0], 93);
  uint8_t* plain = nullptr;
  size_t plainLength = 0;
  ASSERT_EQ(LzmaDecodeBuffer(stream, length, &plain, &plainLength), kLzmaResultOk);
  EXPECT_EQ(Bytes(plain, plain + plainLength), input);
  delete[] plain;
  // Four bytes can't hold the stream's header of nine: properties, dictionary size and length. The
  // old pointer was just freed, so the null check after this call also proves that it was
  // replaced.
  EXPECT_EQ(LzmaDecodeBuffer(stream, 4, &plain, &plainLength), kLzmaResultFail);
  EXPECT_EQ(plain, nullptr);
  delete[] stream;

  LzmaEncodeParams params = {16, 2, 3, 0, 1, 5, 4, 18};
  // The loop below changes nothing but matchFinder and succeeds with 0 to 3, so the refusal here
  // comes from the value 4.
  EXPECT_EQ(LzmaEncodeBuffer(input.data(), input.size(), &stream, &length, &params), kLzmaResultFail);
  for (int32_t finder = 0; finder <= 3; ++finder) {
    params.matchFinder = finder;
    // Success hands over a new array on every pass, hence both deletes at the end of the loop
    // body.
    ASSERT_EQ(LzmaEncodeBuffer(input.data(), input.size(), &stream, &length, &params), kLzmaResultOk) << finder;
    ASSERT_EQ(LzmaDecodeBuffer(stream, length, &plain, &plainLength), kLzmaResultOk);
    EXPECT_EQ(Bytes(plain, plain + plainLength), input);
    delete[] plain;
    delete[] stream;
  }
}

// Each parameter set writes its own dictionary size into the stream's properties, whatever
// the input's length: 2^23 for normal and maximum, 2^16 for small.
TEST(CompressTest, LzmaStreamsCarryTheDictionaryOfTheirSet) {
  const struct {
    int32_t algorithm;
    uint32_t dictionary;
  } sets[] = {{2, 1u << 23}, {3, 1u << 16}, {4, 1u << 23}};
  const Bytes inputs[] = {{}, FromString("abc"), Repeat(FromString("dictionary "), 2000), RandomBytes(70001, 3)};
  for (const auto& set : sets) {
    for (const Bytes& input : inputs) {
      SCOPED_TRACE(testing::Message() << "algorithm " << set.algorithm << ", " << input.size() << " bytes");
      const Bytes block = Encode(set.algorithm, input);
      // Five bytes of block header and nine of stream header, present even for empty input.
      ASSERT_GE(block.size(), 14u);
      EXPECT_EQ(block[5], 93);
      EXPECT_EQ(Bytes(block.begin() + 6, block.begin() + 10), Le32(set.dictionary));
      EXPECT_EQ(Decode(block), input);
      // The keyed form scrambles the same stream.
      const Bytes keyed = Encode(set.algorithm + 3, input);
      EXPECT_EQ(keyed.size(), block.size() + 8);
      EXPECT_EQ(Decode(keyed), input);
    }
  }

  const Bytes input = FromString("buffer buffer buffer");
  uint8_t* stream = nullptr;
  size_t length = 0;
  // Without parameters the function uses the same 2^23 dictionary as algorithms 2 and 4.
  ASSERT_EQ(LzmaEncodeBuffer(input.data(), input.size(), &stream, &length), kLzmaResultOk);
  EXPECT_EQ(Bytes(stream + 1, stream + 5), Le32(1u << 23));
  delete[] stream;
  // The first value is the base-2 logarithm of the dictionary size; 12 gives 4096 bytes.
  LzmaEncodeParams params = {12, 2, 3, 0, 1, 5, 3, 18};
  ASSERT_EQ(LzmaEncodeBuffer(input.data(), input.size(), &stream, &length, &params), kLzmaResultOk);
  EXPECT_EQ(Bytes(stream + 1, stream + 5), Le32(1u << 12));
  delete[] stream;
  // A dictionary the decoder would not set up is refused, so nothing unreadable is written.
  for (int32_t log : {11, 27, 31, 40}) {
    params.dictionaryLog = log;
    EXPECT_EQ(LzmaEncodeBuffer(input.data(), input.size(), &stream, &length, &params), kLzmaResultFail) << log;
    // The pointer still held the address of the freed stream before the first refusal, so null
    // proves the function cleared it.
    EXPECT_EQ(stream, nullptr);
  }
}

// --- the compressed-file container ---------------------------------------------------------

namespace {

// A compressed file starts with these four bytes, then a version byte of 1, then the algorithm,
// and the block from byte 6 on.
const std::string kMagic = "\xA7\x51\x4D\xA7";

// Writes the content plain and chooses the algorithm afterwards; the packed file is complete on
// disk once Close returns. Returns void because the ASSERT macros need that.
void WriteContainer(const std::string& path, int32_t algorithm, const std::string& content) {
  File file;
  ASSERT_TRUE(file.Create(path.c_str(), false));
  file.Write(content.data(), static_cast<int32_t>(content.size()));
  ASSERT_TRUE(file.SetCompression(algorithm));
  file.Close();
}

// Reads as many bytes as the whole content has, so the file must be at position 0, where Open
// leaves it. The size is that of the plain content, not of the packed file.
std::string ReadAll(File& file) {
  std::string content(static_cast<size_t>(file.GetCurrentSize()), '\0');
  EXPECT_TRUE(file.Read(content.data(), static_cast<int32_t>(content.size())));
  return content;
}

}  // namespace

// Blocks written by earlier builds, whose streams carry the smallest power of two that held
// the input (2^12 and 2^13 here), still decode, bare and in a container.
TEST(CompressTest, LzmaBlocksWithSmallerDictionariesStillDecode) {
  const std::string text = "Brask fixture text, Brask fixture text!";
  const Bytes small = {
      0x02, 0x27, 0x00, 0x00, 0x00, 0x5d, 0x00, 0x10, 0x00, 0x00, 0x27, 0x00, 0x00, 0x00, 0x00, 0x21, 0x1c,
      0x88, 0x27, 0x66, 0xcd, 0x62, 0xcb, 0xbe, 0xe0, 0xbe, 0x18, 0x6b, 0x36, 0xeb, 0x43, 0x5a, 0xbd, 0xca,
      0x4e, 0x40, 0x6f, 0xdb, 0x2b, 0x4e, 0x2b, 0x7c, 0xfc, 0xff, 0xff, 0x79, 0x80, 0x00, 0x00,
  };
  std::string longer;
  // Each line has 8 bytes, so the text has 5600. That doesn't fit in 2^12 bytes and takes the 2^13
  // dictionary of the second fixture; the 39 bytes of the first take 2^12.
  for (int i = 0; i < 700; ++i) longer += "line " + std::to_string(i % 7) + "\r\n";
  const Bytes larger = {
      0x02, 0xe0, 0x15, 0x00, 0x00, 0x5d, 0x00, 0x20, 0x00, 0x00, 0xe0, 0x15, 0x00, 0x00, 0x00, 0x36, 0x1a, 0x4a,
      0x1f, 0x08, 0xa0, 0x25, 0xc9, 0x4a, 0x08, 0x17, 0xde, 0x7e, 0xf9, 0xf3, 0xc3, 0x7d, 0xa2, 0x0a, 0x38, 0xdc,
      0x77, 0x26, 0x7e, 0x79, 0x7b, 0x26, 0x7f, 0x6b, 0x6b, 0xb5, 0xf8, 0xcc, 0x92, 0x8b, 0xc6, 0xcc, 0x98, 0x3f,
      0x0c, 0xca, 0x71, 0x42, 0x38, 0x6e, 0x55, 0x3f, 0x24, 0xe8, 0xc8, 0x89, 0xed, 0xcc, 0xb5, 0x6d, 0xff, 0xff,
      0x79, 0x98, 0x00, 0x00,
  };
  EXPECT_EQ(ToString(Decode(small)), text);
  EXPECT_EQ(ToString(Decode(larger)), longer);

  // All three LZMA settings write the same block type, so any of their mode bytes can stand before
  // this block.
  for (uint8_t mode : {2, 3, 4}) {
    SCOPED_TRACE(int(mode));
    std::string container = kMagic;
    container += '\x01';
    container += char(mode);
    container += ToString(larger);
    WriteWholeFile("old-packed.bin", container);
    File file;
    ASSERT_TRUE(file.Open("old-packed.bin", true));
    EXPECT_EQ(ReadAll(file), longer);
  }
}

TEST(CompressTest, ContainerFilesRoundTrip) {
  const std::string content = "container content, container content, container content";
  // Starts at 1 because 0 means a plain file without a container.
  for (int32_t algorithm = 1; algorithm <= 8; ++algorithm) {
    SCOPED_TRACE(algorithm);
    WriteContainer("packed.bin", algorithm, content);
    const std::string disk = ReadWholeFile("packed.bin");
    // Six bytes of container header and at least the five of the block's own.
    ASSERT_GE(disk.size(), 11u);
    EXPECT_EQ(disk.substr(0, 4), kMagic);
    EXPECT_EQ(disk[4], 1);
    EXPECT_EQ(disk[5], algorithm);
    // The file holds the header and the block and nothing more.
    Bytes block(disk.begin() + 6, disk.end());
    // Decode refuses bytes after the end of a block, so this also fails if anything was left
    // behind it.
    EXPECT_EQ(ToString(Decode(block)), content);

    for (int32_t mode : {File::kDiskAccess, File::kDiskInMemory}) {
      File file;
      ASSERT_TRUE(file.Open("packed.bin", true, mode));
      EXPECT_EQ(file.GetCompression(), algorithm);
      // Positions count in the plain content; the header isn't visible to the reader.
      EXPECT_EQ(file.GetPosition(), 0);
      EXPECT_EQ(ReadAll(file), content);
    }
  }
}

TEST(CompressTest, ReopenedContainerKeepsItsAlgorithm) {
  WriteContainer("again.bin", 6, "first version of the content");
  {
    File file;
    ASSERT_TRUE(file.Open("again.bin", false));
    file.Seek(0);
    // Replaces only the first five bytes of the unpacked content; the rest has to survive the
    // repacking.
    file.Write("FIRST", 5);
    file.Close();
  }
  const std::string disk = ReadWholeFile("again.bin");
  EXPECT_EQ(disk.substr(0, 4), kMagic);
  // The algorithm wasn't set again after opening, so 6 can only have come from the file.
  EXPECT_EQ(disk[5], 6);
  File file;
  ASSERT_TRUE(file.Open("again.bin"));
  EXPECT_EQ(ReadAll(file), "FIRST version of the content");

  // Setting compression 0 writes the plain content back.
  file.Close();
  ASSERT_TRUE(file.Open("again.bin", false));
  file.SetCompression(0);
  file.Close();
  EXPECT_EQ(ReadWholeFile("again.bin"), "FIRST version of the content");
}

TEST(CompressTest, ContainerShrinksTheDiskFile) {
  // A long compressible disk-access file is rewritten in place and shortened.
  WriteWholeFile("shrink.bin", std::string(100000, 'z'));
  {
    // There is no Close here: the end of this scope destroys the file object, and that must finish
    // the rewrite before the file is read below.
    File file;
    ASSERT_TRUE(file.Open("shrink.bin", false));
    ASSERT_TRUE(file.SetCompression(4));
  }
  const std::string disk = ReadWholeFile("shrink.bin");
  // If the packed data only overwrote the beginning, the old tail would keep the size at 100000.
  EXPECT_LT(disk.size(), 1000u);
  File file;
  ASSERT_TRUE(file.Open("shrink.bin"));
  EXPECT_EQ(ReadAll(file), std::string(100000, 'z'));
}

TEST(CompressTest, NonContainersOpenRaw) {
  struct Case {
    const char* what;
    std::string content;
  };
  // A file counts as a container only with the magic, version 1 and a mode byte other than 0;
  // anything else is read whole, magic included. The literals carry an explicit length because one
  // of them holds a zero byte, which would otherwise end the string.
  const Case cases[] = {
      {"version byte 2", kMagic + std::string("\x02\x02", 2) + "rest"},
      {"mode byte 0", kMagic + std::string("\x01\x00", 2) + "rest"},
      {"magic only", kMagic + std::string("\x01", 1)},
      {"other data", "plain text file"},
      {"short", "ab"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile("raw.bin", c.content);
    for (int32_t mode : {File::kDiskAccess, File::kDiskInMemory}) {
      File file;
      ASSERT_TRUE(file.Open("raw.bin", true, mode));
      EXPECT_EQ(file.GetCompression(), 0);
      EXPECT_EQ(file.GetPosition(), 0);
      EXPECT_EQ(ReadAll(file), c.content);
    }
  }
}

TEST(CompressTest, CorruptContainersAreReported) {
  struct Case {
    const char* what;
    std::string content;
    std::string message;
  };
  // The first case gets its 9 from the mode byte, since the block there starts with the letter a.
  // The last has a valid mode, so its 63 comes from the block's own first byte. The stored block
  // declares 255 bytes and holds 3.
  const Case cases[] = {
      {"unknown mode", kMagic + std::string("\x01\x09", 2) + "abcdef", "bad.bin: Unknown compression algorithm: 9"},
      {"lzma garbage", kMagic + std::string("\x01\x02", 2) + std::string("\x02\x05\0\0\0\x5D\0\0\1\0\5\0\0\0junk", 18),
       "bad.bin: Error in lzmaDecode: 1 (the compressed data is damaged)"},
      {"stored block short", kMagic + std::string("\x01\x01", 2) + std::string("\x00\xFF\0\0\0abc", 8),
       "bad.bin: End of read buffer"},
      {"unknown block", kMagic + std::string("\x01\x01", 2) + std::string("\x3F\0\0\0\0", 5),
       "bad.bin: Unknown compression algorithm: 63"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile("bad.bin", c.content);
    File file;
    try {
      file.Open("bad.bin");
      ADD_FAILURE() << "no error";
    } catch (const ErrorMsg& e) {
      // The file layer reports the coder's error under its own class and puts the file name before
      // the message.
      EXPECT_STREQ(e.className, "File");
      EXPECT_EQ(std::string(e.message), c.message);
    }
    file.Close();
    // The faulty file is left as it was.
    EXPECT_EQ(ReadWholeFile("bad.bin"), c.content);
  }
}

TEST(CompressTest, EmbeddedBlocks) {
  const Bytes first = Encode(2, FromString("first embedded block"));
  const Bytes second = Encode(1, Repeat(kUnit, 9));
  File file;
  file.CreateInMemory(0);
  // An embedded block is preceded by its length as a 32-bit integer, which ReadCompressedBlock
  // reads first to know where the block ends. The casts pick the overload that writes exactly
  // that.
  file.Write(static_cast<int32_t>(first.size()));
  file.Write(first.data(), static_cast<int32_t>(first.size()));
  file.Write(static_cast<int32_t>(second.size()));
  file.Write(second.data(), static_cast<int32_t>(second.size()));
  // Announces 1000 bytes where only two follow.
  file.Write(static_cast<int32_t>(1000));
  file.Write("xy", 2);
  file.Seek(0);
  uint8_t* plain = nullptr;
  ASSERT_EQ(file.ReadCompressedBlock(&plain), 20);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 20), "first embedded block");
  delete[] plain;
  // Nine units of four bytes. It works only if the first call stopped exactly at the end of its
  // block.
  ASSERT_EQ(file.ReadCompressedBlock(&plain), 36);
  EXPECT_EQ(Bytes(plain, plain + 36), Repeat(kUnit, 9));
  delete[] plain;
  try {
    file.ReadCompressedBlock(&plain);
    ADD_FAILURE() << "no error";
  } catch (const ErrorMsg& e) {
    // The message has the usual form of file name, colon and text; a file in memory has no name,
    // so it starts with the colon.
    EXPECT_STREQ(e.message, ": Invalid block length: 1000");
  }
  EXPECT_EQ(plain, nullptr);
}

// Changed bytes anywhere in a block either decode to something or are reported; nothing
// reads outside the block (the sanitizer build watches).
TEST(CompressTest, DamagedBlocksNeverOverrun) {
  const Bytes input = Cat({FromString("damage this text, damage this text"), Repeat(kMarker, 5), RandomBytes(200, 5)});
  // A fixed seed makes the same damage in every run, so a failure can be repeated.
  std::mt19937 generator(11);
  for (int32_t algorithm = 0; algorithm <= 8; ++algorithm) {
    const Bytes block = Encode(algorithm, input);
    for (int i = 0; i < 60; ++i) {
      Bytes damaged = block;
      // The random value may equal the old byte, which leaves the block intact; that is why
      // success is accepted here and only the length is checked.
      damaged[generator() % damaged.size()] = static_cast<uint8_t>(generator());
      CCompress coder;
      uint8_t* plain = nullptr;
      try {
        int32_t length = coder.Decode(damaged.data(), static_cast<int32_t>(damaged.size()), &plain);
        EXPECT_GE(length, 0);
        EXPECT_LE(length, CCompress::kMaxPlainLength);
      } catch (const ErrorMsg&) {
        EXPECT_EQ(plain, nullptr);
      }
      // After an exception the pointer is null, and delete[] on null does nothing.
      delete[] plain;
    }
  }
}

// Blocks written by earlier builds: the keyed stream and the cipher (both versions) must
// keep reading them, whatever their implementation becomes.
TEST(CompressTest, StoredKeyedAndCipherBlocksStillDecode) {
  const std::string text = "Brask fixture text, Brask fixture text!";
  const Bytes keyed = {
      0x42, 0x27, 0x00, 0x00, 0x00, 0x6f, 0x1a, 0xf2, 0x5c, 0x60, 0x00, 0xca, 0xf3, 0x8a, 0x6c, 0x55, 0x7a, 0x0d, 0xac,
      0x45, 0x7a, 0x97, 0xe4, 0x23, 0x99, 0x2c, 0x83, 0xd7, 0xf5, 0xda, 0x20, 0x26, 0x96, 0xce, 0x60, 0x87, 0x28, 0xf2,
      0xa8, 0xa5, 0x14, 0x66, 0x15, 0xa1, 0x33, 0x5f, 0x93, 0xc9, 0xb9, 0x28, 0x97, 0x4a, 0xac, 0x00, 0x7f, 0xb9, 0x32,
  };
  const Bytes cipherVersion2 = {
      0x08, 0x27, 0x00, 0x00, 0x00, 0x02, 0x3a, 0x6b, 0x0c, 0xbc, 0x56, 0x7c, 0x4e, 0x64, 0x68, 0x4f, 0x40,
      0xfe, 0xe2, 0x1d, 0x67, 0x0c, 0xde, 0xb7, 0x6b, 0xfa, 0x29, 0x08, 0x1f, 0xaf, 0xe4, 0x5a, 0x37, 0x67,
      0x56, 0xe2, 0x58, 0x87, 0x04, 0xa2, 0x89, 0x17, 0xb1, 0xe7, 0xda, 0xa7, 0x1e, 0x62, 0x30,
  };
  const Bytes cipherVersion1 = {
      0x08, 0x27, 0x00, 0x00, 0x00, 0x01, 0x3a, 0x6b, 0x0c, 0xbc, 0xb4, 0x65, 0xd0, 0xaf, 0x1c, 0x6c, 0x81,
      0x90, 0x85, 0x35, 0xed, 0xff, 0xda, 0xe5, 0xdf, 0xda, 0xc7, 0xa8, 0x6d, 0x47, 0xc6, 0x5f, 0x57, 0xd8,
      0x9e, 0x67, 0x6d, 0x80, 0xad, 0xc9, 0x8b, 0x86, 0x1f, 0xde, 0x58, 0x50, 0x42, 0x81, 0x6e,
  };
  EXPECT_EQ(ToString(Decode(keyed)), text);
  EXPECT_EQ(ToString(Decode(cipherVersion2)), text);
  EXPECT_EQ(ToString(Decode(cipherVersion1)), text);
  // New blocks use version 2, byte for byte as stored; version 1 is still read but no longer
  // written. The comparison is possible because the cipher, unlike the keyed form, takes no random
  // seed.
  EXPECT_EQ(Encode(8, FromString(text)), cipherVersion2);
}

TEST(CompressTest, KeyedBlocksLeaveTheProgramWideRandomSequenceAlone) {
  SeedRandom(1234);
  uint32_t expected[4];
  // Records what the shared generator gives right after seeding.
  for (uint32_t& value : expected) value = RandomUInt32();

  SeedRandom(1234);
  const Bytes input = FromString("keyed blocks are coded with a generator of their own");
  for (int32_t algorithm : {5, 6, 7}) {
    Bytes block = Encode(algorithm, input);
    EXPECT_EQ(Decode(block), input) << algorithm;
  }
  // Had coding or decoding drawn even one number from the shared generator, the sequence would be
  // shifted and these comparisons would fail.
  for (uint32_t value : expected) EXPECT_EQ(RandomUInt32(), value);
}
