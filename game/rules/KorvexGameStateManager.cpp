/*
 * Connects the engine's state events to the controller in g_KorvexGameCtrl. Each handler reads
 * that pointer again and tests it, so events may arrive before a controller exists. Entering and
 * leaving go by the id passed in, while updating and drawing go by the manager's current state.
 */
#include "game/rules/KorvexGameStateManager.h"

#include "game/rules/KorvexGameCtrl.h"

SmartPtr<KorvexGameStateManager> g_KorvexGameStateManager;

StateManager* CreateKorvexGameStateManager() { return new KorvexGameStateManager(); }

KorvexGameStateManager::KorvexGameStateManager() { g_KorvexGameStateManager = this; }
KorvexGameStateManager::~KorvexGameStateManager() = default;

// Only a multiplayer game adds the skipped seconds to its game time; in single player they are
// dropped here.
void KorvexGameStateManager::OnSkippedTime(double seconds) {
  if (KorvexGameCtrl* ctrl = g_KorvexGameCtrl; ctrl && ctrl->IsMultiplayer()) ctrl->AddGameTime(float(seconds));
}

// The music, ambient and speech channels pause while the window has lost the focus and go on
// when it comes back; the world's own sounds stop.
void KorvexGameStateManager::OnActivate() {
  if (KorvexGameCtrl* ctrl = g_KorvexGameCtrl) ctrl->ResumeAllSounds();
}

void KorvexGameStateManager::OnDeactivate() {
  if (KorvexGameCtrl* ctrl = g_KorvexGameCtrl) {
    ctrl->PauseAllSounds();
    ctrl->GetWorld().StopAllSounds();
  }
}

void KorvexGameStateManager::EnterState(int id) {
  KorvexGameCtrl* ctrl = g_KorvexGameCtrl;
  if (!ctrl) return;
  if (id == kStateGame) ctrl->EnterGameState();
  if (id == kStateMenu) ctrl->EnterMenuState();
}

void KorvexGameStateManager::LeaveState(int id) {
  KorvexGameCtrl* ctrl = g_KorvexGameCtrl;
  if (!ctrl) return;
  if (id == kStateGame) ctrl->LeaveGameState();
  if (id == kStateMenu) {
    ctrl->CloseStartMenu();
    ctrl->DeleteInputCtrls();
  }
}

void KorvexGameStateManager::Update(double step) {
  KorvexGameCtrl* ctrl = g_KorvexGameCtrl;
  if (!ctrl) return;
  // The state is read again for the second test, so if the game's update switches to the menu, the
  // menu is also updated in this same step.
  if (state == kStateGame) ctrl->UpdateGameState(step);
  if (state == kStateMenu) ctrl->UpdateMenuState(step);
}

void KorvexGameStateManager::Render() {
  KorvexGameCtrl* ctrl = g_KorvexGameCtrl;
  if (!ctrl) return;
  if (state == kStateGame) ctrl->RenderGameState();
  if (state == kStateMenu) ctrl->RenderMenuState();
}
