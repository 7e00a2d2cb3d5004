// The compressed-file container (magic, version, mode, block) as a file in memory and as a
// disk file opened in each memory mode: the content a reader then sees.
#include <cstdint>

#include "core/File.h"
#include "fuzz/FuzzSupport.h"

namespace {

void ReadContent(File& file) {
  uint8_t bytes[64];
  int32_t value;
  file.Seek(0);
  file.Read(value);
  file.Read(bytes, file.GetCurrentSize() < 64 ? file.GetCurrentSize() : 64);
  file.GetChecksum();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  const int32_t length = static_cast<int32_t>(size);
  try {
    File file;
    file.CreateInMemory(length);
    file.Write(data, length);
    file.Seek(0);
    if (file.ReadCompressionHeader()) ReadContent(file);
    file.Close();
  } catch (const ErrorMsg&) {
  }
  fuzz::WriteFile("input.dat", data, size);
  for (int32_t mode : {File::kDiskAccess, File::kDiskInMemory}) {
    try {
      File file;
      if (file.Open("input.dat", true, mode, false)) ReadContent(file);
      file.Close();
    } catch (const ErrorMsg&) {
    }
  }
  return 0;
}
