#pragma once
// Writers of the two sound file formats of the game: PCM ".wav" files, written directly, and
// Ogg Vorbis files through libvorbisenc. The demo's sound generator and the sound tests both
// write their files with them. Samples are interleaved by channel, each in [-1, 1].

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace soundwriters {

inline double Clamp(double s) { return s < -1.0 ? -1.0 : (s > 1.0 ? 1.0 : s); }

inline void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

inline void PutText(std::vector<uint8_t>& out, const char* text) {
  for (; *text; ++text) out.push_back(uint8_t(*text));
}

// A PCM ".wav" file of 8 (unsigned) or 16 (signed) bits a sample.
inline std::vector<uint8_t> WavBytes(int channels, int bits, int rate, const std::vector<double>& samples) {
  std::vector<uint8_t> bytes;
  const uint32_t bytesPerSample = uint32_t(bits / 8);
  const uint32_t data = uint32_t(samples.size()) * bytesPerSample;
  PutText(bytes, "RIFF");
  Put(bytes, 36 + data, 4);
  PutText(bytes, "WAVEfmt ");
  Put(bytes, 16, 4);
  Put(bytes, 1, 2);  // PCM
  Put(bytes, uint32_t(channels), 2);
  Put(bytes, uint32_t(rate), 4);
  Put(bytes, uint32_t(rate) * uint32_t(channels) * bytesPerSample, 4);
  Put(bytes, uint32_t(channels) * bytesPerSample, 2);
  Put(bytes, uint32_t(bits), 2);
  PutText(bytes, "data");
  Put(bytes, data, 4);
  for (double s : samples) {
    if (bits == 8) Put(bytes, uint32_t(128 + std::lround(Clamp(s) * 125.0)), 1);
    else Put(bytes, uint32_t(uint16_t(int16_t(std::lround(Clamp(s) * 32000.0)))), 2);
  }
  return bytes;
}

// An Ogg Vorbis file of one logical stream with the given serial number, at the encoder's
// quality (0 to 1). Empty when the encoder does not take the layout.
inline std::vector<uint8_t> OggBytes(int channels, int rate, const std::vector<double>& samples, float quality,
                                     int serial) {
  std::vector<uint8_t> bytes;
  auto put = [&bytes](const ogg_page& page) {
    bytes.insert(bytes.end(), page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
  };
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return bytes;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) put(page);
  const size_t frames = samples.size() / size_t(channels);
  constexpr size_t kStep = 1024;
  for (size_t done = 0;;) {
    const size_t n = frames - done < kStep ? frames - done : kStep;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, int(kStep));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] = float(Clamp(samples[(done + i) * size_t(channels) + size_t(c)]));
    }
    vorbis_analysis_wrote(&dsp, int(n));  // 0 marks the end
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
  return bytes;
}

// Writes the bytes to the file, making its folder; false when that fails.
inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace soundwriters
