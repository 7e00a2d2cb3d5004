#pragma once
// printf-style formatting of 16-bit texts with the wide format rules the game's data and code
// were written for: "%s" and "%ls" take a 16-bit string, "%S" and "%hs" an 8-bit one, "%c" a
// 16-bit character and "%C" an 8-bit one, the numbers as printf formats them (with the
// "I64" and "I32" sizes); "%n" writes nothing. The format is the program's own: texts from
// data go in as arguments.

#include <cstdarg>

// Writes at most capacity - 1 characters and a NUL into out and returns the length; *cut
// (when given) tells whether the text was longer.
int FormatWideText(char16_t* out, int capacity, const char16_t* format, va_list arguments, bool* cut = nullptr);
