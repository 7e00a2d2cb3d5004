/*
 * Reads words, quoted texts and numbers without leaving the current line. StartLine comes first,
 * since it switches the reader to stop at line ends, a mode that stays on afterwards; the other
 * functions then advance from the reader's position.
 */
#include "game/data/LineTokens.h"

#include <string>

namespace line_tokens {

bool StartLine(TextDataFileReader& tokens, int line) {
  if (line < 0 || line >= tokens.GetLineCount()) return false;
  tokens.SetStopAtLineEnd(true);
  return tokens.GotoLine(line) == 0;
}

bool AtLineEnd(TextDataFileReader& tokens) {
  if (tokens.SkipSpaces() != 0) return true;
  char c = 0;
  return tokens.PeekChar(c) != 0 || c == '\r' || c == '\n';
}

bool NextWord(TextDataFileReader& tokens, TextDataFileReader::Token& word) {
  word[0] = 0;
  if (AtLineEnd(tokens)) return false;
  return tokens.ReadWord(word) == 0;
}

bool NextIsQuote(TextDataFileReader& tokens) {
  if (AtLineEnd(tokens)) return false;
  char c = 0;
  return tokens.PeekChar(c) == 0 && c == '"';
}

// Starts exactly at the quote and skips no blanks itself. Without a closing quote, text still
// receives what was read up to the line end.
bool ReadQuoted(TextDataFileReader& tokens, String& text) {
  text = "";
  char c = 0;
  if (tokens.ReadChar(c) != 0 || c != '"') return false;
  std::string value;
  while (tokens.PeekChar(c) == 0 && c != '\r' && c != '\n') {
    tokens.ReadChar(c);
    if (c == '"') {
      text = value.c_str();
      return true;
    }
    value += c;
  }
  text = value.c_str();
  return false;
}

bool ReadNumber(TextDataFileReader& tokens, double& value) {
  if (AtLineEnd(tokens)) return false;
  char c = 0;
  // Only peeked at, so a rejected delimiter or quote remains for the caller's next read.
  if (tokens.PeekChar(c) != 0 || c == '"' || c == ';' || c == ',' || c == '=' || c == '{' || c == '}') return false;
  TextDataFileReader::Token word;
  if (tokens.ReadWord(word) != 0) return false;
  value = tokens.ParseNumber(word);
  return true;
}

}  // namespace line_tokens
