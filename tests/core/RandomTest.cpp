/*
 * Checks the random number generators, three numeric helpers and the start-relative clock against
 * results known from elsewhere. The free functions draw from one process-wide sequence, so the
 * fixture resets it before each test, while MersenneTwister objects carry their own state. The raw
 * draws are compared with std::mt19937 loaded with the same state; the ranged and float draws are
 * checked for their bounds. The numeric helpers run through tables of argument and result, with
 * the modulus as first argument.
 */
#include "core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>

#include "core/Time.h"

namespace {

class RandomTest : public testing::Test {
 protected:
  void SetUp() override { ResetRandom(); }
};

// The state that seeding with x gives, built apart from the generator under test: each
// word takes the high halves of two steps of x = 69069x + 1.
std::mt19937 StandardEngineSeededAsReference(uint32_t x) {
  std::stringstream state;
  for (int i = 0; i < 624; ++i) {
    // Each word joins the high 16 bits of x with those of the next step. Seed 1 gives 0 for the
    // upper half, then x = 69070 = 0x10DCE, whose high half is 1, so the first word is 0x00000001.
    // The unsigned products wrap at 32 bits, which the recurrence relies on.
    uint32_t word = x & 0xFFFF0000u;
    x = 69069u * x + 1u;
    word |= x >> 16;
    x = 69069u * x + 1u;
    state << word << ' ';
  }
  state << 624;  // libstdc++ reads the position after the words: regenerate first
  std::mt19937 engine;
  state >> engine;
  return engine;
}

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
float FromBits(uint32_t b) { return std::bit_cast<float>(b); }

}  // namespace

TEST_F(RandomTest, NeverSeededGivesTheSequenceOf4357) {
  const uint32_t first[] = {2867219139u, 1585203162u, 3113124129u, 2953900839u, 2463794868u};
  for (uint32_t expected : first) EXPECT_EQ(RandomUInt32(), expected);
  // The first loop ran on the reset state without a seed. Seeding explicitly has to restart the
  // same five numbers, although five have already been drawn.
  SeedRandom(4357);
  for (uint32_t expected : first) EXPECT_EQ(RandomUInt32(), expected);
}

TEST_F(RandomTest, RecurrenceAndTemperingMatchTheStandardEngine) {
  // Across several regenerations of the 624 words, for a few seeds.
  for (uint32_t seed : {4357u, 1u, 0u, 0xDEADBEEFu}) {
    std::mt19937 reference = StandardEngineSeededAsReference(seed);
    SeedRandom(seed);
    // Each block yields 624 numbers, so 2000 draws cross into a new block after 624, 1248 and
    // 1872. The cast is needed because the standard engine's result type may be wider than 32
    // bits.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(RandomUInt32(), uint32_t(reference())) << seed << " draw " << i;
  }
}

TEST_F(RandomTest, RangeFunctions) {
  SeedRandom(12345);
  for (int i = 0; i < 20000; ++i) {
    // A span of one value leaves a single possible result, whatever the generator draws.
    EXPECT_EQ(RandomIntInclusive(0), 0u);
    EXPECT_EQ(RandomIntRange(5, 5), 5);
    double u = RandomFloat01();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    double r = RandomFloatRange(2, 4);
    ASSERT_GE(r, 2.0);
    ASSERT_LT(r, 4.0);
    // The integer limits are inclusive, so 6 itself may come up; the float ranges leave out their
    // upper end.
    uint32_t n = RandomIntInclusive(6);
    ASSERT_LE(n, 6u);
    int32_t k = RandomIntRange(-3, 3);
    ASSERT_GE(k, -3);
    ASSERT_LE(k, 3);
    double s = RandomFloatScaled(10);
    ASSERT_GE(s, 0.0);
    ASSERT_LT(s, 10.0);
  }
  // The widest spans stay in range without overflow (checked by the sanitiser build too).
  int64_t lowest = 0, highest = 0;
  for (int i = 0; i < 2000; ++i) {
    // The span from minimum to maximum is 4294967295, which does not fit int32_t, so it cannot be
    // computed as a signed difference.
    int64_t k = RandomIntRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    lowest = std::min(lowest, k);
    highest = std::max(highest, k);
    (void)RandomIntInclusive(0xFFFFFFFFu);
  }
  // About a quarter of the full range lies beyond each limit, so 2000 draws from a fixed seed
  // reach both ends unless the range was narrowed.
  EXPECT_LT(lowest, -1000000000);
  EXPECT_GT(highest, 1000000000);
}

TEST_F(RandomTest, EveryValueOfASmallRangeIsReached) {
  SeedRandom(7);
  bool seen[7] = {};
  for (int i = 0; i < 1000; ++i) seen[RandomIntInclusive(6)] = true;
  for (bool s : seen) EXPECT_TRUE(s);
  bool seenRange[3] = {};
  // The index relies on the bounds checked in RangeFunctions: a result outside 10 to 12 would
  // write outside the array.
  for (int i = 0; i < 1000; ++i) seenRange[RandomIntRange(10, 12) - 10] = true;
  for (bool s : seenRange) EXPECT_TRUE(s);
}

