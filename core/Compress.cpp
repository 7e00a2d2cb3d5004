/*
 * Packs byte arrays into self-describing blocks and unpacks them again, and lets File keep its
 * whole content in such a block behind a six-byte header. A block starts with an algorithm byte
 * and the plain length as four little-endian bytes; what follows depends on the algorithm. Encode
 * and Decode pick the coder, which goes through one shared write buffer and read position, and the
 * finished array passes to the caller, who frees it with delete[]. Failures are reported through
 * Error; if that returns, CodingFailure unwinds to Encode or Decode, which turns it into a return
 * value. The LZMA functions work without a CCompress and report by result code.
 */
#include "core/Compress.h"

#include <lzma.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "core/CompressKeys.h"
#include "core/File.h"
#include "core/Random.h"

namespace {

constexpr uint8_t kContainerMagic[4] = {0xA7, 0x51, 0x4D, 0xA7};
constexpr uint8_t kContainerVersion = 1;
// Four magic bytes, the container version and the algorithm number.
constexpr int32_t kContainerHeaderLength = 6;
constexpr uint8_t kKeyedFlag = 64;
// Lies just above the six bits that Decode keeps as the algorithm number, so a keyed normal LZMA
// block starts with 2 + 64 = 66.
constexpr int32_t kLzmaHeaderLength = 5;
// Algorithm byte, plain length (4), seed (4) and check word (4); the LZMA stream starts at offset
// 13.
constexpr int32_t kKeyedLzmaHeaderLength = 13;
// Algorithm byte, plain length (4), cipher version (1) and check word (4).
constexpr int32_t kCipherHeaderLength = 10;
constexpr int32_t kLzmaPropertiesLength = 5;
// The stream repeats the plain length after its five property bytes, so an LZMA block states it
// twice and DecodeLzma compares the two.
constexpr int32_t kLzmaStreamHeaderLength = kLzmaPropertiesLength + 4;
// A block is a whole file's content: bytes after its data were added to it.
constexpr const char* kTrailingDataMessage = "Buffer end validation failed: bytes after the end of the block";

// The three LZMA parameter sets, by algorithm number 2-4 (and 5-7).
constexpr LzmaEncodeParams kLzmaNormalParams = {23, 2, 3, 0, 1, 32, 3, 32};
constexpr LzmaEncodeParams kLzmaSmallParams = {16, 2, 3, 0, 1, 5, 3, 18};
constexpr LzmaEncodeParams kLzmaMaximumParams = {23, 2, 3, 0, 0, 128, 2, 80};

// Thrown after Error when the reporter does not throw, to leave the coder at once.
struct CodingFailure {};

// Assembled byte by byte, so the result does not depend on the machine's byte order and the
// address needs no alignment.
uint32_t LoadUInt32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}

void StoreUInt32(uint32_t value, uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A seed word for a new keyed block, from the clock and a counter: never from the
// program-wide generator.
uint32_t NewKeyedStreamSeed() {
  // Shared by all threads and atomic, so two calls that read the same clock values still mix
  // different numbers.
  static std::atomic<uint32_t> counter{0};
  uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  x ^= static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) << 7;
  x += 0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>(x ^ (x >> 31));
}

// Scrambles (encoding) or restores (decoding) the keyed payload in place and returns the
// check word, formed from running XOR sums over the plain and the scrambled data.
uint32_t ApplyKeyedStream(uint8_t* data, size_t length, uint32_t seed, bool encoding) {
  // A generator object of the stream's own, so that coding a block never moves the
  // program-wide random sequence.
  MersenneTwister generator;
  // The same seed gives the same sequence again, which is why EncodeLzma stores the seed in the
  // block.
  generator.Seed(seed, compress_keys::kKeyedStreamSeedHigh);
  uint32_t plainSum = 0;
  uint32_t scrambledSum = 0;
  size_t words = length / 4;
  for (size_t i = 0; i < words; ++i) {
    uint32_t in = LoadUInt32(data + 4 * i);
    // XOR undoes itself, so this one line both scrambles and restores. Exactly one generator word
    // is drawn per data word, in order; an extra draw would shift everything after it.
    uint32_t out = in ^ generator.NextUInt32() ^ compress_keys::kKeyedStreamMask;
    StoreUInt32(out, data + 4 * i);
    // Each sum is fed the same side of the data in both directions, so encoder and decoder arrive
    // at the same check word. The rotation makes a word's position count, not just its value.
    plainSum = std::rotl(plainSum, 1) ^ (encoding ? in : out);
    scrambledSum = std::rotl(scrambledSum, 1) ^ (encoding ? out : in);
  }
  // The last one to three bytes share one more generator word, lowest byte first, without the
  // mask. With length 7, bytes 4, 5 and 6 take bits 0-7, 8-15 and 16-23.
  if (length % 4 != 0) {
    uint32_t tail = generator.NextUInt32();
    for (size_t j = 0; j < length % 4; ++j) {
      uint8_t in = data[4 * words + j];
      uint8_t out = static_cast<uint8_t>(in ^ (tail >> (8 * j)));
      data[4 * words + j] = out;
      plainSum = std::rotl(plainSum, 1) ^ (encoding ? in : out);
      scrambledSum = std::rotl(scrambledSum, 1) ^ (encoding ? out : in);
    }
  }
  return plainSum ^ std::rotl(scrambledSum, 16) ^ compress_keys::kKeyedStreamCheckSalt;
}

