#include "platform/fs/PathResolver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "TestSupport.h"
#include "platform/win32/SystemInfo.h"

namespace {

class PathResolverTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all("res");
    WriteWholeFile("res/Cfg/Game.cfg", "x");
    WriteWholeFile("res/levels/Level1/level.cfg", "y");
  }
};

TEST_F(PathResolverTest, ResolvesSeparatorsAndLetterCase) {
  struct Case {
    const char* given;
    const char* expected;
  } cases[] = {
      {"res/Cfg/Game.cfg", "res/Cfg/Game.cfg"},         // exact name
      {"res\\cfg\\game.cfg", "res/Cfg/Game.cfg"},       // backslashes, other case
      {"RES\\CFG\\GAME.CFG", "res/Cfg/Game.cfg"},
      {"res\\LEVELS\\level1\\LEVEL.cfg", "res/levels/Level1/level.cfg"},
      {"res\\cfg\\new.cfg", "res/Cfg/new.cfg"},         // a file to create in an existing folder
      {"res\\nothere\\Sub\\a.txt", "res/nothere/Sub/a.txt"},  // nothing matches past a missing folder
      {"./res/cfg/GAME.cfg", "./res/Cfg/Game.cfg"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ResolvePath(c.given), c.expected) << c.given;
}

TEST_F(PathResolverTest, AbsolutePathsResolveToo) {
  std::string absolute = TestRunFolder() + "\\RES\\cfg\\game.CFG";
  EXPECT_EQ(platform::ResolvePath(absolute), TestRunFolder() + "/res/Cfg/Game.cfg");
}

TEST_F(PathResolverTest, OpensOnlyRegularFilesAndNeverWaits) {
  // A pipe would hold the open until a writer comes: refused at once, as a folder is.
  ASSERT_EQ(::mkfifo("res/Pipe.cfg", 0600), 0);
  for (const char* mode : {"rb", "r+b", "wb", "ab"}) {
    errno = 0;
    EXPECT_EQ(platform::OpenFile("res\\pipe.cfg", mode), nullptr) << mode;
    EXPECT_EQ(errno, platform::kErrorNotRegularFile) << mode;
  }
  EXPECT_EQ(platform::ErrorText(platform::kErrorNotRegularFile), "Not a regular file");
  errno = 0;
  EXPECT_EQ(platform::OpenFile("res\\levels", "rb"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  // A device reads nothing a file holds; written to, /dev/null takes what it gets.
  EXPECT_EQ(platform::OpenFile("/dev/zero", "rb"), nullptr);
  std::FILE* sink = platform::OpenFile("/dev/null", "wb");
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(std::fputs("x", sink), 1);
  std::fclose(sink);
  // Regular files in every mode, with the stream blocking as usual.
  std::FILE* f = platform::OpenFile("res\\cfg\\game.cfg", "r+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
  f = platform::OpenFile("res\\cfg\\made.cfg", "a+");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(platform::PathExists("res/Cfg/made.cfg"));
}

TEST_F(PathResolverTest, OpensAndRemovesThroughTheResolver) {
  std::FILE* f = platform::OpenFile("res\\CFG\\game.cfg", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
  EXPECT_TRUE(platform::PathExists("RES\\cfg\\GAME.CFG"));
  EXPECT_TRUE(platform::RemoveFile("res\\cfg\\GAME.cfg"));
  EXPECT_FALSE(platform::PathExists("res/Cfg/Game.cfg"));
  EXPECT_FALSE(platform::RemoveFile("res/Cfg/Game.cfg"));
}

TEST_F(PathResolverTest, StartDirectoryIsTheCurrentOne) {
  EXPECT_EQ(platform::GetStartDirectory(), std::filesystem::current_path().string());
}

}  // namespace
