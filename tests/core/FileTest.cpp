/*
 * Drives File through three kinds of content: plain memory, direct disk access, and disk files
 * held in memory until Close. Disk tests prepare or inspect files with WriteWholeFile and
 * ReadWholeFile, so the bytes are judged without relying on File's own reading. Misuse and failed
 * transfers raise ErrorMsg, or return false after SetThrowOnError(false), while a failed Open or
 * Create returns false and leaves its text in GetLastError. The last error, the warning count,
 * File::m_OpenHandlesCount and the files in the working directory outlive a single File, so tests
 * compare counts with a starting value and rebuild the files they need.
 */
#include "core/File.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "core/Compress.h"

namespace {

// Copies the content from its start to the current size, wherever the position stands. The
// explicit length keeps embedded zero bytes. It suits files held in memory only, since GetBuffer
// gives nullptr for direct disk access.
std::string Bytes(const File& file) {
  return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetCurrentSize()));
}

// Runs body, which must raise an error of class cls with exactly message.
template <class Body>
void ExpectError(const char* cls, const std::string& message, Body body) {
  // Only ErrorMsg is caught here. An exception of another type leaves the helper and fails the
  // test in GoogleTest.
  try {
    body();
    ADD_FAILURE() << "no error raised, expected: " << message;
  } catch (const ErrorMsg& e) {
    EXPECT_STREQ(e.className, cls);
    EXPECT_EQ(std::string(e.message), message);
  }
}

}  // namespace

TEST(FileTest, TypedValuesAreLittleEndianWithoutPadding) {
  File file;
  // The capacity of 4 is far below the 37 bytes written, so the buffer also has to grow in the
  // middle of the sequence.
  file.CreateInMemory(4);
  file.Write(true);
  file.Write('A');
  file.Write(static_cast<unsigned char>(0xFE));
  file.Write(static_cast<int16_t>(-2));
  file.Write(static_cast<uint16_t>(0x1234));
  file.Write(static_cast<int32_t>(0x01020304));
  file.Write(static_cast<uint32_t>(0xA1B2C3D4u));
  file.Write(static_cast<int64_t>(0x0102030405060708ll));
  file.Write(1.0f);
  file.Write(-2.0);
  file.WriteVersion(275);
  // The literal is cut into pieces because a hex escape takes in every hex digit that follows:
  // \x01 joined to A would become one escape. The length 37 must be given, since the zero bytes
  // inside would end the string early. It is 1+1+1+2+2+4+4+8+4+8 = 35 bytes of values plus 2 for
  // the version, where 275 = 0x0113 is stored as 13 01.
  const std::string expected(
      "\x01" "A" "\xFE" "\xFE\xFF" "\x34\x12" "\x04\x03\x02\x01" "\xD4\xC3\xB2\xA1"
      "\x08\x07\x06\x05\x04\x03\x02\x01" "\x00\x00\x80\x3F" "\x00\x00\x00\x00\x00\x00\x00\xC0" "\x13\x01",
      37);
  EXPECT_EQ(Bytes(file), expected);
  EXPECT_EQ(file.GetVersion(), 275);

  file.Seek(0);
  bool b = false;
  char c = 0;
  unsigned char uc = 0;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  int32_t i32 = 0;
  uint32_t u32 = 0;
  int64_t i64 = 0;
  float f = 0;
  double d = 0;
  // The values carry no type marks, so they must be read in the order they were written. The &&
  // chain runs left to right and stops at the first failure.
  ASSERT_TRUE(file.Read(b) && file.Read(c) && file.Read(uc) && file.Read(i16) && file.Read(u16) && file.Read(i32) &&
              file.Read(u32) && file.Read(i64) && file.Read(f) && file.Read(d));
  EXPECT_TRUE(b);
  EXPECT_EQ(c, 'A');
  EXPECT_EQ(uc, 0xFE);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(i32, 0x01020304);
  EXPECT_EQ(u32, 0xA1B2C3D4u);
  EXPECT_EQ(i64, 0x0102030405060708ll);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(d, -2.0);
  File other;
  other.CreateInMemory(0);
  // The version sits behind the 35 bytes of typed values. Copying its two bytes into a second file
  // shows that ReadVersion sets the version from the content and not from an earlier WriteVersion.
  other.Write(file.GetBuffer() + 35, 2);
  other.Seek(0);
  ASSERT_TRUE(other.ReadVersion());
  EXPECT_EQ(other.GetVersion(), 275);
}

