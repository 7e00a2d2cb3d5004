// The creature's draw: the tints of its material by poison, slowness and frost, the emitters
// placed along its path as it is drawn, the equipment models loaded when the equipment
// changes, and the special-mark marker.
#include <cmath>
#include <memory>

#include "DemoGame.h"
#include "WorldFixture.h"
#include "game/data/Item.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/objects/ItemObj.h"

namespace {

class CreatureDrawTest : public WorldFixture {};

TEST_F(CreatureDrawTest, PoisonSlownessAndFrostTintTheMaterial) {
  CreatureObj_KX c;
  c.diffuseColor = {0.5f, 0.4f, 0.25f};
  c.ambientColor = {0.2f, 0.2f, 0.2f};
  c.specularColor = {1.0f, 1.0f, 1.0f};
  struct Case {
    const char* what;
    float poisonTime, pendingPoison;
    float slow;
    uint8_t frozen, dead;
    uint32_t tint;  // 0x00RRGGBB
    float diffuseBlueFactor;
  };
  // Animation time 0: the poison pulse's sine is 0, k = 2 / (T + P + 1).
  const Case cases[] = {
      {"plain", 0, 0, 0, 0, 0, 0, 1.0f},
      {"poisoned 5 s", 5, 0, 0, 0, 0, 0x351400u, 1.0f / (1 + 10.0f / 6)},  // red 1 + 10/6: add 53, 20
      {"slowed", 0, 0, 0.3f, 0, 0, 0x323264u, 2.0f},
      {"frozen and slowed", 0, 0, 0.3f, 1, 0, 0x4646C8u, 3.0f},
      {"frozen but dead", 0, 0, 0.3f, 1, 1, 0, 1.0f},
  };
  for (const Case& k : cases) {
    c.poisonTime = k.poisonTime;
    c.pendingPoison = k.pendingPoison;
    c.slowFactor = k.slow;
    c.frozen = k.frozen;
    c.dead = k.dead;
    c.SetDrawMaterial(4, 1.0f);
    EXPECT_EQ(c.drawTint, k.tint) << k.what;
    EXPECT_NEAR(c.drawMaterial.diffuse.b, 0.25f * k.diffuseBlueFactor, 1e-5f) << k.what;
    EXPECT_NEAR(c.drawMaterial.ambient.b, 0.2f * k.diffuseBlueFactor, 1e-5f) << k.what;
  }
  // The glow pass draws a flat grey of the opacity, whatever the tints.
  c.fadeValue = 0.6f;
  c.SetDrawMaterial(1 | 4, 1.0f);
  EXPECT_FLOAT_EQ(c.drawMaterial.diffuse.r, 0.6f);
  EXPECT_FLOAT_EQ(c.drawMaterial.specular.b, 0.6f);
  EXPECT_FLOAT_EQ(c.drawMaterial.emissive.r, 0.0f);
}

TEST_F(CreatureDrawTest, ThePoisonPulseSwingsTheRedFactorWithTheAnimationTime) {
  CreatureObj_KX c;
  c.diffuseColor = {0.5f, 0.5f, 0.5f};
  c.poisonTime = 5.0f;
  // Red factor 1 + 5 (s + 2) / 6 between 1 + 5/6 and 1 + 15/6.
  for (float t : {0.0f, 0.3141593f, 0.9424778f}) {
    c.fadeChannels[0].SetTime(t);
    c.SetDrawMaterial(4, 1.0f);
    const float r = 1.0f + 5.0f * (std::sin(5.0f * t) + 2.0f) / 6.0f;
    EXPECT_NEAR(c.drawMaterial.diffuse.r, 0.5f * r, 1e-4f) << t;
    EXPECT_EQ(c.drawTint >> 16, uint32_t(std::lround(r * 20.0f))) << t;
    EXPECT_NEAR(c.drawMaterial.diffuse.b, 0.5f / r, 1e-4f) << t;
  }
}

TEST_F(CreatureDrawTest, TrailEmittersFillThePathOneDrawLateAndSkipAJump) {
  auto* torch = new ItemObj();
  torch->x = torch->y = 100.0f;
  world.AddObj(torch, 0, false);
  EffectEmitterInfo& trail = *torch->emitters.GetSlot(torch->emitters.Add());
  trail.traceTexture = "trail";
  trail.perWay = 0.2f;  // a point every 5 units
  trail.traceLifeTime = 100.0f;
  auto pointsX = [&] {
    std::vector<float> xs;
    const TraceEffectData* block = torch->traceEffects.GetBlockOfId(0);
    for (int i = 0; block && i < block->GetPointCount(); ++i) xs.push_back(block->GetPoint(i)->positions[0].x - 100.0f);
    return xs;
  };
  for (float x : {0.0f, 10.0f, 20.0f, 30.0f}) {
    torch->x = 100.0f + x;
    torch->UpdateEmitters();
  }
  // The segments 0-10 and 10-20 are filled once the draw after their end has happened; the
  // first eases in (no tangent before it), the next runs straight.
  const std::vector<float> filled = pointsX();
  ASSERT_EQ(filled.size(), 4u);
  const float expected[] = {2.5f, 10, 15, 20};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(filled[i], expected[i], 1e-3f);
  for (float x : {280.0f, 290.0f, 300.0f}) {
    torch->x = 100.0f + x;
    torch->UpdateEmitters();
  }
  // 20-30 and 280-290 are filled (the curve swings out near the jump), the 250-unit jump
  // between them is not.
  const std::vector<float> after = pointsX();
  ASSERT_EQ(after.size(), 8u);
  for (float x : after) EXPECT_FALSE(x > 60.0f && x < 250.0f) << x;
  EXPECT_NEAR(after[5], 30.0f, 1e-3f);
  EXPECT_NEAR(after[7], 290.0f, 1e-3f);
  // An ended entry is deleted at the next draw.
  trail.ended = true;
  torch->UpdateEmitters();
  EXPECT_EQ(torch->emitters.GetCount(), 0);
}

TEST_F(CreatureDrawTest, TheSpecialMarkChangesOnlyWhenItDiffersAndFadesTheOldMarker) {
  WorldElem* chest = AddElement(200.0f, 200.0f);
  WorldElem* marker = AddElement(200.0f, 200.0f, 4.0f, "marker");
  WorldElem::AttachChild(chest, marker);
  marker->hiddenPending = 1;
  EXPECT_EQ(chest->SetSpecialMark(3, 10.0f), 1);
  EXPECT_EQ(chest->specialMark, 3);
  EXPECT_EQ(marker->hiddenPending, 0);  // unflagged and fading out over 0.3 s
  EXPECT_LT(marker->fadeSpeed, 0.0f);
  EXPECT_GT(marker->timeOfDeath, 0.0);
  EXPECT_EQ(chest->SetSpecialMark(3, 10.0f), 0);
  EXPECT_EQ(chest->SetSpecialMark(0, 0.0f), 1);
  EXPECT_EQ(chest->specialMark, 0);
}

class EquipmentVisualsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    CopyDemoLevels(BRASK_BUILD_DATA_DIR);
    CopyDemoItems(BRASK_BUILD_DATA_DIR);
    game = std::make_unique<DemoGame>("levels\\cellar\\cellar.cfg", 2026, true);
    hero = dynamic_cast<CreatureObj_KX*>(game->Hero());
    ASSERT_NE(hero, nullptr);
  }
  std::unique_ptr<DemoGame> game;
  CreatureObj_KX* hero = nullptr;
};

