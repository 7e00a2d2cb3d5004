/*
 * Loads a script program, keeps track of where the reader stands in its joined text, and turns
 * that place into a file and line for messages. LoadFile and LoadInline clear the old program,
 * store the new text and its first file name, and leave the rest to PrepareSource, which falls
 * back to an empty program on failure. While tokensValid is false the read position is a byte
 * offset; once it is true the position follows from the token index tp, and SyncPosition hides the
 * difference. Errors and warnings go from that position through lineTable to fileNames. Files
 * named by a script are resolved next to the file that names them, then checked by IsPathAllowed
 * before they are read.
 */
#include "script/ScriptReader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/File.h"
#include "core/FileList.h"
#include "core/FilePlace.h"
#include "core/Log.h"
#include "core/Random.h"
#include "platform/fs/PathResolver.h"
#include "script/ScriptInternal.h"

using namespace script_internal;

namespace {

// A program larger than this after its includes are expanded is refused: a file that
// includes itself twice would otherwise double the text on every pass.
constexpr size_t kMaxProgramBytes = 64u * 1024u * 1024u;

// The order is part of the meaning: KeywordOf returns the index plus one, so "if" is 1 and "void"
// is 16. A word added or moved here must agree with the keyword constants and with the loop bound
// there.
const char* const kKeywords[] = {"if",     "else", "while", "continue", "break", "return", "exit",   "do",
                                 "for",    "switch", "case", "default", "int",   "float",  "string", "void"};

struct OperatorName {
  const char* text;
  uint8_t op;
};

// Serves both directions: OperatorOf searches it by text and OperatorText is filled from it by
// code.
const OperatorName kOperators[] = {
    {"!", kOpNot},          {"%", kOpMod},          {"&", kOpAnd},          {"'", kOpQuote},
    {"(", kOpOpenParen},    {")", kOpCloseParen},   {"*", kOpMul},          {"+", kOpPlus},
    {",", kOpComma},        {"-", kOpMinus},        {".", kOpDot},          {"/", kOpDiv},
    {":", kOpColon},        {";", kOpSemicolon},    {"<", kOpLess},         {"=", kOpAssign},
    {">", kOpGreater},      {"?", kOpQuestion},     {"@", kOpAt},           {"[", kOpOpenBracket},
    {"\\", kOpBackslash},   {"]", kOpCloseBracket}, {"^", kOpXor},          {"{", kOpOpenBrace},
    {"|", kOpOr},           {"}", kOpCloseBrace},   {"~", kOpTilde},        {">=", kOpGreaterEqual},
    {"<=", kOpLessEqual},   {"!=", kOpNotEqual},    {"^=", kOpXorAssign},   {"&=", kOpAndAssign},
    {"%=", kOpModAssign},   {"|=", kOpOrAssign},    {"*=", kOpMulAssign},   {"/=", kOpDivAssign},
    {"+=", kOpPlusAssign},  {"-=", kOpMinusAssign}, {"++", kOpIncrement},   {"--", kOpDecrement},
    {"==", kOpEqual},       {"||", kOpLogicalOr},   {"&&", kOpLogicalAnd},  {"~=", kOpNoCaseEqual},
};

struct BuiltinName {
  const char* name;
  uint8_t code;
};

const BuiltinName kBuiltins[] = {
    {"float", kBuiltinFloat},   {"exp", kBuiltinExp},       {"abs", kBuiltinAbs},
    {"cos", kBuiltinCos},       {"acos", kBuiltinAcos},     {"asin", kBuiltinAsin},
    {"atan", kBuiltinAtan},     {"DEG", kBuiltinDeg},       {"int", kBuiltinInt},
    {"log", kBuiltinLog},       {"LoadString", kBuiltinLoadString}, {"string", kBuiltinString},
    {"pow", kBuiltinPow},       {"sqrt", kBuiltinSqrt},     {"rand", kBuiltinRand},
    {"randInt", kBuiltinRandInt}, {"RAD", kBuiltinRad},     {"strlen", kBuiltinStrlen},
    {"strtrim", kBuiltinStrtrim}, {"sin", kBuiltinSin},     {"tan", kBuiltinTan},
    {"min", kBuiltinMin},       {"max", kBuiltinMax},
};

}  // namespace

