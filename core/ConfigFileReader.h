#pragma once
// The reader of the configuration-file syntax that nearly every data file uses:
//
//   ; a comment line
//   #name of an entry            (free text for the reader after the "#")
//   key=value                    (also "key value" or "key = = value")
//   pos3_1 = 1.5, 2, Speed       (indexed keys; numbers or names of constants; lists)
//   title = "a quoted value"
//   ##a sub-entry                (inherits the keys of the entry before it)
//   block {                      (blocks nest inside an entry)
//     key=1
//   }
//
// An index of entries by the value of an index key ("desc"), a linked reader whose keys win
// over every entry of this one, block reading, and the setters that write values back into
// the text (keeping its comments and layout) before it is saved.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/SearchTree.h"
#include "core/TextFileReader.h"

// The value printed with six decimals, trailing zeros (and a last ".") removed: 2.5, 3, 0.
String FormatTrimmedDouble(double value);

class ConfigFileReader : public TextFileReader {
 public:
  struct Entry {
    int firstLine;
    int lineCount;
    int parent;  // -1 for none
  };

  ConfigFileReader();
  ~ConfigFileReader() override;

  // Clears, loads the file and, when parse is set, builds its lines, entries and index.
  // 0, or the first failing step's result (see TextFileReader); brace errors throw.
  int Open(const char* name, bool parse = true);
  int LoadFromMemory(int size, const char* bytes);
  // TextFileReader::Append, then, with rebuild set, the entries and the index again.
  int Append(const char* name, bool rebuild) override;
  // Frees the text and every table and resets the reader's own settings (linked reader,
  // case sensitivity, block reading); the index key and the constants binding stay.
  void Clear();
  // Builds the entry records and the brace depth of every line; 0, or 1 after an error
  // when throwing is switched off.
  int ParseBlocks();
  // Indexes the entries by the quoted value of the index key.
  int BuildDescIndex();

  void SetIndexKey(const char* name) { indexKey = name; }
  const char* GetIndexKey() const { return indexKey.CStr(); }
  void SetLinkedReader(ConfigFileReader* reader) { linkedReader = reader; }
  ConfigFileReader* GetLinkedReader() const { return linkedReader; }
  // Whether the last getter or setter was served by the linked reader.
  bool WasFromLinkedReader() const { return fromLinked == 1; }
  // Switching the case rule builds the key index again for the new rule.
  void SetCaseSensitive(bool enable);

  // Entries.
  int GetEntryCount() const { return entryCount; }
  // The entry whose index-key value is name, -1 when none.
  int FindEntry(const char* name) const;
  // The index-key value under which entry n is indexed, "" when it is not.
  const char* GetEntryDesc(int n) const;
  // Byte offset of the entry's first line and its bytes up to the next entry; -1 for a bad n.
  int GetEntryTextStart(int n) const;
  int GetEntryTextLength(int n) const;
  // The entry's record, null for a bad n.
  const Entry* GetEntry(int n) const;
  // Where a message about entry n (or a key of it) points: the linked reader's line of the
  // key when that reader holds it (its value wins, as in the getters); else the line of the
  // key in the entry (or its parent, or for n < 0 the whole text; while blocks are read, the
  // current block, else the block's line); else the entry's first line; else the file alone.
  String PlaceOf(int n, const char* key = nullptr) const;

  // Key lookup. The offset of the key on the line, -1 when the line does not hold it.
  int FindKeyOnLine(int line, const char* key) const;
  // The first line holding the key: entry -1 or -2 the whole text (the current block while
  // block reading), entry n the entry and then its parent. -1 none; -2 entry >= entryCount.
  int FindKeyLine(int entry, const char* key) const;