TEST(FileTest, StringsAreLengthPrefixed) {
  File file;
  file.CreateInMemory(0);
  file.WriteString(String(""));
  file.WriteString("ab");
  file.WriteString(u"\u00e9z");
  file.WriteString(wString());
  // The prefix is a 32-bit count of characters, not bytes: the wide string has prefix 2 but takes
  // four bytes. The total is 4 + 6 + 8 + 4 = 22, and no terminator is stored.
  EXPECT_EQ(Bytes(file), std::string("\0\0\0\0" "\2\0\0\0ab" "\2\0\0\0\xE9\0z\0" "\0\0\0\0", 22));

  file.Seek(0);
  // Both targets start with text, so reading an empty string has to clear them and not just leave
  // them alone.
  String text("old");
  wString wide(u"old");
  ASSERT_TRUE(file.ReadString(text));
  EXPECT_TRUE(text.IsEmpty());
  ASSERT_TRUE(file.ReadString(text));
  EXPECT_EQ(text, "ab");
  ASSERT_TRUE(file.ReadString(wide));
  EXPECT_TRUE(wide == u"\u00e9z");
  ASSERT_TRUE(file.ReadString(wide));
  EXPECT_TRUE(wide.IsEmpty());
}

TEST(FileTest, NegativeStringLengthReadsEmpty) {
  File file;
  file.CreateInMemory(0);
  file.Write(static_cast<int32_t>(-5));
  file.Write(static_cast<int32_t>(7));
  file.Seek(0);
  String text("x");
  ASSERT_TRUE(file.ReadString(text));
  EXPECT_TRUE(text.IsEmpty());
  // Only the four prefix bytes are consumed, so the next value, 7, is still there to read.
  EXPECT_EQ(file.GetPosition(), 4);
}

// A corrupt string length is refused before anything is allocated or read, in memory and
// on disk, and for both string kinds.
TEST(FileTest, StringLengthBeyondTheContentIsAnError) {
  // With four bytes after the prefix, 5 is the smallest length that fails for a String. 0x7FFFFFFF
  // doubled for 16-bit characters no longer fits in a signed 32-bit size.
  const int32_t lengths[] = {5, 0x10000000, 0x7FFFFFFF};
  for (int32_t length : lengths) {
    SCOPED_TRACE(length);
    WriteWholeFile("strings.bin", std::string(reinterpret_cast<const char*>(&length), 4) + "abcd");
    for (int32_t mode : {File::kDiskAccess, File::kDiskInMemory}) {
      File file;
      ASSERT_TRUE(file.Open("strings.bin", true, mode));
      String text;
      ExpectError("File", "strings.bin: Invalid string length: " + std::to_string(length), [&] { file.ReadString(text); });
      EXPECT_TRUE(text.IsEmpty());
      // Go back to the prefix so the wide read meets the same length.
      file.Seek(0);
      wString wide;
      ExpectError("File", "strings.bin: Invalid string length: " + std::to_string(length), [&] { file.ReadString(wide); });
    }
  }
  // Two characters of 16 bits need four bytes; three remain.
  File file;
  file.CreateInMemory(0);
  file.Write(static_cast<int32_t>(2));
  file.Write("abc", 3);
  file.Seek(0);
  // From here on a failure is a false result, and its text is fetched from GetLastError. The
  // message starts with the colon because a memory file has no name to put before it.
  file.SetThrowOnError(false);
  wString wide;
  EXPECT_FALSE(file.ReadString(wide));
  EXPECT_STREQ(GetLastError().message, ": Invalid string length: 2");
}

