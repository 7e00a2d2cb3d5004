#pragma once
// The story videos that the player has reached: their files and title keys, and the number
// a played video file stands for.

#include "core/String.h"

struct UnlockedVideoStruct {
  String file;   // below the working directory
  wString title;
};

constexpr int kStoryVideoCount = 8;

// The file of story video n (1 to 8), null outside that range.
const char* GetStoryVideoFile(int n);

// The number of the story video that fileName plays: the digit after "sequences\seq"
// (slashes taken as backslashes, compared without regard to case) for names longer than 14
// characters; 0 for any other name and for a character other than the digits 1 to 8.
int GetStoryVideoNumber(const char* fileName);
