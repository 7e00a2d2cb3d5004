// The demo hero drawn through the creature's own draw into the off-screen target, in the
// middle of his sword swing, lit by a directional light, the sword hung on his right arm as
// his equipment; compared with a stored image.
#include <cmath>
#include <memory>

#include "../../engine/gfx/GfxTestSupport.h"
#include "engine/scene/RVM_3dScene.h"
#include "engine/scene/RVM_AniCycle.h"
#include "game/data/Item.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

constexpr int kImageWidth = 128, kImageHeight = 128;

class CreatureRenderTest : public GlobalGfxImageTest {
 protected:
  void SetUp() override {
    GlobalGfxImageTest::SetUp();
    gfx->SetViewport(0, 0, kImageWidth, kImageHeight);
    gfx->SetPerspective(0.1f, 100.0f, 0.8f);
    gfx->SetCullMode(0);
  }
  // Gives hero the demo's hero model, loaded on this device.
  void LoadHeroModel(CreatureObj_KX& hero) {
    hero.cfgID = "Hero";
    hero.model = std::make_shared<ObjectModel>();
    hero.model->scene = std::make_unique<RVM_3dScene>();
    ASSERT_EQ(RVM_Gfx::LoadScene(gfx.get(), Data("graphics/models/hero.rtx").c_str(), *hero.model->scene, 0), 1);
  }
  std::vector<uint32_t> Draw(CreatureObj_KX& hero) {
    BeginLitFrame(0xFF707070u);
    hero.Draw(0.0f, 0, true);
    gfx->EndScene();
    return ReadBack(kImageWidth, kImageHeight);
  }
};

TEST_F(CreatureRenderTest, TheHeroSwingsHisSwordLit) {
  CreatureObj_KX hero;
  ASSERT_NO_FATAL_FAILURE(LoadHeroModel(hero));
  RVM_3dScene& body = *hero.model->scene;
  // As the game prepares a creature's model, the model's own ambient colour does not replace
  // the one set for the drawing.
  body.settings.ambientSwitch = 0;
  // A light takes its direction from its own axes when the scene is animated: turned to shine
  // from the camera's side, else it points straight down past the standing figure's sides.
  RVM_Light* light = body.lights.GetSlot(body.lights.Add());
  const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
  light->SetDirectional(white, black, black);
  light->SetDirection(-1.0f, 1.0f, -0.5f, false);
  // The swing, half way through.
  RVM_AniCycle swing;
  ASSERT_EQ(RVM_Gfx::LoadAniCycle(gfx.get(), swing, Data("models/hero/swing.x").c_str(), -1.0f, -1.0f), 1);
  RVM_AniCycle::ApplyToScene(swing, body);
  hero.fadeChannels[0].SetTime(0.5f);
  body.Animate(0.5, 1, 1);

  // The sword as the weapon slot's model, its first object at the right arm.
  RVM_3dScene sword;
  ASSERT_EQ(RVM_Gfx::LoadScene(gfx.get(), Data("graphics/models/sword.rtx").c_str(), sword, 0), 1);
  ASSERT_GT(sword.GetMeshCount(), 0);
  sword.settings.ambientSwitch = 0;
  auto* blade = new ItemBase();
  blade->objId = "Item sword";
  blade->bodyPart = 24;
  blade->bodyPos[2] = -0.3f;
  ASSERT_GE(hero.equipmentSlots[0].AddItem(blade), 0);
  CreatureObj_KX::EquipmentVisual& visual = hero.equipmentVisuals[0];
  visual.model = &sword;
  visual.attachment = sword.GetMeshAt(0);
  visual.bone = body.GetObjectByName("hero_arm_r", 1);
  ASSERT_NE(visual.bone, nullptr);

  hero.SetAngle(0.5f);
  gfx->SetLookAt(Vec3{2.6f, -2.6f, 1.6f}, Vec3{0.0f, 0.0f, 0.9f}, Vec3{0, 0, 1}, false);
  const std::vector<uint32_t> armed = Draw(hero);
  EXPECT_FALSE(hero.IsTransformationSet());

  // The weapon fading in is not drawn yet: fewer pixels are lit.
  hero.weaponFadeIn = -0.2f;
  const std::vector<uint32_t> sheathed = Draw(hero);
  int lit = 0, changed = 0;
  for (size_t i = 0; i < armed.size(); ++i) {
    lit += (armed[i] & 0xFFFFFF) != 0;
    changed += armed[i] != sheathed[i];
  }
  EXPECT_GT(lit, 300);
  EXPECT_GT(changed, 10);
  ExpectImage("creature_hero_swing", armed, kImageWidth, kImageHeight);
}

// The hero faces where his angle points: an element's angle 0 faces the world's +x axis (the
// drawing turns the model about the vertical by the angle), so the model itself faces +x:
// his shoulders lie across it, along y, his chest, not his side, turned that way.
TEST_F(CreatureRenderTest, TheHeroFacesAlongHisAngle) {
  CreatureObj_KX hero;
  ASSERT_NO_FATAL_FAILURE(LoadHeroModel(hero));
  RVM_3dScene& body = *hero.model->scene;
  RVM_3dObject* left = body.GetObjectByName("hero_arm_l", 1);
  RVM_3dObject* right = body.GetObjectByName("hero_arm_r", 1);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  hero.SetAngle(0.0f);
  hero.SetTransformation(0.0f, false);
  body.Animate(0.0, 1, 1);
  const Vec3 l = left->GetWorldPosition(), r = right->GetWorldPosition();
  hero.SetTransformationCleanUp();
  const float sx = r.x - l.x, sy = r.y - l.y;
  const float across = std::sqrt(sx * sx + sy * sy);
  ASSERT_GT(across, 0.1f);
  // The shoulder line's part along the facing (+x): none for a figure that faces its angle.
  EXPECT_NEAR(sx / across, 0.0f, 0.05f);
}

}  // namespace
