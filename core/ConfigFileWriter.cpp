// The setters of ConfigFileReader: they edit the text in place, so the file's comments,
// order and layout survive; only the value characters of one line change, or one line is
// added. The edited text is parsed again (OnTextEdited), so lookups see it at once.

#include <cstring>
#include <string>

#include "core/ConfigFileReader.h"

namespace {

bool IsNumberTokenChar(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e'; }

constexpr int kMaxReplacedToken = 31;

}  // namespace

int ConfigFileReader::NumberTokenLength(int pos, int lineEnd) const {
  int n = 0;
  while (pos + n < lineEnd && n < kMaxReplacedToken && IsNumberTokenChar(text[size_t(pos + n)])) ++n;
  return n;
}

int ConfigFileReader::ReplaceQuotedValue(int line, const char* key, const char* value) {
  const int start = lineStarts[size_t(line)];
  const int end = LineEnd(line);
  int open = start + FindKeyOnLine(line, key) + int(std::strlen(key));
  while (open < end && text[size_t(open)] != '"') ++open;
  if (open >= end) return 9;
  int close = open + 1;
  while (close < end && text[size_t(close)] != '"') ++close;
  if (close >= end) return 9;
  return ReplaceInLine(line, open + 1 - start, close - open - 1, value) == 0 ? 0 : 9;
}

int ConfigFileReader::ReplaceNumberAfterKey(int line, const char* key, const char* digits) {
  const int start = lineStarts[size_t(line)];
  const int end = LineEnd(line);
  int pos = start + FindKeyOnLine(line, key) + int(std::strlen(key));
  while (pos < end && (text[size_t(pos)] == ' ' || text[size_t(pos)] == '\t' || text[size_t(pos)] == '=')) ++pos;
  if (pos >= end) return 1;
  return ReplaceInLine(line, pos - start, NumberTokenLength(pos, end), digits) == 0 ? 0 : 1;
}

int ConfigFileReader::SetString(const char* key, const char* value) {
  if (!value) value = "";
  if (AnsweredByLinked(linkedReader && linkedReader->SetString(key, value) == 0)) return 0;
  int line = FindKeyLine(-1, key);
  if (line >= 0) return ReplaceQuotedValue(line, key, value);
  InsertLine(-1, (std::string(key) + "=\"" + value + "\"").c_str());
  return 0;
}

int ConfigFileReader::SetInt(const char* key, int value) {
  if (AnsweredByLinked(linkedReader && linkedReader->SetInt(key, value) == 0)) return 0;
  const std::string digits = std::to_string(value);
  int line = FindKeyLine(-1, key);
  if (line >= 0) return ReplaceNumberAfterKey(line, key, digits.c_str());
  InsertLine(-1, (std::string(key) + "=" + digits).c_str());
  return 0;
}

int ConfigFileReader::SetValue(const char* key, double value) {
  if (AnsweredByLinked(linkedReader && linkedReader->SetValue(key, value) == 0)) return 0;
  const String number = FormatTrimmedDouble(value);
  int line = FindKeyLine(-1, key);
  if (line >= 0) return ReplaceNumberAfterKey(line, key, number.CStr());
  InsertLine(-1, (std::string(key) + "=" + number.CStr()).c_str());
  return 0;
}

int ConfigFileReader::SetInt2(const char* key, int entry, int a, int b) {
  if (AnsweredByLinked(linkedReader && linkedReader->SetInt2(key, -1, a, b) == 0)) return 0;
  int line = FindKeyLine(entry, key);
  if (line >= 0) {
    int pos = lineStarts[size_t(line)];
    // Replaces the number after the next separator from pos on (the line measured again, as
    // each replacement changes it); false when there is no separator or no number.
    const auto replaceAfter = [&](char separator, int value) {
      const int start = lineStarts[size_t(line)];
      const int end = LineEnd(line);
      while (pos < end && text[size_t(pos)] != separator) ++pos;
      if (pos >= end) return false;
      ++pos;
      SkipBlanks(pos, end);
      if (pos >= end) return false;
      ReplaceInLine(line, pos - start, NumberTokenLength(pos, end), std::to_string(value).c_str());
      return true;
    };
    return replaceAfter('=', a) && replaceAfter(',', b) ? 0 : 1;
  }
  const std::string added = std::string(key) + "=" + std::to_string(a) + "," + std::to_string(b);
  if (entry >= 0 && entryCount > 0 && entry < entryCount - 1) {
    InsertLine(entries[size_t(entry + 1)].firstLine, added.c_str());
  } else {
    InsertLine(-1, added.c_str());
  }
  return 0;
}