TEST(FileTest, ReadPastTheEndOfMemoryIsAReportedFailure) {
  File file;
  file.CreateInMemory(0);
  file.Write("0123456789", 10);
  // Two bytes remain from position 8, so a read of 3 fails. In memory it fails as a whole and the
  // position stays at 8.
  file.Seek(8);
  char out[16] = {};
  EXPECT_TRUE(file.Read(out, 0));
  ExpectError("File", ": Error reading from file (end of file)", [&] { file.Read(out, 3); });
  EXPECT_EQ(file.GetPosition(), 8);
  // A count that would wrap a 32-bit sum.
  ExpectError("File", ": Error reading from file (end of file)", [&] { file.Read(out, INT32_MAX); });
  // Seeking past the end is allowed; it is the following read that fails. Reading zero bytes
  // exactly at the end still succeeds.
  file.Seek(INT32_MAX);
  ExpectError("File", ": Error reading from file (end of file)", [&] { file.Read(out, 1); });
  file.Seek(10);
  EXPECT_TRUE(file.Read(out, 0));

  file.SetThrowOnError(false);
  file.Seek(9);
  EXPECT_FALSE(file.Read(out, 2));
  EXPECT_EQ(file.GetPosition(), 9);
  EXPECT_TRUE(file.Read(out, 1));
  EXPECT_EQ(out[0], '9');
}

TEST(FileTest, ReadPastTheEndOfADiskFileIsAReportedFailure) {
  WriteWholeFile("short.bin", "abc");
  File file;
  ASSERT_TRUE(file.Open("short.bin"));
  char out[8];
  ExpectError("File", "short.bin: Error reading from file (end of file)", [&] { file.Read(out, 4); });
  // Unlike the memory case, a failed disk read has used up the three bytes that were there, so a
  // caller must seek before trying again.
  EXPECT_EQ(file.GetPosition(), 3);
  file.Seek(0);
  EXPECT_TRUE(file.Read(out, 3));
}

TEST(FileTest, MemoryWritesOverwriteAndGrow) {
  File file;
  file.CreateInMemory(2);
  file.Write("abcdef", 6);
  file.Seek(2);
  file.Write("XY", 2);
  EXPECT_EQ(Bytes(file), "abXYef");
  file.Seek(5);
  // Starting at 5 in six bytes, the three new ones replace the last byte and add two, giving size
  // 8.
  file.Write("123", 3);
  EXPECT_EQ(Bytes(file), "abXYe123");
  // A write beyond the end leaves zeros in the gap.
  file.Seek(10);
  file.Write("Z", 1);
  EXPECT_EQ(Bytes(file), std::string("abXYe123\0\0Z", 11));
  // ClearSize drops the content but leaves the position at 11, so a write right after it would
  // start there. ClearMemory also resets the position.
  file.ClearSize();
  EXPECT_EQ(file.GetCurrentSize(), 0);
  EXPECT_EQ(file.GetPosition(), 11);
  file.ClearMemory();
  EXPECT_EQ(file.GetPosition(), 0);
}

TEST(FileTest, DiskReadsAndWritesMix) {
  File file;
  // The second argument false keeps the new file readable as well; with the default it can only be
  // written.
  ASSERT_TRUE(file.Create("mix.bin", false));
  file.Write("hello world", 11);
  file.Seek(6);
  char out[6] = {};
  ASSERT_TRUE(file.Read(out, 5));
  EXPECT_STREQ(out, "world");
  // This write follows a read with no Seek between them, and the read below follows a write the
  // same way. C streams demand a positioning call at such a switch, so File has to take care of
  // it. The bytes land at 11, right after the word just read.
  file.Write("!!", 2);
  file.Seek(0);
  file.Write("J", 1);
  ASSERT_TRUE(file.Read(out, 4));
  EXPECT_EQ(std::string(out, 4), "ello");
  EXPECT_EQ(file.GetCurrentSize(), 13);
  file.Close();
  EXPECT_EQ(ReadWholeFile("mix.bin"), "Jello world!!");
}

