// The block decoder of every algorithm (stored, run-length, LZMA 2-7 with the keyed stream,
// the cipher 8): any bytes as a block; and each algorithm's encoding of the input, which
// must decode back to it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Compress.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  if (size > (1u << 20)) return 0;
  const int32_t length = static_cast<int32_t>(size);
  {
    CCompress coder;
    uint8_t* plain = nullptr;
    try {
      coder.Decode(data, length, &plain);
    } catch (const ErrorMsg&) {
    }
    delete[] plain;
  }
  // The round trip. Setting up an LZMA encoder costs far more than a decode, so only short
  // inputs starting with "L" take them.
  int32_t algorithm = static_cast<int32_t>(size % 9);
  const bool lzma = algorithm >= CCompress::kLzmaNormal && algorithm <= CCompress::kKeyedLzmaMaximum;
  if (lzma && (size > 256 || data[0] != 'L')) return 0;
  CCompress coder;
  coder.SetAlgorithm(algorithm);
  if (algorithm == CCompress::kRunLength && size > 0) coder.SetUnitSize(1 + data[0] % 8);
  uint8_t* block = nullptr;
  uint8_t* plain = nullptr;
  int32_t blockLength = coder.Encode(&block, length, data);
  if (blockLength < 0) std::abort();
  int32_t plainLength = CCompress().Decode(block, blockLength, &plain);
  if (plainLength != length || (length > 0 && std::memcmp(plain, data, size) != 0)) std::abort();
  delete[] block;
  delete[] plain;
  return 0;
}
