// Text cut into lines: the line table of any bytes, every line read back, the line edits,
// and a text read from a file and appended to.
#include <cstdint>
#include <string>

#include "core/TextFileReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  const char* bytes = reinterpret_cast<const char*>(data);
  try {
    TextFileReader reader;
    if (reader.LoadFromMemory(static_cast<int>(size), bytes) == 0) {
      int lines = reader.GetLineCount();
      for (int n = -1; n <= lines && n < 4096; ++n) reader.GetLine(n);
      reader.ReplaceInLine(0, 1, 2, "xy");
      reader.ReplaceInLine(lines - 1, 0, reader.GetLineLength(lines - 1), "");
      reader.InsertLine(lines / 2, "inserted");
      std::string whole(bytes, size);
      reader.InsertLine(-1, whole.c_str());  // the input itself as one more "line"
      for (int n = 0; n < reader.GetLineCount() && n < 4096; ++n) reader.GetLine(n);
    }
  } catch (const ErrorMsg&) {
  }
  try {
    fuzz::WriteFile("input.txt", data, size);
    TextFileReader reader;
    reader.SetFileName("input.txt");
    if (reader.LoadText() == 0 && reader.BuildLineTable() == 0) {
      reader.Append("input.txt", true);
      for (int n = 0; n < reader.GetLineCount() && n < 4096; ++n) reader.GetLine(n);
    }
  } catch (const ErrorMsg&) {
  }
  return 0;
}
