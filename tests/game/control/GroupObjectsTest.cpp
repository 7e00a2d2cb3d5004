// Combining static objects: items of one combine key near each other become one element drawn
// from one merged scene, and the merged items keep existing without a scene of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "core/File.h"
#include "core/Log.h"
#include "engine/scene/RVM_3dScene.h"
#include "game/control/GameCtrl.h"
#include "world/objects/ItemObj.h"
#include "world/objects/ObjectModel.h"

namespace {

// A model whose scene holds one triangle (corners at 0, x 1 and y 1) of one material.
std::shared_ptr<ObjectModel> TriangleModel() {
  auto model = std::make_shared<ObjectModel>();
  model->scene = std::make_unique<RVM_3dScene>();
  RVM_3dScene& scene = *model->scene;
  RVM_Mesh* mesh = scene.meshes.GetSlot(scene.meshes.Add());
  mesh->SetObjectName("Lamp");
  mesh->CreateDeviceMesh(nullptr, 1, 3, 1, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, false, 0, true, false);
  mesh->LockBuffers(0);
  *mesh->Position(1) = {1, 0, 0};
  *mesh->Position(2) = {0, 1, 0};
  for (int n = 0; n < 3; ++n) *mesh->Normal(n) = {0, 0, 1};
  mesh->Face(0)[1] = 1;
  mesh->Face(0)[2] = 2;
  mesh->UnlockBuffers();
  mesh->CalcBounds();
  mesh->Animate(0, 1, 1);
  scene.CalcBounds();
  return model;
}

class GroupCtrl : public GameCtrl {
 public:
  using GameCtrl::combinedSceneData;
  bool server = false;
  bool IsDedicatedServer() override { return server; }
};

class GroupObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    world().ResetElementGrid(8, 8);
    world().viewRadius = 600.0f;
  }
  WorldCtrl& world() { return ctrl.GetWorld(); }
  // A static item of that key and name at (x, y), drawn from its own triangle model.
  ItemObj* AddLamp(const char* name, int32_t key, float x, float y) {
    auto* item = static_cast<ItemObj*>(world().NewElementFromSavegameFile(kElemItem));
    item->cfgID = name;
    item->combineGroup = key;
    item->model = model;
    item->SetPos(x, y);
    return item;
  }
  ItemObj* FindByName(const char* name) {
    for (int i = 0; i < world().GetElementCount(); ++i)
      if (WorldElem* e = world().GetElementByOrder(i); e && e->cfgID == name) return dynamic_cast<ItemObj*>(e);
    return nullptr;
  }

  GroupCtrl ctrl;
  std::shared_ptr<ObjectModel> model = TriangleModel();
};

TEST_F(GroupObjectsTest, LampsOfOneKeyNearEachOtherBecomeOneElementDrawnFromOneMesh) {
  ItemObj* first = AddLamp("lampA", 3, 100.0f, 100.0f);
  ItemObj* second = AddLamp("lampB", 3, 300.0f, 100.0f);
  ItemObj* lone = AddLamp("lampC", 5, 200.0f, 200.0f);     // the only one of its key
  ItemObj* plain = AddLamp("crate", 0, 150.0f, 100.0f);    // never combined
  ItemObj* far = AddLamp("lampFar", 3, 3900.0f, 3900.0f);  // beyond the view radius
  const int before = world().GetElementCount();

  ctrl.CreateGroupObjects();
  ASSERT_EQ(ctrl.GetCombinedSceneCount(), 1);
  EXPECT_EQ(ctrl.combinedSceneData.GetAt(0)->combineKey, 3);
  EXPECT_EQ(world().GetElementCount(), before + 1);
  ItemObj* combined = FindByName("__combined__lampA");
  ASSERT_NE(combined, nullptr);
  EXPECT_EQ(combined->merged, 1);
  EXPECT_EQ(combined->solid, 0) << "the merged lamps keep their own collision";
  EXPECT_EQ(combined->netSync, 0) << "each program builds its own";
  EXPECT_FLOAT_EQ(combined->x, 200.0f);
  EXPECT_FLOAT_EQ(combined->y, 100.0f);
  EXPECT_FALSE(combined->ShouldSave(true, true)) << "it is built again after every load";

  // The merged lamps exist without a scene; the others keep theirs.
  EXPECT_EQ(first->GetScene(), nullptr);
  EXPECT_EQ(second->GetScene(), nullptr);
  EXPECT_TRUE(first->ShouldSave(true, true));
  EXPECT_EQ(lone->GetScene(), model->scene.get());
  EXPECT_EQ(plain->GetScene(), model->scene.get());
  EXPECT_EQ(far->GetScene(), model->scene.get());

  // One mesh draws both triangles, each relative to the combined element's centre.
  RVM_3dScene* scene = combined->GetScene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene, ctrl.combinedSceneData.GetAt(0)->model->scene.get());
  ASSERT_EQ(scene->GetMeshCount(), 1);
  RVM_Mesh* mesh = scene->GetMeshAt(0);
  EXPECT_EQ(mesh->vertexCount, 6);
  EXPECT_EQ(mesh->faceCount, 2);
  mesh->LockBuffers(D3DLOCK_READONLY);
  float lowest = 1e9f, highest = -1e9f;
  for (int v = 0; v < mesh->vertexCount; ++v) {
    lowest = std::min(lowest, mesh->Position(v)->x);
    highest = std::max(highest, mesh->Position(v)->x);
  }
  mesh->UnlockBuffers();
  EXPECT_NEAR(highest - lowest, 201.0f, 1e-3f) << "the two lamps stand 200 units apart";
  EXPECT_NEAR(std::fabs(lowest + highest), 1.0f, 1e-3f) << "about the centre";

  // Combining again starts afresh: the merged lamps have no scene to give.
  ctrl.CreateGroupObjects();
  EXPECT_EQ(ctrl.GetCombinedSceneCount(), 0);
}

TEST_F(GroupObjectsTest, TheDedicatedServerCombinesNothing) {
  ctrl.server = true;
  ItemObj* first = AddLamp("lampA", 3, 100.0f, 100.0f);
  AddLamp("lampB", 3, 300.0f, 100.0f);
  const int before = world().GetElementCount();
  ctrl.CreateGroupObjects();
  EXPECT_EQ(ctrl.GetCombinedSceneCount(), 0);
  EXPECT_EQ(world().GetElementCount(), before);
  EXPECT_EQ(first->GetScene(), model->scene.get());
}

}  // namespace
