// Frame services of items and scene objects: the glow's alpha at the edge of the view and
// when the item faces away, the in-view test of an object between the camera and its look-at
// point, and the visual size measured from the model's box.
#include <cmath>
#include <memory>

#include "WorldFixture.h"
#include "world/objects/ItemObj.h"

namespace {

class ItemFrameServicesTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // The camera looks from the south-west above at (1000, 1000).
    world.cameraEye = {1000.0f, 700.0f, 500.0f};
    world.cameraTarget = {1000.0f, 1000.0f, 0.0f};
  }
  ItemObj* Item(float x, float y) {
    auto* item = new ItemObj();
    item->cfgID = "chest";
    item->x = x;
    item->y = y;
    world.AddObj(item, 0, false);
    return item;
  }
  // A model whose scene is a box in its own space, placed by the given world matrix.
  static std::shared_ptr<ObjectModel> BoxModel(Vec3 minimum, Vec3 maximum) {
    auto model = std::make_shared<ObjectModel>();
    model->scene = std::make_unique<RVM_3dScene>();
    model->scene->clipMode = 2;
    model->scene->SetBox(minimum, maximum);
    return model;
  }
};

TEST_F(ItemFrameServicesTest, TheGlowFadesAtTheViewEdgeAndWhereTheItemFacesAway) {
  constexpr float kTowardsCamera = -1.5707963f, kAway = 1.5707963f;
  struct Case {
    const char* what;
    float x;  // along the look-at point's row; the visible range is 640 units
    float angle;
    int32_t glowBackDraw;
    float alpha;
  } cases[] = {
      {"at the look-at point, facing the camera", 1000.0f, kTowardsCamera, 0, 1.0f},
      {"facing away", 1000.0f, kAway, 0, 0.0f},
      {"facing away, but the glow shows every way", 1000.0f, kAway, 1, 1.0f},
      // 640 - 96 - 500 + 32 = 76 of the last two tiles (128 units)
      {"near the view edge", 1500.0f, kTowardsCamera, 1, 76.0f / 128.0f},
      {"beyond the view edge", 1600.0f, kTowardsCamera, 1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemObj* item = Item(c.x, 1000.0f);
    item->vsize = 32.0f;
    item->SetAngle(c.angle);
    item->glowBackDraw = c.glowBackDraw;
    EXPECT_NEAR(item->GetGlowAlpha(0.0f), c.alpha, 1e-4f);
    world.DelObj(item->objectId, false);
  }
}

TEST_F(ItemFrameServicesTest, AnObjectBetweenTheCameraAndItsLookAtPointIsInView) {
  struct Case {
    const char* what;
    float fadeOutIfInView;
    int frame;
    Vec3 boxMin, boxMax;  // world space (the scene stands untransformed)
    uint8_t before, after;
  } cases[] = {
      {"on the camera's line", 1.0f, 3, {980, 820, 0}, {1020, 860, 400}, 0, 1},
      {"beside the line", 1.0f, 3, {1200, 820, 0}, {1240, 860, 400}, 1, 0},
      {"not on a third frame: kept", 1.0f, 4, {1200, 820, 0}, {1240, 860, 400}, 1, 1},
      {"without FadeOutIfInView: kept", 0.0f, 3, {1200, 820, 0}, {1240, 860, 400}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemObj* item = Item((c.boxMin.x + c.boxMax.x) / 2.0f, (c.boxMin.y + c.boxMax.y) / 2.0f);
    item->vsize = 40.0f;
    item->model = BoxModel(c.boxMin, c.boxMax);
    item->fadeOutIfInView = c.fadeOutIfInView;
    item->inView = c.before;
    world.renderFrameCounter = c.frame;
    item->UpdateInView();
    EXPECT_EQ(item->inView, c.after);
    world.DelObj(item->objectId, false);
  }
}

TEST_F(ItemFrameServicesTest, TheVisualSizeIsTheFarthestBoxCornerOfThePlacedModel) {
  struct Case {
    const char* what;
    bool scene;
    Vec3 scale, mirror, offset;
    float size;
  } cases[] = {
      {"no scene", false, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, 32.0f},
      {"the box", true, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, std::hypot(30.0f, 20.0f)},
      {"scaled", true, {2, 2, 1}, {1, 1, 1}, {0, 0, 0}, 2.0f * std::hypot(30.0f, 20.0f)},
      {"mirrored in x", true, {1, 1, 1}, {-1, 1, 1}, {0, 0, 0}, std::hypot(30.0f, 20.0f)},
      {"moved by its model offset", true, {1, 1, 1}, {1, 1, 1}, {10, 0, 0}, std::hypot(40.0f, 20.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemObj item;
    if (c.scene) item.model = BoxModel({-10, -20, 0}, {30, 5, 50});
    item.scale = c.scale;
    item.mirror = c.mirror;
    item.modelOffset = c.offset;
    EXPECT_NEAR(item.ComputeVisualSize(), c.size, 1e-3f);
    // The root's base scale comes back unchanged.
    if (c.scene) {
      EXPECT_EQ(item.GetScene()->baseScale.x, 1.0f);
    }
  }
}

}  // namespace
