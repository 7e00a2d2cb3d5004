/*
 * Moves bytes between callers and either a C stream or a heap buffer, with the memory mode
 * choosing the path inside the raw Read and Write. Typed values and strings go through those two,
 * so access checks, bounds and the position are handled in one place. Opening measures the file
 * and may load it; closing writes modified content back, closes the stream, puts a replacing file
 * in place and resets the fields, in that order. Failures go through Error, which throws unless
 * throwing is switched off, and the false results serve that second case.
 */
#include "core/File.h"

#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "core/Compress.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/PathResolver.h"
#include "platform/win32/SystemInfo.h"

// Open and Create raise this count after a successful open, and CloseStream lowers it for each
// stream it closes.
std::atomic<int32_t> File::m_OpenHandlesCount{0};

namespace {

// The text for a stream that stopped short: the system's reason, or the end of the file.
std::string StreamErrorText(std::FILE* stream, int errorNumber) {
  // Callers clear errno before reading, so a non-zero number comes from that read. A plain end of
  // file leaves the stream's error flag clear and falls through.
  if (stream && std::ferror(stream) && errorNumber != 0) return platform::ErrorText(errorNumber);
  return "end of file";
}

// Shifts an unsigned integer of the same width, so the result does not depend on the host's byte
// order or on the sign. Floating types are first mapped to an integer type because make_unsigned
// does not accept them. The int32_t 258 (0x0102) becomes the bytes 02 01 00 00.
template <class T>
void StoreLittleEndian(T value, uint8_t* bytes) {
  using U = std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>,
                                                    std::conditional_t<sizeof(T) == 4, int32_t, int64_t>, T>>;
  U bits = std::bit_cast<U>(value);
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <class T>
T LoadLittleEndian(const uint8_t* bytes) {
  using U = std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>,
                                                    std::conditional_t<sizeof(T) == 4, int32_t, int64_t>, T>>;
  U bits = 0;
  // Types narrower than int are promoted by the shift and the OR, hence the cast back to U. For a
  // uint16_t the bytes 02 01 give 0x02 | 0x0100 = 258.
  for (size_t i = 0; i < sizeof(T); ++i) bits = static_cast<U>(bits | (static_cast<U>(bytes[i]) << (8 * i)));
  return std::bit_cast<T>(bits);
}

}  // namespace

File::File() { SetClassName("File"); }

File::~File() {
  // A failing write-back has been logged already; a destructor must not throw.
  try {
    // Must come before Close: with replaceTarget still set, Close would rename a possibly
    // half-written temporary file over the target.
    AbandonReplacement();
    Close(false);
  } catch (const ErrorMsg&) {
  }
}

// Formats the message first and passes the joined text on as a finished message, so a percent sign
// in the file name is never taken as a format.
void File::Error(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // A negative result means formatting failed and the array's content cannot be relied on, so the
  // message becomes empty.
  if (n < 0) message[0] = 0;
  char combined[1024];
  StrCopy(combined, sizeof combined, (std::string(name.CStr()) + ": " + message).c_str());
  ReportError(combined);
}

// --- opening and closing -------------------------------------------------------------------

bool File::Open(const String& fileName, bool readOnly, int32_t mode, bool reportErrors) {
  // An object can be reused without an explicit Close: an unfinished replacement is discarded,
  // while an ordinary modified file is written back. The name changes only afterwards, since both
  // steps still use the old one.
  AbandonReplacement();
  Close(false);
  name = fileName;
  if (mode != kDiskAccess && mode != kDiskInMemory) {
    Error("Invalid memory mode: %i", mode);
    return false;
  }
  fileHandle = platform::OpenFile(name.CStr(), readOnly ? "rb" : "r+b");
  // Saved at once, because the Close below may change errno before the warning is built.
  const int errorNumber = errno;
  if (!fileHandle) {
    Close(false);
    if (reportErrors) Warning("Open() failed: %s, file:'%s'", platform::ErrorText(errorNumber).c_str(), name.CStr());
    return false;
  }
  // If the size check, load or seek below fails, the stream stays open and counted until the next
  // Open, Create or Close, or the destructor.
  ++m_OpenHandlesCount;
  readable = 1;
  writable = readOnly ? 0 : 1;
  // Has to run before memoryMode is set: Close left it at kDiskAccess, and in the other modes
  // GetSize returns the field without measuring. LoadToMemory then depends on the measured size.
  if (GetSize() < 0) return false;
  memoryMode = mode;
  if (memoryMode != kDiskAccess) {
    if (!LoadToMemory()) return false;
  } else {
    int result = std::fseek(fileHandle, 0, SEEK_SET);
    if (result != 0) {
      Error("fseek failed: %i", result);
      return false;
    }
  }
  position = 0;
  return ReadCompressionHeader();
}

bool File::Create(const String& fileName, bool writeOnly, bool reportErrors) {
  AbandonReplacement();
  Close(false);
  name = fileName;
  fileHandle = platform::OpenFile(name.CStr(), writeOnly ? "wb" : "w+b");
  if (!fileHandle) {
    int errorNumber = errno;
    Close(false);
    if (reportErrors) Warning("Create() failed: %s, file:'%s'", platform::ErrorText(errorNumber).c_str(), name.CStr());
    return false;
  }
  ++m_OpenHandlesCount;
  readable = writeOnly ? 0 : 1;
  writable = 1;
  // Both stream modes leave the file empty, so the size is known without measuring.
  position = 0;
  size = 0;
  memoryMode = kDiskAccess;
  return true;
}

// Create goes first because it abandons any earlier replacement, which clears replaceTarget. For
// "data.bin", name becomes "data.bin.tmp" and replaceTarget "data.bin". The file is opened
// readable too, which SetCompression requires.
bool File::CreateReplacing(const String& fileName, bool reportErrors) {
  if (!Create(fileName + ".tmp", false, reportErrors)) return false;
  replaceTarget = fileName;
  return true;
}

// While replaceTarget is set, name holds the temporary file's path. The stream is closed before
// the removal because some systems refuse to delete an open file. Nothing is written back, and a
// second call does nothing.
void File::AbandonReplacement() {
  if (replaceTarget.IsEmpty()) return;
  const String temporary = name;
  replaceTarget.Free();
  if (fileHandle) CloseStream();
  FreeBuffer();
  ResetFields();
  platform::RemoveFile(temporary.CStr());
}

bool File::CreateInMemory(int32_t initialCapacity) {
  AbandonReplacement();
  Close(false);
  // No stream is opened, so Close has nothing to write back: the content is lost unless the caller
  // keeps the buffer.
  memoryMode = kMemoryOnly;
  readable = 1;
  writable = 1;
  position = 0;
  size = 0;
  AllocateBuffer(initialCapacity > 0 ? initialCapacity : 0);
  return true;
}

// The result is also false when closing an ordinary file's stream fails, not only when a
// replacement fails.
bool File::Close(bool keepBuffer) {
  bool complete = true;
  if (fileHandle) {
    try {
      if (modified) {
        // The container is built before the in-memory content goes to disk, so that
        // WriteVirtualFile stores the compressed form.
        if (compression != 0) WriteCompressed();
        if (memoryMode == kDiskInMemory) WriteVirtualFile();
      }
    } catch (...) {
      // The write-back failed and was reported; the object is closed regardless.
      AbandonReplacement();
      // For a replacing file AbandonReplacement has already closed the stream and cleared the
      // handle; the test prevents a second fclose.
      if (fileHandle) CloseStream();
      if (!keepBuffer) FreeBuffer();
      ResetFields();
      throw;
    }
    // The data must reach the disk before the rename does, or a crash could leave a partial file
    // under the target's name. Ordinary files skip this flush.
    if (!replaceTarget.IsEmpty()) {
      const int result = platform::SyncFile(fileHandle);
      if (result != 0) {
        Warning("Could not write file: '%s' - %s", name.CStr(), platform::ErrorText(result).c_str());
        complete = false;
      }
    }
    if (!CloseStream()) complete = false;
  }
  if (!replaceTarget.IsEmpty()) {
    const String temporary = name, target = replaceTarget;
    replaceTarget.Free();
    if (complete && !platform::ReplaceFile(temporary.CStr(), target.CStr())) {
      const int errorNumber = errno;
      Warning("Could not replace file: '%s' - %s", target.CStr(), platform::ErrorText(errorNumber).c_str());
      complete = false;
    }
    // Also reached after a failed rename, so no failure recorded in complete leaves the temporary
    // file in use.
    if (!complete) platform::RemoveFile(temporary.CStr());
  }
  // With keepBuffer the pointer is merely forgotten by ResetFields. The caller must fetch
  // GetBuffer and the size before calling Close, since both are cleared here.
  if (!keepBuffer) FreeBuffer();
  ResetFields();
  return complete;
}

bool File::CloseStream() {
  // The stream is released even when closing fails (its last data could not be written),
  // so it no longer counts as open either way.
  bool closed = true;
  if (std::fclose(fileHandle) != 0) {
    int errorNumber = errno;
    Warning("Could not close file: '%s' - %s", name.CStr(), platform::ErrorText(errorNumber).c_str());
    closed = false;
  }
  fileHandle = nullptr;
  int32_t count = m_OpenHandlesCount.load();
  // A failed exchange reloads count, so the loop retries with the current value and never goes
  // below zero. On success count keeps the value before the decrement: going from 1 to 0 leaves 1
  // here and gives no warning.
  while (count > 0 && !m_OpenHandlesCount.compare_exchange_weak(count, count - 1)) {
  }
  if (count <= 0) Warning("Invalid m_OpenHandlesCount !");
  return closed;
}

// Drops the buffer pointer without freeing it, so the buffer must be freed or handed over first.
// The name and replaceTarget are kept.
void File::ResetFields() {
  fileHandle = nullptr;
  readable = 0;
  writable = 0;
  modified = 0;
  size = 0;
  position = 0;
  version = 0;
  memoryMode = kDiskAccess;
  capacity = 0;
  buffer = nullptr;
  compression = 0;
  lastOperation = StreamOperation::kNone;
}

void File::AllocateBuffer(int32_t count) {
  FreeBuffer();
  if (count < 0) count = 0;
  // One zeroed byte is allocated beyond the capacity and not counted in it, so even a count of 0
  // gives a valid pointer.
  buffer = new uint8_t[static_cast<size_t>(count) + 1]();
  capacity = count;
}

void File::FreeBuffer() {
  delete[] buffer;
  buffer = nullptr;
  capacity = 0;
}

// --- byte primitives -----------------------------------------------------------------------

void File::PrepareStream(StreamOperation operation) {
  // A seek by zero keeps the place but meets the C rule for changing direction. Code that seeks by
  // itself sets lastOperation to kNone, so no extra seek follows.
  if (lastOperation != StreamOperation::kNone && lastOperation != operation) std::fseek(fileHandle, 0, SEEK_CUR);
  lastOperation = operation;
}

bool File::HasRemaining(int64_t count) const {
  // Seek may put the position past the end, where only an empty read fits. With size 10 and
  // position 8, a count of 2 fits and 3 does not.
  if (position < 0 || position > size) return count == 0;
  return count <= static_cast<int64_t>(size) - position;
}

bool File::Read(void* destination, int32_t count) {
  if (!readable) {
    Error("File is not readable");
    return false;
  }
  if (count == 0) return true;
  if (count < 0) {
    Error("Invalid read length: %i", count);
    return false;
  }
  // A memory read is all or nothing: when too few bytes remain, neither the destination nor the
  // position changes.
  if (memoryMode != kDiskAccess) {
    if (!HasRemaining(count)) {
      Error("Error reading from file (%s)", "end of file");
      return false;
    }
    std::memcpy(destination, buffer + position, static_cast<size_t>(count));
    position += count;
    return true;
  }
  PrepareStream(StreamOperation::kRead);
  errno = 0;
  size_t got = std::fread(destination, 1, static_cast<size_t>(count), fileHandle);
  if (got != static_cast<size_t>(count)) {
    int errorNumber = errno;
    std::string text = StreamErrorText(fileHandle, errorNumber);
    std::clearerr(fileHandle);
    // A short read may have consumed some bytes, so the position is taken from the stream again
    // rather than computed.
    position = static_cast<int32_t>(std::ftell(fileHandle));
    Error("Error reading from file (%s)", text.c_str());
    return false;
  }
  position += count;
  return true;
}

bool File::Write(const void* source, int32_t count) {
  if (!writable) {
    Error("File is not writeable");
    return false;
  }
  if (count == 0) return true;
  // The sum is taken in 64 bits because two large int32_t values could overflow. The limit keeps
  // kGrowthReserve free, so a grown capacity still fits in 32 bits.
  if (count < 0 || static_cast<int64_t>(position) + count > kMaxContentSize) {
    Error("Invalid write length: %i at position %i", count, position);
    return false;
  }
  // Set before any data moves, so a write that fails halfway still counts as a change.
  modified = 1;
  if (memoryMode != kDiskAccess) {
    if (!EnsureCapacity(count)) return false;
    std::memcpy(buffer + position, source, static_cast<size_t>(count));
    position += count;
    // Overwriting inside the content leaves the size alone: at size 100 and position 40, writing
    // 10 bytes gives position 50 and size 100.
    if (position > size) size = position;
    return true;
  }
  PrepareStream(StreamOperation::kWrite);
  errno = 0;
  size_t put = std::fwrite(source, 1, static_cast<size_t>(count), fileHandle);
  if (put != static_cast<size_t>(count)) {
    int errorNumber = errno;
    std::clearerr(fileHandle);
    position = static_cast<int32_t>(std::ftell(fileHandle));
    if (position > size) size = position;
    Error("Error writing to file (%s)", platform::ErrorText(errorNumber).c_str());
    return false;
  }
  position += count;
  if (position > size) size = position;
  return true;
}

// The count is measured from the position, not from the start. With position 100, capacity 120 and
// count 50, 150 bytes are needed and the new capacity is 150 + 32768 = 32918. Growing moves the
// buffer, so pointers obtained earlier become invalid.
bool File::EnsureCapacity(int32_t count) {
  int64_t needed = static_cast<int64_t>(position) + (count > 0 ? count : 0);
  if (needed <= capacity) return true;
  if (needed > kMaxContentSize) {
    Error("File too large: %lld bytes", static_cast<long long>(needed));
    return false;
  }
  int32_t newCapacity = static_cast<int32_t>(needed) + kGrowthReserve;
  uint8_t* grown = new uint8_t[static_cast<size_t>(newCapacity) + 1]();
  if (buffer && capacity > 0) std::memcpy(grown, buffer, static_cast<size_t>(capacity));
  delete[] buffer;
  buffer = grown;
  capacity = newCapacity;
  return true;
}

// --- typed values --------------------------------------------------------------------------

template <class T>
bool File::ReadValue(T& value) {
  // Reading into a separate array leaves value unchanged when the read fails.
  uint8_t bytes[sizeof(T)];
  if (!Read(bytes, sizeof(T))) return false;
  value = LoadLittleEndian<T>(bytes);
  return true;
}

template <class T>
bool File::WriteValue(T value) {
  uint8_t bytes[sizeof(T)];
  StoreLittleEndian(value, bytes);
  return Write(bytes, sizeof(T));
}

bool File::Read(bool& value) {
  uint8_t byte;
  if (!Read(&byte, 1)) return false;
  // Any non-zero byte reads as true; copying a byte such as 2 straight into a bool would be
  // undefined.
  value = byte != 0;
  return true;
}
// Passing an address and a count selects the raw Read, as single bytes need no reordering.
bool File::Read(char& value) { return Read(&value, 1); }
bool File::Read(signed char& value) { return Read(&value, 1); }
bool File::Read(unsigned char& value) { return Read(&value, 1); }
bool File::Read(int16_t& value) { return ReadValue(value); }
bool File::Read(uint16_t& value) { return ReadValue(value); }
bool File::Read(int32_t& value) { return ReadValue(value); }
bool File::Read(uint32_t& value) { return ReadValue(value); }
bool File::Read(int64_t& value) { return ReadValue(value); }
bool File::Read(uint64_t& value) { return ReadValue(value); }
bool File::Read(float& value) { return ReadValue(value); }
bool File::Read(double& value) { return ReadValue(value); }

bool File::Write(bool value) {
  uint8_t byte = value ? 1 : 0;
  return Write(&byte, 1);
}
bool File::Write(char value) { return Write(&value, 1); }
bool File::Write(signed char value) { return Write(&value, 1); }
bool File::Write(unsigned char value) { return Write(&value, 1); }
bool File::Write(int16_t value) { return WriteValue(value); }
bool File::Write(uint16_t value) { return WriteValue(value); }
bool File::Write(int32_t value) { return WriteValue(value); }
bool File::Write(uint32_t value) { return WriteValue(value); }
bool File::Write(int64_t value) { return WriteValue(value); }
bool File::Write(uint64_t value) { return WriteValue(value); }
bool File::Write(float value) { return WriteValue(value); }
bool File::Write(double value) { return WriteValue(value); }

bool File::ReadString(String& text) {
  text.Free();
  int32_t length;
  if (!Read(length)) return false;
  if (length < 1) return true;
  // The length comes from the file, so it is checked against the limit and the remaining bytes
  // before memory is allocated for it.
  if (length > kMaxStringBytes || !HasRemaining(length)) {
    Error("Invalid string length: %i", length);
    return false;
  }
  text.NewBuffer(length);
  if (!Read(text.GetBuffer(), length)) {
    text.Free();
    return false;
  }
  text.GetBuffer()[length] = 0;
  return true;
}

bool File::ReadString(wString& text) {
  text.Free();
  int32_t length;
  if (!Read(length)) return false;
  if (length < 1) return true;
  // The length counts 16-bit units and doubling it could overflow 32 bits. A length of 200000000
  // gives 400000000 bytes, which is over kMaxStringBytes and is rejected.
  int64_t bytes = static_cast<int64_t>(length) * 2;
  if (bytes > kMaxStringBytes || !HasRemaining(bytes)) {
    Error("Invalid string length: %i", length);
    return false;
  }
  text.NewBuffer(length);
  char16_t* characters = text.GetBuffer();
  if (!Read(characters, static_cast<int32_t>(bytes))) {
    text.Free();
    return false;
  }
  characters[length] = 0;
  // The bytes were read in place in file order; a host with another byte order rebuilds each unit
  // from its two bytes.
  if constexpr (std::endian::native != std::endian::little) {
    for (int32_t i = 0; i < length; ++i) characters[i] = LoadLittleEndian<char16_t>(reinterpret_cast<uint8_t*>(characters + i));
  }
  return true;
}

bool File::WriteString(const String& text) {
  int32_t length = text.GetLength();
  if (!Write(length)) return false;
  // A string of length 0 is stored as its length alone, four zero bytes.
  if (length < 1) return true;
  return Write(text.CStr(), length);
}

bool File::WriteString(const wString& text) {
  int32_t length = text.GetLength();
  if (!Write(length)) return false;
  if (length < 1) return true;
  if constexpr (std::endian::native == std::endian::little) {
    return Write(text.CStr(), length * 2);
  } else {
    std::string bytes(static_cast<size_t>(length) * 2, '\0');
    for (int32_t i = 0; i < length; ++i) StoreLittleEndian(text.CStr()[i], reinterpret_cast<uint8_t*>(&bytes[i * 2]));
    return Write(bytes.data(), length * 2);
  }
}

bool File::WriteVersion(uint16_t value) {
  // Kept in the object as well, so GetVersion agrees with what was just written.
  version = value;
  return Write(value);
}

bool File::ReadVersion() { return Read(version); }

// --- positions and sizes -------------------------------------------------------------------

bool File::Seek(int32_t offset) {
  if (offset < 0) {
    Error("fseek failed: %i", -1);
    return false;
  }
  // In the memory modes only the position changes, and an offset past the end shows up as an error
  // at the next read.
  if (memoryMode == kDiskAccess && fileHandle) {
    int result = std::fseek(fileHandle, offset, SEEK_SET);
    lastOperation = StreamOperation::kNone;
    if (result != 0) {
      Error("fseek failed: %i", result);
      return false;
    }
  }
  position = offset;
  return true;
}

int32_t File::GetSize() {
  // Held in memory, the buffer is the content; the disk file is only its old copy.
  if (!fileHandle || memoryMode != kDiskAccess) return size;
  // The stream's place is saved and restored around the measurement, so calling this between reads
  // does not disturb them.
  long current = std::ftell(fileHandle);
  int result = std::fseek(fileHandle, 0, SEEK_END);
  lastOperation = StreamOperation::kNone;
  if (result != 0) {
    Error("fseek failed: %i", result);
    return -1;
  }
  long end = std::ftell(fileHandle);
  result = std::fseek(fileHandle, current < 0 ? 0 : current, SEEK_SET);
  if (result != 0) {
    Error("fseek failed: %i", result);
    return -1;
  }
  // Checked while still a long, before narrowing to 32 bits; a negative value means ftell failed.
  // The size field keeps its old value in both cases.
  if (end < 0 || end > kMaxContentSize) {
    Error("File too large: %lld bytes", static_cast<long long>(end));
    return -1;
  }
  size = static_cast<int32_t>(end);
  return size;
}

int32_t File::GetModificationTime() const {
  if (!fileHandle) return -1;
  return static_cast<int32_t>(platform::GetFileModificationTime(fileHandle));
}

// Only records the choice; the compression itself happens in Close. Repeating the current
// algorithm returns early and does not mark the file modified. The access checks apply only while
// a disk stream is open.
bool File::SetCompression(int32_t algorithm) {
  if (algorithm == compression) return true;
  if (fileHandle) {
    if (!readable) {
      Error("Can not set compression of none readable file");
      return false;
    }
    if (!writable) {
      Error("Can not set compression of none writable file");
      return false;
    }
  }
  compression = algorithm;
  modified = 1;
  return true;
}

bool File::Truncate(int32_t length) {
  if (length < 0) {
    Error("Invalid length: %i", length);
    return false;
  }
  if (length >= size) return true;
  if (!writable) {
    Error("Can not delete data without write permission");
    return false;
  }
  // The disk file is cut first, also for a file held in memory, so a failure leaves the size and
  // buffer as they were.
  if (fileHandle && !DeleteData(length)) return false;
  modified = 1;
  size = length;
  if (memoryMode != kDiskAccess) {
    // Copies just the kept bytes into a new buffer, so the removed ones do not linger behind the
    // end. Earlier buffer pointers become invalid. Cutting 100000 bytes to 10 gives a capacity of
    // 32778 and puts the position at 10.
    int32_t newCapacity = length + kGrowthReserve;
    uint8_t* shortened = new uint8_t[static_cast<size_t>(newCapacity) + 1]();
    if (buffer) std::memcpy(shortened, buffer, static_cast<size_t>(length));
    delete[] buffer;
    buffer = shortened;
    capacity = newCapacity;
    position = length;
    return true;
  }
  return Seek(length);
}

// Changes only the disk file; the size and position fields are left to the caller.
bool File::DeleteData(int32_t length) {
  if (!fileHandle) return true;
  int result = platform::TruncateFile(fileHandle, length);
  lastOperation = StreamOperation::kNone;
  if (result != 0) {
    Error("DeleteData() failed: %s, file:'%s'", platform::ErrorText(result).c_str(), name.CStr());
    return false;
  }
  return true;
}

bool File::RewindStream(const char* place) {
  const int result = std::fseek(fileHandle, 0, SEEK_SET);
  lastOperation = StreamOperation::kNone;
  if (result == 0) return true;
  Error("fseek failed%s: %i", place, result);
  return false;
}

bool File::LoadToMemory() {
  // Relies on size being measured already and leaves memoryMode alone: the caller must switch the
  // mode before reads and writes use the buffer. The position field and the stream's place are
  // preserved.
  if (!fileHandle) return false;
  AllocateBuffer(writable ? size + kGrowthReserve : size);
  long saved = std::ftell(fileHandle);
  if (!RewindStream("")) return false;
  if (size > 0) {
    errno = 0;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(size), fileHandle);
    if (got != static_cast<size_t>(size)) {
      std::string text = StreamErrorText(fileHandle, errno);
      std::clearerr(fileHandle);
      Error("Error reading from file (%s)", text.c_str());
      return false;
    }
  }
  std::fseek(fileHandle, saved < 0 ? 0 : saved, SEEK_SET);
  return true;
}

