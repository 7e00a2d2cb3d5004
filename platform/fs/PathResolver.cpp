#include "platform/fs/PathResolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win32/SystemInfo.h"

namespace platform {

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Finds an entry of folder whose name equals name without regard to case; empty if none.
std::string FindNoCase(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string found;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string ResolvePath(std::string_view input) {
  std::string path(input);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty() || Exists(path)) return path;

  // Walk the components, keeping the resolved prefix; once a component matches nothing,
  // the rest cannot exist either and is appended unchanged.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  auto join = [](const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
  };
  std::string result = path[0] == '/' ? "/" : "";
  bool matching = true;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    std::string joined = join(result, part);
    if (matching && part != "." && part != ".." && !Exists(joined)) {
      std::string match = FindNoCase(result.empty() ? "." : result, part);
      if (match.empty()) matching = false;
      else joined = join(result, match);
    }
    result = std::move(joined);
  }
  if (path.back() == '/' && !result.empty() && result.back() != '/') result += '/';
  return result;
}

std::FILE* OpenFile(std::string_view path, const char* mode) {
  if (!mode || !*mode) {
    errno = EINVAL;
    return nullptr;
  }
  const bool update = std::strchr(mode, '+') != nullptr;
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode[0]) {
    case 'r': flags |= update ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  // Opened without waiting, then looked at: a pipe would otherwise hold the open until some
  // other program writes to it.
  const std::string resolved = ResolvePath(path);
  const int fd = ::open(resolved.c_str(), flags, 0666);
  struct stat st;
  if (fd < 0) {
    // A pipe that nobody reads refuses a writer that does not wait.
    const int error = errno;
    errno = error == ENXIO && ::stat(resolved.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) ? kErrorNotRegularFile : error;
    return nullptr;
  }
  int refusal = 0;
  // A device may be written to (/dev/null, /dev/full), never read as if it held a file.
  const bool writes = mode[0] != 'r' || update;
  if (::fstat(fd, &st) != 0) refusal = errno;
  else if (S_ISDIR(st.st_mode)) refusal = EISDIR;
  else if (!S_ISREG(st.st_mode) && !(S_ISCHR(st.st_mode) && writes)) refusal = kErrorNotRegularFile;
  if (refusal == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) refusal = errno;
  std::FILE* stream = refusal == 0 ? ::fdopen(fd, mode) : nullptr;
  if (!stream) {
    if (refusal == 0) refusal = errno;
    ::close(fd);
    errno = refusal;
  }
  return stream;
}

bool PathExists(std::string_view path) { return Exists(ResolvePath(path)); }

bool RemoveFile(std::string_view path) { return ::unlink(ResolvePath(path).c_str()) == 0; }

bool RenameFileNoReplace(std::string_view from, std::string_view to) {
  const std::string source = ResolvePath(from), target = ResolvePath(to);
  // A hard link fails when the target exists, so no other file can be replaced in between.
  if (::link(source.c_str(), target.c_str()) == 0) return ::unlink(source.c_str()) == 0;
  if (errno == EEXIST) return false;
  // File systems without hard links: rename after the check.
  struct stat info;
  if (::lstat(target.c_str(), &info) == 0) return false;
  return std::rename(source.c_str(), target.c_str()) == 0;
}

bool ReplaceFile(std::string_view from, std::string_view to) {
  return std::rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0;
}

bool LinkOrCopyFile(std::string_view from, std::string_view to) {
  const std::string source = ResolvePath(from), target = ResolvePath(to);
  if (::link(source.c_str(), target.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  bool copied = out >= 0;
  char block[65536];
  while (copied) {
    const ssize_t got = ::read(in, block, sizeof block);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      copied = false;
      break;
    }
    for (ssize_t done = 0; done < got && copied;) {
      const ssize_t put = ::write(out, block + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) copied = false;
      else done += put;
    }
  }
  if (copied) {
    struct stat info;
    if (::fstat(in, &info) == 0) {
      const struct timespec times[2] = {info.st_atim, info.st_mtim};
      ::futimens(out, times);
    }
    copied = ::fsync(out) == 0;
  }
  if (out >= 0 && ::close(out) != 0) copied = false;
  ::close(in);
  if (!copied && out >= 0) ::unlink(target.c_str());
  return copied;
}

int ExchangePaths(std::string_view first, std::string_view second) {
  const std::string a = ResolvePath(first), b = ResolvePath(second);
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return 0;
  return errno ? errno : EIO;
}

int SyncFolder(std::string_view path) {
  std::string folder = ResolvePath(path);
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno ? errno : EIO;
  const int result = ::fsync(fd) == 0 ? 0 : (errno ? errno : EIO);
  ::close(fd);
  return result;
}

std::string GetStartDirectory() {
  // The process never changes its current directory, so the current one is the start one.
  std::string dir(4096, '\0');
  if (!::getcwd(dir.data(), dir.size())) return ".";
  dir.resize(std::char_traits<char>::length(dir.c_str()));
  return dir;
}

}  // namespace platform
