// Prints the save mark that each named save file holds, one line per file: the first text in
// the file's content (decoded as the game reads it, compressed or not) that begins with
// "e2emark:" and runs on over letters, digits and colons; "none" when the file holds none or
// cannot be read. The kill-during-save runs' scripts write the mark of each save into every
// file of it, so that the files of one save are known by their content.
//   SaveMark <file>...
#include <cstdio>
#include <cstring>
#include <string>

#include "core/File.h"

namespace {

std::string MarkOf(const char* path) {
  File file;
  file.SetThrowOnError(false);
  try {
    if (!file.Open(String(path), true, File::kDiskInMemory, false)) return "none";
  } catch (...) {
    return "none";
  }
  const uint8_t* content = file.GetBuffer();
  const int32_t size = file.GetSize();
  static const char kStart[] = "e2emark:";
  const size_t startLength = sizeof kStart - 1;
  for (int32_t i = 0; content && size >= 0 && size_t(i) + startLength <= size_t(size); ++i) {
    if (std::memcmp(content + i, kStart, startLength) != 0) continue;
    std::string mark(kStart);
    for (int32_t j = i + int32_t(startLength); j < size; ++j) {
      const char c = char(content[j]);
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':')) break;
      mark += c;
    }
    return mark;
  }
  return "none";
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("%s\n", MarkOf(argv[i]).c_str());
  return 0;
}
