#pragma once
// The game configuration "cfg\game.cfg", and the override file a command line may name
// (linked to it, so its keys win over every entry).

#include "core/ConfigFileReader.h"

extern ConfigFileReader g_GameConfig;
extern ConfigFileReader g_CommandLineConfig;
