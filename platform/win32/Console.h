#pragma once
// Stands in for the C run time's console input (_kbhit, _getch): whether a key waits on the
// console and reading it without echo. Standard input is the console; when it is a terminal
// it is switched to unbuffered input without echo on first use and restored at the program's
// end. Once standard input has ended (a closed pipe, /dev/null) no key ever waits again.

namespace platform {

// Whether a key (a byte) waits on standard input; never blocks.
bool ConsoleKeyWaiting();
// The next key without echo, waiting for one; -1 once standard input has ended.
int ReadConsoleKey();

}  // namespace platform