TEST_F(EquipmentVisualsTest, TheWeaponsModelIsLoadedWhenItIsEquippedAndGoesWithIt) {
  Inventory* weaponSlot = hero->GetEquipmentInventory(0);
  ASSERT_NE(weaponSlot, nullptr);
  weaponSlot->Clear(true);
  hero->UpdateEquipmentVisuals();
  EXPECT_TRUE(hero->equipmentVisuals[0].modelName.IsEmpty());
  EXPECT_EQ(hero->equipmentVisuals[0].model, nullptr);

  ItemBase* sword = game->ctrl->CreateItemByName(String("itm_sword"), false);
  ASSERT_NE(sword, nullptr);
  ASSERT_GE(weaponSlot->AddItem(sword), 0);
  hero->UpdateEquipmentVisuals();
  const CreatureObj_KX::EquipmentVisual& visual = hero->equipmentVisuals[0];
  EXPECT_STREQ(visual.modelName.CStr(), "Item sword");
  ASSERT_NE(visual.model, nullptr);
  EXPECT_GE(visual.modelIndex, 0);
  EXPECT_GT(visual.model->GetMeshCount(), 0);
  // The demo hero's skeleton has no bone of the engine's hand name: the sword is not hung.
  EXPECT_EQ(visual.bone, nullptr);
  EXPECT_EQ(visual.attachment, nullptr);
  const int emitters = hero->emitters.GetCount();
  hero->UpdateEquipmentVisuals();  // the same equipment again: nothing doubles
  EXPECT_EQ(hero->emitters.GetCount(), emitters);

  weaponSlot->Clear(true);
  hero->UpdateEquipmentVisuals();
  EXPECT_TRUE(hero->equipmentVisuals[0].modelName.IsEmpty());
  EXPECT_EQ(hero->equipmentVisuals[0].model, nullptr);
  for (int i = 0; i < hero->emitters.GetCount(); ++i) EXPECT_FALSE(hero->emitters.GetAt(i)->fromEquipment);
}

}  // namespace

namespace {

class ItemTrailTest : public WorldFixture {};

TEST_F(ItemTrailTest, AnObjectsUpdateAgesItsTrailsAndTheEmittersPairIntoRibbons) {
  auto* torch = new ItemObj();
  torch->x = torch->y = 100.0f;
  world.AddObj(torch, 0, false);
  // Emitters 1 and 2 are the edges of trail 0, emitter 3 the first edge of trail 1.
  for (int n = 0; n < 3; ++n) {
    EffectEmitterInfo emitter;
    emitter.traceTexture = "trail";
    emitter.emitterNumber = n;
    emitter.traceLifeTime = 0.25f;
    torch->EmitAt(float(n), 0.0f, 5.0f, 0.0f, emitter);
  }
  ASSERT_EQ(torch->traceEffects.GetBlockCount(), 2);
  const TraceEffectData* ribbon = torch->traceEffects.GetBlockOfId(0);
  ASSERT_NE(ribbon, nullptr);
  EXPECT_EQ(ribbon->GetPoint(0)->columns, 2);
  EXPECT_EQ(ribbon->GetPoint(0)->positions[1].x, 1.0f);
  EXPECT_EQ(ribbon->GetPoint(0)->positions[0].z, 5.0f + torch->GetGroundZ());
  EXPECT_EQ(torch->traceEffects.GetBlockOfId(1)->GetPoint(0)->columns, 1);
  torch->Update(0.25f);
  EXPECT_EQ(torch->traceEffects.GetBlockCount(), 2);
  torch->Update(0.25f);
  EXPECT_EQ(torch->traceEffects.GetBlockCount(), 0);
}

}  // namespace
