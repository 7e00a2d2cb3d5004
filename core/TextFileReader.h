#pragma once
// Text files held in memory and cut into lines: the lower half of the configuration readers.
// TextFileReaderBase carries what every text reader shares (the file name, the loaded flag,
// the file's modification time and the bound map of named constants), which together say
// whether a reader must be reloaded. TextFileReader adds the text, its line table and the
// line edits that the configuration writers use.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Error.h"
#include "core/String.h"

class NamedValueMap;

class TextFileReaderBase : public ErrorClass {
 public:
  // Binds the map of named constants that numeric values may name (null: none).
  void SetConstants(NamedValueMap* map);
  NamedValueMap* GetConstants() const { return constants; }
  // True when the reader was never loaded, the bound constants changed since the load, or
  // the file's modification time differs from the one recorded (a file that cannot be
  // opened any more counts as unchanged).
  bool HasChanged();
  bool IsLoaded() const { return loaded == 1; }
  const char* GetFileName() const { return fileName.CStr(); }
  void SetFileName(const char* name) { fileName = name; }
  int GetFileTime() const { return fileTime; }

  // The value of a number written in decimal: the longest leading part of text of the form
  // [sign] digits [. digits] [e [sign] digits]; 0 when there is none.
  static double ParseLeadingNumber(const char* text, int length);

 protected:
  TextFileReaderBase() = default;

  NamedValueMap* constants = nullptr;
  int constantsChangeCount = -1;
  String fileName;
  int loaded = 0;
  int fileTime = 0;
};

// Cuts text into lines. CR, LF and CR LF each end a line; after a break, control characters
// other than tab belong to no line, and a further break is an empty line starting at that
// break. Returns 0, 3 when there are more than kMaxLineCount lines or 4 when a line that
// ends in a break is longer than kMaxLineLength; on failure the tables are left untouched.
struct TextLines {
  static constexpr int kMaxLineCount = 8388480;
  static constexpr int kMaxLineLength = 65535;
  static int Cut(const char* text, int length, std::vector<int>& starts, std::vector<int>& lengths);
};

class TextFileReader : public TextFileReaderBase {
 public:
  // The line break written by InsertLine, and so by the configuration setters: CR LF, the
  // break of the game's own data and settings files (reading takes CR, LF and CR LF alike).
  static constexpr const char* kLineBreak = "\r\n";
  static constexpr int kLineBufferSize = 65536;

  TextFileReader();
  ~TextFileReader() override;
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // Reads the file named by the file name into the text: 0, or 1 with the error text set.
  // It neither clears an old text nor builds lines.
  int LoadText();
  // 0, 3 (too many lines) or 4 (a line too long), the error text set on failure.
  int BuildLineTable();
  // Replaces the text by a copy of the bytes, named "*memory*", and builds its lines.
  int LoadFromMemory(int size, const char* bytes);
  // Adds a CR and the file's bytes to the loaded text: 0, 1 (file not opened), 3 (nothing
  // loaded), or the line-table result when rebuilding the lines fails.
  virtual int Append(const char* name, bool rebuildLines);

  // Line n copied into the line buffer with a terminator, or null with the error text set.
  // The buffer is overwritten by the next call.
  char* GetLine(int n);
  // Inserts one line before line `before`; a value outside 0..lineCount means at the end.
  int InsertLine(int before, const char* line);
  // Replaces count bytes at offset of the line: 0; 1 no such line; 2 outside the line.
  int ReplaceInLine(int line, int offset, int count, const char* replacement);

  // Writes the whole text to the file (created when missing) and records its new time.
  // 0, or 1 when the file could not be opened or created.
  int Save(const char* name);
  int Save() { return Save(fileName.CStr()); }

  void Free();

  int GetLineCount() const { return lineCount; }
  int GetTextLength() const { return textLength; }
  const char* GetText() const { return text.data(); }
  // Offset and length of line n; -1 for a line that does not exist.
  int GetLineStart(int n) const { return n >= 0 && n < lineCount ? lineStarts[std::size_t(n)] : -1; }
  int GetLineLength(int n) const { return n >= 0 && n < lineCount ? lineLengths[std::size_t(n)] : -1; }
  const char* GetErrorText() const { return errorText.CStr(); }
  // Where line n (counted from 0 in the whole text) stands, as messages name it: the file
  // that the line came from (an appended file names itself) and the line's number in that
  // file, counted from 1; the file alone for a line that does not exist.
  String PlaceOfLine(int n) const;
  // For an owner that frees a reader whose load failed and keeps the reason for its report.
  void SetErrorText(const char* text) { errorText = text ? text : ""; }

  // Reports as ErrorClass::Error does and keeps the message as the error text, so that an
  // owner that catches the thrown record, or has throwing off, reports the reader's reason.
  void Error(const char* format, ...) override BRASK_PRINTF(2, 3);

  static bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
  static bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

 protected:
  // Called after InsertLine and ReplaceInLine changed the text, for tables a subclass keeps.
  virtual void OnTextEdited() {}
  // Writes the error text for a failed open.
  void SetOpenError(const char* name, int code);

  int textLength = 0;
  int lineCount = 0;
  std::vector<int> lineStarts;
  std::vector<int> lineLengths;
  std::vector<char> lineBuffer;
  std::vector<char> text;
  String errorText;

 private:
  // The files the text was read from: each one's name and the offset its bytes start at.
  struct Segment {
    int start;
    String name;
  };
  std::vector<Segment> segments;
};
