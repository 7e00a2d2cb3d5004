#pragma once
// Turns a memory buffer into one self-describing block and back. The first byte names the
// algorithm (low 6 bits; bit 6 marks a keyed LZMA stream), bytes 1-4 the plain length:
//   0 stored, 1 run-length code, 2-4 LZMA (normal, small, maximum parameter sets),
//   5-7 the same with the LZMA payload scrambled by a keyed stream, 8 a cipher.
// The compressed-file container wraps one block: magic a7 51 4d a7, version 1, the mode
// (the algorithm number), then the block (see File::ReadCompressionHeader).
//
// The keyed stream and the cipher are obfuscation only, not protection: their constants
// are built in (core/CompressKeys.h) and their check words are plain sums.
//
// Blocks and decoded buffers handed to the caller were allocated with new[]; free them
// with delete[].

#include <cstddef>
#include <cstdint>

#include "core/Error.h"

// The parameters of the LZMA encoder.
struct LzmaEncodeParams {
  int32_t dictionaryLog;       // dictionary size 2^dictionaryLog bytes
  int32_t posStateBits;        // pb
  int32_t literalContextBits;  // lc
  int32_t literalPosBits;      // lp
  int32_t fastMode;            // non-zero: the fast encoder, else the normal one
  int32_t fastBytes;
  int32_t matchFinder;         // 0 "BT2", 1 "BT3", 2 "BT4", 3 "HC4"
  int32_t matchFinderCycles;
};

// Results of LzmaEncodeBuffer and LzmaDecodeBuffer.
enum : int {
  kLzmaResultOk = 0,
  kLzmaResultFail = 1,
  kLzmaResultOutOfMemory = 2,
  kLzmaResultTrailingData = 3,  // the stream ends before the input does
};

class CCompress : public ErrorClass {
 public:
  // Algorithm numbers.
  enum : int32_t {
    kStored = 0,
    kRunLength = 1,
    kLzmaNormal = 2,
    kLzmaSmall = 3,
    kLzmaMaximum = 4,
    kKeyedLzmaNormal = 5,
    kKeyedLzmaSmall = 6,
    kKeyedLzmaMaximum = 7,
    kCipher = 8,
  };
  // The largest plain length a block may declare: a corrupt length beyond it is refused
  // before anything is allocated.
  static constexpr int32_t kMaxPlainLength = 256 * 1024 * 1024;
  // The largest dictionary the LZMA decoder sets up, whatever a stream declares, and so the
  // largest one LzmaEncodeBuffer accepts (the built-in parameter sets use at most 8 MiB).
  static constexpr uint32_t kMaxLzmaDictionary = 64 * 1024 * 1024;

  CCompress();
  ~CCompress() override;
  CCompress(const CCompress&) = delete;
  CCompress& operator=(const CCompress&) = delete;

  // Encodes with the configured algorithm and hands the block to the caller; returns the
  // block length, or -1 (nothing produced) for an algorithm outside 0-8.
  int32_t Encode(uint8_t** output, int32_t inputLength, const uint8_t* input);
  // Decodes a block of any algorithm and hands the plain data to the caller; returns its
  // length, -1 for an unknown algorithm, 0 when LZMA decoding failed without throwing.
  int32_t Decode(const uint8_t* block, int32_t blockLength, uint8_t** output);

  // Sets the algorithm and resets the run-length unit width to 4.
  void SetAlgorithm(int32_t number);
  int32_t GetAlgorithm() const { return algorithm; }
  // The unit width of the run-length code, 1 to 255.
  void SetUnitSize(int32_t width);

 private:
  int32_t EncodeStored(uint8_t** output, int32_t inputLength, const uint8_t* input);
  int32_t EncodeRunLength(uint8_t** output, int32_t inputLength, const uint8_t* input);
  int32_t EncodeLzma(uint8_t** output, int32_t inputLength, const uint8_t* input);
  int32_t EncodeCipher(uint8_t** output, int32_t inputLength, const uint8_t* input);
  int32_t DecodeStored(uint8_t** output);
  int32_t DecodeRunLength(uint8_t** output);
  int32_t DecodeLzma(uint8_t** output);
  int32_t DecodeCipher(uint8_t** output);

  // Checked access to the write and read buffers.
  void StartWriteBuffer(int64_t length);
  void WriteBytes(const void* source, int64_t count);
  void WriteByte(uint8_t value) { WriteBytes(&value, 1); }
  void WriteUInt32(uint32_t value);
  void ReadBytes(void* destination, int64_t count);
  uint8_t ReadByte();
  uint32_t ReadUInt32();
  // Hands the write buffer over in a buffer of exactly the written length.
  int32_t HandOver(uint8_t** output);
  void ResetWriteBuffer();
  // The plain length of the block being read (bytes 1-4), refused beyond the cap.
  int32_t ReadPlainLength();

  int32_t unitSize = 4;
  int32_t readUnitSize = 0;
  int32_t algorithm = kRunLength;
  uint8_t* writeBuffer = nullptr;
  const uint8_t* readBuffer = nullptr;
  int32_t writePosition = 0;
  int32_t readPosition = 0;
  int32_t writeCapacity = 0;
  int32_t readLength = 0;
};

// Adler-32 (RFC 1950) with starting value 1; null data or length 0 yields 1.
uint32_t Adler32(const void* data, size_t length);

// Encodes length bytes into an LZMA stream: the 5 coder property bytes (properties byte,
// the dictionary size 2^dictionaryLog as 32 bits), the plain length as 4 bytes, the
// range-coded data ending with an end marker. Without params the maximum parameter set is
// used; a dictionary below 4 KiB or above kMaxLzmaDictionary, or an unknown match finder,
// fails. On success (kLzmaResultOk) the caller owns *output (new[]).
int LzmaEncodeBuffer(const uint8_t* input, size_t length, uint8_t** output, size_t* outputLength,
                     const LzmaEncodeParams* params = nullptr);
// Decodes such a stream, which must fill the input to its end; on success the caller owns
// *output (new[]).
int LzmaDecodeBuffer(const uint8_t* input, size_t length, uint8_t** output, size_t* outputLength);
