// Effect elements: spawned objects filed in the grid, attached to and moved with their parent,
// ended by their life or deleted, their placement rules and their record.
#include <cmath>

#include "WorldFixture.h"
#include "core/File.h"

#if BRASK_WORLD_EFFECTS

namespace {

class EffectObjTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    torch = world.effectSystem.AddEffect("torchfire");
    VisualEffectElement& flame = *torch->m_Particles.GetSlot(torch->m_Particles.Add());
    flame.Count = 2;
    flame.Life = 0.0;
    VisualEffectElement& spark = *torch->m_Meshes.GetSlot(torch->m_Meshes.Add());
    spark.Life = 1.0;
  }
  VisualEffect* torch = nullptr;
};

TEST_F(EffectObjTest, SpawnedEffectsAreFiledInTheGridAndEndWithTheirLife) {
  ASSERT_TRUE(world.SpawnEffectAndCollect("torchfire", 700.0f, 100.0f, 20.0f, 0.0f, nullptr, 0.0f, true));
  ASSERT_EQ(world.GetEffectCount(), 3);
  EXPECT_EQ(world.spawnedEffectCount, 3);
  EXPECT_EQ(world.GetGridCell(1, 0)->effects.GetCount(), 3);
  const EffectObj* first = world.GetEffect(world.spawnedEffects[0]);
  EXPECT_EQ(first->m_CountIndex, 0.0f);
  EXPECT_EQ(world.GetEffect(world.spawnedEffects[1])->m_CountIndex, 1.0f);  // uniform instance values
  EXPECT_FLOAT_EQ(first->m_Origin.z, 20.0f);
  // The spark lives one second; the flames until they are deleted.
  Advance(0.6f);
  EXPECT_EQ(world.GetEffectCount(), 3);
  Advance(0.6f);
  Advance(0.1f);
  EXPECT_EQ(world.GetEffectCount(), 2);
  EXPECT_EQ(world.GetGridCell(1, 0)->effects.GetCount(), 2);
  const int id = world.spawnedEffects[0];
  world.DelEffect(id);
  EXPECT_EQ(world.GetEffectCount(), 1);
  EXPECT_EQ(world.GetGridCell(1, 0)->effects.GetCount(), 1);
  world.DelEffect(id);
  EXPECT_TRUE(LogHas("Invalid effect id in DelEffect: " + std::to_string(id))) << Log();
  // A time of death ends an effect too.
  EffectObj* left = world.GetEffect(world.spawnedEffects[1]);
  left->timeOfDeath = world.GetGameTime() + 0.05;
  Advance(0.1f);
  Advance(0.1f);
  EXPECT_EQ(world.GetEffectCount(), 0);
}

// A position that is no number is refused, and the warning names the effect and its element,
// whose numbers it came from.
TEST_F(EffectObjTest, APositionThatIsNoNumberIsRefusedNamingTheEffect) {
  ASSERT_TRUE(world.SpawnEffectAndCollect("torchfire", 700.0f, 100.0f, 20.0f, 0.0f, nullptr, 0.0f, true));
  EffectObj* spark = nullptr;
  for (int i = 0; i < world.spawnedEffectCount; ++i)
    if (EffectObj* e = world.GetEffect(world.spawnedEffects[i]); e && e->m_Element && e->m_Element->kind == VisualEffectElement::kMesh)
      spark = e;
  ASSERT_NE(spark, nullptr);
  spark->SetPos(NAN, NAN);
  EXPECT_FLOAT_EQ(spark->m_Origin.x, 700.0f);
  EXPECT_TRUE(LogHas("Warning: effect 'torchfire' (MESH 1 of cfg\\effects.cfg): SetPos(nan,nan)") ||
              LogHas("Warning: effect 'torchfire' (MESH 1 of cfg\\effects.cfg): SetPos(-nan,-nan)"))
      << Log();
}

TEST_F(EffectObjTest, AttachedEffectsMoveWithTheirParentAndDieWithIt) {
  WorldElem* parent = AddElement(100.0f, 100.0f);
  parent->z = 30.0f;
  ASSERT_TRUE(world.SpawnEffect("torchfire", 0.0f, 0.0f, 5.0f, 0.0f, parent, 0.0, true));
  ASSERT_EQ(world.GetEffectCount(), 3);
  EffectObj* e = world.effectObjects.GetAt(0);
  EXPECT_EQ(e->parent.Get(), parent);
  EXPECT_FLOAT_EQ(e->m_Origin.x, 100.0f);
  EXPECT_FLOAT_EQ(e->m_Origin.z, 35.0f);  // own height plus the parent's height and ground
  parent->SetPos(900.0f, 600.0f);
  EXPECT_EQ(world.GetGridCell(1, 1)->effects.GetCount(), 3) << "refiled with the parent";
  Advance(0.1f);
  EXPECT_FLOAT_EQ(e->m_Origin.x, 900.0f);
  EXPECT_FLOAT_EQ(e->m_Origin.y, 600.0f);
  // Repeated updates change nothing.
  e->UpdateTransform();
  e->UpdateTransform();
  EXPECT_FLOAT_EQ(e->m_Origin.x, 900.0f);
  EXPECT_FLOAT_EQ(e->m_Origin.z, 35.0f);
  // Deleting the parent with its children deletes its effects.
  world.DelObj(parent->objectId, true);
  EXPECT_EQ(world.GetEffectCount(), 0);
}

