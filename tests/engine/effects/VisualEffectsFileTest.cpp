// The effects file: every block, key and message of the reader, reloads and the link pass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/effects/EffectTestSupport.h"

using effect_test::Entry;
using effect_test::Load;
using effect_test::Particle;

namespace {

// PARTICLE and MESH blocks may be empty, but a SPECIAL block has to name its type or its entry is
// rejected.
TEST(EffectsFileTest, DefaultsOfEveryElementKind) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("E", "PARTICLE {\n}\nMESH {\n}\nSPECIAL {\ntype=\"flame\"\n}")), "");
  VisualEffect& e = *system.FindEffect("e");  // names compare ignoring case
  ASSERT_EQ(e.m_Particles.GetCount(), 1);
  ASSERT_EQ(e.m_Meshes.GetCount(), 1);
  ASSERT_EQ(e.m_Specials.GetCount(), 1);
  const ParticleEffect& p = *e.m_Particles.GetAt(0);
  const MeshEffect& m = *e.m_Meshes.GetAt(0);
  const SpecialEffect& s = *e.m_Specials.GetAt(0);
  EXPECT_EQ(p.BillBoard, 2);
  EXPECT_EQ(m.BillBoard, 0);
  EXPECT_EQ(s.BillBoard, 0);
  EXPECT_EQ(p.blendMode, 9);
  EXPECT_EQ(m.blendMode, 7);
  EXPECT_EQ(s.blendMode, 9);
  // 32 x sqrt(2) x 0.70711356, not exactly 32.
  EXPECT_FLOAT_EQ(p.vsize, 32.0f * std::sqrt(2.0f) * 0.70711356f);
  EXPECT_NE(p.vsize, 32.0f);
  EXPECT_EQ(p.RotateWithParent, 1);
  EXPECT_EQ(p.zsort, 1);
  EXPECT_EQ(p.UseZBuf, 1);
  EXPECT_EQ(p.WriteZBuf, 1);
  EXPECT_EQ(p.UniformParticleScale, 1);
  EXPECT_EQ(p.AlphaThreshold, 1);
  EXPECT_EQ(p.Count, 1);
  EXPECT_EQ(p.Speed, 1.0);
  EXPECT_EQ(p.EmitEffectRand, 1);
  EXPECT_EQ(p.TraceEffectLifeTime, 1.0f);
  EXPECT_EQ(s.numPart, 32);
  EXPECT_EQ(s.PartSize, 1.0f);
  EXPECT_EQ(s.type, SpecialEffect::kFlame);
  EXPECT_EQ(s.packedColor, 0xFFFFFFFFu);
  EXPECT_EQ(p.owner, &e);
  EXPECT_EQ(p.index, 0);
  // Nothing changes with time: the elements are static.
  EXPECT_EQ(p.isStatic, 1);
}

