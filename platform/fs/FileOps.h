#pragma once
// Stands in for SetEndOfFile and GetFileTime on an open C stream: the operations on an open
// file that standard C and C++ do not offer.

#include <cstdint>
#include <cstdio>

namespace platform {

// Flushes the stream and sets the length of its file to size bytes (shortening or
// zero-extending it). Returns 0 on success, else the errno value of the failing call.
int TruncateFile(std::FILE* stream, int64_t size);

// The last-modification time of the stream's file in seconds since 1970, -1 when it
// cannot be read.
int64_t GetFileModificationTime(std::FILE* stream);

// Flushes the stream and has the system write its file's data to the disk; 0 on success,
// else the errno value of the failing call.
int SyncFile(std::FILE* stream);

// The last-modification time of a file named by path (already resolved) in seconds since
// 1970, -1 when it cannot be read.
int64_t GetPathModificationTime(const char* path);

}  // namespace platform
