#pragma once
// Script texts that name script files: the path a file name stands for and whether the file
// is there.

#include "core/String.h"

class WorldCtrl;

// The path of a script file name: the first "LANG\" stands for the world's language folder.
String ScriptFilePath(const WorldCtrl& world, const char* name);
// Whether a script text names a script file (after the '@' of a local call) that does not
// exist; an inline script is never missing.
bool IsMissingScriptFile(const WorldCtrl& world, const char* name);