namespace script_internal {

// The comparison is case-sensitive and covers the whole word.
uint8_t KeywordOf(const char* name) {
  for (int i = 0; i < 16; ++i)
    if (std::strcmp(name, kKeywords[i]) == 0) return static_cast<uint8_t>(i + 1);
  return kKeyNone;
}

// The whole text has to match, so "+=" is not taken for "+" and the table's order does not matter.
// Cutting the longest operator out of the source is left to the caller.
uint8_t OperatorOf(const char* text) {
  for (const OperatorName& o : kOperators)
    if (std::strcmp(text, o.text) == 0) return o.op;
  return kOpNone;
}

const char* OperatorText(uint8_t op) {
  // The table is built on the first call and kept, so the returned pointers stay valid. It has 256
  // entries, so a uint8_t cannot index outside it, and codes without an operator give an empty
  // string rather than null.
  static const char* const* table = [] {
    static const char* texts[256];
    for (const char*& t : texts) t = "";
    for (const OperatorName& o : kOperators) texts[o.op] = o.text;
    return texts;
  }();
  return table[op];
}

// Case matters here too: "DEG" is found, "deg" is not.
uint8_t BuiltinOf(const char* name) {
  for (const BuiltinName& b : kBuiltins)
    if (std::strcmp(name, b.name) == 0) return b.code;
  return kBuiltinNone;
}

uint32_t NextRandom32() { return RandomUInt32(); }

}  // namespace script_internal

// --- construction and loading --------------------------------------------------------------

ScriptReader::ScriptReader() {
  SetClassName("ScriptReader");
  SetThrowOnError(true);
  StrCopy(lastError.className, sizeof lastError.className, "*undefined*");
  StrCopy(lastError.message, sizeof lastError.message, "*noerror*");
  globals.SetOwner(this);
  // Two default tokens, both of the end kind, stand for the empty program. SetPosition takes size
  // minus 2 as its last index, so the array must not hold fewer than two.
  tokens.resize(2);
  tokensValid = true;
}

// An exception leaving a destructor would end the process, so whatever ClearAll throws is
// swallowed. The parked threads are joined because destroying a joinable std::thread also
// terminates, and the frames are deleted last, being owned through raw pointers.
ScriptReader::~ScriptReader() {
  try {
    ClearAll();
  } catch (...) {
  }
  for (std::thread& t : parkedThreads)
    if (t.joinable()) t.join();
  for (Frame* f : frames) delete f;
}

// The whole content of a file (a compressed container decoded), as the text loader gives it.
bool ScriptReader::ReadWholeFile(const String& path, String& out) {
  File file;
  if (!file.Open(path, true, File::kDiskInMemory, false)) return false;
  int32_t size = file.GetCurrentSize();
  // Every failure returns before out is touched, so the caller's string keeps its old content.
  if (size < 0 || static_cast<size_t>(size) > kMaxProgramBytes) return false;
  if (size == 0) {
    out.Free();
  } else {
    out.NewBuffer(size);
    std::memcpy(out.GetBuffer(), file.GetBuffer(), static_cast<size_t>(size));
  }
  return true;
}

bool ScriptReader::LoadFile(const char* fileName) {
  if (!fileName) fileName = "";
  NoteFileAccess(fileName);
  File file;
  if (!file.Open(String(fileName), true, File::kDiskInMemory, true)) {
    String message;
    message.Format("Failed to open file '%s'", fileName);
    OnScriptError(message);
    return false;
  }
  int32_t size = file.GetCurrentSize();
  if (size < 0 || static_cast<size_t>(size) > kMaxProgramBytes) {
    String message;
    message.Format("Failed to open file '%s'", fileName);
    OnScriptError(message);
    return false;
  }
  // The content is copied out before ClearAll runs, so a file that cannot be opened or is too
  // large leaves the loaded program as it was.
  std::string contents;
  if (size > 0 && file.GetBuffer()) contents.assign(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(size));
  // Held in a local because ClearAll sets sourceCompression back to 0.
  int32_t compression = file.GetCompression();
  file.Close();
  ClearAll();
  fileNames.emplace_back(fileName);
  text.swap(contents);
  sourceCompression = compression;
  return PrepareSource();
}

bool ScriptReader::LoadInline(const char* source, const char* name) {
  ClearAll();
  text = source ? source : "";
  fileNames.emplace_back(name ? name : "*inline*");
  return PrepareSource();
}

