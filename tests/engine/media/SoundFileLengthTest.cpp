#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <string>

#include "engine/media/SoundManager.h"

namespace {

// Writes an Ogg Vorbis file of silence: one logical stream of the given frames at 22,050 Hz.
void WriteSilentOgg(const char* path, long frames) {
  std::FILE* out = std::fopen(path, "wb");
  ASSERT_NE(out, nullptr);
  vorbis_info info;
  vorbis_info_init(&info);
  ASSERT_EQ(vorbis_encode_init_vbr(&info, 1, 22050, 0.1f), 0);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) {
    std::fwrite(page.header, 1, page.header_len, out);
    std::fwrite(page.body, 1, page.body_len, out);
  }
  for (long done = 0; done <= frames;) {
    long n = frames - done < 1024 ? frames - done : 1024;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, 1024);
      for (long i = 0; i < n; ++i) buffer[0][i] = 0.0f;
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    done += n > 0 ? n : 1;
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) {
          std::fwrite(page.header, 1, page.header_len, out);
          std::fwrite(page.body, 1, page.body_len, out);
        }
      }
    }
  }
  while (ogg_stream_flush(&stream, &page)) {
    std::fwrite(page.header, 1, page.header_len, out);
    std::fwrite(page.body, 1, page.body_len, out);
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  std::fclose(out);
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
