#include "game/data/TreasureList.h"

#include "game/control/FinishProgramStruct.h"
#include "game/data/LineTokens.h"

namespace {

// Reads the gold and might keys of one entry; absent keys keep the list's defaults.
void ReadListKeys(ConfigFileReader& config, int entry, TreasureList& list) {
  float a = list.TreasureGold[0], b = list.TreasureGold[1];
  if (config.GetFloat2("TreasureGold", a, b, entry) != 2) {
    list.TreasureGold[0] = a;
    list.TreasureGold[1] = b;
  }
  a = list.TreasureGoldMight[0];
  b = list.TreasureGoldMight[1];
  if (config.GetFloat2("TreasureGoldMight", a, b, entry) != 2) {
    list.TreasureGoldMight[0] = a;
    list.TreasureGoldMight[1] = b;
  }
  float might = 0.0f;
  if (config.GetFloat("defaultMight", might, entry) == 0) list.defaultMight = might;
}

// The list lines of one entry's lines (its "#" line excluded).
void ReadListLines(TextDataFileReader& tokens, int firstLine, int lineCount, const char* listName,
                   TreasureList& list, const TreasureNameResolver& names, ErrorClass& reporter) {
  using namespace line_tokens;
  for (int line = firstLine; line < firstLine + lineCount; ++line) {
    if (!StartLine(tokens, line)) return;
    TextDataFileReader::Token word;
    while (NextWord(tokens, word)) {
      if (word[0] == ';') break;
      if (StrNICmp(word, "desc", 4) == 0) {
        // The desc value is the list's name, which the configuration reader has read.
        String skipped;
        bool quoted = NextIsQuote(tokens) || (NextWord(tokens, word) && NextIsQuote(tokens));
        if (!quoted || !ReadQuoted(tokens, skipped)) {
          reporter.Error("Error loading treasure list entry '%s'", listName);
          return;
        }
        continue;
      }
      if (StrNICmp(word, "TreasureGold", 12) == 0 || StrNICmp(word, "defaultMight", 12) == 0) break;
      if (word[0] != '"') continue;
      tokens.StepBack();
      TreasureListEntry entry;
      if (!ReadQuoted(tokens, entry.name)) {
        reporter.Error("Error loading treasure list entry '%s'", listName);
        return;
      }
      entry.type = names.equipmentSlotOf ? names.equipmentSlotOf(entry.name.CStr()) : -1;
      if (entry.type < 0 && !(names.itemExists && names.itemExists(entry.name.CStr()))) {
        reporter.Error("Unknown treasure type '%s' in treasure list '%s'", entry.name.CStr(), listName);
        return;
      }
      double probability = 0.0;
      if (!ReadNumber(tokens, probability)) {
        reporter.Error("Missing probability entry for treasure entry '%s' in list '%s'", entry.name.CStr(), listName);
        return;
      }
      entry.probability = float(probability);
      list.AddEntry(entry);
    }
  }
}

}  // namespace

void ReadTreasureLists(ConfigFileReader& config, TextDataFileReader& tokens, TreasureTable& table,
                       const TreasureNameResolver& names, ErrorClass& reporter) {
  table.Clear();
  const int count = config.GetEntryCount();
  if (count == 0) {
    reporter.Error("No valid list! %s", config.GetFileName());
    return;
  }
  for (int n = 0; n < count; ++n) {
    // The file decides how long this takes: the program's quit request ends it.
    ThrowIfQuitRequested();
    const char* name = config.GetEntryDesc(n);
    // Without a desc of its own the entry was warned about by the reader's index.
    if (!name || !*name) continue;
    TreasureList* list = table.Insert(name);
    if (!list) continue;
    ReadListKeys(config, n, *list);
    const ConfigFileReader::Entry* entry = config.GetEntry(n);
    if (entry) ReadListLines(tokens, entry->firstLine + 1, entry->lineCount - 1, name, *list, names, reporter);
  }
  tokens.SetStopAtLineEnd(false);
}
