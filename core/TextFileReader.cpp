/*
 * Keeps a text as one run of bytes and describes its lines by two parallel tables of offsets and
 * lengths, so that a line has no copy of its own. LoadText, and Append unless told to rebuild,
 * only fill the bytes, and BuildLineTable must succeed before the new lines can be read;
 * LoadFromMemory does both steps. The line edits change the bytes and adjust the tables in step
 * instead of cutting the whole text again. HasChanged compares the file time and constants count
 * recorded earlier with the present ones.
 */
#include "core/TextFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/File.h"
#include "core/FilePlace.h"
#include "core/FileList.h"
#include "core/NamedValueMap.h"
#include "platform/fs/PathResolver.h"

// --- TextFileReaderBase ---------------------------------------------------------------------

void TextFileReaderBase::SetConstants(NamedValueMap* map) {
  // Rebinding the same map keeps the recorded count: refreshing it here would hide from HasChanged
  // a change of the constants since the load.
  if (map == constants) return;
  constants = map;
  constantsChangeCount = map ? map->GetChangeCount() : -1;
}

bool TextFileReaderBase::HasChanged() {
  if (loaded != 1) return true;
  if (constants && constants->GetChangeCount() != constantsChangeCount) return true;
  File file;
  if (!file.Open(fileName, true, File::kDiskAccess, false)) return false;
  int time = file.GetModificationTime();
  file.Close();
  return time != fileTime;
}

// "1.5e3px" gives 1500, "12e" gives 12 and "0x10" gives 0. Leading spaces are not skipped, so " 7"
// gives 0, and the text needs no terminator.
double TextFileReaderBase::ParseLeadingNumber(const char* text, int length) {
  if (!text || length <= 0) return 0;
  int i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  int digits = 0;
  while (i < length && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < length && text[i] == '.') {
    ++i;
    while (i < length && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // Digits on both sides of the point count together, so "5." and ".5" are numbers while "-." is
  // not.
  if (digits == 0) return 0;
  int end = i;
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    int k = i + 1;
    if (k < length && (text[k] == '+' || text[k] == '-')) ++k;
    int exponentDigits = 0;
    while (k < length && text[k] >= '0' && text[k] <= '9') ++k, ++exponentDigits;
    if (exponentDigits > 0) end = k;
  }
  // strtod on the checked prefix alone, so that it reads nothing else (no hex, inf or nan).
  std::string number(text, size_t(end));
  return std::strtod(number.c_str(), nullptr);
}

// --- TextLines -------------------------------------------------------------------------------

int TextLines::Cut(const char* text, int length, std::vector<int>& starts, std::vector<int>& lengths) {
  // The first pass sizes the tables. Each break either ends a line or adds an empty one, and one
  // more line follows the last break, so breaks plus one is exactly what the second pass fills.
  // "a\r\n\r\nb" has two breaks and gives three lines with starts 0, 4 and 5 and lengths 1, 0 and
  // 1. The count is 64 bits wide because it can exceed the largest int by one.
  int64_t count = 1;
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\r') {
      ++count;
      if (i + 1 < length && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      ++count;
    }
  }
  if (count > kMaxLineCount) return 3;

  std::vector<int> newStarts(size_t(count), 0), newLengths(size_t(count), 0);
  bool afterBreak = false;
  int j = 1;
  for (int i = 0; i < length; ++i) {
    // Unsigned, so that bytes from 128 up pass the test c > 31 and can start a line.
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool isBreak = c == '\r' || c == '\n';
    if (!afterBreak) {
      if (!isBreak) continue;
      int lineLength = i - newStarts[j - 1];
      if (lineLength > kMaxLineLength) return 4;
      newLengths[j - 1] = lineLength;
      afterBreak = true;
      if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
    } else if (c > 31 || c == '\t') {
      newStarts[j++] = i;
      afterBreak = false;
    } else if (isBreak) {
      if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
      newStarts[j] = i;
      newLengths[j] = 0;
      ++j;
    }
  }
  // A text that ends in a break has an empty last line at its end: "a\n" gives two lines.
  if (afterBreak) {
    newStarts[j] = length;
    newLengths[j] = 0;
  } else {
    // The last line is not held to kMaxLineLength, so GetLine checks the length again for itself.
    newLengths[j - 1] = length - newStarts[j - 1];
  }
  starts.swap(newStarts);
  lengths.swap(newLengths);
  return 0;
}

