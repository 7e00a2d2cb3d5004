#pragma once
// The dedicated server's output channels and its console keys. Progress lines go to the
// console and to the log (serverlog.txt); a few messages of the start-up go to the console
// only.

#include "core/Error.h"

// A newline and the text on the console, and the text as a line of the log; the text is cut
// to 1023 characters.
void ServerPrint(const char* format, ...) BRASK_PRINTF(1, 2);
// The text on the console right after what stands there (no newline first), and as a line
// of the log.
void ServerPrintRaw(const char* format, ...) BRASK_PRINTF(1, 2);
// The text and a newline on the console only.
void ConsoleError(const char* format, ...) BRASK_PRINTF(1, 2);

// The console's key code 27.
constexpr int kConsoleKeyEscape = 27;
// The key waiting on the console, -1 when none waits; never blocks.
int TakeConsoleKey();
// Waits for a key on the console (none when the console's input has ended).
void WaitForConsoleKey();
