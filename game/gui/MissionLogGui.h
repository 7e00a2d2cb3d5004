#pragma once
// The mission log: the log entries of four kinds (0 news, 1 mission, 2 item, 3 book) in the
// order they were added, and the first entry the player has not seen yet. The entries' kinds
// and keys are kept with the game in game.sv; their texts are made again from the keys. The
// window lists the entries of the kind its four filter buttons select, newest first, each a
// caption strip over its text, with a clock of the local time.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/String.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/gui/RVM_GuiFontButton.h"
#include "engine/gui/RVM_GuiScrollFieldTmp.h"
#include "engine/gui/RVM_GuiTexField.h"
#include "engine/gui/RVM_GuiTexFieldEx.h"
#include "engine/gui/RVM_GuiText.h"
#include "engine/gui/RVM_GuiTextViewerTmp.h"

class File;

class MissionLogGui : public RVM_GuiTexFieldEx {
 public:
  static constexpr int32_t kKindNews = 0;
  static constexpr int32_t kKindMission = 1;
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

  // One entry on the page: its caption strip with the kind's caption, and its text.
  struct EntryView {
    RVM_GuiTexField header;
    RVM_GuiText captionText;
    RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx> text;
  };

  MissionLogGui();
  ~MissionLogGui() override;

  // Places the title, caption, clock, list and filter buttons (the mission filter down).
  void BuildLayout();
  // Appends an entry; a book already in the log (the same key, case counts) is not added
  // twice. The first entry added while none is unseen becomes the unseen one. Unless quiet,
  // the sound "QuestReceived" and the kind's update message tell the player. False when
  // nothing was added (an item entry whose item the game controller does not know).
  bool AddEntry(int kind, const String& key, bool quiet = false);
  // The entry's text by its kind and key, from the localisation database and the items.
  static wString MakeEntryText(int kind, const String& key);
  // Stacks the entries of the selected kind, newest first, 20 pixels apart.
  void ArrangeEntries();
  // The kind of the filter button that is down.
  int GetSelectedKind() const { return selectedKind; }
  void SelectKind(int kind);
  // The controller's page fill: the page's kind gets an entry of the key.
  void FillPage(int page, const String& key) {
    if (page < 0 || page >= kKindCount) return;
    lastFilledPage = page;
    lastFilledKey = key;
    AddEntry(page, key);
  }
  void Clear();
  // Opening the window with an unseen entry shows the log from its top: nothing is unseen then.
  void Show(int show) override;
  void SetSize(int w, int h) override { RVM_GuiTexFieldEx::SetSize(w, h); }
  // The filter buttons' clicks, the clock, the close button, then the window.
  void Draw() override;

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
  EntryView& GetView(size_t index) { return *views[index]; }
  int32_t GetNewEntryIndex() const { return newEntryIndex; }

  int32_t lastFilledPage = -1;
  String lastFilledKey;

  RVM_GuiText title, logCaption, clock;
  RVM_GuiScrollFieldTmp<RVM_GuiField> list;
  RVM_Texture captionTextures[kKindCount];
  // In kind order.
  RVM_GuiFontButton filterButtons[kKindCount];
  RVM_GuiText emptyText;
  RVM_Texture separatorTexture, bookmarkTexture, bookmarkOverTexture;

 private:
  void AddView(int kind, const String& key);
  int EntryWidth();

  int32_t newEntryIndex = -1;
  int32_t selectedKind = kKindMission;
  std::vector<Entry> entries;
  std::vector<std::unique_ptr<EntryView>> views;
};
