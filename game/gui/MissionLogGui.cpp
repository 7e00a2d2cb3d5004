// The mission log window, its entries and their save record in game.sv.

#include "game/gui/MissionLogGui.h"

#include <algorithm>
#include <cstdarg>
#include <ctime>
#include <string>

#include "core/File.h"
#include "core/WideFormat.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiGraphics.h"
#include "game/control/GameCtrl.h"
#include "game/control/Localisation.h"
#include "game/data/Item.h"
#include "game/gui/GuiResources.h"
#include "game/gui/MenuWindowText.h"

namespace {

// The picture path and the text keys that differ between the kinds; all but the picture are looked
// up through LogText.
struct KindLook {
  const char* picture;
  const char* caption;
  const char* filter;
  const char* empty;
  const char* update;
};
// Indexed by an entry's kind, so the rows must stay in the order of the kKind constants: news,
// mission, item, book.
constexpr KindLook kKindLooks[MissionLogGui::kKindCount] = {
    {"graphics\\gui\\ui_window_computer_caption_news.png", "captionNews", "filterNews", "newsEmpty", "logupdate_news"},
    {"graphics\\gui\\ui_window_computer_caption_mission.png", "captionMission", "filterMission", "targetEmpty",
     "logupdate_mission"},
    {"graphics\\gui\\ui_window_computer_caption_event.png", "captionItem", "filterItem", "itemEmpty",
     "logupdate_event"},
    {"graphics\\gui\\ui_window_computer_caption_information.png", "captionBook", "filterBook", "bookEmpty",
     "logupdate_information"},
};
// The filter row's order: mission, book, item, news.
constexpr int kFilterOrder[MissionLogGui::kKindCount] = {1, 3, 2, 0};

wString LogText(const char* key) { return GetGuiText("missionLog", key); }

wString FormatLogText(const char16_t* format, ...) {
  char16_t buffer[2048];
  va_list arguments;
  va_start(arguments, format);
  FormatWideText(buffer, 2048, format, arguments);
  va_end(arguments);
  return wString(buffer);
}

// The key's column of a table, "" when the table has no such row.
wString LookUp(const String& key, const char* table, const char* column) {
  // GetDBText takes the key in the same string in which it returns the column's text, so a failed
  // lookup must not hand that string on.
  wString text(key.CStr());
  return GetDBText(text, table, column) ? text : wString();
}

}  // namespace

MissionLogGui::MissionLogGui() {
  SetName("MissionLogGui");
  SetWindowLevel(0);
  AddChild(&title);
  AddChild(&logCaption);
  AddChild(&clock);
  AddChild(&list);
  for (RVM_GuiFontButton& button : filterButtons) AddChild(&button);
  // The empty text is a child of the list, not of the window, so it is placed in the list's
  // coordinates and covers its area.
  list.AddChild(&emptyText);
  filterButtons[kKindMission].SetState(1);
  // The base version is named directly, so the window starts hidden without going through its own
  // Show.
  RVM_GuiField::Show(0);
}

// The entry widgets were added as children of the list, so they are destroyed while the list still
// exists.
MissionLogGui::~MissionLogGui() { views.clear(); }

