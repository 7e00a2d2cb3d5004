/*
 * Checks the path helpers, the search for files by name and the loading of a file into a string.
 * CFileValidator combines a base directory, a list of directories and a list of extensions, and
 * FindFile returns the first path that exists, or an empty string. The search tests create real
 * files below "ff" one after another and ask again after each, so every new file shows which place
 * or extension takes precedence. Paths are written with either slash and in any case, and the file
 * access has to cope with both.
 */
#include "core/FileValidator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "core/Compress.h"
#include "core/File.h"
#include "core/FileSystem.h"
#include "platform/fs/PathResolver.h"

namespace {

// The extension is what follows the last dot of the file name, so "a.b.c" becomes "a.b.x". A name
// without a dot gets one.
TEST(PathOperationsTest, ChangeFileExtension) {
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"old.dir\\file", "txt", "old.dir\\file.txt"},  // a dot before the last slash is no extension dot
      {"old.dir/file", "txt", "old.dir/file.txt"},
      {"a.b.c", "x", "a.b.x"},
      {"shader.fx", "fxo", "shader.fxo"},
      {"name.rtx", "", "name."},  // an empty extension leaves the dot
      {"name", "", "name."},
      {"", "txt", ".txt"},
  };
  for (const Case& c : cases) EXPECT_STREQ(ChangeFileExtension(c.path, c.extension).CStr(), c.expected) << c.path;
}

TEST(PathOperationsTest, AbsolutePathsAndParts) {
  // A drive letter with its colon is enough, even without a slash after it. A leading slash of
  // either kind counts as well.
  EXPECT_TRUE(IsAbsolutePath("C:file"));
  EXPECT_TRUE(IsAbsolutePath("\\x"));
  EXPECT_TRUE(IsAbsolutePath("/x"));
  EXPECT_TRUE(IsAbsolutePath("a:b\\c"));
  EXPECT_FALSE(IsAbsolutePath("x\\y"));
  EXPECT_FALSE(IsAbsolutePath(""));

  // The last slash of either kind ends the directory part, and the slashes are kept as written.
  EXPECT_STREQ(GetDirectoryWithSlash("levels\\menu/menu.cfg").CStr(), "levels\\menu/");
  EXPECT_STREQ(GetDirectoryWithSlash("menu.cfg").CStr(), "");
  EXPECT_STREQ(ExtractFileName("levels\\menu/menu.cfg").CStr(), "menu.cfg");
  EXPECT_STREQ(ExtractFileName("menu.cfg").CStr(), "menu.cfg");
  EXPECT_STREQ(ExtractFileName("levels\\").CStr(), "");

  // The first path is taken relative to the folder of the file named second, as for a script that
  // includes another. An absolute first path is returned unchanged.
  EXPECT_STREQ(JoinPath("inc.3sc", "scripts\\main.3sc").CStr(), "scripts\\inc.3sc");
  EXPECT_STREQ(JoinPath("inc.3sc", "main.3sc").CStr(), "inc.3sc");
  EXPECT_STREQ(JoinPath("C:\\x.3sc", "scripts\\main.3sc").CStr(), "C:\\x.3sc");
  EXPECT_STREQ(JoinPath("/x.3sc", "scripts\\main.3sc").CStr(), "/x.3sc");

  String path("a");
  AppendSlash(path);
  EXPECT_STREQ(path.CStr(), "a\\");
  AppendSlash(path);
  EXPECT_STREQ(path.CStr(), "a\\");
  path = "b/";
  AppendSlash(path);
  EXPECT_STREQ(path.CStr(), "b/");
  // An empty path stays empty. With a slash added it would turn from the current folder into an
  // absolute path.
  path = "";
  AppendSlash(path);
  EXPECT_STREQ(path.CStr(), "");
}

