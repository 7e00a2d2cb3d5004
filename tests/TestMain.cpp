// Runs the tests of one process in a fresh folder of their own: ctest starts many test
// processes at once, and each writes its log and files into the folder current at start.
// The folder is made and entered before any test (and so before any thread) runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestSupport.h"

namespace {
// Empty until main has entered the new folder, so code that runs during static initialisation sees
// no path. TestRunFolder hands out a reference to this very string, and main deletes the folder by
// it at the end.
std::string g_runFolder;
}

const std::string& TestRunFolder() { return g_runFolder; }

namespace {
// The environment is read once, at the first call. atoi yields 0 for text that is no number, so
// "0", "-2" and "abc" all give 1, while "3" gives 3: the factor can lengthen a limit but not
// shorten it.
int TimeFactor() {
  static const int factor = [] {
    const char* text = std::getenv("BRASK_TEST_TIME_FACTOR");
    const int value = text ? std::atoi(text) : 1;
    return value >= 1 ? value : 1;
  }();
  return factor;
}
}  // namespace

std::chrono::milliseconds TimeLimit(std::chrono::milliseconds limit) { return limit * TimeFactor(); }
double TimeLimit(double seconds) { return seconds * TimeFactor(); }

// Opened in binary mode so that the bytes arrive unchanged. A caller can't tell a missing file
// from an empty one by the result.
std::string ReadWholeFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string data;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  std::fclose(f);
  return data;
}

bool LogHas(const std::string& text) { return ReadWholeFile("logfile.txt").find(text) != std::string::npos; }

void WriteWholeFile(const std::string& path, const std::string& data) {
  std::filesystem::path p(path);
  // fopen makes no folders, so writing cfg/anicycles.cfg into the fresh run folder depends on this
  // step.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

void CopyDemoLevels(const std::string& buildDataFolder) {
  const auto options = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
  for (const char* folder : {"levels", "graphics/models", "graphics/walls", "graphics/floor", "graphics/skills", "models", "cfg/boneweights"}) {
    // The recursive copy makes the last folder of its target but not the parents, so
    // "graphics/models" needs graphics to exist first.
    std::filesystem::create_directories(folder);
    std::filesystem::copy(buildDataFolder + "/" + folder, folder, options);
  }
  // copy_file makes no folders either: cfg exists by now because the loop above made
  // cfg/boneweights. Overwriting is needed since main has already put an empty cfg/anicycles.cfg
  // there.
  for (const char* file : {"cfg/3dobjs.cfg", "cfg/3dCreatures.cfg", "cfg/anicycles.cfg", "cfg/actions.cfg",
                           "cfg/strategy.cfg", "cfg/skills.cfg", "cfg/skills_hero.cfg"})
    std::filesystem::copy_file(buildDataFolder + "/" + file, file, std::filesystem::copy_options::overwrite_existing);
}

void CopyDemoFolders(const std::string& buildDataFolder, std::initializer_list<const char*> folders) {
  for (const char* folder : folders) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy(buildDataFolder + "/" + folder, folder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
}

void CopyDemoItems(const std::string& buildDataFolder) {
  const auto options = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
  std::filesystem::create_directories("graphics/items");
  std::filesystem::copy(buildDataFolder + "/graphics/items", "graphics/items", options);
  // The cfg folder isn't made here; it is normally there since main wrote cfg/anicycles.cfg. A
  // test that removed it must restore it first.
  for (const char* file : {"cfg/items.cfg", "cfg/itemFunctions.cfg", "cfg/treasure.cfg", "cfg/constants.cfg"})
    std::filesystem::copy_file(buildDataFolder + "/" + file, file, std::filesystem::copy_options::overwrite_existing);
}

void WriteEmptyAnimationCycles() {
  // The check keeps a real file that CopyDemoLevels brought in from being emptied.
  if (!std::filesystem::exists("cfg/anicycles.cfg")) WriteWholeFile("cfg/anicycles.cfg", "");
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array; dir
  // then points into it.
  char pattern[] = "/tmp/brask-test-XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (!dir || ::chdir(dir) != 0) {
    std::perror("brask test folder");
    return 2;
  }
  g_runFolder = dir;
  // Comes after chdir because the path is relative.
  WriteEmptyAnimationCycles();
  int result = RUN_ALL_TESTS();
  // With an error code remove_all reports failure without throwing, so a folder that can't be
  // deleted doesn't change the test result.
  std::error_code ignored;
  std::filesystem::remove_all(g_runFolder, ignored);
  return result;
}
