#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SoundFiles.h"
#include "engine/media/SoundManager.h"

namespace {

// Writes an Ogg Vorbis file of silence: one logical stream of the given frames at 22,050 Hz.
void WriteSilentOgg(const char* path, long frames) {
  soundfiles::WriteFile(path, soundfiles::OggBytes(1, 22050, std::vector<double>(size_t(frames), 0.0)));
}

}  // namespace

TEST(SoundFileLengthTest, TheLengthOfAnOggFileIsItsPlayTime) {
  WriteSilentOgg("one_and_a_half.ogg", 33075);
  EXPECT_NEAR(GetSoundFileLength("one_and_a_half.ogg"), 1.5, 0.001);
  // The type goes by the name's end, so the same file named otherwise has no length.
  std::rename("one_and_a_half.ogg", "one_and_a_half.wav");
  EXPECT_EQ(GetSoundFileLength("one_and_a_half.wav"), 0.0);
  // Names resolve without regard to case, as the game's data spells them.
  WriteSilentOgg("Music.OGG", 22050);
  EXPECT_NEAR(GetSoundFileLength("music.ogg"), 1.0, 0.001);
}
