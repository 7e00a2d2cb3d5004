// The savegame folders below the player's profile folder, the level states they hold, and
// the folder names made from player names.

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/File.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/SystemInfo.h"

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

// --- saves written whole ------------------------------------------------------------------

namespace {

// Beside a savegame folder: the folder a save is written into, and the place the old folder
// steps aside to where the file system cannot swap two names.
const char kStagedSuffix[] = ".new";
const char kAsideSuffix[] = ".old";
// What File::CreateReplacing writes before it renames.
const char kTemporarySuffix[] = ".tmp";
// In the staging folder of the profile folder's own save: the names of the files of the new
// save, one a line, written once the save is complete. Its presence commits the save.
const char kCommitMarker[] = "commit.lst";

String WithoutSlash(String folder) {
  while (folder.GetLength() > 0 && (folder.CStr()[folder.GetLength() - 1] == '\\' ||
                                    folder.CStr()[folder.GetLength() - 1] == '/'))
    folder.SetLength(folder.GetLength() - 1);
  return folder;
}

bool EndsWithNoCase(const String& text, const char* suffix) {
  const int n = int(std::strlen(suffix));
  return text.GetLength() >= n && StrNICmp(text.CStr() + text.GetLength() - n, suffix, n) == 0;
}

bool IsLevelStateName(const String& name) { return EndsWithNoCase(name, ".ld"); }

// The files a save writes itself: the state of the whole game and the hero.
bool IsSaveFileName(const String& name) { return name.EqualsNoCase("game.sv") || name.EqualsNoCase("character.sv"); }

// A name of a file of the profile folder's own save, as the commit marker may list it: a plain
// file name, never a path.
bool IsProfileSaveName(const String& name) {
  if (name.IsEmpty() || std::strpbrk(name.CStr(), "\\/:") || name.CStr()[0] == '.') return false;
  return IsSaveFileName(name) || IsLevelStateName(name);
}

}  // namespace

String GameCtrl::BeginStagedSave(int type, bool writesLevel) {
  const String folder = GetSaveGameDir(type);
  const String staged = WithoutSlash(folder) + kStagedSuffix;
  if (!profileFolder.IsEmpty()) CreateFolders(profileFolder.CStr());
  // A staging folder left by a save that was cut off is no part of any save.
  DeleteDirectoryTree(staged.CStr());
  if (!CreateFolder(staged.CStr())) {
    Warning("Can not create directory '%s'", staged.CStr());
    return String();
  }
  const String into = staged + "\\";
  const bool working = type == -1 || type == -2;
  const String stateName = writesLevel ? ExtractFileName(GetLevelStatePath(folder).CStr()) : String();
  const auto take = [&](const String& from, const String& name) {
    if (platform::LinkOrCopyFile((from + name).CStr(), (into + name).CStr())) return true;
    Warning("Can not sync savegame dir of type %i: '%s' not copied", type, (from + name).CStr());
    return false;
  };
  // The folder's files that the save keeps: a folder other than "current" takes exactly the
  // level states of "current". The profile folder's save is its save files alone: the folder's
  // other files (player.sv) and folders stay where they are.
  for (const String& name : type == -3 ? std::vector<String>() : ListFiles(folder.CStr())) {
    if (IsSaveFileName(name) || EndsWithNoCase(name, kTemporarySuffix)) continue;
    if (IsLevelStateName(name) && (!working || name.EqualsNoCase(stateName.CStr()))) continue;
    if (!take(folder, name)) return AbandonStagedSave(type), String();
  }
  if (!working) {
    const String current = GetSaveGameDir(-1);
    for (const String& name : ListFiles(current.CStr())) {
      if (!IsLevelStateName(name) || name.EqualsNoCase(stateName.CStr())) continue;
      if (!take(current, name)) return AbandonStagedSave(type), String();
    }
  }
  return into;
}

