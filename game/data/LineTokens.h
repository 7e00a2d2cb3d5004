#pragma once
// Internal to game/data: reading the words of one line of a token reader, for the data files
// whose entries hold list lines besides their keys (treasure lists, stories). A line's words
// never run on into the next line, so a line that lacks a value is reported at that line.

#include "core/String.h"
#include "core/TextDataFileReader.h"

namespace line_tokens {

// Moves the reader to the start of line n and makes it stop at line ends; false for a line
// the reader does not have.
bool StartLine(TextDataFileReader& tokens, int line);
// Skips blanks; true when the line (or the text) ends there.
bool AtLineEnd(TextDataFileReader& tokens);
// The next word of the line; false at the line's end.
bool NextWord(TextDataFileReader& tokens, TextDataFileReader::Token& word);
// Whether the next word of the line begins with a double quote.
bool NextIsQuote(TextDataFileReader& tokens);
// Reads the quoted text that starts at the reader's position (a double quote); false when
// no closing quote follows on the line.
bool ReadQuoted(TextDataFileReader& tokens, String& text);
// The next word of the line as a number or a named constant; false when the line ends or
// the next word is a quoted text, a comment or a single delimiter.
bool ReadNumber(TextDataFileReader& tokens, double& value);

}  // namespace line_tokens