// The cipher's eight key words: fixed in version 1, derived from the block length in 2.
void CipherKey(int version, uint32_t blockLength, uint32_t key[8]) {
  // Version 2 XORs each fixed word with a mix of the block length and the word's index. The length
  // is that of the whole block with its ten header bytes, and encoder and decoder must pass the
  // same one or the key words differ.
  for (uint32_t i = 0; i < 8; ++i) {
    key[i] = compress_keys::kCipherKey[i];
    if (version == 2) {
      uint32_t x = blockLength * 0x85EBCA6Bu + i * compress_keys::kCipherIndexStep;
      x ^= x >> 16;
      x *= 0x7FEB352Du;
      x ^= x >> 15;
      x *= 0x846CA68Bu;
      x ^= x >> 16;
      key[i] ^= x;
    }
  }
}

// Enciphers or deciphers in place; returns the check word accumulated over the plain data.
uint32_t ApplyCipher(uint8_t* data, size_t length, const uint32_t key[8], bool encoding) {
  uint32_t check = compress_keys::kCipherCheckStart;
  size_t words = length / 4;
  for (size_t i = 0; i < words; ++i) {
    uint32_t term = static_cast<uint32_t>(i) * compress_keys::kCipherIndexStep;
    uint32_t in = LoadUInt32(data + 4 * i);
    // Enciphering adds the key word and then XORs the index term, so deciphering XORs first and
    // subtracts second. All of it wraps modulo 2^32, which keeps the steps exactly reversible.
    uint32_t plain = encoding ? in : (in ^ term) - key[i % 8];
    StoreUInt32(encoding ? (in + key[i % 8]) ^ term : plain, data + 4 * i);
    // Runs over the plain words in both directions, so a decoder can only form it after
    // deciphering.
    check = std::rotl(check, 3) + plain;
  }
  // The tail uses the key word next in turn, by XOR alone. With length 10 there are two whole
  // words, and bytes 8 and 9 take the low two bytes of key[2].
  uint32_t tailKey = key[words % 8];
  for (size_t j = 0; j < length % 4; ++j) {
    uint8_t& byte = data[4 * words + j];
    uint8_t plain = encoding ? byte : static_cast<uint8_t>(byte ^ (tailKey >> (8 * j)));
    byte = encoding ? static_cast<uint8_t>(byte ^ (tailKey >> (8 * j))) : plain;
    check = std::rotl(check, 3) + plain;
  }
  return check;
}

}  // namespace

// --- Adler-32 ------------------------------------------------------------------------------

uint32_t Adler32(const void* data, size_t length) {
  // 1 is also the checksum of empty data.
  if (!data) return 1;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint32_t a = 1;
  uint32_t b = 0;
  while (length > 0) {
    // 5552 is the longest run for which b cannot overflow 32 bits when both sums start below
    // 65521, so the costly modulo is needed only once per chunk.
    size_t chunk = std::min<size_t>(length, 5552);
    length -= chunk;
    for (size_t i = 0; i < chunk; ++i) {
      a += bytes[i];
      b += a;
    }
    bytes += chunk;
    a %= 65521;
    b %= 65521;
  }
  // For "abc" (97, 98, 99) a goes 98, 196, 295 and b goes 98, 294, 589, which gives 0x024D0127.
  return (b << 16) | a;
}

// --- LZMA ----------------------------------------------------------------------------------

