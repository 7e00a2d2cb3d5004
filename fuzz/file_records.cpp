// The record reads of a file in memory, as savegames and level files make them: a format
// version, then values, strings (8-bit and UTF-16, length-prefixed) and compressed blocks
// in an order the bytes themselves choose.
#include <cstdint>

#include "core/File.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  File file;
  fuzz::ToMemory(file, data, size);
  try {
    file.ReadVersion();
  } catch (const ErrorMsg&) {
  }
  for (int steps = 0; steps < 256 && file.GetPosition() < file.GetCurrentSize(); ++steps) {
    try {
      uint8_t selector = 0;
      if (!file.Read(selector)) break;
      String text;
      wString wide;
      int64_t i64;
      double d;
      float f;
      int32_t i32;
      int16_t i16;
      bool flag;
      uint8_t* block = nullptr;
      switch (selector % 10) {
        case 0: file.ReadString(text); break;
        case 1: file.ReadString(wide); break;
        case 2: file.Read(i64); break;
        case 3: file.Read(d); break;
        case 4: file.Read(f); break;
        case 5: file.Read(i32); break;
        case 6: file.Read(i16); break;
        case 7: file.Read(flag); break;
        case 8:
          file.ReadCompressedBlock(&block);
          delete[] block;
          break;
        default:
          if (file.Read(i32)) file.Seek(i32);
          break;
      }
    } catch (const ErrorMsg&) {
      // A read past the end is reported by throwing; reading goes on from where it is.
    }
  }
  file.Close();
  return 0;
}
