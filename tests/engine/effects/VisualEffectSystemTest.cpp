// The effect system: preparation by name, trail ids, the draw-list order and the particle
// batches of a frame.
#include <gtest/gtest.h>

#include <vector>

#include "engine/effects/EffectTestSupport.h"
#include "engine/gfx/RVM_Texture.h"

using effect_test::Entry;
using effect_test::Load;
using effect_test::Particle;

namespace {

// Ring and Ring2 emit each other, so a preload that followed emitters without noticing effects
// already under way would never return.
TEST(EffectSystemTest, PreloadingByName) {
  VisualEffectSystem system;
  ASSERT_EQ(Load(system, Entry("Bolt", "PARTICLE {\nEmitEffect=\"Spark\"\n}\nPARTICLE {\nEmitEffect=\"trace:fire\"\n}") +
                             Entry("Spark", "PARTICLE {\n}") + Entry("Ring", "PARTICLE {\nEmitEffect=\"Ring2\"\n}") +
                             Entry("Ring2", "PARTICLE {\nEmitEffect=\"Ring\"\n}")),
            "");
  // Neither an empty name nor a "trace:" name stands for an effect to look up, so both calls
  // return without an error and without preparing Spark, while the unknown name "Nothing" raises
  // one.
  system.PreloadEffect("");
  system.PreloadEffect("trace:anything");
  EXPECT_EQ(Particle(system, "Spark").loadedTexture, nullptr);
  system.PreloadEffect("bolt");
  EXPECT_NE(Particle(system, "Bolt").loadedTexture, nullptr);
  EXPECT_NE(Particle(system, "Spark").loadedTexture, nullptr);  // the emitted effect is prepared too
  // Effects that emit each other are prepared without end of recursion.
  system.PreloadEffect("Ring");
  EXPECT_NE(Particle(system, "Ring2").loadedTexture, nullptr);
  EXPECT_NE(ErrorOf([&] { system.PreloadEffect("Nothing"); }).find("Effect 'Nothing' not found"), std::string::npos);
  // Clear drops the prepared textures but keeps the definitions, so Bolt is still found by name.
  system.Clear();
  EXPECT_EQ(Particle(system, "Bolt").loadedTexture, nullptr);
  EXPECT_NE(system.FindEffect("Bolt"), nullptr);
}

// The set has 2048 ids and negative ids count back from its top: -2049 + 2 * 2048 = 2047. The
// plain remainder operator would give -1 there, which is no valid index.
TEST(EffectSystemTest, TrailIdsWrapIntoTheSet) {
  const struct {
    int id, wrapped;
  } cases[] = {{0, 0}, {5, 5}, {2047, 2047}, {2048, 0}, {4100, 4}, {-1, 2047}, {-2048, 0}, {-2049, 2047}};
  for (const auto& c : cases) EXPECT_EQ(VisualEffectSystem::WrapTraceId(c.id), c.wrapped) << c.id;
}

// The draw list is filled with pointers into the objects vector. Each test that uses Add therefore
// reserves enough room first, since a growing vector would move its objects and leave those
// pointers dangling.
class EffectDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Load(system, Entry("Add2", "PARTICLE {\nBlendType=\"additive\"\n}") +
                               Entry("Plain", "PARTICLE {\n}") + Entry("Add1", "PARTICLE {\nBlendType=\"additive\"\n}") +
                               Entry("Sub", "PARTICLE {\nBlendType=\"subtractive\"\ncol=1, 0.5, 0\n}") +
                               Entry("Mesh", "MESH {\n}")),
              "");
    // Distinct texture objects stand for distinct textures.
    for (const char* name : {"Add2", "Plain", "Add1", "Sub"}) Particle(system, name).loadedTexture = new RVM_Texture();
  }
  // Appends an object with full alpha, white colour and unit scale, so a test changes only what it
  // is about. The effect name must be loaded, as the lookup result is used unchecked.
  VisualEffectObject& Add(const char* name, int kind = VisualEffectElement::kParticle) {
    objects.emplace_back();
    VisualEffectObject& o = objects.back();
    o.Reset();
    o.m_Element = system.FindEffect(name)->GetElement(kind, 0);
    o.m_Kind = kind;
    o.m_Alpha = 1.0f;
    o.m_Color = 0xFFFFFFFFu;
    o.m_Scale = {1.0f, 1.0f, 1.0f};
    return o;
  }
  VisualEffectSystem system;
  std::vector<VisualEffectObject> objects = std::vector<VisualEffectObject>();
};