int LzmaEncodeBuffer(const uint8_t* input, size_t length, uint8_t** output, size_t* outputLength,
                     const LzmaEncodeParams* params) {
  *output = nullptr;
  *outputLength = 0;
  // Without a parameter set the maximum one is used.
  const LzmaEncodeParams& p = params ? *params : kLzmaMaximumParams;
  static constexpr lzma_match_finder kMatchFinders[] = {LZMA_MF_BT2, LZMA_MF_BT3, LZMA_MF_BT4, LZMA_MF_HC4};
  // A dictionary beyond the decoder's cap would write streams that no build reads back.
  if (p.matchFinder < 0 || p.matchFinder > 3 || p.dictionaryLog < 12 ||
      (1ull << std::min(p.dictionaryLog, 40)) > CCompress::kMaxLzmaDictionary) {
    // The range test on matchFinder also guards the table lookup below.
    return kLzmaResultFail;
  }
  if (length > static_cast<size_t>(CCompress::kMaxPlainLength) || (!input && length > 0)) return kLzmaResultFail;

  lzma_options_lzma options;
  // The preset returns true on failure. It fills every option first, so that fields not
  // overwritten below hold valid values.
  if (lzma_lzma_preset(&options, 6)) return kLzmaResultFail;
  // The stream carries the parameter set's own dictionary size whatever the input's length,
  // so written blocks are the same for every build (the decoder sets up no more than the
  // plain length needs).
  options.dict_size = 1u << p.dictionaryLog;
  options.pb = static_cast<uint32_t>(p.posStateBits);
  options.lc = static_cast<uint32_t>(p.literalContextBits);
  options.lp = static_cast<uint32_t>(p.literalPosBits);
  options.mode = p.fastMode ? LZMA_MODE_FAST : LZMA_MODE_NORMAL;
  options.nice_len = static_cast<uint32_t>(p.fastBytes);
  options.mf = kMatchFinders[p.matchFinder];
  options.depth = static_cast<uint32_t>(p.matchFinderCycles);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

  // The output area is fixed: larger than LZMA's worst-case growth, never enlarged.
  size_t areaLength = length * 21 / 20 + 65536;
  // A fixed 65536 bytes are added to the 5 percent, so even an empty input has room for the header
  // and the end of the stream.
  std::vector<uint8_t> area;
  try {
    area.resize(areaLength);
  } catch (const std::bad_alloc&) {
    return kLzmaResultOutOfMemory;
  }
  // The raw encoder writes no header, so the nine bytes are made here: packed properties,
  // dictionary size and plain length. With pb 2, lp 0 and lc 3 the first byte is (2 * 5 + 0) * 9 +
  // 3 = 93.
  area[0] = static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);
  StoreUInt32(options.dict_size, &area[1]);
  StoreUInt32(static_cast<uint32_t>(length), &area[kLzmaPropertiesLength]);

  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret ret = lzma_raw_encoder(&stream, filters);
  if (ret != LZMA_OK) return ret == LZMA_MEM_ERROR ? kLzmaResultOutOfMemory : kLzmaResultFail;
  static const uint8_t kEmpty = 0;
  // An empty input may come as a null pointer; the coder is given a real address instead.
  stream.next_in = input ? input : &kEmpty;
  stream.avail_in = length;
  stream.next_out = area.data() + kLzmaStreamHeaderLength;
  stream.avail_out = areaLength - kLzmaStreamHeaderLength;
  do {
    // The whole input is already there, so every call asks to finish. If the area fills up first,
    // the loop ends with LZMA_OK, which the test below reports as a failure.
    ret = lzma_code(&stream, LZMA_FINISH);
  } while (ret == LZMA_OK && stream.avail_out > 0);
  size_t written = kLzmaStreamHeaderLength + static_cast<size_t>(stream.total_out);
  lzma_end(&stream);
  if (ret != LZMA_STREAM_END) return ret == LZMA_MEM_ERROR ? kLzmaResultOutOfMemory : kLzmaResultFail;

  // Copies the stream into an array of its exact length, which the caller must free with delete[].
  // The nothrow form turns a lack of memory into a result code.
  uint8_t* result = new (std::nothrow) uint8_t[written];
  if (!result) return kLzmaResultOutOfMemory;
  std::memcpy(result, area.data(), written);
  *output = result;
  *outputLength = written;
  return kLzmaResultOk;
}

