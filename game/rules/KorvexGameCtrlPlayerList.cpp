// The multiplayer player list of the game's controller: its place in the GUI root and the
// entries of each frame.
#include <algorithm>

#include "engine/gui/RVM_Gui.h"
#include "game/control/StateManager.h"
#include "game/rules/KorvexGameCtrl.h"

void KorvexGameCtrl::CreateNetworkPlayerList() {
  if (!g_Gui) return;
  NetworkPlayerGui& list = *networkPlayerGui;
  // A window level that is already set is kept; only the unset value -1 becomes 1.
  if (list.GetWindowLevel() == -1) list.SetWindowLevel(1);
  g_Gui->AddWindow(&list);
  list.BuildLayout();
  list.SetPos(0, 36);
}

// Fills the entries from the front without gaps: i walks the players, next the entries. With
// players A, the own hero and B, A takes entry 0, B takes entry 1, and the rest are hidden.
void KorvexGameCtrl::UpdateNetworkPlayerBars() {
  NetworkPlayerGui& list = *networkPlayerGui;
  StateManager* manager = GetStateManager();
  if (!manager || manager->GetState() != StateManager::kStateGame) {
    list.Show(0);
    return;
  }
  list.Show(1);
  // The bars turn half transparent while the chat window is expanded.
  const float opacity = chatGui.IsVisible() && chatGui.IsExpanded() ? 0.5f : 1.0f;
  for (NetworkPlayerGuiEntry& entry : list.entries) entry.opacity = opacity;
  int next = 0;
#if !BRASK_DEDICATED_SERVER
  if (IsMultiplayer()) {
    const CreatureObj* hero = GetMainCharacter();
    const int count = std::min(int(playerInfos.size()), NetworkPlayerGui::kEntryCount);
    for (int i = 0; i < count; ++i) {
      CreatureObj* creature = playerInfos[size_t(i)].creature.Get();
      NetworkPlayerGuiEntry& entry = list.entries[next];
      if (!creature || creature == hero) {
        entry.Show(0);
        continue;
      }
      entry.Show(1);
      // Health arrives as a share of 65535: 65535 gives 1.0, and 13107 gives 0.2.
      entry.SetPlayer(creature, float(playerInfos[size_t(i)].health) / 65535.0f, frameTime);
      ++next;
    }
  }
#endif
  // Outside multiplayer next is still 0, so this hides every entry.
  for (int i = next; i < NetworkPlayerGui::kEntryCount; ++i) list.entries[i].Show(0);
}
