/*
 * Tests keyed curves over time, with one or several components per value, for evaluation,
 * tangents, resizing and their file record. The interpolation field selects the mode: negative
 * holds the last key, 0 is linear and 1 uses the tangents stored in the keys. MakeTrack fills keys
 * and settings, ComputeTangents then derives the tangents and marks them valid, and Evaluate reads
 * them. Expected values come from hand calculation or from ScanEvaluate, a separate and slower
 * evaluation.
 */
#include "core/BezierSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/File.h"

namespace {

struct KeySpec {
  float time, value;
};

// Leaves the tangents uncomputed, so a track with interpolation 1 needs ComputeTangents before its
// curve between keys has its proper shape.
BezierSpline<float> MakeTrack(std::vector<KeySpec> keys, int interpolation, bool loop = false, float loopEnd = 0) {
  BezierSpline<float> track;
  track.Resize(static_cast<int>(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) {
    track.GetKey(static_cast<int>(i)).time = keys[i].time;
    track.GetKey(static_cast<int>(i)).value = keys[i].value;
  }
  track.interpolation = interpolation;
  track.loop = loop;
  track.loopEnd = loopEnd;
  return track;
}

// The value of a non-looping track by a plain scan for the segment, for comparison with the
// interpolation search.
float ScanEvaluate(const BezierSpline<float>& track, float x) {
  // Needs at least one key. Times outside the keys return here, so the scan below always finds a
  // later key and stops.
  int n = track.GetKeyCount();
  const auto* k = track.GetKeys();
  if (x <= k[0].time) return k[0].value;
  if (x >= k[n - 1].time) return k[n - 1].value;
  int i = 0;
  while (!(x < k[i + 1].time)) ++i;
  // The scan stopped with k[i].time <= x < k[i + 1].time, so the divisor is positive and h lies
  // from 0 up to 1. Of several keys at one time it takes the last as the start of the segment.
  float h = (x - k[i].time) / (k[i + 1].time - k[i].time);
  if (track.interpolation < 0) return k[i].value;
  if (track.interpolation == 0) return k[i].value + (k[i + 1].value - k[i].value) * h;
  // Hermite basis in its textbook form.
  float p0 = k[i].value, p1 = k[i + 1].value, m0 = k[i].outTangent, m1 = -k[i + 1].inTangent;
  // Tangents are value changes over the whole segment, not slopes per unit of time, so no factor
  // for its length appears. The incoming tangent is stored pointing backwards, hence the minus
  // sign on m1 above.
  return (2 * h * h * h - 3 * h * h + 1) * p0 + (h * h * h - 2 * h * h + h) * m0 +
         (-2 * h * h * h + 3 * h * h) * p1 + (h * h * h - h * h) * m1;
}

TEST(SplineTest, KeyLayout) {
  // A key is its time followed by three values without padding: 4 + 3 * 4, 4 + 3 * 12 and 4 + 3 *
  // 8 bytes. The file record counts on these sizes.
  EXPECT_EQ(sizeof(BezierSplineKey<float>), 16u);
  EXPECT_EQ(sizeof(BezierSpline3D::Key), 40u);
  EXPECT_EQ(sizeof(BezierSplineKey<Vec2>), 28u);
  BezierSpline<float> track;
  EXPECT_EQ(track.interpolation, 1);
  EXPECT_FALSE(track.loop);
  EXPECT_EQ(track.loopEnd, 0);
}

TEST(SplineTest, ClampsOutsideTheKeysWhenNotLooping) {
  BezierSpline<float> track = MakeTrack({{1, 0.1f}, {2, 0.7f}, {4, 0.3f}}, 0);
  // Outside the keys the end values come back untouched, so exact comparison is right even for
  // values that float cannot represent exactly.
  EXPECT_EQ(track.Evaluate(-5), 0.1f);
  EXPECT_EQ(track.Evaluate(1), 0.1f);
  EXPECT_EQ(track.Evaluate(4), 0.3f);
  EXPECT_EQ(track.Evaluate(100), 0.3f);
  BezierSpline<float> single = MakeTrack({{3, 2.5f}}, 1);
  EXPECT_EQ(single.Evaluate(0), 2.5f);
  EXPECT_EQ(single.Evaluate(9), 2.5f);
}

TEST(SplineTest, SearchFindsTheSegmentOfUnevenKeys) {
  // The gaps range from 0.05 to 6.8, so a position guessed from time alone is often wrong. For x =
  // 5, 5 / 10.5 * 6 points to segment 2, whereas the segment from 3.2 to 10 has index 4.
  std::vector<KeySpec> keys = {{0, 1}, {0.1f, 4}, {0.15f, -2}, {3, 0}, {3.2f, 5}, {10, 6}, {10.5f, -1}};
  for (int interpolation : {-1, 0, 1}) {
    BezierSpline<float> track = MakeTrack(keys, interpolation);
    track.ComputeTangents(1);
    track.interpolation = interpolation;
    // The range extends past both ends to cover the clamping too. The accumulated steps rarely
    // land exactly on a key, which is why the keys get a check of their own.
    for (float x = -0.5f; x <= 11; x += 0.01f)
      ASSERT_NEAR(track.Evaluate(x), ScanEvaluate(track, x), 1e-4f) << "x " << x << " interpolation " << interpolation;
    // Exactly on the keys the value is the key's own.
    for (const KeySpec& k : keys) EXPECT_NEAR(track.Evaluate(k.time), k.value, 1e-5f);
  }
}

TEST(SplineTest, LoopingTrackWrapsTime) {
  // The loop lasts 2, and the stretch from the last key at 1 to the loop end leads back to the
  // first key's value. At 1.75 this gives 30 - 20 * 0.75 = 15.
  BezierSpline<float> track = MakeTrack({{0, 10}, {1, 30}}, 0, true, 2);
  struct Case {
    float x, value;
  } cases[] = {
      {0.75f, 25},   // first segment
      {1.75f, 15},   // wrap segment from the key at 1 back to the first key at 2
      {3.75f, 15},   // local time 1.75
      {3.5f, 20},    // local time 1.5
      {-0.25f, 15},  // local time 1.75
      {-2, 10},      // an exact negative multiple: local time 2, the first key's value
      {2, 10},
  };
  for (const Case& c : cases) EXPECT_NEAR(track.Evaluate(c.x), c.value, 1e-4f) << c.x;
  track.interpolation = -1;
  // Time 3.5 wraps to 1.5, past the last key, and step mode does not blend towards the first key
  // there.
  EXPECT_EQ(track.Evaluate(3.5f), 30) << "step holds the key at 1";
}

TEST(SplineTest, TwoKeyTangentsMakeAStraightLine) {
  BezierSpline<float> track = MakeTrack({{0, 0}, {2, 4}}, 1);
  track.ComputeTangents(1);
  EXPECT_TRUE(track.tangentsValid);
  // With end scale 1 the tangents are 4 going out and -4 coming in, the full rise of the segment.
  // At x = 0.5, h is 0.25 and the terms sum to 0.5625 + 0.625 - 0.1875 = 1, which is 2 * x.
  for (float x = 0; x <= 2; x += 0.125f) EXPECT_NEAR(track.Evaluate(x), 2 * x, 1e-5f) << x;

  track.ComputeTangents(0);
  EXPECT_EQ(track.GetKey(0).outTangent, 0);
  EXPECT_EQ(track.GetKey(1).inTangent, 0);
  // Here h = 0.5 / 2 = 0.25, so the expected value is 4 * (3h² - 2h³) = 0.625.
  EXPECT_NEAR(track.Evaluate(0.5f), 4 * (3 * 0.0625f - 2 * 0.015625f), 1e-5f) << "flat ends: smoothstep";
}

TEST(SplineTest, TangentsAverageTheNeighbouringSlopes) {
  struct Expect {
    float in, out;
  };
  // Not looping: keys (0, 0), (1, 2), (3, 2), end scale 0.5.
  BezierSpline<float> open = MakeTrack({{0, 0}, {1, 2}, {3, 2}}, 1);
  // An inner key averages the slopes on both sides and scales the mean by each neighbouring
  // interval. Key 1 has slopes 2 and 0, mean 1, so in is -1 * 1 and out is 1 * 2. End keys use
  // their single slope times the end scale.
  open.ComputeTangents(0.5f);
  Expect openExpected[] = {{0, 2 * 0.5f}, {-1, 2}, {0, 0}};
  // Looping with loopEnd 4: keys (0, 0), (1, 2), (3, 3); the end scale does not apply.
  BezierSpline<float> looped = MakeTrack({{0, 0}, {1, 2}, {3, 3}}, 1, true, 4);
  // The wrap segment runs from (3, 3) to (4, 0) with slope -3. Key 0 therefore averages -3 and 2
  // to -0.5, and over intervals of 1 gets in 0.5 and out -0.5. Key 2 averages 0.5 and -3 to -1.25,
  // giving in 2.5 over its interval of 2.
  looped.ComputeTangents(0);
  Expect loopExpected[] = {{0.5f, -0.5f}, {-1.25f, 2.5f}, {2.5f, -1.25f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(open.GetKey(i).inTangent, openExpected[i].in, 1e-6f) << "open key " << i;
    EXPECT_NEAR(open.GetKey(i).outTangent, openExpected[i].out, 1e-6f) << "open key " << i;
    EXPECT_NEAR(looped.GetKey(i).inTangent, loopExpected[i].in, 1e-6f) << "loop key " << i;
    EXPECT_NEAR(looped.GetKey(i).outTangent, loopExpected[i].out, 1e-6f) << "loop key " << i;
  }
  // The looping curve is smooth across the wrap.
  EXPECT_NEAR(looped.Evaluate(4 - 1e-3f), looped.Evaluate(4 + 1e-3f), 5e-3f);
}

TEST(SplineTest, LoopEndBeforeTheLastKeyMovesToIt) {
  BezierSpline<float> track = MakeTrack({{0, 0}, {1, 1}, {3, 0}}, 1, true, 2);
  // A loop end of 2 would give the wrap segment a length of 2 - 3 = -1. ComputeTangents writes the
  // corrected end back into the field.
  track.ComputeTangents(1);
  EXPECT_EQ(track.loopEnd, 3);
}

TEST(SplineTest, DegenerateTracksStayFinite) {
  std::vector<BezierSpline<float>> tracks;
  tracks.push_back(MakeTrack({{0, 0}, {1, 1}, {1, 3}, {2, 3}}, 1));        // two keys at one time
  tracks.push_back(MakeTrack({{1, 0}, {1, 5}}, 0));                        // all keys at one time
  tracks.push_back(MakeTrack({{0, 7}}, 1, true, 0));                       // loop of length 0
  tracks.push_back(MakeTrack({{0, 0}, {1, 2}, {2, 1}}, 1, true, 2));       // wrap interval of length 0
  tracks.push_back(MakeTrack({{5, 1}, {6, 2}}, 0, true, 5));               // loop end at the first key
  for (BezierSpline<float>& track : tracks) {
    track.ComputeTangents(1);
    // A slope across a time gap of zero would be a division by zero, leaving infinity or NaN in
    // the tangent and then in every value computed from it.
    for (int i = 0; i < track.GetKeyCount(); ++i) {
      EXPECT_TRUE(std::isfinite(track.GetKey(i).inTangent));
      EXPECT_TRUE(std::isfinite(track.GetKey(i).outTangent));
    }
    for (float x = -3; x <= 8; x += 0.25f) EXPECT_TRUE(std::isfinite(track.Evaluate(x))) << x;
  }
  // A single key in a loop of length 0 leaves no time to wrap, so its value holds everywhere.
  EXPECT_EQ(tracks[2].Evaluate(3.3f), 7);
  // Around the repeated time the curve runs to the first key at 1, then on from the second.
  EXPECT_NEAR(tracks[0].Evaluate(0.999f), 1, 1e-2f);
  EXPECT_NEAR(tracks[0].Evaluate(1.001f), 3, 1e-2f);

  // A track without keys evaluates to zero, and its tangents still count as valid after computing.
  BezierSpline<float> empty;
  EXPECT_EQ(empty.Evaluate(1), 0);
  empty.ComputeTangents(1);
  EXPECT_TRUE(empty.tangentsValid);
}

TEST(SplineTest, ThreeComponentTrackFollowsTheOneComponentRules) {
  const float times[] = {0, 0.5f, 2, 2.25f};
  const Vec3 values[] = {{0, 1, 2}, {3, -1, 0}, {1, 1, 1}, {-2, 4, 0.5f}};
  for (bool loop : {false, true}) {
    BezierSpline3D track;
    track.Resize(4);
    // Each component gets a scalar track of its own with the same times, loop setting and end
    // scale. Any mixing of components in the vector version would show up as a difference.
    BezierSpline<float> parts[3];
    for (int c = 0; c < 3; ++c) parts[c].Resize(4);
    for (int i = 0; i < 4; ++i) {
      track.GetKey(i).time = times[i];
      track.GetKey(i).value = values[i];
      const float v[3] = {values[i].x, values[i].y, values[i].z};
      for (int c = 0; c < 3; ++c) {
        parts[c].GetKey(i).time = times[i];
        parts[c].GetKey(i).value = v[c];
      }
    }
    track.loop = loop;
    // Set in both passes; it must have no influence while loop is false.
    track.loopEnd = 3;
    for (BezierSpline<float>& p : parts) {
      p.loop = loop;
      p.loopEnd = 3;
      p.ComputeTangents(0.5f);
    }
    track.ComputeTangents(0.5f);
    for (float x = -1; x <= 4; x += 0.05f) {
      Vec3 v = track.Evaluate(x);
      EXPECT_NEAR(v.x, parts[0].Evaluate(x), 1e-5f) << x;
      EXPECT_NEAR(v.y, parts[1].Evaluate(x), 1e-5f) << x;
      EXPECT_NEAR(v.z, parts[2].Evaluate(x), 1e-5f) << x;
    }
  }
  BezierSpline3D line;
  line.Resize(2);
  // The order is time, value, incoming and outgoing tangent. Key 0 keeps the zeros that Resize
  // gives it, so halfway to time 2 the result is half of this value.
  line.GetKey(1) = {2, {2, 4, 6}, {}, {}};
  line.interpolation = 0;
  Vec3 mid = line.Evaluate(1);
  EXPECT_EQ(mid.x, 1);
  EXPECT_EQ(mid.y, 2);
  EXPECT_EQ(mid.z, 3);
}

TEST(SplineTest, ResizeKeepAndClear) {
  BezierSpline3D track;
  track.Resize(2);
  track.GetKey(0).time = 1;
  track.GetKey(1).time = 2;
  track.ComputeTangents(1);
  ASSERT_TRUE(track.tangentsValid);

  // Growing keeps the old keys in front and zeroes the new one. The tangents become invalid
  // because a key's neighbours may have changed.
  track.ResizeKeep(3);
  EXPECT_FALSE(track.tangentsValid);
  ASSERT_EQ(track.GetKeyCount(), 3);
  EXPECT_EQ(track.GetKey(0).time, 1);
  EXPECT_EQ(track.GetKey(1).time, 2);
  EXPECT_EQ(track.GetKey(2).time, 0);
  // Shrinking drops keys from the end, so the first one survives.
  track.ResizeKeep(1);
  ASSERT_EQ(track.GetKeyCount(), 1);
  EXPECT_EQ(track.GetKey(0).time, 1);

  track.Resize(2);
  EXPECT_EQ(track.GetKey(0).time, 0) << "Resize discards the keys";
  track.ComputeTangents(1);
  track.Clear();
  EXPECT_EQ(track.GetKeyCount(), 0);
  EXPECT_FALSE(track.tangentsValid);
  // Growing from a cleared track works as well, with nothing to carry over.
  track.ResizeKeep(2);
  EXPECT_EQ(track.GetKeyCount(), 2);

  BezierSpline3D copy;
  copy.CopyFrom(track);
  copy.GetKey(0).time = 5;
  EXPECT_EQ(track.GetKey(0).time, 0) << "copies own their keys";
}

TEST(SplineTest, FileRecordRoundTrip) {
  BezierSpline<float> track = MakeTrack({{0, 1}, {0.5f, 2}, {2, -1}}, 0, true, 3);
  track.ComputeTangents(1);
  File file;
  ASSERT_TRUE(file.CreateInMemory(256));
  ASSERT_TRUE(track.Write(file));
  // The header takes 14 bytes: key count and interpolation with 4 each, two flags with 1 each, and
  // the loop end with 4. The keys follow as they lie in memory.
  EXPECT_EQ(file.GetCurrentSize(), 14 + 3 * 16);

  BezierSpline3D path;
  path.Resize(2);
  path.GetKey(1) = {4, {1, 2, 3}, {-1, -2, -3}, {0.5f, 0.25f, 0.125f}};
  ASSERT_TRUE(path.Write(file));
  EXPECT_EQ(file.GetCurrentSize(), 14 + 3 * 16 + 14 + 2 * 40);

  // The header and the first key byte by byte.
  const uint8_t* bytes = file.GetBuffer();
  // The values are copied out because the loop end starts at offset 10, which is not aligned for a
  // float. The second key's value lies behind the header, one whole key and its own time: 14 + 16
  // + 4.
  int32_t count, interpolation;
  float loopEnd, secondValue;
  std::memcpy(&count, bytes, 4);
  std::memcpy(&interpolation, bytes + 4, 4);
  std::memcpy(&loopEnd, bytes + 10, 4);
  std::memcpy(&secondValue, bytes + 14 + 16 + 4, 4);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(interpolation, 0);
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[9], 1);
  EXPECT_EQ(loopEnd, 3);
  EXPECT_EQ(secondValue, 2);

  // The records are read back in the order written. The first Read must consume exactly its 62
  // bytes, or the second would start in the wrong place.
  ASSERT_TRUE(file.Seek(0));
  // The track starts with a key and another interpolation, so the checks show that Read replaces
  // what was there.
  BezierSpline<float> readTrack = MakeTrack({{9, 9}}, 1);
  ASSERT_TRUE(readTrack.Read(file));
  ASSERT_EQ(readTrack.GetKeyCount(), 3);
  EXPECT_EQ(readTrack.interpolation, 0);
  EXPECT_TRUE(readTrack.loop);
  EXPECT_TRUE(readTrack.tangentsValid);
  EXPECT_EQ(readTrack.loopEnd, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(readTrack.GetKey(i).time, track.GetKey(i).time);
    EXPECT_EQ(readTrack.GetKey(i).value, track.GetKey(i).value);
    EXPECT_EQ(readTrack.GetKey(i).inTangent, track.GetKey(i).inTangent);
    EXPECT_EQ(readTrack.GetKey(i).outTangent, track.GetKey(i).outTangent);
  }
  BezierSpline3D readPath;
  ASSERT_TRUE(readPath.Read(file));
  ASSERT_EQ(readPath.GetKeyCount(), 2);
  EXPECT_TRUE(readPath.GetKey(1).value == (Vec3{1, 2, 3}));
  EXPECT_TRUE(readPath.GetKey(1).inTangent == (Vec3{-1, -2, -3}));
  EXPECT_TRUE(readPath.GetKey(1).outTangent == (Vec3{0.5f, 0.25f, 0.125f}));
}

TEST(SplineTest, FileRecordWithoutKeysOrWithTooManyKeys) {
  // A negative count reads as no keys. The huge count would need 0x7FFFFFFF * 16 bytes, more than
  // 32 bits can express, so the size must not wrap into something that seems to fit.
  struct Case {
    const char* what;
    int32_t count;
    int keyBytes;
    bool ok;
  } cases[] = {
      {"count 0", 0, 0, true},
      {"negative count", -5, 0, true},
      {"count beyond the file", 0x7FFFFFFF, 16, false},
      {"one key short", 2, 16, false},
  };
  for (const Case& c : cases) {
    File file;
    ASSERT_TRUE(file.CreateInMemory(64));
    // The header is written by hand in the order that Read expects. With one key the data ends at
    // 30 bytes, so a count of 2, needing 46, fails although 64 were requested for the file.
    file.Write(c.count);
    file.Write(int32_t(1));
    file.Write(static_cast<unsigned char>(0));
    file.Write(static_cast<unsigned char>(1));
    file.Write(0.0f);
    for (int i = 0; i < c.keyBytes; ++i) file.Write(static_cast<unsigned char>(0));
    file.Seek(0);
    // The track begins with a key, so a count of 0 afterwards shows that the old contents are gone
    // even when reading fails.
    BezierSpline<float> track = MakeTrack({{1, 1}}, 1);
    std::string error;
    bool ok = false;
    // A failed read throws, so ok keeps its initial false and the message is checked below.
    try {
      ok = track.Read(file);
    } catch (const ErrorMsg& e) {
      error = e.message;
    }
    EXPECT_EQ(ok, c.ok) << c.what;
    EXPECT_EQ(track.GetKeyCount(), 0) << c.what;
    if (!c.ok) {
      EXPECT_NE(error.find("Error reading from file (end of file)"), std::string::npos) << c.what << ": " << error;
    }
  }
}

}  // namespace
