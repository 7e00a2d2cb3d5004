#pragma once
// The dedicated server's program: its command line, the usage text and the run from the
// start-up through the main loop to the shut-down.

#include <cstdint>
#include <string>
#include <vector>

#include "core/String.h"

// What the command line asks for. An option that is given in a form the server cannot use
// keeps its default and leaves a line in problems.
struct ServerCommandLine {
  bool help = false;  // "/?" stood among the arguments
  String levelFile;
  int32_t maxPlayers = 3;
  int32_t difficulty = 1;
  String serverName = "Dedicated";
  std::vector<std::string> problems;
};

// The most players a server takes; /MAXPL is held to 1 .. this.
constexpr int32_t kMaxServerPlayers = 64;
// Option values and the level file name are cut to this many characters.
constexpr int32_t kMaxArgumentLength = 255;

// The arguments after the program's name.
ServerCommandLine ParseServerCommandLine(const std::vector<std::string>& arguments);
// The eight lines of the usage text, on the console.
void PrintServerUsage();
// The whole program; its exit code.
int RunServer(int argc, char** argv);
