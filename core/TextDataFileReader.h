#pragma once
// Reads a text file as a stream of tokens (words, numbers, quoted strings, identifiers and
// single characters) with the position moved freely by byte and by line. It serves the data
// files that are not in key=value form, and cfg\constants.cfg, whose name = value lines
// ReadNamedValues reads into the map of named constants.
//
// Token reads return 0 when something was read and 1 when not. Tokens read into a Token
// buffer hold at most 126 characters ("String too long (>127)" beyond).

#include <string>
#include <vector>

#include "core/TextFileReader.h"

class TextDataFileReader : public TextFileReaderBase {
 public:
  static constexpr int kTokenBufferSize = 128;
  using Token = char[kTokenBufferSize];

  TextDataFileReader();
  ~TextDataFileReader() override;
  TextDataFileReader(const TextDataFileReader&) = delete;
  TextDataFileReader& operator=(const TextDataFileReader&) = delete;

  // 1 on success, 0 on failure (after the error, when throwing is switched off).
  int Load(const char* name);
  void Close();
  // Takes the bytes as the text to read from position 0, without a line table (for readers
  // that open their files themselves).
  void SetText(std::vector<char> text);

  int GetPosition() const { return position; }
  int GetSize() const { return size; }
  // 0, or 1 with a warning for a position outside 0..size.
  int Seek(int newPosition);
  void StepBack();
  bool IsEof() const { return position >= size || atEnd != 0; }

  int GetLineCount() const { return lineCount; }
  // The line holding the position.
  int GetCurrentLine() const;
  int GotoLine(int n);
  int GotoNextLine();
  // When set, SkipSpaces stops before CR and LF.
  void SetStopAtLineEnd(bool stop) { stopAtLineEnd = stop ? 1 : 0; }

  int ReadChar(char& c);
  int PeekChar(char& c);
  // Skips bytes below "!"; 1 when the end is reached.
  int SkipSpaces();
  // Bytes up to a blank or control byte or one of , = { } and the double quote, which is
  // left unread; such a byte met first is itself the word.
  int ReadWord(Token& token);
  int ReadWordAfterSpaces(Token& token);
  int ReadWordAfterSpaces(String& word);
  // Digits, "+", "-" and "."; 1 also when the text ends inside the number.
  int ReadNumber(Token& token);
  // ASCII letters, digits and "_" after blanks; 1 when the text ends inside it.
  int ReadIdentifier(Token& token);
  int ReadIdentifier(String& identifier);
  // A string between double quotes after blanks; the String form has no length limit.
  int ReadQuotedString(Token& token);
  int ReadQuotedString(String& text);
  // Reads up to and including the next c; at the end 1 (and the error when report is set).
  int FindChar(char c, bool report);
  int ReadDouble(double& value);
  int ReadFloat(float& value);
  // A number token, truncated toward zero.
  int ReadInt(int& value);
  int ReadBool(bool& value);
  // Three floats separated by blanks and an optional ",".
  int ReadVector3(float& x, float& y, float& z);

  // A token beginning with an ASCII letter names a constant (0 without a map, a warning
  // and 0 when unknown); anything else is a decimal number.
  double ParseNumber(const char* token);

  // Reads name = value lines from the position on into the map.
  void ReadNamedValues(NamedValueMap& map);

  // Prefix the message with the file name and ": ".
  void Error(const char* format, ...) override BRASK_PRINTF(2, 3);
  void Warning(const char* format, ...) override BRASK_PRINTF(2, 3);

 private:
  int BuildLineTable();
  // Whether a token of n bytes may take one more byte: the token plus the byte that ends it
  // must fit in 127 bytes; else the error.
  bool HasRoom(Token& token, int n);
  // Reads on into the token after its first n bytes while accepts takes the byte, and leaves
  // the byte after them unread; n becomes the token's length. 0, or 1 when the token is full
  // or the text ends first (unless endEndsToken: then the end ends the token too).
  int ReadRun(Token& token, bool (*accepts)(char), int& n, bool endEndsToken = false);
  // Skips the spaces and reads the '"' that opens a quoted string: 0, or 1 at the end of the
  // text or (with the warning "No text string found", the byte left unread) at any other byte.
  int ReadOpeningQuote();

  int inMemory = 0;
  int atEnd = 0;
  std::vector<char> bytes;
  int size = 0;
  int position = 0;
  std::vector<int> lineStarts;
  std::vector<int> lineLengths;
  int lineCount = 0;
  int stopAtLineEnd = 0;
};
