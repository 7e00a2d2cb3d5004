// Scene nodes: the quaternion functions, key tracks evaluated at chosen times, parents,
// transform edits and the object record with its version gates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/gfx/RVM_Base.h"
#include "engine/scene/RVM_SceneReading.h"
#include "platform/d3d9/D3DXMath.h"
#include "SceneTestSupport.h"

namespace {
// Checks scene nodes against worked numbers, from the rotation arithmetic up to the stored record.
// The track tests add keys to an object, evaluate it through Animate at a chosen time and read the
// current transform; the parent tests do the same through a child whose transform also takes in
// its parent's. The record tests fill an object through FillObject and use ExpectSameObject to
// compare it with what Read or CopyObject gives. Version gates go through the global
// SceneFileVersion, which has to be back at 110 when a test ends.
constexpr float kPi = 3.14159265358979f;

TEST(QuaternionTest, FromAxisAngleByTheNumbers) {
  struct Case {
    float x, y, z, angle;
    RVM_Quaternion expected;
  } cases[] = {
      {0, 0, 0, kPi, {0, 0, 0, 1}},
      {0, 0, 0, 1.0f, {0, 0, 0, 1}},
      {0, 0, 2, kPi / 2, {0, 0, 0.70710677f, 0.70710677f}},
      {std::numeric_limits<float>::quiet_NaN(), 0, 1, 1.0f, {0, 0, 0, 1}},
      {1, 0, 0, kPi, {1, 0, 0, 0}},
  };
  // A zero or NaN axis has no direction to normalise, so the result is the identity whatever the
  // angle. An axis of length 2 is normalised first: for a quarter turn about z both z and w are
  // sin 45 = cos 45 = 0.7071. The quaternion behind the last argument receives the same value that
  // is returned.
  for (const Case& c : cases) {
    RVM_Quaternion written;
    RVM_Quaternion q = QuaternionFromAxisAngle(c.x, c.y, c.z, c.angle, &written);
    EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
    EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
    EXPECT_EQ(written.w, q.w);
  }
}

TEST(QuaternionTest, MultiplyAppliesTheFirstRotationFirst) {
  RVM_Quaternion p = QuatRotationAxis({0, 0, 1}, kPi / 2);
  RVM_Quaternion q = QuatRotationAxis({1, 0, 0}, kPi / 2);
  RVM_Matrix mp, mq, mpq;
  mp.SetRotationQuaternion(p);
  mq.SetRotationQuaternion(q);
  mpq.SetRotationQuaternion(QuatMultiply(p, q));
  // Vectors are rows here, so the left matrix of a product acts first, and QuatMultiply(p, q) has
  // to keep that order. With the operands exchanged, (1, 0, 0) would stay put under the turn about
  // x and then end at (0, 1, 0).
  RVM_Matrix product = mp * mq;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(mpq.Data()[i], product.Data()[i], 1e-6f) << i;
  // (1, 0, 0) turned about z by 90 degrees is (0, 1, 0), then about x: (0, 0, 1).
  EXPECT_VEC3_NEAR(TransformCoord(mpq, {1, 0, 0}), 0, 0, 1, 1e-6f);
}

TEST(QuaternionTest, RotationAxisMatchesTheAxisMatrix) {
  RVM_Matrix fromQuaternion, fromAxis;
  // The axis (1, 2, 3) has length 3.74, so the matrices agree only if both routes deal with an
  // axis that is not of unit length in the same way.
  fromQuaternion.SetRotationQuaternion(QuatRotationAxis({1, 2, 3}, 0.7f));
  fromAxis.SetRotationAxis({1, 2, 3}, 0.7f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(fromQuaternion.Data()[i], fromAxis.Data()[i], 1e-6f) << i;
}

TEST(QuaternionTest, SlerpTakesTheShorterArc) {
  RVM_Quaternion identity;
  RVM_Quaternion quarter = QuatRotationAxis({0, 0, 1}, kPi / 2);
  ExpectSameRotation(QuatSlerp(identity, quarter, 0.5f), QuatRotationAxis({0, 0, 1}, kPi / 4));
  // A quaternion and its negative stand for the same rotation. The dot product of the identity
  // with the negated one is -0.707, so a blend without a sign check would go the long way round,
  // through 270 degrees. Halfway has to be 45 degrees in both cases.
  RVM_Quaternion negated{-quarter.x, -quarter.y, -quarter.z, -quarter.w};
  ExpectSameRotation(QuatSlerp(identity, negated, 0.5f), QuatRotationAxis({0, 0, 1}, kPi / 4));
  RVM_Quaternion ends = QuatSlerp(identity, quarter, 1.0f);
  EXPECT_NEAR(ends.z, quarter.z, 1e-6f);
  Vec3 axis;
  float angle;
  QuatToAxisAngle(quarter, axis, angle);
  EXPECT_NEAR(angle, kPi / 2, 1e-5f);
  // QuatToAxisAngle hands back the vector part as it stands, so the axis has length sin(angle /
  // 2): for 90 degrees z is 0.7071, not 1. A caller that needs a unit axis has to normalise it.
  EXPECT_NEAR(axis.z, std::sin(kPi / 4), 1e-6f);
  RVM_Quaternion inverse = QuatInverse(quarter);
  ExpectSameRotation(QuatMultiply(quarter, inverse), identity);
}

TEST(QuaternionTest, EaseByTheNumbers) {
  // With both eases at 0.5 the first half accelerates, 0.25 * 0.25 / 0.5 = 0.125, and the second
  // half slows down, meeting it at 0.5. Without eases the parameter comes back unchanged, so zero
  // eases must not end in a division by zero.
  EXPECT_FLOAT_EQ(RVM_3dObject::Ease(0.25f, 0.5f, 0.5f), 0.125f);
  EXPECT_FLOAT_EQ(RVM_3dObject::Ease(0.5f, 0.5f, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(RVM_3dObject::Ease(0.3f, 0.0f, 0.0f), 0.3f);
}

// --- key tracks --------------------------------------------------------------------------

class TrackTest : public ::testing::Test {
 protected:
  Vec3 At(double time) {
    // The last argument forces an evaluation, so asking for the same time twice gives a fresh
    // answer.
    object.Animate(time, 1, 1);
    return object.GetCurrentPosition();
  }
  RVM_3dObject object;
};

TEST_F(TrackTest, LinearCurvedAndHeldSegments) {
  // The kind of the key that starts a segment shapes it: 0 is linear, 1 a curve with tangents, 5
  // holds the value until the next key. So the key at 2 governs the times 2 to 4. At 2.5, u = 0.5
  // / 2 = 0.25 and 3u^2 - 2u^3 = 0.15625, which gives (11.5625, 16.875, 0).
  object.AddPosKey(PosKey(0, {0, 0, 0}, 0));
  object.AddPosKey(PosKey(2, {10, 20, 0}, 1));
  object.AddPosKey(PosKey(4, {20, 0, 0}, 5));
  object.AddPosKey(PosKey(6, {0, 0, 0}, 0));
  struct Case {
    double time;
    Vec3 expected;
  } cases[] = {
      {-1, {0, 0, 0}},    // before the track (negative, no loop: evaluated at 0)
      {1, {5, 10, 0}},    // linear midpoint
      {2.5, {10 + 10 * 0.15625f, 20 - 20 * 0.15625f, 0}},  // zero tangents: smoothstep, u = 0.25
      {3, {15, 10, 0}},   // smoothstep midpoint
      {5, {20, 0, 0}},    // held
      {9, {0, 0, 0}},     // the last key holds
  };
  for (const Case& c : cases) EXPECT_VEC3_NEAR(At(c.time), c.expected.x, c.expected.y, c.expected.z, 1e-4f) << c.time;
}

TEST_F(TrackTest, BezierTangentsShapeTheCurve) {
  // In tangents point backwards: the segment from 0 to 1 with out tangent 3 and the end's
  // in tangent -3 is the straight line's derivative at both ends.
  object.AddPosKey(PosKey(0, {0, 0, 0}, 1, {}, {3, 0, 0}));
  object.AddPosKey(PosKey(1, {3, 0, 0}, 1, {-3, 0, 0}, {}));
  // At 0.4 the blend of the two values gives 3 * 0.352 = 1.056, the out tangent adds 3 * 0.144 =
  // 0.432 and the in tangent, with its sign turned, takes off 3 * 0.096 = 0.288. The sum is 1.2 =
  // 3 * 0.4. An in tangent used without the turn would bend the line.
  for (double t : {0.1, 0.4, 0.75}) EXPECT_NEAR(At(t).x, 3 * t, 1e-5f) << t;
}

TEST_F(TrackTest, LoopsWrapAndCloseBackToTheFirstKey) {
  object.AddPosKey(PosKey(0, {0, 0, 0}, 0));
  object.AddPosKey(PosKey(2, {10, 0, 0}, 0));
  object.SetDoLoop(1);
  // The loop is longer than the keys, so from 2 to 4 the track runs from the last key back to the
  // first: 3 is halfway and gives 5. Other times are brought into 0 to 4 first: 5 becomes 1, 8 and
  // -4 become 0, -3 becomes 1.
  object.SetLoopLength(4);
  struct Case {
    double time;
    float x;
  } cases[] = {{1, 5}, {3, 5}, {8, 0}, {5, 5}, {-4, 0}, {-3, 5}, {2, 10}};
  for (const Case& c : cases) EXPECT_NEAR(At(c.time).x, c.x, 1e-4f) << c.time;
}

TEST_F(TrackTest, ALoopOfLengthZeroRunsUnwrapped) {
  object.AddPosKey(PosKey(0, {0, 0, 0}, 0));
  object.AddPosKey(PosKey(2, {10, 0, 0}, 0));
  object.SetDoLoop(1);
  // A length of 0 cannot serve as a divisor for wrapping. The track then behaves as if it did not
  // loop, and the last key holds at 10.
  object.SetLoopLength(0);
  EXPECT_NEAR(At(1).x, 5, 1e-5f);
  EXPECT_NEAR(At(10).x, 10, 1e-5f);
}

TEST_F(TrackTest, OneKeyHoldsEverywhere) {
  object.AddPosKey(PosKey(1, {7, 8, 9}, 1));
  // With a single key there is no segment to blend and none to close the loop with, so its value
  // has to hold before its time, after it and across the wrap at 5.
  object.SetDoLoop(1);
  object.SetLoopLength(5);
  for (double t : {0.0, 1.0, 3.0, 12.5}) EXPECT_VEC3_NEAR(At(t), 7, 8, 9, 1e-5f);
}

TEST_F(TrackTest, KeysKeepTimeOrderAndInsertionOrder) {
  object.AddPosKey(PosKey(2, {2, 0, 0}, 0));
  object.AddPosKey(PosKey(1, {1, 0, 0}, 0));
  // A second key at time 2 goes after the one already there, so equal times keep the order in
  // which they were added. The list then reads 0, 1, 2, 3 by value, and the key added third is the
  // last one.
  object.AddPosKey(PosKey(2, {3, 0, 0}, 0));
  object.AddPosKey(PosKey(0.5f, {0, 0, 0}, 0));
  std::vector<float> values;
  for (RVM_PosKey* key = object.firstPosKey; key; key = key->next) values.push_back(key->data.value.x);
  EXPECT_EQ(values, (std::vector<float>{0, 1, 2, 3}));
  EXPECT_EQ(object.GetLastPosKey()->data.value.x, 3);
  EXPECT_EQ(object.posKeyCount, 4);
  // The same answers with and without the search index.
  Vec3 before = At(1.5);
  // This fills posKeyIndex with the four keys, so the next evaluation can search the index where
  // the earlier one had none. The tolerance of 0 asks for the identical result.
  object.CheckKeyCounts();
  EXPECT_EQ(object.posKeyIndex.size(), 4u);
  EXPECT_VEC3_NEAR(At(1.5), before.x, before.y, before.z, 0);
}

TEST_F(TrackTest, RotationsSlerpAccumulateAndFollowTcb) {
  // Relative keys: 90 degrees about z, then 90 more.
  object.AddRotKey(RotKey(0, {0, 0, 1}, 0, 0), 0);
  // With 0 as the second argument of AddRotKey each angle is a step from the key before, so the
  // keys stand at 0, 90 and 180 degrees. Time 1.5 is halfway through the second step, at 135
  // degrees.
  object.AddRotKey(RotKey(1, {0, 0, 1}, kPi / 2, 0), 0);
  object.AddRotKey(RotKey(2, {0, 0, 1}, kPi / 2, 0), 0);
  object.Animate(1.5, 1, 1);
  ExpectSameRotation(object.GetCurrentRotation(), QuatRotationAxis({0, 0, 1}, 3 * kPi / 4));
  object.Animate(2, 1, 1);
  ExpectSameRotation(object.GetCurrentRotation(), QuatRotationAxis({0, 0, 1}, kPi));

  // A TCB segment with continuity and eases 0 is the de Casteljau curve through the value,
  // the out control, the in control and the next value.
  RVM_3dObject tcb;
  RVM_RotKey a = RotKey(0, {}, 0, 2), b = RotKey(1, {}, 0, 2);
  a.data.value = RVM_Quaternion();
  a.data.outControl = QuatRotationAxis({1, 0, 0}, 0.4f);
  b.data.inControl = QuatRotationAxis({0, 1, 0}, 0.6f);
  b.data.value = QuatRotationAxis({0, 0, 1}, 1.0f);
  // With 1 as the second argument the value and the controls are taken as given, not accumulated.
  // The expected curve below can therefore be computed from a and b themselves. The keys are one
  // second apart and have no eases, so u equals the time.
  tcb.AddRotKey(a, 1);
  tcb.AddRotKey(b, 1);
  tcb.Animate(0.3, 1, 1);
  float u = 0.3f;
  RVM_Quaternion p1 = QuatSlerp(a.data.value, a.data.outControl, u);
  RVM_Quaternion p2 = QuatSlerp(a.data.outControl, b.data.inControl, u);
  RVM_Quaternion p3 = QuatSlerp(b.data.inControl, b.data.value, u);
  RVM_Quaternion expected = QuatSlerp(QuatSlerp(p1, p2, u), QuatSlerp(p2, p3, u), u);
  ExpectSameRotation(tcb.GetCurrentRotation(), expected);
}

TEST_F(TrackTest, AnUnchangedTimeIsNotEvaluatedAgain) {
  object.AddPosKey(PosKey(0, {0, 0, 0}, 0));
  object.AddPosKey(PosKey(2, {10, 0, 0}, 0));
  object.Animate(1, 1, 0);
  EXPECT_EQ(object.changed, 0);
  // Writing to the key directly does not tell the object that anything changed. The unforced call
  // at the same time therefore leaves x at 5, and the forced one finds the midpoint of 100 and 10,
  // which is 55.
  object.firstPosKey->data.value = {100, 0, 0};
  object.Animate(1, 1, 0);
  EXPECT_NEAR(object.GetCurrentPosition().x, 5, 1e-5f);
  object.Animate(1, 1, 1);
  EXPECT_NEAR(object.GetCurrentPosition().x, 55, 1e-4f);
}

// --- parents -----------------------------------------------------------------------------

TEST(ParentTest, InheritFlagsChooseWhatTheParentGives) {
  RVM_3dObject parent, child;
  parent.basePosition = {10, 0, 0};
  parent.baseScale = {2, 2, 2};
  parent.rotationAxis = {0, 0, 1};
  parent.rotationAngle = kPi / 2;
  child.basePosition = {1, 0, 0};
  child.parent = &parent;
  struct Case {
    int position, scale, rotation, sign;
    Vec3 expected;
  } cases[] = {
      {1, 1, 1, 1, {10, 2, 0}},  // scaled by 2, turned to +y, moved by 10
      {0, 0, 0, 0, {1, 0, 0}},   // the parent ignored
      {1, 0, 0, 0, {11, 0, 0}},  // position only
      {1, 0, 1, 0, {10, 1, 0}},  // position and rotation, no scale
      {0, 1, 0, 0, {2, 0, 0}},   // scale only
  };
  // The test does not animate the parent itself, so its base values have to reach the child
  // through the child's own Animate. The order is scale, rotation, position: (1, 0, 0) becomes (2,
  // 0, 0), then (0, 2, 0), then (10, 2, 0).
  for (const Case& c : cases) {
    child.inheritPosition = c.position;
    child.inheritScale = c.scale;
    child.inheritRotation = c.rotation;
    child.inheritScaleSign = c.sign;
    child.Animate(0, 1, 1);
    EXPECT_VEC3_NEAR(child.GetWorldPosition(), c.expected.x, c.expected.y, c.expected.z, 1e-5f)
        << c.position << c.scale << c.rotation << c.sign;
  }
  // ComposeMatrix and the world rotation take the parent whatever the flags say.
  child.inheritPosition = child.inheritScale = child.inheritRotation = child.inheritScaleSign = 0;
  child.ComposeMatrix(1);
  EXPECT_VEC3_NEAR(child.GetWorldPosition(), 10, 2, 0, 1e-5f);
  ExpectSameRotation(child.GetWorldRotation(), QuatRotationAxis({0, 0, 1}, kPi / 2));
}

TEST(ParentTest, VisibilityTrackClampsAndInherits) {
  RVM_3dObject parent, child;
  child.parent = &parent;
  parent.visibility = 0.5f;
  // Interpolation 0 is linear between the keys (0, 0.0) and (1, 2.0): 0.25 gives 0.5, while 0.75
  // gives 1.5, which is clamped to 1. The parent's 0.5 counts in GetVisibility only once
  // inheritVisibility is set.
  child.visibilityTrack.interpolation = 0;
  child.visibilityTrack.Resize(2);
  child.visibilityTrack.GetKey(0) = {0, 0.0f, 0, 0};
  child.visibilityTrack.GetKey(1) = {1, 2.0f, 0, 0};
  child.Animate(0.25, 0, 1);
  EXPECT_FLOAT_EQ(child.visibility, 0.5f);
  child.Animate(0.75, 0, 1);
  EXPECT_FLOAT_EQ(child.visibility, 1.0f);
  EXPECT_FLOAT_EQ(child.GetVisibility(), 1.0f);
  child.inheritVisibility = 1;
  EXPECT_FLOAT_EQ(child.GetVisibility(), 0.5f);
}

// --- edits -------------------------------------------------------------------------------

TEST(EditTest, TranslateScaleAndRotateMoveKeysToo) {
  RVM_3dObject object;
  object.basePosition = {1, 0, 0};
  object.AddPosKey(PosKey(0, {1, 0, 0}, 0));
  object.AddScaleKey([] {
    RVM_ScaleKey key;
    key.data.value = {1, 1, 1};
    return key;
  }());
  object.Translate(1, 2, 3);
  EXPECT_VEC3_NEAR(object.basePosition, 2, 2, 3, 0);
  EXPECT_VEC3_NEAR(object.firstPosKey->data.value, 2, 2, 3, 0);
  object.ScaleTransform(2, 1, 1);
  EXPECT_VEC3_NEAR(object.firstPosKey->data.value, 4, 2, 3, 0);
  EXPECT_VEC3_NEAR(object.firstScaleKey->data.value, 2, 1, 1, 0);
  // Base position and keys move together, otherwise an edit would be lost as soon as a track is
  // evaluated. After the translation and the scaling the base is (4, 2, 3), and a quarter turn
  // about z takes it to (-2, 4, 3).
  object.RotateAxisAngle({0, 0, 1}, kPi / 2);
  EXPECT_VEC3_NEAR(object.basePosition, -2, 4, 3, 1e-5f);
  EXPECT_NEAR(object.rotationAngle, kPi / 2, 1e-5f);
  // A zero angle changes nothing.
  object.changed = 0;
  object.RotateAxisAngle({0, 0, 1}, 0);
  EXPECT_EQ(object.changed, 0);
}

TEST(EditTest, SetRotationStoresANormalisedAxis) {
  RVM_3dObject object;
  RVM_Quaternion q = QuatRotationAxis({0, 3, 0}, 1.0f);
  // The quaternion has length 2, so its w is 2 * cos 0.5 = 1.755, outside the range of an arc
  // cosine. The angle still has to come out as 1. The identity has no axis of its own and has to
  // give an angle of exactly 0.
  object.SetRotation({q.x * 2, q.y * 2, q.z * 2, q.w * 2}, 1);
  EXPECT_VEC3_NEAR(object.rotationAxis, 0, 1, 0, 1e-6f);
  EXPECT_NEAR(object.rotationAngle, 1.0f, 1e-5f);
  object.SetRotation(RVM_Quaternion(), 1);
  EXPECT_EQ(object.rotationAngle, 0);
}

// --- the record --------------------------------------------------------------------------

void FillObject(RVM_3dObject& object) {
  // BadRecordsAreErrors counts on the lengths of these two names, 11 and 5 characters, to find the
  // key count, and OlderVersionsLackTheVisibilityFields counts on the single visibility key.
  // Change them together with those offsets.
  object.SetObjectName("Bip01 Spine");
  object.parentName = "Bip01";
  object.kind = RVM_OBJ_BONE;
  object.basePosition = {1, 2, 3};
  object.baseScale = {1, 2, 1};
  object.extraScale = {1, -1, 1};
  object.rotationAxis = {0, 1, 0};
  object.rotationAngle = 0.5f;
  object.offsetMatrix.SetTranslation(4, 5, 6);
  object.inheritScale = 0;
  object.inheritScaleSign = 0;
  object.AddPosKey(PosKey(0, {1, 2, 3}, 1, {0.5f, 0, 0}, {0, 0.5f, 0}));
  object.AddPosKey(PosKey(1, {4, 5, 6}, 0));
  object.AddRotKey(RotKey(0, {0, 0, 1}, 0.3f, 2), 0);
  object.AddRotKey(RotKey(1, {1, 0, 0}, 0.6f, 0), 0);
  RVM_ScaleKey scale;
  scale.time = 0.5f;
  scale.data.value = {2, 2, 2};
  object.AddScaleKey(scale);
  object.loop = 1;
  object.loopLength = 3;
  object.visibility = 0.75f;
  object.visibilityTrack.Resize(1);
  object.visibilityTrack.GetKey(0) = {0, 0.75f, 0, 0};
  object.inheritVisibility = 1;
}

void ExpectSameObject(const RVM_3dObject& a, const RVM_3dObject& b) {
  // The visibility fields are left to the callers, because records of versions before 109 do not
  // hold all of them. The values compared here have to match exactly, as writing and copying do no
  // arithmetic on them.
  EXPECT_STREQ(a.objectName.CStr(), b.objectName.CStr());
  EXPECT_STREQ(a.parentName.CStr(), b.parentName.CStr());
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_VEC3_NEAR(a.basePosition, b.basePosition.x, b.basePosition.y, b.basePosition.z, 0);
  EXPECT_VEC3_NEAR(a.extraScale, b.extraScale.x, b.extraScale.y, b.extraScale.z, 0);
  EXPECT_EQ(a.rotationAngle, b.rotationAngle);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.offsetMatrix.Data()[i], b.offsetMatrix.Data()[i]);
  EXPECT_EQ(a.inheritPosition, b.inheritPosition);
  EXPECT_EQ(a.inheritScale, b.inheritScale);
  EXPECT_EQ(a.inheritRotation, b.inheritRotation);
  EXPECT_EQ(a.inheritScaleSign, b.inheritScaleSign);
  EXPECT_EQ(a.posKeyCount, b.posKeyCount);
  EXPECT_EQ(a.rotKeyCount, b.rotKeyCount);
  EXPECT_EQ(a.scaleKeyCount, b.scaleKeyCount);
  // The walk stops at the end of the shorter list, so a missing key shows in the counts compared
  // above and not here.
  const RVM_PosKey* k = a.firstPosKey;
  for (const RVM_PosKey* m = b.firstPosKey; k && m; k = k->next, m = m->next) {
    EXPECT_EQ(k->time, m->time);
    EXPECT_EQ(k->kind, m->kind);
    EXPECT_VEC3_NEAR(k->data.outTangent, m->data.outTangent.x, m->data.outTangent.y, m->data.outTangent.z, 0);
  }
  const RVM_RotKey* r = a.firstRotKey;
  for (const RVM_RotKey* s = b.firstRotKey; r && s; r = r->next, s = s->next) {
    EXPECT_EQ(r->data.value.w, s->data.value.w);
    EXPECT_EQ(r->kind, s->kind);
  }
  EXPECT_EQ(a.loop, b.loop);
  EXPECT_EQ(a.loopLength, b.loopLength);
}

TEST(ObjectRecordTest, WrittenAndReadBackIsEqual) {
  RVM_3dObject object;
  FillObject(object);
  File file;
  WriteToMemory(file, [&](File& f) { object.Write(f); });
  RVM_3dObject read;
  read.Read(file);
  EXPECT_EQ(file.GetPosition(), file.GetCurrentSize());
  ExpectSameObject(read, object);
  EXPECT_EQ(read.visibility, 0.75f);
  EXPECT_EQ(read.visibilityTrack.GetKeyCount(), 1);
  EXPECT_EQ(read.inheritVisibility, 1);
  EXPECT_EQ(read.posKeyIndex.size(), 2u);
  EXPECT_EQ(read.changed, 1);
  // Read evaluates the object at time 0.
  EXPECT_VEC3_NEAR(read.GetCurrentPosition(), 1, 2, 3, 1e-6f);
}

TEST(ObjectRecordTest, OlderVersionsLackTheVisibilityFields) {
  RVM_3dObject object;
  FillObject(object);
  File file;
  WriteToMemory(file, [&](File& f) { object.Write(f); });
  std::string full = BytesOf(file);
  // The record ends with visibility (4), its track (14 + 16 per key) and the inherit byte.
  const size_t trackBytes = 14 + 16;
  struct Case {
    int version;
    size_t cut;
    float visibility;
    int trackKeys;
    int inherit;
  } cases[] = {{108, 1, 0.75f, 1, 0}, {107, 1 + trackBytes + 4, 1.0f, 0, 0}};
  for (const Case& c : cases) {
    // Read takes the version from this global, not from the record. For 108 only the inherit byte
    // is cut and reads as 0. For 107 the cut is 1 + 30 + 4 = 35 bytes, and the visibility falls
    // back to 1 with an empty track.
    SceneFileVersion = c.version;
    File old;
    MemoryFileOf(old, full.substr(0, full.size() - c.cut));
    RVM_3dObject read;
    read.Read(old);
    EXPECT_EQ(old.GetPosition(), old.GetCurrentSize()) << c.version;
    ExpectSameObject(read, object);
    EXPECT_EQ(read.visibility, c.visibility) << c.version;
    EXPECT_EQ(read.visibilityTrack.GetKeyCount(), c.trackKeys) << c.version;
    EXPECT_EQ(read.inheritVisibility, c.inherit) << c.version;
  }
  SceneFileVersion = 110;
}

TEST(ObjectRecordTest, BadRecordsAreErrors) {
  RVM_3dObject object;
  FillObject(object);
  File file;
  WriteToMemory(file, [&](File& f) { object.Write(f); });
  std::string full = BytesOf(file);

  std::string wrongTag = full;
  wrongTag[0] = 0x21;
  wrongTag[1] = 0x43;
  // The position key count sits after the fixed part, the two names and the flags byte.
  size_t countAt = 170 + 4 + 11 + 4 + 5 + 1;
  std::string hugeCount = full;
  // Byte 3 is the highest of a little-endian count of 2, so the count becomes 2130706434 here and
  // -16777214 with 0xFF below. Both have to be refused before they are used as a number of keys.
  hugeCount[countAt + 3] = 0x7F;
  std::string negativeCount = full;
  negativeCount[countAt + 3] = static_cast<char>(0xFF);
  std::string truncated = full.substr(0, full.size() / 2);
  for (const std::string& bytes : {wrongTag, hugeCount, negativeCount, truncated}) {
    File bad;
    MemoryFileOf(bad, bytes);
    RVM_3dObject read;
    bool threw = false;
    // Two error types are possible: RVM_Error, and ErrorMsg, with which the file reports reading
    // past its end. Either one counts as a refusal.
    try {
      read.Read(bad);
    } catch (const RVM_Error&) {
      threw = true;
    } catch (const ErrorMsg&) {
      threw = true;
    }
    EXPECT_TRUE(threw);
  }
  RVM_Error last = RVM_GetLastErrorRecord();
  (void)last;
}

TEST(ObjectRecordTest, WrongTagMessageNamesTheFile) {
  File bad;
  // The 300 zero bytes make the file long enough for the tag to be the reason for the error, and
  // not an early end of the data.
  MemoryFileOf(bad, std::string("\x21\x43", 2) + std::string(300, '\0'));
  RVM_3dObject read;
  try {
    read.Read(bad);
    FAIL();
  } catch (const RVM_Error& e) {
    EXPECT_NE(std::string(e.text).find("Invalid file read id, file:"), std::string::npos) << e.text;
  }
}

TEST(ObjectRecordTest, CopyObjectCopiesOrDropsKeys) {
  RVM_3dObject source;
  FillObject(source);
  RVM_3dObject withKeys, withoutKeys;
  RVM_3dObject::CopyObject(source, withKeys, 1);
  RVM_3dObject::CopyObject(source, withoutKeys, 0);
  ExpectSameObject(withKeys, source);
  // The copy has key nodes and an index of its own, so editing the keys of one object leaves the
  // other alone. Without keys the list is empty and the count 0, while the name and other plain
  // fields are still copied.
  EXPECT_NE(withKeys.firstPosKey, source.firstPosKey);
  EXPECT_EQ(withKeys.posKeyIndex.size(), 2u);
  EXPECT_EQ(withoutKeys.firstPosKey, nullptr);
  EXPECT_EQ(withoutKeys.posKeyCount, 0);
  EXPECT_STREQ(withoutKeys.objectName.CStr(), "Bip01 Spine");
}
}  // namespace