bool ScriptReader::PrepareSource() {
  // From here SyncPosition reports the byte offset, which places errors found while the text is
  // still being read.
  tokensValid = false;
  String failure;
  try {
    BuildLineTable();
    Preprocess(0);
    return true;
  } catch (const ErrorMsg& e) {
    // The message is only kept here and is reported at the end. A ScriptAbort leaves it empty,
    // because that error was already shown when it was thrown.
    failure = e.message;
  } catch (const ScriptAbort&) {
  } catch (...) {
    RaiseError("Unknown error type caught");
  }
  // A program that failed to load runs as an empty one.
  tokens.assign(2, Token{});
  // Plans and nodes refer to tokens by index and pointer, so they must go whenever the token array
  // is replaced.
  ForgetCompiled();
  tokensValid = true;
  tp = 0;
  position = 0;
  // Reported last because OnScriptError may throw; by then the reader is already a consistent
  // empty program.
  if (!failure.IsEmpty()) OnScriptError(failure);
  return false;
}

void ScriptReader::Reset() {
  if (!finished.load() && HasScriptThread()) {
    StopThread();
    stop.store(0);
  }
  JoinThread();
  // A stop flag left set would end the next run at its first CheckStop.
  stop.store(0);
  ClearFrames();
  globals.Clear();
  globals.SetOwner(this);
  // The cache holds raw pointers to the globals just cleared, so the two are emptied together.
  globalCache.clear();
  tp = 0;
  position = 0;
  functions.clear();
  // Tokens remember the function they found last by pointer. The new generation makes
  // FindCalledFunction ignore those pointers, which the clear above left dangling.
  ++functionGeneration;
  finished.store(0);
  suspended.store(0);
  yieldMode.store(0);
  errorFlag.store(0);
}

// Drops the text, tokens, names, variables and functions, but keeps the callbacks, the path
// replacements and the threading settings. The script thread is ended first because it works on
// the state cleared below.
void ScriptReader::ClearAll() {
  StopThread();
  JoinThread();
  stop.store(0);
  text.clear();
  lineTable.clear();
  tokens.assign(2, Token{});
  ForgetCompiled();
  tokensValid = true;
  // Tokens and compiled code hold ids into this list, so it is emptied only together with them.
  names.clear();
  nameIds.clear();
  ClearFrames();
  globals.Clear();
  globals.SetOwner(this);
  globalCache.clear();
  functions.clear();
  ++functionGeneration;
  tp = 0;
  position = 0;
  checkOnly = 0;
  finished.store(0);
  suspended.store(0);
  yieldMode.store(0);
  errorFlag.store(0);
  fileNames.clear();
  sourceCompression = 0;
}

// The order of the calls matters: ResolvePath applies the pairs one after another, each to the
// result of those before it.
void ScriptReader::AddPathReplace(const char* from, const char* to) {
  pathReplacements.push_back(PathReplace{String(from), String(to)});
}

// --- lines and positions -------------------------------------------------------------------

void ScriptReader::BuildLineTable() {
  lineTable.clear();
  // The scan ends at the first zero byte, even where the string itself is longer.
  size_t n = std::strlen(text.c_str());
  lineTable.push_back(LineRecord{0, 0, 0});
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    // "\r\n" counts as one line end, and a lone '\r' or '\n' as one each. For "a\r\nb" the records
    // start at 0 and 3.
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    if (c == '\r' || c == '\n')
      lineTable.push_back(LineRecord{static_cast<int32_t>(i + 1), static_cast<int32_t>(lineTable.size()), 0});
  }
}

int ScriptReader::FindLineOfPosition(int textPosition) const {
  if (lineTable.size() <= 1) return 0;
  auto it = std::upper_bound(lineTable.begin(), lineTable.end(), textPosition,
                             [](int pos, const LineRecord& r) { return pos < r.start; });
  if (it == lineTable.begin()) return 0;
  return static_cast<int>(it - lineTable.begin()) - 1;
}

int ScriptReader::GetLineLength(int line) const {
  if (!IsValidLine(line)) return 0;
  int start = lineTable[line].start;
  int length;
  if (line + 1 < static_cast<int>(lineTable.size())) {
    int next = lineTable[line + 1].start;
    int end = next;
    // Takes the line end off the length, both characters of a "\r\n". In "a\r\nb" the first line
    // runs from 0 to 3 and ends up with length 1.
    if (end > start && (text[end - 1] == '\n' || text[end - 1] == '\r')) {
      --end;
      if (text[end] == '\n' && end > start && text[end - 1] == '\r') --end;
    }
    length = end - start;
  } else {
    length = static_cast<int>(text.size()) - 1 - start;
  }
  return length < 0 ? 0 : length;
}

