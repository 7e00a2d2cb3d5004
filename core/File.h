#pragma once
// The one class through which the system reads and writes binary and text files. It wraps
// a C stream and adds three memory modes, a 16-bit format version, length-prefixed strings
// and transparent compression: a file that starts with the compressed-file container header
// is decoded into memory when opened, and a file with a compression mode set is written back
// as such a container when closed (see core/Compress.h).
//
// Every value is stored little-endian without padding. Buffers that the file hands over
// (Close with keepBuffer) were allocated with new[] and are freed with delete[].

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "core/Error.h"
#include "core/String.h"

class File : public ErrorClass {
 public:
  // Values of the memory mode.
  enum : int32_t {
    kDiskAccess = 0,    // every read and write goes to the disk stream
    kDiskInMemory = 1,  // the disk file is held wholly in memory and written back at close
    kMemoryOnly = 2,    // no disk file at all
  };
  // Room added to a memory buffer whenever it grows or is loaded writable.
  static constexpr int32_t kGrowthReserve = 32768;
  // The largest content a file can hold (its size and capacity are 32-bit signed).
  static constexpr int32_t kMaxContentSize = 0x7FFFFFFF - kGrowthReserve;
  // The longest string ReadString accepts, in bytes, whatever the file's size.
  static constexpr int32_t kMaxStringBytes = 256 * 1024 * 1024;

  // Disk streams opened by Open or Create and not yet closed; read at exit.
  static std::atomic<int32_t> m_OpenHandlesCount;

  File();
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing disk file ("rb" when readOnly, else "r+b"). A memoryMode of
  // kDiskInMemory loads the whole file into memory. Decodes a compressed container.
  // Failure to open is a warning (when reportErrors) and a false result.
  bool Open(const String& fileName, bool readOnly = true, int32_t mode = kDiskAccess, bool reportErrors = true);
  // Creates or empties a disk file ("wb" when writeOnly, else "w+b"), in disk-access mode.
  bool Create(const String& fileName, bool writeOnly = true, bool reportErrors = true);
  // Creates a file that replaces fileName only when it is complete: the content goes to
  // fileName + ".tmp" in the same folder (readable and writable), and Close flushes it to the
  // disk and renames it over fileName. A failed write-back, flush or rename, or a file left
  // without Close (an error thrown while writing), removes the temporary file and leaves the
  // old fileName untouched; Close then answers false after a warning.
  bool CreateReplacing(const String& fileName, bool reportErrors = true);
  // Makes a readable and writable memory-only file with a buffer of capacity bytes.
  bool CreateInMemory(int32_t initialCapacity);
  // Writes a modified file back (as a container when a compression is set), closes the
  // stream and resets the object; with keepBuffer the caller has taken over the buffer.
  // False when a replacing file could not take its place.
  bool Close(bool keepBuffer = false);

  // The byte-level primitives. Reading past the end, in any mode, is a reported error.
  bool Read(void* destination, int32_t count);
  bool Write(const void* source, int32_t count);

  // Typed values, each exactly its bytes, little-endian.
  bool Read(bool& value);
  bool Read(char& value);
  bool Read(signed char& value);
  bool Read(unsigned char& value);
  bool Read(int16_t& value);
  bool Read(uint16_t& value);
  bool Read(int32_t& value);
  bool Read(uint32_t& value);
  bool Read(int64_t& value);
  bool Read(uint64_t& value);
  bool Read(float& value);
  bool Read(double& value);
  bool Write(bool value);
  bool Write(char value);
  bool Write(signed char value);
  bool Write(unsigned char value);
  bool Write(int16_t value);
  bool Write(uint16_t value);
  bool Write(int32_t value);
  bool Write(uint32_t value);
  bool Write(int64_t value);
  bool Write(uint64_t value);
  bool Write(float value);
  bool Write(double value);
  // A pointer would otherwise be written as a bool.
  template <class T>
  bool Write(T* pointer) = delete;

  // A 32-bit length in characters, then the characters (8-bit, or UTF-16LE for wString),
  // no terminator. A length below 1 reads as an empty string.
  bool ReadString(String& text);
  bool ReadString(wString& text);
  bool WriteString(const String& text);
  bool WriteString(const wString& text);
  bool WriteString(const char* text) { return WriteString(String(text)); }
  bool WriteString(const char16_t* text) { return WriteString(wString(text)); }

