#pragma once
// What the fuzz targets share: the log kept to the last input's lines, and input files
// written into the folder the target runs in (tools/fuzz.sh gives each target its own).

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/Log.h"

namespace fuzz {

// Called at the start of every input: the next log line starts ./logfile.txt afresh, so
// a long run's log does not grow without end.
inline void StartInput() { ResetLog(0); }

inline void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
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

}  // namespace fuzz