const char* ScriptReader::GetFileNameOfLine(int line, bool report) {
  if (!IsValidLine(line)) {
    // The qualified call goes to the base class and not to this class's Error, which would add the
    // current file and source lines.
    if (report) ErrorClass::Error("Invalid line: %i", line);
    return nullptr;
  }
  int file = lineTable[line].file;
  if (file < 0 || file >= static_cast<int>(fileNames.size())) {
    if (report) ErrorClass::Error("Invalid file ID %i in line: %i", file, line);
    return nullptr;
  }
  return fileNames[file].CStr();
}

int ScriptReader::GetLineNumber(int line, bool report) {
  if (!IsValidLine(line)) {
    if (report) ErrorClass::Error("Invalid line: %i", line);
    return -1;
  }
  // Zero-based within the line's own file, unlike the index passed in, which counts through the
  // joined text. Callers that show it add one.
  return lineTable[line].line;
}

int32_t ScriptReader::SyncPosition() {
  // The position is the end of the last token consumed, or 0 before the first one.
  if (tokensValid) position = tp > 0 ? tokens[tp - 1].end : 0;
  return position;
}

int ScriptReader::GetPosition() { return SyncPosition(); }

// While tokens are valid the position is rounded to a token: with tokens starting at 0, 4 and 9,
// position 5 selects the third. GetPosition then returns the end of the token before it, not the 5
// passed in.
void ScriptReader::SetPosition(int textPosition) {
  position = textPosition;
  if (!tokensValid) return;
  // The token that starts at or after the position; the last one is the end of the text.
  int i = 0;
  int last = static_cast<int>(tokens.size()) - 2;
  while (i < last && tokens[i].start < textPosition) ++i;
  tp = i;
}

bool ScriptReader::AtEnd() { return SyncPosition() >= static_cast<int>(text.size()); }

const char* ScriptReader::GetCurrentFileName() {
  if (fileNames.empty()) return nullptr;
  // The position lies just behind the last token read. One less falls on that token's own line,
  // even when the token ends exactly where the next line starts.
  int line = FindLineOfPosition(SyncPosition() - 1);
  return GetFileNameOfLine(line, false);
}

int ScriptReader::GetCurrentLine() {
  int line = FindLineOfPosition(SyncPosition() - 1);
  // With no lines loaded GetLineNumber gives -1, so the result is 0; real lines count from 1.
  return GetLineNumber(line, false) + 1;
}

const char* ScriptReader::GetMainFileName() const {
  if (fileNames.empty()) return nullptr;
  return fileNames[0].CStr();
}

// --- errors --------------------------------------------------------------------------------

void ScriptReader::FormatErrorText(String& out, const char* message, bool report) {
  int line = FindLineOfPosition(SyncPosition() - 1);
  // The line before, the failing line and the line after. A neighbour that does not exist stays
  // empty, so the message keeps its shape at the first and last line.
  std::string lines[3];
  for (int k = 0; k < 3; ++k) {
    int l = line - 1 + k;
    if (!IsValidLine(l)) continue;
    int start = lineTable[l].start;
    int length = GetLineLength(l);
    if (start + length > static_cast<int>(text.size())) length = static_cast<int>(text.size()) - start;
    if (length > 0) lines[k].assign(text, static_cast<size_t>(start), static_cast<size_t>(length));
  }
  const char* file = "";
  int number = 0;
  if (IsValidLine(line)) {
    int index = lineTable[line].file;
    if (index >= 0 && index < static_cast<int>(fileNames.size())) file = fileNames[index].CStr();
    number = lineTable[line].line + 1;
  }
  out.Format("%s: %s\n\n%s\n%s\n%s", FilePlace(file, number).CStr(), message, lines[0].c_str(), lines[1].c_str(),
             lines[2].c_str());
  if (!report) return;
  // The text quotes script source, which may contain percent signs, so it is passed as an argument
  // and not as the format.
  if (errorsThrow) ErrorClass::Error("%s", out.CStr());
  ShowScriptErrorBox(out);
  // Ends the run or load quietly after the box; PrepareSource catches it without reporting the
  // error again.
  throw ScriptAbort{};
}

void ScriptReader::Error(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  FormatMessageText(message, sizeof message, format, args);
  va_end(args);
  String out;
  FormatErrorText(out, message, true);
}