TEST(FileTest, HeldInMemoryFileIsWrittenBackOnlyWhenModified) {
  WriteWholeFile("held.bin", "0123456789");
  {
    File file;
    ASSERT_TRUE(file.Open("held.bin", false, File::kDiskInMemory));
    ASSERT_NE(file.GetBuffer(), nullptr);
    EXPECT_EQ(Bytes(file), "0123456789");
    file.Truncate(4);
    // Truncate moves the position to the new end, which is why the next write appends and gives
    // 0123ab.
    EXPECT_EQ(file.GetPosition(), 4);
    file.Write("ab", 2);
    file.Close();
  }
  EXPECT_EQ(ReadWholeFile("held.bin"), "0123ab");

  // Not modified, or read-only: the disk file is left as it is, even when it changed meanwhile.
  for (bool readOnly : {false, true}) {
    File file;
    ASSERT_TRUE(file.Open("held.bin", readOnly, File::kDiskInMemory));
    // Change the disk file behind the held copy. A write-back at Close would bring 0123ab back and
    // so give itself away.
    WriteWholeFile("held.bin", "changed");
    file.Close();
    EXPECT_EQ(ReadWholeFile("held.bin"), "changed");
    // Restore the content for the next round and for the open after the loop.
    WriteWholeFile("held.bin", "0123ab");
  }
  File file;
  ASSERT_TRUE(file.Open("held.bin", true, File::kDiskInMemory));
  ExpectError("File", "held.bin: File is not writeable", [&] { file.Write("x", 1); });
}

TEST(FileTest, CloseWithKeepBufferHandsTheBufferOver) {
  File file;
  file.CreateInMemory(0);
  file.Write("kept", 4);
  // Take the pointer before Close, because GetBuffer gives nullptr afterwards. With Close(true)
  // the caller owns the array and must free it with delete[].
  uint8_t* buffer = file.GetBuffer();
  file.Close(true);
  EXPECT_EQ(file.GetCurrentSize(), 0);
  EXPECT_EQ(file.GetBuffer(), nullptr);
  EXPECT_EQ(std::memcmp(buffer, "kept", 4), 0);
  delete[] buffer;
}

TEST(FileTest, TruncateShortensDiskFilesOnly) {
  File file;
  ASSERT_TRUE(file.Create("trunc.bin", false));
  file.Write("0123456789", 10);
  EXPECT_TRUE(file.Truncate(10));
  // A size beyond the end succeeds without lengthening the file: it stays at 10 bytes.
  EXPECT_TRUE(file.Truncate(20));
  EXPECT_EQ(file.GetCurrentSize(), 10);
  EXPECT_TRUE(file.Truncate(3));
  EXPECT_EQ(file.GetCurrentSize(), 3);
  EXPECT_EQ(file.GetPosition(), 3);
  file.Write("x", 1);
  file.Close();
  EXPECT_EQ(ReadWholeFile("trunc.bin"), "012x");

  // Open without further arguments is read-only, so Truncate is refused and the file keeps its
  // bytes.
  ASSERT_TRUE(file.Open("trunc.bin"));
  ExpectError("File", "trunc.bin: Can not delete data without write permission", [&] { file.Truncate(1); });
  EXPECT_EQ(ReadWholeFile("trunc.bin"), "012x");
}