// Decodes a nine-byte header and the raw LZMA stream behind it. On success the caller owns the
// array; on any other result the output is null and its length 0.
int LzmaDecodeBuffer(const uint8_t* input, size_t length, uint8_t** output, size_t* outputLength) {
  *output = nullptr;
  *outputLength = 0;
  if (!input || length < static_cast<size_t>(kLzmaStreamHeaderLength)) return kLzmaResultFail;
  uint32_t properties = input[0];
  // lc takes nine values and lp and pb five each, so 224 is the largest byte the packing can give.
  if (properties >= 9 * 5 * 5) return kLzmaResultFail;
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 6)) return kLzmaResultFail;
  // Undoes the encoder's packing: 93 gives lc = 93 % 9 = 3, lp = 10 % 5 = 0 and pb = 93 / 45 = 2.
  options.lc = properties % 9;
  options.lp = (properties / 9) % 5;
  options.pb = properties / 45;
  uint32_t declaredDictionary = LoadUInt32(input + 1);
  uint32_t plainLength = LoadUInt32(input + kLzmaPropertiesLength);
  // Tested before anything is allocated from the stated length.
  if (plainLength > static_cast<uint32_t>(CCompress::kMaxPlainLength)) return kLzmaResultFail;
  // No match reaches before the start, so the dictionary never needs to exceed the plain
  // length; and a corrupt dictionary size must not cost memory (a stream that really
  // needs more fails cleanly with a data error).
  options.dict_size = std::max<uint32_t>(
      LZMA_DICT_SIZE_MIN, std::min({declaredDictionary, plainLength, CCompress::kMaxLzmaDictionary}));
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret ret = lzma_raw_decoder(&stream, filters);
  if (ret != LZMA_OK) return ret == LZMA_MEM_ERROR ? kLzmaResultOutOfMemory : kLzmaResultFail;

  // The output grows with what the stream really produces, up to the declared length and
  // one byte more (so that a longer stream shows), rather than trusting the declared length.
  const size_t limit = static_cast<size_t>(plainLength) + 1;
  // Starts with eight times the compressed size, at least 64 KB, but never above the limit. A
  // 100,000-byte payload that declares 1,000,000 bytes starts with 800,000 and grows once, to
  // 1,000,001.
  size_t capacity = std::min(limit, std::max<size_t>(65536, (length - kLzmaStreamHeaderLength) * 8));
  uint8_t* result = new (std::nothrow) uint8_t[capacity];
  if (!result) {
    lzma_end(&stream);
    return kLzmaResultOutOfMemory;
  }
  stream.next_in = input + kLzmaStreamHeaderLength;
  stream.avail_in = length - kLzmaStreamHeaderLength;
  stream.next_out = result;
  stream.avail_out = capacity;
  int status = kLzmaResultOk;
  for (;;) {
    // A stream that is cut off makes no more progress, and the library then answers with
    // LZMA_BUF_ERROR, which ends the loop as a failure.
    ret = lzma_code(&stream, LZMA_FINISH);
    if (ret == LZMA_STREAM_END) break;
    if (ret != LZMA_OK) {
      status = ret == LZMA_MEM_ERROR ? kLzmaResultOutOfMemory : kLzmaResultFail;
      break;
    }
    if (stream.avail_out == 0) {
      // The area is full at one byte more than declared and the end has not come, so the stream is
      // longer than it states.
      if (capacity >= limit) {
        status = kLzmaResultFail;
        break;
      }
      size_t grown = std::min(limit, capacity * 2);
      uint8_t* larger = new (std::nothrow) uint8_t[grown];
      if (!larger) {
        status = kLzmaResultOutOfMemory;
        break;
      }
      std::memcpy(larger, result, capacity);
      delete[] result;
      result = larger;
      // The coder still points into the freed array, so its output position must move to the same
      // offset in the new one before the next call.
      stream.next_out = result + capacity;
      stream.avail_out = grown - capacity;
      capacity = grown;
    }
  }
  size_t produced = static_cast<size_t>(stream.total_out);
  const size_t unread = stream.avail_in;
  lzma_end(&stream);
  // Catches a stream that ends properly but early, and one that ends exactly on the extra byte.
  if (status == kLzmaResultOk && produced != plainLength) status = kLzmaResultFail;
  // Bytes after the end marker are no part of the stream: something was appended.
  if (status == kLzmaResultOk && unread != 0) status = kLzmaResultTrailingData;
  if (status != kLzmaResultOk) {
    delete[] result;
    return status;
  }
  *output = result;
  *outputLength = produced;
  return kLzmaResultOk;
}

// --- CCompress -----------------------------------------------------------------------------

CCompress::CCompress() { SetClassName("CCompress"); }

CCompress::~CCompress() { ResetWriteBuffer(); }

// The number is not checked here; Encode refuses one out of range. The unit size goes back to 4,
// so SetUnitSize has to be called after this to have an effect.
void CCompress::SetAlgorithm(int32_t number) {
  algorithm = number;
  unitSize = 4;
}

// The width is stored in one byte, and the run-length coder's marker and unit arrays hold 255
// bytes.
void CCompress::SetUnitSize(int32_t width) { unitSize = std::clamp(width, 1, 255); }

void CCompress::ResetWriteBuffer() {
  delete[] writeBuffer;
  writeBuffer = nullptr;
  writePosition = 0;
  writeCapacity = 0;
}

void CCompress::StartWriteBuffer(int64_t length) {
  ResetWriteBuffer();
  if (length < 0 || length > 0x7FFFFFFF) {
    Error("Write buffer full");
    throw CodingFailure();
  }
  // At least one byte is allocated, so an empty result still has a non-null pointer;
  // File::Decompress takes null as a failure. The capacity keeps the true length, 0.
  writeBuffer = new uint8_t[std::max<int64_t>(length, 1)];
  writeCapacity = static_cast<int32_t>(length);
}

void CCompress::WriteBytes(const void* source, int64_t count) {
  // Compared in 64 bits, and before anything is copied, so a refused write leaves buffer and
  // position as they were.
  if (count > static_cast<int64_t>(writeCapacity) - writePosition) {
    Error("Write buffer full");
    throw CodingFailure();
  }
  // The guard keeps a null source, as for empty input, away from memcpy.
  if (count > 0) std::memcpy(writeBuffer + writePosition, source, static_cast<size_t>(count));
  writePosition += static_cast<int32_t>(count);
}

void CCompress::WriteUInt32(uint32_t value) {
  uint8_t bytes[4];
  StoreUInt32(value, bytes);
  WriteBytes(bytes, 4);
}

void CCompress::ReadBytes(void* destination, int64_t count) {
  // Subtracting the position instead of adding the count keeps the comparison free of overflow.
  if (count < 0 || count > static_cast<int64_t>(readLength) - readPosition) {
    Error("End of read buffer");
    throw CodingFailure();
  }
  if (count > 0) std::memcpy(destination, readBuffer + readPosition, static_cast<size_t>(count));
  readPosition += static_cast<int32_t>(count);
}

uint8_t CCompress::ReadByte() {
  uint8_t value;
  ReadBytes(&value, 1);
  return value;
}