void ScriptReader::Fail(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  FormatMessageText(message, sizeof message, format, args);
  va_end(args);
  String out;
  FormatErrorText(out, message, true);
  // FormatErrorText is not declared as never returning, so this throw upholds the [[noreturn]]
  // promise on every path.
  throw ScriptAbort{};
}

void ScriptReader::Warning(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  FormatMessageText(message, sizeof message, format, args);
  va_end(args);
  int line = FindLineOfPosition(SyncPosition() - 1);
  const char* file = GetFileNameOfLine(line, true);
  int number = GetLineNumber(line, true);
  ErrorClass::Warning("file:'%s', pos: %i: %s", file ? file : "", number + 1, message);
}

bool ScriptReader::AskContinueAfterScriptError(const String&) { return true; }

void ScriptReader::ShowScriptErrorBox(const String& text) { WriteLog("Script error: %s", text.CStr()); }

void ScriptReader::OnScriptError(const String& message) {
  WriteLog("Script Error: %s", message.CStr());
  String question = message + "\n\nWould you like to continue?";
  yieldMode.store(0);
  // Answering no turns the error into an ErrorMsg thrown at whoever called the load or run.
  // Answering yes simply returns.
  if (!AskContinueAfterScriptError(question)) {
    ErrorMsg e;
    StrCopy(e.className, sizeof e.className, "ScriptReader");
    StrCopy(e.message, sizeof e.message, message.CStr());
    throw e;
  }
}

// --- paths ---------------------------------------------------------------------------------

bool ScriptReader::ResolvePath(String& path, const char* baseFileName) {
  if (path.IsEmpty()) return false;
  const char* p = path.CStr();
  if (std::strchr(p, ':') || p[0] == '\\' || p[0] == '/') return false;
  for (const PathReplace& r : pathReplacements) {
    int at = path.Find(r.from.CStr());
    // Only the first occurrence of each pair's text is replaced.
    if (at < 0 || r.from.IsEmpty()) continue;
    std::string s(path.CStr());
    s.replace(static_cast<size_t>(at), static_cast<size_t>(r.from.GetLength()), r.to.CStr());
    path = s.c_str();
  }
  const char* base = baseFileName ? baseFileName : GetCurrentFileName();
  // Names beginning with '*', such as "*inline*", are not files and have no folder to search.
  if (!base || base[0] == '*') return false;
  std::string dir(base);
  size_t slash = dir.find_last_of("\\/");
  if (slash == std::string::npos) return false;
  dir.resize(slash);
  if (dir.empty()) return false;
  if (dir.back() != '\\') dir += '\\';
  dir += path.CStr();
  if (!platform::PathExists(dir)) return false;
  path = dir.c_str();
  NoteFileAccess(path.CStr());
  return true;
}

bool ScriptReader::ResolvePathFromCurrentFile(String& path) { return ResolvePath(path, nullptr); }

// Scripts read only below the data folder: no absolute path, and no ".." that climbs out.
bool ScriptReader::IsPathAllowed(const std::string& path) const {
  if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos) return false;
  int depth = 0;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find_first_of("\\/", i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      // Checked at every step and not just at the end: "../a" would finish at depth 0 but is
      // refused at its first part, while "a/../b" never drops below 0 and passes.
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    i = j + 1;
  }
  return true;
}

bool ScriptReader::OpenIncludeFile(int textPosition, String& out, const char* name) {
  String path(name);
  const char* base = nullptr;
  if (!fileNames.empty()) {
    // The base is the file that holds the include line at textPosition, so nested includes are
    // looked up next to the file that names them.
    int line = FindLineOfPosition(textPosition);
    base = GetFileNameOfLine(line, false);
  }
  ResolvePath(path, base);
  // The check comes after resolving, because replacements and the base folder can change the path.
  // The message shows the name as the script wrote it.
  if (!IsPathAllowed(path.CStr()) || !ReadWholeFile(path, out)) Fail("Can not open include file '%s'", name);
  // Set only after a successful read, as Fail does not return.
  resolvedIncludePath = path;
  return true;
}

bool ScriptReader::OpenFile(const char* name, String& out) {
  String path(name);
  // The result is ignored on purpose: when nothing is found beside the current file, the path is
  // tried as it stands.
  ResolvePathFromCurrentFile(path);
  if (!IsPathAllowed(path.CStr()) || !ReadWholeFile(path, out)) Fail("Can not open file '%s'", name);
  return true;
}