TEST(FileTest, OpenAndCreateFailuresAreWarnings) {
  int32_t before = GetWarningCount();
  File file;
  // The last argument false silences the warning, but the name is taken over even though the open
  // failed.
  EXPECT_FALSE(file.Open("missing.bin", true, File::kDiskAccess, false));
  EXPECT_EQ(GetWarningCount(), before);
  EXPECT_EQ(file.GetName(), "missing.bin");

  EXPECT_FALSE(file.Open("missing\\Other.bin"));
  ErrorMsg last = GetLastError();
  EXPECT_STREQ(last.className, "File");
  // The message quotes the path as the caller wrote it, backslash included.
  EXPECT_STREQ(last.message, "Open() failed: No such file or directory, file:'missing\\Other.bin'");

  std::filesystem::create_directory("folder");
  EXPECT_FALSE(file.Open("folder"));
  EXPECT_STREQ(GetLastError().message, "Open() failed: Is a directory, file:'folder'");
  // A pipe is refused at once, not waited on until some writer comes.
  std::filesystem::remove("pipe.bin");
  // mkfifo fails when the name exists, so a pipe left by an earlier run is removed first.
  ASSERT_EQ(::mkfifo("pipe.bin", 0600), 0);
  EXPECT_FALSE(file.Open("pipe.bin"));
  EXPECT_STREQ(GetLastError().message, "Open() failed: Not a regular file, file:'pipe.bin'");

  EXPECT_FALSE(file.Create("no-such-folder/new.bin"));
  last = GetLastError();
  EXPECT_STREQ(last.message, "Create() failed: No such file or directory, file:'no-such-folder/new.bin'");
  EXPECT_FALSE(file.Create("no-such-folder/quiet.bin", true, false));
  // The quiet failure left no message, so the last error still names new.bin.
  EXPECT_STREQ(GetLastError().message, "Create() failed: No such file or directory, file:'no-such-folder/new.bin'");
}

TEST(FileTest, OpenResolvesDataPaths) {
  WriteWholeFile("Sub/Data.BIN", "abc");
  File file;
  // Backslashes count as separators and letter case is ignored: the file on disk is Sub/Data.BIN.
  ASSERT_TRUE(file.Open("sub\\data.bin"));
  EXPECT_EQ(file.GetCurrentSize(), 3);
}

TEST(FileTest, OpenHandlesAreCounted) {
  const int32_t start = File::m_OpenHandlesCount.load();
  WriteWholeFile("count.bin", "abc");
  {
    File a, b, memory;
    ASSERT_TRUE(a.Open("count.bin"));
    ASSERT_TRUE(b.Create("count2.bin"));
    memory.CreateInMemory(16);
    // Two handles for three files, since memory content needs none. Below, a second Close and a
    // failed Open leave the count alone, and the destructor of b gives back the last handle.
    EXPECT_EQ(File::m_OpenHandlesCount.load(), start + 2);
    a.Close();
    EXPECT_EQ(File::m_OpenHandlesCount.load(), start + 1);
    a.Close();
    EXPECT_EQ(File::m_OpenHandlesCount.load(), start + 1);
    EXPECT_FALSE(a.Open("missing.bin", true, File::kDiskAccess, false));
    EXPECT_EQ(File::m_OpenHandlesCount.load(), start + 1);
  }
  EXPECT_EQ(File::m_OpenHandlesCount.load(), start);

  File file;
  ASSERT_TRUE(file.Open("count.bin"));
  // With the counter forced to 0, Close would bring it to -1; it reports that and stays at 0. The
  // saved value still includes this file's handle, so open - 1 puts the shared counter right for
  // later tests.
  const int32_t open = File::m_OpenHandlesCount.exchange(0);
  file.Close();
  EXPECT_STREQ(GetLastError().message, "Invalid m_OpenHandlesCount !");
  EXPECT_EQ(File::m_OpenHandlesCount.load(), 0);
  File::m_OpenHandlesCount = open - 1;
}

TEST(FileTest, PermissionErrorsCarryTheFileName) {
  File file;
  // Create is write-only and Open read-only by default, so the same file meets both refusals.
  // Compression needs a file that can be read and written.
  ASSERT_TRUE(file.Create("wo.bin"));
  char c;
  ExpectError("File", "wo.bin: File is not readable", [&] { file.Read(c); });
  ExpectError("File", "wo.bin: Can not set compression of none readable file", [&] { file.SetCompression(2); });
  file.Close();
  ASSERT_TRUE(file.Open("wo.bin"));
  ExpectError("File", "wo.bin: File is not writeable", [&] { file.Write(c); });
  ExpectError("File", "wo.bin: Can not set compression of none writable file", [&] { file.SetCompression(2); });
  ExpectError("File", "wo.bin: fseek failed: -1", [&] { file.Seek(-1); });

  file.SetThrowOnError(false);
  EXPECT_FALSE(file.Write(c));
  EXPECT_TRUE(file.IsErrorSet());
}