// --- TextFileReader -------------------------------------------------------------------------

TextFileReader::TextFileReader() : lineBuffer(kLineBufferSize, 0), errorText("No error") {
  SetClassName("TextFileReader");
}

TextFileReader::~TextFileReader() { Free(); }

// The file name and the bound constants stay, so the same reader can be loaded again.
void TextFileReader::Free() {
  text.clear();
  text.shrink_to_fit();
  lineStarts.clear();
  lineLengths.clear();
  segments.clear();
  textLength = 0;
  lineCount = 0;
  loaded = 0;
  fileTime = 0;
  errorText = "No error";
}

void TextFileReader::Error(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(message, sizeof message, format, args) < 0) message[0] = 0;
  va_end(args);
  // Stored before the report, because ReportError may throw and the reason must survive that.
  errorText = message;
  ReportError(message);
}

void TextFileReader::SetOpenError(const char* name, int code) {
  errorText.Format("Can not open file %s, Code:%i", name ? name : "", code);
}

// The old text is replaced only once the file is open. The loaded flag and the old line table stay
// as they are, so until BuildLineTable succeeds the table still describes the former text.
int TextFileReader::LoadText() {
  NoteFileAccess(fileName.CStr());
  File file;
  // Cleared first, so that the code in the message is not left over from an earlier call.
  errno = 0;
  if (!file.Open(fileName, true, File::kDiskAccess, true)) {
    SetOpenError(fileName.CStr(), errno);
    return 1;
  }
  int size = file.GetCurrentSize();
  std::vector<char> bytes(size_t(size > 0 ? size : 0));
  if (size > 0) file.Read(bytes.data(), size);
  text.swap(bytes);
  textLength = int(text.size());
  segments.assign(1, Segment{0, fileName});
  fileTime = file.GetModificationTime();
  file.Close();
  constantsChangeCount = constants ? constants->GetChangeCount() : -1;
  return 0;
}

int TextFileReader::BuildLineTable() {
  int result = TextLines::Cut(text.data(), textLength, lineStarts, lineLengths);
  if (result == 3) {
    errorText.Format("File %s too big", fileName.CStr());
  } else if (result == 4) {
    errorText.Format("Line too long in file %s", fileName.CStr());
  } else {
    lineCount = int(lineStarts.size());
  }
  return result;
}

int TextFileReader::LoadFromMemory(int size, const char* bytes) {
  // This releases the old text first, so bytes must not point into this reader's own text.
  Free();
  fileName = "*memory*";
  if (size > 0 && bytes) text.assign(bytes, bytes + size);
  textLength = int(text.size());
  segments.assign(1, Segment{0, fileName});
  int result = BuildLineTable();
  if (result == 0) loaded = 1;
  return result;
}

int TextFileReader::Append(const char* name, bool rebuildLines) {
  if (loaded != 1) {
    Error("Can not append to empty file");
    return 3;
  }
  NoteFileAccess(name);
  File file;
  errno = 0;
  if (!file.Open(String(name), true, File::kDiskInMemory, true)) {
    SetOpenError(name, errno);
    return 1;
  }
  int size = file.GetCurrentSize();
  const uint8_t* bytes = file.GetBuffer();
  // The CR keeps the first appended line from joining the last loaded one, and the new segment
  // starts after it. When the text already ended in a break, an empty line lies between the two
  // files.
  text.push_back('\r');
  segments.push_back(Segment{int(text.size()), String(name)});
  if (size > 0 && bytes) text.insert(text.end(), bytes, bytes + size);
  textLength = int(text.size());
  file.Close();
  // Without a rebuild the table does not cover the new bytes yet, which lets several files be
  // appended and then cut once.
  if (rebuildLines) return BuildLineTable();
  return 0;
}

