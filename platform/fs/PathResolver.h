#pragma once
// Stands in for the Windows file system's name handling: the game's data names files
// with backslashes ("cfg\game.cfg") and Windows finds a name whatever its letter case.
// Every file the system opens, creates or lists goes through ResolvePath.

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// Turns a path as the data writes it into a path of this file system: backslashes become
// slashes, and where a component does not exist under its exact name it is matched
// case-insensitively against its folder's entries, one component at a time. Components
// that match nothing are kept as given, so the result also names files about to be created.
// Relative paths stay relative to the folder that was current at start (the process never
// changes its current directory).
std::string ResolvePath(std::string_view path);

// fopen through ResolvePath, for regular files only: a folder fails with EISDIR, and a pipe,
// a socket or a device with kErrorNotRegularFile in errno (a character device such as
// /dev/null may still be written to). Nothing waits on the way: a pipe without a writer
// fails at once instead of blocking the caller.
std::FILE* OpenFile(std::string_view path, const char* mode);

// Whether the path names an existing file or folder (through ResolvePath).
bool PathExists(std::string_view path);

// Removes a file (through ResolvePath); true when it existed and was removed.
bool RemoveFile(std::string_view path);

// Renames a file (both paths through ResolvePath) unless the new name exists already; true
// when it was renamed. An existing file of the new name is never replaced.
bool RenameFileNoReplace(std::string_view from, std::string_view to);

// Renames a file over another (both paths through ResolvePath) in one step: the new name
// names either the old file or the renamed one, never neither. True when renamed.
bool ReplaceFile(std::string_view from, std::string_view to);

// Makes to a second name of the file from (both through ResolvePath): a hard link, or where
// the file system has none a copy. False when to exists already or neither could be made.
bool LinkOrCopyFile(std::string_view from, std::string_view to);

// Swaps two existing files or folders (both through ResolvePath) in one step: each name then
// names what the other named, and at no moment does either name nothing. 0 on success, else
// the errno value; EINVAL or ENOSYS when the file system cannot swap names.
int ExchangePaths(std::string_view first, std::string_view second);

// Has the system write a folder's entries (created, renamed and removed names) to the disk;
// 0 on success, else the errno value.
int SyncFolder(std::string_view path);

// The absolute path of the folder that was current at start, without a trailing slash.
std::string GetStartDirectory();

}  // namespace platform
