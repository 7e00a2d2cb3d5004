#pragma once
// Where a message about a data file points, in the one form every reader's messages use:
// "file:'<name>', line: <n>" before the message ("file:'cfg\actions.cfg', line: 12: Multiple
// action entry 'dup'"), so that a user finds the file and the line that is wrong.

#include "core/String.h"

// "file:'<name>', line: <n>"; without the line part when line < 1 (not known).
String FilePlace(const char* file, int line = 0);