uint32_t CCompress::ReadUInt32() {
  uint8_t bytes[4];
  ReadBytes(bytes, 4);
  return LoadUInt32(bytes);
}

int32_t CCompress::ReadPlainLength() {
  // Jumps to the length field behind the algorithm byte wherever reading stood, and leaves the
  // position at 5. A caller that has read further must set the position again, as DecodeCipher
  // does.
  readPosition = 1;
  uint32_t length = ReadUInt32();
  if (length > static_cast<uint32_t>(kMaxPlainLength)) {
    Error("Invalid plain length: %u", length);
    throw CodingFailure();
  }
  return static_cast<int32_t>(length);
}

// Passes the written bytes to the caller. A buffer filled exactly is given away as it is; one that
// was estimated too large is copied into an array of the right length.
int32_t CCompress::HandOver(uint8_t** output) {
  int32_t length = writePosition;
  if (writePosition == writeCapacity) {
    *output = writeBuffer;
    // Cleared before ResetWriteBuffer, which would otherwise delete the array just given to the
    // caller.
    writeBuffer = nullptr;
  } else {
    *output = new uint8_t[std::max(length, 1)];
    std::memcpy(*output, writeBuffer, static_cast<size_t>(length));
  }
  ResetWriteBuffer();
  return length;
}

int32_t CCompress::Encode(uint8_t** output, int32_t inputLength, const uint8_t* input) {
  *output = nullptr;
  // Returns without a message; File::WriteCompressed reports this case itself.
  if (algorithm < kStored || algorithm > kCipher) return -1;
  if (inputLength < 0 || inputLength > kMaxPlainLength || (!input && inputLength > 0)) {
    Error("Invalid input buffer");
    return -1;
  }
  try {
    switch (algorithm) {
      case kStored:
        return EncodeStored(output, inputLength, input);
      case kRunLength:
        return EncodeRunLength(output, inputLength, input);
      case kCipher:
        return EncodeCipher(output, inputLength, input);
      default:
        return EncodeLzma(output, inputLength, input);
    }
  } catch (const CodingFailure&) {
    // Frees a half-written block. When Error throws an exception of its own, that passes by this
    // handler, and the buffer stays until the next reset or the destructor.
    ResetWriteBuffer();
    return -1;
  }
}

int32_t CCompress::Decode(const uint8_t* block, int32_t blockLength, uint8_t** output) {
  *output = nullptr;
  if (!block || blockLength < 2) {
    Error("Invalid input buffer");
    return -1;
  }
  // The block is only borrowed, so it must stay valid until the call returns.
  readBuffer = block;
  readLength = blockLength;
  readPosition = 0;
  // Drops the two high bits, among them the keyed flag: 66 & 63 = 2 goes to DecodeLzma, which
  // looks at the flag again. The keyed numbers 5 to 7 choose an encoder and never stand in a
  // block's first byte.
  int32_t number = block[0] & 63;
  try {
    switch (number) {
      case kStored:
        return DecodeStored(output);
      case kRunLength:
        return DecodeRunLength(output);
      case kLzmaNormal:
      case kLzmaSmall:
      case kLzmaMaximum:
        return DecodeLzma(output);
      case kCipher:
        return DecodeCipher(output);
      default:
        Error("Unknown compression algorithm: %i", block[0]);
        return -1;
    }
  } catch (const CodingFailure&) {
    ResetWriteBuffer();
    // A failed LZMA block gives 0 and the others -1. An empty plain text also gives 0, so callers
    // tell the two apart by the output pointer, which stays null on failure.
    return number >= kLzmaNormal && number <= kLzmaMaximum ? 0 : -1;
  }
}

// --- stored --------------------------------------------------------------------------------

int32_t CCompress::EncodeStored(uint8_t** output, int32_t inputLength, const uint8_t* input) {
  // The five bytes are the algorithm byte and the length. The size is exact, so HandOver gives the
  // buffer away without a copy.
  StartWriteBuffer(static_cast<int64_t>(inputLength) + 5);
  WriteByte(kStored);
  WriteUInt32(static_cast<uint32_t>(inputLength));
  WriteBytes(input, inputLength);
  return HandOver(output);
}

int32_t CCompress::DecodeStored(uint8_t** output) {
  int32_t length = ReadPlainLength();
  if (length > readLength - readPosition) {
    Error("End of read buffer");
    throw CodingFailure();
  }
  if (length < readLength - readPosition) {
    Error("%s", kTrailingDataMessage);
    throw CodingFailure();
  }
  StartWriteBuffer(length);
  WriteBytes(readBuffer + readPosition, length);
  readPosition += length;
  return HandOver(output);
}

// --- run-length code -----------------------------------------------------------------------

