/*
 * Loads language entries from lines of quoted strings and finds the file folder that belongs to a
 * language folder. The first string is converted from UTF-8 to wide characters for display, while
 * the folders stay as read.
 */
#include "game/data/LanguageList.h"

#include "core/TextDataFileReader.h"
#include "core/Utf8.h"

void ReadLanguageList(TextDataFileReader& reader, LanguageList& list) {
  // Each line stands alone: a missing third string must not take the next line's first.
  reader.SetStopAtLineEnd(true);
  for (int line = 0; line < reader.GetLineCount(); ++line) {
    if (reader.GotoLine(line) != 0) break;
    char c = 0;
    if (reader.SkipSpaces() != 0 || reader.PeekChar(c) != 0 || c != '"') continue;
    String name;
    LanguageData entry;
    if (reader.ReadQuotedString(name) != 0 || reader.ReadQuotedString(entry.folder) != 0) continue;
    Utf8ToWide(name.CStr(), entry.displayName);
    if (reader.SkipSpaces() == 0 && reader.PeekChar(c) == 0 && c == '"') reader.ReadQuotedString(entry.fileFolder);
    list.Add(entry);
  }
  // Restores the reader's mode for whoever uses it next.
  reader.SetStopAtLineEnd(false);
}

String FindLanguageFileDir(const LanguageList& list, const String& languageDir) {
  String folder = languageDir;
  if (!folder.IsEmpty()) folder.SetLength(folder.GetLength() - 1);
  for (int i = 0; i < list.GetCount(); ++i) {
    const LanguageData* entry = list.GetAt(i);
    // A match without a file folder does not end the search, so a later entry for the same folder
    // can still supply one. For "de\" and an entry "de" "en" the result is "en\".
    if (StrICmp(entry->folder.CStr(), folder.CStr()) != 0 || entry->fileFolder.IsEmpty()) continue;
    String fileDir = entry->fileFolder;
    fileDir += "\\";
    return fileDir;
  }
  return String();
}
