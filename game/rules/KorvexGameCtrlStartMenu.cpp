// The start menu in front of the menu level: its four pages and two question boxes, their
// layout, the preparation when state 101 begins and the per-frame handling of its buttons and
// keys; the character lists, the class list and what starting, creating and deleting a
// character does. The multiplayer page's own buttons are handled in
// KorvexGameCtrlMultiplayerMenu.cpp.

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/PlayerSaveID.h"

#if !BRASK_DEDICATED_SERVER

#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "game/control/GameConfig.h"
#include "game/control/LobbyGlue.h"
#include "game/control/Localisation.h"
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"
#include "game/data/WorldObjectCreateOptions.h"
#include "game/gui/GuiResources.h"
#include "platform/dinput/ScanCodes.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

constexpr const char* kWindowTexture = "graphics\\gui\\ui_window_menu.png";
// The new character and delete buttons are centred as a pair around this x, this far apart.
constexpr int kPairCentre = 497;
constexpr int kPairGap = 30;
// The buttons' captions: light on the dark menu windows, brighter under the cursor.
constexpr uint32_t kCaptionColour = 0xFFC8C8C8;
constexpr uint32_t kCaptionPressedColour = 0xFFFFFFFF;
constexpr uint32_t kCaptionHoverColour = 0xFFFFD040;

wString MenuText(const char* key) { return GetGuiText("startMenu", key); }

wString Number(int value) { return wString(std::to_string(value).c_str()); }

// Fills the conversions of a format from the localisation database with the arguments in
// order: each %s, %d or %i takes the next argument's text (none left: nothing), %% is a '%';
// any other '%' stands as it is. The format is data, so it never reaches a printf.
wString FillMenuFormat(const wString& format, std::initializer_list<wString> arguments) {
  std::u16string out;
  auto next = arguments.begin();
  const char16_t* p = format.CStr();
  for (; p && *p; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    const char16_t kind = p[1];
    if (kind == u'%') {
      out += u'%';
      ++p;
    } else if (kind == u's' || kind == u'd' || kind == u'i') {
      if (next != arguments.end()) out += (next++)->CStr();
      ++p;
    } else {
      out += u'%';
    }
  }
  return wString(out.c_str());
}

// A page of the start menu, 994 by 160 unless its window texture sizes it, in its parent.
void AddMenuPage(RVM_GuiTexField& page, RVM_GuiField& parent) {
  page.SetSize(994, 160);
  GiveWindowTexture(page, kWindowTexture);
  parent.AddChild(&page);
}

void PlaceButton(RVM_GuiFontButton& button, RVM_GuiField& parent, int w, int h, int x, int y, const char* key,
                 const char* font, int align, bool centre) {
  parent.AddChild(&button);
  button.SetRect(x, y, x + w, y + h);
  button.SetCaption(MenuText(key));
  button.SetFont(FindStyleFont(font), kCaptionColour, kCaptionPressedColour, kCaptionHoverColour);
  button.SetCaptionAlign(align);
  if (centre) button.CenterX();
}

// A button as wide as its caption in its font.
void SizeButtonToText(RVM_GuiFontButton& button, int height) {
  const RVM_Point pos = button.GetPos();
  button.SetRect(pos.x, pos.y, pos.x + 1000, pos.y + height);
  const RVM_Point caption = button.GetCaptionSize();
  button.SetRect(pos.x, pos.y, pos.x + caption.x, pos.y + height);
}

void PlaceLine(RVM_GuiText& line, RVM_GuiField& parent, int w, int h, int x, int y) {
  parent.AddChild(&line);
  line.SetRect(x, y, x + w, y + h);
  line.SetFont(FindStyleFont("Big"));
  line.SetAlignment(2, 2);
  line.CenterX();
}

void SetArrowTextures(RVM_GuiTexButton& arrow, const char* normal, const char* over) {
  RVM_Texture texture, hover;
  if (LoadOptionalTexture(texture, normal)) arrow.SetNormalTexture(&texture, true);
  if (LoadOptionalTexture(hover, over)) {
    arrow.SetHoverTexture(&hover);
    arrow.SetPressedTexture(&hover);
  }
}

// The two arrows against the ends of a line, at its top.
void PlaceArrows(RVM_GuiTexButton& left, RVM_GuiTexButton& right, RVM_GuiField& parent, const RVM_GuiText& line) {
  parent.AddChild(&left);
  parent.AddChild(&right);
  SetArrowTextures(left, "graphics\\gui\\ui_button_left.png", "graphics\\gui\\ui_button_left_over.png");
  SetArrowTextures(right, "graphics\\gui\\ui_button_right.png", "graphics\\gui\\ui_button_right_over.png");
  const RVM_Rect r = line.GetRect();
  RVM_Point size = left.GetSize();
  if (size.x <= 0 || size.y <= 0) size = {32, 32};
  left.SetRect(r.left - size.x, r.top, r.left, r.top + size.y);
  size = right.GetSize();
  if (size.x <= 0 || size.y <= 0) size = {32, 32};
  right.SetRect(r.right, r.top, r.right + size.x, r.top + size.y);
}

