#pragma once
// The list of languages the game offers (lang\languages.cfg): one line of quoted strings per
// language, its display name, its folder below lang\ and, optionally, the folder its files
// are taken from.
//
//   "English" "en"
//   "Deutsch" "de" "en"

#include "core/DynaMem.h"
#include "core/String.h"

class TextDataFileReader;

struct LanguageData {
  wString displayName;
  String folder;
  String fileFolder;
};

using LanguageList = DynaMem<LanguageData, 32, 1>;

// Appends one entry per line that begins with a quoted string; other lines (blank, comments)
// are passed over.
void ReadLanguageList(TextDataFileReader& reader, LanguageList& list);
// The file folder of the entry whose folder is languageDir without its trailing backslash
// (compared without regard to case), followed by "\"; empty when none matches or the entry
// has no file folder.
String FindLanguageFileDir(const LanguageList& list, const String& languageDir);
