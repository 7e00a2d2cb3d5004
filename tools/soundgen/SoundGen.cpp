// soundgen <data folder>: writes the demo game's sounds below the folder as 16-bit mono PCM
// ".wav" files at 22,050 samples a second: the chest's lid opening (a short creak falling in
// pitch, then a soft knock). Every sound is drawn from a few tones and a fixed hash for its
// noise, so the output is the same on every run.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A fixed noise value in [-1, 1] for sample n.
double Noise(uint32_t n) {
  n = (n ^ 61u) ^ (n >> 16);
  n *= 9u;
  n ^= n >> 4;
  n *= 0x27d4eb2du;
  n ^= n >> 15;
  return double(n & 0xFFFF) / 32767.5 - 1.0;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool WriteWav(const std::string& path, const std::vector<double>& samples) {
  std::vector<uint8_t> bytes;
  const uint32_t data = uint32_t(samples.size() * 2);
  for (char c : std::string("RIFF")) bytes.push_back(uint8_t(c));
  Put32(bytes, 36 + data);
  for (char c : std::string("WAVEfmt ")) bytes.push_back(uint8_t(c));
  Put32(bytes, 16);
  Put16(bytes, 1);  // PCM
  Put16(bytes, 1);  // mono
  Put32(bytes, kRate);
  Put32(bytes, kRate * 2);
  Put16(bytes, 2);
  Put16(bytes, 16);
  for (char c : std::string("data")) bytes.push_back(uint8_t(c));
  Put32(bytes, data);
  for (double s : samples) {
    const double clamped = s < -1.0 ? -1.0 : (s > 1.0 ? 1.0 : s);
    Put16(bytes, uint32_t(int16_t(std::lround(clamped * 32000.0))) & 0xFFFF);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

std::vector<double> ChestOpen() {
  const int length = kRate * 6 / 10;
  std::vector<double> samples(static_cast<size_t>(length), 0.0);
  double phase = 0.0;
  for (int n = 0; n < length; ++n) {
    const double t = double(n) / kRate;
    // The creak: a buzzing tone from 420 Hz down to 180 Hz over the first 0.45 s.
    double s = 0.0;
    if (t < 0.45) {
      const double pitch = 420.0 - 240.0 * (t / 0.45);
      phase += 2.0 * kPi * pitch / kRate;
      const double buzz = std::sin(phase) + 0.4 * std::sin(3.0 * phase) + 0.15 * Noise(uint32_t(n));
      s += 0.35 * buzz * std::sin(kPi * t / 0.45);
    }
    // The knock of the lid at 0.45 s: low noise dying away fast.
    if (t >= 0.45) s += 0.6 * Noise(uint32_t(n) * 7u) * std::exp(-(t - 0.45) * 40.0) * std::sin(2.0 * kPi * 90.0 * t);
    samples[size_t(n)] = s;
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen <data folder>\n");
    return 2;
  }
  const std::filesystem::path path = std::filesystem::path(argv[1]) / "sounds/chest_open.wav";
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (!WriteWav(path.string(), ChestOpen())) {
    std::fprintf(stderr, "soundgen: cannot write %s\n", path.string().c_str());
    return 1;
  }
  return 0;
}
