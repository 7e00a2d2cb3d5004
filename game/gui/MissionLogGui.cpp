// The mission log's entries and their save record in game.sv.

#include "game/gui/MissionLogGui.h"

#include "core/File.h"

bool MissionLogGui::AddEntry(int kind, const String& key) {
  if (kind < 0 || kind >= kKindCount) return false;
  if (kind == kKindBook)
    for (const Entry& entry : entries)
      if (entry.kind == kKindBook && entry.key == key) return false;
  if (newEntryIndex == -1) newEntryIndex = int32_t(entries.size());
  entries.push_back({kind, key});
  return true;
}

void MissionLogGui::Clear() {
  newEntryIndex = -1;
  entries.clear();
}

void MissionLogGui::Show(bool show) {
  if (show && !IsVisible() && newEntryIndex >= 0) newEntryIndex = -1;
  GameWindow::Show(show);
}

void MissionLogGui::Save(File& file) const {
  file.Write(newEntryIndex);
  file.Write(int32_t(entries.size()));
  for (const Entry& entry : entries) {
    file.Write(entry.kind);
    file.WriteString(entry.key);
  }
}

void MissionLogGui::Read(File& file, Record& record) {
  record = Record();
  if (file.GetVersion() >= kNewEntryIndexVersion) file.Read(record.newEntryIndex);
  int32_t count = 0;
  file.Read(count);
  // An entry is at least its kind and its key's length.
  if (count < 0 || count > kMaxEntries || int64_t(count) * 8 > BytesLeft(file))
    file.Error("Invalid mission log entry count: %i", count);
  if (record.newEntryIndex < -1 || record.newEntryIndex >= count)
    file.Error("Invalid mission log entry index: %i", record.newEntryIndex);
  record.entries.resize(size_t(count));
  for (Entry& entry : record.entries) {
    file.Read(entry.kind);
    if (entry.kind < 0 || entry.kind >= kKindCount) file.Error("Invalid mission log entry kind: %i", entry.kind);
    int32_t length = 0;
    file.Read(length);
    if (length > kMaxKeyBytes) file.Error("Invalid mission log key length: %i", length);
    // A length of 0 or less is an empty key without bytes.
    if (length > 0) {
      if (length > BytesLeft(file)) file.Error("Invalid mission log key length: %i", length);
      String key;
      key.NewBuffer(length);
      file.Read(key.GetBuffer(), length);
      entry.key = key;
    }
  }
}

void MissionLogGui::Apply(const Record& record) {
  Clear();
  for (const Entry& entry : record.entries) AddEntry(entry.kind, entry.key);
  newEntryIndex = record.newEntryIndex < int32_t(entries.size()) ? record.newEntryIndex : -1;
}

void MissionLogGui::Load(File& file) {
  Record record;
  Read(file, record);
  Apply(record);
}