// Reads one block with a value for each key and checks what is stored, which is not always what
// was written: some values are cut, truncated, scaled or overruled by another key.
TEST(EffectsFileTest, EveryElementKeyIsRead) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("A", R"(sound="boom"
AmbiSound="hum"
ShareRandomValues=5
child1="B"
child2="C"
child4="D"
PARTICLE {
  texture="spark.png"
  RotateWithParent=0
  col=0.5, 0.25, 1
  BirthTime=0.5
  StartTime=0.25
  SortDistOff=12
  SortClass=70000
  zsort=0
  AlphaThreshold=7.9
  Life=3
  LifeCountBez=0, 1, 1, 2
  FadeIn=0.5
  FadeOut=1.5
  BillBoard=11
  LensFlare=0.75
  LensFlareRotate=1
  LensFlareScale=0.5, 2
  NoPerspective=1
  RotateWithView=1
  UniformParticleScale=0
  ColorFromFloorStatic=1
  ColorFromFloorAdd=0.5
  ColorFromFloorMul=2
  scale=2, 3, 4
  pos=1, 2, 3
  UseZBuf=0
  DetailLevel=2
  RandomMirrorX=1
  RandomMirrorY=1
  RandomMirrorZ=1
  RandomReverseRot=1
  WriteZBuf=0
  Count=4
  Speed=2
  vsize=10
  camDistFadeOut=100, 200
  BirthCountOff=0.5
  CountType="random"
  EmitEffect="trace:sword"
  EmitEffectPerTime=20
  EmitEffectRand=1
  EmitEffectLocal=1
  TraceEffectLifeTime=0.5
  TraceEffectFlag=1
  TraceEffectWidth=8
  TraceEffectId=4
  TraceEffectTexScale=2
  TraceEffectFadeIn=0.1
  TraceEffectFadeOut=0.2
  TraceEffectTotalLifeTime=3
  TraceEffectTotalFadeOut=0.5
  TraceEffectTotalFadeIn=0.25, 0.75
  EmitEffectVolume=1, 2, 3
})")),
            "");
  VisualEffect& e = *system.FindEffect("A");
  EXPECT_STREQ(e.m_Sound.CStr(), "boom");
  EXPECT_STREQ(e.m_AmbiSound.CStr(), "hum");
  EXPECT_EQ(e.m_ShareRandomValues, 5);
  // child3 is missing, so child4 is not reached.
  ASSERT_EQ(e.m_Children.GetCount(), 2);  // read up to the first missing index
  EXPECT_STREQ(e.m_Children.GetAt(1)->CStr(), "C");
  const ParticleEffect& p = *e.m_Particles.GetAt(0);
  EXPECT_STREQ(p.texture.CStr(), "spark.png");
  EXPECT_EQ(p.RotateWithParent, 0);
  EXPECT_EQ(p.col.y, 0.25f);
  EXPECT_EQ(p.BirthTime, 0.5);
  EXPECT_EQ(p.StartTime, 0.25);
  EXPECT_EQ(p.SortDistOff, 12.0f);
  // 70000 - 65536 = 4464, which fits the signed 16-bit field.
  EXPECT_EQ(p.SortClass, int16_t(70000 & 0xFFFF));  // the low 16 bits
  EXPECT_EQ(p.zsort, 0);
  EXPECT_EQ(p.AlphaThreshold, 7);  // truncated
  EXPECT_EQ(p.Life, 3.0);
  ASSERT_EQ(p.LifeCountBez.GetKeyCount(), 2);
  // The curve holds pairs of time and value, here (0, 1) and (1, 2). At time 1 it gives 2, which
  // multiplies the Life of 3 to 6.
  EXPECT_EQ(p.GetLife(1.0f), 6.0);
  EXPECT_EQ(p.FadeIn, 0.5);
  EXPECT_EQ(p.FadeOut, 1.5);
  EXPECT_EQ(p.BillBoard, 11);
  EXPECT_EQ(p.LensFlare, 0.75f);
  EXPECT_EQ(p.LensFlareRotate, 1);
  EXPECT_EQ(p.LensFlareScale[1], 2.0f);
  EXPECT_EQ(p.NoPerspective, 1);
  EXPECT_EQ(p.RotateWithView, 1);
  EXPECT_EQ(p.UniformParticleScale, 0);
  EXPECT_EQ(p.ColorFromFloorStatic, 1);
  EXPECT_EQ(p.ColorFromFloorAdd, 0.5f);
  EXPECT_EQ(p.ColorFromFloorMul, 2.0f);
  EXPECT_EQ(p.scale.z, 4.0f);
  EXPECT_EQ(p.pos.y, 2.0f);
  EXPECT_EQ(p.UseZBuf, 0);
  EXPECT_EQ(p.DetailLevel, 2);
  // Each of the four flags is stored as 0 or 1, so a sum of 4 means that all of them were read.
  EXPECT_EQ(p.RandomMirrorX + p.RandomMirrorY + p.RandomMirrorZ + p.RandomReverseRot, 4);
  EXPECT_EQ(p.WriteZBuf, 0);
  EXPECT_EQ(p.Count, 4);
  EXPECT_EQ(p.Speed, 2.0);
  // The element's own scale of 2, 3, 4 does not enter vsize; only the scale of the whole effect
  // does, and this entry sets none.
  EXPECT_FLOAT_EQ(p.vsize, 10.0f * std::sqrt(2.0f) * 0.70711356f);
  EXPECT_EQ(p.camDistFadeOut[1], 200.0f);
  EXPECT_EQ(p.BirthCountOff, 0.5f);
  EXPECT_EQ(p.CountType, 1);
  EXPECT_STREQ(p.EmitEffect.CStr(), "trace:sword");
  EXPECT_EQ(p.EmitEffectPerTime, 20.0f);
  EXPECT_EQ(p.EmitEffectRand, 0);  // a trail emitter is never jittered
  EXPECT_EQ(p.EmitEffectLocal, 1);
  EXPECT_EQ(p.TraceEffectLifeTime, 0.5f);
  EXPECT_EQ(p.TraceEffectFlag, 1);
  EXPECT_EQ(p.TraceEffectWidth, 8.0f);
  EXPECT_EQ(p.TraceEffectId, 4);
  EXPECT_EQ(p.TraceEffectTexScale, 2.0f);
  EXPECT_EQ(p.TraceEffectFadeIn, 0.1f);
  EXPECT_EQ(p.TraceEffectFadeOut, 0.2f);
  EXPECT_EQ(p.TraceEffectTotalLifeTime, 3.0f);
  EXPECT_EQ(p.TraceEffectTotalFadeOut, 0.5f);
  EXPECT_EQ(p.TraceEffectTotalFadeIn[1], 0.75f);
  EXPECT_EQ(p.EmitEffectVolume.z, 3.0f);
  EXPECT_EQ(p.blendMode, 3);  // trail emitters without a blend type add
  EXPECT_EQ(p.traceColumn, 1);
  // Unlike an empty PARTICLE block, this one holds keys that let the element change with time, so
  // it must not be treated as static.
  EXPECT_EQ(p.isStatic, 0);
}

