/*
 * Keeps a whole text in memory and moves one byte position through it. Load or SetText fills the
 * buffer, the token readers advance the position through ReadChar, and the typed readers turn
 * tokens into numbers with ParseNumber. Two states mark the end: the position reaching size, and
 * atEnd, which a read attempted there sets and Seek or Close clears. Movement by line relies on
 * the table that Load builds, so it finds no lines after SetText.
 */
#include "core/TextDataFileReader.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/File.h"
#include "core/FileList.h"
#include "core/NamedValueMap.h"
#include "core/NumericCast.h"

namespace {

bool IsWordDelimiter(char c) { return c == ',' || c == '=' || c == '{' || c == '}' || c == '"'; }
bool IsAtOrBelowSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsWordByte(char c) { return !IsWordDelimiter(c) && !IsAtOrBelowSpace(c); }
bool IsNumberByte(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }
bool IsIdentifierByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsNotQuote(char c) { return c != '"'; }

}  // namespace

TextDataFileReader::TextDataFileReader() { SetClassName("TextDataFileReader"); }

TextDataFileReader::~TextDataFileReader() { Close(); }

namespace {

// The message the format makes, after the file's name and ": ", cut to 1023 bytes.
std::string NamingTheFile(const String& fileName, const char* format, va_list args) {
  char message[1024];
  std::vsnprintf(message, sizeof message, format, args);
  std::string full = std::string(fileName.CStr()) + ": " + message;
  if (full.size() > 1023) full.resize(1023);
  return full;
}

}  // namespace

void TextDataFileReader::Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string full = NamingTheFile(fileName, format, args);
  // Done before the report, because ReportError may leave by an exception when throwing is
  // switched on.
  va_end(args);
  ReportError(full.c_str());
}

void TextDataFileReader::Warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string full = NamingTheFile(fileName, format, args);
  va_end(args);
  ReportWarning(full.c_str());
}

// --- loading and position -------------------------------------------------------------------

void TextDataFileReader::SetText(std::vector<char> text) {
  Close();
  // Taken before the move empties the argument, and before the closing zero is added, so size
  // counts only the text's own bytes.
  size = int(text.size());
  bytes = std::move(text);
  bytes.push_back(0);
  inMemory = 1;
  loaded = 1;
}

// The file name and stopAtLineEnd survive, so a reader set to stop at line ends still does so
// after the next Load.
void TextDataFileReader::Close() {
  bytes.clear();
  bytes.shrink_to_fit();
  lineStarts.clear();
  lineLengths.clear();
  lineCount = 0;
  size = 0;
  position = 0;
  atEnd = 0;
  inMemory = 0;
  loaded = 0;
}

int TextDataFileReader::Load(const char* name) {
  Close();
  // Set before the open, since Error and Warning put this name in front of their messages.
  fileName = name ? name : "";
  NoteFileAccess(fileName.CStr());
  File file;
  // Cleared so that the code in the message below can't be left over from an earlier call.
  errno = 0;
  if (!file.Open(fileName, true, File::kDiskInMemory, true)) {
    Error("Can not open file %s, Code:%i", fileName.CStr(), errno);
    return 0;
  }
  size = file.GetCurrentSize();
  if (size < 0) size = 0;
  const uint8_t* content = file.GetBuffer();
  // One zero byte more than the text: an empty file still gives a valid buffer of one byte.
  bytes.assign(size_t(size) + 1, 0);
  if (size > 0 && content) std::memcpy(bytes.data(), content, size_t(size));
  fileTime = file.GetModificationTime();
  file.Close();
  constantsChangeCount = constants ? constants->GetChangeCount() : -1;
  position = 0;
  inMemory = 1;
  // A text without its line table is not a loaded text.
  if (BuildLineTable() != 0) return 0;
  loaded = 1;
  return 1;
}

int TextDataFileReader::BuildLineTable() {
  int result = TextLines::Cut(bytes.data(), size, lineStarts, lineLengths);
  if (result == 3) {
    Error("File too big");
    return result;
  }
  if (result == 4) {
    Error("Line too long");
    return result;
  }
  lineCount = int(lineStarts.size());
  return 0;
}

int TextDataFileReader::Seek(int newPosition) {
  // The position equal to size is allowed and is the end of the text, so IsEof stays true there
  // although atEnd is cleared.
  if (newPosition < 0 || newPosition > size) {
    Warning("Invalid file position:%i", newPosition);
    return 1;
  }
  position = newPosition;
  atEnd = 0;
  return 0;
}

