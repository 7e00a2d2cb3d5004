// Motions over time, fades and lives, and effect objects evaluated at given times.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "engine/effects/EffectTestSupport.h"
#include "engine/scene/RVM_3dObject.h"

using effect_test::Entry;
using effect_test::Load;
using effect_test::Particle;

namespace {

const float kNoRandom[4] = {0.0f, 0.0f, 0.0f, 0.0f};

VisualEffectMotion Motion(int type, Vec3 scale, float speed = 1.0f) {
  VisualEffectMotion m;
  m.type = type;
  m.scale = scale;
  m.Speed = speed;
  m.TimeScale = {0.0f, 1.0f, 0.0f};
  return m;
}

TEST(EffectMotionTest, ValuesOfEveryTypeAtGivenTimes) {
  const float r[4] = {0.25f, 0.5f, 0.75f, 0.5f};
  const double pi = 3.14159265358979;
  const struct {
    int type;
    double t;
    Vec3 expected;
  } cases[] = {
      {VisualEffectMotion::kNone, 1.0, {0, 0, 0}},
      {VisualEffectMotion::kLinear, 1.5, {3, 4.5, 6}},
      {VisualEffectMotion::kSin, 0.25, {2, 3, 4}},
      {VisualEffectMotion::kCos, 0.5, {-2, -3, -4}},
      {VisualEffectMotion::kCircle, 0.25, {2, 0, 0}},
      {VisualEffectMotion::kQuadratic, 2.0, {8, 12, 16}},
      {VisualEffectMotion::kSwing, 0.25, {float(2 * std::sin(1.5)), float(3 * std::sin(1.5)), float(4 * (1 - std::cos(1.5)))}},
      {VisualEffectMotion::kRand1, 9.0, {0.5f, 0.75f, 1.0f}},
      {VisualEffectMotion::kRand2, 9.0, {1.0f, 1.5f, 2.0f}},
      {VisualEffectMotion::kRand3, 9.0, {1.5f, 2.25f, 3.0f}},
      {VisualEffectMotion::kRand4, 9.0, {1.0f, 1.5f, 2.0f}},
      // z = 2 x 0.5 - 1 = 0: a point on the unit circle at angle 0.75 x 2 pi, scaled.
      {VisualEffectMotion::kRandSphere, 0.0, {float(2 * std::sin(1.5 * pi)), float(3 * std::cos(1.5 * pi)), 0.0f}},
  };
  for (const auto& c : cases) {
    const Vec3 v = Motion(c.type, {2, 3, 4}).Evaluate(r, 0.0f, c.t);
    EXPECT_NEAR(v.x, c.expected.x, 1e-4f) << c.type;
    EXPECT_NEAR(v.y, c.expected.y, 1e-4f) << c.type;
    EXPECT_NEAR(v.z, c.expected.z, 1e-4f) << c.type;
  }
}

TEST(EffectMotionTest, TimeTransformClampAndFactorPolynomial) {
  VisualEffectMotion linear = Motion(VisualEffectMotion::kLinear, {0, 0, 1}, 2.0f);
  for (double t : {0.0, 0.25, 0.4, 1.0}) EXPECT_FLOAT_EQ(linear.Evaluate(kNoRandom, 0.0f, t).z, float(2 * t));
  linear.TimeMinMax[0] = 0.0f;
  linear.TimeMinMax[1] = 1.0f;
  EXPECT_FLOAT_EQ(linear.Evaluate(kNoRandom, 0.0f, 0.25).z, 0.5f);
  EXPECT_FLOAT_EQ(linear.Evaluate(kNoRandom, 0.0f, 0.5).z, 1.0f);
  EXPECT_FLOAT_EQ(linear.Evaluate(kNoRandom, 0.0f, 3.0).z, 1.0f);
  EXPECT_FLOAT_EQ(linear.Evaluate(kNoRandom, 0.0f, -1.0).z, 0.0f);
  // Count offsets: t = (T x (1 + n) + (0.5 + n)) x (1 + 2n) at n = 0.5.
  VisualEffectMotion counted = Motion(VisualEffectMotion::kLinear, {1, 1, 1});
  counted.SpeedLocalCountOff = 1.0f;
  counted.TimeOff = 0.5f;
  counted.TimeCountOff = 1.0f;
  counted.SpeedCountOff = 2.0f;
  EXPECT_FLOAT_EQ(counted.Evaluate(kNoRandom, 0.5f, 2.0).x, float((2.0 * 1.5 + 1.0) * 2.0));
  // TimeScale (1, 0, 0) with the transformed time: the factor 1 / t, and 0 for t <= 0.
  VisualEffectMotion inverse = Motion(VisualEffectMotion::kLinear, {1, 1, 1});
  inverse.TimeScale = {1.0f, 0.0f, 0.0f};
  EXPECT_FLOAT_EQ(inverse.Evaluate(kNoRandom, 0.0f, 4.0).x, 1.0f);  // 4 x 1/4
  EXPECT_FLOAT_EQ(inverse.Evaluate(kNoRandom, 0.0f, -2.0).x, 0.0f);
  inverse.type = VisualEffectMotion::kRand1;
  const float r[4] = {0.5f, 0, 0, 0};
  EXPECT_FLOAT_EQ(inverse.Evaluate(r, 0.0f, 2.0).x, 0.25f);
  inverse.TransformTimeScale = 0;
  inverse.Speed = 2.0f;
  EXPECT_FLOAT_EQ(inverse.Evaluate(r, 0.0f, 2.0).x, 0.25f);  // the local time, not the transformed one
}

TEST(EffectMotionTest, ConstantMotions) {
  VisualEffectMotion m = Motion(VisualEffectMotion::kRand2, {1, 1, 1});
  EXPECT_TRUE(m.IsConstant());
  m.type = VisualEffectMotion::kSin;
  EXPECT_FALSE(m.IsConstant());
  m.SpeedLocal = 0.0f;
  EXPECT_TRUE(m.IsConstant());
  m.type = VisualEffectMotion::kNone;
  m.SpeedLocal = 1.0f;
  m.TimeScale = {0.0f, 1.0f, 1.0f};
  EXPECT_FALSE(m.IsConstant());
}

TEST(EffectMotionTest, RotationsAboutTheValueAndRotateConcatenation) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("R", R"(PARTICLE {
ROTATION {
  type="linear"
  scale=0, 0, 3.14159265
  SpeedLocal=0
  TimeOff=1
}
POSITION {
  type="linear"
  scale=1, 0, 0
  SpeedLocal=0
  TimeOff=1
}
POSITION {
  type="linear"
  scale=0, 0, 3.14159265
  SpeedLocal=0
  TimeOff=1
  ConcatType="rotate"
}
})")),
            "");
  const ParticleEffect& p = Particle(system, "R");
  const RVM_Quaternion q = p.EvaluateRotation(0.0f, kNoRandom, 0.0);
  // A turn by pi about z.
  EXPECT_NEAR(q.z, 1.0f, 1e-6f);
  EXPECT_NEAR(q.w, 0.0f, 1e-6f);
  EXPECT_NEAR(p.EvaluateRotationAngle(0.0f, kNoRandom, 0.0), 0.0f, 1e-6f);
  // In a POSITION list the rotate concatenation turns by pi degrees.
  const Vec3 v = p.EvaluatePosition(0.0f, kNoRandom, 0.0);
  EXPECT_NEAR(v.x, std::cos(3.14159265 * 0.017453292), 1e-5);
  EXPECT_NEAR(v.y, std::sin(3.14159265 * 0.017453292), 1e-5);
  // A random reverse by r[3]: 0.51 x 100 = 51, odd, turns the other way.
  ParticleEffect reversed = p;
  reversed.RandomReverseRot = 1;
  const float odd[4] = {0, 0, 0, 0.51f};
  EXPECT_NEAR(reversed.EvaluateRotation(0.0f, odd, 0.0).z, -1.0f, 1e-6f);
}

