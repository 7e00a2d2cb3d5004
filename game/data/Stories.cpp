/*
 * Loads story variables with their named values and quest stages, and answers which stage a story
 * has reached. ReadStories uses two readers over the same file: the configuration reader supplies
 * names, keys and line ranges, and the token reader then walks those lines for the repeated value
 * and quest statements. The stages are sorted by value before they are stored, and GetQuestStep
 * depends on that order.
 */
#include "game/data/Stories.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/FilePlace.h"
#include "core/NumericCast.h"
#include "core/TextDatabase.h"
#include "game/data/LineTokens.h"

// When two entries share a value, the first one in the list is returned.
const StoryVariableEntry* StoryVariable::FindValue(int32_t v) const {
  for (int i = 0; i < values.GetCount(); ++i)
    if (values.GetAt(i)->value == v) return values.GetAt(i);
  return nullptr;
}

// Walks from the highest stage down, so the first stage not above the story's value is the current
// one. With stages 1, 3 and 5 and value 3, stage 5 clears done and index 1 is returned, with done
// set again only if that stage is an end. Without stages the result is -1 and done is true.
int StoryVariable::GetQuestStep(bool& done, bool requireText) const {
  done = true;
  bool hasText = false;
  for (int i = quests.GetCount() - 1; i >= 0; --i) {
    const QuestInfo* quest = quests.GetAt(i);
    if (!quest->title.IsEmpty()) hasText = true;
    if (quest->value <= value) {
      // Titles seen so far belong to this stage or later ones; earlier stages are not tried
      // instead.
      if (requireText && !hasText) return -1;
      if (quest->isEnd) done = true;
      return i;
    }
    if (quest->value >= 0) done = false;
  }
  return -1;
}