int32_t CCompress::EncodeRunLength(uint8_t** output, int32_t inputLength, const uint8_t* input) {
  const int32_t u = unitSize;
  const int64_t units = inputLength / u;
  uint8_t marker[255];
  // For a unit size of 4 the marker is the bytes 10, 11, 12, 13. The decoder builds the same one
  // from the unit size in the block.
  for (int32_t i = 0; i < u; ++i) marker[i] = static_cast<uint8_t>(10 + i);

  // An upper bound that HandOver trims. The worst growth comes from lone marker units, which turn
  // u bytes into 2u + 1, and these can be at most every second unit because equal neighbours join
  // into a run. The last 6 bytes are the header.
  StartWriteBuffer((3 * u * units + 1) / 2 + u * (units + 1) + 6);
  WriteByte(kRunLength);
  WriteUInt32(static_cast<uint32_t>(inputLength));
  WriteByte(static_cast<uint8_t>(u));
  int64_t consumed = 0;
  for (int64_t i = 0; i < units;) {
    const uint8_t* unit = input + i * u;
    int64_t run = 1;
    while (i + run < units && std::memcmp(input + (i + run) * u, unit, static_cast<size_t>(u)) == 0) ++run;
    // Two equal units cost 2u bytes as they are but 2u + 1 as a record, so a run has to be longer.
    // A unit that equals the marker is always written as a record, even alone, because the decoder
    // would take it for the start of one.
    if (run > 2 || std::memcmp(unit, marker, static_cast<size_t>(u)) == 0) {
      // The count is one byte, so a run of 600 becomes records of 255, 255 and 90. With a unit
      // size of 4 that is 27 bytes for 2400.
      for (int64_t left = run; left > 0; left -= 255) {
        WriteBytes(marker, u);
        WriteByte(static_cast<uint8_t>(std::min<int64_t>(left, 255)));
        WriteBytes(unit, u);
      }
      i += run;
      consumed += run * u;
    } else {
      WriteBytes(unit, u);
      ++i;
      consumed += u;
    }
  }
  int32_t tail = inputLength % u;
  // The bytes that fill no whole unit go last and unmarked; the decoder knows them by there being
  // fewer than u left.
  WriteBytes(input + units * u, tail);
  consumed += tail;
  if (consumed != inputLength) {
    Error("Invalid number of bytes written");
    throw CodingFailure();
  }
  return HandOver(output);
}

int32_t CCompress::DecodeRunLength(uint8_t** output) {
  int32_t length = ReadPlainLength();
  // The unit size comes from the block, so the coder's own setting does not matter for decoding.
  readUnitSize = ReadByte();
  const int32_t u = readUnitSize;
  if (u == 0) {
    Error("Invalid unit size: %i", u);
    throw CodingFailure();
  }
  // A record of 2u + 1 bytes yields at most 255 units, so no honest body yields more than
  // 128 bytes for each of its bytes.
  if (static_cast<int64_t>(length) > 128 * static_cast<int64_t>(readLength - readPosition) + u) {
    Error("Buffer end validation failed");
    throw CodingFailure();
  }
  uint8_t marker[255];
  for (int32_t i = 0; i < u; ++i) marker[i] = static_cast<uint8_t>(10 + i);
  StartWriteBuffer(length);
  uint8_t unit[255];
  while (readLength - readPosition >= u) {
    ReadBytes(unit, u);
    if (std::memcmp(unit, marker, static_cast<size_t>(u)) != 0) {
      WriteBytes(unit, u);
      continue;
    }
    uint8_t count = ReadByte();
    ReadBytes(unit, u);
    // The whole run is tested at once, before any of its units is written. A count of 0 passes and
    // writes nothing.
    if (static_cast<int64_t>(count) * u > static_cast<int64_t>(writeCapacity) - writePosition) {
      Error("Write buffer full");
      throw CodingFailure();
    }
    for (uint8_t c = 0; c < count; ++c) WriteBytes(unit, u);
  }
  WriteBytes(readBuffer + readPosition, readLength - readPosition);
  readPosition = readLength;
  // Too much output is stopped while writing; this catches a body that yields less than the header
  // states.
  if (writePosition != length) {
    Error("Buffer end validation failed");
    throw CodingFailure();
  }
  return HandOver(output);
}

// --- LZMA and the keyed stream -------------------------------------------------------------

int32_t CCompress::EncodeLzma(uint8_t** output, int32_t inputLength, const uint8_t* input) {
  const bool keyed = algorithm >= kKeyedLzmaNormal;
  // Keyed numbers 5, 6 and 7 use the parameter sets of 2, 3 and 4.
  const int32_t set = keyed ? algorithm - 3 : algorithm;
  const LzmaEncodeParams& params = set == kLzmaNormal ? kLzmaNormalParams
                                   : set == kLzmaSmall ? kLzmaSmallParams
                                                       : kLzmaMaximumParams;
  uint8_t* stream = nullptr;
  size_t streamLength = 0;
  int result = LzmaEncodeBuffer(input, static_cast<size_t>(inputLength), &stream, &streamLength, &params);
  if (result != kLzmaResultOk) {
    Error("lzmaEncode failed: %i", result);
    return 0;
  }
  // The vector frees the stream however this method is left, and gives the keyed coder a copy it
  // can change in place.
  std::vector<uint8_t> payload(stream, stream + streamLength);
  delete[] stream;

  const int32_t header = keyed ? kKeyedLzmaHeaderLength : kLzmaHeaderLength;
  StartWriteBuffer(static_cast<int64_t>(header) + static_cast<int64_t>(payload.size()));
  // All three sets are written as the normal number: the stream's own header carries what the
  // decoder needs, so the set used cannot be read from the block.
  WriteByte(static_cast<uint8_t>(kLzmaNormal + (keyed ? kKeyedFlag : 0)));
  WriteUInt32(static_cast<uint32_t>(inputLength));
  if (keyed) {
    uint32_t seed = NewKeyedStreamSeed();
    // Scrambled before the header is finished, because the check word stands in front of the
    // payload and is only known afterwards.
    uint32_t check = ApplyKeyedStream(payload.data(), payload.size(), seed, true);
    WriteUInt32(seed);
    WriteUInt32(check);
  }
  WriteBytes(payload.data(), static_cast<int64_t>(payload.size()));
  return HandOver(output);
}

