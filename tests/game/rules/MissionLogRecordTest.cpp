// The mission log's entries and its record in game.sv: a log comes back from its record with
// its kinds, keys and first unseen entry; records of the older format start with the count;
// damaged records are refused with the log left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestSupport.h"
#include "core/File.h"
#include "game/gui/MissionLogGui.h"

namespace {

// A memory file holding the version and the bytes that bytes() writes, rewound to be read.
template <class F>
void Prepare(File& file, uint16_t version, F bytes) {
  ASSERT_TRUE(file.CreateInMemory(256));
  file.WriteVersion(version);
  bytes(file);
  file.Seek(0);
  file.ReadVersion();
}

void WriteKey(File& file, int32_t kind, const char* key) {
  file.Write(kind);
  file.WriteString(key);
}

TEST(MissionLogRecordTest, ALogComesBackFromItsRecord) {
  MissionLogGui log;
  log.AddEntry(1, "find_the_ruby");
  log.AddEntry(0, "village_news");
  log.Show(true);  // seen
  log.Show(false);
  log.AddEntry(2, "itm_ruby");
  log.AddEntry(3, "book_of_the_well");
  log.AddEntry(1, "");
  ASSERT_EQ(log.GetNewEntryIndex(), 2);

  File file;
  ASSERT_TRUE(file.CreateInMemory(256));
  file.WriteVersion(276);
  log.Save(file);
  file.Seek(0);
  file.ReadVersion();
  MissionLogGui loaded;
  loaded.AddEntry(0, "from the game before");
  loaded.Load(file);
  EXPECT_EQ(BytesLeft(file), 0);
  ASSERT_EQ(loaded.GetEntries().size(), 5u);
  const char* keys[] = {"find_the_ruby", "village_news", "itm_ruby", "book_of_the_well", ""};
  const int kinds[] = {1, 0, 2, 3, 1};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(loaded.GetEntries()[i].kind, kinds[i]) << i;
    EXPECT_STREQ(loaded.GetEntries()[i].key.CStr(), keys[i]) << i;
  }
  // The unseen entry is the saved one, not the first one the load added again.
  EXPECT_EQ(loaded.GetNewEntryIndex(), 2);
}

TEST(MissionLogRecordTest, AnEmptyLogIsItsIndexAndACountOfZero) {
  MissionLogGui log;
  File file;
  ASSERT_TRUE(file.CreateInMemory(64));
  log.Save(file);
  ASSERT_EQ(file.GetCurrentSize(), 8);
  int32_t index = 0, count = 1;
  file.Seek(0);
  file.Read(index);
  file.Read(count);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(count, 0);
}

// Records of format 252 and older have no unseen index: they start with the count, and the
// log they give has no unseen entry.
TEST(MissionLogRecordTest, AnOlderRecordStartsWithTheCount) {
  File file;
  Prepare(file, 252, [](File& f) {
    f.Write(int32_t(2));
    WriteKey(f, 1, "find_the_ruby");
    WriteKey(f, 3, "book_of_the_well");
  });
  MissionLogGui log;
  log.Load(file);
  ASSERT_EQ(log.GetEntries().size(), 2u);
  EXPECT_STREQ(log.GetEntries()[1].key.CStr(), "book_of_the_well");
  EXPECT_EQ(log.GetNewEntryIndex(), -1);
  EXPECT_EQ(BytesLeft(file), 0);
}

TEST(MissionLogRecordTest, ABookIsLoggedOncePerKey) {
  MissionLogGui log;
  EXPECT_TRUE(log.AddEntry(3, "book"));
  EXPECT_FALSE(log.AddEntry(3, "book"));
  EXPECT_TRUE(log.AddEntry(3, "Book"));
  // Other kinds repeat.
  EXPECT_TRUE(log.AddEntry(1, "book"));
  EXPECT_TRUE(log.AddEntry(1, "book"));
  EXPECT_FALSE(log.AddEntry(4, "no such kind"));
  EXPECT_FALSE(log.AddEntry(-1, "no such kind"));
  EXPECT_EQ(log.GetEntries().size(), 4u);
}