bool AnyMouseButtonDown() {
  for (int button = 0; button < 8; ++button)
    if (g_Gui && g_Gui->IsButtonDown(button)) return true;
  return false;
}

// Reads and clears a button's click count: true when it was clicked since the last frame.
bool Clicked(RVM_GuiButton& button) { return button.TakeClicks() > 0; }

// The result of a script as a whole number: an integer, or a float truncated toward zero;
// any other type gives 0.
int ScriptInteger(const ScriptArgument& value) {
  if (value.type == kScriptInt) return value.GetInt();
  if (value.type == kScriptFloat) {
    const float f = value.GetFloat();
    return std::isfinite(f) ? int(std::trunc(f)) : 0;
  }
  return 0;
}

}  // namespace

// --- building and layout ----------------------------------------------------------------------

void KorvexGameCtrl::CreateGameGuis() {
  GameCtrl::CreateGameGuis();
  BuildGameWindows();
  BuildStartMenu();
  AddItemInfoPanels();
  AddOptionsWindow();
  AddChatWindow();
  AddConsoleWindow(FindStyleFont("Small"));
  StyleConsole();
  AddStatisticsWindow();
  AddDevelopmentWindows(FindStyleFont("Small"));
  AddSelectMenu(FindStyleFont("Medium"));
  AddPropertyWindows(FindStyleFont("Medium"));
  CreateStoryWindows();
  CreateNetworkPlayerList();
  CreatePauseWindows();
  CreateCharacterWindows();
  // Placed for the screen as it is; again whenever the device's surfaces are rebuilt.
  LayoutGuis();
  if (g_Gfx) g_Gfx->EndDecodeAhead();
}

void KorvexGameCtrl::LayoutGuis() {
  GameCtrl::LayoutGuis();
  LayoutGameWindows();
  LayoutStartMenu();
  optionsGui->SetRelativePos(0.5f, 0.5f);
  LayoutStoryWindows();
  LayoutPauseWindows();
  LayoutCharacterWindows();
}