void MissionLogGui::BuildLayout() {
  const RVM_Point size = GetSize();
  for (int k = 0; k < kKindCount; ++k) LoadOptionalTexture(captionTextures[k], kKindLooks[k].picture);
  LoadOptionalTexture(separatorTexture, "graphics\\gui\\ui_missionlog_seperator.png");
  LoadOptionalTexture(bookmarkTexture, "graphics\\gui\\ui_missionlog_bookmark.png");
  LoadOptionalTexture(bookmarkOverTexture, "graphics\\gui\\ui_missionlog_bookmark_over.png");
  PlaceWindowText(title, (size.x - 300) / 2, 30, 300, 35, "Big", 2, 0, LogText("caption"));
  PlaceWindowText(logCaption, 52, 64, 200, 25, "Medium", 0, 0, LogText("logCaption"));
  logCaption.SetHitTest(0);
  PlaceWindowText(clock, 650, 64, 200, 25, "Medium", 3, 0, wString());
  clock.SetHitTest(0);
  list.SetPos(56, 93);
  // The list starts at (56, 93) and leaves 47 pixels free on the right and 45 at the bottom.
  list.SetSize(size.x - 56 - 47, size.y - 93 - 45);
  list.SetGaps(14, 0);
  PlaceWindowText(emptyText, 0, 0, list.GetSize().x, list.GetSize().y, "Medium", 2, 2, wString());
  emptyText.Show(0);
  list.SetContentSize(list.GetSize().x, list.GetSize().y);

  RVM_Font* small = NamedFont("Small");
  // The mission button leads the radio group: the other three join it, and it is the one checked
  // once the group is complete.
  RVM_GuiFontButton& first = filterButtons[kFilterOrder[0]];
  int total = 0;
  for (int k : kFilterOrder) {
    RVM_GuiFontButton& button = filterButtons[k];
    button.SetFont(small, 0xFFB4B4B4u, 0xFFFFFFFFu, 0xFFFFFFFFu);
    button.SetCaption(LogText(kKindLooks[k].filter));
    // The tool tip's key is the filter's key with a suffix, such as filterNewsOverlay for
    // filterNews.
    button.SetToolTip(LogText((String(kKindLooks[k].filter) + "Overlay").CStr()).CStr());
    const RVM_Point caption = button.GetCaptionSize();
    button.SetSize(caption.x, caption.y);
    button.SetRadio();
    if (&button != &first) RVM_GuiButton::JoinGroup(&button, &first);
    total += caption.x;
  }
  RVM_GuiButton::Check(&first, false);
  // The 30 pixels are the three gaps of 10 between four buttons. In a window 800 wide with
  // captions of 370 in total the row starts at (800 - 370 - 30) / 2 = 200.
  int x = (size.x - total - 30) / 2;
  for (int k : kFilterOrder) {
    filterButtons[k].SetPos(x, 68);
    x += filterButtons[k].GetSize().x + 10;
  }
  ArrangeEntries();
}

// The scroll bar's width is left free, so that entry texts do not run under it.
int MissionLogGui::EntryWidth() { return list.GetSize().x - list.GetVScroll().GetSize().x; }

// News and missions are plain database texts. An item's text is put together from its picture, the
// pick-up line and its info, and a book's from its caption, a spacer picture and its content. An
// item that can't be found is named by its key and gets no picture or info.
wString MissionLogGui::MakeEntryText(int kind, const String& key) {
  if (kind == kKindNews || kind == kKindMission) return LookUp(key, "MissionLog", "content");
  if (kind == kKindItem) {
    ItemBase* item = g_GameCtrl ? g_GameCtrl->GetItemDef(key.CStr(), false) : nullptr;
    const wString name = item ? GetItemDisplayName(item) : wString(key.CStr());
    wString text;
    if (item && !item->img.IsEmpty()) text = FormatLogText(u"|i'%S'\n", item->img.CStr());
    // The text from the database is no format: only its first "%s" takes the item's name.
    const std::u16string line(GetGuiText("missionlog", "itemPickedUp").CStr());
    // Adding 2 steps over the "%s" itself: "Found %s." with the name Medkit becomes "Found
    // Medkit." A line without the mark is used unchanged.
    const size_t at = line.find(u"%s");
    text += at == std::u16string::npos
                ? wString(line.c_str())
                : wString((line.substr(0, at) + name.CStr() + line.substr(at + 2)).c_str());
    const wString info = item ? LookUp(item->name, "Items", "info") : wString();
    if (!info.IsEmpty()) text += wString(u"\n") + info;
    return text;
  }
  const wString caption = LookUp(key, "books", "caption");
  wString content(key.CStr());
  GetDBText(content, "books", "content");
  if (caption.IsEmpty()) return content;
  return caption + wString(u"|i'graphics\\gui\\ui_window_computer_caption_spacer.png'\n") + content;
}

