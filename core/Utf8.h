#pragma once
// Conversions between UTF-8 (the text of SQLite databases and of file names on this
// platform) and the UTF-16 of wString.

#include <string>

#include "core/String.h"

// Converts a UTF-8 text into out. Each ill-formed sequence (bad lead or continuation byte,
// overlong form, surrogate, value above U+10FFFF, cut-off end) becomes one U+FFFD, so out
// always holds the whole text; returns false when any such substitution was made.
bool Utf8ToWide(const char* text, wString& out);

// Converts a UTF-16 text into UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(const char16_t* text);
