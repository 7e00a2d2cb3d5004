#include "core/ConfigFileReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/NamedValueMap.h"
#include "core/NumericCast.h"

namespace {

std::string ComposeKey(const char* key, int i, int j) {
  std::string composed = key ? key : "";
  if (i >= 0) {
    composed += std::to_string(i);
    if (j >= 0) composed += "_" + std::to_string(j);
  }
  return composed;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the index tree can hold the name (a first character in 32..127).
bool IsIndexable(const std::string& name) {
  return !name.empty() && static_cast<signed char>(name[0]) >= 32;
}

// A number token (or constant name) is read up to this many characters; the rest is ignored.
constexpr int kMaxNumberToken = 127;

}  // namespace

String FormatTrimmedDouble(double value) {
  String s;
  s.Format("%f", value);
  if (s.Find(".") >= 0) {
    char* p = s.GetBuffer();
    int n = s.GetLength();
    while (n > 0 && p[n - 1] == '0') --n;
    if (n > 0 && p[n - 1] == '.') --n;
    p[n] = 0;
    s.UpdateLength();
  }
  return s;
}

ConfigFileReader::ConfigFileReader() {
  SetClassName("ConfigFileReader");
}

ConfigFileReader::~ConfigFileReader() = default;

// --- loading --------------------------------------------------------------------------------

void ConfigFileReader::Clear() {
  Free();
  entries.clear();
  entryDescs.clear();
  lineDepth.clear();
  entryCount = 0;
  descIndex.Clear();
  keyNumbers.clear();
  keyStarts.clear();
  keyLines.clear();
  keyDepthLines.clear();
  depthTree.clear();
  indexedLineCount = -1;
  linkedReader = nullptr;
  caseSensitive = 0;
  fromLinked = 0;
  EndBlockRead();
}

int ConfigFileReader::Open(const char* name, bool parse) {
  Clear();
  fileName = name ? name : "";
  int result = LoadText();
  if (result != 0) return result;
  if (parse) {
    if ((result = BuildLineTable()) != 0) return result;
    if ((result = ParseBlocks()) != 0) return result;
    if ((result = BuildDescIndex()) != 0) return result;
  }
  loaded = 1;
  return 0;
}

int ConfigFileReader::LoadFromMemory(int size, const char* bytes) {
  int result = TextFileReader::LoadFromMemory(size, bytes);
  if (result != 0) return result;
  if ((result = ParseBlocks()) != 0) return result;
  return BuildDescIndex();
}

int ConfigFileReader::Append(const char* name, bool rebuild) {
  int result = TextFileReader::Append(name, rebuild);
  if (result != 0 || !rebuild) return result;
  if ((result = ParseBlocks()) != 0) return result;
  return BuildDescIndex();
}

void ConfigFileReader::OnTextEdited() {
  ScanStructure(nullptr);
  BuildKeyIndex();
  IndexEntries(false);
}

void ConfigFileReader::SetCaseSensitive(bool enable) {
  const int value = enable ? 1 : 0;
  if (value == caseSensitive) return;
  caseSensitive = value;
  if (indexedLineCount >= 0) BuildKeyIndex();
}

// --- entries and braces ---------------------------------------------------------------------

int ConfigFileReader::ParseBlocks() {
  std::string problem;
  ScanStructure(&problem);
  BuildKeyIndex();
  if (!problem.empty()) {
    Error("%s", problem.c_str());
    return 1;
  }
  return 0;
}

void ConfigFileReader::ScanStructure(std::string* problem) {
  auto report = [&](const String& message) {
    if (problem && problem->empty()) *problem = message.CStr();
  };
  entries.clear();
  lineDepth.assign(size_t(lineCount), 0);
  int lastTop = -1;
  for (int line = 0; line < lineCount; ++line) {
    int pos = FindKeyOnLine(line, "#");
    if (pos < 0) continue;
    int index = int(entries.size());
    bool sub = pos + 1 < lineLengths[size_t(line)] && text[size_t(lineStarts[size_t(line)] + pos + 1)] == '#';
    Entry entry{line, 0, -1};
    if (sub && lastTop >= 0) {
      entry.parent = lastTop;
    } else {
      lastTop = index;
    }
    entries.push_back(entry);
  }
  entryCount = int(entries.size());
  for (int n = 0; n < entryCount; ++n) {
    int next = n + 1 < entryCount ? entries[size_t(n + 1)].firstLine : lineCount;
    entries[size_t(n)].lineCount = next - entries[size_t(n)].firstLine;
  }
  if (entryCount == 0) return;

  int depth = 0;
  for (const Entry& entry : entries) {
    depth = 0;
    for (int line = entry.firstLine; line < entry.firstLine + entry.lineCount; ++line) {
      lineDepth[size_t(line)] = depth;
      const char* s = text.data() + lineStarts[size_t(line)];
      bool braceSeen = false;
      for (int k = 0, n = lineLengths[size_t(line)]; k < n; ++k) {
        char c = s[k];
        if (!braceSeen) {
          if (c == '}') {
            braceSeen = true;
            if (depth == 0) {
              String message;
              message.Format("Invalid '}' in file '%s' at line %i", fileName.CStr(), line + 1);
              report(message);
            } else {
              --depth;
            }
          } else if (c == '{') {
            braceSeen = true;
            ++depth;
          }
        } else if (static_cast<signed char>(c) > ' ') {
          String message;
          message.Format("Invalid block start/end in file '%s' at line %i", fileName.CStr(), line + 1);
          report(message);
          break;
        }
      }
    }
  }
  if (depth != 0) {
    String message;
    message.Format("Unfinished block in file '%s'", fileName.CStr());
    report(message);
  }
}

int ConfigFileReader::BuildDescIndex() {
  IndexEntries(true);
  return 0;
}

void ConfigFileReader::IndexEntries(bool report) {
  descIndex.Clear();
  entryDescs.assign(size_t(entryCount), String());
  if (indexKey.IsEmpty()) return;
  for (int n = 0; n < entryCount; ++n) {
    std::string value;
    if (OwnString(indexKey.CStr(), value, n, false) != 0) {
      if (report) Warning("No 'desc' entry in entry %i in file '%s'", n, fileName.CStr());
      continue;
    }
    if (!report && !IsIndexable(value)) continue;
    // Names the index cannot hold are reported with their file and line, as the index's own
    // report would give neither.
    if (value.empty()) {
      Error("%s: Empty name string", PlaceOf(n, indexKey.CStr()).CStr());
      continue;
    }
    if (const int c = SearchTree<int>::OutOfRangeCharacter(value.c_str())) {
      Error("%s: Character in name string out of range: %i", PlaceOf(n, indexKey.CStr()).CStr(), c);
      continue;
    }
    if (int* slot = descIndex.Insert(value.c_str())) {
      *slot = n;
      entryDescs[size_t(n)] = value.c_str();
    } else if (report) {
      Warning("'desc' entry in '%s' (%i) not unique: '%s'", fileName.CStr(), n, value.c_str());
    }
  }
}

String ConfigFileReader::PlaceOf(int n, const char* key) const {
  // A key that the linked reader holds is its value, so the linked reader's line is the place.
  if (key && *key && linkedReader && linkedReader->FindKeyLineIn(-1, key, false) >= 0)
    return linkedReader->PlaceOf(-1, key);
  // While blocks are read, the key is looked for in the current block, and the block's line
  // stands for it when it is not there.
  int line = key && *key ? FindKeyLineIn(n < 0 ? -1 : n, key, true) : -1;
  if (line < 0 && blockDepth >= 0) line = blockLine;
  if (line < 0 && n >= 0 && n < entryCount) line = entries[size_t(n)].firstLine;
  return PlaceOfLine(line);
}

int ConfigFileReader::FindEntry(const char* name) const {
  if (!name || !IsIndexable(name)) return -1;
  const int* n = descIndex.Find(name);
  return n ? *n : -1;
}

const char* ConfigFileReader::GetEntryDesc(int n) const {
  if (n < 0 || n >= int(entryDescs.size())) return "";
  return entryDescs[size_t(n)].CStr();
}

const ConfigFileReader::Entry* ConfigFileReader::GetEntry(int n) const {
  return (n >= 0 && n < entryCount) ? &entries[size_t(n)] : nullptr;
}

int ConfigFileReader::GetEntryTextStart(int n) const {
  if (n < 0 || n >= entryCount) return -1;
  return lineStarts[size_t(entries[size_t(n)].firstLine)];
}

int ConfigFileReader::GetEntryTextLength(int n) const {
  int start = GetEntryTextStart(n);
  if (start < 0) return -1;
  int end = n + 1 < entryCount ? lineStarts[size_t(entries[size_t(n + 1)].firstLine)] : textLength;
  return end - start;
}

// --- key lookup -----------------------------------------------------------------------------

int ConfigFileReader::FindKeyOnLine(int line, const char* key) const {
  if (!key || !key[0] || line < 0 || line >= lineCount) return -1;
  const int keyLength = int(std::strlen(key));
  const int length = lineLengths[size_t(line)];
  if (length < keyLength) return -1;
  const char* s = text.data() + lineStarts[size_t(line)];
  int pos = 0;
  while (pos < length && IsBlank(s[pos])) ++pos;
  if (pos > length - keyLength) return -1;
  if (s[pos] == ';') return -1;
  for (int k = 0; k < keyLength; ++k) {
    char a = s[pos + k], b = key[k];
    if (caseSensitive ? a != b : LowerAscii(a) != LowerAscii(b)) return -1;
  }
  int after = pos + keyLength;
  if (after < length && (IsBlank(s[after]) || s[after] == '=')) return pos;
  // Keys such as "#" match as prefixes.
  if (static_cast<unsigned char>(key[0]) < 'A') return pos;
  return -1;
}

void ConfigFileReader::BuildKeyIndex() {
  keyNumbers.clear();
  keyStarts.clear();
  keyLines.clear();
  keyDepthLines.clear();
  indexedLineCount = lineCount;
  const size_t n = size_t(lineCount);
  // The minimum tree: node k holds the smaller of nodes 2k and 2k + 1.
  depthTree.assign(2 * n, 0);
  for (size_t k = 0; k < n && k < lineDepth.size(); ++k) depthTree[n + k] = lineDepth[k];
  for (size_t k = n; k-- > 1;) depthTree[k] = std::min(depthTree[2 * k], depthTree[2 * k + 1]);

  // The key number of every line (-1: none), then the lines grouped by key.
  keyNumbers.reserve(n);
  std::vector<int> lineKey(n, -1);
  std::vector<int> counts;
  std::string form;
  for (int line = 0; line < lineCount; ++line) {
    const char* s = text.data() + lineStarts[size_t(line)];
    const int length = lineLengths[size_t(line)];
    int pos = 0;
    while (pos < length && IsBlank(s[pos])) ++pos;
    if (pos >= length || static_cast<unsigned char>(s[pos]) < 'A') continue;
    int end = pos;
    while (end < length && !IsBlank(s[end]) && s[end] != '=') ++end;
    // A key must be followed by a blank or "=": a line that ends with its first word holds
    // no key of the indexed form.
    if (end >= length) continue;
    form.assign(s + pos, size_t(end - pos));
    if (!caseSensitive)
      for (char& c : form) c = LowerAscii(c);
    auto found = keyNumbers.find(form);
    if (found == keyNumbers.end()) {
      found = keyNumbers.emplace(form, int(counts.size())).first;
      counts.push_back(0);
    }
    lineKey[size_t(line)] = found->second;
    ++counts[size_t(found->second)];
  }
  keyStarts.assign(counts.size() + 1, 0);
  for (size_t k = 0; k < counts.size(); ++k) keyStarts[k + 1] = keyStarts[k] + counts[k];
  keyLines.assign(size_t(keyStarts.back()), 0);
  std::vector<int> next(keyStarts.begin(), keyStarts.end() - 1);
  for (int line = 0; line < lineCount; ++line)
    if (lineKey[size_t(line)] >= 0) keyLines[size_t(next[size_t(lineKey[size_t(line)])]++)] = line;
  keyDepthLines = keyLines;
  for (size_t k = 0; k < counts.size(); ++k) {
    if (counts[k] < 2) continue;
    std::sort(keyDepthLines.begin() + keyStarts[k], keyDepthLines.begin() + keyStarts[k + 1], [&](int a, int b) {
      return DepthOf(a) != DepthOf(b) ? DepthOf(a) < DepthOf(b) : a < b;
    });
  }
}

bool ConfigFileReader::KeyIndexReady() const {
  return indexedLineCount == lineCount && int(lineDepth.size()) == lineCount;
}

bool ConfigFileReader::IndexForm(const char* key, std::string& form) const {
  if (!key || static_cast<unsigned char>(key[0]) < 'A' || !KeyIndexReady()) return false;
  form = key;
  for (char& c : form) {
    if (IsBlank(c) || c == '=' || TextFileReader::IsLineBreak(c)) return false;
    if (!caseSensitive) c = LowerAscii(c);
  }
  return true;
}

int ConfigFileReader::IndexedKeyNumber(const std::string& form) const {
  auto found = keyNumbers.find(form);
  return found == keyNumbers.end() ? -1 : found->second;
}

int ConfigFileReader::MinDepth(int first, int last) const {
  const size_t n = size_t(lineCount);
  int result = INT_MAX;
  for (size_t l = size_t(first) + n, r = size_t(last) + n + 1; l < r; l /= 2, r /= 2) {
    if (l & 1) result = std::min(result, depthTree[l++]);
    if (r & 1) result = std::min(result, depthTree[--r]);
  }
  return result;
}

int ConfigFileReader::SearchLines(int first, int count, const char* key) const {
  std::string form;
  if (IndexForm(key, form)) {
    const int k = IndexedKeyNumber(form);
    if (k < 0) return -1;
    const int64_t end = std::min<int64_t>(int64_t(first) + count, lineCount);
    auto begin = keyLines.begin() + keyStarts[size_t(k)], last = keyLines.begin() + keyStarts[size_t(k) + 1];
    auto it = std::lower_bound(begin, last, first);
    return (it != last && *it < end) ? *it : -1;
  }
  for (int line = first; line < first + count && line < lineCount; ++line)
    if (FindKeyOnLine(line, key) >= 0) return line;
  return -1;
}

int ConfigFileReader::SearchBlock(int first, int maxLines, const char* key) const {
  std::string form;
  if (IndexForm(key, form)) {
    // The scan below stops after the first line whose next line lies shallower than the
    // block, so a listed line of the block's depth is reached when no line between the
    // start and it is shallower.
    const int k = IndexedKeyNumber(form);
    if (k < 0) return -1;
    const int start = first < 0 ? 0 : first;
    const int64_t end = std::min<int64_t>(int64_t(start) + maxLines, lineCount);
    auto begin = keyDepthLines.begin() + keyStarts[size_t(k)];
    auto last = keyDepthLines.begin() + keyStarts[size_t(k) + 1];
    auto it = std::lower_bound(begin, last, start, [&](int line, int from) {
      return DepthOf(line) != blockDepth ? DepthOf(line) < blockDepth : line < from;
    });
    if (it == last || DepthOf(*it) != blockDepth || *it >= end) return -1;
    const int line = *it;
    if (line == start) return line;
    return MinDepth(start + 1, line) >= blockDepth ? line : -1;
  }
  for (int line = first < 0 ? 0 : first, n = 0; line < lineCount && n < maxLines; ++line, ++n) {
    if (DepthOf(line) == blockDepth && FindKeyOnLine(line, key) >= 0) return line;
    if (line + 1 < lineCount && DepthOf(line + 1) < blockDepth) break;
  }
  return -1;
}

int ConfigFileReader::FindKeyLine(int entry, const char* key) const { return FindKeyLineIn(entry, key, true); }

int ConfigFileReader::FindKeyLineIn(int entry, const char* key, bool inBlocks) const {
  if (entry >= entryCount) return -2;
  if (inBlocks && blockDepth >= 0) {
    if (entry < 0) return SearchBlock(blockLine, INT_MAX, key);
    const Entry& e = entries[size_t(entry)];
    int line = SearchBlock(blockLine, e.lineCount, key);
    if (line >= 0 || !parentBlockValid || e.parent < 0) return line;
    return SearchBlock(parentBlockLine, entries[size_t(e.parent)].lineCount, key);
  }
  if (entry >= 0) {
    const Entry& e = entries[size_t(entry)];
    int line = SearchLines(e.firstLine, e.lineCount, key);
    if (line >= 0 || e.parent < 0) return line;
    const Entry& parent = entries[size_t(e.parent)];
    return SearchLines(parent.firstLine, parent.lineCount, key);
  }
  if (entry == -1 || entry == -2) return SearchLines(0, lineCount, key);
  return -1;
}

int ConfigFileReader::Locate(const char* key, int entry, int& line, int& after, bool inBlocks) const {
  line = FindKeyLineIn(entry, key, inBlocks);
  if (line == -2) return 2;
  if (line < 0) return 1;
  after = lineStarts[size_t(line)] + FindKeyOnLine(line, key) + int(std::strlen(key));
  return 0;
}

// --- values ---------------------------------------------------------------------------------

double ConfigFileReader::ParseNumberAt(int pos) {
  std::string token;
  const bool isName = !IsNumberChar(text[size_t(pos)]);
  for (int p = pos; p < textLength && int(token.size()) < kMaxNumberToken; ++p) {
    char c = text[size_t(p)];
    if (p == pos || IsNumberChar(c) || (isName && (IsAsciiLetter(c) || c == '_'))) token += c;
    else break;
  }
  if (!isName || !constants) return ParseLeadingNumber(token.data(), int(token.size()));
  double value = 0;
  if (constants->Lookup(token.c_str(), value)) return value;
  Warning("Unrecognized constant: %s (file '%s')", token.c_str(), fileName.CStr());
  return 0;
}

int ConfigFileReader::ReadNumberAfterKey(int after, int lineEnd, double& value) {
  int pos = after;
  while (pos < lineEnd && (IsBlank(text[size_t(pos)]) || text[size_t(pos)] == '=')) ++pos;
  if (pos >= lineEnd) return 1;
  value = ParseNumberAt(pos);
  return 0;
}

int ConfigFileReader::ReadQuotedValue(int pos, int lineEnd, std::string& out) const {
  int open = pos;
  while (open < lineEnd && text[size_t(open)] != '"') ++open;
  if (open >= lineEnd) return 1;
  int close = open + 1;
  while (close < lineEnd && text[size_t(close)] != '"') ++close;
  if (close >= lineEnd) return 2;
  out.assign(text.data() + open + 1, size_t(close - open - 1));
  return 0;
}

void ConfigFileReader::SkipBlanks(int& pos, int lineEnd) const {
  while (pos < lineEnd && IsBlank(text[size_t(pos)])) ++pos;
}

bool ConfigFileReader::FirstListValue(int line, int& pos) const {
  const int end = LineEnd(line);
  int p = lineStarts[size_t(line)];
  while (p < end && text[size_t(p)] != '=') ++p;
  if (p >= end) return false;
  pos = p + 1;
  SkipBlanks(pos, end);
  return true;
}

bool ConfigFileReader::NextListValue(int line, int& pos) const {
  const int end = LineEnd(line);
  int p = pos;
  while (p < end && text[size_t(p)] != ',') ++p;
  if (p >= end) return false;
  pos = p + 1;
  SkipBlanks(pos, end);
  return true;
}

int ConfigFileReader::OwnString(const char* key, std::string& out, int entry, bool inBlocks) {
  int line, after;
  int result = Locate(key, entry, line, after, inBlocks);
  if (result != 0) return result;
  return ReadQuotedValue(after, LineEnd(line), out) == 0 ? 0 : 9;
}

int ConfigFileReader::OwnDouble(const char* key, double& out, int entry) {
  int line, after;
  int result = Locate(key, entry, line, after);
  if (result != 0) return result;
  return ReadNumberAfterKey(after, LineEnd(line), out);
}

// --- getters --------------------------------------------------------------------------------

// The getters compose the key, ask the linked reader for it over its whole text and, when it
// has no value, answer from this reader's own text.

int ConfigFileReader::GetString(const char* key, char* out, int size, int entry, int i, int j) {
  String value;
  int result = GetString(key, value, entry, i, j);
  if (result == 0 && out && size > 0) StrCopy(out, size, value.CStr());
  return result;
}

int ConfigFileReader::GetString(const char* key, String& out, int entry, int i, int j) {
  std::string k = ComposeKey(key, i, j);
  if (AnsweredByLinked(linkedReader && linkedReader->GetString(k.c_str(), out, -1) == 0)) return 0;
  std::string value;
  int result = OwnString(k.c_str(), value, entry, true);
  if (result == 0) out = value.c_str();
  return result;
}

int ConfigFileReader::GetDouble(const char* key, double& out, int entry, int i, int j) {
  std::string k = ComposeKey(key, i, j);
  if (AnsweredByLinked(linkedReader && linkedReader->GetDouble(k.c_str(), out, -1) == 0)) return 0;
  return OwnDouble(k.c_str(), out, entry);
}

int ConfigFileReader::GetFloat(const char* key, float& out, int entry, int i, int j) {
  double value = 0;
  int result = GetDouble(key, value, entry, i, j);
  if (result == 0) out = float(value);
  return result;
}

int ConfigFileReader::GetInt(const char* key, int& out, int entry, int i) {
  double value = 0;
  int result = GetDouble(key, value, entry, i, -1);
  if (result == 0) out = TruncateToInt(value);
  return result;
}

int ConfigFileReader::GetShort(const char* key, int16_t& out, int entry, int i, int j) {
  double value = 0;
  int result = GetDouble(key, value, entry, i, j);
  if (result == 0) out = int16_t(uint16_t(uint32_t(TruncateToInt(value)) & 0xFFFFu));
  return result;
}

int ConfigFileReader::GetByte(const char* key, uint8_t& out, int entry) {
  double value = 0;
  int result = GetDouble(key, value, entry, -1, -1);
  if (result == 0) out = uint8_t(uint32_t(TruncateToInt(value)) & 0xFFu);
  return result;
}

int ConfigFileReader::GetUInt(const char* key, uint32_t& out, int entry) {
  double value = 0;
  int result = GetDouble(key, value, entry, -1, -1);
  if (result == 0) out = uint32_t(uint64_t(TruncateToInt64(value)) & 0xFFFFFFFFu);
  return result;
}

int ConfigFileReader::GetBool(const char* key, bool& out, int entry, int i, int j) {
  double value = 0;
  int result = GetDouble(key, value, entry, i, j);
  if (result == 0) out = std::round(value) != 0;
  return result;
}

int ConfigFileReader::GetBoolSimple(const char* key, bool& out, int entry) {
  double value = 0;
  int result = GetDouble(key, value, entry, -1, -1);
  if (result == 0) out = value != 0;
  return result;
}

int ConfigFileReader::OwnTuple(const char* key, const char* kinds, float* floats, String* strings, int entry) {
  int line, after;
  if (Locate(key, entry, line, after) != 0) return 2;
  int pos;
  if (!FirstListValue(line, pos)) return 1;
  const int end = LineEnd(line);
  for (int k = 0, f = 0, s = 0; kinds[k]; ++k) {
    if (k > 0 && !NextListValue(line, pos)) return 1;
    if (kinds[k] == 's') {
      std::string value;
      if (ReadQuotedValue(pos, end, value) != 0) return 1;
      strings[s++] = value.c_str();
    } else {
      if (pos >= end) return 1;
      floats[f++] = float(ParseNumberAt(pos));
    }
  }
  return 0;
}

int ConfigFileReader::OwnFloats(const char* key, const char* kinds, std::initializer_list<float*> floats,
                                String* strings, int entry) {
  if (floats.size() > kMaxTupleFloats) return 1;
  float values[kMaxTupleFloats];
  size_t n = 0;
  for (float* f : floats) values[n++] = *f;
  const int result = OwnTuple(key, kinds, values, strings, entry);
  n = 0;
  for (float* f : floats) *f = values[n++];
  return result;
}

int ConfigFileReader::GetInt2(const char* key, int& a, int& b, int entry) {
  if (AnsweredByLinked(linkedReader && linkedReader->GetInt2(key, a, b, -1) == 0)) return 0;
  // Integers go through doubles, as every number of the syntax does.
  int line, after;
  if (Locate(key, entry, line, after) != 0) return 2;
  int pos;
  if (!FirstListValue(line, pos)) return 1;
  const int end = LineEnd(line);
  if (pos >= end) return 1;
  a = TruncateToInt(ParseNumberAt(pos));
  if (!NextListValue(line, pos) || pos >= end) return 1;
  b = TruncateToInt(ParseNumberAt(pos));
  return 0;
}

int ConfigFileReader::GetFloat2(const char* key, float& a, float& b, int entry, int i) {
  std::string k = ComposeKey(key, i, -1);
  if (AnsweredByLinked(linkedReader && linkedReader->GetFloat2(k.c_str(), a, b, -1) == 0)) return 0;
  return OwnFloats(k.c_str(), "ff", {&a, &b}, nullptr, entry);
}

int ConfigFileReader::GetFloat3(const char* key, float& a, float& b, float& c, int entry, int i) {
  std::string k = ComposeKey(key, i, -1);
  if (AnsweredByLinked(linkedReader && linkedReader->GetFloat3(k.c_str(), a, b, c, -1) == 0)) return 0;
  return OwnFloats(k.c_str(), "fff", {&a, &b, &c}, nullptr, entry);
}

int ConfigFileReader::GetStringFloat3(const char* key, String& s, float& a, float& b, float& c, int entry, int i) {
  std::string k = ComposeKey(key, i, -1);
  if (AnsweredByLinked(linkedReader && linkedReader->GetStringFloat3(k.c_str(), s, a, b, c, -1) == 0)) return 0;
  return OwnFloats(k.c_str(), "sfff", {&a, &b, &c}, &s, entry);
}

int ConfigFileReader::GetFloatStringFloat(const char* key, float& a, String& s, float& b, int entry, int i) {
  std::string k = ComposeKey(key, i, -1);
  if (AnsweredByLinked(linkedReader && linkedReader->GetFloatStringFloat(k.c_str(), a, s, b, -1) == 0)) return 0;
  return OwnFloats(k.c_str(), "fsf", {&a, &b}, &s, entry);
}

int ConfigFileReader::GetFloatList(const char* key, float* out, int capacity, int entry, int i, int j) {
  std::string k = ComposeKey(key, i, j);
  if (linkedReader) {
    int count = linkedReader->GetFloatList(k.c_str(), out, capacity, -1);
    if (count > 0) {
      fromLinked = 1;
      return count;
    }
  }
  fromLinked = 0;
  int line, after, pos;
  if (Locate(k.c_str(), entry, line, after) != 0 || !FirstListValue(line, pos)) return 0;
  const int end = LineEnd(line);
  int count = 0;
  while (pos < end) {
    if (!out || count >= capacity) {
      Warning("Too many values in list '%s' in file '%s' (at most %i)", k.c_str(), fileName.CStr(), capacity);
      break;
    }
    out[count++] = float(ParseNumberAt(pos));
    if (!NextListValue(line, pos)) break;
  }
  return count;
}

int ConfigFileReader::GetStringList(const char* key, String* out, int maxCount, int entry) {
  if (linkedReader) {
    int count = linkedReader->GetStringList(key, out, maxCount, -1);
    if (count > 0) {
      fromLinked = 1;
      return count;
    }
  }
  fromLinked = 0;
  int line, after, pos;
  if (Locate(key, entry, line, after) != 0 || !FirstListValue(line, pos)) return 0;
  const int end = LineEnd(line);
  int count = 0;
  while (out && count < maxCount) {
    std::string value;
    if (ReadQuotedValue(pos, end, value) != 0) return 1;
    out[count++] = value.c_str();
    if (!NextListValue(line, pos)) break;
  }
  return count;
}

// --- block reading --------------------------------------------------------------------------

int ConfigFileReader::EntryEnd(int entry) const {
  if (entry < 0 || entry >= entryCount) return lineCount;
  return entries[size_t(entry)].firstLine + entries[size_t(entry)].lineCount;
}

bool ConfigFileReader::OpensBlock(int line, int depth) const {
  if (line < 0 || line + 1 >= lineCount || line + 1 >= int(lineDepth.size())) return false;
  return lineDepth[size_t(line)] == depth && lineDepth[size_t(line + 1)] == depth + 1;
}

void ConfigFileReader::StartBlockRead(int entry) {
  blockDepth = 0;
  const Entry* e = GetEntry(entry);
  blockLine = e ? e->firstLine : 0;
  if (e && e->parent >= 0) parentBlockLine = entries[size_t(e->parent)].firstLine;
  parentBlockValid = false;
  parentDepth = 0;
  blockEntry = entry;
}

void ConfigFileReader::EndBlockRead() {
  blockDepth = -1;
  blockLine = 0;
  blockEntry = -1;
  parentBlockLine = 0;
  parentBlockValid = false;
  parentDepth = 0;
}

int ConfigFileReader::FindBlockStart(int entry, int start, int depth, String& name, int& line) {
  const int end = EntryEnd(entry) < int(lineDepth.size()) ? EntryEnd(entry) : int(lineDepth.size());
  for (int l = start < 0 ? 0 : start; l < end; ++l) {
    if (lineDepth[size_t(l)] != depth) continue;
    if (l + 1 >= end) return 0;
    const int next = lineDepth[size_t(l + 1)];
    if (next == depth - 1) return 0;
    if (next != depth + 1) continue;
    const char* s = text.data() + lineStarts[size_t(l)];
    const int n = lineLengths[size_t(l)];
    int k = 0;
    while (k < n && static_cast<unsigned char>(s[k]) <= ' ') ++k;
    int nameStart = k;
    while (k < n && static_cast<unsigned char>(s[k]) > ' ') ++k;
    if (k == nameStart) {
      Error("Invalid block start in file '%s' at line %i", fileName.CStr(), l + 1);
      return 0;
    }
    if (k >= n) {
      Error("Unreachable code in file '%s' at line %i", fileName.CStr(), l + 1);
      return 0;
    }
    std::string found(s + nameStart, size_t(k - nameStart));
    name = found.c_str();
    line = l;
    return 1;
  }
  return 0;
}

int ConfigFileReader::NextBlock(String& name) {
  name = "";
  if (blockDepth < 0) {
    Error("NextBlock() before block read start in file '%s'", fileName.CStr());
    return 0;
  }
  int line = 0;
  if (FindBlockStart(blockEntry, blockLine, blockDepth, name, line) == 0) {
    name = "";
    return 0;
  }
  blockLine = line;
  const Entry* e = GetEntry(blockEntry);
  if (e && e->parent >= 0) {
    parentBlockValid = false;
    String parentName;
    int parentLine = 0;
    if (parentDepth == blockDepth &&
        FindBlockStart(e->parent, parentBlockLine, blockDepth, parentName, parentLine) == 1) {
      parentBlockLine = parentLine;
      parentBlockValid = parentName.EqualsNoCase(name);
    }
  }
  return 1;
}

void ConfigFileReader::EnterBlock() {
  if (blockDepth < 0 || !OpensBlock(blockLine, blockDepth)) {
    Error("Invalid EnterBlock() at line %i in file '%s'", blockLine + 1, fileName.CStr());
    return;
  }
  ++blockLine;
  const Entry* e = GetEntry(blockEntry);
  if (e && e->parent >= 0 && parentBlockValid && parentDepth == blockDepth &&
      OpensBlock(parentBlockLine, blockDepth)) {
    ++parentBlockLine;
    ++parentDepth;
  } else {
    parentBlockValid = false;
  }
  ++blockDepth;
}

void ConfigFileReader::ExitBlock() {
  // The line at the depth whose next line is one level shallower, or the last line.
  auto blockEnd = [&](int from, int end) {
    for (int l = from < 0 ? 0 : from; l < end && l < int(lineDepth.size()); ++l) {
      if (lineDepth[size_t(l)] != blockDepth) continue;
      if (l + 1 >= end || lineDepth[size_t(l + 1)] == blockDepth - 1) return l;
    }
    return -1;
  };
  int line = blockDepth > 0 ? blockEnd(blockLine, EntryEnd(blockEntry)) : -1;
  if (line < 0) {
    Error("Invalid ExitBlock() at line: %i in file '%s'", blockLine + 1, fileName.CStr());
    return;
  }
  blockLine = line + 1;
  const Entry* e = GetEntry(blockEntry);
  if (e && e->parent >= 0 && parentDepth == blockDepth) {
    int parentLine = blockEnd(parentBlockLine, EntryEnd(e->parent));
    if (parentLine >= 0) parentBlockLine = parentLine + 1;
    --parentDepth;
  }
  parentBlockValid = false;
  --blockDepth;
}

void ConfigFileReader::SkipBlock() {
  EnterBlock();
  ExitBlock();
}
