#include "core/FileValidator.h"

#include <filesystem>
#include <system_error>

#include "core/FileSystem.h"
#include "platform/fs/PathResolver.h"

void CFileValidator::AddDirectory(const char* path, int32_t byFileName) {
  String entry(path);
  AppendSlash(entry);
  for (int i = 0; i < directories.GetCount(); ++i) {
    const DirData* existing = directories.GetAt(i);
    if (existing->byFileName == byFileName && existing->path.EqualsNoCase(entry)) return;
  }
  directories.Add(DirData{entry, byFileName});
}

void CFileValidator::SetBaseDirectory(const char* path) {
  baseDirectory = path;
  AppendSlash(baseDirectory);
}

void CFileValidator::AddExtension(const char* extension) {
  String entry(extension);
  for (int i = 0; i < extensions.GetCount(); ++i)
    if (extensions.GetAt(i)->EqualsNoCase(entry)) return;
  extensions.Add(entry);
}

void CFileValidator::SetDefaultExtension(const char* extension) { defaultExtension = extension; }

bool CFileValidator::TryExtensions(const String& candidate, String& path) const {
  // A try succeeds when the path has a status (a file or a folder; a link counts by its
  // target).
  auto exists = [&path](const String& tried) {
    std::error_code ec;
    if (!std::filesystem::exists(platform::ResolvePath(tried.CStr()), ec)) return false;
    path = tried;
    return true;
  };
  path.Free();
  if (!defaultExtension.IsEmpty() && exists(ChangeFileExtension(candidate, defaultExtension))) return true;
  if (exists(candidate)) return true;
  for (int i = 0; i < extensions.GetCount(); ++i)
    if (exists(ChangeFileExtension(candidate, *extensions.GetAt(i)))) return true;
  return false;
}

String CFileValidator::FindFile(const char* name) const {
  String found;
  if (!name || !*name) return found;
  String wanted(name);
  String fileName = ExtractFileName(name);
  bool hasDirectory = fileName.GetLength() < wanted.GetLength();
  if (IsAbsolutePath(name)) {
    if (TryExtensions(wanted, found)) return found;
    if (hasDirectory) {
      for (int i = 0; i < directories.GetCount(); ++i) {
        const DirData* directory = directories.GetAt(i);
        if (directory->byFileName && TryExtensions(directory->path + fileName, found)) return found;
      }
    }
  } else {
    if (TryExtensions(baseDirectory + wanted, found)) return found;
    for (int i = 0; i < directories.GetCount(); ++i) {
      const DirData* directory = directories.GetAt(i);
      if (TryExtensions(directory->path + wanted, found)) return found;
      if (hasDirectory && directory->byFileName && TryExtensions(directory->path + fileName, found)) return found;
    }
  }
  found.Free();
  return found;
}

void CFileValidator::Clear() {
  directories.Clear();
  extensions.Clear();
  baseDirectory.Free();
  defaultExtension.Free();
}
