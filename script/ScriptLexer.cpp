// Reading the program text into tokens, once per load, and the #include pass.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "script/ScriptInternal.h"
#include "script/ScriptReader.h"

using namespace script_internal;

namespace {

constexpr size_t kMaxProgramBytes = 64u * 1024u * 1024u;
// Tokens a program may have; each costs about a hundred bytes.
constexpr size_t kMaxTokens = 1024u * 1024u;
// Files a program may include in all. A file that includes itself twice doubles the count
// at every level; without a cap its 16 levels would read 131070 files.
constexpr size_t kMaxIncludedFiles = 1024;

bool IsOperatorChar(char c) { return c != 0 && std::strchr("!%&'()*+,-./:;<=>?@[\\]^{|}~", c) != nullptr; }
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void script_internal::AssignBytes(String& out, const std::string& bytes) {
  if (bytes.empty()) {
    out.Free();
    return;
  }
  out.NewBuffer(static_cast<int>(bytes.size()));
  std::memcpy(out.GetBuffer(), bytes.data(), bytes.size());
}

char ScriptReader::PeekChar() {
  if (position >= static_cast<int>(text.size())) Fail("unexpected end of file");
  return text[position];
}

char ScriptReader::ReadChar() {
  if (position >= static_cast<int>(text.size())) Fail("unexpected end of file");
  return text[position++];
}

void ScriptReader::SkipWhitespace() {
  const int length = static_cast<int>(text.size());
  while (position < length) {
    char c = text[position++];
    if (static_cast<signed char>(c) <= 32) continue;
    if (c != '/' || position >= length) {
      --position;
      return;
    }
    char n = text[position];
    if (n == '/') {
      // A line comment runs up to and including the next line end.
      ++position;
      while (position < length) {
        char d = text[position++];
        if (d == '\r' || d == '\n') break;
      }
    } else if (n == '*') {
      size_t found = text.find("*/", static_cast<size_t>(position));
      if (found == std::string::npos) Fail("Missing '%s'", "*/");
      position = static_cast<int>(found) + 2;
    } else {
      --position;
      return;
    }
  }
}

void ScriptReader::ReadName(std::string& name) {
  name.clear();
  for (;;) {
    char c = PeekChar();
    if (!IsNameChar(c)) break;
    name += c;
    ++position;
  }
}

void ScriptReader::ReadNumber(std::string& number) {
  number.clear();
  bool exponent = false;
  for (;;) {
    char c = PeekChar();
    if (IsDigit(c) || c == '.') {
      number += c;
      ++position;
    } else if ((c == 'e' || c == 'E') && !exponent) {
      exponent = true;
      number += c;
      ++position;
      char s = PeekChar();
      if (s == '+' || s == '-') {
        number += s;
        ++position;
      }
    } else {
      break;
    }
  }
}

int ScriptReader::ScanToken(Token& token) {
  SkipWhitespace();
  const int length = static_cast<int>(text.size());
  token.start = position;
  token.text.clear();
  if (position >= length) {
    token.kind = kTokenEnd;
    token.end = position;
    return token.kind;
  }
  char c = text[position];
  if (c == '"') {
    ++position;
    std::string bytes;
    for (;;) {
      if (position >= length) Fail("End of file in string");
      char d = text[position++];
      if (d == '"') break;
      if (d == '\\') {
        char e = ReadChar();
        if (e == 'n' || e == 'N') d = '\n';
        else if (e == '0') d = 0;
        else d = e;
      }
      bytes += d;
    }
    CheckStringLength(static_cast<int64_t>(bytes.size()));
    token.kind = kTokenString;
    token.literal.type = kScriptString;
    AssignBytes(token.literal.text, bytes);
    token.text = bytes;
  } else if (IsDigit(c)) {
    ReadNumber(token.text);
    token.kind = kTokenNumber;
    double value = std::strtod(token.text.c_str(), nullptr);
    if (token.text.find_first_of(".eE") != std::string::npos) token.literal.SetDouble(value);
    else token.literal.SetInt(ScriptDoubleToInt(value));
  } else if (IsOperatorChar(c)) {
    token.text = c;
    ++position;
    if (position < length) {
      char n = text[position];
      bool pair = (n == '=' && std::strchr("><!^&%|*/+-", c)) || (n == c && std::strchr("+-=|&", c)) ||
                  (c == '~' && n == '=');
      if (pair) {
        token.text += n;
        ++position;
      }
    }
    token.kind = kTokenOperator;
    token.op = OperatorOf(token.text.c_str());
  } else if (IsNameStart(c)) {
    ReadName(token.text);
    SkipWhitespace();
    if (position >= length) token.kind = kTokenName;
    else if (text[position] == '(') token.kind = kTokenCallName;
    else if (text[position] == '[') token.kind = kTokenIndexedName;
    else token.kind = kTokenName;
  } else if (c == '#') {
    ++position;
    SkipWhitespace();
    ReadName(token.text);
    token.kind = kTokenDirective;
  } else {
    ++position;
    Fail("Encountered invalid character: %c (%i)", c, static_cast<int>(c));
  }
  token.end = position;
  return token.kind;
}

int32_t ScriptReader::InternName(const std::string& name) {
  auto [it, inserted] = nameIds.try_emplace(name, static_cast<int32_t>(names.size()));
  if (inserted) names.push_back(name);
  return it->second;
}

void ScriptReader::Preprocess(int depth) {
  if (depth > 16) Fail("Too many #include levels. (Recursion?)");
  struct Include {
    int32_t hashPos;
    int32_t afterQuote;
    String content;
    int32_t file;
  };
  std::vector<Include> includes;
  std::vector<Token> scanned;
  scanned.reserve(std::min(text.size() / 4 + 16, kMaxTokens + 1));
  position = 0;
  for (;;) {
    Token t;
    int kind = ScanToken(t);
    if (kind == kTokenDirective) {
      if (t.text != "include") Fail("Invalid precompiler command: '%s'", t.text.c_str());
      Token literal;
      if (ScanToken(literal) != kTokenString) Fail("Invalid 'include' command");
      Include inc;
      inc.hashPos = t.start;
      inc.afterQuote = literal.end;
      if (fileNames.size() > kMaxIncludedFiles)
        Fail("Too many #include files (more than %u)", static_cast<unsigned>(kMaxIncludedFiles));
      OpenIncludeFile(t.start, inc.content, literal.literal.text.CStr());
      for (const String& existing : fileNames)
        if (existing.EqualsNoCase(resolvedIncludePath)) {
          Warning("File '%s' included multiple times", resolvedIncludePath.CStr());
          break;
        }
      inc.file = static_cast<int32_t>(fileNames.size());
      fileNames.push_back(resolvedIncludePath);
      includes.push_back(std::move(inc));
      continue;
    }
    if (includes.empty()) {
      scanned.push_back(std::move(t));
      if (scanned.size() > kMaxTokens) Fail("Script too large: more than %u tokens", static_cast<unsigned>(kMaxTokens));
    }
    if (kind == kTokenEnd) break;
  }

  if (!includes.empty()) {
    std::string joined;
    std::vector<LineRecord> lines;
    size_t total = text.size();
    for (const Include& inc : includes) total += static_cast<size_t>(inc.content.GetLength());
    if (total > kMaxProgramBytes) Fail("Script too large: more than %u bytes", static_cast<unsigned>(kMaxProgramBytes));
    joined.reserve(total);
    int32_t copied = 0;  // old text copied up to here
    size_t nextLine = 0;
    int32_t removedEnd = -1;
    auto emitOldLinesBefore = [&](int32_t limit) {
      while (nextLine < lineTable.size() && lineTable[nextLine].start <= limit) {
        const LineRecord& r = lineTable[nextLine++];
        if (r.start < removedEnd) continue;
        int32_t delta = static_cast<int32_t>(joined.size()) - copied;
        lines.push_back(LineRecord{r.start + delta, r.line, r.file});
      }
    };
    for (const Include& inc : includes) {
      emitOldLinesBefore(inc.hashPos);
      int holder = FindLineOfPosition(inc.hashPos);
      joined.append(text, static_cast<size_t>(copied), static_cast<size_t>(inc.hashPos - copied));
      copied = inc.afterQuote;
      removedEnd = inc.afterQuote;
      int32_t base = static_cast<int32_t>(joined.size());
      const char* content = inc.content.CStr();
      int32_t contentLength = inc.content.GetLength();
      lines.push_back(LineRecord{base, 0, inc.file});
      int32_t lineNumber = 0;
      int32_t zero = static_cast<int32_t>(std::strlen(content));
      for (int32_t i = 0; i < zero; ++i) {
        char c = content[i];
        if (c == '\r' && i + 1 < zero && content[i + 1] == '\n') ++i;
        if (c == '\r' || c == '\n') lines.push_back(LineRecord{base + i + 1, ++lineNumber, inc.file});
      }
      joined.append(content, static_cast<size_t>(contentLength));
      // The line that held the directive goes on behind the included text.
      lines.push_back(LineRecord{static_cast<int32_t>(joined.size()), lineTable[holder].line, lineTable[holder].file});
    }
    emitOldLinesBefore(static_cast<int32_t>(text.size()) + 1);
    joined.append(text, static_cast<size_t>(copied), std::string::npos);
    text.swap(joined);
    lineTable.swap(lines);
    position = 0;
    Preprocess(depth + 1);
    position = 0;
    return;
  }

  // Final pass: the tokens of the whole program, with their codes resolved once.
  for (Token& t : scanned) {
    if (t.kind == kTokenName || t.kind == kTokenCallName || t.kind == kTokenIndexedName) {
      t.keyword = KeywordOf(t.text.c_str());
      t.builtin = BuiltinOf(t.text.c_str());
      t.nameId = InternName(t.text);
      std::string lower(t.text);
      for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      t.lowerId = InternName(lower);
    }
  }
  Token end = scanned.back();
  scanned.push_back(end);
  tokens.swap(scanned);
  ForgetCompiled();
  tokensValid = true;
  tp = 0;
  position = 0;
}
