// The transport's 12-byte frame header and 22-byte HELO as a receiver parses them; what
// passes must be what the writers would have made of the same fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "net/NetworkFifoHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kNetworkHeaderSize) return 0;
  ParsedFifoHeader header = ParseFifoHeader(data);
  if (header.checkValid) {
    uint8_t again[kNetworkHeaderSize];
    std::memcpy(again, data, sizeof again);
    int32_t counter = header.sequence - 1;
    MakeFifoHeader(again, header.type, counter, header.length);
    ParsedFifoHeader reparsed = ParseFifoHeader(again);
    if (!reparsed.checkValid || reparsed.type != header.type || reparsed.length != header.length) std::abort();
  }
  if (size >= kHeloFrameSize) {
    HeloInfo info;
    CheckHeloFrame(data, &info);
  }
  return 0;
}
