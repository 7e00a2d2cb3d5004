// Combining static objects: items of one combine key standing near each other become one
// element drawn from one merged scene, so that a group of lamps or fence posts costs one draw.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/scene/RVM_3dScene.h"
#include "game/control/GameCtrl.h"
#include "world/control/ElementCriteriaValidator.h"
#include "world/objects/ItemObj.h"
#include "world/objects/ObjectModel.h"

namespace {

// The items that join a group: items of the key that still have a scene of their own.
class MyElementCriteria : public ElementCriteriaValidatorBase {
 public:
  explicit MyElementCriteria(int32_t key) : key(key) {}
  bool IsValid(WorldElem* element) override {
    if (!element || element->elementType != kElemItem) return false;
    auto* item = dynamic_cast<ItemObj*>(element);
    return item && item->combineGroup == key && item->GetScene();
  }

 private:
  int32_t key;
};

}  // namespace

void GameCtrl::CreateGroupObjects() {
  ClearCombinedSceneData();
  // Merging is a matter of drawing: the dedicated server draws nothing and must not make
  // elements that its clients do not have.
  if (IsDedicatedServer()) return;
  std::vector<ItemObj*> keyed;
  for (int i = 0; i < world.GetElementCount(); ++i) {
    WorldElem* element = world.GetElementByOrder(i);
    if (!element || element->elementType != kElemItem) continue;
    auto* item = dynamic_cast<ItemObj*>(element);
    if (item && item->combineGroup != 0) keyed.push_back(item);
  }
  std::vector<WorldElem*> group;
  for (ItemObj* item : keyed) {
    // A merged item has lost its scene and belongs to its group already.
    if (!item->GetScene()) continue;
    MyElementCriteria criteria(item->combineGroup);
    world.CollectValidElementsInRadius(group, world.GetViewRadius(), &criteria, item->x, item->y);
    if (group.size() < 2) continue;
    CombinedSceneData& data = *combinedSceneData.GetSlot(combinedSceneData.Add());
    data.combineKey = item->combineGroup;

    Vec2 centre{0.0f, 0.0f};
    for (WorldElem* member : group) {
      centre.x += member->x;
      centre.y += member->y;
    }
    centre.x /= float(group.size());
    centre.y /= float(group.size());
    float radius = 0.0f;
    for (WorldElem* member : group)
      radius = std::max(radius, std::hypot(member->x - centre.x, member->y - centre.y) + member->GetRadius());

    auto* combined = dynamic_cast<ItemObj*>(world.NewObjectFromSavegameFile(kElemItem, kElemItem - 2));
    combined->merged = 1;
    // Each program builds its own: the element is never synchronised.
    combined->netSync = 0;
    // The merged items keep their own collision: the combined one blocks nothing.
    combined->solid = 0;
    combined->solidForProjectiles = 0;
    combined->vsize = radius;
    combined->SetPos(centre.x, centre.y);
    data.model = std::make_shared<ObjectModel>();
    data.model->scene = std::make_unique<RVM_3dScene>();
    combined->model = data.model;
    RVM_3dScene& merged = *data.model->scene;
    combined->SetTransformation(combined->GetGroundZ(), false);
    RVM_Matrix inverse;
    inverse.InvertTo(merged.worldMatrix);
    combined->SetTransformationCleanUp();

    for (size_t n = 0; n < group.size(); ++n) {
      auto* member = static_cast<ItemObj*>(group[n]);
      RVM_3dScene* scene = member->GetScene();
      member->SetTransformation(member->GetGroundZ(), false);
      // The member's geometry becomes relative to the combined element.
      scene->worldMatrix = scene->worldMatrix * inverse;
      scene->changed = 1;
      RVM_3dScene::Insert3dScene(merged, *scene);
      member->SetTransformationCleanUp();
      if (n == 0) combined->cfgID = String("__combined__") + member->cfgID.CStr();
      member->model.reset();
    }
    RVM_3dScene::CombineMeshes(merged);
    merged.CalcBounds();
  }
}
