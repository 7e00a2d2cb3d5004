#include "core/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/File.h"
#include "core/Utf8.h"
#include "platform/fs/PathResolver.h"

namespace fs = std::filesystem;

namespace {

bool IsSlash(char c) { return c == '\\' || c == '/'; }

// Position of the last slash, -1 when there is none.
int LastSlash(const char* path) {
  int last = -1;
  for (int i = 0; path[i]; ++i)
    if (IsSlash(path[i])) last = i;
  return last;
}

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Matches a file name against a pattern of '*' (any run of characters) and '?' (one
// character) without regard to ASCII letter case, as the Windows file search does; "*.*"
// also matches names without a dot.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*") pattern = "*";
  size_t n = 0, p = 0;
  size_t starPattern = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      ++n;
      while (n < name.size() && IsUtf8Continuation(name[n])) ++n;
    } else if (p < pattern.size() && FoldCase(pattern[p]) == FoldCase(name[n])) {
      ++p;
      ++n;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

struct DirEntry {
  std::string name;
  fs::file_type type;  // of the entry itself: a symbolic link is not followed
};

// Lists a folder's entries sorted by name; false when the folder cannot be read.
bool ListFolder(const std::string& folder, std::vector<DirEntry>& entries) {
  entries.clear();
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? "." : folder, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    fs::file_status status = it->symlink_status(ec);
    if (ec) return false;
    entries.push_back({it->path().filename().string(), status.type()});
  }
  if (ec) return false;
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folder as a path of this file system; the empty folder is the current one.
std::string ResolveFolder(const std::string& folder) {
  std::string resolved = platform::ResolvePath(folder);
  return resolved.empty() ? "." : resolved;
}

// Clears the read-only state of a regular file (no write permission for its owner) before
// it is deleted.
void MakeWritable(const std::string& path) {
  std::error_code ec;
  fs::file_status status = fs::symlink_status(path, ec);
  if (ec || status.type() != fs::file_type::regular) return;
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
}

bool RemoveEntry(const std::string& path) {
  std::error_code ec;
  return fs::remove(path, ec) && !ec;
}

bool DeleteTree(const std::string& folder) {
  std::vector<DirEntry> entries;
  if (!ListFolder(folder, entries)) return false;
  for (const DirEntry& entry : entries) {
    std::string path = Join(folder, entry.name);
    if (entry.type == fs::file_type::directory) {
      if (!DeleteTree(path)) return false;
    } else {
      MakeWritable(path);
      if (!RemoveEntry(path)) return false;
    }
  }
  return RemoveEntry(folder);
}

bool IsMirrored(const DirEntry& entry, std::string_view pattern) {
  return entry.type == fs::file_type::regular && !entry.name.empty() && entry.name[0] != '.' &&
         MatchesPattern(entry.name, pattern);
}

bool CanRead(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool SameModificationTime(const std::string& a, const std::string& b) {
  if (!CanRead(a) || !CanRead(b)) return false;
  std::error_code ecA, ecB;
  fs::file_time_type timeA = fs::last_write_time(a, ecA);
  fs::file_time_type timeB = fs::last_write_time(b, ecB);
  return !ecA && !ecB && timeA == timeB;
}

// Copies source over destination with the source's modification time. The copy is written
// beside the destination and renamed over it, so a link in the destination's place is
// replaced rather than written through, and a failed copy leaves the old file intact.
bool CopyKeepingTime(const std::string& source, const std::string& destinationFolder, const std::string& destination) {
  static std::atomic<unsigned> counter{0};
  std::string temporary = Join(destinationFolder, ".~mirror" + std::to_string(counter++) + ".tmp");
  std::error_code ec;
  fs::remove(temporary, ec);
  bool ok = fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec) && !ec;
  if (ok) {
    fs::file_time_type time = fs::last_write_time(source, ec);
    if (!ec) fs::last_write_time(temporary, time, ec);
    ok = !ec;
  }
  if (ok) {
    fs::rename(temporary, destination, ec);
    ok = !ec;
  }
  if (!ok) fs::remove(temporary, ec);
  return ok;
}

// keep names a destination file that the mirror leaves as it is, neither copied over nor
// deleted (empty: none).
int Mirror(const std::string& pattern, const std::string& sourceFolder, const std::string& destinationFolder,
           const std::string& keep = std::string()) {
  std::string destination = ResolveFolder(destinationFolder);
  std::vector<DirEntry> destinationEntries, sourceEntries;
  if (!ListFolder(destination, destinationEntries)) return 2;
  std::string source = ResolveFolder(sourceFolder);
  if (!ListFolder(source, sourceEntries)) return 3;

  std::set<std::string> sourceNames;
  for (const DirEntry& entry : sourceEntries) sourceNames.insert(entry.name);

  // Names are kept whole (as the file system gives them), so every name that is copied or
  // found current is recognised again in the deletion pass below.
  std::set<std::string> present;
  int result = 0;
  for (const DirEntry& entry : sourceEntries) {
    if (!IsMirrored(entry, pattern) || (!keep.empty() && entry.name == keep)) continue;
    // The destination's file of that name: the same name, else one differing only in
    // letter case (as the Windows file system would find it) that no source file claims.
    const DirEntry* target = nullptr;
    for (const DirEntry& candidate : destinationEntries)
      if (candidate.name == entry.name) target = &candidate;
    if (!target) {
      for (const DirEntry& candidate : destinationEntries) {
        if (StrICmp(candidate.name.c_str(), entry.name.c_str()) == 0 && !sourceNames.count(candidate.name)) {
          target = &candidate;
          break;
        }
      }
    }
    std::string targetName = target ? target->name : entry.name;
    std::string sourcePath = Join(source, entry.name);
    std::string targetPath = Join(destination, targetName);
    if (target && target->type == fs::file_type::regular && SameModificationTime(sourcePath, targetPath)) {
      present.insert(targetName);
    } else if (CopyKeepingTime(sourcePath, destination, targetPath)) {
      present.insert(targetName);
    } else {
      result = 1;
    }
  }

  for (const DirEntry& entry : destinationEntries) {
    if (IsMirrored(entry, pattern) && !present.count(entry.name) && (keep.empty() || entry.name != keep))
      RemoveEntry(Join(destination, entry.name));
  }
  return result;
}

}  // namespace

void AppendSlash(String& path) {
  if (path.GetLength() > 0 && !IsSlash(path.CStr()[path.GetLength() - 1])) path += "\\";
}

String ChangeFileExtension(const String& path, const char* extension) {
  const char* text = path.CStr();
  int slash = LastSlash(text);
  int dot = -1;
  for (int i = slash + 1; text[i]; ++i)
    if (text[i] == '.') dot = i;
  String result = path;
  if (dot >= 0) result.SetLength(dot);
  result += ".";
  result += extension ? extension : "";
  return result;
}

bool IsAbsolutePath(const char* path) {
  if (!path || !*path) return false;
  return IsSlash(path[0]) || std::strchr(path, ':') != nullptr;
}

bool IsPathBelowDataFolder(const char* path) {
  if (!path || !*path || IsAbsolutePath(path)) return false;
  for (const char* p = path; *p; ++p) {
    if (p[0] == '.' && p[1] == '.') {
      const bool startsPart = p == path || IsSlash(p[-1]);
      const bool endsPart = p[2] == 0 || IsSlash(p[2]);
      if (startsPart && endsPart) return false;
    }
  }
  return true;
}

String GetDirectoryWithSlash(const char* path) {
  String result;
  if (!path) return result;
  int slash = LastSlash(path);
  if (slash < 0) return result;
  result = path;
  result.SetLength(slash + 1);
  return result;
}

String ExtractFileName(const char* path) {
  if (!path) return String();
  return String(path + LastSlash(path) + 1);
}

String JoinPath(const char* relative, const char* base) {
  if (IsAbsolutePath(relative)) return String(relative);
  return GetDirectoryWithSlash(base) + (relative ? relative : "");
}

int DeleteFilesByPattern(const char* pattern) {
  if (!pattern) return 0;
  int slash = LastSlash(pattern);
  std::string folder = slash < 0 ? "." : ResolveFolder(std::string(pattern, size_t(slash) + 1));
  std::string_view namePattern(pattern + slash + 1);
  if (namePattern.empty()) return 0;
  std::vector<DirEntry> entries;
  if (!ListFolder(folder, entries)) return 0;
  int deleted = 0;
  for (const DirEntry& entry : entries) {
    if (entry.type == fs::file_type::directory || !MatchesPattern(entry.name, namePattern)) continue;
    std::string path = slash < 0 ? entry.name : Join(folder, entry.name);
    MakeWritable(path);
    if (!RemoveEntry(path)) return deleted;
    ++deleted;
  }
  return deleted;
}

int DeleteDirectoryTree(const char* folder) {
  if (!folder || !*folder) return 0;
  std::string path = platform::ResolvePath(folder);
  // Without its trailing slash a link to a folder names the link itself, not its target.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::error_code ec;
  fs::file_status status = fs::symlink_status(path, ec);
  if (ec) return 0;
  if (status.type() == fs::file_type::symlink) return RemoveEntry(path) ? 1 : 0;
  if (status.type() != fs::file_type::directory) return 0;
  return DeleteTree(path) ? 1 : 0;
}

int MirrorFilesByPattern(const char16_t* pattern, const char16_t* source, const char16_t* destination) {
  return Mirror(WideToUtf8(pattern), WideToUtf8(source), WideToUtf8(destination));
}

bool IsFolder(const char* path) {
  if (!path || !*path) return false;
  std::error_code ec;
  return fs::is_directory(ResolveFolder(path), ec);
}

namespace {

// Creates the folder, with withParents the missing folders above it too; whether it is a
// folder now.
bool MakeFolder(const char* path, bool withParents) {
  if (!path || !*path) return false;
  std::string resolved = platform::ResolvePath(path);
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  std::error_code ec;
  if (withParents)
    fs::create_directories(resolved, ec);
  else
    fs::create_directory(resolved, ec);
  return fs::is_directory(resolved, ec);
}

}  // namespace

bool CreateFolder(const char* path) { return MakeFolder(path, false); }

bool CreateFolders(const char* path) { return MakeFolder(path, true); }

std::vector<String> ListSubFolders(const char* folder) {
  std::vector<String> names;
  std::vector<DirEntry> entries;
  if (!ListFolder(ResolveFolder(folder ? folder : ""), entries)) return names;
  for (const DirEntry& entry : entries)
    if (entry.type == fs::file_type::directory && entry.name != "." && entry.name != "..")
      names.emplace_back(entry.name.c_str());
  return names;
}

bool CopyFileKeepingTime(const char* source, const char* destination) {
  if (!source || !*source || !destination || !*destination) return false;
  const std::string from = platform::ResolvePath(source), to = platform::ResolvePath(destination);
  std::error_code ec;
  if (fs::symlink_status(from, ec).type() != fs::file_type::regular || ec) return false;
  return CopyKeepingTime(from, fs::path(to).parent_path().string(), to);
}

int SyncSaveDirectory(const char* saveFolder, const char* keepName) {
  std::string folder = saveFolder ? saveFolder : "";
  return Mirror("*.ld", folder + "..\\current", folder.empty() ? "." : folder, keepName ? keepName : "");
}

std::vector<String> ListFiles(const char* folder) {
  std::vector<String> names;
  std::vector<DirEntry> entries;
  if (!ListFolder(ResolveFolder(folder ? folder : ""), entries)) return names;
  for (const DirEntry& entry : entries)
    if (entry.type == fs::file_type::regular) names.emplace_back(entry.name.c_str());
  return names;
}

int ReplaceFolder(const char* staged, const char* folder, const char* aside) {
  auto resolve = [](const char* path) {
    std::string resolved = platform::ResolvePath(path ? path : "");
    while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
    return resolved;
  };
  const std::string from = resolve(staged), to = resolve(folder), away = resolve(aside);
  const std::string parent = fs::path(to).parent_path().string();
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(to, ec))) {
    fs::rename(from, to, ec);
    if (ec) return ec.value();
    return platform::SyncFolder(parent.empty() ? "." : parent);
  }
  int result = platform::ExchangePaths(from, to);
  if (result == 0) {
    result = platform::SyncFolder(parent.empty() ? "." : parent);
    DeleteTree(from);
    return result;
  }
  if (result != EINVAL && result != ENOSYS && result != ENOTSUP) return result;
  // No swap on this file system: the old folder steps aside, then the new one takes its name.
  DeleteTree(away);
  fs::rename(to, away, ec);
  if (ec) return ec.value();
  fs::rename(from, to, ec);
  if (ec) {
    std::error_code back;
    fs::rename(away, to, back);
    return ec.value();
  }
  result = platform::SyncFolder(parent.empty() ? "." : parent);
  DeleteTree(away);
  return result;
}

bool LoadFileToString(String& output, const char* name) {
  output.Free();
  File file;
  if (!file.Open(String(name), true, File::kDiskInMemory, true)) return false;
  int32_t size = file.GetCurrentSize();
  output.NewBuffer(size);
  if (size > 0) std::memcpy(output.GetBuffer(), file.GetBuffer(), size_t(size));
  output.GetBuffer()[size] = 0;
  file.Close();
  return true;
}