TEST(FileTest, ModificationTimeOfTheOpenFile) {
  WriteWholeFile("dated.bin", "x");
  // The file clock may count from another epoch than the system clock, hence the conversion.
  // GetModificationTime reports seconds since the Unix epoch, and -1 while no disk file is open.
  const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1577836800)));
  std::filesystem::last_write_time("dated.bin", when);
  File file;
  EXPECT_EQ(file.GetModificationTime(), -1);
  ASSERT_TRUE(file.Open("dated.bin"));
  EXPECT_EQ(file.GetModificationTime(), 1577836800);
  file.Close();
  file.CreateInMemory(0);
  EXPECT_EQ(file.GetModificationTime(), -1);
}

TEST(FileTest, ReserveBufferAndChecksum) {
  File disk;
  ASSERT_TRUE(disk.Create("reserve.bin", false));
  EXPECT_EQ(disk.ReserveBuffer(4), nullptr);
  disk.Write("Wikipedia", 9);
  EXPECT_EQ(disk.GetBuffer(), nullptr);
  // The value is the Adler-32 sum of the nine letters: the low half is 1 + 919 = 920 = 0x0398, the
  // high half, the sum of the running totals, is 4582 = 0x11E6. Computing it loads the disk file
  // into memory, so GetBuffer changes from nullptr to a buffer.
  EXPECT_EQ(disk.GetChecksum(), 0x11E60398u);
  ASSERT_NE(disk.GetBuffer(), nullptr);
  // Now held in memory: a change reaches the disk at close.
  disk.Seek(0);
  disk.Write("w", 1);
  disk.Close();
  EXPECT_EQ(ReadWholeFile("reserve.bin"), "wikipedia");

  File memory;
  memory.CreateInMemory(0);
  // ReserveBuffer sets the size at once, and the caller fills the bytes in afterwards. It returns
  // nullptr for a negative size, as it does above for direct disk access.
  uint8_t* buffer = memory.ReserveBuffer(9);
  ASSERT_NE(buffer, nullptr);
  std::memcpy(buffer, "Wikipedia", 9);
  EXPECT_EQ(memory.GetCurrentSize(), 9);
  EXPECT_EQ(memory.GetChecksum(), 0x11E60398u);
  EXPECT_EQ(memory.ReserveBuffer(-1), nullptr);
}

TEST(FileTest, GetSizeMeasuresOnlyDiskAccessFiles) {
  WriteWholeFile("sized.bin", "12345");
  File file;
  ASSERT_TRUE(file.Open("sized.bin", false, File::kDiskInMemory));
  file.Seek(5);
  file.Write("678", 3);
  // The held copy counts, 5 + 3 = 8, although the disk still has five bytes until Close. With
  // direct disk access the real file is measured, so the outside change below shows up as 1.
  EXPECT_EQ(file.GetSize(), 8);
  file.Close();
  ASSERT_TRUE(file.Open("sized.bin", false));
  EXPECT_EQ(file.GetSize(), 8);
  WriteWholeFile("sized.bin", "1");
  EXPECT_EQ(file.GetSize(), 1);
}

TEST(FileTest, InvalidLengthsAreRefused) {
  File file;
  file.CreateInMemory(0);
  char c = 0;
  ExpectError("File", ": Invalid read length: -1", [&] { file.Read(&c, -1); });
  ExpectError("File", ": Invalid write length: -1 at position 0", [&] { file.Write(&c, -1); });
  // Seeking to the limit is allowed, but one more byte would pass it. The refused write leaves the
  // size at 0.
  file.Seek(File::kMaxContentSize);
  ExpectError("File", ": Invalid write length: 1 at position 2147450879", [&] { file.Write(c); });
  ExpectError("File", ": Invalid length: -2", [&] { file.Truncate(-2); });
  EXPECT_EQ(file.GetCurrentSize(), 0);
}

