#pragma once
// Access to the SQLite text databases: the localisation database (one global instance) and
// the subtitle databases beside videos. A query keeps the first result row as a list of
// column name and UTF-16 value entries. Databases are opened read-only; arguments always
// reach a statement as bound parameters ("?" placeholders), never as part of its text.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "core/DynaMem.h"
#include "core/String.h"

struct sqlite3;
struct sqlite3_stmt;

struct DBEntry {
  String column;  // the column's name
  wString value;  // the column's text, converted from UTF-8
};

using DBRows = DynaMem<DBEntry, 20, 1>;

class TextDatabase {
 public:
  // The arguments a parameterised query keeps.
  static constexpr int kMaxArguments = 6;
  // Statements kept prepared per connection at most.
  static constexpr size_t kMaxPreparedStatements = 64;

  TextDatabase() = default;
  ~TextDatabase();
  TextDatabase(const TextDatabase&) = delete;
  TextDatabase& operator=(const TextDatabase&) = delete;

  // Closes an open connection and opens the database file read-only (through the path
  // resolver); true when a connection exists. A missing file is a failure, not a new database,
  // and so is a file whose tables cannot be read (not a database, or damaged at its start).
  bool Open(const char* path);
  void Close();
  bool IsOpen() const { return connection != nullptr; }
  // The path given to the last Open.
  const char* GetPath() const { return path.CStr(); }
  // Why the last Open or query failed, in SQLite's words ("no such table: Gui"); empty after
  // a success.
  const char* GetFailureReason() const { return failureReason.CStr(); }

  // Runs one statement and keeps the columns of its first row. Returns 1 when a row was
  // found, -1 when the statement ran but gave no row (rows then hold {"string",
  // "DBError: entry not found"}), 0 when there is no connection or the statement failed
  // (rows hold {"string", "DBError"}). The placeholders of the statement are bound in order
  // to the first arguments, as text; a statement with more placeholders than arguments, or
  // with a second statement after the first, fails. A value that is not valid UTF-8 is
  // kept with U+FFFD in place of its ill-formed bytes and logged as a warning. A statement
  // that fails is warned about with the database's path and the reason, once per reason and
  // connection (the lookups of a broken database fail alike, frame after frame).
  int RunQuery(const char* statement);
  int RunQuery(const char* statement, const String* arguments, int argumentCount);

  const DBRows& GetRows() const { return rows; }
  String* GetArguments() { return arguments; }

 private:
  friend int DatabaseRowCallback(void*, int, char**, char**);
  // The error row; a reason (SQLite's message) is kept and warned about with the statement.
  int Fail(const char* statement = nullptr, const char* reason = nullptr);
  // The statement of that text prepared once and kept for the connection's later runs (the
  // same few lookups run hundreds of times: preparing is most of a lookup's cost); null, with
  // the reason, when it cannot be prepared or holds more than one statement.
  sqlite3_stmt* Prepare(const char* statement, std::string& reason);

  sqlite3* connection = nullptr;
  String path;
  String failureReason;
  std::set<std::string> reportedReasons;  // of this connection
  std::unordered_map<std::string, sqlite3_stmt*> prepared;  // of this connection, reset after each run
  DBRows rows;
  int rowsWanted = 0;  // rows the collector still takes
  String arguments[kMaxArguments];
};

// The localisation database holder: built by InitializeGlobals (InitializeTextDatabase),
// closed and destroyed by ShutdownGlobals (ShutdownTextDatabase); null outside them.
extern TextDatabase* g_TextDatabase;
void InitializeTextDatabase();
void ShutdownTextDatabase();
// Whether the localisation database has a connection.
bool IsTextDatabaseOpen();

// Splits the argument text of a parameterised query into count arguments: a leading "DB:"
// (or "DB", any one character and ":") is skipped and the rest is cut at each ","; extra
// fields are dropped and missing ones are empty. count is at most kMaxArguments.
void SplitDatabaseArguments(const char* text, String* arguments, int count);

// Runs the statement with its "?" placeholders (at most six) bound in order to the fields
// of the argument text, and copies the database's rows into rows. Returns RunQuery's
// result; a statement with more than six placeholders fails (0).
int QueryTextDatabase(const char* argumentText, TextDatabase& database, DBRows& rows, const char* statement);

// A text beginning with "DB:" is looked up with QueryTextDatabase (its arguments follow the
// prefix); any other text becomes the one entry {"string", the text} and the result is 0.
int GetDatabaseString(TextDatabase& database, const char* text, const char* statement, DBRows& rows);

// The text with its "DB_" tags ('DB_GuiCon:key' and the like, or a whole text beginning
// with a tag) replaced by their texts from the localisation database.
wString GetDatabaseText(const char* text);

// Row callbacks in the form of sqlite3_exec's: DatabaseRowCallback collects the first row
// into the TextDatabase passed as context (and asks to stop after it); CountRowsCallback
// adds one to g_DatabaseRowCount for every row that has a value.
int DatabaseRowCallback(void* database, int columnCount, char** values, char** columnNames);
int CountRowsCallback(void* unused, int columnCount, char** values, char** columnNames);
extern int32_t g_DatabaseRowCount;