TEST_F(EffectObjTest, PlacementRules) {
  const int id = world.NewEffectObj(torch, VisualEffectElement::kParticle, 0, 50.0f, 60.0f, 0.0f, 0.0f, nullptr);
  EffectObj* e = world.GetEffect(id);
  e->UpdateTransform();
  e->changed = 0;
  e->SetPos(50.0f, 60.0f);
  EXPECT_EQ(e->changed, 0) << "the same position changes nothing";
  e->SetPos(70.0f, 60.0f);
  EXPECT_FLOAT_EQ(e->GetPos().x, 70.0f);
  e->SetAngle(4.0f);
  EXPECT_NEAR(e->angle, 4.0f - 6.28318f, 1e-5f);
  // Shown: never on a projectile unless always; not on a player creature.
  auto* shot = new WorldElem(kElemProjectile);
  world.AddObj(shot, 0, false);
  WorldElem::AttachChild(shot, e);
  EXPECT_FALSE(e->IsShown(false, false));
  EXPECT_TRUE(e->IsShown(true, false));
  WorldElem::DetachChild(shot, e);
  CreatureObj* hero = AddCreature(300.0f, 300.0f, 1);
  hero->playerCharacter = true;
  WorldElem::AttachChild(hero, e);
  EXPECT_FALSE(e->IsShown(false, false));
  EXPECT_TRUE(e->IsShown(false, true));
  // No far distance: no distance fade however far the camera is.
  EffectObj* free = world.GetEffect(world.NewEffectObj(torch, 2, 0, 5000.0f, 0.0f, 0.0f, 0.0f, nullptr));
  torch->m_Particles.GetAt(0)->camDistFadeOut[1] = 0.0f;
  free->vsize = 1e6f;  // keeps the view-edge fade at 1
  EXPECT_FLOAT_EQ(free->GetDrawAlpha(0.0f), 1.0f);
}

// Writes the effect's savegame record into a memory file and reads it into a new effect of the
// world, which it gives; the record must be read to its end.
EffectObj* SaveAndLoadInto(WorldCtrl& world, EffectObj& from) {
  File file;
  file.CreateInMemory(0);
  file.WriteVersion(kRecordVersion);
  from.Save(file, false);
  const int32_t end = file.GetPosition();
  file.Seek(0);
  file.ReadVersion();
  EffectObj* to = world.GetEffect(world.NewEffectObj(nullptr, 0, -1, 0.0f, 0.0f, 0.0f, 0.0f, nullptr));
  to->Load(file, false);
  EXPECT_EQ(file.GetPosition(), end);
  return to;
}

TEST_F(EffectObjTest, TheRecordRoundTripsAndUnknownDefinitionsAreWarned) {
  const int id = world.NewEffectObj(torch, VisualEffectElement::kMesh, 0, 10.0f, 20.0f, 30.0f, 0.5f, nullptr);
  EffectObj* a = world.GetEffect(id);
  a->m_Time = 0.25;
  a->m_CountIndex = 0.5f;
  a->m_Value = 7;
  a->UpdateTransform();
  EffectObj* b = SaveAndLoadInto(world, *a);
  EXPECT_EQ(b->m_Effect, torch);
  EXPECT_EQ(b->m_Kind, VisualEffectElement::kMesh);
  EXPECT_EQ(b->m_Time, 0.25);
  EXPECT_EQ(b->m_CountIndex, 0.5f);
  EXPECT_EQ(b->m_Value, 7);
  EXPECT_NEAR(b->angle, 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(b->m_Origin.x, 10.0f);

  // An index outside the definition's list, and an unknown name, are warnings; the load goes on.
  struct Case {
    int32_t kind, index;
    const char* name;
    const char* warning;
  } cases[] = {{1, 5, "torchfire", "Invalid mesh effect listID: 5"},
               {2, 9, "torchfire", "Invalid particle effect listID: 9"},
               {7, 0, "torchfire", "Invalid effect type"},
               {1, 0, "gone", "Effect unknown: gone"}};
  for (const Case& c : cases) {
    a->m_Kind = c.kind;
    a->m_ListIndex = c.index;
    VisualEffect renamed;
    renamed.m_Name = c.name;
    VisualEffect* kept = a->m_Effect;
    a->m_Effect = &renamed;
    EffectObj* c2 = SaveAndLoadInto(world, *a);
    a->m_Effect = kept;
    EXPECT_EQ(c2->m_Effect, nullptr);
    EXPECT_TRUE(LogHas(c.warning)) << c.warning;
  }
}

}  // namespace

#endif
