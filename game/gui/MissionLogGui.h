#pragma once
// The mission log: the log entries of four kinds (0 news, 1 mission, 2 item, 3 book) in the
// order they were added, and the first entry the player has not seen yet. The entries' kinds
// and keys are kept with the game in game.sv; their texts are made again from the keys.

#include <cstdint>
#include <vector>

#include "core/String.h"
#include "game/gui/GameWindow.h"

class File;

class MissionLogGui : public GameWindow {
 public:
  static constexpr int32_t kKindCount = 4;
  static constexpr int32_t kKindItem = 2;
  static constexpr int32_t kKindBook = 3;
  // The longest key a saved log may hold, and the most entries it may hold.
  static constexpr int32_t kMaxKeyBytes = 4096;
  static constexpr int32_t kMaxEntries = 100000;
  // Saves from this format version on start with the index of the first unseen entry.
  static constexpr uint16_t kNewEntryIndexVersion = 253;

  struct Entry {
    int32_t kind = 0;
    String key;
  };
  // The log as a save holds it, read and checked before it replaces the window's.
  struct Record {
    int32_t newEntryIndex = -1;
    std::vector<Entry> entries;
  };

  // Appends an entry; a book already in the log (the same key, case counts) is not added
  // twice. The first entry added while none is unseen becomes the unseen one. False when
  // nothing was added.
  bool AddEntry(int kind, const String& key);
  // The controller's page fill: the page's kind gets an entry of the key.
  void FillPage(int page, const String& key) {
    if (page < 0 || page >= kKindCount) return;
    lastFilledPage = page;
    lastFilledKey = key;
    AddEntry(page, key);
  }
  void Clear();
  // Opening the window with an unseen entry shows the log from its top: nothing is unseen then.
  void Show(bool show) override;

  // The save record: the unseen entry's index, the count, then per entry its kind and its key.
  void Save(File& file) const;
  // Reads the record in the file's format version; damaged contents raise the file's error
  // and leave the window as it was.
  static void Read(File& file, Record& record);
  // Puts a record read whole in place of the log. The entries are added again as a load
  // does, and the unseen entry is the one the save had (a save without one has none).
  void Apply(const Record& record);
  void Load(File& file);

  const std::vector<Entry>& GetEntries() const { return entries; }
  int32_t GetNewEntryIndex() const { return newEntryIndex; }

  int32_t lastFilledPage = -1;
  String lastFilledKey;

 private:
  int32_t newEntryIndex = -1;
  std::vector<Entry> entries;
};