void KorvexGameCtrl::BuildStartMenu() {
  StartMenu& m = startMenu;
  m.pageSet.SetPos(0, 0);
  // The page set covers the screen but takes no click itself: only its pages do.
  m.pageSet.SetHitTest(2);
  if (g_Gui && m.pageSet.GetParent() == nullptr) g_Gui->AddWindow(&m.pageSet);

  // Main page.
  StartMenuMainPage& main = m.mainPage;
  AddMenuPage(main.page, m.pageSet);
  PlaceButton(main.singlePlayerButton, main.page, 400, 30, 0, 38, "singlePlayer", "Big", 2, true);
  PlaceButton(main.multiPlayerButton, main.page, 400, 30, 0, 69, "multiPlayer", "Big", 2, true);
  PlaceButton(main.quitButton, main.page, 120, 25, 139, 123, "quit", "Medium", 1, false);
  PlaceButton(main.creditsButton, main.page, 120, 25, 437, 123, "credits", "Medium", 2, false);
  PlaceButton(main.optionsButton, main.page, 120, 25, 738, 123, "options", "Medium", 3, false);

  // Character selection page.
  StartMenuSelectionPage& sel = m.selectionPage;
  AddMenuPage(sel.page, m.pageSet);
  PlaceLine(sel.nameLine, sel.page, 600, 30, 0, 38);
  PlaceLine(sel.infoLine, sel.page, 600, 30, 0, 69);
  PlaceArrows(sel.leftArrow, sel.rightArrow, sel.page, sel.infoLine);
  PlaceButton(sel.previousButton, sel.page, 120, 25, 139, 123, "previous", "Medium", 1, false);
  PlaceButton(sel.newCharacterButton, sel.page, 120, 25, 0, 123, "newCharacter", "Medium", 3, false);
  PlaceButton(sel.deleteButton, sel.page, 120, 25, 0, 123, "delete", "Medium", 1, false);
  SizeButtonToText(sel.newCharacterButton, 25);
  SizeButtonToText(sel.deleteButton, 25);
  const int newWidth = sel.newCharacterButton.GetSize().x, deleteWidth = sel.deleteButton.GetSize().x;
  const int newX = kPairCentre - (newWidth + deleteWidth + kPairGap) / 2;
  sel.newCharacterButton.SetPos(newX, 123);
  sel.deleteButton.SetPos(newX + newWidth + kPairGap, 123);
  PlaceButton(sel.startButton, sel.page, 120, 25, 738, 123, "start", "Medium", 3, false);
  PlaceButton(sel.multiplayerSelectButton, sel.page, 120, 25, 738, 123, "multiplayer_select", "Medium", 3, false);
  sel.page.AddChild(&sel.convertButton);
  {
    RVM_Texture texture, over;
    if (LoadOptionalTexture(texture, "graphics\\gui\\ui_button_sp2mp.png")) sel.convertButton.SetNormalTexture(&texture);
    if (LoadOptionalTexture(over, "graphics\\gui\\ui_button_sp2mp_over.png")) {
      sel.convertButton.SetHoverTexture(&over);
      sel.convertButton.SetPressedTexture(&over);
    }
    const int top = sel.leftArrow.GetRect().top - 6;
    sel.convertButton.SetRect(87, top, 87 + 32, top + 32);
    sel.convertButton.SetToolTip(MenuText("convertToMP").CStr());
    sel.convertButton.EnableToolTip(true);
  }
  m.pageSet.AddChild(&sel.deleteQuestion);
  m.pageSet.AddChild(&sel.messageBox);
  for (QuestionGui* box : {&sel.deleteQuestion, &sel.messageBox}) box->BuildBookLayout();

  // Character creation page: a plain page holding the bottom window and the class panel.
  StartMenuCreationPage& cre = m.creationPage;
  cre.page.HideTexture();
  cre.page.SetHitTest(2);
  m.pageSet.AddChild(&cre.page);
  AddMenuPage(cre.window, cre.page);
  cre.page.AddChild(&cre.classInfo);
  BuildCharacterInfoGui(cre.classInfo);
  cre.window.AddChild(&cre.nameInput);
  cre.nameInput.SetRect(0, 38, 400, 68);
  if (RVM_Font* big = FindStyleFont("Big")) {
    cre.nameInput.SetFont(big);
    cre.nameInput.SetScale(big->scale);
  }
  cre.nameInput.SetColour(0xFFFFFFFF);
  // The text is centred about the middle of the field.
  cre.nameInput.CentreText();
  cre.nameInput.SetTextPos(200, 4);
  cre.nameInput.SetMaxLength(kMaxCharacterNameLength);
  cre.nameInput.CenterX();
  cre.nameInput.Clear();
  PlaceLine(cre.classNameLine, cre.window, 400, 30, 0, 69);
  PlaceArrows(cre.leftArrow, cre.rightArrow, cre.window, cre.classNameLine);
  PlaceButton(cre.previousButton, cre.window, 120, 25, 139, 123, "previous", "Medium", 1, false);
  PlaceButton(cre.startButton, cre.window, 120, 25, 738, 123, "start", "Medium", 3, false);
  PlaceButton(cre.multiplayerSelectButton, cre.window, 120, 25, 738, 123, "multiplayer_select", "Medium", 3, false);

  // Multiplayer page: its host and join windows lie above it in the page set.
  StartMenuMultiplayerPage& mp = m.multiplayerPage;
  AddMenuPage(mp.page, m.pageSet);
  m.pageSet.AddChild(&mp.hostGui);
  m.pageSet.AddChild(&mp.joinGui);
  mp.hostGui.SetSize(900, 600);
  GiveWindowTexture(mp.hostGui, kHostWindowPicture);
  mp.joinGui.SetSize(900, 600);
  GiveWindowTexture(mp.joinGui, kJoinWindowPicture);
  mp.hostGui.BuildLayout();
  mp.joinGui.BuildLayout();
  PlaceButton(mp.hostButton, mp.page, 400, 30, 0, 38, "host_server", "Big", 2, true);
  PlaceButton(mp.joinButton, mp.page, 400, 30, 0, 69, "join_server", "Big", 2, true);
  mp.hostButton.SetRadio();
  RVM_GuiButton::JoinGroup(&mp.joinButton, &mp.hostButton);
  RVM_GuiButton::Check(&mp.hostButton, false);
  mp.hostButton.SetFont(FindStyleFont("Big"), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  // The join button's text at half intensity.
  mp.joinButton.SetFont(FindStyleFont("Big"), 0xFF808080, 0xFF808080, 0xFF808080);
  PlaceButton(mp.previousButton, mp.page, 120, 25, 139, 123, "previous", "Medium", 1, false);
  PlaceButton(mp.startButton, mp.page, 120, 25, 738, 123, "start", "Medium", 3, false);

  // Every page waits hidden until the menu is prepared.
  m.pageSet.HideChildren(true);
  m.pageSet.Show(0);
  LayoutStartMenu();
}

void KorvexGameCtrl::LayoutStartMenu() {
  StartMenu& m = startMenu;
  RVM_Point full = {0, 0};
  if (g_Gui) full = g_Gui->GetRoot()->GetSize();
  if (full.x <= 0 || full.y <= 0) return;
  m.pageSet.SetSize(full.x, full.y);
  m.mainPage.page.SetRelativePos(0.5f, 1.0f);
  m.selectionPage.page.SetRelativePos(0.5f, 1.0f);

  // The class panel stands right of the middle of the space above the bottom window.
  StartMenuCreationPage& cre = m.creationPage;
  const int windowHeight = cre.window.GetSize().y;
  m.pageSet.SetSize(full.x, full.y - windowHeight);
  cre.page.SetRect(0, 0, full.x, full.y - windowHeight);
  cre.classInfo.SetRelativePos(0.98f, 0.5f);
  m.pageSet.SetSize(full.x, full.y);
  cre.page.SetRect(0, 0, full.x, full.y);
  cre.window.SetRelativePos(0.5f, 1.0f);

  // The host and join windows stand in the middle of the space above the multiplayer page.
  StartMenuMultiplayerPage& mp = m.multiplayerPage;
  m.pageSet.SetSize(full.x, full.y - mp.page.GetSize().y);
  mp.hostGui.SetRelativePos(0.5f, 0.5f);
  mp.joinGui.SetRelativePos(0.5f, 0.5f);
  m.pageSet.SetSize(full.x, full.y);
  mp.page.SetRelativePos(0.5f, 1.0f);
}

void KorvexGameCtrl::CloseStartMenu() {
  startMenu.pageSet.HideChildren(true);
  startMenu.pageSet.Show(0);
  if (startMenu.creationPage.nameInput.IsFocused() && g_Gui) g_Gui->ActivateField(nullptr, false);
}

// --- preparation and the frame ----------------------------------------------------------------

void KorvexGameCtrl::SetMenuScriptParameter(int value) { GetScriptVariables().iTmp[0] = value; }

void KorvexGameCtrl::PrepareStartMenu() {
  StartMenu& m = startMenu;
  LayoutStartMenu();
  m.pageSet.Show(1);
  m.pageSet.HideChildren(true);
  m.pageSet.Show(1);
  m.mainPage.page.Show(1);
  m.selectionPage.deleteQuestion.TakeAnswer();

  BuildCharacterList(false);
  BuildCharacterList(true);

  // The menu level is seen from its first start position, as a level is seen at its start
  // from its hero's place; the classes' creatures stand there in front of the camera.
  WorldElem* spot = FindStartPosition(0, String());
  if (spot) {
    cameraTarget = {spot->x, spot->y, spot->GetZ()};
    orbitYaw = orbitTargetYaw = spot->GetAngle() + 2.0944f;
  }

  // One creature for each class of the game.
  StartMenuCreationPage& cre = m.creationPage;
  cre.classes.Clear();
  cre.selectedClass = 0;
  const auto& classes = GetMainCharacterProperties();
  for (int i = 0; i < classes.GetCount(); ++i) {
    const String& name = classes.GetAt(i)->name;
    const int entry = FindWorldObjectIndex(name.CStr());
    if (entry < 0) Error("World object '%s' not found", name.CStr());
    WorldObjectCreateOptions options;
    options.owner = rememberedInputIndex;
    if (spot) {
      options.hasPos = true;
      options.pos[0] = spot->x;
      options.pos[1] = spot->y;
      options.angle = spot->GetAngle();
    }
    auto* creature = dynamic_cast<CreatureObj_KX*>(CreateWorldObjectFromConfig(entry, options));
    if (!creature) continue;
    creature->localPathCoords = 1;
    cre.classes.Add(SmartPtr<CreatureObj_KX>(creature));
    CallScriptForObject(MenuScript("character/new/class_add.c").CStr(), creature, "class_add");
  }

  SelectCharacter(0, false, false, 0);
  SelectCharacter(0, true, false, 0);
  SelectClass(0, false, 0);

  cre.nameInput.SetResult(0);
  cre.nameInput.Clear();
  cre.nameInput.SetText(MenuText("playerName"));
  cre.nameInput.SetCaret(cre.nameInput.GetText().GetLength());
  // The default name is replaced by the first typed character.
  cre.nameInput.SetReplaceOnInput(true);

  StartMenuMultiplayerPage& mp = m.multiplayerPage;
  if (LobbyGetMode() == kLobbyModeJoin) {
    RVM_GuiButton::Check(&mp.joinButton, true);
    mp.hostButton.Show(0);
  } else if (LobbyGetMode() == kLobbyModeHost) {
    RVM_GuiButton::Check(&mp.hostButton, true);
    mp.joinButton.Show(0);
  }
  // The lobby names the game it asked to host.
  if (const wString lobbyName = LobbyGetPlayerName(); !lobbyName.IsEmpty()) mp.hostGui.SetName(lobbyName);
}

String KorvexGameCtrl::MenuScript(const char* name) const { return levelFolderPrefix + "scripts/" + name; }

void KorvexGameCtrl::ShowNewDifficultyCheck(PlayerSaveID_Creature* entry) {
  if (!entry) return;
  CreatureObj_KX* creature = entry->creature.Get();
  if (!creature || creature->levelProgress != -1) return;
  creature->levelProgress = 0;
  startMenu.selectionPage.messageBox.BuildLayout("newDifficultyUnlocked", QuestionGui::kOk);
  startMenu.selectionPage.messageBox.BringToFront();
}

// The selection page on the road of the mode, or the creation page when the road's list is
// empty (single player and multiplayer of the main page).
void KorvexGameCtrl::OpenCharacterRoad(bool multiplayer) {
  StartMenu& m = startMenu;
  StartMenuSelectionPage& sel = m.selectionPage;
  m.mainPage.page.Show(0);
  sel.startButton.Show(multiplayer ? 0 : 1);
  m.creationPage.startButton.Show(multiplayer ? 0 : 1);
  sel.multiplayerSelectButton.Show(multiplayer ? 1 : 0);
  m.creationPage.multiplayerSelectButton.Show(multiplayer ? 1 : 0);
  menuMultiplayerMode = multiplayer ? 1 : 0;
  const int index = multiplayer ? sel.selectedMultiplayer : sel.selectedSinglePlayer;
  PlayerSaveID_Creature* entry = SelectCharacter(index, multiplayer, false, 0);
  const auto& list = multiplayer ? multiplayerCharacters : singlePlayerCharacters;
  if (list.GetCount() == 0) {
    OpenCreationPage();
    return;
  }
  sel.leftArrow.Show(list.GetCount() > 1 ? 1 : 0);
  sel.rightArrow.Show(list.GetCount() > 1 ? 1 : 0);
  sel.page.Show(1);
  CallScriptForObject(MenuScript(multiplayer ? "character/multi/enter.c" : "character/single/enter.c").CStr(),
                      entry ? entry->creature.Get() : nullptr, "menu");
  ShowNewDifficultyCheck(entry);
}

void KorvexGameCtrl::OpenCreationPage() {
  StartMenuCreationPage& cre = startMenu.creationPage;
  cre.page.Show(1);
  if (g_Gui) g_Gui->ActivateField(&cre.nameInput, false);
  CreatureObj_KX* creature = nullptr;
  if (cre.selectedClass >= 0 && cre.selectedClass < cre.classes.GetCount())
    creature = cre.classes.GetAt(cre.selectedClass)->Get();
  CallScriptForObject(MenuScript("character/new/enter.c").CStr(), creature, "menu");
}

// Opens the multiplayer page with the host or the join window, as its radio buttons stand.
void KorvexGameCtrl::OpenMultiplayerPage(uint8_t origin) {
  StartMenuMultiplayerPage& mp = startMenu.multiplayerPage;
  mp.page.Show(1);
  mp.origin = origin;
  const bool host = mp.hostButton.IsChecked();
  mp.hostGui.Show(host ? 1 : 0);
  mp.joinGui.Show(host ? 0 : 1);
}

void KorvexGameCtrl::UpdateStartMenu() {
  StartMenu& m = startMenu;
  StartMenuMainPage& main = m.mainPage;
  StartMenuSelectionPage& sel = m.selectionPage;
  StartMenuCreationPage& cre = m.creationPage;
  StartMenuMultiplayerPage& mp = m.multiplayerPage;
  StateManager* manager = GetStateManager();
  // 1. Single player.
  if (Clicked(main.singlePlayerButton)) OpenCharacterRoad(false);
  // 2. Quit.
  if (Clicked(main.quitButton)) {
    if (manager) manager->SetState(StateManager::kStateQuit);
    return;
  }
  // 3. Credits.
  if (Clicked(main.creditsButton) && videosEnabled) {
    double position = 0.0;
    do {
      position = PlayVideo("sequences\\credits.wmv", true, position);
    } while (position >= 0.0);
  }
  // 4. The arrows of the selection page.
  const int direction = Clicked(sel.leftArrow) ? -1 : (Clicked(sel.rightArrow) ? 1 : 0);
  if (direction != 0) {
    const bool mpRoad = menuMultiplayerMode != 0;
    const int index = (mpRoad ? sel.selectedMultiplayer : sel.selectedSinglePlayer) + direction;
    ShowNewDifficultyCheck(SelectCharacter(index, mpRoad, true, direction));
  }
  // 5. Convert a single-player character into a multiplayer one.
  if (Clicked(sel.convertButton) && sel.convertButton.IsVisible()) {
    SaveCharacter(1);
    sel.convertButton.Show(0);
    ShowObjectMessage(3.0f, u"DB:charConverted");
  }
  // 6. and 7. Delete, with the question.
  if (Clicked(sel.deleteButton)) sel.deleteQuestion.BuildLayout("deleteCharacter", QuestionGui::kYesNo);
  if (sel.deleteQuestion.TakeAnswer() == 0) DeleteSelectedCharacter();
  // 8. Start with the selected character.
  if (Clicked(sel.startButton)) {
    StartWithCharacter();
    return;
  }
  // 9. The multiplayer page for the selected character.
  if (Clicked(sel.multiplayerSelectButton)) {
    sel.page.Show(0);
    const auto& list = menuMultiplayerMode ? multiplayerCharacters : singlePlayerCharacters;
    const int index = menuMultiplayerMode ? sel.selectedMultiplayer : sel.selectedSinglePlayer;
    const PlayerSaveID_Creature* entry = index >= 0 && index < list.GetCount() ? list.GetAt(index) : nullptr;
    if (LobbyGetMode() == kLobbyModeJoin) {
      mp.page.Show(1);
      mp.origin = 1;
      RVM_GuiButton::Check(&mp.startButton, true);
    } else {
      const CreatureObj_KX* creature = entry ? entry->creature.Get() : nullptr;
      mp.hostGui.SetLevels(creature ? creature->levelProgress : 1, creature ? creature->progressDifficulty : 1);
      OpenMultiplayerPage(1);
    }
    if (entry) chosenMultiplayerCharacter = *entry;
  }
  // 10. Previous of the selection page.
  if (Clicked(sel.previousButton)) {
    if (LobbyIsLaunched()) {
      if (manager) manager->SetState(StateManager::kStateQuit);
      return;
    }
    sel.page.Show(0);
    main.page.Show(1);
    CallScriptForObject(MenuScript("main/enter.c").CStr(), nullptr, "menu");
  }
  // 11. New character.
  if (Clicked(sel.newCharacterButton)) {
    sel.page.Show(0);
    OpenCreationPage();
  }
  // 12. Previous of the creation page.
  if (Clicked(cre.previousButton)) {
    cre.page.Show(0);
    const bool mpRoad = menuMultiplayerMode != 0;
    const auto& list = mpRoad ? multiplayerCharacters : singlePlayerCharacters;
    if (list.GetCount() == 0) {
      main.page.Show(1);
      CallScriptForObject(MenuScript("main/enter.c").CStr(), nullptr, "menu");
    } else {
      sel.page.Show(1);
      const int index = mpRoad ? sel.selectedMultiplayer : sel.selectedSinglePlayer;
      const PlayerSaveID_Creature* entry = index >= 0 && index < list.GetCount() ? list.GetAt(index) : nullptr;
      CallScriptForObject(MenuScript(mpRoad ? "character/multi/enter.c" : "character/single/enter.c").CStr(),
                          entry ? entry->creature.Get() : nullptr, "menu");
    }
  }
  // 13. The arrows of the creation page.
  const int classDirection = Clicked(cre.leftArrow) ? -1 : (Clicked(cre.rightArrow) ? 1 : 0);
  if (classDirection != 0) SelectClass(cre.selectedClass + classDirection, true, classDirection);
  // 14. Return in the name input presses the visible one of start and multiplayer select.
  if (cre.nameInput.GetResult() == 1) {
    cre.nameInput.SetResult(0);
    RVM_GuiButton::Check(cre.startButton.IsVisible() ? &cre.startButton : &cre.multiplayerSelectButton, true);
  }
  // 15. Start of the creation page: a new character with the typed name.
  if (Clicked(cre.startButton) && !cre.nameInput.GetText().IsEmpty()) {
    if (const char* problem = CheckNewCharacterName(cre.nameInput.GetText())) {
      sel.messageBox.BuildLayout(problem, QuestionGui::kOk);
      sel.messageBox.BringToFront();
    } else {
      CreateNewCharacter();
      return;
    }
  }
  // 16. Multiplayer select of the creation page: the multiplayer page for a new character.
  if (Clicked(cre.multiplayerSelectButton)) {
    cre.page.Show(0);
    mp.hostGui.SetLevels(1, 1);
    OpenMultiplayerPage(0);
  }
  // 17. Multiplayer of the main page.
  if (Clicked(main.multiPlayerButton)) {
    OpenBroadcastConnection();
    OpenCharacterRoad(true);
  }
  // 18. The name input keeps the keyboard while no other field takes it.
  if (cre.page.IsVisible() && g_Gui && !AnyMouseButtonDown() && !cre.nameInput.IsFocused())
    g_Gui->ActivateField(&cre.nameInput, false);
  // 19. Escape presses the previous button of the page shown.
  if (g_Keyboard && g_Keyboard->GetKeyHits(platform::DIK_ESCAPE) == 1) {
    if (sel.page.IsVisible()) RVM_GuiButton::Check(&sel.previousButton, true);
    else if (cre.page.IsVisible()) RVM_GuiButton::Check(&cre.previousButton, true);
    else if (mp.page.IsVisible()) RVM_GuiButton::Check(&mp.previousButton, true);
  }
  // 20. Hosting and joining.
  UpdateMultiplayerPage();
  // 21. Options.
  if (Clicked(main.optionsButton)) ToggleOptions();
}

// --- the character lists and the classes -------------------------------------------------------

void KorvexGameCtrl::BuildCharacterList(bool multiplayer) {
  DynaMemSort<PlayerSaveID, 4, 1> saved;
  ReadCharacterList(saved, multiplayer);
  auto& list = multiplayer ? multiplayerCharacters : singlePlayerCharacters;
  list.Clear();
  (multiplayer ? startMenu.selectionPage.selectedMultiplayer : startMenu.selectionPage.selectedSinglePlayer) = 0;
  const char* addScript = multiplayer ? "character/multi/character_add.c" : "character/single/character_add.c";
  for (int i = 0; i < saved.GetCount(); ++i) {
    PlayerSaveID_Creature entry;
    static_cast<PlayerSaveID&>(entry) = *saved.GetAt(i);
    CreatureObj_KX* creature = LoadMenuCharacter(entry, true);
    if (!creature) continue;
    entry.creature = creature;
    CallScriptForObject(MenuScript(addScript).CStr(), creature, "character_add");
    list.Add(entry);
  }
  SelectCharacter(0, false, false, 0);
  SelectCharacter(0, true, false, 0);
}

KorvexGameCtrl::PlayerSaveID_Creature* KorvexGameCtrl::SelectCharacter(int index, bool multiplayer, bool runScript,
                                                                       int direction) {
  auto& list = multiplayer ? multiplayerCharacters : singlePlayerCharacters;
  const int count = list.GetCount();
  if (count == 0) return nullptr;
  if (index >= count) index -= count;
  if (index < 0) index += count;
  // The menu steps by one; anything further off still selects a valid entry.
  if (index < 0 || index >= count) index = 0;
  StartMenuSelectionPage& sel = startMenu.selectionPage;
  (multiplayer ? sel.selectedMultiplayer : sel.selectedSinglePlayer) = index;
  PlayerSaveID_Creature* entry = list.GetAt(index);
  sel.nameLine.SetText(entry->name);
  currentCharacter = *entry;
  sel.convertButton.Show(menuMultiplayerMode == 0 && !IsInMultiplayerList(*entry) ? 1 : 0);

  int level = 1, difficulty = 0, chapter = 1;
  if (CreatureObj_KX* creature = entry->creature.Get()) {
    level = creature->GetLevel();
    difficulty = creature->progressDifficulty == 0 ? 0 : int(creature->progressDifficulty) - 1;
    if (difficulty > 2) difficulty = 2;
    SetMenuScriptParameter(creature->levelProgress);
    chapter = ScriptInteger(CallScriptForObject("scripts\\level_2_chapter.c", nullptr, "level_2_chapter"));
  }
  String classKey, difficultyKey;
  classKey.Format("class_short_%s", entry->className.CStr());
  difficultyKey.Format("difficulty%d", difficulty);
  sel.infoLine.SetText(FillMenuFormat(MenuText("playerInfo"),
                                      {MenuText(classKey.CStr()), Number(chapter), Number(level),
                                       MenuText(difficultyKey.CStr())}));
  if (runScript) {
    if (CreatureObj_KX* creature = entry->creature.Get()) {
      SetMenuScriptParameter(direction);
      CallScriptForObject(
          MenuScript(multiplayer ? "character/multi/character_select.c" : "character/single/character_select.c").CStr(),
          creature, "character_select");
    }
  }
  return entry;
}

void KorvexGameCtrl::SelectClass(int index, bool runScript, int direction) {
  StartMenuCreationPage& cre = startMenu.creationPage;
  const int count = cre.classes.GetCount();
  if (count == 0) return;
  if (index >= count) index -= count;
  if (index < 0) index += count;
  if (index < 0 || index >= count) index = 0;
  cre.selectedClass = index;
  CreatureObj_KX* creature = cre.classes.GetAt(index)->Get();
  const String name = creature ? creature->cfgID : String();
  String key, infoKey;
  key.Format("class_%s", name.CStr());
  infoKey.Format("class_info_%s", name.CStr());
  cre.classNameLine.SetText(MenuText(key.CStr()));
  cre.classInfo.SetInfoText(MenuText(infoKey.CStr()));
  if (runScript && creature) {
    SetMenuScriptParameter(direction);
    CallScriptForObject(MenuScript("character/new/class_select.c").CStr(), creature, "class_select");
  }
}

bool KorvexGameCtrl::IsInMultiplayerList(const PlayerSaveID& entry) {
  for (int i = 0; i < multiplayerCharacters.GetCount(); ++i)
    if (multiplayerCharacters.GetAt(i)->id == entry.id) return true;
  return false;
}

// --- starting, creating and deleting -----------------------------------------------------------

void KorvexGameCtrl::StartWithCharacter() {
  const bool multiplayer = menuMultiplayerMode != 0;
  auto& list = multiplayer ? multiplayerCharacters : singlePlayerCharacters;
  const int index = multiplayer ? startMenu.selectionPage.selectedMultiplayer : startMenu.selectionPage.selectedSinglePlayer;
  if (index < 0 || index >= list.GetCount()) return;
  const PlayerSaveID identity = *list.GetAt(index);
  SetCurrentCharacter(identity);
  if (StateManager* manager = GetStateManager()) manager->SetState(StateManager::kStateGame);
}

const char* KorvexGameCtrl::CheckNewCharacterName(const wString& name) {
  switch (CheckCharacterName(name)) {
    case CharacterNameCheck::kEmpty: return "nameEmpty";
    case CharacterNameCheck::kTooLong: return "nameTooLong";
    case CharacterNameCheck::kBadCharacter: return "nameBadCharacter";
    case CharacterNameCheck::kValid: break;
  }
  // ".." and names of dots alone read as folder references wherever the name is shown as a path.
  bool onlyDots = true;
  for (const char16_t* p = name.CStr(); *p; ++p)
    if (*p != u'.' && *p != u' ') onlyDots = false;
  if (onlyDots || name.Find(u"..") >= 0) return "nameBadCharacter";
  const bool multiplayer = menuMultiplayerMode != 0 || IsMultiplayer();
  const auto& list = multiplayer ? multiplayerCharacters : singlePlayerCharacters;
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetAt(i)->name.EqualsNoCase(name.CStr())) return "nameTaken";
  return nullptr;
}