// The effect's scale is multiplied into its elements while loading, so the stored values already
// include it. A single number applies to all three axes, while two numbers leave z at 1.
TEST(EffectsFileTest, TheEffectScaleScalesElementsPositionMotionsAndVisibility) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("One", "scale=2\nPARTICLE {\nscale=1, 2, 3\nPOSITION {\ntype=\"linear\"\nscale=1, 1, 1\n}\n"
                                      "SCALE {\ntype=\"linear\"\n}\n}") +
                             Entry("Two", "scale=2, 3\nPARTICLE {\n}")),
            "");
  const ParticleEffect& one = Particle(system, "One");
  EXPECT_EQ(one.scale.x, 2.0f);
  EXPECT_EQ(one.scale.z, 6.0f);
  // sqrt(8) is the diagonal of the effect scale, 2 * 2 + 2 * 2. The element's scale of 1, 2, 3
  // plays no part in it.
  EXPECT_FLOAT_EQ(one.vsize, 32.0f * std::sqrt(8.0f) * 0.70711356f);
  // The path of a POSITION motion grows with the effect, from 1 to 2. A SCALE motion stays at 1,
  // because it acts on an element scale that already includes the factor.
  EXPECT_EQ(one.motions[VisualEffectElement::kPosition].GetAt(0)->scale.y, 2.0f);
  EXPECT_EQ(one.motions[VisualEffectElement::kScale].GetAt(0)->scale.y, 1.0f);  // only POSITION
  const ParticleEffect& two = Particle(system, "Two");
  EXPECT_EQ(two.scale.x, 2.0f);
  EXPECT_EQ(two.scale.y, 3.0f);
  EXPECT_EQ(two.scale.z, 1.0f);
}

// The number is rounded first and then stored as 0 or 1, so 3 becomes 1 and -0.5, rounded to -1,
// becomes 1 as well. Truncating instead would turn 0.5 into 0.
TEST(EffectsFileTest, FlagsRoundHalfAwayFromZero) {
  const struct {
    const char* value;
    int stored;
  } cases[] = {{"0.4", 0}, {"0.5", 1}, {"-0.5", 1}, {"-0.4", 0}, {"3", 1}};
  for (const auto& c : cases) {
    VisualEffectSystem system;
    ASSERT_EQ(Load(system, Entry("M", std::string("MESH {\nloop=") + c.value + "\n}")), "");
    EXPECT_EQ(system.FindEffect("M")->m_Meshes.GetAt(0)->loop, c.stored) << c.value;
  }
}

// The same name gives a different mode by element kind, and names compare ignoring case. An
// unknown name on a PARTICLE falls back to its default of 9, while on a MESH it is an error. A
// trail emitter without a blend type gets 3 whatever its kind, so a MESH gets neither its default
// 7 nor its own additive 12.
TEST(EffectsFileTest, BlendTypesByElementKind) {
  const struct {
    const char* block;
    const char* keys;
    int mode;
  } cases[] = {
      {"MESH", "BlendType=\"default\"", 7},         {"MESH", "BlendType=\"Additive\"", 12},
      {"MESH", "BlendType=\"subtractive\"", 17},    {"MESH", "", 7},
      {"PARTICLE", "BlendType=\"default\"", 9},     {"PARTICLE", "BlendType=\"additive\"", 3},
      {"PARTICLE", "BlendType=\"SUBTRACTIVE\"", 5}, {"PARTICLE", "BlendType=\"glow\"", 9},
      {"PARTICLE", "EmitEffect=\"trace:x\"", 3},    {"MESH", "EmitEffect=\"trace:x\"", 3},
      {"SPECIAL", "type=\"smoke\"\nBlendType=\"additive\"", 3},
  };
  for (const auto& c : cases) {
    VisualEffectSystem system;
    ASSERT_EQ(Load(system, Entry("B", std::string(c.block) + " {\n" + c.keys + "\n}")), "") << c.keys;
    VisualEffect& e = *system.FindEffect("B");
    // Each case has exactly one block, so the first list that is not empty holds the element. The
    // casts to the base class give the branches of the conditional a common pointer type.
    const VisualEffectElement* el = e.m_Meshes.GetCount()       ? static_cast<VisualEffectElement*>(e.m_Meshes.GetAt(0))
                                    : e.m_Particles.GetCount() ? static_cast<VisualEffectElement*>(e.m_Particles.GetAt(0))
                                                               : e.m_Specials.GetAt(0);
    EXPECT_EQ(el->blendMode, c.mode) << c.block << " " << c.keys;
  }
}

// packedColor is built from col2 when that key is given and from col otherwise, with the alpha
// byte at FF in both cases. S1 therefore packs its red, and S2 packs the blue of col2 while its
// col keeps the red.
TEST(EffectsFileTest, SpecialElementsPackTheirSecondColour) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("S1", "SPECIAL {\ntype=\"helix\"\ncol=1, 0, 0\n}") +
                             Entry("S2", "SPECIAL {\ntype=\"Firework\"\ncol=1, 0, 0\ncol2=0, 0, 1\nnumPart=64\n"
                                         "PartSize=3\ntexture=\"dot.png\"\n}")),
            "");
  EXPECT_EQ(system.FindEffect("S1")->m_Specials.GetAt(0)->packedColor, 0xFFFF0000u);
  const SpecialEffect& s2 = *system.FindEffect("S2")->m_Specials.GetAt(0);
  EXPECT_EQ(s2.packedColor, 0xFF0000FFu);
  EXPECT_EQ(s2.col.x, 1.0f);
  EXPECT_EQ(s2.type, SpecialEffect::kFirework);
  EXPECT_EQ(s2.numPart, 64);
  EXPECT_EQ(s2.PartSize, 3.0f);
  EXPECT_STREQ(s2.texture.CStr(), "dot.png");
}