int32_t CCompress::DecodeLzma(uint8_t** output) {
  const bool keyed = (readBuffer[0] & kKeyedFlag) != 0;
  int32_t length = ReadPlainLength();
  std::vector<uint8_t> payload;
  if (keyed) {
    uint32_t seed = ReadUInt32();
    uint32_t check = ReadUInt32();
    payload.assign(readBuffer + readPosition, readBuffer + readLength);
    // Restores the payload in place and compares the check word before the LZMA decoder sees any
    // of it.
    if (ApplyKeyedStream(payload.data(), payload.size(), seed, false) != check) {
      Error("Checksum error!");
      throw CodingFailure();
    }
  } else {
    payload.assign(readBuffer + readPosition, readBuffer + readLength);
  }
  readPosition = readLength;

  uint8_t* plain = nullptr;
  size_t plainLength = 0;
  int result;
  try {
    result = LzmaDecodeBuffer(payload.data(), payload.size(), &plain, &plainLength);
  } catch (const std::exception&) {
    Error("Exception in lzmaDecode");
    return 0;
  }
  if (result == kLzmaResultTrailingData) {
    Error("%s", kTrailingDataMessage);
    return 0;
  }
  if (result != kLzmaResultOk) {
    // Every other result but success means the compressed bytes do not decode: the data is damaged.
    Error("Error in lzmaDecode: %i (the compressed data is damaged)", result);
    return 0;
  }
  // The block's length and the one inside the stream must agree. The decoded array still belongs
  // to this method here, so it is deleted before the error is raised.
  if (plainLength != static_cast<size_t>(length)) {
    delete[] plain;
    Error("Buffer end validation failed");
    return 0;
  }
  ResetWriteBuffer();
  *output = plain;
  return static_cast<int32_t>(plainLength);
}

// --- cipher --------------------------------------------------------------------------------

int32_t CCompress::EncodeCipher(uint8_t** output, int32_t inputLength, const uint8_t* input) {
  const int64_t blockLength = static_cast<int64_t>(inputLength) + kCipherHeaderLength;
  std::vector<uint8_t> data(input, input + inputLength);
  uint32_t key[8];
  // The key depends on the finished block's length: 100 plain bytes use 110. DecodeCipher gets the
  // same number from the length of the block it is given.
  CipherKey(2, static_cast<uint32_t>(blockLength), key);
  uint32_t check = ApplyCipher(data.data(), data.size(), key, true);
  StartWriteBuffer(blockLength);
  WriteByte(kCipher);
  WriteUInt32(static_cast<uint32_t>(inputLength));
  // New blocks are always version 2; DecodeCipher reads version 1 as well.
  WriteByte(2);
  WriteUInt32(check);
  WriteBytes(data.data(), inputLength);
  return HandOver(output);
}

int32_t CCompress::DecodeCipher(uint8_t** output) {
  if (readLength < kCipherHeaderLength) {
    Error("End of read buffer");
    throw CodingFailure();
  }
  // Version and check word are read first, since ReadPlainLength moves back to offset 1. The
  // position is then set to the data at offset 10.
  readPosition = 5;
  uint8_t version = ReadByte();
  if (version != 1 && version != 2) {
    Error("Unknown encryption version: %i", version);
    throw CodingFailure();
  }
  uint32_t check = ReadUInt32();
  const int32_t length = readLength - kCipherHeaderLength;
  // The plain length the block states is that of its enciphered data: a block whose header
  // disagrees with its length has been cut, added to or damaged.
  const int32_t stated = ReadPlainLength();
  readPosition = kCipherHeaderLength;
  if (stated != length) {
    Error("Buffer end validation failed: %i bytes stated, %i held", stated, length);
    throw CodingFailure();
  }
  StartWriteBuffer(length);
  // The block is read-only, so the data is copied and deciphered inside the write buffer. If the
  // check fails, Decode frees it and nothing reaches the caller.
  WriteBytes(readBuffer + readPosition, length);
  readPosition = readLength;
  uint32_t key[8];
  CipherKey(version, static_cast<uint32_t>(readLength), key);
  if (ApplyCipher(writeBuffer, static_cast<size_t>(length), key, false) != check) {
    Error("Checksum error");
    throw CodingFailure();
  }
  return HandOver(output);
}