  // Getters: key, output, entry (as FindKeyLine), indices (-1: none; key3_1 for 3 and 1).
  // Results: 0 read; 1 key missing or no value; 2 entry >= entryCount; 9 no quoted value.
  int GetString(const char* key, char* out, int size, int entry = -1, int i = -1, int j = -1);
  int GetString(const char* key, String& out, int entry = -1, int i = -1, int j = -1);
  int GetDouble(const char* key, double& out, int entry = -1, int i = -1, int j = -1);
  int GetFloat(const char* key, float& out, int entry = -1, int i = -1, int j = -1);
  int GetInt(const char* key, int& out, int entry = -1, int i = -1);
  int GetShort(const char* key, int16_t& out, int entry = -1, int i = -1, int j = -1);
  int GetByte(const char* key, uint8_t& out, int entry = -1);
  // Truncated through a 64-bit integer keeping the low 32 bits: 4294967295 is all ones.
  int GetUInt(const char* key, uint32_t& out, int entry = -1);
  // Rounded half away from zero; non-zero is true.
  int GetBool(const char* key, bool& out, int entry = -1, int i = -1, int j = -1);
  int GetBoolSimple(const char* key, bool& out, int entry = -1);
  // Tuples: 0 every value read; 1 a value missing (those before it are written); 2 key
  // missing or entry >= entryCount.
  int GetInt2(const char* key, int& a, int& b, int entry = -1);
  int GetFloat2(const char* key, float& a, float& b, int entry = -1, int i = -1);
  int GetFloat3(const char* key, float& a, float& b, float& c, int entry = -1, int i = -1);
  int GetStringFloat3(const char* key, String& s, float& a, float& b, float& c, int entry = -1, int i = -1);
  int GetFloatStringFloat(const char* key, float& a, String& s, float& b, int entry = -1, int i = -1);
  // Lists: the count of values written (at most capacity; a longer list is warned about);
  // 0 when the key or its "=" is missing.
  int GetFloatList(const char* key, float* out, int capacity, int entry = -1, int i = -1, int j = -1);
  // The count of quoted values read (at most maxCount); 0 when the key or its "=" is
  // missing; 1 when a value is not a quoted string.
  int GetStringList(const char* key, String* out, int maxCount, int entry = -1);

  // Block reading: while it runs, getters with a negative entry read the current block.
  void StartBlockRead(int entry);
  // The name of the next block at the current depth: 1 found (the cursor on its line),
  // 0 none left at this depth.
  int NextBlock(String& name);
  void EnterBlock();
  void ExitBlock();
  // Moves past the block whose opening line the cursor is on.
  void SkipBlock();
  void EndBlockRead();
  int GetBlockDepth() const { return blockDepth; }

  // Setters: they change the value characters of the key's line, or add a line when the
  // key is missing; with a linked reader every successful write lands in it. They never
  // report: 0 done; 1 no value to replace; 9 no quoted value to replace.
  int SetString(const char* key, const char* value);
  int SetInt(const char* key, int value);
  int SetValue(const char* key, double value);
  // Searches the entry and its parent; a missing key is added at the end of the entry.
  int SetInt2(const char* key, int entry, int a, int b);

 protected:
  // After an edit the entries, depths and index are built again from the edited text, so
  // lookups see it. Brace errors and index warnings are not reported for an edited text.
  void OnTextEdited() override;

 private:
  // The whole text is searched with block reading off (for the index).
  int FindKeyLineIn(int entry, const char* key, bool inBlocks) const;
  int SearchLines(int first, int count, const char* key) const;
  int SearchBlock(int first, int maxLines, const char* key) const;

  // The key index: for every line that a plain key can match (one that starts with a
  // character from "A" up and holds no blank or "="), the line's key as keys are compared
  // (lower-cased unless case-sensitive) lists its lines, once in line order for the whole
  // text and once by brace depth and line for block reading. Keys of other forms are looked
  // up line by line. Built with the entries, after every load and edit.
  void BuildKeyIndex();
  bool KeyIndexReady() const;
  // False when the key must be looked up line by line; else its form as the index holds it.
  bool IndexForm(const char* key, std::string& form) const;
  // The number of the key in the index, -1 when no line holds it.
  int IndexedKeyNumber(const std::string& form) const;
  // The smallest brace depth of the lines from first to last (inclusive).
  int MinDepth(int first, int last) const;
  int DepthOf(int line) const { return size_t(line) < lineDepth.size() ? lineDepth[size_t(line)] : 0; }
  // The line of the key and the text offset right after the key: 0, 1 missing, 2 bad entry.
  int Locate(const char* key, int entry, int& line, int& after, bool inBlocks = true) const;
  int LineEnd(int line) const { return lineStarts[size_t(line)] + lineLengths[size_t(line)]; }

  // Builds entries and depths; the first brace problem goes into problem (when given).
  void ScanStructure(std::string* problem);
  void IndexEntries(bool report);