void KorvexGameCtrl::CreateNewCharacter() {
  StartMenuCreationPage& cre = startMenu.creationPage;
  const wString name = cre.nameInput.GetText();
  if (name.IsEmpty()) return;
  PlayIntroVideo();
  const bool multiplayer = menuMultiplayerMode != 0 || IsMultiplayer();
  const auto& classes = GetMainCharacterProperties();
  if (cre.selectedClass < 0 || cre.selectedClass >= classes.GetCount()) return;
  const String className = classes.GetAt(cre.selectedClass)->name;
  const PlayerSaveID made = CreateCharacterEntry(name, className, multiplayer, 0);
  if (made.folder.IsEmpty()) {
    Warning("No folder for the new character");
    return;
  }
  SetCurrentCharacter(made);
  if (StateManager* manager = GetStateManager()) manager->SetState(StateManager::kStateGame);
}

void KorvexGameCtrl::DeleteSelectedCharacter() {
  const bool multiplayer = menuMultiplayerMode != 0;
  auto& list = multiplayer ? multiplayerCharacters : singlePlayerCharacters;
  StartMenuSelectionPage& sel = startMenu.selectionPage;
  int& selected = multiplayer ? sel.selectedMultiplayer : sel.selectedSinglePlayer;
  if (selected < 0 || selected >= list.GetCount()) return;
  const PlayerSaveID_Creature entry = *list.GetAt(selected);
  // The folder is made from the name and id by the folder rule, so it lies below the kind's
  // save folder; it is removed without following links.
  String folder = entry.folder;
  const char* base = multiplayer ? "saveMP\\" : "save\\";
  if (folder.GetLength() > int(std::strlen(base)) && StrNICmp(folder.CStr(), base, int(std::strlen(base))) == 0 &&
      folder.Find("..") < 0) {
    if (!DeleteDirectoryTree(folder.CStr())) Warning("Character folder not deleted: '%s'", folder.CStr());
  }
  if (CreatureObj_KX* creature = entry.creature.Get()) world.DelObj(creature->objectId, true);
  list.Delete(list.GetIdAt(selected));
  --selected;
  if (list.GetCount() == 0) {
    selected = 0;
    RVM_GuiButton::Check(&sel.previousButton, true);
  } else {
    SelectCharacter(selected, multiplayer, false, 0);
  }
}