// Doesn't clear atEnd: after a read has failed at the end, IsEof stays true even if the position
// moves back.
void TextDataFileReader::StepBack() {
  if (position > 0) --position;
  if (position > size) position = size;
}

int TextDataFileReader::GetCurrentLine() const {
  int lo = 0, hi = lineCount;
  // Binary search for the last line starting at or before the position. With starts 0, 10, 25 and
  // position 12, mid 1 raises lo to 1, mid 2 lowers hi to 2, and the result is 1. An empty table
  // gives 0.
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (lineStarts[size_t(mid)] > position) hi = mid;
    else lo = mid;
  }
  return lo;
}

int TextDataFileReader::GotoLine(int n) {
  if (n < 0 || n >= lineCount) {
    Warning("Invalid line in file:%i", n);
    return 1;
  }
  return Seek(lineStarts[size_t(n)]);
}

int TextDataFileReader::GotoNextLine() { return GotoLine(GetCurrentLine() + 1); }

// --- tokens ---------------------------------------------------------------------------------

int TextDataFileReader::ReadChar(char& c) {
  if (position >= size) {
    atEnd = 1;
    return 1;
  }
  c = bytes[size_t(position++)];
  return 0;
}

int TextDataFileReader::PeekChar(char& c) {
  if (ReadChar(c) != 0) return 1;
  StepBack();
  return 0;
}

int TextDataFileReader::SkipSpaces() {
  for (;;) {
    if (position >= size) {
      atEnd = 1;
      return 1;
    }
    char c = bytes[size_t(position)];
    // Compared as unsigned, so bytes from 0x80 up count as text and not as spaces.
    if (static_cast<unsigned char>(c) >= '!') return 0;
    if (stopAtLineEnd && (c == '\r' || c == '\n')) return 0;
    ++position;
  }
}

bool TextDataFileReader::HasRoom(Token& token, int n) {
  if (n < kTokenBufferSize - 1) return true;
  token[kTokenBufferSize - 1] = 0;
  Error("String too long (>127)");
  return false;
}

int TextDataFileReader::ReadWord(Token& token) {
  token[0] = 0;
  char c;
  if (ReadChar(c) != 0) return 1;
  // A blank met first also becomes a one-byte word. With stopAtLineEnd set, ReadWordAfterSpaces
  // therefore returns the CR or LF as its word at the end of a line.
  if (!IsWordByte(c)) {
    token[0] = c;
    token[1] = 0;
    return 0;
  }
  int n = 0;
  token[n++] = c;
  // A word cut off by the end is still a word.
  return ReadRun(token, IsWordByte, n, true);
}

int TextDataFileReader::ReadWordAfterSpaces(Token& token) {
  // The result can be ignored: at the end of the text ReadWord fails by itself.
  SkipSpaces();
  return ReadWord(token);
}

int TextDataFileReader::ReadWordAfterSpaces(String& word) {
  Token token;
  int result = ReadWordAfterSpaces(token);
  word = token;
  return result;
}

int TextDataFileReader::ReadRun(Token& token, bool (*accepts)(char), int& n, bool endEndsToken) {
  char c;
  for (;;) {
    if (ReadChar(c) != 0) {
      token[n] = 0;
      return endEndsToken ? 0 : 1;
    }
    // Checked before the byte is judged, so the byte that ends the token needs room too: 126
    // accepted bytes and a delimiter pass, while any byte read after 127 accepted ones is the
    // error.
    if (!HasRoom(token, n)) return 1;
    if (!accepts(c)) {
      StepBack();
      break;
    }
    token[n++] = c;
  }
  token[n] = 0;
  return 0;
}

int TextDataFileReader::ReadNumber(Token& token) {
  token[0] = 0;
  int n = 0;
  if (ReadRun(token, IsNumberByte, n) != 0) return 1;
  // An empty run means that no number stands here; the byte found is left unread.
  return n > 0 ? 0 : 1;
}

int TextDataFileReader::ReadIdentifier(Token& token) {
  token[0] = 0;
  if (SkipSpaces() != 0) return 1;
  int n = 0;
  return ReadRun(token, IsIdentifierByte, n);
}