// Plain has the default blend type and keeps its place, which splits the list into the runs a, b
// and c to e. Only the last run has anything to reorder: by texture, with c still before d because
// equal keys keep their order.
TEST_F(EffectDrawTest, RunsOfParticlesSortByTextureButNotAcrossZSortedOnes) {
  objects.reserve(8);
  VisualEffectObject& a = Add("Add2");
  VisualEffectObject& b = Add("Plain");
  VisualEffectObject& c = Add("Add1");
  VisualEffectObject& d = Add("Add1");
  VisualEffectObject& e = Add("Add2");
  // Add1's texture sorts first only when its key is the smaller one.
  const bool add1First = Particle(system, "Add1").loadedTexture < Particle(system, "Add2").loadedTexture;
  for (VisualEffectObject* o : {&a, &b, &c, &d, &e}) system.AddObject(o);
  system.SortDrawList();
  ASSERT_EQ(system.GetDrawListCount(), 5);
  EXPECT_EQ(system.GetDrawListObject(0), &a);
  EXPECT_EQ(system.GetDrawListObject(1), &b);  // keeps its place
  EXPECT_EQ(system.GetDrawListObject(2), add1First ? &c : &e);
  EXPECT_EQ(system.GetDrawListObject(3), add1First ? &d : &c);
  EXPECT_EQ(system.GetDrawListObject(4), add1First ? &e : &d);
  // Drawing returns the number of objects drawn and empties the list, so the second call has
  // nothing left.
  EXPECT_EQ(system.DrawObjects(), 5);
  EXPECT_EQ(system.GetDrawListCount(), 0);
  EXPECT_EQ(system.DrawObjects(), 0);
}

TEST_F(EffectDrawTest, BatchesBreakOnTextureBlendAndMeshesAndHoldAtMost1024) {
  objects.reserve(1600);
  for (int i = 0; i < 1500; ++i) system.AddObject(&Add("Add1"));
  system.DrawObjects();
  // A full batch is flushed at 1024 particles and the rest follows: 1500 - 1024 = 476.
  EXPECT_EQ(system.m_FlushSizes, (std::vector<int>{1024, 476}));
  EXPECT_EQ(system.m_DrawnCount, 1500);
  // The draw list is already empty, so no pointer to the cleared objects remains, and clear keeps
  // the reserved capacity.
  objects.clear();
  system.AddObject(&Add("Add1"));
  system.AddObject(&Add("Add1"));
  system.AddObject(&Add("Mesh", VisualEffectElement::kMesh));
  system.AddObject(&Add("Add1"));
  system.AddObject(&Add("Plain"));
  system.DrawObjects();
  // The mesh ends the first batch although Add1 follows it again, and Plain's other texture ends
  // the second. The sizes cover the latest frame only.
  EXPECT_EQ(system.m_FlushSizes, (std::vector<int>{2, 1, 1}));
  EXPECT_EQ(system.m_DrawCallCount, 4);  // three batches and the mesh
}

TEST_F(EffectDrawTest, UnbornTransparentAndTooDetailedObjectsAreNotDrawnNorBreakTheBatch) {
  objects.reserve(8);
  system.AddObject(&Add("Add1"));
  VisualEffectObject& unborn = Add("Plain");
  unborn.m_Time = -1.0;
  VisualEffectObject& clear = Add("Plain");
  clear.m_Alpha = 0.001f;
  VisualEffectObject& detailed = Add("Plain");
  detailed.m_Element->DetailLevel = 101;
  for (VisualEffectObject* o : {&unborn, &clear, &detailed}) system.AddObject(o);
  system.AddObject(&Add("Add1"));
  system.DrawObjects();
  // Had a Plain object been drawn between the two Add1 particles, they could not have shared one
  // batch.
  EXPECT_EQ(system.m_FlushSizes, (std::vector<int>{2}));
}

TEST_F(EffectDrawTest, ParticleColoursAlphaAndSize) {
  objects.reserve(4);
  VisualEffectObject& sub = Add("Sub");
  sub.m_Alpha = 0.5f;
  sub.m_WorldPos = {1.0f, 2.0f, 3.0f};
  sub.m_Scale = {4.0f, 5.0f, 1.0f};
  system.AddObject(&sub);
  system.DrawObjects();
  ASSERT_EQ(system.m_LastBatch.size(), 1u);
  const EffectParticleRecord& p = system.m_LastBatch[0];
  // Subtractive: the colour bytes halved with the alpha, the alpha byte 1.
  EXPECT_EQ(p.color, 0x017F4000u);
  EXPECT_EQ(p.position.z, 3.0f);
  EXPECT_EQ(p.width, 4.0f);
  EXPECT_EQ(p.height, 4.0f);  // uniform scale
  VisualEffectObject& plain = Add("Plain");
  plain.m_Alpha = 0.5f;
  plain.m_Color = 0xFF808080u;  // the floor colour, mixed in by ColorFromFloorAdd
  Particle(system, "Plain").ColorFromFloorAdd = 1.0f;
  Particle(system, "Plain").col = {0.25f, 0.0f, 0.0f};
  system.AddObject(&plain);
  system.DrawObjects();
  ASSERT_EQ(system.m_LastBatch.size(), 1u);
  EXPECT_EQ(system.m_LastBatch[0].color >> 24, 128u);
  EXPECT_EQ((system.m_LastBatch[0].color >> 8) & 0xFFu, 128u);
  // Red is the element's 0.25 plus the floor's 128 / 255, about 0.752, which gives 192 of 255.
  // Green has only the floor's share and stays 128.
  EXPECT_EQ((system.m_LastBatch[0].color >> 16) & 0xFFu, 192u);
}

// Reset leaves the element unset, and the object is refused when it is added, not later while
// drawing.
TEST_F(EffectDrawTest, AnObjectWithoutElementIsAnError) {
  VisualEffectObject none;
  none.Reset();
  EXPECT_NE(ErrorOf([&] { system.AddObject(&none); }).find("Invalid VisualEffectObject"), std::string::npos);
}

}  // namespace
