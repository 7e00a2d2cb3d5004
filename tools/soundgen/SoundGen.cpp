// soundgen <data folder>: writes the demo game's sounds below the folder, all at 22,050
// samples a second: the short effects as PCM ".wav" files written directly (the chest's lid,
// a button's click and tick, the footstep, the sword's hit in stereo, the fire bolt in 8
// bits), the ambient loop, the music and the elder's speech line as Ogg Vorbis through
// libvorbisenc. Every sound is drawn from a few tones and a fixed hash for its noise, and the
// encoder has no randomness of its own, so the output is the same on every run.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/DataFolderArgument.h"
#include "tools/soundgen/SoundWriters.h"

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

// A sound: its channels interleaved, each sample in [-1, 1].
struct Sound {
  int channels = 1;
  std::vector<double> samples;
};

bool WriteWav(const std::string& path, const Sound& sound, int bits = 16) {
  return soundwriters::WriteBytes(path, soundwriters::WavBytes(sound.channels, bits, kRate, sound.samples));
}

bool WriteOgg(const std::string& path, const Sound& sound, int serial) {
  const std::vector<uint8_t> bytes = soundwriters::OggBytes(sound.channels, kRate, sound.samples, 0.3f, serial);
  return !bytes.empty() && soundwriters::WriteBytes(path, bytes);
}

// One-pole low pass over a mono signal: higher a, duller sound.
struct LowPass {
  double a, y = 0.0;
  double operator()(double x) { return y = a * y + (1.0 - a) * x; }
};

double Tone(double hz, double t) { return std::sin(2.0 * kPi * hz * t); }

// The frequency of a note n semitones from A 220.
double Note(int n) { return 220.0 * std::pow(2.0, n / 12.0); }

// An envelope that rises in a and falls over d seconds after the note's start.
double Pluck(double t, double a, double d) {
  if (t < 0.0) return 0.0;
  return t < a ? t / a : std::exp(-(t - a) / d);
}

Sound ChestOpen() {
  const int length = kRate * 6 / 10;
  Sound sound;
  std::vector<double>& samples = sound.samples;
  samples.assign(static_cast<size_t>(length), 0.0);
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
  return sound;
}

// A button's click (bright) or tick (short and soft): a high tone struck and gone within a few
// hundredths of a second, over a touch of noise.
Sound Click(double hz, double length, double loudness) {
  Sound sound;
  const int samples = int(kRate * length);
  for (int n = 0; n < samples; ++n) {
    const double t = double(n) / kRate;
    const double decay = std::exp(-t * 4.0 / length);
    sound.samples.push_back(loudness * decay * (0.7 * Tone(hz, t) + 0.3 * Noise(uint32_t(n) * 13u + 7000u)));
  }
  return sound;
}

// A footstep on the ground: a dull thump of low noise with a short scrape after it.
Sound Footstep() {
  Sound sound;
  const int length = kRate * 18 / 100;
  LowPass low{0.93};
  for (int n = 0; n < length; ++n) {
    const double t = double(n) / kRate;
    const double thump = low(Noise(uint32_t(n) + 5000u)) * 6.0 * std::exp(-t * 45.0);
    const double scrape = 0.12 * Noise(uint32_t(n) * 3u) * std::exp(-std::abs(t - 0.05) * 60.0);
    sound.samples.push_back(0.9 * thump + scrape + 0.25 * Tone(70.0, t) * std::exp(-t * 30.0));
  }
  return sound;
}

// The sword striking: a bright clash of noise and a ringing of inharmonic partials, the left
// channel a little ahead of the right.
Sound SwordHit() {
  Sound sound;
  sound.channels = 2;
  const int length = kRate * 45 / 100;
  for (int n = 0; n < length; ++n) {
    const double t = double(n) / kRate;
    for (int c = 0; c < 2; ++c) {
      const double tc = t - c * 0.0006;
      const double clash = tc < 0.0 ? 0.0 : 0.5 * Noise(uint32_t(n) * 11u + uint32_t(c)) * std::exp(-tc * 90.0);
      const double ring = tc < 0.0 ? 0.0
                                   : (0.22 * Tone(1230.0, tc) + 0.16 * Tone(2770.0, tc) + 0.1 * Tone(4160.0, tc)) *
                                         std::exp(-tc * 9.0);
      sound.samples.push_back(clash + ring);
    }
  }
  return sound;
}