int TextDataFileReader::ReadIdentifier(String& identifier) {
  Token token;
  int result = ReadIdentifier(token);
  identifier = token;
  return result;
}

int TextDataFileReader::ReadOpeningQuote() {
  if (SkipSpaces() != 0) return 1;
  char c = 0;
  ReadChar(c);
  if (c != '"') {
    StepBack();
    Warning("No text string found");
    return 1;
  }
  return 0;
}

int TextDataFileReader::ReadQuotedString(Token& token) {
  token[0] = 0;
  if (ReadOpeningQuote() != 0) return 1;
  int n = 0;
  if (ReadRun(token, IsNotQuote, n) != 0) return 1;
  char closing;
  // ReadRun succeeds only when it stopped at a quote, so this read takes the closing quote and
  // leaves the position behind it.
  ReadChar(closing);
  return 0;
}

int TextDataFileReader::ReadQuotedString(String& text) {
  text = "";
  if (ReadOpeningQuote() != 0) return 1;
  std::string value;
  int result = 1;
  char c;
  while (ReadChar(c) == 0) {
    if (c == '"') {
      result = 0;
      break;
    }
    value += c;
  }
  text = value.c_str();
  return result;
}

int TextDataFileReader::FindChar(char c, bool report) {
  char read;
  while (ReadChar(read) == 0)
    if (read == c) return 0;
  if (report) Error("'%c' not found", c);
  return 1;
}

int TextDataFileReader::ReadDouble(double& value) {
  SkipSpaces();
  Token token;
  // Read as a word and not with ReadNumber, so that the name of a constant can stand for the
  // value.
  if (ReadWord(token) != 0) return 1;
  value = ParseNumber(token);
  return 0;
}

int TextDataFileReader::ReadFloat(float& value) {
  double v = 0;
  int result = ReadDouble(v);
  if (result == 0) value = float(v);
  return result;
}

int TextDataFileReader::ReadInt(int& value) {
  SkipSpaces();
  Token token;
  int result = ReadNumber(token);
  // The value is stored even when the result is 1: a text ending right after "42" gives 42 and 1.
  // Without any number byte the token is empty and value keeps what it had.
  if (token[0]) value = TruncateToInt(ParseNumber(token));
  return result;
}

int TextDataFileReader::ReadBool(bool& value) {
  int v = 0;
  int result = ReadInt(v);
  // Written on failure too: when no number was found, v is still 0 and value becomes false.
  value = v != 0;
  return result;
}

int TextDataFileReader::ReadVector3(float& x, float& y, float& z) {
  float* values[3] = {&x, &y, &z};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      SkipSpaces();
      char c;
      // In "1, 2 3" the first word stops before the comma, which is taken here; before the 3 there
      // is none and nothing is consumed. Left in place, the comma would be read as the next word.
      if (PeekChar(c) == 0 && c == ',') ReadChar(c);
    }
    if (ReadFloat(*values[k]) != 0) return 1;
  }
  return 0;
}

double TextDataFileReader::ParseNumber(const char* token) {
  if (!token) return 0;
  const char first = token[0];
  // Only the first byte decides, so a signed name such as "-speed" goes to the number parser and
  // is not looked up.
  if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) {
    if (!constants) return 0;
    double value = 0;
    if (constants->Lookup(token, value)) return value;
    Warning("Unrecognized constant: %s (file '%s')", token, fileName.CStr());
    return 0;
  }
  return ParseLeadingNumber(token, int(std::strlen(token)));
}

void TextDataFileReader::ReadNamedValues(NamedValueMap& map) {
  for (;;) {
    Token identifier;
    ReadIdentifier(identifier);
    if (IsEof()) break;
    // A line starting with another byte, such as "#", gives an empty identifier and is passed
    // over. Whatever follows the value on its line is skipped by the move to the next line.
    if (identifier[0]) {
      Token word;
      if (ReadWordAfterSpaces(word) == 0 && std::strcmp(word, "=") == 0) {
        Token value;
        if (ReadWordAfterSpaces(value) == 0) map.Set(identifier, ParseNumber(value));
      }
    }
    int line = GetCurrentLine();
    // Tested first because GotoLine would warn about a line past the last one.
    if (line >= lineCount - 1) break;
    // The move clears atEnd, so IsEof is true here only when the line starts at the very end of
    // the text.
    if (GotoLine(line + 1) != 0 || IsEof()) break;
  }
}
