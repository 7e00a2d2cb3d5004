#pragma once
// Helpers of the tests that write records into memory files and read them back.

#include <cstdint>
#include <vector>

#include "core/File.h"

// The bytes as a memory file, read from the start past its version mark: ReadVersion's answer.
inline bool OpenRecordBytes(File& file, const std::vector<uint8_t>& bytes) {
  file.CreateInMemory(int32_t(bytes.size()));
  file.Write(bytes.data(), int32_t(bytes.size()));
  file.Seek(0);
  return file.ReadVersion();
}
