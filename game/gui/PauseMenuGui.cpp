/*
 * Runs the pause menu and the help window, which both turn button clicks into calls on the game
 * controller. The pause menu's Draw first decides which buttons fit the state of the game, then
 * runs Process and draws if the menu is still visible. ProcessClicks takes each button's clicks
 * and starts the matching action, with separate paths for single player and multiplayer. The help
 * window undoes the game's freeze when it is hidden, and its close button goes through the same
 * Show.
 */
#include "game/gui/PauseMenuGui.h"

#include "engine/gui/RVM_Gui.h"
#include "game/control/LobbyGlue.h"
#include "game/control/ProgramEntry.h"
#include "game/control/StateManager.h"
#include "game/gui/GuiResources.h"
#include "game/gui/MenuWindowText.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

// A menu button: 400 x 25, centred in the window at y, its caption from "pauseMenu".
void PlacePauseButton(RVM_GuiFontButton& button, RVM_GuiField& window, int y, const char* key) {
  button.SetSize(400, 25);
  button.SetPos((window.GetSize().x - 400) / 2, y);
  RVM_Font* font = NamedFont("Medium");
  button.SetFont(font, 0xFFB4B4B4u, 0xFFFFFFFFu, 0xFFFFFFFFu);
  button.SetCaptionAlign(2);
  button.SetCaption(GetGuiText("pauseMenu", key));
}

void ShowField(RVM_GuiField& field, bool shown) { field.Show(shown ? 1 : 0); }

}  // namespace

// --- the pause menu ----------------------------------------------------------------------------

PauseMenuGui::PauseMenuGui() {
  SetName("PauseMenuGui");
  SetWindowLevel(0);
  AddChild(&captionText);
  for (RVM_GuiField* button : std::initializer_list<RVM_GuiField*>{&resumeButton, &lastCheckpointButton,
                                                                     &restartLevelButton, &optionsButton,
                                                                     &mainMenuButton, &helpButton, &exitButton})
    AddChild(button);
  // The menu starts hidden; the call names the base class, so no override is involved during
  // construction.
  RVM_GuiField::Show(0);
}

void PauseMenuGui::BuildLayout() {
  PlaceWindowText(captionText, (GetSize().x - 500) / 2, 32, 500, 30, "Big", 2, 4, GetGuiText("pauseMenu", "caption"));
  PlacePauseButton(resumeButton, *this, 76, "resume");
  PlacePauseButton(lastCheckpointButton, *this, 136, "lastCheckpoint");
  PlacePauseButton(restartLevelButton, *this, 166, "restartLevel");
  PlacePauseButton(optionsButton, *this, 226, "options");
  PlacePauseButton(helpButton, *this, 256, "help");
  PlacePauseButton(mainMenuButton, *this, 316, "mainMenu");
  PlacePauseButton(exitButton, *this, 346, "exit");
}

// Closing by the window's close button has to lift the freeze as well, or the game would stand
// still without a menu.
void PauseMenuGui::OnClose() {
  if (g_KorvexGameCtrl) g_KorvexGameCtrl->ToggleFreeze();
}

// The visibility of the buttons is worked out anew on each frame, so it follows a hero's death or
// a finished join while the menu is open.
void PauseMenuGui::Draw() {
  KorvexGameCtrl* game = g_KorvexGameCtrl.Get();
  if (game) {
    // A game the matchmaking lobby launched has no start menu to go back to: the lobby is.
    ShowField(mainMenuButton, !LobbyCheckLaunch());
    // During a join the level and options buttons are hidden. Resume and close stay available
    // whatever the hero's state, and the exit button is not touched.
    if (game->IsJoiningNetworkGame(0)) {
      ShowField(resumeButton, true);
      ShowField(m_CloseButton, true);
      for (RVM_GuiField* b : std::initializer_list<RVM_GuiField*>{&restartLevelButton, &lastCheckpointButton,
                                                                   &optionsButton, &helpButton})
        ShowField(*b, false);
    } else {
      ShowField(optionsButton, true);
      ShowField(helpButton, true);
      const bool multiplayer = game->IsMultiplayer();
      CreatureObj* hero = game->GetMainCharacter();
      // In single player a dead or missing hero cannot resume, which leaves loading, restarting or
      // quitting; multiplayer and debug mode lift that limit.
      const bool canResume = multiplayer || (hero && !hero->IsDead()) || g_DebugMode != 0;
      ShowField(resumeButton, canResume);
      ShowField(m_CloseButton, canResume);
      // Has to be shown explicitly, because the joining branch may have hidden it on an earlier
      // frame.
      ShowField(lastCheckpointButton, true);
      ShowField(restartLevelButton, !multiplayer);
    }
  }
  Process();
  // Visibility is asked after Process, so a menu hidden by then is not drawn for one more frame.
  if (IsVisible()) RVM_GuiTexField::Draw();
}

