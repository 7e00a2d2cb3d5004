#pragma once
// Finds an existing file for a resource name by trying a base directory, a list of search
// directories and a list of extensions. It never reports: a missing file is an empty path.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/String.h"

class CFileValidator {
 public:
  struct DirData {
    String path;         // ends in a backslash unless empty
    int32_t byFileName;  // also searched for the bare file name of a name with a folder part
  };

  // Appends path (a backslash added unless it ends in a slash) unless an entry with the
  // same path, compared without regard to case, and the same flag is listed.
  void AddDirectory(const char* path, int32_t byFileName);
  // The prefix of relative names; a backslash is added unless it ends in a slash.
  void SetBaseDirectory(const char* path);
  // A fallback extension without the dot, listed once (compared without regard to case).
  void AddExtension(const char* extension);
  // The preferred extension without the dot; empty for none.
  void SetDefaultExtension(const char* extension);

  // The path of an existing file for the name, or an empty String.
  String FindFile(const char* name) const;
  // Tries the candidate with the preferred extension, as it is, then with each fallback
  // extension; true with the first path that exists (file or folder).
  bool TryExtensions(const String& candidate, String& path) const;

  void Clear();

  int GetDirectoryCount() const { return directories.GetCount(); }
  const DirData* GetDirectory(int n) const { return directories.GetAt(n); }
  int GetExtensionCount() const { return extensions.GetCount(); }
  const String& GetBaseDirectory() const { return baseDirectory; }

 private:
  DynaMem<DirData, 8, 1> directories;
  DynaMem<String, 8, 1> extensions;
  String baseDirectory;
  String defaultExtension;
};