// An entry counts as known when path and flag both match, the path after a closing slash has been
// added and without regard to case. Four calls therefore leave three directories.
TEST(FileValidatorTest, ListsDirectoriesAndExtensionsOnce) {
  CFileValidator finder;
  EXPECT_EQ(finder.GetDirectoryCount(), 0);
  EXPECT_EQ(finder.GetExtensionCount(), 0);
  EXPECT_STREQ(finder.GetBaseDirectory().CStr(), "");

  finder.AddDirectory("shaders", 0);
  finder.AddDirectory("SHADERS\\", 0);  // same path without regard to case, same flag
  finder.AddDirectory("shaders/", 0);   // ends in a slash already: a path of its own
  finder.AddDirectory("shaders", 1);    // other flag
  ASSERT_EQ(finder.GetDirectoryCount(), 3);
  EXPECT_STREQ(finder.GetDirectory(0)->path.CStr(), "shaders\\");
  EXPECT_EQ(finder.GetDirectory(0)->byFileName, 0);
  EXPECT_STREQ(finder.GetDirectory(1)->path.CStr(), "shaders/");
  EXPECT_EQ(finder.GetDirectory(2)->byFileName, 1);

  finder.AddExtension("fxo");
  finder.AddExtension("FXO");
  finder.AddExtension("");
  finder.AddExtension("");
  finder.AddExtension("fx");
  // "fxo", the empty extension and "fx": an empty extension is an entry like any other and is also
  // listed once.
  EXPECT_EQ(finder.GetExtensionCount(), 3);

  finder.SetBaseDirectory("data");
  EXPECT_STREQ(finder.GetBaseDirectory().CStr(), "data\\");
  finder.SetBaseDirectory("");
  EXPECT_STREQ(finder.GetBaseDirectory().CStr(), "");

  finder.Clear();
  EXPECT_EQ(finder.GetDirectoryCount(), 0);
  EXPECT_EQ(finder.GetExtensionCount(), 0);
}

class FileFinderTest : public testing::Test {
 protected:
  // Removes the files of the test before, whose presence would change what a search finds first.
  void SetUp() override { std::filesystem::remove_all("ff"); }
  // Writes the path of the file as its content, so reading a file tells which one was really
  // opened.
  static void Make(const std::string& path) { WriteWholeFile(path, path); }
};

TEST_F(FileFinderTest, TriesPreferredThenAsGivenThenFallbackExtensions) {
  CFileValidator finder;
  finder.SetBaseDirectory("ff\\base");
  finder.AddExtension("3sc");
  finder.AddExtension("rtx");

  EXPECT_STREQ(finder.FindFile("x.rtx").CStr(), "");
  Make("ff/base/x.3sc");
  EXPECT_STREQ(finder.FindFile("x.rtx").CStr(), "ff\\base\\x.3sc");
  Make("ff/base/x.rtx");
  EXPECT_STREQ(finder.FindFile("x.rtx").CStr(), "ff\\base\\x.rtx");  // as given comes before the fallbacks
  // There is no file "x" as given, so the fallbacks are tried in the order they were added: "3sc"
  // wins over "rtx", though both files exist.
  EXPECT_STREQ(finder.FindFile("x").CStr(), "ff\\base\\x.3sc");

  finder.SetDefaultExtension("fxo");
  // The preferred extension has no file yet, so the search goes on to the name as given.
  EXPECT_STREQ(finder.FindFile("x.rtx").CStr(), "ff\\base\\x.rtx");
  Make("ff/base/x.fxo");
  EXPECT_STREQ(finder.FindFile("x.rtx").CStr(), "ff\\base\\x.fxo");  // the preferred extension first
  EXPECT_STREQ(finder.FindFile("").CStr(), "");
}

// The files are made in the reverse of the search order, so each new one takes over from the one
// before. None of them is "x.3sc"; the "rtx" fallback finds them all.
TEST_F(FileFinderTest, SearchesBaseThenDirectoriesInOrder) {
  CFileValidator finder;
  finder.SetBaseDirectory("ff/base");
  finder.AddDirectory("ff\\one", 0);
  finder.AddDirectory("ff\\two", 1);
  finder.AddExtension("rtx");

  Make("ff/two/x.rtx");
  EXPECT_STREQ(finder.FindFile("x.3sc").CStr(), "ff\\two\\x.rtx");
  Make("ff/one/x.rtx");
  EXPECT_STREQ(finder.FindFile("x.3sc").CStr(), "ff\\one\\x.rtx");
  Make("ff/base/x.rtx");
  // The base directory keeps its own forward slash and gets a backslash at the end, hence the
  // mixed path.
  EXPECT_STREQ(finder.FindFile("x.3sc").CStr(), "ff/base\\x.rtx");

  // A name with a folder part is also looked for by its bare name, in the flagged
  // directories only.
  Make("ff/one/y.rtx");
  // "ff/one/y.rtx" exists, but that directory has flag 0 and is not searched for the bare name.
  EXPECT_STREQ(finder.FindFile("sub\\y.rtx").CStr(), "");
  Make("ff/two/y.rtx");
  EXPECT_STREQ(finder.FindFile("sub\\y.rtx").CStr(), "ff\\two\\y.rtx");
  Make("ff/one/sub/y.rtx");
  // The name with its folder, below "one", is found ahead of the bare name in "two".
  EXPECT_STREQ(finder.FindFile("sub\\y.rtx").CStr(), "ff\\one\\sub\\y.rtx");
}