bool MissionLogGui::AddEntry(int kind, const String& key, bool quiet) {
  // The kind indexes the caption textures and kKindLooks later on, so it must be in range before
  // anything is stored.
  if (kind < 0 || kind >= kKindCount) return false;
  // An item entry names an item of the game's items (by entry name or item name): any other
  // key is refused with the warning "Invalid item name".
  if (kind == kKindItem && g_GameCtrl && !g_GameCtrl->GetItemDefByEntryOrName(key)) {
    g_GameCtrl->Warning("Invalid item name: '%s'", key.CStr());
    return false;
  }
  if (kind == kKindBook)
    for (const Entry& entry : entries)
      if (entry.kind == kKindBook && entry.key == key) return false;
  // Taken before the entry is appended, so the old size is the new entry's index. With three seen
  // entries it becomes 3 and stays 3 while more are added, until Show or Clear resets it.
  if (newEntryIndex == -1) newEntryIndex = int32_t(entries.size());
  // An entry and its view are appended together and cleared together; ArrangeEntries relies on
  // both having the same index.
  entries.push_back({kind, key});
  AddView(kind, key);
  ArrangeEntries();
  if (!quiet && g_GameCtrl) {
    WorldCtrl& world = g_GameCtrl->GetWorld();
    world.QueueSoundEvent("QuestReceived", -1);
    world.ShowMessage(3.0f, u"%s", LogText(kKindLooks[kind].update).CStr());
  }
  return true;
}

void MissionLogGui::AddView(int kind, const String& key) {
  // The list is given the addresses of the view's widgets, so each view has its own allocation
  // that stays put when the vector grows.
  auto view = std::make_unique<EntryView>();
  const int width = EntryWidth();
  list.AddChild(&view->header);
  RVM_Texture& picture = captionTextures[kind];
  if (picture.HasData()) {
    GuiShare(*view->header.GetTexture(), &picture);
    view->header.SetSize(int(picture.GetImageWidth()), int(picture.GetImageHeight()));
  } else {
    view->header.GetTexture()->Release();
    view->header.SetSize(width, 25);
  }
  // The strip keeps the picture's height but always spans the entry's width and 14 pixels more.
  view->header.SetSize(width + 14, view->header.GetSize().y);
  view->header.AddChild(&view->captionText);
  PlaceWindowText(view->captionText, 0, 0, view->header.GetSize().x, view->header.GetSize().y, "Medium", 0, 0,
                  LogText(kKindLooks[kind].caption));
  RVM_GuiTextViewerTmp<RVM_GuiTexFieldEx>& text = view->text;
  list.AddChild(&text);
  text.m_MarginLeft = text.m_MarginTop = text.m_MarginRight = text.m_MarginBottom = 0;
  text.SetFont(NamedFont("Medium"));
  text.SetColour(0xFFFFFFFFu);
  text.AddLine((wString(u"|cAAA") + MakeEntryText(kind, key)).CStr());
  // The width has to be set before the height is fitted, since it decides where lines wrap.
  // ArrangeEntries stacks the entries by the height found here.
  text.SetSize(width, 10);
  text.FitHeightToText(0, 0, 1000000000);
  views.push_back(std::move(view));
  list.SetDirty();
}

void MissionLogGui::SelectKind(int kind) {
  if (kind < 0 || kind >= kKindCount) return;
  // ArrangeEntries takes the kind from the checked button, so checking it is enough to change the
  // page.
  RVM_GuiButton::Check(&filterButtons[kind], false);
  ArrangeEntries();
}

