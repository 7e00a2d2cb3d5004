// The savegame folders below the player's profile folder, the level states they hold, and
// the folder names made from player names.

#include "core/FileSystem.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "platform/fs/PathResolver.h"

String GameCtrl::GetSaveGameDir(int type) {
  if (type < -3 || type > 99) Error("Invalid savegame type: %i", type);
  String folder = profileFolder;
  if (type == -2 || type == -1) {
    folder += "current\\";
  } else if (type == 0) {
    folder += "quick\\";
  } else if (type >= 1 && type <= 99) {
    String name;
    name.Format("save%2i\\", type);
    folder += name;
  }
  return folder;
}

// Folders are made relative to the folder current at start, which is the base folder: the
// process never changes its current folder.
void GameCtrl::CreateSaveGameDir(int type) {
  const String folder = GetSaveGameDir(type);
  if (!folder.IsEmpty() && !IsFolder(folder.CStr())) {
    CreateFolder("save");
    CreateFolder(profileFolder.CStr());
    if (!CreateFolder(folder.CStr())) Error("Can not create directory '%s'", folder.CStr());
  }
  if (type == -1) return;
  const String current = folder + "..\\current";
  CreateFolder(current.CStr());
  // A save of every type but 1 writes the current level's state into the folder next, which
  // replaces the folder's old one only when complete: the mirror leaves that file alone, so a
  // save cut off before then still holds the previous save's state of the level.
  String keep;
  if (type != 1 && !currentLevelName.IsEmpty()) keep = ExtractFileName(GetLevelStatePath(folder).CStr());
  if (SyncSaveDirectory(folder.CStr(), keep.IsEmpty() ? nullptr : keep.CStr()) != 0)
    Warning("Can not sync savegame dir of type %i", type);
}

void GameCtrl::DeleteLevelStates(int type) {
  if (testChar == 1) return;
  const String pattern = GetSaveGameDir(type) + "*.ld";
  DeleteFilesByPattern(pattern.CStr());
}

void GameCtrl::ClearCurrentSaveDir() {
  if (testChar == 1) return;
  String folder = GetSaveGameDir(-1);
  if (folder.GetLength() > 0) folder.SetLength(folder.GetLength() - 1);
  DeleteDirectoryTree(folder.CStr());
}

void GameCtrl::ResetLevel(int mode) {
  if (testChar == 1) return;
  WriteLog("Reset level");
  const String file = GetSaveGameDir(-1) + ExtractFileName(currentLevelName.CStr()) + ".ld";
  DeleteFilesByPattern(file.CStr());
  LoadGame(-1, mode, 1);
}

String EncodeFolderNameChar(char16_t c) {
  auto letter = [](int v) { return char(v < 26 ? 'a' + v : '0' + (v - 26)); };
  const char pair[3] = {letter(c & 31), letter((c >> 5) & 31), 0};
  return String(pair);
}

String EncodeFolderName(wString name) {
  String out;
  for (const char16_t* p = name.CStr(); p && *p; ++p) {
    const char16_t c = *p;
    const bool kept = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                      c == u' ' || c == u'_' || c == u'-';
    if (kept) {
      const char plain[2] = {char(c), 0};
      out += plain;
    } else {
      out += EncodeFolderNameChar(c);
    }
  }
  return out;
}

void ListFoldersContaining(DynaMem<wString, 8, 1>& list, const wString& fileName, const char* folder) {
  String prefix = folder ? folder : "";
  if (!prefix.IsEmpty()) AppendSlash(prefix);
  const String file(fileName.CStr());
  for (const String& name : ListSubFolders(prefix.CStr())) {
    const String path = prefix + name + "\\" + file;
    if (platform::PathExists(path.CStr())) list.Add(wString(name.CStr()));
  }
}