bool GameCtrl::TakeLevelStates(int type) {
  // The working folder is built whole beside itself, its own files but the level states linked
  // in and the save's level states added, and then takes the folder's place in one step: a load
  // cut off at any moment leaves "current" wholly the old one or wholly the new one.
  const String current = GetSaveGameDir(-1), from = GetSaveGameDir(type);
  const String staged = WithoutSlash(current) + kStagedSuffix;
  DeleteDirectoryTree(staged.CStr());
  if (!CreateFolder(staged.CStr())) {
    Warning("Can not create directory '%s'", staged.CStr());
    return false;
  }
  const String into = staged + "\\";
  const auto take = [&](const String& folder, const String& name) {
    if (platform::LinkOrCopyFile((folder + name).CStr(), (into + name).CStr())) return true;
    Warning("Can not copy '%s' into '%s'", (folder + name).CStr(), staged.CStr());
    return false;
  };
  for (const String& name : ListFiles(current.CStr())) {
    if (IsLevelStateName(name) || EndsWithNoCase(name, kTemporarySuffix)) continue;
    if (!take(current, name)) return AbandonStagedSave(-1), false;
  }
  for (const String& name : ListFiles(from.CStr())) {
    if (!IsLevelStateName(name)) continue;
    if (!take(from, name)) return AbandonStagedSave(-1), false;
  }
  return CommitStagedSave(-1);
}

bool GameCtrl::OpenSaveFile(File& file, const String& path, bool* corrupt) {
  if (corrupt) *corrupt = false;
  if (!platform::PathExists(path.CStr())) return false;
  const auto refuse = [&](const char* reason) {
    Warning("Corrupt file: %s (%s)", path.CStr(), reason);
    if (corrupt) *corrupt = true;
    return false;
  };
  if (IsFolder(path.CStr())) return refuse("a folder stands in its place");
  try {
    // The file's own error is logged as it is raised; the save is refused with its reason.
    if (!file.Open(path, true, File::kDiskInMemory, false)) return refuse("it cannot be opened");
  } catch (const ErrorMsg& error) {
    file.Close();
    const char* reason = std::strstr(error.message, ": ");
    return refuse(reason ? reason + 2 : error.message);
  }
  return true;
}

bool GameCtrl::CommitStagedSave(int type) {
  if (type == -3) return CommitProfileSave();
  const String folder = WithoutSlash(GetSaveGameDir(type));
  const String staged = folder + kStagedSuffix, aside = folder + kAsideSuffix;
  int result = platform::SyncFolder(staged.CStr());
  if (result == 0) result = ReplaceFolder(staged.CStr(), folder.CStr(), aside.CStr());
  if (result != 0) {
    Warning("Savegame folder not replaced: '%s' - %s", folder.CStr(), platform::ErrorText(result).c_str());
    AbandonStagedSave(type);
    return false;
  }
  return true;
}

void GameCtrl::AbandonStagedSave(int type) {
  const String staged = WithoutSlash(GetSaveGameDir(type)) + kStagedSuffix;
  DeleteDirectoryTree(staged.CStr());
}

// The profile folder holds the character's other folders and player.sv beside its own save, so
// it cannot be swapped as a folder: the save is staged beside it, committed by a marker that
// lists its files, and then moved in file by file. A committed save cut off while it moved in
// is completed by the next start or load; one without its marker is dropped.
bool GameCtrl::CommitProfileSave() {
  const String staged = WithoutSlash(profileFolder) + kStagedSuffix;
  String names;
  for (const String& name : ListFiles(staged.CStr())) {
    if (!IsProfileSaveName(name)) continue;
    names += name;
    names += "\n";
  }
  int result = platform::SyncFolder(staged.CStr());
  if (result == 0) {
    File marker;
    const String path = staged + "\\" + kCommitMarker;
    bool written = false;
    try {
      written = marker.CreateReplacing(path, true) && marker.Write(names.CStr(), names.GetLength()) && marker.Close();
    } catch (const ErrorMsg&) {
      written = false;
    }
    result = written ? platform::SyncFolder(staged.CStr()) : EIO;
  }
  if (result != 0) {
    Warning("Savegame folder not replaced: '%s' - %s", profileFolder.CStr(), platform::ErrorText(result).c_str());
    AbandonStagedSave(-3);
    return false;
  }
  // Committed: a failure from here on leaves the new save for the next start or load to finish.
  CompleteProfileSave(profileFolder);
  return true;
}