TEST(EffectMotionTest, MirroredScalesByRandomValue) {
  ParticleEffect e;
  e.scale = {2.0f, 3.0f, 4.0f};
  e.RandomMirrorX = 1;
  const float odd[4] = {0.015f, 0.015f, 0, 0};
  const float even[4] = {0.02f, 0.015f, 0, 0};
  EXPECT_EQ(e.EvaluateScale(0.0f, odd, 0.0).x, -2.0f);
  EXPECT_EQ(e.EvaluateScale(0.0f, odd, 0.0).y, 3.0f);  // no mirror flag on y
  EXPECT_EQ(e.EvaluateScale(0.0f, even, 0.0).x, 2.0f);
}

TEST(EffectMotionTest, FadesAndLives) {
  ParticleEffect e;
  e.FadeIn = 1.0;
  e.FadeOut = 1.0;
  e.Life = 4.0;
  const struct {
    double t;
    float fade;
  } cases[] = {{-1.0, 0.0f}, {0.0, 0.0f}, {0.5, 0.5f}, {2.0, 1.0f}, {3.5, 0.5f}, {4.0, 0.0f}, {9.0, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(e.GetFade(c.t, 0.0f), c.fade) << c.t;
  e.Life = 0.0;  // endless: no fade-out
  EXPECT_FLOAT_EQ(e.GetFade(100.0, 0.0f), 1.0f);
  e.FadeIn = 0.0;
  EXPECT_FLOAT_EQ(e.GetFade(-1.0, 0.0f), 1.0f);
  e.Life = 2.0;
  e.LifeCountBez.Resize(2);
  e.LifeCountBez.GetKey(1) = {1.0f, 3.0f, 0.0f, 0.0f};
  e.LifeCountBez.GetKey(0) = {0.0f, 1.0f, 0.0f, 0.0f};
  e.LifeCountBez.ComputeTangents(1.0f);
  EXPECT_DOUBLE_EQ(e.GetLife(0.0f), 2.0);
  EXPECT_DOUBLE_EQ(e.GetLife(1.0f), 6.0);
}

// An object at given times: a rising particle that fades in and out, placed at (10, 0, 0)
// and turned by a quarter about z.
TEST(EffectObjectTest, PositionsAndFadesOverTime) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("Rise", R"(PARTICLE {
  Life=2
  FadeIn=0.5
  FadeOut=0.5
  BirthTime=1
  POSITION {
    type="linear"
    scale=4, 0, 10
  }
  ALPHA {
    type="linear"
    SpeedLocal=0
    TimeOff=1
    TimeScale=0, 0.5, 0
  }
})")),
            "");
  VisualEffectObject object;
  object.Reset();
  object.m_Element = &Particle(system, "Rise");
  object.m_Kind = VisualEffectElement::kParticle;
  object.m_Origin = {10.0f, 0.0f, 0.0f};
  object.m_Orientation = {0.0f, 0.0f, std::sin(0.785398163f), std::cos(0.785398163f)};
  const struct {
    double time;
    Vec3 pos;
    float alpha;
    bool finished;
  } cases[] = {
      {0.5, {10, 0, 0}, 0.0f, false},   // not born: at the origin
      {1.25, {10, 1, 2.5f}, 0.25f, false},
      {2.0, {10, 4, 10}, 0.5f, false},  // (4, 0, 10) turned to (0, 4, 10)
      {2.75, {10, 7, 17.5f}, 0.25f, false},
      {3.5, {10, 10, 25}, 0.0f, true},
  };
  for (const auto& c : cases) {
    object.m_Time = c.time;
    ASSERT_TRUE(object.Update());
    EXPECT_NEAR(object.m_WorldPos.x, c.pos.x, 1e-4f) << c.time;
    EXPECT_NEAR(object.m_WorldPos.y, c.pos.y, 1e-4f) << c.time;
    EXPECT_NEAR(object.m_WorldPos.z, c.pos.z, 1e-4f) << c.time;
    EXPECT_NEAR(object.m_Alpha, c.alpha, 1e-5f) << c.time;
    EXPECT_EQ(object.IsFinished(), c.finished) << c.time;
  }
  // The alpha byte of the object's colour scales the alpha.
  object.m_Color = 0x80FFFFFFu;
  object.m_Time = 2.0;
  object.Update();
  EXPECT_NEAR(object.m_Alpha, 0.5f * 128.0f / 255.0f, 1e-5f);
}

