/*
 * Lists the servers found, lets the player pick one by row or by typed address, and keeps that
 * choice in selection. Draw runs Update before painting; Update reads the typed address, then row
 * clicks, then rebuilds the rows through Refresh when they are old, and finally ColourRows marks
 * the chosen row. The address field and the selection are kept in step, since a click also writes
 * the row's address into the field. The menu must call BuildLayout once the window has its size.
 */
#include "game/gui/JoinGui.h"

#include <initializer_list>

#include "core/Time.h"
#include "game/gui/MenuWindowText.h"
#if !BRASK_DEDICATED_SERVER
#include "game/rules/KorvexGameCtrl.h"
#endif

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFF808080u;
constexpr int kRowHeight = 30;

String AddressText(const KorvexServerInfo& server) {
  String text;
  text.Format("%s:%d", server.address.CStr(), int(server.port));
  return text;
}

// Identity is address and port alone, so a server whose name or level changed between refreshes
// still counts as the selected one.
bool SameServer(const KorvexServerInfo& a, const KorvexServerInfo& b) {
  return a.port == b.port && a.address == b.address;
}

}  // namespace

JoinGui::JoinGui() {
  for (RVM_GuiField* child : std::initializer_list<RVM_GuiField*>{
           &captionText, &nameHeader, &levelHeader, &difficultyHeader, &addressHeader, &addressLabel, &addressInput,
           &serverList})
    AddChild(child);
}

void JoinGui::BuildLayout() {
  // Just the caption depends on the width: at 900 it starts at (900 - 300) / 2 = 300. The other
  // places are fixed.
  const int width = GetSize().x;
  PlaceWindowText(captionText, (width - 300) / 2, 30, 300, 30, "Big", 2, 4, GetGuiText("join", "caption"));
  PlaceWindowText(nameHeader, 52, 64, 200, 25, "Medium", 1, 4, GetGuiText("host", "name_caption"));
  PlaceWindowText(levelHeader, 250, 64, 200, 25, "Medium", 2, 4, GetGuiText("host", "level_caption"));
  PlaceWindowText(difficultyHeader, 425, 64, 300, 25, "Medium", 2, 4, GetGuiText("host", "difficulty_caption"));
  PlaceWindowText(addressHeader, 648, 64, 200, 25, "Medium", 3, 4, GetGuiText("host", "ip_caption"));
  PlaceWindowText(addressLabel, 52, 510, 200, 25, "Medium", 1, 4, GetGuiText("join", "optional_ip"));

  PlaceTextInput(addressInput, 57, 539, 785, 35);
  // Empty until the player types: the start button joins the first server found rather
  // than the broadcast address.
  addressInput.SetText(wString());

  serverList.SetPos(58, 94);
  serverList.SetSize(783, 409);
}

void JoinGui::Update(double now, uint16_t defaultPort, const ServerSource& source) {
  bool changed = false;
  // The typed address; an empty field leaves the selection to the list.
  const String typedText(addressInput.GetText().CStr());
  if (!typedText.IsEmpty()) {
    // The parsed text replaces the selection only when it names another server, so details that
    // ColourRows copied from a matching row survive later frames.
    const KorvexServerInfo typed = ServerInfoFromText(typedText, defaultPort);
    if (!SameServer(typed, selection)) {
      selection = typed;
      changed = true;
    }
  }
  for (int i = 0; i < rows.GetCount(); ++i) {
    ServerListEntry& row = *rows.GetAt(i);
    if (row.rowButton.TakeClicks() == 0) continue;
    selection = row.server;
    // Without this, the old typed address would take the selection back on the next frame.
    addressInput.SetText(row.addressText.GetText());
    changed = true;
  }
  // The initial -1 forces a refresh on the first call. Clicks are read before this point because
  // Refresh discards the rows that hold them.
  if (lastRefresh < 0.0 || now - lastRefresh > kRefreshSeconds) {
    Refresh(now, source);
    changed = true;
  }
  if (changed) ColourRows();
}

