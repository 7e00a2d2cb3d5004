#include "game/data/ItemList.h"

#include "game/control/FinishProgramStruct.h"
#include "game/data/LineTokens.h"

namespace {

// The words of one line into the list; false after an error that the reporter did not throw.
bool ReadListLine(const ConfigFileReader& config, TextDataFileReader& tokens, int line, bool skipFirstWord,
                  ItemList& list,
                  const std::function<bool(const char*)>& itemExists, ErrorClass& reporter) {
  using namespace line_tokens;
  if (!StartLine(tokens, line)) return true;
  TextDataFileReader::Token word;
  // The entry's own "#" word names the list for the configuration reader.
  if (skipFirstWord && !NextWord(tokens, word)) return true;
  while (NextWord(tokens, word)) {
    if (word[0] == ';') break;
    if (StrICmp(word, "desc") == 0) {
      // The desc value is the list's name (the configuration reader indexes it), no item.
      String skipped;
      if (NextIsQuote(tokens) || (NextWord(tokens, word) && NextIsQuote(tokens))) ReadQuoted(tokens, skipped);
      continue;
    }
    if (word[0] != '"') continue;
    tokens.StepBack();
    ItemListEntry entry;
    // A name without its closing quote takes the rest of the line, as the names are compared.
    ReadQuoted(tokens, entry.itemName);
    if (!itemExists || !itemExists(entry.itemName.CStr())) {
      reporter.Error("%s: Unknown item '%s' in itemlist", config.PlaceOfLine(line).CStr(), entry.itemName.CStr());
      return false;
    }
    double probability = 0.0;
    if (!ReadNumber(tokens, probability)) {
      reporter.Error("%s: Missing probability entry for obj %s", config.PlaceOfLine(line).CStr(),
                     entry.itemName.CStr());
      return false;
    }
    entry.probability = float(probability);
    list.Add(entry);
  }
  return true;
}

}  // namespace

void ReadItemLists(ConfigFileReader& config, TextDataFileReader& tokens, std::vector<std::unique_ptr<ItemList>>& lists,
                   const std::function<bool(const char*)>& itemExists, ErrorClass& reporter) {
  lists.clear();
  const int count = config.GetEntryCount();
  if (count == 0) {
    reporter.Error("No valid list! %s", config.GetFileName());
    return;
  }
  for (int n = 0; n < count; ++n) lists.push_back(std::make_unique<ItemList>());
  // List n is entry n: the words of its "#" line after the first and of the lines up to the
  // next entry. Text before the first entry belongs to no list.
  bool ok = true;
  for (int n = 0; n < count && ok; ++n) {
    // The file decides how long this takes: the program's quit request ends it.
    ThrowIfQuitRequested();
    const ConfigFileReader::Entry* entry = config.GetEntry(n);
    if (!entry) continue;
    for (int line = entry->firstLine; line < entry->firstLine + entry->lineCount && ok; ++line)
      ok = ReadListLine(config, tokens, line, line == entry->firstLine, *lists[size_t(n)], itemExists, reporter);
  }
  tokens.SetStopAtLineEnd(false);
}
