// The characters of the controller: reading the list of characters below "save\" and
// "saveMP\", creating one and making one current.

#include <algorithm>
#include <vector>

#include "game/control/GameCtrl.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/PlayerSaveID.h"

// --- the controller's operations ----------------------------------------------------------------

void KorvexGameCtrl::ReadCharacterList(DynaMemSort<PlayerSaveID, 4, 1>& list, bool multiplayer) {
  const char* base = multiplayer ? "saveMP" : "save";
  DynaMem<wString, 8, 1> folders;
  ListFoldersContaining(folders, wString(u"player.sv"), base);
  std::vector<PlayerSaveID> found;
  for (int i = 0; i < folders.GetCount(); ++i) {
    const String path = String(base) + "\\" + String(folders.GetAt(i)->CStr()) + "\\player.sv";
    PlayerSaveID identity;
    if (ReadPlayerSv(path, multiplayer, identity) != PlayerSvStatus::kRead) continue;
    // The folder is made from the name and id again, never taken from the disk's name.
    SetPlayerSaveFolder(identity, multiplayer);
    found.push_back(identity);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const PlayerSaveID& a, const PlayerSaveID& b) { return a.fileTime < b.fileTime; });
  list.Clear();
  for (const PlayerSaveID& identity : found) list.Add(identity);
}

PlayerSaveID KorvexGameCtrl::CreateCharacterEntry(wString name, String className, bool multiplayer, int id) {
  PlayerSaveID entry = MakeCharacterEntry(name, className, multiplayer, id);
  // Without a free folder the current character stays: an empty profile folder would put its
  // saves into the base folder.
  if (!entry.folder.IsEmpty()) SetCurrentCharacter(entry);
  return entry;
}

void KorvexGameCtrl::SetCurrentCharacter(const PlayerSaveID& identity) {
  currentCharacterName = identity.name;
  SetProfileFolder(identity.folder);
  playerCharacterConfig = identity.className;
  static_cast<PlayerSaveID&>(currentCharacter) = identity;
  currentCharacter.creature = nullptr;
}

bool KorvexGameCtrl::IsMultiplayerCharacterMode() { return menuMultiplayerMode != 0 || IsMultiplayer(); }
