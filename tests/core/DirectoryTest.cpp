/*
 * Runs pattern deletion, tree deletion and save-slot mirroring on real folders below the current
 * directory and checks what is left on disk. Many paths are given with backslashes or in another
 * case than on disk, so the results also depend on finding the real names. DirectoryTest rebuilds
 * the folders before each test and checks afterwards that the current directory is unchanged;
 * MirrorTest adds a slot and its source folder. Links point into "outside", whose files must
 * survive, so a followed link is noticed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/FileSystem.h"

namespace fs = std::filesystem;

namespace {

// Directory iteration has no fixed order, hence the sort. It goes by byte value: capitals come
// before small letters, and UTF-8 names that start with a non-ASCII character come last.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void MakeReadOnly(const std::string& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// Whether permissions bind this process (they do not for the superuser).
bool PermissionsApply() {
  // The folder is readable but not writable, so creating a file in it fails if permissions bind.
  // The existence of probe/x afterwards gives the answer, which relies on WriteWholeFile returning
  // when it cannot create the file.
  fs::create_directories("probe");
  fs::permissions("probe", fs::perms::owner_read | fs::perms::owner_exec);
  WriteWholeFile("probe/x", "x");
  bool denied = !fs::exists("probe/x");
  fs::permissions("probe", fs::perms::owner_all);
  fs::remove_all("probe");
  return denied;
}

class DirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    start = fs::current_path();
    // Leftovers of an earlier test would change the counts and name lists. The names are fixed, so
    // tests running at once in the same directory would delete each other's folders. The
    // error_code overloads keep a folder that cannot be handled from throwing here.
    for (const char* folder : {"save", "outside", "tree", "pattern"}) {
      std::error_code ec;
      if (fs::exists(folder, ec)) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
      fs::remove_all(folder, ec);
    }
    WriteWholeFile("outside/keep.txt", "outside");
    WriteWholeFile("outside/folder/inner.txt", "inner");
  }
  // No operation changes the current directory.
  void TearDown() override { EXPECT_EQ(fs::current_path(), start); }
  fs::path start;
};

TEST_F(DirectoryTest, DeleteFilesByPatternDeletesMatchingFilesOnly) {
  WriteWholeFile("pattern/Quick/a.ld", "a");
  WriteWholeFile("pattern/Quick/B.LD", "b");
  WriteWholeFile("pattern/Quick/readonly.ld", "r");
  MakeReadOnly("pattern/Quick/readonly.ld");
  WriteWholeFile("pattern/Quick/keep.txt", "k");
  WriteWholeFile("pattern/Quick/sub.ld/inner.ld", "i");  // a folder that matches is skipped
  // The target is absolute because a relative one would be resolved from the folder that holds the
  // link.
  fs::create_symlink(fs::absolute("outside/keep.txt"), "pattern/Quick/link.ld");

  // The four are a.ld, B.LD, readonly.ld and the link itself.
  EXPECT_EQ(DeleteFilesByPattern("PATTERN\\quick\\*.LD"), 4);
  EXPECT_EQ(Names("pattern/Quick"), (std::vector<std::string>{"keep.txt", "sub.ld"}));
  EXPECT_EQ(ReadWholeFile("pattern/Quick/sub.ld/inner.ld"), "i");
  EXPECT_EQ(ReadWholeFile("outside/keep.txt"), "outside");  // the link went, not its target

  EXPECT_EQ(DeleteFilesByPattern("pattern\\quick\\*.ld"), 0);   // nothing matches any more
  EXPECT_EQ(DeleteFilesByPattern("pattern\\missing\\*.ld"), 0);  // the folder cannot be read
  // Nothing follows the last backslash, so the pattern is empty and matches no file.
  EXPECT_EQ(DeleteFilesByPattern("pattern\\quick\\"), 0);
}

TEST_F(DirectoryTest, DeleteFilesByPatternWithoutFolderUsesTheCurrentFolder) {
  WriteWholeFile("dfp1.sav", "x");
  WriteWholeFile("dfp2.sav", "x");
  WriteWholeFile("dfp10.sav", "x");
  // "?" stands for exactly one character, so dfp10.sav stays and is the one file left for "dfp*"
  // to take.
  EXPECT_EQ(DeleteFilesByPattern("DFP?.sav"), 2);
  EXPECT_TRUE(fs::exists("dfp10.sav"));
  EXPECT_EQ(DeleteFilesByPattern("dfp*"), 1);

  // "*.*" also takes names without a dot.
  WriteWholeFile("pattern/plain", "x");
  WriteWholeFile("pattern/dotted.x", "x");
  EXPECT_EQ(DeleteFilesByPattern("pattern/*.*"), 2);
}

TEST_F(DirectoryTest, DeleteDirectoryTreeRemovesLinksWithoutFollowingThem) {
  WriteWholeFile("tree/current/a.ld", "a");
  WriteWholeFile("tree/current/deep/er/b.ld", "b");
  WriteWholeFile("tree/current/readonly.ld", "r");
  MakeReadOnly("tree/current/readonly.ld");
  fs::create_directory_symlink(fs::absolute("outside/folder"), "tree/current/deep/folderlink");
  fs::create_symlink(fs::absolute("outside/keep.txt"), "tree/current/filelink");
  fs::create_symlink("nowhere", "tree/current/dangling");

  // Nonzero means success here, the reverse of the mirror functions, which return 0 when all went
  // well.
  EXPECT_NE(DeleteDirectoryTree("TREE\\Current"), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status("tree/current")));
  EXPECT_TRUE(fs::exists("tree"));
  EXPECT_EQ(ReadWholeFile("outside/keep.txt"), "outside");
  EXPECT_EQ(ReadWholeFile("outside/folder/inner.txt"), "inner");

  EXPECT_EQ(DeleteDirectoryTree("tree\\current"), 0);  // gone already
  EXPECT_EQ(DeleteDirectoryTree(""), 0);
  WriteWholeFile("tree/file.ld", "f");
  EXPECT_EQ(DeleteDirectoryTree("tree\\file.ld"), 0);  // not a folder
  EXPECT_EQ(ReadWholeFile("tree/file.ld"), "f");
}

TEST_F(DirectoryTest, DeleteDirectoryTreeOnALinkRemovesTheLinkOnly) {
  // With a separator at its end, a path to a link can resolve to the folder behind it, so the
  // second form must not reach the contents of "outside". The second round also needs the first to
  // have removed the link, or creating it again would throw.
  for (const char* given : {"tree\\link", "tree\\link\\"}) {
    fs::create_directories("tree");
    fs::create_directory_symlink(fs::absolute("outside"), "tree/link");
    EXPECT_NE(DeleteDirectoryTree(given), 0) << given;
    // symlink_status looks at the link itself; exists on the plain path would follow it and report
    // on the target.
    EXPECT_FALSE(fs::exists(fs::symlink_status("tree/link"))) << given;
    EXPECT_EQ(Names("outside"), (std::vector<std::string>{"folder", "keep.txt"})) << given;
  }
}

TEST_F(DirectoryTest, DeleteDirectoryTreeReportsAFailedDeletion) {
  if (!PermissionsApply()) GTEST_SKIP() << "permissions do not apply to this user";
  WriteWholeFile("tree/current/locked/a.ld", "a");
  // Removing a file needs write permission on its folder, so a.ld cannot go and the whole call has
  // to report 0.
  fs::permissions("tree/current/locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(DeleteDirectoryTree("tree\\current"), 0);
  // Rights are given back before the check and so that the next SetUp can clear the tree.
  fs::permissions("tree/current/locked", fs::perms::owner_all);
  EXPECT_TRUE(fs::exists("tree/current/locked/a.ld"));
}

// A save slot and the working folder "current" beside it.
class MirrorTest : public DirectoryTest {
 protected:
  void SetUp() override {
    // Must come first, since it deletes the whole save folder.
    DirectoryTest::SetUp();
    WriteWholeFile("save/profile/current/a.ld", "new a");
    WriteWholeFile("save/profile/current/b.ld", "new b");
    WriteWholeFile("save/profile/current/H\xC3\xB6hle.ld", "cave");               // Höhle
    WriteWholeFile("save/profile/current/\xE6\xB4\x9E\xE7\xAA\x9F.ld", "grotto");  // 洞窟
    WriteWholeFile("save/profile/current/note.txt", "not mirrored");
    // Matches *.ld by its ending, yet is not expected in the slot after a mirror run.
    WriteWholeFile("save/profile/current/.hidden.ld", "hidden");
    WriteWholeFile("save/profile/save 1/b.ld", "old b");
    WriteWholeFile("save/profile/save 1/gone.ld", "stale");
    WriteWholeFile("save/profile/save 1/keep.txt", "other pattern");
  }
  static fs::file_time_type Time(const std::string& path) { return fs::last_write_time(path); }
};

TEST_F(MirrorTest, SyncSaveDirectoryMakesTheSlotEqualToCurrent) {
  // Only the slot is passed; the source is the folder "current" beside it.
  EXPECT_EQ(SyncSaveDirectory("save\\profile\\save 1\\"), 0);
  const std::string slot = "save/profile/save 1/";
  // a.ld and the two non-ASCII names are new, gone.ld has no counterpart in current and is
  // deleted, and keep.txt stays because it does not match the pattern.
  EXPECT_EQ(Names(slot), (std::vector<std::string>{"H\xC3\xB6hle.ld", "a.ld", "b.ld", "keep.txt",
                                                   "\xE6\xB4\x9E\xE7\xAA\x9F.ld"}));
  EXPECT_EQ(ReadWholeFile(slot + "a.ld"), "new a");
  EXPECT_EQ(ReadWholeFile(slot + "b.ld"), "new b");
  EXPECT_EQ(ReadWholeFile(slot + "H\xC3\xB6hle.ld"), "cave");
  EXPECT_EQ(ReadWholeFile(slot + "\xE6\xB4\x9E\xE7\xAA\x9F.ld"), "grotto");
  EXPECT_EQ(ReadWholeFile(slot + "keep.txt"), "other pattern");
  // The copy takes over the source's time, which lets a later run recognise the file as current.
  EXPECT_EQ(Time(slot + "a.ld"), Time("save/profile/current/a.ld"));
  EXPECT_EQ(Names("save/profile/current").size(), 6u);  // the source is left alone
}

// The state file a save writes next is left as the slot holds it, whether current has it
// (not copied over) or lacks it (not deleted); every other file is mirrored as always.
TEST_F(MirrorTest, TheKeptStateFileIsLeftAsTheSlotHoldsIt) {
  struct Case {
    // The name passed as the file to keep; "file" is the one then looked at. Keeping gone.ld, for
    // instance, must not stop b.ld from becoming "new b", and a kept name found in neither folder
    // changes nothing.
    const char* keep;
    const char* file;
    const char* expected;  // null: the file is gone
  };
  const Case cases[] = {
      {"b.ld", "b.ld", "old b"},      {"b.ld", "gone.ld", nullptr}, {"b.ld", "a.ld", "new a"},
      {"gone.ld", "gone.ld", "stale"}, {"gone.ld", "b.ld", "new b"}, {"missing.ld", "gone.ld", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keep) + " / " + c.file);
    // The previous case has mirrored into the slot, so its old state is restored each time. a.ld
    // is removed so that its presence proves a fresh copy.
    WriteWholeFile("save/profile/save 1/b.ld", "old b");
    WriteWholeFile("save/profile/save 1/gone.ld", "stale");
    fs::remove("save/profile/save 1/a.ld");
    EXPECT_EQ(SyncSaveDirectory("save\\profile\\save 1\\", c.keep), 0);
    const std::string path = std::string("save/profile/save 1/") + c.file;
    if (c.expected) {
      EXPECT_EQ(ReadWholeFile(path), c.expected);
    } else {
      EXPECT_FALSE(fs::exists(path));
    }
  }
}

TEST_F(MirrorTest, FilesWithTheSameTimeAreNotCopiedAgain) {
  const std::string slot = "save/profile/save 1/";
  ASSERT_EQ(SyncSaveDirectory("save/profile/save 1/"), 0);
  // Same time, other content: counts as current and stays.
  WriteWholeFile(slot + "a.ld", "edited");
  // Writing sets a new time, so the time has to be put back after the content.
  fs::last_write_time(slot + "a.ld", Time("save/profile/current/a.ld"));
  // Other time: copied again.
  WriteWholeFile(slot + "b.ld", "edited");
  fs::last_write_time(slot + "b.ld", Time("save/profile/current/b.ld") - std::chrono::seconds(5));
  EXPECT_EQ(SyncSaveDirectory("save/profile/save 1/"), 0);
  EXPECT_EQ(ReadWholeFile(slot + "a.ld"), "edited");
  EXPECT_EQ(ReadWholeFile(slot + "b.ld"), "new b");
}

TEST_F(MirrorTest, MatchesDestinationNamesWithoutRegardToCase) {
  const std::string slot = "save/profile/save 1/";
  // Stands for a.ld of the source: its content is replaced under the name it has, and no second
  // file differing only in case may appear.
  WriteWholeFile(slot + "A.LD", "old a");
  EXPECT_EQ(MirrorFilesByPattern(u"*.LD", u"Save\\Profile\\Current", u"save\\PROFILE\\save 1"), 0);
  EXPECT_EQ(ReadWholeFile(slot + "A.LD"), "new a");
  EXPECT_FALSE(fs::exists(slot + "a.ld"));
}

TEST_F(MirrorTest, ReportsFoldersThatCannotBeReadAndFailedCopies) {
  EXPECT_EQ(MirrorFilesByPattern(u"*.ld", u"save\\profile\\current", u"save\\profile\\missing"), 2);
  // A source that cannot be read gives 3, a destination 2. It must not be taken for an empty
  // source, or every matching file in the slot would be deleted as stale.
  EXPECT_EQ(MirrorFilesByPattern(u"*.ld", u"save\\profile\\missing", u"save\\profile\\save 1"), 3);
  EXPECT_EQ(ReadWholeFile("save/profile/save 1/gone.ld"), "stale");  // nothing was touched

  // A folder in the way of a copy: that copy fails, the others go on.
  WriteWholeFile("save/profile/save 1/a.ld/inner", "x");
  EXPECT_EQ(SyncSaveDirectory("save\\profile\\save 1\\"), 1);
  EXPECT_EQ(ReadWholeFile("save/profile/save 1/b.ld"), "new b");
  EXPECT_FALSE(fs::exists("save/profile/save 1/gone.ld"));
  EXPECT_TRUE(fs::exists("save/profile/save 1/a.ld/inner"));
}

TEST_F(MirrorTest, ReplacesALinkInTheDestinationWithoutWritingThroughIt) {
  // Opening this name for writing would change outside/keep.txt, so the link has to give way to a
  // file of its own.
  fs::create_symlink(fs::absolute("outside/keep.txt"), "save/profile/save 1/a.ld");
  EXPECT_EQ(SyncSaveDirectory("save\\profile\\save 1\\"), 0);
  EXPECT_FALSE(fs::is_symlink("save/profile/save 1/a.ld"));
  EXPECT_EQ(ReadWholeFile("save/profile/save 1/a.ld"), "new a");
  EXPECT_EQ(ReadWholeFile("outside/keep.txt"), "outside");
}

TEST_F(MirrorTest, TakesFolderNamesWithCharactersBeyondLatin1) {
  WriteWholeFile("save/\xE6\xB4\x9E/current/x.ld", "x");  // 洞
  WriteWholeFile("save/\xE6\xB4\x9E/slot/y.ld", "y");
  EXPECT_EQ(MirrorFilesByPattern(u"*.ld", u"save\\\u6D1E\\current", u"save\\\u6D1E\\slot"), 0);
  EXPECT_EQ(Names("save/\xE6\xB4\x9E/slot"), (std::vector<std::string>{"x.ld"}));
}

}  // namespace