String TextFileReader::PlaceOfLine(int n) const {
  if (n < 0 || n >= lineCount) return FilePlace(fileName.CStr());
  const int offset = lineStarts[size_t(n)];
  // The last file that starts at or before the line, and the first line of that file.
  size_t s = segments.size();
  while (s > 0 && segments[s - 1].start > offset) --s;
  if (s == 0) return FilePlace(fileName.CStr(), n + 1);
  const Segment& segment = segments[s - 1];
  const auto firstLine = std::lower_bound(lineStarts.begin(), lineStarts.begin() + n, segment.start);
  const int first = int(firstLine - lineStarts.begin());
  return FilePlace(segment.name.CStr(), n - first + 1);
}

char* TextFileReader::GetLine(int n) {
  if (n < 0 || n >= lineCount) {
    errorText.Format("Line #%i does not exist", n);
    return nullptr;
  }
  int length = lineLengths[n];
  // One byte stays free for the terminator, so the longest line handed out has 65534 bytes.
  if (length >= kLineBufferSize - 1) {
    errorText.Format("Line #%i is too long:%i", n, length);
    return nullptr;
  }
  if (length > 0) std::memcpy(lineBuffer.data(), text.data() + lineStarts[n], size_t(length));
  lineBuffer[size_t(length)] = 0;
  return lineBuffer.data();
}

int TextFileReader::InsertLine(int before, const char* line) {
  // The line must hold no break of its own, since it gets a single table entry.
  if (!line) line = "";
  const int length = int(std::strlen(line));
  const int breakLength = int(std::strlen(kLineBreak));
  const bool hadTable = lineCount > 0;
  int i = (before >= 0 && before <= lineCount) ? before : lineCount;
  if (i < lineCount) {
    int at = lineStarts[size_t(i)];
    std::string inserted = std::string(line) + kLineBreak;
    text.insert(text.begin() + at, inserted.begin(), inserted.end());
    for (int k = i; k < lineCount; ++k) lineStarts[size_t(k)] += length + breakLength;
    lineStarts.insert(lineStarts.begin() + i, at);
    lineLengths.insert(lineLengths.begin() + i, length);
  } else {
    // At the end the break comes before the line, because the last line has none after it.
    int at = textLength + breakLength;
    text.insert(text.end(), kLineBreak, kLineBreak + breakLength);
    text.insert(text.end(), line, line + length);
    lineStarts.push_back(at);
    lineLengths.push_back(length);
  }
  textLength = int(text.size());
  lineCount = int(lineStarts.size());
  // A text without a line table gets one, so that the empty line before the break is listed.
  if (!hadTable) BuildLineTable();
  OnTextEdited();
  return 0;
}

int TextFileReader::ReplaceInLine(int line, int offset, int count, const char* replacement) {
  if (line < 0 || line >= lineCount) return 1;
  // Summed in 64 bits, so that a large offset and count cannot overflow and pass the test.
  if (offset < 0 || count < 0 || int64_t(offset) + count > lineLengths[size_t(line)]) return 2;
  if (!replacement) replacement = "";
  const int length = int(std::strlen(replacement));
  const int at = lineStarts[size_t(line)] + offset;
  text.erase(text.begin() + at, text.begin() + at + count);
  text.insert(text.begin() + at, replacement, replacement + length);
  // Replacing "5" by "120" gives a change of 2: this line grows by 2 and every later line starts 2
  // bytes further on.
  const int change = length - count;
  lineLengths[size_t(line)] += change;
  for (int k = line + 1; k < lineCount; ++k) lineStarts[size_t(k)] += change;
  textLength = int(text.size());
  OnTextEdited();
  return 0;
}

int TextFileReader::Save(const char* name) {
  String path(name ? name : "");
  {
    File file;
    if (platform::PathExists(path.CStr())) {
      // An existing file keeps its container form: it is rewritten as it was opened.
      if (!file.Open(path, false, File::kDiskInMemory, true)) return 1;
      // Emptied first, so that a shorter text leaves no tail of the old content.
      file.Truncate(0);
    } else if (!file.Create(path, true, true)) {
      return 1;
    }
    if (textLength > 0) file.Write(text.data(), textLength);
    file.Close();
  }
  // The content reaches the disk at close, so the time is read from the closed file.
  File written;
  if (written.Open(path, true, File::kDiskAccess, false)) {
    // Recorded so that HasChanged does not take the reader's own save for a change from outside.
    fileTime = written.GetModificationTime();
    written.Close();
  }
  return 0;
}
