#pragma once
// Writes the sound files the sound tests load: PCM ".wav" files of any layout and Ogg Vorbis
// files of given samples.

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace soundfiles {

inline void Put(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// A PCM ".wav" file: the frames' samples interleaved, each in [-1, 1]; 8 bits are unsigned.
inline std::string WavBytes(int channels, int bits, int rate, const std::vector<float>& samples) {
  const uint32_t bytesPerSample = uint32_t(bits / 8);
  const uint32_t data = uint32_t(samples.size()) * bytesPerSample;
  std::string out = "RIFF";
  Put(out, 36 + data, 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, 1, 2);
  Put(out, uint32_t(channels), 2);
  Put(out, uint32_t(rate), 4);
  Put(out, uint32_t(rate) * uint32_t(channels) * bytesPerSample, 4);
  Put(out, uint32_t(channels) * bytesPerSample, 2);
  Put(out, uint32_t(bits), 2);
  out += "data";
  Put(out, data, 4);
  for (float s : samples) {
    if (bits == 8) Put(out, uint32_t(128 + int(s * 120.0f)), 1);
    else Put(out, uint32_t(uint16_t(int16_t(s * 30000.0f))), 2);
  }
  return out;
}

// An Ogg Vorbis file of one logical stream: the frames' samples interleaved.
inline std::string OggBytes(int channels, int rate, const std::vector<float>& samples) {
  std::string out;
  auto put = [&out](const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
  };
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.1f) != 0) return out;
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
  while (ogg_stream_flush(&stream, &page)) put(page);
  const size_t frames = samples.size() / size_t(channels);
  for (size_t done = 0;;) {
    const size_t n = frames - done < 1024 ? frames - done : 1024;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, 1024);
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(done + i) * size_t(channels) + size_t(c)];
    }
    vorbis_analysis_wrote(&dsp, int(n));
    done += n;
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) put(page);
      }
    }
    if (n == 0) break;
  }
  while (ogg_stream_flush(&stream, &page)) put(page);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// A tone of the given frames in every channel, each channel a little louder than the last.
inline std::vector<float> Tone(int channels, long frames, float hz, int rate) {
  std::vector<float> samples;
  for (long i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples.push_back(0.5f * float(c + 1) / float(channels) * std::sin(6.2831853f * hz * float(i) / float(rate)));
  return samples;
}

}  // namespace soundfiles
