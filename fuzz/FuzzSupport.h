#pragma once
// What the fuzz targets share: the log kept to the last input's lines, and input files
// written into the folder the target runs in (tools/fuzz.sh gives each target its own).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/ConfigFileReader.h"
#include "core/Log.h"
#include "core/NamedValueMap.h"

namespace fuzz {

// Called at the start of every input: the next log line starts ./logfile.txt afresh, so
// a long run's log does not grow without end.
inline void StartInput() { ResetLog(0); }

inline void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A file that every process of a fork-mode run shares, written beside its place and renamed
// into it, so that no process reads it half-written.
inline void WriteShared(const std::string& name, const char* text) {
  const std::string temporary = name + "." + std::to_string(getpid());
  WriteFile(temporary, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  std::rename(temporary.c_str(), name.c_str());
}

// The input cut at each "\n#--\n" line into at most maxParts pieces (the last keeps the rest):
// several files or records in one input, which the seeds spell out readably.
inline std::vector<std::string> SplitParts(const uint8_t* data, size_t size, size_t maxParts) {
  static const std::string kSeparator = "\n#--\n";
  std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t from = 0;
  while (parts.size() + 1 < maxParts) {
    size_t at = all.find(kSeparator, from);
    if (at == std::string::npos) break;
    parts.push_back(all.substr(from, at - from));
    from = at + kSeparator.size();
  }
  parts.push_back(all.substr(from));
  return parts;
}

// Reads the input as a configuration file of the game's data is read: entries indexed by
// "desc", numbers that may name the constants. False for an input the reader refuses (a brace
// error stops the game before any table is read).
inline bool LoadConfigInput(ConfigFileReader& reader, NamedValueMap& constants, const uint8_t* data, size_t size) {
  reader.SetIndexKey("desc");
  reader.SetConstants(&constants);
  try {
    return reader.LoadFromMemory(static_cast<int>(size), reinterpret_cast<const char*>(data)) == 0;
  } catch (const ErrorMsg&) {
    return false;
  }
}

}  // namespace fuzz