void PauseMenuGui::ProcessClicks() {
  KorvexGameCtrl* game = g_KorvexGameCtrl.Get();
  if (!game) return;
  const bool multiplayer = game->IsMultiplayer();
  if (lastCheckpointButton.TakeClicks() != 0) {
    if (multiplayer) {
#if !BRASK_DEDICATED_SERVER
      game->SendNetworkData_LoadCheckpoint(0);
#endif
      game->EscapeAction();
    } else {
      const int type = game->SelectCharacterSave(false);
      // A negative result means there is no save to load; nothing happens then and the menu stays
      // open.
      if (type >= 0) {
        // The menu is left before loading starts, and type is already held in a local by then.
        game->EscapeAction();
        game->LoadGame(type, 0, 0);
      }
    }
  }
  if (restartLevelButton.TakeClicks() != 0) {
    if (multiplayer) {
#if !BRASK_DEDICATED_SERVER
      game->SendNetworkData_RestartLevel();
#endif
      game->EscapeAction();
    } else {
      game->EscapeAction();
      // A nonzero game time leads to a load of type 1; with zero the byte event is sent instead.
      if (game->GetCharacterGameTime(1, nullptr)) game->LoadGame(1, 0, 1);
      else game->SendByteEvent(0);
    }
  }
  // Unlike help below, options opens without EscapeAction being called first.
  if (optionsButton.TakeClicks() != 0) game->ToggleOptions();
  if (helpButton.TakeClicks() != 0) {
    game->EscapeAction();
    game->ToggleHelp();
  }
  // May be null, which both uses below test for.
  StateManager* manager = game->GetStateManager();
  if (mainMenuButton.TakeClicks() != 0) {
    // The menu goes with the pause, so that it does not stay over the start menu.
    game->TogglePause();
    if (manager) manager->SetState(StateManager::kStateMenu);
  }
  // TakeClicks stands first in the condition, so the click is used up even without a manager and
  // cannot fire later.
  if (exitButton.TakeClicks() != 0 && manager) manager->SetState(StateManager::kStateQuit);
  if (resumeButton.TakeClicks() != 0) game->EscapeAction();
}

// --- the help window ---------------------------------------------------------------------------

HelpGui::HelpGui() {
  SetName("HelpGui");
  SetWindowLevel(0);
  AddChild(&okButton);
  AddChild(&captionText);
  AddChild(&lines);
  // Calls the base version on purpose: the override below could toggle the game's freeze.
  RVM_GuiField::Show(0);
}

void HelpGui::BuildLayout() {
  GiveWindowTexture(*this, kHelpWindowPicture);
  okButton.SetPos(840, 29);
  // Without a GUI the close button gets no pictures, but the rest of the window is still laid out.
  if (RVM_Gui* gui = GetGui()) {
    okButton.SetNormalTexture(gui->GetDefaultTexture(RVM_Gui::kCloseNormal), true);
    okButton.SetPressedTexture(gui->GetDefaultTexture(RVM_Gui::kClosePressed));
    okButton.SetHoverTexture(gui->GetDefaultTexture(RVM_Gui::kCloseHover));
  }
  PlaceWindowText(captionText, (GetSize().x - 700) / 2, 30, 700, 30, "Big", 2, 4, GetGuiText("help", "caption"));
  lines.SetPos(59, 75);
  lines.SetSize(784, 499);
  lines.SetFont(NamedFont("Medium"));
  lines.SetScale(1.0f);
  lines.SetColour(0xFFFFFFFFu);
  lines.m_MarginLeft = lines.m_MarginTop = lines.m_MarginRight = lines.m_MarginBottom = 0;
  // Cleared first, so building the layout again does not add the help text a second time.
  lines.ClearText();
  lines.AddLine(GetGuiText("help", "text").CStr());
  lines.MarkForLayout();
}

void HelpGui::Show(int show) {
  // ToggleFreeze flips the state, so it may run just once per closing and only while the game is
  // paused. The test for visibility must precede the base call; a repeated Show(0) then finds the
  // window hidden and does not freeze the game again.
  if (!show && IsVisible() && g_KorvexGameCtrl && g_KorvexGameCtrl->pauseByte) g_KorvexGameCtrl->ToggleFreeze();
  RVM_GuiTexFieldEx::Show(show);
}

void HelpGui::Draw() {
  // Goes through the override above, so closing by the button also ends the freeze.
  if (okButton.TakeClicks() != 0) Show(0);
  Process();
  if (IsVisible()) RVM_GuiTexField::Draw();
}
