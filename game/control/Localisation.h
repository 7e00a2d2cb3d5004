#pragma once
// The localisation database: opened once at start-up from the game configuration, and the
// two lookups through which game code turns keys into wide texts.

#include "core/ConfigFileReader.h"
#include "core/String.h"

// "lang\LANG\localisation.db", replaced whole by DatabaseFile, with the first "LANG\"
// standing for langdir (which gets a trailing "\").
String GetLocalisationDatabasePath(ConfigFileReader& config);

// Opens the database named by g_GameConfig into g_TextDatabase; "Could not open database
// file %s" is fatal.
void OpenLocalisationDatabase();
void CloseLocalisationDatabase();

// The content of the Gui row (group, name), or "DBErr:group,name" when there is none.
wString GetGuiText(const char* group, const char* name, bool* found = nullptr);

// Replaces a "DB:" key (or a text looked up as "DB:" + text) by its column of the table;
// true when a row was found and the text is not empty. table and column are the caller's
// own names (letters, digits and "_"); any other name fails.
bool GetDBText(wString& text, const char* table, const char* column);

// A looked-up text that is itself a "DB:" key is looked up once more in the same table and
// column (false when that finds nothing); the result then goes to the controller's text hook.
// Texts that read as SQL statements are never run: lookups bind their keys as parameters only.
bool ResolveDBText(wString& text, const char* table, const char* column);