  // The number after the key (spaces, tabs and "=" skipped): 0, or 1 when the line ends.
  int ReadNumberAfterKey(int after, int lineEnd, double& value);
  // Reads the number token at pos: digits, "+", "-", "." and "e", or a constant's name.
  double ParseNumberAt(int pos);
  // The value between the first two double quotes from pos to lineEnd: 0, 1 no opening
  // quote, 2 no closing quote.
  int ReadQuotedValue(int pos, int lineEnd, std::string& out) const;
  // The positions of a list's values: the first after the line's "=", each next after the
  // first "," following the previous one's start, blanks skipped. False when there is no
  // "=" or no further ",".
  bool FirstListValue(int line, int& pos) const;
  bool NextListValue(int line, int& pos) const;

  // Notes whether the linked reader answered the getter (fromLinked) and says so: a getter that
  // asks the linked reader first returns at once when it did.
  bool AnsweredByLinked(bool answered) {
    fromLinked = answered ? 1 : 0;
    return answered;
  }
  int OwnString(const char* key, std::string& out, int entry, bool inBlocks);
  int OwnDouble(const char* key, double& out, int entry);
  // Tuples read from this reader's own text: kinds 'f' float and 's' quoted string.
  int OwnTuple(const char* key, const char* kinds, float* floats, String* strings, int entry);
  // OwnTuple into the float variables, in the order of kinds: each keeps its value unless it is
  // read (all keep theirs when reading throws).
  static constexpr size_t kMaxTupleFloats = 3;
  int OwnFloats(const char* key, const char* kinds, std::initializer_list<float*> floats, String* strings, int entry);

  // Block reading over an entry's lines from start at depth.
  int FindBlockStart(int entry, int start, int depth, String& name, int& line);
  bool OpensBlock(int line, int depth) const;
  int EntryEnd(int entry) const;

  // Setters.
  int ReplaceQuotedValue(int line, const char* key, const char* value);
  int ReplaceNumberAfterKey(int line, const char* key, const char* digits);
  int NumberTokenLength(int pos, int lineEnd) const;
  void SkipBlanks(int& pos, int lineEnd) const;

  ConfigFileReader* linkedReader = nullptr;
  SearchTree<int> descIndex;
  String indexKey;
  int caseSensitive = 0;
  int fromLinked = 0;
  std::vector<Entry> entries;
  std::vector<String> entryDescs;
  std::vector<int> lineDepth;
  int entryCount = 0;
  int blockLine = 0;
  int blockEntry = -1;
  int parentBlockLine = 0;
  bool parentBlockValid = false;
  int blockDepth = -1;
  // The depth the parent's cursor is at; it follows the child's blocks while they match.
  int parentDepth = 0;
  // Key k's lines are keyLines[keyStarts[k]] up to keyLines[keyStarts[k + 1]] in line
  // order, and the same lines in keyDepthLines ordered by depth, then line.
  std::unordered_map<std::string, int> keyNumbers;
  std::vector<int> keyStarts;
  std::vector<int> keyLines;
  std::vector<int> keyDepthLines;
  // A minimum tree over lineDepth: leaves at [lineCount, 2 * lineCount).
  std::vector<int> depthTree;
  // The line count the index was built for; -1 when there is none.
  int indexedLineCount = -1;
};

// Configuration lines of their own (a placement's or a script's text) whose keys win over a
// reader's while this object lives: they are linked to the reader, and the link before is put
// back at the end. Lines that cannot be read, or none, link nothing.
class LinkedConfigLines {
 public:
  LinkedConfigLines(ConfigFileReader& reader, const String& lines, const char* fileName)
      : reader(reader), previous(reader.GetLinkedReader()) {
    own.SetThrowOnError(false);
    own.SetFileName(fileName);
    const bool loaded = !lines.IsEmpty() && own.LoadFromMemory(lines.GetLength(), lines.CStr()) == 0;
    reader.SetLinkedReader(loaded ? &own : nullptr);
  }
  ~LinkedConfigLines() { reader.SetLinkedReader(previous); }
  LinkedConfigLines(const LinkedConfigLines&) = delete;
  LinkedConfigLines& operator=(const LinkedConfigLines&) = delete;

 private:
  ConfigFileReader& reader;
  ConfigFileReader* previous;
  ConfigFileReader own;
};
