#pragma once
// The command line of the demo-data generators: "<program> <data folder>", the folder they
// write into.

#include <cstdio>
#include <filesystem>
#include <optional>

// The data folder of the command line; none, after the usage line on standard error, for any
// other command line.
inline std::optional<std::filesystem::path> DataFolderArgument(int argc, char** argv, const char* program) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data folder>\n", program);
    return std::nullopt;
  }
  return std::filesystem::path(argv[1]);
}