// /dev/full accepts opening and fails every write that reaches it.
TEST(FileTest, FailedWritesAndClosesAreReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const int32_t start = File::m_OpenHandlesCount.load();
  {
    File file;
    ASSERT_TRUE(file.Create("/dev/full"));
    // The eight bytes only reach a buffer, so the write succeeds and the failure first shows at
    // Close, as a message and not an exception. The handle is given back even so.
    EXPECT_TRUE(file.Write("buffered", 8));
    file.Close();
    EXPECT_STREQ(GetLastError().message, "Could not close file: '/dev/full' - No space left on device");
    EXPECT_EQ(File::m_OpenHandlesCount.load(), start);

    ASSERT_TRUE(file.Create("/dev/full"));
    // One mebibyte does not fit the buffer, so this failure comes from Write itself.
    std::string large(1 << 20, 'x');
    ExpectError("File", "/dev/full: Error writing to file (No space left on device)",
                [&] { file.Write(large.data(), static_cast<int32_t>(large.size())); });
  }
  EXPECT_EQ(File::m_OpenHandlesCount.load(), start);

  // A write-back that fails at close is reported, and the file is closed all the same.
  File file;
  ASSERT_TRUE(file.Open("/dev/full", false, File::kDiskInMemory));
  file.Write("lost", 4);
  EXPECT_THROW(file.Close(), ErrorMsg);
  EXPECT_EQ(file.GetBuffer(), nullptr);
  EXPECT_EQ(file.GetCurrentSize(), 0);
  EXPECT_EQ(File::m_OpenHandlesCount.load(), start);
}

// A replacing file takes the old file's place only when it is closed complete: before Close,
// after an error thrown while writing, and when it can not be written, the old file stays.
TEST(FileTest, AReplacingFileTakesThePlaceOfTheOldOneOnlyWhenComplete) {
  WriteWholeFile("state.bin", "old");
  {
    File file;
    ASSERT_TRUE(file.CreateReplacing("state.bin"));
    file.WriteString("new content");
    EXPECT_EQ(ReadWholeFile("state.bin"), "old") << "nothing replaced before Close";
    EXPECT_TRUE(std::filesystem::exists("state.bin.tmp"));
    EXPECT_TRUE(file.Close());
  }
  EXPECT_FALSE(std::filesystem::exists("state.bin.tmp"));
  // Skip the four bytes of the length prefix.
  EXPECT_EQ(ReadWholeFile("state.bin").substr(4), "new content");

  // Left without Close (the writer threw): the temporary file goes, the old one stays.
  try {
    File file;
    ASSERT_TRUE(file.CreateReplacing("state.bin"));
    file.WriteString("half");
    // Error throws, and unwinding destroys the file without a Close. That path must drop the
    // temporary file.
    file.Error("Writer failed");
  } catch (const ErrorMsg&) {
  }
  EXPECT_FALSE(std::filesystem::exists("state.bin.tmp"));
  EXPECT_EQ(ReadWholeFile("state.bin").substr(4), "new content");

  // Compressed at Close, and read back through the container.
  {
    File file;
    ASSERT_TRUE(file.CreateReplacing("state.bin"));
    file.WriteString("packed");
    file.SetCompression(3);
    EXPECT_TRUE(file.Close());
    File back;
    // A plain Open unpacks the content; the reader need not know that it was compressed.
    ASSERT_TRUE(back.Open("state.bin"));
    String text;
    back.ReadString(text);
    EXPECT_STREQ(text.CStr(), "packed");
  }

  // A target that can not be replaced (a folder of that name): reported, not announced.
  std::filesystem::create_directories("folder.bin/inside");
  {
    File file;
    ASSERT_TRUE(file.CreateReplacing("folder.bin"));
    file.WriteString("x");
    // The failure comes back as false, not as an exception, and the temporary file is removed.
    EXPECT_FALSE(file.Close());
  }
  EXPECT_FALSE(std::filesystem::exists("folder.bin.tmp"));
  EXPECT_TRUE(std::filesystem::is_directory("folder.bin"));
  std::filesystem::remove_all("folder.bin");
}
