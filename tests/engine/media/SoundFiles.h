#pragma once
// The sound files the sound tests load: PCM ".wav" files of any layout and Ogg Vorbis files of
// given samples, written with the demo's sound writers.

#include <cmath>
#include <string>
#include <vector>

#include "tools/soundgen/SoundWriters.h"

namespace soundfiles {

inline std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A PCM ".wav" file: the frames' samples interleaved, each in [-1, 1]; 8 bits are unsigned.
inline std::string WavBytes(int channels, int bits, int rate, const std::vector<double>& samples) {
  return Text(soundwriters::WavBytes(channels, bits, rate, samples));
}

// An Ogg Vorbis file of one logical stream: the frames' samples interleaved.
inline std::string OggBytes(int channels, int rate, const std::vector<double>& samples) {
  return Text(soundwriters::OggBytes(channels, rate, samples, 0.1f, 1));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  soundwriters::WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// A tone of the given frames in every channel, each channel a little louder than the last.
inline std::vector<double> Tone(int channels, long frames, float hz, int rate) {
  std::vector<double> samples;
  for (long i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples.push_back(0.5 * double(c + 1) / double(channels) * std::sin(6.2831853 * hz * double(i) / rate));
  return samples;
}

}  // namespace soundfiles