// Reading stops at the first missing index. C1 loses "d" because child3 is absent, and C2 has no
// children at all because child1 is absent.
TEST(EffectsFileTest, ChildrenAreReadFromIndexOneUpward) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("C1", "child1=\"a\"\nchild2=\"b\"\nchild4=\"d\"") + Entry("C2", "child2=\"b\"")), "");
  EXPECT_EQ(system.FindEffect("C1")->m_Children.GetCount(), 2);
  EXPECT_EQ(system.FindEffect("C2")->m_Children.GetCount(), 0);
}

TEST(EffectsFileTest, CommentedBlocksAreSkippedSilentlyAndUnknownOnesWithAWarning) {
  VisualEffectSystem system;
  // A semicolon before the block name drops the block up to its closing brace. The type "nonsense"
  // inside ;ALPHA is therefore never judged, though it would be an error in a live block.
  ASSERT_EQ(Load(system, Entry("K", ";PARTICLE {\n}\nPARTICLE {\n;ALPHA {\ntype=\"nonsense\"\n}\n}")), "");
  EXPECT_EQ(system.FindEffect("K")->m_Particles.GetCount(), 1);
  EXPECT_EQ(Particle(system, "K").motions[VisualEffectElement::kAlpha].GetCount(), 0);
  EXPECT_FALSE(LogHas("Unknown block name ';PARTICLE'"));
  // An unknown block is skipped with its content, at the level of the effect as well as inside an
  // element, and the load still succeeds. This load also replaces the earlier K, so the count is 1
  // and not 2.
  ASSERT_EQ(Load(system, Entry("K", "PARTICLES {\n}\nPARTICLE {\nWOBBLE {\n}\n}")), "");
  EXPECT_EQ(system.FindEffect("K")->m_Particles.GetCount(), 1);
  EXPECT_TRUE(LogHas("Unknown block name 'PARTICLES' in effects.cfg"));
  EXPECT_TRUE(LogHas("Unknown block name 'WOBBLE' in effects.cfg"));
}

// The first block gives no axis and turns about z. The quaternion holds the sine and cosine of
// half the angle, and for 45 degrees both are 0.7071. An axis of length zero cannot be normalised,
// so the second block has to end as the identity, with w at 1.
TEST(EffectsFileTest, StaticRotationFromAxisAndAngle) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("R", "PARTICLE {\nRotAngle=90\n}\nPARTICLE {\nRotAxis=0, 0, 0\nRotAngle=90\n}\n"
                                    "PARTICLE {\nRotAxis=2, 0, 0\n}")),
            "");
  const RVM_Quaternion q = Particle(system, "R", 0).rotation;
  EXPECT_NEAR(q.x, 0.0f, 1e-7f);
  EXPECT_NEAR(q.z, 0.7071068f, 1e-6f);
  EXPECT_NEAR(q.w, 0.7071068f, 1e-6f);
  EXPECT_EQ(Particle(system, "R", 1).rotation.w, 1.0f);  // a zero axis: no rotation
  EXPECT_EQ(Particle(system, "R", 2).rotation.w, 1.0f);  // no angle: no rotation
}

