/*
 * Two kinds of generator share one MT19937 core: Next hands out tempered words and regenerates the
 * block of 624 once its index reaches the end. They differ in seeding, as the process-wide one
 * falls back to a fixed seed when drawn from unseeded, while MersenneTwister takes the timer. The
 * process-wide state is plain static data without a lock. The numeric functions at the end use
 * neither generator.
 */
#include "core/Random.h"

#include <bit>
#include <cmath>
#include <cstdlib>

#include "platform/win32/Timing.h"

namespace {

constexpr int kStateWords = 624;
constexpr int kShift = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
// One past the used-up index of 624, so an unseeded state can be told from one that merely needs
// its next block.
constexpr uint32_t kNeverSeeded = 625;
constexpr uint32_t kDefaultSeed = 4357;
constexpr double kTwoPowMinus32 = 1.0 / 4294967296.0;

// Draws the next 624 words with the MT19937 recurrence.
void Regenerate(uint32_t* mt) {
  auto twist = [](uint32_t upper, uint32_t lower) {
    uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
    return (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  };
  // The block is rewritten in place, so the order matters: up to k = 226 the word 397 ahead is
  // still an old one, and from k = 227 the index wraps to mt[0], which is already new. The last
  // word pairs with the new mt[0].
  int k = 0;
  for (; k < kStateWords - kShift; ++k) mt[k] = mt[k + kShift] ^ twist(mt[k], mt[k + 1]);
  for (; k < kStateWords - 1; ++k) mt[k] = mt[k + kShift - kStateWords] ^ twist(mt[k], mt[k + 1]);
  mt[kStateWords - 1] = mt[kShift - 1] ^ twist(mt[kStateWords - 1], mt[0]);
}

uint32_t Temper(uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

// The reference seeding: each word takes the high halves of two steps of x = 69069x + 1.
void ReferenceSeed(uint32_t* mt, uint32_t x) {
  for (int i = 0; i < kStateWords; ++i) {
    mt[i] = x & 0xFFFF0000u;
    x = 69069u * x + 1u;
    mt[i] |= x >> 16;
    x = 69069u * x + 1u;
  }
}

uint32_t Next(uint32_t* mt, uint32_t& index) {
  if (index >= uint32_t(kStateWords)) {
    Regenerate(mt);
    index = 0;
  }
  return Temper(mt[index++]);
}

uint32_t g_RandomState[kStateWords] = {};
uint32_t g_RandomIndex = kNeverSeeded;

}  // namespace

// --- the process-wide generator ------------------------------------------------------------

void SeedRandom(uint32_t seed) {
  ReferenceSeed(g_RandomState, seed);
  // Marks the block as used up, so the first draw regenerates and the seed words themselves are
  // never handed out.
  g_RandomIndex = kStateWords;
}

void SeedRandomFromTimer() { SeedRandom(uint32_t(platform::QueryPerformanceCounter())); }

uint32_t RandomUInt32() {
  if (g_RandomIndex == kNeverSeeded) SeedRandom(kDefaultSeed);
  return Next(g_RandomState, g_RandomIndex);
}

double RandomFloat01() { return RandomUInt32() * kTwoPowMinus32; }

uint32_t RandomIntInclusive(uint32_t n) {
  // The quotient includes 1, and the factor just short of n + 1 keeps the top draw inside: with n
  // = 5 the largest product is 5.99999, which truncates to 5.
  return uint32_t(RandomUInt32() / 4294967295.0 * (double(n) + 0.99999));
}

int32_t RandomIntRange(int32_t min, int32_t max) {
  double span = double(max) - double(min) + 0.99999;
  // Added in 64 bits because the offset can exceed an int32: over the full range it reaches
  // 4294967295.
  return int32_t(int64_t(min) + int64_t(RandomUInt32() / 4294967295.0 * span));
}

double RandomFloatRange(double a, double b) { return a + RandomUInt32() * kTwoPowMinus32 * (b - a); }

double RandomFloatScaled(double x) { return x * RandomUInt32() * kTwoPowMinus32; }

void ResetRandom() {
  for (uint32_t& word : g_RandomState) word = 0;
  // The next draw seeds with kDefaultSeed again and so repeats the sequence of an unseeded start.
  g_RandomIndex = kNeverSeeded;
}

// --- MersenneTwister -----------------------------------------------------------------------

void MersenneTwister::Seed(uint32_t low, uint32_t high) {
  uint32_t x = low;
  for (int i = 0; i < kStateWords / 2; ++i) {
    state[i] = x & 0xFFFF0000u;
    x = 69069u * x + high + 1u;
    state[i] |= x >> 16;
    x = 69069u * x + high + 1u;
  }
  // The upper half is built from a second sequence started at high, and each of its words is also
  // XORed into the lower half, so high affects both. t stays fixed through the loop; only the high
  // 16 bits of w change.
  uint32_t t = x >> 16;
  uint32_t c = high;
  for (int i = kStateWords / 2; i < kStateWords; ++i) {
    uint32_t w = (c & 0xFFFF0000u) | t;
    state[i - kStateWords / 2] ^= w;
    state[i] = w;
    c = 475559465u * c + 69070u;
  }
  index = kStateWords;
}

void MersenneTwister::SeedFromTimer() {
  uint64_t counter = uint64_t(platform::QueryPerformanceCounter());
  Seed(uint32_t(counter), uint32_t(counter >> 32));
}

uint32_t MersenneTwister::NextUInt32() {
  if (index == kNeverSeeded) SeedFromTimer();
  return Next(state, index);
}

float MersenneTwister::NextFloat01() {
  // The top outputs would round to 1.0f; they give the largest float below 1 instead.
  float value = float(NextUInt32() * kTwoPowMinus32);
  return value < 1.0f ? value : 0x1.fffffep-1f;
}

// --- numeric functions ---------------------------------------------------------------------

int32_t PositiveModulo(int32_t m, int32_t v) {
  // 64-bit, so that |INT32_MIN| and -INT32_MIN stay exact; a zero divisor gives 0.
  int64_t divisor = std::llabs(int64_t(m));
  if (divisor == 0) return 0;
  int64_t value = v;
  if (value >= 0) return int32_t(value % divisor);
  // The outer modulo turns a full divisor back into 0: with m = 5, v = -7 gives 5 - 2 = 3, and v =
  // -10 gives 5 - 0, hence 0.
  return int32_t((divisor - (-value) % divisor) % divisor);
}

double FloatMod(double m, double v) {
  double divisor = std::fabs(m);
  double q = std::trunc(v / divisor);
  if (v >= 0) return v - q * divisor;
  return v + (1.0 - q) * divisor;
}

// Rounds the bit pattern to a multiple of 8, with bit 2 deciding: 0x3F800003 becomes 0x3F800000
// and 0x3F800005 becomes 0x3F800008. The sign bit plays no part, so halves go away from zero.
float RoundFloatBits(float x) {
  uint32_t bits = std::bit_cast<uint32_t>(x);
  // NaN is passed through untouched, since clearing the low bits of 0x7F800001 would make it
  // infinity.
  bool isNaN = (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
  if (isNaN) return x;
  // Adding 8 to the cleared bits carries from the mantissa into the exponent by itself.
  if (bits & 4u) bits = (bits & ~7u) + 8u;
  else bits &= ~7u;
  return std::bit_cast<float>(bits);
}
