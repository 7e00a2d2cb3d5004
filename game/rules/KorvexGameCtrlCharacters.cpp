// The characters of the controller: reading the list of characters below "save\" and
// "saveMP\", creating one and making one current, loading a character's creature for the
// menu, saving the hero of a multiplayer character and converting a single-player character
// into a multiplayer one.

#include <algorithm>
#include <vector>

#include "core/Error.h"
#include "core/File.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/PlayerSaveID.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

// Writes the hero's character file at path, replacing an older file only once the new one is
// complete; false (and the old file kept) when it cannot be written.
bool WriteCharacterFile(KorvexGameCtrl& ctrl, const String& path, CreatureObj_KX* hero) {
  File file;
  if (!file.CreateReplacing(path, false)) return false;
  try {
    if (!ctrl.WriteCharacterSv(file, hero)) return false;
  } catch (const ErrorMsg&) {
    return false;  // the unfinished temporary file is dropped with the File
  }
  return file.Close();
}

}  // namespace

// --- the controller's operations ----------------------------------------------------------------

void KorvexGameCtrl::ReadCharacterList(DynaMemSort<PlayerSaveID, 4, 1>& list, bool multiplayer) {
  const char* base = multiplayer ? "saveMP" : "save";
  DynaMem<wString, 8, 1> folders;
  ListFoldersContaining(folders, wString(u"player.sv"), base);
  std::vector<PlayerSaveID> found;
  for (int i = 0; i < folders.GetCount(); ++i) {
    const String path = String(base) + "\\" + String(folders.GetAt(i)->CStr()) + "\\player.sv";
    PlayerSaveID identity;
    // A file that cannot be read is reported by the reader; one that the list cannot take is
    // named here, so that no character leaves the list without a word.
    const PlayerSvStatus status = ReadPlayerSv(path, multiplayer, identity);
    ErrorClassSimple reporter;
    if (status == PlayerSvStatus::kNewer) reporter.Warning("Corrupt file: %s (a version newer than the game's)", path.CStr());
    if (status == PlayerSvStatus::kOtherKind)
      reporter.Warning("Corrupt file: %s (a %s character below '%s')", path.CStr(), multiplayer ? "single-player" : "multiplayer",
              base);
    if (status != PlayerSvStatus::kRead) continue;
    // The folder is made from the name and id again, never taken from the disk's name; a file
    // whose name and id make another folder's name has been changed or moved, and is named.
    SetPlayerSaveFolder(identity, multiplayer);
    const String folder = String(base) + "\\" + String(folders.GetAt(i)->CStr()) + "\\";
    if (!identity.folder.EqualsNoCase(folder.CStr()))
      reporter.Warning("Corrupt file: %s (its name and id belong to the folder '%s')", path.CStr(), identity.folder.CStr());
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

CreatureObj_KX* KorvexGameCtrl::LoadMenuCharacter(const PlayerSaveID& identity, bool profile) {
  SetCurrentCharacter(identity);
  const int type = SelectCharacterSave(profile);
  const bool saved = type > 0 || type == -3 || type == -1;
  // The class name comes from player.sv: an unknown one leaves the character without a
  // creature instead of ending the program.
  if (FindWorldObjectIndex(identity.className.CStr()) < 0) {
    Warning("Corrupt file: %splayer.sv (the class name: World object '%s' not found)", identity.folder.CStr(),
            identity.className.CStr());
    return nullptr;
  }
  const float origin[2] = {0.0f, 0.0f};
  // A creature that is about to read its save must not run its "OnInit" script first.
  if (saved) world.BeginSilentCreation();
  WorldElemGridBase* made = nullptr;
  try {
    made = GetWorldObjectDef(identity.className.CStr(), nullptr, true, true, true, true, 0.0f, origin, 0.0f, nullptr,
                             rememberedInputIndex);
  } catch (...) {
    if (saved) world.EndSilentCreation();
    throw;
  }
  if (saved) world.EndSilentCreation();
  auto* creature = dynamic_cast<CreatureObj_KX*>(made);
  if (!creature) {
    Warning("Corrupt file: %splayer.sv (the class name: World object '%s' is no character)", identity.folder.CStr(),
            identity.className.CStr());
    if (made && made->world == &world) world.DelObj(made->objectId, true);
    return nullptr;
  }
  if (saved) {
    const String path = GetSaveGameDir(type) + "character.sv";
    File file;
    bool read = true;
    bool corrupt = false;
    // The reader warns about a corrupt file itself ("Corrupt file: ..."), the open about one
    // that cannot be decoded.
    if (OpenSaveFile(file, path, &corrupt)) read = ReadCharacterSv(file, creature);
    else read = !corrupt;
    file.Close();
    if (!read) {
      world.DelObj(creature->objectId, true);
      return nullptr;
    }
  }
  creature->ClearAction();
  creature->SetAniCycle(0, 0, false, false);
  return creature;
}

void KorvexGameCtrl::SaveCharacter(int convert) {
  if (IsDedicatedServer() && convert) return;
  if (IsMultiplayerCharacterMode()) {
    auto* hero = dynamic_cast<CreatureObj_KX*>(GetMainCharacter());
    // Without a character folder the hero would be written into the base folder.
    if (!hero || profileFolder.IsEmpty()) return;
    const String path = profileFolder + "character.sv";
    if (WriteCharacterFile(*this, path, hero)) {
      WriteLog("%s saved", path.CStr());
    } else {
      Warning("Character not saved: '%s'", path.CStr());
    }
    return;
  }
  if (!convert) return;

  // The menu's selected single-player character converts with the newer of its numbered
  // saves; without one the running hero converts as it is.
  CreatureObj_KX* creature = currentCharacter.creature.Get();
  const bool fromMenu = creature != nullptr;
  String source;
  if (fromMenu) {
    const PlayerSaveID identity = currentCharacter;
    SetCurrentCharacter(identity);
    const int type = SelectCharacterSave(false);
    if (type > 0) source = GetSaveGameDir(type) + "character.sv";
  } else {
    creature = dynamic_cast<CreatureObj_KX*>(GetMainCharacter());
  }
  if (!creature) return;

  // A creature without a name of its own keeps the character's.
  const wString name = creature->name.IsEmpty() ? currentCharacter.name : creature->name;
  const PlayerSaveID made = CreateCharacterEntry(name, creature->cfgID, true, currentCharacter.id);
  if (made.folder.IsEmpty()) return;
  const String target = made.folder + "character.sv";

  if (!fromMenu) {
    if (WriteCharacterFile(*this, target, creature)) {
      WriteLog("%s saved for multiplayer conversion", target.CStr());
    } else {
      Warning("Character not saved: '%s'", target.CStr());
    }
    return;
  }
  if (!source.IsEmpty() && !CopyFileKeepingTime(source.CStr(), target.CStr()))
    Warning("Character not copied: '%s' to '%s'", source.CStr(), target.CStr());
  PlayerSaveID_Creature record;
  static_cast<PlayerSaveID&>(record) = made;
  CreatureObj_KX* added = LoadMenuCharacter(made, true);
  if (!added) return;
  CallScriptForObject((levelFolderPrefix + "scripts/" + kCharacterAddScript).CStr(), added, "character_add");
  record.creature = added;
  multiplayerCharacters.Add(record);
}