TEST_F(RandomTest, GeneratorObjectsSeededAlikeAgree) {
  MersenneTwister a, b, c, d;
  a.Seed(1234, 0);
  b.Seed(1234, 0);
  c.Seed(1234, 1);
  d.Seed(1235, 0);
  bool differsByHigh = false, differsByLow = false;
  for (int i = 0; i < 1500; ++i) {
    uint32_t x = a.NextUInt32();
    ASSERT_EQ(x, b.NextUInt32());
    // The operator |= evaluates its right side in every pass, so c and d stay in step with a. One
    // differing draw is enough, since separate sequences may agree now and then.
    differsByHigh |= x != c.NextUInt32();
    differsByLow |= x != d.NextUInt32();
  }
  EXPECT_TRUE(differsByHigh);
  EXPECT_TRUE(differsByLow);

  // The object does not touch the process-wide sequence.
  EXPECT_EQ(RandomUInt32(), 2867219139u);
}

TEST_F(RandomTest, GeneratorObjectFloats) {
  MersenneTwister m;
  m.Seed(99, 5);
  // The copy takes over the state in mid-sequence, and from here on both advance independently and
  // must agree.
  MersenneTwister twin = m;
  for (int i = 0; i < 20000; ++i) {
    float f = m.NextFloat01();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
    ASSERT_EQ(f, twin.NextFloat01());
  }
}

TEST(NumericTest, PositiveModulo) {
  struct Case {
    int32_t m, v, expected;
  } cases[] = {{5, -1, 4}, {-5, 7, 2}, {5, 7, 2}, {5, 0, 0}, {5, -5, 0}, {5, -10, 0}, {5, -11, 4},
               {1, -3, 0}, {3, std::numeric_limits<int32_t>::min(), 1},
               {std::numeric_limits<int32_t>::min(), -1, std::numeric_limits<int32_t>::max()}};
  // The sign of the modulus is ignored, and the result lies from 0 to its size less 1: -11 with 5
  // gives -11 + 15 = 4. The size of the smallest int32_t is 2^31, which int32_t cannot hold, yet
  // -1 must still give 2^31 - 1.
  for (const Case& c : cases) EXPECT_EQ(PositiveModulo(c.m, c.v), c.expected) << c.m << " " << c.v;
}

TEST(NumericTest, FloatMod) {
  struct Case {
    double m, v, expected;
  } cases[] = {{2.0, -4.0, 2.0}, {2.0, -3.0, 1.0}, {2.0, 5.0, 1.0}, {2.0, 4.0, 0.0}, {-2.0, 5.0, 1.0},
               {-2.0, -1.5, 0.5}, {360.0, -30.0, 330.0}, {2.0, 0.0, 0.0}, {0.5, 1.25, 0.25}};
  // An exact negative multiple gives the modulus itself, so -4 with 2 gives 2, while +4 gives 0. A
  // modulus or value of zero must not produce NaN: 0 with 2 gives 0.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(FloatMod(c.m, c.v), c.expected) << c.m << " " << c.v;
}

TEST(NumericTest, RoundFloatBits) {
  struct Case {
    uint32_t in, out;
  } cases[] = {
      {0x3F800000u, 0x3F800000u},  // 1.0 stays
      {0x3F800003u, 0x3F800000u},  // low bits 011: cleared
      {0x3F800004u, 0x3F800008u},  // 100: half, away from zero
      {0x3F800007u, 0x3F800008u},
      {0xBF800005u, 0xBF800008u},  // the sign stays
      {0x3FFFFFFFu, 0x40000000u},  // all mantissa bits set: the next power of two
      {0x3FFFFFFBu, 0x3FFFFFF8u},
      {0x7F800000u, 0x7F800000u},  // infinity stays
      {0x00000005u, 0x00000008u},  // subnormal
  };
  for (const Case& c : cases) EXPECT_EQ(Bits(RoundFloatBits(FromBits(c.in))), c.out) << std::hex << c.in;
  // NaN never equals itself, so the bit patterns are compared. Clearing the low three bits of
  // 0x7F800001 would turn that NaN into infinity, so NaNs have to pass through untouched.
  for (uint32_t nan : {0x7FC00001u, 0x7F800001u, 0xFFC00007u}) EXPECT_EQ(Bits(RoundFloatBits(FromBits(nan))), nan);
  EXPECT_FLOAT_EQ(RoundFloatBits(2.0f), 2.0f);
}

TEST(TimeTest, ClockRunsForward) {
  double a = GetTimeSinceStart();
  double b = GetTimeSinceStart();
  EXPECT_GE(a, 0.0);
  // Equal readings are allowed, since both calls may fall within one tick of the clock.
  EXPECT_GE(b, a);
}
