#pragma once
// Random numbers from the Mersenne Twister MT19937 in the form of the 1998 reference
// generator (seeding with the multiplier 69069): one process-wide generator with its range
// functions, and a generator object for owners that need a sequence of their own (one seeded
// alike on server and client, say). Also the remainder and float-quantising functions.
// No locking: the generators are used by the game thread, or by a script thread while the
// game thread waits.

#include <cstdint>

// --- the process-wide generator; until it is first seeded it gives the sequence of 4357 ---

void SeedRandom(uint32_t seed);
// Seeds with the low 32 bits of the performance counter.
void SeedRandomFromTimer();
uint32_t RandomUInt32();
// output * 2^-32, in [0, 1).
double RandomFloat01();
// An integer from 0 to n.
uint32_t RandomIntInclusive(uint32_t n);
// An integer from min to max.
int32_t RandomIntRange(int32_t min, int32_t max);
// In [a, b).
double RandomFloatRange(double a, double b);
// In [0, x).
double RandomFloatScaled(double x);
// For tests: returns the generator to its never-seeded state.
void ResetRandom();

// --- a generator object --------------------------------------------------------------------

class MersenneTwister {
 public:
  // Seeds from the two words; two generators seeded alike give the same sequence.
  void Seed(uint32_t low, uint32_t high);
  // Seeds with the low and high 32 bits of the performance counter.
  void SeedFromTimer();
  // The next tempered output; a generator never seeded seeds itself from the timer first.
  uint32_t NextUInt32();
  // output * 2^-32 as a float in [0, 1).
  float NextFloat01();

 private:
  uint32_t state[624] = {};
  // 625: never seeded.
  uint32_t index = 625;
};

// --- numeric functions ---------------------------------------------------------------------

// v modulo |m|, in 0 .. |m| - 1 also for a negative v.
int32_t PositiveModulo(int32_t m, int32_t v);
// v wrapped by |m|: in [0, |m|) for v >= 0, in (0, |m|] for v < 0 (an exact negative
// multiple of m gives |m|).
double FloatMod(double m, double v);
// Rounds the mantissa to a multiple of 8 units in the last place, to the nearest, halves away
// from zero (a carry raises the exponent); a NaN comes back unchanged.
float RoundFloatBits(float x);