// An element with a motion track (the keyed object of a scene) follows it: the track's position
// is added to the POSITION motions and turned with the object's placement, its scale multiplies
// the SCALE motions; such an element is never static.
TEST(EffectObjectTest, AMotionTrackMovesAndScalesTheObject) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("Tracked", "PARTICLE {\nscale=2\nPOSITION {\ntype=\"linear\"\nscale=0, 0, 1\n}\n}")), "");
  ParticleEffect& e = Particle(system, "Tracked");
  e.transformObject = std::make_unique<RVM_3dObject>();
  RVM_3dObject& track = *e.transformObject;
  track.SetObjectName("track");
  for (const auto& [time, at] : {std::pair{0.0f, Vec3{0, 0, 0}}, std::pair{2.0f, Vec3{20, 0, 0}}}) {
    RVM_PosKey key;
    key.time = time;
    key.data.value = at;
    track.AddPosKey(key);
  }
  for (const auto& [time, scale] : {std::pair{0.0f, Vec3{1, 1, 1}}, std::pair{2.0f, Vec3{3, 3, 3}}}) {
    RVM_ScaleKey key;
    key.time = time;
    key.data.value = scale;
    track.AddScaleKey(key);
  }
  track.CheckKeyCounts();
  ASSERT_TRUE(e.HasTransformObject());
  e.UpdateStaticFlag();
  EXPECT_EQ(e.isStatic, 0);

  VisualEffectObject object;
  object.Reset();
  object.m_Element = &e;
  object.m_Kind = VisualEffectElement::kParticle;
  object.m_Color = 0xFFFFFFFFu;
  object.m_Origin = {100.0f, 0.0f, 0.0f};
  // Turned a quarter about z: the track's x runs along the world's y.
  object.m_Orientation = {0.0f, 0.0f, std::sin(0.785398163f), std::cos(0.785398163f)};
  const struct {
    double time;
    Vec3 pos;
    float scale;
  } cases[] = {
      {0.0, {100, 0, 0}, 2.0f},
      {2.0, {100, 20, 2}, 6.0f},
  };
  for (const auto& c : cases) {
    object.m_Time = c.time;
    ASSERT_TRUE(object.Update());
    EXPECT_NEAR(object.m_WorldPos.x, c.pos.x, 1e-3f) << c.time;
    EXPECT_NEAR(object.m_WorldPos.y, c.pos.y, 1e-3f) << c.time;
    EXPECT_NEAR(object.m_WorldPos.z, c.pos.z, 1e-3f) << c.time;
    EXPECT_NEAR(object.m_Scale.x, c.scale, 1e-4f) << c.time;
  }
  // Between its keys the track moves the object on: no longer at the start, not yet at the end.
  object.m_Time = 1.0;
  ASSERT_TRUE(object.Update());
  EXPECT_GT(object.m_WorldPos.y, 1.0f);
  EXPECT_LT(object.m_WorldPos.y, 19.0f);
  EXPECT_EQ(object.m_Active, 1) << "a tracked element keeps updating";
}

TEST(EffectObjectTest, StaticElementsAreEvaluatedOnceAndNeverFinish) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("Still", "PARTICLE {\nscale=3\nCOLOR {\ntype=\"rand1\"\n}\n}")), "");
  ParticleEffect& e = Particle(system, "Still");
  ASSERT_EQ(e.isStatic, 1);
  VisualEffectObject object;
  object.Reset();
  object.m_Element = &e;
  object.m_Color = 0xFFFFFFFFu;
  EXPECT_TRUE(object.Update());
  EXPECT_EQ(object.m_Scale.x, 3.0f);
  EXPECT_EQ(object.m_Active, 0);
  object.m_Origin = {5.0f, 5.0f, 5.0f};
  object.m_Time = 100.0;
  EXPECT_FALSE(object.Update());
  EXPECT_EQ(object.m_WorldPos.x, 0.0f);  // the values of the first update stay
  EXPECT_FALSE(object.IsFinished());
}

}  // namespace
