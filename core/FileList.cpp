/*
 * Stores names in DynaMem slots and maps each one, compared without ASCII case, to its slot
 * number. Parse and InsertAll feed Insert, which asks Find and falls back to Add, where slot,
 * index and record file are written together. The free functions at the end share one global list:
 * a mutex guards its pointer and contents, and an atomic flag lets NoteFileAccess return without
 * locking.
 */
#include "core/FileList.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "core/File.h"
#include "core/Utf8.h"
#include "platform/fs/PathResolver.h"

namespace {

std::string WithBackslashes(const char* name) {
  std::string s = name ? name : "";
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

std::atomic<bool> g_fileAccessListPublished{false};

// A function-local static is built on first use, so the lock works even during static
// initialization.
std::mutex& FileAccessMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

bool FileList::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, bytes from 0x80 up sort after ASCII whether or not plain char is
    // signed.
    unsigned char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
    if (x != y) return x < y;
  }
  // A prefix sorts first ("ab" before "abc"); equal lengths give false both ways, which the map
  // takes as the same key.
  return a.size() < b.size();
}

FileList::FileList(const FileList& other) : DynaMem<FileListData, 32, 1>() { *this = other; }

FileList& FileList::operator=(const FileList& other) {
  if (this == &other) return *this;
  DynaMem<FileListData, 32, 1>::operator=(other);
  nameIndex = other.nameIndex;
  recordFile = other.recordFile;
  allowDuplicates = other.allowDuplicates;
  return *this;
}

void FileList::Clear() {
  DynaMem<FileListData, 32, 1>::Clear();
  // Left filled, the index would let Find return slots of removed elements.
  nameIndex.clear();
}

int FileList::Add(const char* name) {
  std::string converted = WithBackslashes(name);
  int index = DynaMem<FileListData, 32, 1>::Add();
  if (index < 0) return index;
  FileListData* element = GetSlot(index);
  element->name = converted.c_str();
  element->data = -1;
  // A duplicate takes over the entry: with "a.cfg" in slots 0 and 3, Find returns 3.
  nameIndex[converted] = index;
  if (!recordFile.IsEmpty()) {
    // A record file that cannot be opened is skipped; the name stays in the list.
    if (std::FILE* f = platform::OpenFile(WideToUtf8(recordFile.CStr()), "a")) {
      std::fputs(converted.c_str(), f);
      std::fputc('\n', f);
      std::fclose(f);
    }
  }
  return index;
}

int FileList::Find(const char* name) const {
  auto it = nameIndex.find(WithBackslashes(name));
  return it == nameIndex.end() ? -1 : it->second;
}

int FileList::Insert(const char* name) {
  if (allowDuplicates) return Add(name);
  int index = Find(name);
  return index >= 0 ? index : Add(name);
}

void FileList::InsertAll(const FileList& other) {
  // With duplicates allowed, a list inserted into itself would grow on every pass, and the loop
  // would chase its own end.
  if (&other == this) return;
  for (int n = 0; n < other.GetCount(); ++n) Insert(other.GetAt(n)->name.CStr());
}

int32_t FileList::GetFileTime(const char* name) {
  if (!name || !*name) return -1;
  File file;
  file.SetThrowOnError(false);
  if (!file.Open(String(name), true, File::kDiskAccess, false)) return -1;
  const int32_t time = file.GetModificationTime();
  file.Close();
  return time;
}

void FileList::RecordFileTimes() {
  for (int n = 0; n < GetCount(); ++n) {
    FileListData* element = GetAt(n);
    element->fileTime = GetFileTime(element->name.CStr());
  }
}

bool FileList::AnyFileChanged() const {
  for (int n = 0; n < GetCount(); ++n) {
    const FileListData* element = GetAt(n);
    if (element->fileTime == -1) return true;
    const int32_t now = GetFileTime(element->name.CStr());
    if (now != -1 && now != element->fileTime) return true;
  }
  return false;
}

const char* FileList::GetName(int index) const {
  const FileListData* element = GetSlot(index);
  return element ? element->name.CStr() : nullptr;
}

void FileList::ParseError(const char* source, const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 1023 characters; a formatting failure leaves an empty one.
  if (std::vsnprintf(message, sizeof message, format, args) < 0) message[0] = 0;
  va_end(args);
  if (source && *source) Error("%s (%s)", message, source);
  else Error("%s", message);
}

// Scans once, holding at most one open name. "a/b.cfg ; 'c.cfg';d.cfg" inserts a\b.cfg, c.cfg and
// d.cfg.
void FileList::Parse(const char* text, const char* source) {
  if (!text) return;
  bool inName = false;
  bool quoted = false;
  std::string name;
  for (const char* p = text; *p; ++p) {
    // Bytes from 0x80 up become negative: between names they are passed over like blanks, inside
    // one they fail the range check below.
    signed char c = static_cast<signed char>(*p);
    if (!inName) {
      if (c <= ' ' || c == ';') continue;
      inName = true;
      name.clear();
      if (c == '\'') {
        quoted = true;
        continue;
      }
    }
    if (c == '\'') {
      if (!quoted) ParseError(source, "Invalid bracket in file list");
      inName = false;
      quoted = false;
      if (!name.empty()) Insert(name.c_str());
      continue;
    }
    if (c > 0 && c <= ' ' && !quoted) {
      // Blanks may follow a name up to its ";" or the end of the list, but not stand in it.
      const char* q = p;
      while (*q > 0 && *q <= ' ') ++q;
      if (*q == ';' || *q == 0) {
        inName = false;
        if (!name.empty()) Insert(name.c_str());
        // The loop's ++p then lands on q; setting p to q would step past the terminating zero.
        p = q - 1;
        continue;
      }
    }
    if (c < '.' || c > '~') ParseError(source, "Invalid character in file list: %i", int(c));
    if (c == ';') {
      if (quoted) ParseError(source, "Unclosed bracket in file list");
      inName = false;
      if (!name.empty()) Insert(name.c_str());
      continue;
    }
    name += char(c);
  }
  // The last name needs no ";" after it.
  if (inName && !name.empty()) Insert(name.c_str());
}

FileList* g_FileAccessList = nullptr;

void InitializeFileAccessList() {
  std::lock_guard<std::mutex> lock(FileAccessMutex());
  if (!g_FileAccessList) g_FileAccessList = new FileList();
}

void ShutdownFileAccessList() {
  std::lock_guard<std::mutex> lock(FileAccessMutex());
  // A reader that saw the flag still set waits for the mutex, then finds the pointer null in
  // RecordFileAccess.
  g_fileAccessListPublished = false;
  delete g_FileAccessList;
  g_FileAccessList = nullptr;
}

void PublishFileAccessList(bool on) { g_fileAccessListPublished = on; }

bool IsFileAccessListPublished() { return g_fileAccessListPublished; }

void RecordFileAccess(const char* name) {
  std::lock_guard<std::mutex> lock(FileAccessMutex());
  if (g_FileAccessList) g_FileAccessList->Insert(name);
}

void NoteFileAccess(const char* name) {
  if (g_fileAccessListPublished) RecordFileAccess(name);
}