// The fire bolt leaving the hand: a whoosh of noise swelling and fading with a crackle in it.
Sound FireBolt() {
  Sound sound;
  const int length = kRate * 7 / 10;
  LowPass low{0.8};
  for (int n = 0; n < length; ++n) {
    const double t = double(n) / kRate;
    const double swell = std::sin(kPi * t / 0.7);
    const double whoosh = low(Noise(uint32_t(n) + 900u)) * 2.2 * swell * swell;
    const double crackle = (Noise(uint32_t(n) / 40u * 7u) > 0.85 ? 0.3 : 0.0) * Noise(uint32_t(n)) * swell;
    sound.samples.push_back(whoosh + crackle + 0.15 * Tone(160.0 + 140.0 * t, t) * swell);
  }
  return sound;
}

// The village's ambient loop: a soft bed of wind and birds chirping at fixed moments; it
// begins and ends in the bed alone, so that it loops without a seam.
Sound Birds() {
  Sound sound;
  const int length = kRate * 4;
  LowPass low{0.97};
  const double chirps[] = {0.4, 0.62, 1.5, 2.3, 2.45, 2.6, 3.2};
  for (int n = 0; n < length; ++n) {
    const double t = double(n) / kRate;
    double s = low(Noise(uint32_t(n) + 77u)) * 0.6;
    for (int i = 0; i < 7; ++i) {
      const double u = t - chirps[i];
      if (u < 0.0 || u > 0.12) continue;
      const double pitch = 3200.0 + 900.0 * std::sin(kPi * u / 0.12) + 200.0 * i;
      s += 0.25 * std::sin(kPi * u / 0.12) * Tone(pitch, u);
    }
    sound.samples.push_back(s);
  }
  return sound;
}

// Music: a melody of notes (semitones from A 220, one a beat) over held chords, in stereo
// with the melody a little to the left and the chord a little to the right.
Sound Music(const std::vector<int>& melody, const std::vector<std::vector<int>>& chords, double beat, double bright) {
  Sound sound;
  sound.channels = 2;
  const double length = beat * double(melody.size());
  const int frames = int(length * kRate);
  const double chordLength = length / double(chords.size());
  for (int n = 0; n < frames; ++n) {
    const double t = double(n) / kRate;
    const size_t note = size_t(t / beat);
    const double tn = t - double(note) * beat;
    double lead = 0.0;
    if (melody[note] > -100) {
      const double hz = Note(melody[note]) * 2.0;
      lead = (Tone(hz, t) + bright * Tone(2.0 * hz, t)) * Pluck(tn, 0.01, beat * 0.6) * 0.3;
    }
    const size_t chord = size_t(t / chordLength);
    double pad = 0.0;
    for (int k : chords[chord]) pad += Tone(Note(k), t);
    pad *= 0.1 * std::min(1.0, std::min(t, length - t) * 4.0);
    sound.samples.push_back(0.7 * lead + 0.3 * pad);
    sound.samples.push_back(0.3 * lead + 0.7 * pad);
  }
  return sound;
}

