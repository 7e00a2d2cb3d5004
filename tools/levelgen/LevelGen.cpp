// levelgen <description> <level file>: writes the level file that a text description gives
// (see LevelWriter.h). The file is written beside its place and renamed into it, so a
// failed run never leaves a half-written level behind.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/levelgen/LevelWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: levelgen <description> <level file>\n");
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "levelgen: can not open %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << input.rdbuf();
  std::vector<uint8_t> bytes;
  try {
    bytes = levelgen::WriteLevelFile(levelgen::ParseLevelDescription(text.str()));
  } catch (const levelgen::LevelError& error) {
    std::fprintf(stderr, "levelgen: %s: %s\n", argv[1], error.what());
    return 1;
  }
  const std::filesystem::path target(argv[2]);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
  const std::filesystem::path temporary = target.string() + ".tmp";
  {
    std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!output) {
      std::fprintf(stderr, "levelgen: can not write %s\n", temporary.c_str());
      return 1;
    }
  }
  std::filesystem::rename(temporary, target);
  return 0;
}
