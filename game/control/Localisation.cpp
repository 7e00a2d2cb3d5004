/*
 * Finds and opens the text database, then turns keys into wide texts with parameterised queries on
 * g_TextDatabase. The lookups share one result convention: -1 for no row, 0 for a failed statement
 * or no open database object, and otherwise the first row's value. Failures come back as visible
 * marker texts, so a missing text shows on screen.
 */
#include "game/control/Localisation.h"

#include <string>

#include "core/Error.h"
#include "core/FileList.h"
#include "core/TextDatabase.h"
#include "game/control/GameConfig.h"
#include "game/control/GameCtrl.h"

namespace {

// Table and column names cannot be bound as parameters and are formatted into the statement, so
// only letters, digits and "_" pass; null and empty names fail.
bool IsPlainName(const char* name) {
  if (!name || !*name) return false;
  for (const char* c = name; *c; ++c) {
    bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_';
    if (!ok) return false;
  }
  return true;
}

const wString kFailedText("DBError");

}  // namespace

String GetLocalisationDatabasePath(ConfigFileReader& config) {
  String path("lang\\LANG\\localisation.db");
  String value;
  if (config.GetString("DatabaseFile", value) == 0) path = value;
  String languageDir;
  if (config.GetString("langdir", languageDir) == 0) {
    int length = languageDir.GetLength();
    if (length == 0 || languageDir.CStr()[length - 1] != '\\') languageDir += "\\";
    std::string text(path.CStr());
    // With langdir "german" the default path becomes "lang\german\localisation.db". A DatabaseFile
    // value goes through the same replacement, and one without "LANG\" stays as it is.
    size_t at = text.find("LANG\\");
    if (at != std::string::npos) {
      text.replace(at, 5, languageDir.CStr());
      path = text.c_str();
    }
  }
  return path;
}

void OpenLocalisationDatabase() {
  String path = GetLocalisationDatabasePath(g_GameConfig);
  InitializeTextDatabase();
  g_TextDatabase->Close();
  if (!g_TextDatabase->Open(path.CStr()))
    RaiseError("Could not open database file %s (%s)", path.CStr(), g_TextDatabase->GetFailureReason());
  int logFileAccess = 0;
  if (g_GameConfig.GetInt("LogFileAccess", logFileAccess) == 0 && logFileAccess != 0)
    RecordFileAccess(path.CStr());
}

void CloseLocalisationDatabase() {
  if (g_TextDatabase) g_TextDatabase->Close();
}

wString GetGuiText(const char* group, const char* name, bool* found) {
  // Group and name are bound as two parameters as they are: a comma in either stays in it.
  String arguments[2] = {String(group), String(name)};
  int result = g_TextDatabase ? g_TextDatabase->RunQuery("SELECT content FROM Gui WHERE id = ? AND name = ?",
                                                          arguments, 2)
                              : 0;
  // Only a missing row sets found to false; a failed statement gives "DBError" with found true.
  if (result == -1) {
    if (found) *found = false;
    String key;
    key.Format("DBErr:%s,%s", group ? group : "", name ? name : "");
    return wString(key.CStr());
  }
  if (found) *found = true;
  if (result == 0 || g_TextDatabase->GetRows().GetCount() == 0) return kFailedText;
  return g_TextDatabase->GetRows().GetAt(0)->value;
}

namespace {

// One lookup of GetDBText's rules: -1 no row, 0 the statement failed, 1 found.
int LookUpDBText(wString& text, const char* table, const char* column) {
  // The prefix counts in either case here, while ResolveDBText accepts only capitals.
  const bool prefixed = WStrNICmp(text.CStr(), u"DB:", 3) == 0;
  String narrow(text.CStr());
  String key = prefixed ? narrow : String("DB:") + narrow;

  int result = 0;
  if (g_TextDatabase && IsPlainName(table) && IsPlainName(column)) {
    String statement;
    statement.Format("SELECT %s FROM %s WHERE id = ?", column, table);
    result = g_TextDatabase->RunQuery(statement.CStr(), &key, 1);
  }
  if (result == -1) {
    // A prefixed key turns into the marker, with + 3 skipping its "DB:"; a plain text without a
    // row is left untouched.
    if (prefixed) {
      String missing;
      missing.Format("DBErr:%s,%s='%s'", table, column, narrow.CStr() + 3);
      text = missing.CStr();
    }
    return -1;
  }
  if (result == 0 || g_TextDatabase->GetRows().GetCount() == 0) {
    text = kFailedText;
    return 0;
  }
  text = g_TextDatabase->GetRows().GetAt(0)->value;
  return 1;
}

}  // namespace

bool ResolveDBText(wString& text, const char* table, const char* column) {
  bool found = true;
  if (WStrNCmp(text.CStr(), u"DB:", 3) == 0 && text.GetLength() > 3) found = LookUpDBText(text, table, column) == 1;
  if (g_GameCtrl) g_GameCtrl->OnTextMessage(text.CStr());
  return found;
}

bool GetDBText(wString& text, const char* table, const char* column) {
  if (text.GetLength() <= 3) return false;
  const int found = LookUpDBText(text, table, column);
  if (found == -1) return false;
  // After a failed statement the text is "DBError", which still reaches the text hook, but found
  // is 0 and the result is false.
  const bool resolved = ResolveDBText(text, table, column);
  return found == 1 && resolved && !text.IsEmpty();
}