// The POSITION block sets the motion keys, while the blocks after it set little more than a type,
// so that the defaults can be checked beside the values read.
TEST(EffectsFileTest, EveryMotionKeyIsRead) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("M", R"(PARTICLE {
POSITION {
  type="bezier"
  curve=0, 0, 0, 0, 1, 10, 20, 30
  curveLoopTime=2
  TimeOff=0.5
  TimeCountOff=0.25
  SpeedCountOff=2
  SpeedLocalCountOff=3
  Speed=4
  SpeedLocal=5
  TimeScale=1, 2, 3
  TransformTimeScale=0
  scale=6, 7, 8
  RotAxis=0, 0, 1
  TimeMinMax=-1, 9
  RotAngle=180
  Offset=1, 2, 3
  ConcatType="multiply"
}
ROTATION {
  type="sin"
}
SCALE {
  type="cos"
}
COLOR {
  type="Rand1"
}
ALPHA {
  type="randSphere"
  ConcatType="add"
}
})")),
            "");
  const ParticleEffect& p = Particle(system, "M");
  const VisualEffectMotion& m = *p.motions[VisualEffectElement::kPosition].GetAt(0);
  EXPECT_EQ(m.type, VisualEffectMotion::kBezier);
  // A key of the curve takes four numbers, the time and then x, y and z, so the eight numbers make
  // two keys.
  ASSERT_EQ(m.curve.GetKeyCount(), 2);
  EXPECT_EQ(m.curve.GetKey(1).value.z, 30.0f);
  // The single key curveLoopTime sets both the loop flag and the end of the loop.
  EXPECT_TRUE(m.curve.loop);
  EXPECT_EQ(m.curve.loopEnd, 2.0f);
  EXPECT_EQ(m.TimeOff, 0.5f);
  EXPECT_EQ(m.TimeCountOff, 0.25f);
  EXPECT_EQ(m.SpeedCountOff, 2.0f);
  EXPECT_EQ(m.SpeedLocalCountOff, 3.0f);
  EXPECT_EQ(m.Speed, 4.0f);
  EXPECT_EQ(m.SpeedLocal, 5.0f);
  EXPECT_EQ(m.TimeScale.z, 3.0f);
  EXPECT_EQ(m.TransformTimeScale, 0);
  EXPECT_EQ(m.scale.y, 7.0f);
  EXPECT_EQ(m.RotAxis.z, 1.0f);
  EXPECT_EQ(m.TimeMinMax[0], -1.0f);
  EXPECT_EQ(m.TimeMinMax[1], 9.0f);
  // The file gives degrees and the motion keeps radians, so 180 is stored as about 3.14159.
  EXPECT_FLOAT_EQ(m.RotAngle, 180.0f * 0.017453292f);
  EXPECT_EQ(m.Offset.y, 2.0f);
  EXPECT_EQ(m.ConcatType, VisualEffectMotion::kMultiply);
  EXPECT_EQ(m.hasTransform, 1);
  // The presets of ConcatType by list, and the default TimeScale.
  const VisualEffectMotion& rotation = *p.motions[VisualEffectElement::kRotation].GetAt(0);
  // Without a ConcatType the list decides: ROTATION motions rotate and SCALE motions multiply. A
  // ConcatType in the block wins over that, as with "multiply" in POSITION and "add" in ALPHA.
  EXPECT_EQ(rotation.ConcatType, VisualEffectMotion::kRotate);
  EXPECT_EQ(rotation.TimeScale.y, 1.0f);
  // Without a TimeScale, time drives the y component and leaves x unchanged.
  EXPECT_EQ(rotation.TimeScale.x, 0.0f);
  EXPECT_EQ(rotation.hasTransform, 0);
  EXPECT_EQ(p.motions[VisualEffectElement::kScale].GetAt(0)->ConcatType, VisualEffectMotion::kMultiply);
  EXPECT_EQ(p.motions[VisualEffectElement::kColor].GetAt(0)->type, VisualEffectMotion::kRand1);
  EXPECT_EQ(p.motions[VisualEffectElement::kAlpha].GetAt(0)->ConcatType, VisualEffectMotion::kAdd);
  EXPECT_EQ(p.motions[VisualEffectElement::kAlpha].GetAt(0)->type, VisualEffectMotion::kRandSphere);
}