// A voice-like line: a pulse train with a gliding pitch shaped by three moving formants, in
// syllables.
Sound Speech(double length, double pitch, uint32_t seed) {
  Sound sound;
  const int frames = int(length * kRate);
  const double syllable = 0.22;
  double phase = 0.0;
  for (int n = 0; n < frames; ++n) {
    const double t = double(n) / kRate;
    const int s = int(t / syllable);
    const double ts = t - s * syllable;
    const double f0 = pitch * (1.0 + 0.12 * std::sin(2.0 * kPi * t / length) - 0.05 * t / length);
    phase += f0 / kRate;
    // The vowel of the syllable: its formants.
    const double v = (Noise(uint32_t(s) + seed) + 1.0) / 2.0;
    const double f1 = 350.0 + 450.0 * v, f2 = 900.0 + 1300.0 * (1.0 - v), f3 = 2600.0;
    double voiced = 0.0;
    for (int h = 1; h * f0 < 4000.0; ++h) {
      const double hz = h * f0;
      const double gain = std::exp(-std::pow((hz - f1) / 120.0, 2)) + 0.6 * std::exp(-std::pow((hz - f2) / 160.0, 2)) +
                          0.25 * std::exp(-std::pow((hz - f3) / 220.0, 2)) + 0.02;
      voiced += gain * std::sin(2.0 * kPi * h * phase) / std::sqrt(double(h));
    }
    const double envelope = std::pow(std::sin(kPi * ts / syllable), 0.6) * (s % 5 == 4 ? 0.2 : 1.0);
    sound.samples.push_back(0.35 * voiced * envelope);
  }
  return sound;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::filesystem::path> folder = DataFolderArgument(argc, argv, "soundgen");
  if (!folder) return 2;
  const std::filesystem::path root = *folder;
  auto at = [&root](const char* name) { return (root / name).string(); };
  const int R = -100;  // a rest in a melody
  struct Output {
    std::string path;
    bool ok;
  } outputs[] = {
      {at("sounds/chest_open.wav"), WriteWav(at("sounds/chest_open.wav"), ChestOpen())},
      {at("sounds/gui_click.wav"), WriteWav(at("sounds/gui_click.wav"), Click(1800.0, 0.05, 0.6))},
      {at("sounds/gui_tick.wav"), WriteWav(at("sounds/gui_tick.wav"), Click(2600.0, 0.025, 0.4))},
      {at("sounds/footstep.wav"), WriteWav(at("sounds/footstep.wav"), Footstep())},
      {at("sounds/sword_hit.wav"), WriteWav(at("sounds/sword_hit.wav"), SwordHit())},
      {at("sounds/fire_bolt.wav"), WriteWav(at("sounds/fire_bolt.wav"), FireBolt(), 8)},
      {at("sounds/ambient/birds.ogg"), WriteOgg(at("sounds/ambient/birds.ogg"), Birds(), 101)},
      {at("sounds/music/village.ogg"),
       WriteOgg(at("sounds/music/village.ogg"),
                Music({3, 7, 10, 7, 8, 7, 5, R, 3, 5, 7, 10, 12, 10, 7, R}, {{-9, -5, -2}, {-4, 0, 3}, {-7, -4, 0}, {-9, -5, -2}},
                      0.5, 0.3),
                102)},
      {at("sounds/music/cellar.ogg"),
       WriteOgg(at("sounds/music/cellar.ogg"),
                Music({0, R, 3, 2, R, 0, -2, R, 0, 3, 7, R, 5, 3, 2, R}, {{-12, -5, 0}, {-14, -7, -2}}, 0.5, 0.1), 103)},
      {at("sounds/music/fight.ogg"),
       WriteOgg(at("sounds/music/fight.ogg"),
                Music({0, 0, 3, 0, 5, 3, 0, -2, 0, 0, 3, 0, 7, 5, 3, 2, 0, 0, 3, 0, 5, 3, 2, R},
                      {{-12, -5, 0}, {-10, -3, 2}, {-12, -5, 0}}, 0.25, 0.6),
                104)},
      {at("lang/en/speech/subtitles/elder/elder_well.ogg"),
       WriteOgg(at("lang/en/speech/subtitles/elder/elder_well.ogg"), Speech(1.6, 105.0, 11u), 105)},
  };
  int failed = 0;
  for (const Output& output : outputs) {
    if (output.ok) continue;
    std::fprintf(stderr, "soundgen: cannot write %s\n", output.path.c_str());
    failed = 1;
  }
  return failed;
}