TEST(MissionLogRecordTest, OpeningTheLogSeesTheUnseenEntry) {
  MissionLogGui log;
  log.AddEntry(0, "a");
  log.AddEntry(0, "b");
  EXPECT_EQ(log.GetNewEntryIndex(), 0);
  log.Show(true);
  EXPECT_EQ(log.GetNewEntryIndex(), -1);
  // While it is open a new entry is unseen until it is opened again.
  log.AddEntry(1, "c");
  log.Show(true);
  EXPECT_EQ(log.GetNewEntryIndex(), 2);
  log.Show(false);
  log.Show(true);
  EXPECT_EQ(log.GetNewEntryIndex(), -1);
  log.Clear();
  EXPECT_TRUE(log.GetEntries().empty());
}

TEST(MissionLogRecordTest, ADamagedRecordIsRefusedAndTheLogStays) {
  struct Case {
    const char* what;
    uint16_t version;
    std::string bytes;  // the record after the version
    const char* message;
  };
  auto i32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto entry = [&](int32_t kind, const std::string& key) { return i32(kind) + i32(int32_t(key.size())) + key; };
  const Case cases[] = {
      {"no record at all", 276, "", "end of file"},
      {"a negative count", 276, i32(-1) + i32(-1), "Invalid mission log entry count: -1"},
      {"more entries than bytes", 276, i32(-1) + i32(1000) + entry(1, "a"), "Invalid mission log entry count: 1000"},
      {"a huge count", 276, i32(-1) + i32(0x7fffffff), "Invalid mission log entry count: 2147483647"},
      {"an unseen index past the entries", 276, i32(1) + i32(1) + entry(1, "a"), "Invalid mission log entry index: 1"},
      {"an unseen index below -1", 276, i32(-2) + i32(1) + entry(1, "a"), "Invalid mission log entry index: -2"},
      {"an unseen index without entries", 276, i32(0) + i32(0), "Invalid mission log entry index: 0"},
      {"a kind past the four", 276, i32(-1) + i32(1) + entry(4, "a"), "Invalid mission log entry kind: 4"},
      {"a negative kind", 276, i32(-1) + i32(1) + entry(-1, "a"), "Invalid mission log entry kind: -1"},
      {"a key longer than the limit", 276, i32(-1) + i32(1) + i32(1) + i32(5000) + std::string(5000, 'k'),
       "Invalid mission log key length: 5000"},
      {"a key longer than the file", 276, i32(-1) + i32(1) + i32(1) + i32(40) + "short",
       "Invalid mission log key length: 40"},
      {"an entry cut short", 276, i32(-1) + i32(2) + entry(1, "abcdefgh") + i32(1), "end of file"},
      {"an older record cut short", 252, i32(1) + i32(0), "Invalid mission log entry count: 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    File file;
    Prepare(file, c.version, [&](File& f) {
      if (!c.bytes.empty()) f.Write(c.bytes.data(), int32_t(c.bytes.size()));
    });
    MissionLogGui log;
    log.AddEntry(1, "kept");
    const std::string error = ErrorOf([&] { log.Load(file); });
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_STREQ(log.GetEntries()[0].key.CStr(), "kept");
    EXPECT_EQ(log.GetNewEntryIndex(), 0);
  }
  // A length of 0 or less is an empty key without bytes.
  File file;
  Prepare(file, 276, [&](File& f) {
    const std::string bytes = i32(-1) + i32(1) + i32(2) + i32(-5);
    f.Write(bytes.data(), int32_t(bytes.size()));
  });
  MissionLogGui log;
  EXPECT_EQ(ErrorOf([&] { log.Load(file); }), "");
  ASSERT_EQ(log.GetEntries().size(), 1u);
  EXPECT_TRUE(log.GetEntries()[0].key.IsEmpty());
}

}  // namespace