TEST(EffectsFileTest, EveryErrorNamesItsCause) {
  // The file has to exist but hold no track, so that the case using it gets as far as looking for
  // the object 'spiral'.
  WriteWholeFile("empty_track.ase", "");
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"#x\nsound=\"a\"\n", "Effect entry 0 without 'desc' entry"},
      {Entry("Twice", "") + Entry("twice", ""), "Multiple effect entry 'twice' in effects.cfg"},
      {Entry("S", "SPECIAL {\n}"), "No type in special effect 'S'"},
      {Entry("S", "SPECIAL {\ntype=\"spiral\"\n}"), "Unknown special effect type in effect 'S'"},
      {Entry("C", "PARTICLE {\nCountType=\"every\"\n}"), "Unknown CountType 'every' in effect 'C'"},
      {Entry("C", "PARTICLE {\nCountType=\"\"\n}"), "Unknown CountType '' in effect 'C'"},
      {Entry("B", "MESH {\nBlendType=\"glow\"\n}"), "Invalid blend mode 'glow' in effects.cfg"},
      {Entry("T", "PARTICLE {\nTransformObjectFile=\"a.ase\"\n}"), "'TransformObjectName' missing in effect: 'T'"},
      // An empty motion track: the message names its file.
      {Entry("T", "PARTICLE {\nTransformObjectFile=\"empty_track.ase\"\nTransformObjectName=\"spiral\"\n}"),
       "Transformation object 'spiral' not found in scene 'empty_track.ase' of effect: 'T'"},
      {Entry("M", "PARTICLE {\nPOSITION {\n}\n}"), "No 'type' specified for effect 'M'"},
      {Entry("M", "PARTICLE {\nPOSITION {\ntype=\"wobble\"\n}\n}"), "Unknown animation type 'wobble' in effect 'M'"},
      {Entry("M", "PARTICLE {\nPOSITION {\ntype=\"bezier\"\n}\n}"), "No bezier curve defined in effect 'M'"},
      {Entry("M", "PARTICLE {\nPOSITION {\ntype=\"sin\"\nConcatType=\"divide\"\n}\n}"),
       "Unknown concatenation type 'divide' in effect 'M'"},
      {Entry("M", "PARTICLE {\nPOSITION {\ntype=\"bezier\"\ncurve=0, 1, 2\n}\n}"), "Invalid curve entry in 'M'"},
      {Entry("M", "PARTICLE {\nLifeCountBez=0, 1, 2\n}"), "Invalid LifeCountBez entry"},
      {Entry("M", "PARTICLE {\nPOSITION {\ntype=\"bezier\"\ncurve=1, 0, 0, 0, 0.5, 1, 1, 1\n}\n}"),
       "Invalid order in bezier curve of entry 'M'"},
      {Entry("M", "PARTICLE {\nLifeCountBez=1, 1, 0, 2\n}"), "Invalid order in bezier curve of entry 'M'"},
      {Entry("E", "PARTICLE {\nEmitEffect=\"Nowhere\"\n}"), "Emitted effect 'Nowhere' of effect 'E' not found"},
  };
  // An entry that cannot be read is left out with its error; the entries beside it are read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    VisualEffectSystem system;
    ResetLog();
    // Each case's warning is logged whole, not folded into the repeats of the one before.
    ResetErrorState(0);
    // The good entry is added behind the damaged one to show that reading goes on after an error.
    const std::string error = Load(system, c.text + Entry("Good", "PARTICLE {\n}"));
    const std::string log = ReadWholeFile(g_LogFileName);
    // Some errors fail the whole load and come back as its result, while others cost only their
    // own entry and go to the log. Searching both texts lets one table hold either kind.
    EXPECT_NE((error + log).find(c.message), std::string::npos) << c.message << " / got: " << error << log;
    // An empty result means that only the entry was dropped, so the log must say so and Good must
    // be there.
    if (error.empty()) {
      EXPECT_NE(log.find("of 'cfg/effects.cfg' left out: "), std::string::npos) << log;
      EXPECT_NE(system.FindEffect("Good"), nullptr);
    }
  }
  VisualEffectSystem system;
  const std::string missing = ErrorOf([&] { system.LoadEffects("cfg/none.cfg", false); });
  EXPECT_NE(missing.find("Can not open file 'cfg/none.cfg': Can not open file cfg/none.cfg"), std::string::npos)
      << missing;
  // A file the reader cannot take says why.
  const std::string longLine = Load(system, Entry("A", "sound=\"" + std::string(10 << 20, 'x') + "\""));
  EXPECT_NE(longLine.find("Can not open file 'cfg/effects.cfg': Line too long in file cfg/effects.cfg"),
            std::string::npos)
      << longLine.substr(0, 300);
}

// Counts, emission rates and speeds beyond their bounds, and numbers beyond every number, are warned
// about naming the file's place and the effect; a count never wraps to the other sign.
TEST(EffectsFileTest, CountsRatesAndSpeedsOutOfRangeAreClampedWithAWarning) {
  const struct {
    const char* key;
    int count;
    float rate;
    const char* warning;  // nullptr: none
    // Most rows do not touch Speed and rely on this default, which is the value an element has
    // without the key.
    double speed = 1.0;
  } cases[] = {
      {"Count=12", 12, 0.0f, nullptr},
      {"Count=2147483647", 4096, 0.0f, "'Count' of effect 'Flood' is 2.14748e+09, outside 0 to 4096: 4096 taken"},
      {"Count=-2147483649", 0, 0.0f, "'Count' of effect 'Flood' is -2.14748e+09, outside 0 to 4096: 0 taken"},
      {"Count=-3", 0, 0.0f, "'Count' of effect 'Flood' is -3, outside 0 to 4096: 0 taken"},
      {"Count=1e999", 1, 0.0f, "'Count' of effect 'Flood' is not a number in range"},
      {"EmitEffect=\"Spark\"\nEmitEffectPerTime=60", 1, 60.0f, nullptr},
      {"EmitEffect=\"Spark\"\nEmitEffectPerTime=1e30", 1, 4096.0f, "'EmitEffectPerTime' of effect 'Flood' is 1e+30"},
      {"EmitEffect=\"Spark\"\nEmitEffectPerTime=1e999", 1, 0.0f,
       "'EmitEffectPerTime' of effect 'Flood' is not a number in range"},
      {"Speed=-2", 1, 0.0f, nullptr, -2.0},
      {"Speed=1e38", 1, 0.0f, "'Speed' of effect 'Flood' is 1e+38, outside -1000 to 1000: 1000 taken", 1000.0},
  };
  for (const auto& c : cases) {
    // The log is emptied for each case, or a warning from an earlier row could satisfy this one or
    // break a row that expects none.
    ResetLog();
    WriteWholeFile("logfile.txt", "");
    VisualEffectSystem system;
    // Spark is loaded for the rows that emit it; without it Flood would be left out and there
    // would be nothing to check.
    ASSERT_EQ(Load(system, Entry("Spark", "PARTICLE {\n}") + Entry("Flood", std::string("PARTICLE {\n") + c.key + "\n}")),
              "")
        << c.key;
    const ParticleEffect& p = Particle(system, "Flood");
    EXPECT_EQ(p.Count, c.count) << c.key;
    EXPECT_EQ(p.EmitEffectPerTime, c.rate) << c.key;
    EXPECT_EQ(p.Speed, c.speed) << c.key;
    if (c.warning) {
      EXPECT_TRUE(LogHas(std::string("cfg/effects.cfg")) && LogHas(c.warning)) << c.key << "\n" << ReadWholeFile("logfile.txt");
    } else {
      // The warnings in the table share this wording, so its absence shows that the value was
      // taken silently.
      EXPECT_FALSE(LogHas("of effect 'Flood'")) << c.key << "\n" << ReadWholeFile("logfile.txt");
    }
  }
}