bool GameCtrl::CompleteProfileSave(const String& profile) {
  if (profile.IsEmpty()) return true;
  ErrorClassSimple reporter;
  String base = profile;
  AppendSlash(base);
  const String staged = WithoutSlash(profile) + kStagedSuffix;
  if (!IsFolder(staged.CStr())) return true;
  const String markerPath = staged + "\\" + kCommitMarker;
  String list;
  if (!platform::PathExists(markerPath.CStr()) || !LoadFileToString(list, markerPath.CStr())) {
    // Never committed: the profile folder still holds its previous save whole.
    DeleteDirectoryTree(staged.CStr());
    return true;
  }
  std::vector<String> names;
  for (const char* line = list.CStr(); line && *line;) {
    const char* end = std::strchr(line, '\n');
    const size_t length = end ? size_t(end - line) : std::strlen(line);
    const String name(std::string(line, length).c_str());
    if (!IsProfileSaveName(name)) {
      reporter.Warning("Corrupt file: %s (the entry '%s' is no file of a save)", markerPath.CStr(), name.CStr());
      DeleteDirectoryTree(staged.CStr());
      return true;
    }
    names.push_back(name);
    line = end ? end + 1 : nullptr;
  }
  const auto listed = [&](const String& name) {
    for (const String& n : names)
      if (n.EqualsNoCase(name.CStr())) return true;
    return false;
  };
  // The files of the previous save that the new one lacks go, the new ones take their names.
  for (const String& name : ListFiles(base.CStr()))
    if ((IsSaveFileName(name) || IsLevelStateName(name)) && !listed(name)) platform::RemoveFile((base + name).CStr());
  for (const String& name : names) {
    const String from = staged + "\\" + name, to = base + name;
    if (!platform::PathExists(from.CStr())) {
      if (platform::PathExists(to.CStr())) continue;  // moved in before the save was cut off
      reporter.Warning("Savegame folder not completed: '%s' - '%s' is missing", profile.CStr(), from.CStr());
      return false;
    }
    if (!platform::ReplaceFile(from.CStr(), to.CStr())) {
      const int errorNumber = errno;
      reporter.Warning("Savegame folder not completed: '%s' - '%s' not moved in (%s)", profile.CStr(), name.CStr(),
              platform::ErrorText(errorNumber).c_str());
      return false;
    }
  }
  const int result = platform::SyncFolder(base.CStr());
  if (result != 0) {
    reporter.Warning("Savegame folder not completed: '%s' - %s", profile.CStr(), platform::ErrorText(result).c_str());
    return false;
  }
  DeleteDirectoryTree(staged.CStr());
  return true;
}

bool GameCtrl::ClearInterruptedSaves(const String& profile) {
  // Never the base folder itself: only a character's folder holds saves.
  if (profile.IsEmpty()) return true;
  const bool whole = CompleteProfileSave(profile);
  String base = profile;
  AppendSlash(base);
  for (const String& name : ListSubFolders(base.CStr())) {
    const String path = base + name;
    if (EndsWithNoCase(name, kStagedSuffix)) {
      DeleteDirectoryTree(path.CStr());
    } else if (EndsWithNoCase(name, kAsideSuffix)) {
      String original = path;
      original.SetLength(path.GetLength() - int(std::strlen(kAsideSuffix)));
      // Put aside and never replaced: the folder goes back to its place.
      if (IsFolder(original.CStr()) || !platform::ReplaceFile(path.CStr(), original.CStr()))
        DeleteDirectoryTree(path.CStr());
    } else {
      DeleteFilesByPattern((path + "\\*" + kTemporarySuffix).CStr());
    }
  }
  DeleteFilesByPattern((base + "*" + kTemporarySuffix).CStr());
  return whole;
}

void GameCtrl::ClearAllInterruptedSaves() {
  // A staged profile save beside a character's folder is its character's to complete.
  for (const char* root : {"save", "saveMP"})
    for (const String& name : ListSubFolders(root))
      if (!EndsWithNoCase(name, kStagedSuffix)) ClearInterruptedSaves(String(root) + "\\" + name);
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