  // The format version of the content, which record loaders consult.
  bool WriteVersion(uint16_t value);
  bool ReadVersion();
  uint16_t GetVersion() const { return version; }

  // Absolute position from the start; may lie beyond the end.
  bool Seek(int32_t offset);
  int32_t GetPosition() const { return position; }
  int32_t GetCurrentSize() const { return size; }
  // In disk-access mode measures the disk file's length into the size field.
  int32_t GetSize();
  int32_t GetCompression() const { return compression; }
  // The memory buffer (modes 1 and 2), null in disk-access mode.
  uint8_t* GetBuffer() const { return memoryMode != kDiskAccess ? buffer : nullptr; }
  String GetName() const { return name; }
  // The open disk file's last-modification time in seconds since 1970, -1 without one.
  int32_t GetModificationTime() const;

  // The compression algorithm the file is written back with at close (0 none); marks the
  // file modified so that it is rewritten.
  bool SetCompression(int32_t algorithm);
  // Shortens the content to length; no effect unless length is below the size.
  bool Truncate(int32_t length);
  // Sets the disk file's length.
  bool DeleteData(int32_t length);
  // Reads the whole disk file into a new buffer (with growth room when writable).
  bool LoadToMemory();
  // Writes a kDiskInMemory file's content back to its disk file and sets its length.
  bool WriteVirtualFile();
  // Adler-32 of the whole content; a disk-access file is first loaded into memory.
  uint32_t GetChecksum();

  // Memory operations (modes 1 and 2).
  bool EnsureCapacity(int32_t count);
  // Marks the file modified, raises the size to at least count and makes room for count
  // bytes past the position; returns the buffer for direct filling (null in disk mode).
  uint8_t* ReserveBuffer(int32_t count);
  void ClearMemory();
  void ClearSize() { size = 0; }

  // The compressed-file container (defined with the compressor in Compress.cpp).
  // Checks for the container header and decodes the file when it has one.
  bool ReadCompressionHeader();
  // Decodes the content from the position to the end into the new content.
  bool Decompress();
  // Rewrites the content as a container with the file's compression.
  bool WriteCompressed();
  // Reads a 32-bit length and that many bytes of block and decodes them; returns the
  // decoded length and hands the decoded buffer (new[]) to the caller.
  int32_t ReadCompressedBlock(uint8_t** output);

  // Prefixes the message with the file name and ": ".
  void Error(const char* format, ...) override BRASK_PRINTF(2, 3);

 private:
  // Which way the disk stream last moved data: C streams need a seek between a read and a
  // following write and vice versa.
  enum class StreamOperation { kNone, kRead, kWrite };

  void AllocateBuffer(int32_t count);
  void FreeBuffer();
  void ResetFields();
  // False when the stream's last data could not be written.
  bool CloseStream();
  // Drops an unfinished replacing file: closes and removes the temporary file.
  void AbandonReplacement();
  void PrepareStream(StreamOperation operation);
  // Puts the disk stream at its start; a failure is the error "fseek failed<place>: %i" and
  // gives false.
  bool RewindStream(const char* place);
  // Whether count more bytes can be read before the end of the content.
  bool HasRemaining(int64_t count) const;
  template <class T>
  bool ReadValue(T& value);
  template <class T>
  bool WriteValue(T value);

  std::FILE* fileHandle = nullptr;
  int32_t readable = 0;
  int32_t writable = 0;
  int32_t modified = 0;
  String name;
  int32_t size = 0;
  int32_t position = 0;
  uint16_t version = 0;
  int32_t memoryMode = kDiskAccess;
  int32_t capacity = 0;
  uint8_t* buffer = nullptr;
  int32_t compression = 0;
  StreamOperation lastOperation = StreamOperation::kNone;
  // The file a replacing file takes the place of at Close; empty otherwise.
  String replaceTarget;
};

// The bytes left to read, for bounding counts read from the file.
inline int64_t BytesLeft(const File& file) { return int64_t(file.GetCurrentSize()) - int64_t(file.GetPosition()); }

