/*
 * Reads name and key description pairs from a token reader into a binding table. ReadKeyBindings
 * works as a small state machine: a quoted string followed by "=" is held as the pending name, and
 * the next quoted string is its description, which ParseKeyBinding splits and looks up in the
 * key-name table.
 */
#include "game/data/KeyBindings.h"

#include <cstring>
#include <string>

#include "core/TextDataFileReader.h"
#include "engine/gui/Controls.h"

namespace {

// Leaves device and code untouched on failure, so an unknown key keeps the zeros of a new
// VirtualKey.
bool LookUpKey(const std::string& name, int32_t& device, int32_t& code) {
  KeyCode key;
  if (!Controls::GetKeyCode(name.c_str(), key)) return false;
  device = key.kind;
  code = key.code;
  return true;
}

// Continues at the start of the next line, or at the end after the last line.
void SkipRestOfLine(TextDataFileReader& reader) {
  if (reader.GetCurrentLine() + 1 < reader.GetLineCount()) reader.GotoNextLine();
  else reader.Seek(reader.GetSize());
}

}  // namespace

bool ParseKeyBinding(VirtualKey& key, const char* text) {
  std::string description = text ? text : "";
  size_t blank = description.find(' ');
  if (blank == std::string::npos) return LookUpKey(description, key.firstDevice, key.firstCode);
  bool first = LookUpKey(description.substr(0, blank), key.firstDevice, key.firstCode);
  // Looked up before the results are combined, so the second key is filled even if the first name
  // is unknown.
  bool second = LookUpKey(description.substr(blank + 1), key.secondDevice, key.secondCode);
  return first && second;
}

void ReadKeyBindings(TextDataFileReader& reader, KeyBindingTable& table) {
  String pending;
  int pendingLine = 0;
  bool havePending = false;
  TextDataFileReader::Token word;
  while (!reader.IsEof()) {
    if (reader.SkipSpaces() != 0) break;
    if (reader.ReadWord(word) != 0) break;
    // A comment discards the pending name, so a string after it starts a new binding.
    if (word[0] == ';') {
      havePending = false;
      SkipRestOfLine(reader);
      continue;
    }
    if (word[0] != '"') continue;
    // The quote was consumed as a word; ReadQuotedString has to see it again.
    reader.StepBack();
    String text;
    if (reader.ReadQuotedString(text) != 0) break;  // an unclosed quote runs to the end
    if (!havePending) {
      pending = text;
      pendingLine = reader.GetCurrentLine();
      havePending = !pending.IsEmpty();
      if (reader.SkipSpaces() != 0) break;
      if (reader.ReadWord(word) != 0) break;
      if (std::strcmp(word, "=") == 0) continue;
      havePending = false;
      if (word[0] == ';') SkipRestOfLine(reader);
      else if (word[0] == '"') reader.StepBack();  // the next quoted string starts a new name
      continue;
    }
    havePending = false;
    if (const int c = KeyBindingTable::OutOfRangeCharacter(pending.CStr()))
      reader.Error("Character in name string out of range: %i at line %i", c, pendingLine + 1);
    // A null result means there is no new entry to fill, and the description is dropped.
    if (VirtualKey* key = table.Insert(pending)) ParseKeyBinding(*key, text.CStr());
  }
}