TEST_F(FileFinderTest, AbsoluteNamesSkipTheBaseAndUseFlaggedDirectoriesForTheBareName) {
  CFileValidator finder;
  finder.SetBaseDirectory("ff/base");
  finder.AddDirectory("ff\\plain", 0);
  finder.AddDirectory("ff\\flagged", 1);
  // The files under the base and in the unflagged directory must not be found for the absolute
  // name.
  Make("ff/base/abs/z.dds");
  Make("ff/plain/z.dds");
  std::string absolute = TestRunFolder() + "/ff/abs/z.dds";
  EXPECT_STREQ(finder.FindFile(absolute.c_str()).CStr(), "");
  Make("ff/flagged/z.dds");
  EXPECT_STREQ(finder.FindFile(absolute.c_str()).CStr(), "ff\\flagged\\z.dds");
  // Once the file exists at the absolute path itself, it comes before the bare name in the flagged
  // directory.
  Make("ff/abs/z.dds");
  EXPECT_STREQ(finder.FindFile(absolute.c_str()).CStr(), absolute.c_str());
}

TEST_F(FileFinderTest, MatchesNamesWithoutRegardToCase) {
  CFileValidator finder;
  finder.AddDirectory("ff\\textures", 0);
  finder.AddExtension("dds");
  Make("ff/Textures/Wall.DDS");
  String found = finder.FindFile("WALL.tga");
  // The result is put together from the directory as added, the name as asked and the extension as
  // listed, not from the spelling on disk. ResolvePath then leads to the real file, which its
  // content proves.
  EXPECT_STREQ(found.CStr(), "ff\\textures\\WALL.dds");
  EXPECT_EQ(ReadWholeFile(platform::ResolvePath(found.CStr())), "ff/Textures/Wall.DDS");
}

}  // namespace

namespace {

TEST(LoadFileToStringTest, LoadsTheWholeContent) {
  std::string content("line 1\r\nline 2\0tail", 20);
  WriteWholeFile("load/plain.3sc", content);
  String text("stale");
  ASSERT_TRUE(LoadFileToString(text, "LOAD\\Plain.3sc"));
  // Compared by length because of the zeros inside. Line ends must arrive unchanged, and one more
  // zero follows the content.
  EXPECT_EQ(std::string(text.CStr(), size_t(text.GetLength())), content);
  EXPECT_EQ(text.CStr()[text.GetLength()], 0);

  WriteWholeFile("load/empty.3sc", "");
  // An empty file is a success with an empty result, unlike a missing one.
  ASSERT_TRUE(LoadFileToString(text, "load\\empty.3sc"));
  EXPECT_EQ(text.GetLength(), 0);
}

TEST(LoadFileToStringTest, DecodesACompressedContainer) {
  std::filesystem::create_directories("load");
  {
    File file;
    ASSERT_TRUE(file.Create("load/packed.3sc", false));  // compression needs a readable file
    ASSERT_TRUE(file.SetCompression(CCompress::kLzmaNormal));
    const char text[] = "int main() { return 0; }";
    // Without the closing zero of the literal, which leaves 24 characters.
    ASSERT_TRUE(file.Write(text, int32_t(sizeof text - 1)));
    ASSERT_TRUE(file.Close());
  }
  // Makes sure that the file does not begin with the plain text. Otherwise the load below would
  // succeed without decoding anything.
  ASSERT_NE(ReadWholeFile("load/packed.3sc").substr(0, 24), "int main() { return 0; }");
  String text;
  ASSERT_TRUE(LoadFileToString(text, "load\\packed.3sc"));
  EXPECT_STREQ(text.CStr(), "int main() { return 0; }");
}

TEST(LoadFileToStringTest, AMissingFileIsAWarningAndAnEmptyResult) {
  String text("stale");
  EXPECT_FALSE(LoadFileToString(text, "load\\missing.3sc"));
  EXPECT_TRUE(text.IsEmpty());
  std::string log = ReadWholeFile("logfile.txt");
  // Just the fixed parts around the reason are searched for, as the reason itself comes from the
  // system. The log may also hold lines of other tests.
  EXPECT_NE(log.find("Open() failed: "), std::string::npos);
  EXPECT_NE(log.find(", file:'load\\missing.3sc'"), std::string::npos);
}

}  // namespace
