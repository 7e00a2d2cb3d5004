#include "core/TextDatabase.h"

#include <sqlite3.h>

#include <string>
#include <vector>

#include "core/Error.h"
#include "core/Utf8.h"
#include "platform/fs/PathResolver.h"

TextDatabase* g_TextDatabase = nullptr;
int32_t g_DatabaseRowCount = 0;

namespace {

const char* const kNotFound = "DBError: entry not found";
const char* const kFailed = "DBError";

void WarnNotConverted() {
  ErrorClass reporter;
  reporter.SetClassName("TextDatabase");
  reporter.Warning("Could not convert string");
}

void AddEntry(DBRows& rows, const char* column, const wString& value) {
  DBEntry entry;
  entry.column = column;
  entry.value = value;
  rows.Add(entry);
}

// True when the text holds nothing but blanks and comments (the rest after a statement).
bool IsEmptyStatement(sqlite3* connection, const char* text) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(connection, text, -1, &statement, nullptr);
  bool empty = rc == SQLITE_OK && !statement;
  sqlite3_finalize(statement);
  return empty;
}

}  // namespace

TextDatabase::~TextDatabase() { Close(); }

bool TextDatabase::Open(const char* name) {
  Close();
  path = name ? name : "";
  failureReason = "";
  if (!name) return false;
  // Read-only: the game only reads its texts, and a missing file must not turn into a new
  // empty database.
  std::string resolved = platform::ResolvePath(name);
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(resolved.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
  // SQLite reads a file only at its first statement: reading the table list finds a file that
  // is no database, or one damaged at its start, here rather than at every lookup.
  if (rc == SQLITE_OK && handle) rc = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK || !handle) {
    failureReason = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close(handle);
    return false;
  }
  connection = handle;
  return true;
}

void TextDatabase::Close() {
  for (auto& entry : prepared) sqlite3_finalize(entry.second);
  prepared.clear();
  if (connection) sqlite3_close(connection);
  connection = nullptr;
  reportedReasons.clear();
}

int TextDatabase::Fail(const char* statement, const char* reason) {
  rows.Clear();
  AddEntry(rows, "string", wString(kFailed));
  failureReason = reason ? reason : "";
  if (reason && reportedReasons.insert(reason).second) {
    ErrorClass reporter;
    reporter.SetClassName("TextDatabase");
    reporter.Warning("Query failed in database '%s' (%s): %s", path.CStr(), reason, statement ? statement : "");
  }
  return 0;
}

int TextDatabase::RunQuery(const char* statement) { return RunQuery(statement, nullptr, 0); }

sqlite3_stmt* TextDatabase::Prepare(const char* statement, std::string& reason) {
  auto found = prepared.find(statement);
  if (found != prepared.end()) return found->second;
  sqlite3_stmt* made = nullptr;
  const char* rest = nullptr;
  if (sqlite3_prepare_v2(connection, statement, -1, &made, &rest) != SQLITE_OK) {
    reason = sqlite3_errmsg(connection);
    sqlite3_finalize(made);
    return nullptr;
  }
  if (rest && !IsEmptyStatement(connection, rest)) {
    sqlite3_finalize(made);
    reason = "more than one statement";
    return nullptr;
  }
  // A text of blanks and comments prepares to no statement: nothing to keep or run.
  if (!made) return nullptr;
  // The texts are the program's own few statements; a bound keeps a stream of made-up ones
  // (a script's queries) from growing the list without end.
  if (prepared.size() >= kMaxPreparedStatements) {
    for (auto& entry : prepared) sqlite3_finalize(entry.second);
    prepared.clear();
  }
  prepared.emplace(statement, made);
  return made;
}