// Only a time that goes backwards is an error, so two keys at time 0 are both kept. A curve beyond
// 16 keys is cut without failing the load: of the 20 written here the first four numbers of each
// key count as one, and 16 keys remain.
TEST(EffectsFileTest, EqualCurveTimesAreAcceptedAndLongCurvesAreCut) {
  VisualEffectSystem system;
  std::string curve = "curve=";
  // The separator is left out before the first key, so the list does not begin with a comma.
  for (int i = 0; i < 20; ++i) curve += std::string(i ? ", " : "") + std::to_string(i) + ", 1, 2, 3";
  ASSERT_EQ(Load(system, Entry("M", "PARTICLE {\nPOSITION {\ntype=\"bezier\"\ncurve=0, 0, 0, 0, 0, 1, 1, 1\n}\n}") +
                             Entry("L", "PARTICLE {\nPOSITION {\ntype=\"bezier\"\n" + curve + "\n}\n}")),
            "");
  EXPECT_EQ(Particle(system, "M").motions[0].GetAt(0)->curve.GetKeyCount(), 2);
  EXPECT_EQ(Particle(system, "L").motions[0].GetAt(0)->curve.GetKeyCount(), 16);
}

// A missing shader does not cost the effect: the entry loads with a null shader, so code using
// TraceEffectShader has to expect null.
TEST(EffectsFileTest, ShadersThatCannotBeFoundAreWarnedAbout) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("Sh", "PARTICLE {\nEmitEffect=\"trace:t\"\nTraceEffectShader=\"shaders/nothing\"\n}")),
            "");
  EXPECT_EQ(Particle(system, "Sh").TraceEffectShader, nullptr);
  EXPECT_TRUE(LogHas("Could not load shader shaders/nothing"));
}

// First emits an effect that stands later in the file and is written in another case, so emitters
// can be linked only after all entries are read. Trail columns are numbered from 1 within one
// effect and one id class; T1 begins again at 1 although T3 came before it.
TEST(EffectsFileTest, EmittersResolveLaterEntriesAndNumberTrailsPerIdClass) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("First", "PARTICLE {\nEmitEffect=\"second\"\n}") + Entry("Second", "PARTICLE {\n}") +
                             Entry("T3", "PARTICLE {\nEmitEffect=\"trace:a\"\n}\nPARTICLE {\nEmitEffect=\"trace:a\"\n"
                                         "TraceEffectId=3\n}") +
                             Entry("T1", "PARTICLE {\nEmitEffect=\"trace:a\"\n}\nPARTICLE {\nEmitEffect=\"trace:a\"\n"
                                         "TraceEffectId=1\n}\nPARTICLE {\nEmitEffect=\"trace:a\"\nTraceEffectId=-2\n}")),
            "");
  EXPECT_EQ(Particle(system, "First").emittedEffect, system.FindEffect("Second"));
  EXPECT_EQ(Particle(system, "T3", 0).traceColumn, 1);
  // The id 3 falls in the same class as the emitter without an id, so this one is the second of
  // its class.
  EXPECT_EQ(Particle(system, "T3", 1).traceColumn, 2);
  EXPECT_EQ(Particle(system, "T1", 0).traceColumn, 1);
  // The id 1 opens a class of its own, so its count starts again at 1.
  EXPECT_EQ(Particle(system, "T1", 1).traceColumn, 1);
  EXPECT_EQ(Particle(system, "T1", 2).traceColumn, 2);  // -2 falls in the class of 1
  // A trail name refers to no effect entry, so there is nothing to link and the pointer stays
  // null.
  EXPECT_EQ(Particle(system, "T1", 0).emittedEffect, nullptr);
}