// Shows the views of the checked kind and hides the rest, then sets the list's content height to
// what is shown. It must run after each change of the entries or the filter.
void MissionLogGui::ArrangeEntries() {
  // The mission kind holds when no button is checked.
  selectedKind = kKindMission;
  for (int k = 0; k < kKindCount; ++k)
    if (filterButtons[k].IsChecked()) selectedKind = k;
  int y = 0;
  bool any = false;
  // Counting down puts the newest entry on top. The test comes before the decrement, so the
  // unsigned index ends after 0 without wrapping into the loop.
  for (size_t i = views.size(); i-- > 0;) {
    EntryView& view = *views[i];
    const bool shown = entries[i].kind == selectedKind;
    view.header.Show(shown ? 1 : 0);
    view.text.Show(shown ? 1 : 0);
    if (!shown) continue;
    // The gap goes above each shown entry but the first. With a strip 25 high and a text 40 high
    // the first text starts at 35 and ends at 75, and the next strip starts at 95.
    if (any) y += 20;
    any = true;
    view.header.SetPos(0, y);
    y += view.header.GetSize().y + 10;
    view.text.SetPos(0, y);
    y += view.text.GetSize().y;
  }
  if (any) {
    emptyText.Show(0);
  } else {
    emptyText.SetText(LogText(kKindLooks[selectedKind].empty));
    emptyText.Show(1);
  }
  list.SetContentSize(list.GetSize().x, y);
}

void MissionLogGui::Clear() {
  newEntryIndex = -1;
  entries.clear();
  views.clear();
  // With nothing left this shows the kind's empty text and drops the content height to 0.
  ArrangeEntries();
}

void MissionLogGui::Show(int show) {
  // Only a hidden window that opens with something unseen jumps to the top; in other cases the
  // scroll position is kept.
  if (show && !IsVisible() && newEntryIndex >= 0) {
    list.SetDirty();
    RVM_GuiSliderEx& bar = list.GetVScroll();
    bar.SetValue(std::clamp(0.0f, bar.GetMinValue(), bar.GetMaxValue()));
    newEntryIndex = -1;
  }
  RVM_GuiTexFieldEx::Show(show);
}

void MissionLogGui::Draw() {
  bool clicked = false;
  // TakeClicks stands first in the expression so that every button's clicks are taken. The other
  // way round, the first click would skip the calls for the buttons after it.
  for (RVM_GuiFontButton& button : filterButtons) clicked = button.TakeClicks() != 0 || clicked;
  if (clicked) ArrangeEntries();
  const std::time_t now = std::time(nullptr);
  if (const std::tm* local = std::localtime(&now)) {
    // The time takes eight characters and the closing zero, which fits.
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", local);
    clock.SetText(wString(text));
  }
  // Process comes before the visibility test, so a window it hides is not drawn any more in this
  // frame.
  Process();
  if (IsVisible()) RVM_GuiTexField::Draw();
}

void MissionLogGui::Save(File& file) const {
  // Read expects the same order and widths; a change here needs a new format version there.
  file.Write(newEntryIndex);
  file.Write(int32_t(entries.size()));
  for (const Entry& entry : entries) {
    file.Write(entry.kind);
    file.WriteString(entry.key);
  }
}

void MissionLogGui::Read(File& file, Record& record) {
  // The reset leaves the index at -1 for saves that are too old to hold one.
  record = Record();
  if (file.GetVersion() >= kNewEntryIndexVersion) file.Read(record.newEntryIndex);
  int32_t count = 0;
  // The count is checked against the limit and the bytes left before the list is sized by it: 1000
  // entries need at least 8000 bytes.
  file.Read(count);
  // An entry is at least its kind and its key's length.
  if (count < 0 || count > kMaxEntries || int64_t(count) * 8 > BytesLeft(file))
    file.Error("Invalid mission log entry count: %i", count);
  // With a count of 0 only -1 passes, as index 0 would already be past the end.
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
      // Checked before the buffer is made, so its size is backed by bytes that are there.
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
  // The texts are made again from the keys; the player heard of these entries before.
  for (const Entry& entry : record.entries) AddEntry(entry.kind, entry.key, true);
  // AddEntry marked the first entry as unseen, so the saved index has to be set after the loop.
  // AddEntry may also refuse entries: a saved index of 5 with only five entries left becomes -1.
  newEntryIndex = record.newEntryIndex < int32_t(entries.size()) ? record.newEntryIndex : -1;
}

void MissionLogGui::Load(File& file) {
  Record record;
  Read(file, record);
  Apply(record);
}
