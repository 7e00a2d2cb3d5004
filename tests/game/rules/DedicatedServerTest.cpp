// Hosting a game: the arguments the dedicated server is started with, and where its program
// is found beside the client's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/rules/DedicatedServer.h"

namespace fs = std::filesystem;

namespace {

TEST(DedicatedServerTest, TheServerGetsTheLevelDifficultyAndNameAsSeparateArguments) {
  struct Case {
    const char* level;
    int difficulty;
    const char* name;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"levels\\L1_Ship1\\L1_Ship1.cfg", 1, "Brask", {"levels\\L1_Ship1\\L1_Ship1.cfg", "/Diff=1", "/Name=Brask"}},
      // An empty name is still given, with nothing behind the separator.
      {"levels\\L5_Planet1\\L5_Planet1.cfg", 3, "", {"levels\\L5_Planet1\\L5_Planet1.cfg", "/Diff=3", "/Name="}},
      // Blanks, quotes and shell characters stay inside their argument.
      {"levels\\L2_Ship2\\L2_Ship2.cfg", 2, "My \"best\" game; rm -rf *",
       {"levels\\L2_Ship2\\L2_Ship2.cfg", "/Diff=2", "/Name=My \"best\" game; rm -rf *"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DedicatedServerArguments(c.level, c.difficulty, c.name), c.expected) << c.name;
}

void MakeProgram(const fs::path& path, bool executable) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

TEST(DedicatedServerTest, TheServerProgramIsFoundBesideTheClientOrInTheBuildTree) {
  const fs::path root = fs::absolute("tree");
  fs::remove_all(root);
  const fs::path client = root / "apps" / "client";
  fs::create_directories(client);
  // Nothing found: the bare name, looked up on PATH.
  EXPECT_EQ(FindServerProgram(client.string()), "Brask_server");
  EXPECT_EQ(FindServerProgram(""), "Brask_server");
  // A file that cannot be run is passed over.
  MakeProgram(root / "apps" / "server" / "Brask_server", false);
  EXPECT_EQ(FindServerProgram(client.string()), "Brask_server");
  // The build tree's server.
  MakeProgram(root / "apps" / "server" / "Brask_server", true);
  EXPECT_EQ(FindServerProgram(client.string()), (root / "apps" / "server" / "Brask_server").string());
  // The one beside the client wins.
  MakeProgram(client / "Brask_server", true);
  EXPECT_EQ(FindServerProgram(client.string()), (client / "Brask_server").string());
}

}  // namespace
