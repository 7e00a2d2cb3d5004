#pragma once
// Small text databases for the tests: made from SQL text, and their wide texts read back as
// UTF-8 for comparison.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "core/String.h"
#include "core/Utf8.h"

// Makes the database file at path (replacing one that is there) from the SQL statements; a
// statement that fails fails the test with SQLite's message.
inline void MakeDatabase(const std::string& path, const char* sql) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  const std::string error = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << error;
}

// The text as UTF-8; empty for a text without characters.
inline std::string Narrow(const wString& text) { return WideToUtf8(text.CStr() ? text.CStr() : u""); }