// Rebuilds every row from scratch. Pointers to earlier entries and their widgets stay in use while
// more are added, so rows must not move its entries as it grows.
void JoinGui::Refresh(double now, const ServerSource& source) {
  lastRefresh = now;
  rows.Clear();
  std::vector<KorvexServerInfo> servers;
  // Calling an empty std::function would throw; without a source the list is simply empty.
  if (source) source(servers);
  const int listWidth = serverList.GetSize().x;
  ServerListEntry* first = nullptr;
  ServerListEntry* previous = nullptr;
  RVM_Font* small = NamedFont("Small");
  for (const KorvexServerInfo& server : servers) {
    const int slot = rows.Add();
    ServerListEntry* row = rows.GetSlot(slot);
    if (!row) break;
    row->server = server;
    // The first server found becomes the selection only if nothing is selected yet.
    if (!first && selection.address.IsEmpty() && selection.port == 0) selection = server;
    RVM_GuiTexButtonBase& button = row->rowButton;
    serverList.AddChild(&button);
    button.SetSize(listWidth, kRowHeight);
    button.SetRadio();
    if (first) {
      // Joining each button to the first row's group makes the rows one radio set. Each row starts
      // at the bottom of the one above: 0, 30, 60.
      RVM_GuiButton::JoinGroup(&button, &first->rowButton);
      const RVM_Rect above = previous->rowButton.GetRect();
      button.SetPos(above.left, above.bottom);
    } else {
      button.SetPos(0, 0);
      first = row;
    }
    struct TextPlace {
      RVM_GuiText* text;
      int x, width, hAlign;
      wString content;
    };
    // The columns start at 0, 200, 450 and 600, and the last ends at 770, inside the list's width
    // of 783.
    const TextPlace places[] = {
        {&row->nameText, 0, 200, 1, wString(server.name.CStr())},
        {&row->levelText, 200, 250, 2, NumberedGuiText("host", "level_%d", server.level)},
        {&row->difficultyText, 450, 150, 2, NumberedGuiText("host", "difficulty_%d", server.difficulty)},
        {&row->addressText, 600, 170, 3, wString(AddressText(server).CStr())},
    };
    for (const TextPlace& place : places) {
      button.AddChild(place.text);
      place.text->SetFont(small, 0.0f, kGrey);
      place.text->SetAlignment(place.hAlign, 2);
      place.text->SetText(place.content);
      place.text->SetPos(place.x, 0);
      place.text->SetSize(place.width, kRowHeight);
      // A click on a row's text is a click on the row.
      place.text->SetPassThrough();
    }
    previous = row;
  }
  if (rows.GetCount() == 0) {
    serverList.SetContentSize(0, 0);
    // Only an empty list clears the selection; a selected server that vanishes while others remain
    // stays selected. A typed address is taken up again by the next Update.
    selection = KorvexServerInfo();
  } else {
    serverList.SetContentSize(listWidth, rows.GetCount() * kRowHeight);
  }
}

// New rows start out grey, so this has to follow each refresh. Copying a row into the selection
// leaves address and port equal, so later comparisons are unaffected.
void JoinGui::ColourRows() {
  for (int i = 0; i < rows.GetCount(); ++i) {
    ServerListEntry& row = *rows.GetAt(i);
    const bool chosen = SameServer(row.server, selection);
    // The chosen row brings the server's name, level and counts into the selection.
    if (chosen) selection = row.server;
    for (RVM_GuiText* text : {&row.nameText, &row.levelText, &row.difficultyText, &row.addressText})
      text->SetColour(chosen ? kWhite : kGrey);
  }
}

void JoinGui::SetSize(int w, int h) { RVM_GuiTexFieldEx::SetSize(w, h); }

void JoinGui::Draw() {
#if !BRASK_DEDICATED_SERVER
  KorvexGameCtrl* ctrl = g_KorvexGameCtrl.Get();
  // Without a controller the port falls back to 6705 and the list stays empty.
  Update(GetTimeSinceStart(), ctrl ? ctrl->serverPort : uint16_t(6705), [ctrl](std::vector<KorvexServerInfo>& list) {
    if (ctrl) ctrl->FillServerList(list);
  });
#endif
  RVM_GuiTexFieldEx::Draw();
}
