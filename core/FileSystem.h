#pragma once
// File-system services above File: path operations on String values, the folder
// operations of the savegame folders, and the whole-file text loader.
// A slash is either '\' or '/'; paths reach the file system through platform::ResolvePath,
// so they may use either and any letter case. Relative paths are relative to the folder that
// was current at start: nothing here changes the current directory.

#include <vector>

#include "core/String.h"

// Appends "\" to a non-empty path that does not end in a slash.
void AppendSlash(String& path);
// Replaces the text after the last '.' of the file-name part by extension (adding ".",
// then extension, when there is none); an empty extension leaves the trailing ".".
String ChangeFileExtension(const String& path, const char* extension);
// True when the path contains ':' anywhere or begins with a slash.
bool IsAbsolutePath(const char* path);
// Whether a file named by outside text (scripts, savegames, the network) stays below the data
// folder: not empty, not absolute, no ".." part.
bool IsPathBelowDataFolder(const char* path);
// The path up to and including its last slash; empty when it has none.
String GetDirectoryWithSlash(const char* path);
// The part after the last slash; the whole path when it has none.
String ExtractFileName(const char* path);
// relative unchanged when it is absolute, else the base's folder followed by relative.
String JoinPath(const char* relative, const char* base);

// Deletes every file that the pattern (a folder part and a file-name pattern with '*' and
// '?', matched without regard to case, as "save\\quick\\*.ld") names; folders are skipped,
// read-only files are made writable first, a symbolic link is removed itself. Returns the
// number deleted; the first failed deletion ends the run; 0 when the folder cannot be read.
int DeleteFilesByPattern(const char* pattern);

// Deletes every file and sub-folder of the folder, then the folder. Symbolic links are
// removed without being followed (their targets survive). Returns non-zero when the
// folder itself was removed, 0 when any deletion or the listing failed. A folder that is
// itself a link is unlinked.
int DeleteDirectoryTree(const char* folder);

// Makes the destination folder's files of the pattern equal to the source folder's: a
// source file is copied (keeping its modification time) unless the destination has it
// with the same modification time; destination files of the pattern that the source lacks
// are deleted. Only regular files whose names do not begin with '.' take part. Returns 0
// on success, 1 when at least one copy failed, 2 when the destination folder cannot be
// read, 3 when the source folder cannot be read.
int MirrorFilesByPattern(const char16_t* pattern, const char16_t* source, const char16_t* destination);

// Copies the regular file source (not a link) over destination with the source's
// modification time. The copy is written beside the destination and renamed over it, so a
// failed copy leaves an existing destination as it was and a link in the destination's place
// is replaced rather than written through. True when the destination is the copy.
bool CopyFileKeepingTime(const char* source, const char* destination);

// Mirrors the "*.ld" files of "..\current" beside saveFolder into saveFolder (a folder
// path ending in a slash, or empty for the current folder); returns the mirror's result.
// keepName (null: none) names a state file of saveFolder that the mirror leaves as it is: the
// state the save writes next, which replaces it only once the new one is complete.
int SyncSaveDirectory(const char* saveFolder, const char* keepName = nullptr);

// Whether the path names an existing folder.
bool IsFolder(const char* path);
// Creates one folder (its parent must exist); true when it exists afterwards.
bool CreateFolder(const char* path);
// Creates the folder and every missing folder above it; true when it exists afterwards.
bool CreateFolders(const char* path);
// The names of the sub-folders of the folder (the empty folder is the current one), sorted,
// without "." and "..".
std::vector<String> ListSubFolders(const char* folder);

// The names of the regular files of the folder (not links, not sub-folders), sorted.
std::vector<String> ListFiles(const char* folder);

// Puts the folder staged (complete, its files written to the disk) in the place of folder in
// one step: a swap of the two names where the file system can swap, after which the old
// content, now under staged, is deleted; elsewhere folder is renamed to aside first and staged
// to folder then, so that folder or aside names a whole folder at every moment. A missing
// folder is simply created by the rename. The parent folder's entries are written to the disk.
// 0 on success, else the errno value of the failing step; staged is then left in place.
int ReplaceFolder(const char* staged, const char* folder, const char* aside);

// Reads the whole file (decoding a compressed container) into output with a terminating
// zero; true on success. On failure output is empty and File::Open has logged the warning.
bool LoadFileToString(String& output, const char* name);