int TextDatabase::RunQuery(const char* statement, const String* argumentList, int argumentCount) {
  rowsWanted = 1;
  rows.Clear();
  failureReason = "";
  // Lookups while no database is open are expected (a program without texts): no warning.
  if (!connection) {
    Fail();
    failureReason = "no database open";
    return 0;
  }
  if (!statement) return Fail();
  std::string failure;
  sqlite3_stmt* prepared = Prepare(statement, failure);
  if (!failure.empty()) return Fail(statement, failure.c_str());
  if (prepared) {
    // A kept statement runs from its start with no binding left from its last run.
    sqlite3_reset(prepared);
    sqlite3_clear_bindings(prepared);
    int placeholders = sqlite3_bind_parameter_count(prepared);
    if (placeholders > argumentCount) return Fail(statement, "more placeholders than arguments");
    for (int i = 0; i < placeholders; ++i) {
      // 8-bit texts are in the code page that wString widens.
      wString value(argumentList[i].CStr());
      if (sqlite3_bind_text16(prepared, i + 1, value.CStr(), value.GetLength() * int(sizeof(char16_t)),
                              SQLITE_TRANSIENT) != SQLITE_OK) {
        std::string reason = sqlite3_errmsg(connection);
        sqlite3_reset(prepared);
        return Fail(statement, reason.c_str());
      }
    }
    int rc;
    std::vector<char*> values, names;
    while ((rc = sqlite3_step(prepared)) == SQLITE_ROW) {
      int columns = sqlite3_column_count(prepared);
      values.assign(size_t(columns), nullptr);
      names.assign(size_t(columns), nullptr);
      for (int c = 0; c < columns; ++c) {
        values[size_t(c)] = const_cast<char*>(reinterpret_cast<const char*>(sqlite3_column_text(prepared, c)));
        names[size_t(c)] = const_cast<char*>(sqlite3_column_name(prepared, c));
      }
      // The collector asks to stop once it has its row; later rows are not needed.
      if (DatabaseRowCallback(this, columns, values.data(), names.data()) != 0) {
        rc = SQLITE_DONE;
        break;
      }
    }
    std::string reason = rc != SQLITE_DONE ? sqlite3_errmsg(connection) : "";
    // Reset at once: a statement left in the middle of its rows would hold its read open.
    sqlite3_reset(prepared);
    sqlite3_clear_bindings(prepared);
    if (rc != SQLITE_DONE) return Fail(statement, reason.c_str());
  }
  if (rows.GetCount() > 0) return 1;
  AddEntry(rows, "string", wString(kNotFound));
  return -1;
}

int DatabaseRowCallback(void* context, int columnCount, char** values, char** columnNames) {
  auto* database = static_cast<TextDatabase*>(context);
  if (database->rowsWanted <= 0) return 1;
  --database->rowsWanted;
  for (int c = 0; c < columnCount; ++c) {
    DBEntry entry;
    entry.column = columnNames[c];
    if (values[c] && *values[c] && !Utf8ToWide(values[c], entry.value))
      WarnNotConverted();
    database->rows.Add(entry);
  }
  return database->rowsWanted <= 0 ? 1 : 0;
}

int CountRowsCallback(void*, int columnCount, char** values, char**) {
  if (columnCount > 0 && values) ++g_DatabaseRowCount;
  return 0;
}

void InitializeTextDatabase() {
  if (!g_TextDatabase) g_TextDatabase = new TextDatabase();
}

void ShutdownTextDatabase() {
  delete g_TextDatabase;
  g_TextDatabase = nullptr;
}

bool IsTextDatabaseOpen() { return g_TextDatabase && g_TextDatabase->IsOpen(); }

void SplitDatabaseArguments(const char* text, String* arguments, int count) {
  if (count > TextDatabase::kMaxArguments) count = TextDatabase::kMaxArguments;
  std::string rest = text ? text : "";
  if (rest.compare(0, 3, "DB:") == 0) rest.erase(0, 3);
  else if (rest.size() >= 4 && rest.compare(0, 2, "DB") == 0 && rest[3] == ':') rest.erase(0, 4);
  size_t start = 0;
  bool more = true;
  for (int i = 0; i < count; ++i) {
    if (!more) {
      arguments[i].Free();
      continue;
    }
    size_t comma = rest.find(',', start);
    if (comma == std::string::npos) {
      arguments[i] = rest.substr(start).c_str();
      more = false;
    } else {
      arguments[i] = rest.substr(start, comma - start).c_str();
      start = comma + 1;
    }
  }
}