bool File::WriteVirtualFile() {
  if (memoryMode != kDiskInMemory || !fileHandle) return false;
  if (!RewindStream(" (WriteVirtualFile)")) return false;
  if (size > 0) {
    errno = 0;
    size_t put = std::fwrite(buffer, 1, static_cast<size_t>(size), fileHandle);
    if (put != static_cast<size_t>(size)) {
      int errorNumber = errno;
      std::clearerr(fileHandle);
      Error("Error writing to file (%s)", platform::ErrorText(errorNumber).c_str());
      return false;
    }
  }
  // Needed when the content has shrunk: writing 50 bytes over an 80-byte file would otherwise
  // leave 30 old bytes at its end.
  return DeleteData(size);
}

uint32_t File::GetChecksum() {
  // This has a lasting effect: the file stays in memory afterwards, so later writes change the
  // buffer and reach the disk only with the write-back at Close.
  if (memoryMode == kDiskAccess && fileHandle) {
    if (!LoadToMemory()) return 0;
    memoryMode = kDiskInMemory;
  }
  return Adler32(buffer, static_cast<size_t>(size > 0 ? size : 0));
}

uint8_t* File::ReserveBuffer(int32_t count) {
  if (memoryMode == kDiskAccess || count < 0) return nullptr;
  // This may reallocate, so the pointer is returned only afterwards. It points to the start of the
  // buffer, not to the position, and holds until the buffer is next replaced.
  if (!EnsureCapacity(count)) return nullptr;
  modified = 1;
  if (size < count) size = count;
  return buffer;
}

void File::ClearMemory() {
  if (memoryMode == kDiskAccess) return;
  // The allocation and its capacity are kept, so refilling the buffer needs no new memory until it
  // outgrows them.
  position = 0;
  size = 0;
}
