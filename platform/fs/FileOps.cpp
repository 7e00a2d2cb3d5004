/*
 * Reaches through a C stream to its file descriptor for what stdio lacks; the two changing calls
 * flush first and return errno values, the time queries return -1 on failure.
 */
#include "platform/fs/FileOps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int TruncateFile(std::FILE* stream, int64_t size) {
  if (!stream || size < 0) return EINVAL;
  // Bytes left in the buffer would be written after the cut and could lengthen the file again. EIO
  // stands in when errno is 0, which would read as success.
  if (std::fflush(stream) != 0) return errno ? errno : EIO;
  int fd = ::fileno(stream);
  if (fd < 0) return errno ? errno : EBADF;
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return errno ? errno : EIO;
  return 0;
}

int SyncFile(std::FILE* stream) {
  if (!stream) return EINVAL;
  if (std::fflush(stream) != 0) return errno ? errno : EIO;
  int fd = ::fileno(stream);
  if (fd < 0) return errno ? errno : EBADF;
  if (::fsync(fd) != 0) return errno ? errno : EIO;
  return 0;
}

int64_t GetFileModificationTime(std::FILE* stream) {
  if (!stream) return -1;
  int fd = ::fileno(stream);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtime);
}

int64_t GetPathModificationTime(const char* path) {
  struct stat st;
  if (!path || ::stat(path, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtime);
}

}  // namespace platform