// An effect whose emitted effect does not exist is left out with its error, and so is every effect
// that emits a left-out one; the rest load, and a reload keeps a live definition of that name.
TEST(EffectsFileTest, AnEffectEmittingAMissingEffectIsLeftOutWithTheEffectsThatEmitIt) {
  VisualEffectSystem system;
  ResetLog();
  ResetErrorState(0);
  // Outer stands before Middle and is sound in itself, so it can be rejected only once Middle's
  // failure is known. The chain also crosses a MESH and a SPECIAL, showing that emitters are
  // checked in those lists as well as among the particles.
  ASSERT_EQ(Load(system, Entry("Outer", "MESH {\nEmitEffect=\"middle\"\n}") +
                             Entry("Middle", "SPECIAL {\ntype=\"flame\"\nEmitEffect=\"Nowhere\"\n}") +
                             Entry("Good", "PARTICLE {\nEmitEffect=\"Leaf\"\n}") + Entry("Leaf", "PARTICLE {\n}")),
            "");
  const std::string log = ReadWholeFile(g_LogFileName);
  EXPECT_NE(log.find("Effect 'Middle' of 'cfg/effects.cfg' left out: Emitted effect 'Nowhere' of effect 'Middle' "
                     "not found"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Effect 'Outer' of 'cfg/effects.cfg' left out: Emitted effect 'Middle' of effect 'Outer' "
                     "not found"),
            std::string::npos)
      << log;
  EXPECT_EQ(system.FindEffect("Middle"), nullptr);
  EXPECT_EQ(system.FindEffect("Outer"), nullptr);
  ASSERT_NE(system.FindEffect("Leaf"), nullptr);
  EXPECT_EQ(Particle(system, "Good").emittedEffect, system.FindEffect("Leaf"));
  // Good and Leaf remain.
  EXPECT_EQ(system.GetEffectCount(), 2);

  // A long chain costs one pass: the last link's error reaches every effect before it.
  std::string chain;
  // C1999 emits C2000, which does not exist. Each emitter stands before the effect it emits, so a
  // plain front-to-back sweep would find only one more failure each time and need 2000 sweeps.
  for (int i = 0; i < 2000; ++i)
    chain += Entry("C" + std::to_string(i), "PARTICLE {\nEmitEffect=\"C" + std::to_string(i + 1) + "\"\n}");
  ASSERT_EQ(Load(system, chain + Entry("Good", "")), "");
  EXPECT_EQ(system.GetEffectCount(), 1);
  EXPECT_EQ(system.FindEffect("C0"), nullptr);

  // On a reload, a damaged new form of a loaded effect is left out and the loaded one serves on.
  ASSERT_EQ(Load(system, Entry("Keep", "PARTICLE {\nLife=3\n}") + Entry("User", "PARTICLE {\nEmitEffect=\"Keep\"\n}")),
            "");
  // The damaged form also carries Life=9. The check below for 3 shows that none of it reached the
  // loaded definition before the missing effect was noticed.
  ASSERT_EQ(Load(system, Entry("Keep", "PARTICLE {\nLife=9\nEmitEffect=\"Nowhere\"\n}"), true), "");
  ASSERT_NE(system.FindEffect("Keep"), nullptr);
  EXPECT_EQ(Particle(system, "Keep").Life, 3.0);
  // User is not in the reloaded file, and its link still leads to the Keep that is in use.
  EXPECT_EQ(Particle(system, "User").emittedEffect, system.FindEffect("Keep"));
}

// Objects in play point at elements, so a reload has to write into the existing ones. It matches
// effects by name and elements by their position in the list, and removes neither.
TEST(EffectsFileTest, AReloadUpdatesDefinitionsInPlace) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("Keep", "PARTICLE {\nLife=1\n}\nPARTICLE {\nLife=2\n}") + Entry("Gone", "MESH {\n}")), "");
  // This pointer stands for one held by a running object across the reload; it must keep its
  // address and its values.
  ParticleEffect* running = &Particle(system, "Keep", 1);
  ASSERT_EQ(Load(system, Entry("Keep", "sound=\"new\"\nPARTICLE {\nLife=5\n}") + Entry("Added", "PARTICLE {\n}"), true),
            "");
  VisualEffect& keep = *system.FindEffect("Keep");
  EXPECT_STREQ(keep.m_Sound.CStr(), "new");
  EXPECT_EQ(keep.m_Particles.GetAt(0)->Life, 5.0);
  ASSERT_EQ(keep.m_Particles.GetCount(), 2);  // the dropped element stays
  EXPECT_EQ(&Particle(system, "Keep", 1), running);
  EXPECT_EQ(running->Life, 2.0);
  // An effect that the new file no longer mentions stays loaded.
  EXPECT_NE(system.FindEffect("Gone"), nullptr);
  ASSERT_NE(system.FindEffect("Added"), nullptr);
  // The owner has to be the effect stored in the system, since this entry came in through the
  // reload and not the first load.
  EXPECT_EQ(Particle(system, "Added").owner, system.FindEffect("Added"));
  EXPECT_EQ(system.GetEffectCount(), 3);
  // A reload that adds an element appends it.
  ASSERT_EQ(Load(system, Entry("Gone", "MESH {\n}\nMESH {\nloop=1\n}"), true), "");
  ASSERT_EQ(system.FindEffect("Gone")->m_Meshes.GetCount(), 2);
  EXPECT_EQ(system.FindEffect("Gone")->m_Meshes.GetAt(1)->loop, 1);
  // A first load replaces everything.
  ASSERT_EQ(Load(system, Entry("Only", "")), "");
  EXPECT_EQ(system.FindEffect("Keep"), nullptr);
  EXPECT_EQ(system.GetEffectCount(), 1);
}

}  // namespace
