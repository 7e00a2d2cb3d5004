// An item drawn through its own draw routine into the off-screen target: the demo chest closed
// and with its lid open, compared with stored images.

#include <cstring>
#include <memory>

#include "../../engine/gfx/GfxTestSupport.h"
#include "engine/scene/RVM_3dScene.h"
#include "world/objects/ItemObj.h"

namespace {

class ItemRenderTest : public GlobalGfxImageTest {
 protected:
  void SetUp() override {
    GlobalGfxImageTest::SetUp();
    gfx->SetViewport(0, 0, kWidth, kHeight);
    gfx->SetPerspective(1.0f, 1000.0f, 0.8f);
    gfx->SetCullMode(0);
  }
  std::vector<uint32_t> DrawAt(ItemObj& item, float frame) {
    item.SetAniTime(frame);
    BeginLitFrame();
    item.Draw(0.0f, 0, true);
    gfx->EndScene();
    return ReadBack();
  }
};

TEST_F(ItemRenderTest, TheChestIsDrawnClosedAndOpen) {
  ItemObj chest;
  chest.cfgID = "Chest";
  chest.model = std::make_shared<ObjectModel>();
  chest.model->scene = std::make_unique<RVM_3dScene>();
  RVM_3dScene& scene = *chest.model->scene;
  ASSERT_EQ(RVM_Gfx::LoadScene(gfx.get(), Data("graphics/models/chest.rtx").c_str(), scene, 0), 1);
  RVM_Light* light = scene.lights.GetSlot(scene.lights.Add());
  const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
  light->SetDirectional(white, black, black);
  chest.startFrame = 0.0f;
  chest.endFrame = 1.0f;
  chest.SetAngle(0.6f);
  gfx->SetLookAt(Vec3{1.4f, -1.4f, 1.1f}, Vec3{0.2f, 0.0f, 0.35f}, Vec3{0, 0, 1}, false);

  const std::vector<uint32_t> closed = DrawAt(chest, 0.0f);
  EXPECT_FALSE(chest.IsTransformationSet());  // each draw takes its placement out again
  const std::vector<uint32_t> open = DrawAt(chest, 1.0f);
  int lit = 0, changed = 0;
  for (size_t i = 0; i < closed.size(); ++i) {
    lit += (closed[i] & 0xFFFFFF) != 0;
    changed += closed[i] != open[i];
  }
  EXPECT_GT(lit, 200);
  EXPECT_GT(changed, 50);  // the lid stands up
  ExpectImage("item_chest_closed", closed);
  ExpectImage("item_chest_open", open);
}

}  // namespace
