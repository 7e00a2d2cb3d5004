#pragma once
// Starting the dedicated server for a game the player hosts: where its program lies and the
// arguments it is given. The arguments go to the program as a list, never through a shell, so
// no level file or game name can change what is run.

#include <string>
#include <vector>

#include "core/String.h"

// The program's name, beside the client's program or in the build tree.
inline constexpr const char* kServerProgramName = "Brask_server";

// The server's arguments: the level file, "/Diff=" with the difficulty and "/Name=" with the
// game's name (empty when there is none).
std::vector<std::string> DedicatedServerArguments(const String& level, int difficulty, const String& name);

// The server program for a client whose program lies in clientFolder: the one beside it,
// else the one of the build tree (clientFolder/../server), else the bare name, looked up on
// PATH when started.
std::string FindServerProgram(const std::string& clientFolder);

// The folder of the running program, empty when it cannot be told.
std::string RunningProgramFolder();