#else

// The dedicated server shows no menu.
void KorvexGameCtrl::BuildStartMenu() {}
void KorvexGameCtrl::LayoutStartMenu() {}
void KorvexGameCtrl::PrepareStartMenu() {}
void KorvexGameCtrl::UpdateStartMenu() {}
void KorvexGameCtrl::CloseStartMenu() {}
void KorvexGameCtrl::CreateGameGuis() { GameCtrl::CreateGameGuis(); }
void KorvexGameCtrl::LayoutGuis() { GameCtrl::LayoutGuis(); }
void KorvexGameCtrl::BuildCharacterList(bool) {}
KorvexGameCtrl::PlayerSaveID_Creature* KorvexGameCtrl::SelectCharacter(int, bool, bool, int) { return nullptr; }
void KorvexGameCtrl::SelectClass(int, bool, int) {}
bool KorvexGameCtrl::IsInMultiplayerList(const PlayerSaveID&) { return false; }
void KorvexGameCtrl::StartWithCharacter() {}
void KorvexGameCtrl::CreateNewCharacter() {}
void KorvexGameCtrl::DeleteSelectedCharacter() {}
const char* KorvexGameCtrl::CheckNewCharacterName(const wString&) { return nullptr; }
void KorvexGameCtrl::SetMenuScriptParameter(int) {}

#endif
