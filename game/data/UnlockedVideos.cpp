/*
 * Maps story video numbers to their files and recognises the number again from a file name.
 */
#include "game/data/UnlockedVideos.h"

#include <cstring>

namespace {

// The position gives the number: video n is at index n - 1.
const char* const kStoryVideoFiles[kStoryVideoCount] = {
    "sequences\\Seq1_Intro.wmv",     "sequences\\Seq2_Interlude1.wmv", "sequences\\Seq3_Story1.wmv",
    "sequences\\Seq4_Interlude2.wmv", "sequences\\Seq5_Story2.wmv",     "sequences\\Seq6_Story3.wmv",
    "sequences\\Seq7_Story4.wmv",     "sequences\\Seq8_Outro.wmv"};

}  // namespace

const char* GetStoryVideoFile(int n) { return n >= 1 && n <= kStoryVideoCount ? kStoryVideoFiles[n - 1] : nullptr; }

int GetStoryVideoNumber(const char* fileName) {
  static const char kPrefix[] = "sequences\\seq";
  const size_t prefixLength = sizeof kPrefix - 1;
  // The prefix has 13 characters, so this length guarantees a digit position and something after
  // it. "sequences/SEQ3_Story1.wmv" gives 3.
  if (!fileName || std::strlen(fileName) <= 14) return 0;
  for (size_t i = 0; i < prefixLength; ++i) {
    char c = fileName[i] == '/' ? '\\' : fileName[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != kPrefix[i]) return 0;
  }
  char digit = fileName[prefixLength];
  return digit >= '1' && digit <= '8' ? digit - '0' : 0;
}