int QueryTextDatabase(const char* argumentText, TextDatabase& database, DBRows& rows, const char* statement) {
  String* arguments = database.GetArguments();
  SplitDatabaseArguments(argumentText, arguments, TextDatabase::kMaxArguments);
  int result = database.RunQuery(statement, arguments, TextDatabase::kMaxArguments);
  rows = database.GetRows();
  return result;
}

int GetDatabaseString(TextDatabase& database, const char* text, const char* statement, DBRows& rows) {
  if (text && std::string_view(text).substr(0, 3) == "DB:") return QueryTextDatabase(text, database, rows, statement);
  rows.Clear();
  AddEntry(rows, "string", wString(text));
  return 0;
}

namespace {

struct TagQuery {
  const char16_t* tag;
  const char* statement;
};

// The value of a quest row is a number: its column's numeric affinity turns the text
// argument into one for the comparison (an empty or non-numeric argument matches nothing).
const TagQuery kTagQueries[] = {
    {u"GuiCon", "SELECT content FROM Gui WHERE id = ?"},
    {u"ItmCon", "SELECT content FROM Items WHERE id = ?"},
    {u"MsgCon", "SELECT content FROM Messages WHERE id = ?"},
    {u"MsgAud", "SELECT audio FROM Messages WHERE id = ?"},
    {u"NamCon", "SELECT content FROM Names WHERE id = ?"},
    {u"OthCon", "SELECT content FROM Other WHERE id = ?"},
    {u"QstCon", "SELECT content FROM Quests WHERE id = ? AND value = ?"},
    {u"QstInf", "SELECT info FROM Quests WHERE id = ? AND value = ?"},
    {u"SklCon", "SELECT content FROM Skills WHERE id = ?"},
    {u"SklInf", "SELECT info FROM Skills WHERE id = ?"},
};

wString LookUpTag(const std::u16string& tag, const std::u16string& key) {
  for (const TagQuery& query : kTagQueries) {
    if (WStrICmp(tag.c_str(), query.tag) != 0) continue;
    if (!g_TextDatabase) return wString(kFailed);
    DBRows rows;
    // The key came from widening 8-bit text, so narrowing it back loses nothing.
    QueryTextDatabase(String(key.c_str()), *g_TextDatabase, rows, query.statement);
    return rows.GetCount() > 0 ? rows.GetAt(0)->value : wString(kFailed);
  }
  return wString(kFailed);
}

bool IsQuote(char16_t c) { return c == u'\'' || c == u'"'; }

}  // namespace

wString GetDatabaseText(const char* text) {
  wString wide(text);
  const char16_t* w = wide.CStr();
  int length = wide.GetLength();
  std::u16string result;
  int copied = 0;
  for (int i = 0; i < length - 5; ++i) {
    bool wholeText = i == 0;
    if (!wholeText && !IsQuote(w[i - 1])) continue;
    if (w[i] != u'D' || w[i + 1] != u'B' || w[i + 2] != u'_') continue;
    int colon = i + 3;
    while (colon < length && w[colon] != u':') ++colon;
    if (colon >= length) continue;
    std::u16string tag(w + i + 3, size_t(colon - (i + 3)));
    if (wholeText) return LookUpTag(tag, std::u16string(w + colon + 1));
    int close = colon + 1;
    while (close < length && !IsQuote(w[close])) ++close;
    if (close >= length || close == colon + 1) break;
    wString replacement = LookUpTag(tag, std::u16string(w + colon + 1, size_t(close - colon - 1)));
    result.append(w + copied, size_t(i - 1 - copied));
    result.append(replacement.CStr(), size_t(replacement.GetLength()));
    copied = close + 1;
    i = close;
  }
  result.append(w + copied, size_t(length - copied));
  return wString(result.c_str());
}
