#pragma once
// Helpers of the tests that write records into memory files and read them back.

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/File.h"
#include "core/String.h"

// The bytes as a memory file, read from the start past its version mark: ReadVersion's answer.
inline bool OpenRecordBytes(File& file, const std::vector<uint8_t>& bytes) {
  file.CreateInMemory(int32_t(bytes.size()));
  file.Write(bytes.data(), int32_t(bytes.size()));
  file.Seek(0);
  return file.ReadVersion();
}

// The bytes of an element's record as a memory file, read up to the element's own fields: past
// the version mark and, in a savegame record (not one for the network), the configuration name.
inline void OpenElementRecord(File& file, const std::vector<uint8_t>& bytes, bool forNetwork) {
  OpenRecordBytes(file, bytes);
  if (!forNetwork) {
    String name;
    file.ReadString(name);
  }
}

// The bytes with the value written over them at the offset, in its own width: a bad record
// made from a good one.
template <class T>
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, T value) {
  std::memcpy(&bytes[at], &value, sizeof value);
  return bytes;
}