namespace {

const char kQuestStatement[] = "SELECT content, info FROM Quests WHERE id = ? AND value = ?";

// The column name is compared without regard to case. The result points into rows and is valid
// only as long as they are.
const wString* FindColumn(const DBRows& rows, const char* column) {
  for (int i = 0; i < rows.GetCount(); ++i)
    if (StrICmp(rows.GetAt(i)->column.CStr(), column) == 0) return &rows.GetAt(i)->value;
  return nullptr;
}

// Title and description of a quest line; the reader stands behind the quest text.
void ReadQuestTexts(TextDataFileReader& tokens, const String& questText, int line, QuestInfo& quest,
                    ErrorClass& reporter) {
  using namespace line_tokens;
  // Without a database the quoted text itself is the title. A second quoted text is not consumed
  // here, so ReadQuestLine files it under extraTexts.
  if (!IsTextDatabaseOpen() || questText.IsEmpty()) {
    quest.title = wString(questText.CStr());
    return;
  }
  // The quest id and value reach the query as bound parameters, whatever they hold.
  DBRows rows;
  const int found = GetDatabaseString(*g_TextDatabase, questText.CStr(), kQuestStatement, rows);
  if (found == 1) {
    const wString* content = FindColumn(rows, "content");
    const wString* info = FindColumn(rows, "info");
    if (content) quest.title = *content;
    if (info) quest.info = *info;
    return;
  }
  // Here the description must come from the line: the next quoted text is its key. The title is
  // set first, so a stage whose description is missing still keeps one.
  quest.title = rows.GetCount() > 0 ? rows.GetAt(0)->value : wString(questText.CStr());
  String infoKey;
  if (!NextIsQuote(tokens) || !ReadQuoted(tokens, infoKey)) {
    // A lookup that failed (rather than finding no row) is the database's fault, not the
    // line's: the database is named with SQLite's reason, and the line that asked.
    if (found == 0 && std::strncmp(questText.CStr(), "DB:", 3) == 0)
      reporter.Error("%s: Broken localisation database: %s\n(the quest-info of stories.cfg at line %i)",
                     FilePlace(g_TextDatabase->GetPath()).CStr(), g_TextDatabase->GetFailureReason(), line + 1);
    else
      reporter.Error("Missing quest-info in stories.cfg at line %i\n(maybe invalid DB entry)", line + 1);
    return;
  }
  quest.info = GetDatabaseText(infoKey.CStr());
}

// A value line: the number and the quoted name.
void ReadValueLine(TextDataFileReader& tokens, int line, StoryVariable& story, ErrorClass& reporter) {
  using namespace line_tokens;
  double number = 0.0;
  StoryVariableEntry entry;
  // A malformed line adds no value; the caller goes on with the words that remain.
  if (!ReadNumber(tokens, number) || !NextIsQuote(tokens) || !ReadQuoted(tokens, entry.name)) {
    reporter.Error("Invalid 'value' entry in stories.cfg at line %i", line + 1);
    return;
  }
  entry.value = TruncateToInt(number);
  story.values.Add(entry);
}

// A quest line: the number, the quoted quest text, its description and further texts.
void ReadQuestLine(TextDataFileReader& tokens, int line, bool isEnd, std::vector<QuestInfo>& quests,
                   ErrorClass& reporter) {
  using namespace line_tokens;
  double number = 0.0;
  String questText;
  if (!ReadNumber(tokens, number) || !NextIsQuote(tokens) || !ReadQuoted(tokens, questText)) {
    reporter.Error("Invalid 'quest' entry in stories.cfg at line %i", line + 1);
    return;
  }
  QuestInfo quest;
  quest.value = TruncateToInt(number);
  quest.isEnd = isEnd;
  // This has to run before the loop below, since only the reader's position tells a description
  // key from a further text.
  ReadQuestTexts(tokens, questText, line, quest, reporter);
  String extra;
  while (NextIsQuote(tokens) && ReadQuoted(tokens, extra)) quest.extraTexts.Add(extra);
  quests.push_back(quest);
}

void ReadStoryLines(TextDataFileReader& tokens, int firstLine, int lineCount, StoryVariable& story,
                    ErrorClass& reporter) {
  using namespace line_tokens;
  // Gathered here first, because the lines of the file may name the stages in any order.
  std::vector<QuestInfo> quests;
  for (int line = firstLine; line < firstLine + lineCount; ++line) {
    if (!StartLine(tokens, line)) break;
    TextDataFileReader::Token word;
    while (NextWord(tokens, word)) {
      // A semicolon starts a comment, so the rest of the line is dropped.
      if (word[0] == ';') break;
      if (word[0] == '"') {
        // A quoted value of a key (the desc, the levelID) is skipped whole.
        tokens.StepBack();
        String skipped;
        if (!ReadQuoted(tokens, skipped)) break;
      } else if (StrICmp(word, "value") == 0) {
        ReadValueLine(tokens, line, story, reporter);
      } else if (StrICmp(word, "quest") == 0 || StrICmp(word, "questend") == 0) {
        ReadQuestLine(tokens, line, StrICmp(word, "questend") == 0, quests, reporter);
      }
    }
  }
  // The stable sort keeps file order among equal values, which makes the later of two equal stages
  // the one GetQuestStep finds.
  std::stable_sort(quests.begin(), quests.end(),
                   [](const QuestInfo& a, const QuestInfo& b) { return a.value < b.value; });
  for (const QuestInfo& quest : quests) story.quests.Add(quest);
}

}  // namespace

void ReadStories(ConfigFileReader& config, TextDataFileReader& tokens, StoryTable& table, ErrorClass& reporter) {
  table.Clear();
  const int count = config.GetEntryCount();
  for (int n = 0; n < count; ++n) {
    const char* name = config.GetEntryDesc(n);
    // Without a desc of its own the entry was warned about by the reader's index.
    if (!name || !*name) continue;
    // A null result means the name is taken; the earlier story is kept and this entry is skipped.
    StoryVariable* story = table.Insert(name);
    if (!story) {
      reporter.Warning("Story entry '%s' not unique", name);
      continue;
    }
    story->name = name;
    config.GetString("levelID", story->levelID, n);
    const ConfigFileReader::Entry* entry = config.GetEntry(n);
    if (entry) ReadStoryLines(tokens, entry->firstLine + 1, entry->lineCount - 1, *story, reporter);
  }
  tokens.SetStopAtLineEnd(false);
}

void AppendStoryDebugLines(StoryTable& table, DynaMem<String, 16, 1>& lines) {
  lines.Add(String("|c0FFStory variables:"));
  // The iteration position lives in the table, so it must be reset here, and the loop must not be
  // nested with another over the same table.
  table.ResetIterator();
  while (StoryVariable* story = table.GetNext()) {
    String line;
    // A value without a name is shown with empty quotes.
    if (const StoryVariableEntry* named = story->FindValue(story->value))
      line.Format("|cD44\"%s\"|r = %i; |cD44\"%s\"|r", story->name.CStr(), story->value, named->name.CStr());
    else
      line.Format("|cD44\"%s\"|r: %i; |cD44\"\"|r", story->name.CStr(), story->value);
    lines.Add(line);
  }
}