// --- the compressed-file container of File --------------------------------------------------

bool File::ReadCompressionHeader() {
  // Anything shorter than the header and one block byte is raw content.
  if (!readable || size - position < kContainerHeaderLength) return true;
  const int32_t saved = position;
  uint8_t magic[4];
  if (!Read(magic, 4)) return false;
  // Content without the magic is raw: the position goes back and the file is read as it stands.
  if (std::memcmp(magic, kContainerMagic, 4) != 0) return Seek(saved);
  uint8_t containerVersion;
  if (!Read(containerVersion)) return false;
  if (containerVersion != kContainerVersion) return Seek(0);
  uint8_t mode;
  if (!Read(mode)) return false;
  if (mode == 0) return Seek(saved);
  if (mode > CCompress::kCipher) {
    Error("Unknown compression algorithm: %i", mode);
    return false;
  }
  // Kept so that WriteCompressed can pack the file with the same algorithm. Decoding goes by the
  // block's own first byte, which can differ: 5 here belongs to a block that starts with 66.
  compression = mode;
  // The position is now just behind the header, where the block starts and Decompress begins.
  if (!Decompress()) return false;
  return Seek(saved);
}

bool File::Decompress() {
  // The plain content exists only in memory, so a file read straight from disk is loaded first and
  // stays in memory mode.
  if (memoryMode == kDiskAccess) {
    if (!LoadToMemory()) return false;
    memoryMode = kDiskInMemory;
  }
  if (position < 0 || position > size) return false;
  CCompress coder;
  uint8_t* plain = nullptr;
  int32_t length;
  try {
    length = coder.Decode(buffer + position, size - position, &plain);
  } catch (const ErrorMsg& e) {
    // Name the file the faulty block came from.
    Error("%s", e.message);
    return false;
  }
  // The null test is what catches a failed LZMA block, whose length is 0 like that of empty
  // content.
  if (!plain || length < 0) {
    delete[] plain;
    Error("Could not decompress the file");
    return false;
  }
  // The old buffer holds the block being decoded, so it is freed only after success; a failed
  // decode leaves buffer and size alone. The File then owns the new array.
  FreeBuffer();
  buffer = plain;
  size = length;
  capacity = length;
  position = 0;
  return true;
}

bool File::WriteCompressed() {
  std::vector<uint8_t> diskContent;
  const uint8_t* content = buffer;
  // In disk mode there is no buffer to encode from, so the whole file is read into a local copy,
  // which has to live until Encode returns.
  if (memoryMode == kDiskAccess) {
    if (!readable) {
      Error("File is not readable");
      return false;
    }
    if (GetSize() < 0) return false;
    diskContent.resize(static_cast<size_t>(size));
    int result = std::fseek(fileHandle, 0, SEEK_SET);
    lastOperation = StreamOperation::kNone;
    if (result != 0) {
      Error("fseek failed: %i", result);
      return false;
    }
    if (size > 0 && std::fread(diskContent.data(), 1, diskContent.size(), fileHandle) != diskContent.size()) {
      std::clearerr(fileHandle);
      Error("Error reading from file (%s)", "end of file");
      return false;
    }
    content = diskContent.data();
  }
  CCompress coder;
  coder.SetAlgorithm(compression);
  uint8_t* block = nullptr;
  int32_t blockLength;
  try {
    blockLength = coder.Encode(&block, size, content);
  } catch (const ErrorMsg& e) {
    Error("%s", e.message);
    return false;
  }
  if (!block || blockLength < 0) {
    delete[] block;
    Error("Unknown compression algorithm: %i", compression);
    return false;
  }
  // From here the block is freed even if one of the writes below throws.
  std::vector<uint8_t> owned(block, block + blockLength);
  delete[] block;
  const uint8_t header[kContainerHeaderLength] = {kContainerMagic[0], kContainerMagic[1], kContainerMagic[2],
                                                  kContainerMagic[3], kContainerVersion, static_cast<uint8_t>(compression)};
  // The file is changed only now, with the block complete, so a failure further up leaves its
  // content as it was. The steps stop at the first one that fails.
  return Truncate(blockLength) && Seek(0) && Write(header, kContainerHeaderLength) && Write(owned.data(), blockLength);
}

// Reads a block embedded in a file: a four-byte length and then the block itself. Returns the
// plain length, and the caller owns the array; a damaged LZMA block can return 0 with a null
// output, so the pointer has to be tested too.
int32_t File::ReadCompressedBlock(uint8_t** output) {
  *output = nullptr;
  int32_t length;
  if (!Read(length)) return -1;
  // Tested before the allocation, so a damaged length cannot ask for more memory than the file has
  // bytes left.
  if (length < 0 || !HasRemaining(length)) {
    Error("Invalid block length: %i", length);
    return -1;
  }
  std::vector<uint8_t> block(static_cast<size_t>(length));
  if (!Read(block.data(), length)) return -1;
  CCompress coder;
  try {
    return coder.Decode(block.data(), length, output);
  } catch (const ErrorMsg& e) {
    Error("%s", e.message);
    return -1;
  }
}
