// What lies under the mouse: a point on a plane at the hero's height (aiming), a point on the
// floor (movement orders) and the world element that a ray from the camera hits first unless
// the floor hides it (clicks and highlights).
#include <algorithm>
#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/RVM_Gui.h"
#include "game/control/GameCtrl.h"

// Turns the cursor into a ray from the camera and intersects it with a plane, the floor or the
// elements around the view centre. Without a graphics device or GUI the ray is a zero vector, so
// the picks can receive a direction of length zero. The element search walks grid cells, places
// each candidate in its scene, tries the coarse clip object and then the meshes, and keeps the
// smallest parameter. PickAlongRay then weighs that hit against the floor's, both as distances.
Vec3 GameCtrl::GetCameraPosition() { return g_Gfx ? g_Gfx->GetCameraPosition() : Vec3{}; }

Vec3 GameCtrl::GetMouseRay() {
  if (!g_Gfx || !g_Gui) return {};
  const RVM_Point mouse = g_Gui->GetMousePos();
  return g_Gfx->ScreenToRay(float(mouse.x), float(mouse.y));
}

bool GameCtrl::GetMouseTerrainPos(Vec2& out, float heightOffset) {
  CreatureObj* hero = GetMainCharacter();
  if (!hero || IsModalGuiOpen(0) != 0 || gameMode != 0) return false;
  // The hero's height in the world: the ground under it and its height above that.
  const float h = hero->GetGroundZ() + hero->GetZ() + heightOffset;
  Vec3 ray = GetMouseRay();
  const float length = Length(ray);
  // The negated test refuses a NaN length as well as the zero ray.
  if (!(length > 0.0f)) return false;
  ray = ray / length;
  // A nearly level ray would make the divisions below throw the point far away.
  if (std::fabs(ray.z) < 0.01f) return false;
  const Vec3 camera = GetCameraPosition();
  const float m = camera.z - h;
  // With the camera at (0, 0, 10), h = 2 and ray (0.6, 0, -0.8), m is 8 and x becomes 0 - 8 *
  // -0.75 = 6.
  out = {camera.x - m * (ray.x / ray.z), camera.y - m * (ray.y / ray.z)};
  return true;
}

bool GameCtrl::GetMouseWorldPos(Vec3& out, float heightOffset) {
  if (!GetMainCharacter() || IsModalGuiOpen(0) != 0 || gameMode != 0) return false;
  return world.PickFloor(GetCameraPosition(), GetMouseRay(), heightOffset, out);
}

WorldElem* GameCtrl::PickAtMouse(ElementCriteriaValidator* filter, float f) {
  return PickAlongRay(GetCameraPosition(), GetMouseRay(), filter, f, nullptr, nullptr, true);
}

WorldElem* GameCtrl::PickAlongRay(const Vec3& origin, const Vec3& direction, ElementCriteriaValidator* filter,
                                  float f, uint8_t* floorFirst, float* distance, bool flag) {
  float d = 0.0f;
  WorldElem* element = PickElementAlongRay(origin, direction, f, &d, filter);
  if (floorFirst) *floorFirst = 0;
  Vec3 from = origin;
  // Raising the start makes a sloping downward ray meet a flat floor later, so the floor hides
  // less.
  if (flag && (direction.x != 0.0f || direction.y != 0.0f)) from.z += f;
  Vec3 hit;
  if (world.PickFloor(from, direction, 0.0f, hit)) {
    // If tileW is 40 and the floor is hit at 100, an element at 103 still wins but one at 105 is
    // hidden.
    const float t = Length(hit - from);
    // The tolerance is a tenth of a floor tile.
    if (!element || d > t + 0.1f * world.tileW) {
      if (floorFirst) *floorFirst = 1;
      if (distance) *distance = t;
      return nullptr;
    }
  }
  if (element && distance) *distance = d;
  return element;
}

GameCtrl::PickSegment GameCtrl::MakePickSegment(const Vec3& origin, const Vec3& direction) const {
  PickSegment segment;
  segment.origin = origin;
  const float length = Length(direction);
  segment.direction = length > 0.0f ? direction / length : direction;
  segment.length = 2.0f * world.GetViewRadius();
  segment.end = origin + segment.direction * segment.length;
  return segment;
}

void GameCtrl::ForEachPickCandidate(ElementCriteriaValidator* filter,
                                    const std::function<void(WorldElem&, SceneObject&, RVM_3dScene&)>& visit) {
  const float radius = world.GetViewRadius();
  const Vec2 centre = world.GetViewCentre();
  const float cellSize = float(VSD_Viewer::kGridCellSize);
  // The margin of two cells leaves room for elements positioned outside the radius whose size
  // reaches into it. A radius of 25 with cells of 10 gives int(4.5) = 4.
  const int reach = int(radius / cellSize + 2.0f);
  const int cx = int(centre.x / cellSize), cy = int(centre.y / cellSize);
  const int x0 = std::max(0, cx - reach), x1 = std::min(world.cellsAcross - 1, cx + reach);
  const int y0 = std::max(0, cy - reach), y1 = std::min(world.cellsDown - 1, cy + reach);
  for (int i = x0; i <= x1; ++i)
    for (int j = y0; j <= y1; ++j) {
      VSD_GridCell* cell = world.GetGridCell(i, j);
      if (!cell) continue;
      for (int k = 0; k < cell->elements.GetCount(); ++k) {
        auto* element = dynamic_cast<WorldElem*>(cell->elements.GetAt(k));
        if (!element || (filter && !filter->IsValid(element))) continue;
        const Vec2 p = element->GetPos();
        // Zero inside the view circle. At distance 57 with radius 50 it is 7, which drops an
        // element of size 5 and keeps one of size 8.
        const float beyond = std::max(0.0f, std::hypot(p.x - centre.x, p.y - centre.y) - radius);
        if (beyond > element->GetVSize()) continue;
        auto* object = dynamic_cast<SceneObject*>(element);
        if (!object || !object->GetScene()) continue;
        // The scene is shared by all elements of the type: it holds this element's placement
        // only while the element is tested.
        object->SetTransformation(object->GetGroundZ(), false);
        // The destructor undoes the placement before the next element is placed, even if the
        // visitor throws.
        struct CleanUp {
          SceneObject& object;
          ~CleanUp() { object.SetTransformationCleanUp(); }
        } cleanUp{*object};
        visit(*element, *object, *object->GetScene());
      }
    }
}

float GameCtrl::PickSceneMeshes(WorldElem& element, RVM_3dScene& scene, const PickSegment& segment,
                                const char* prefix, bool* found) {
  // The shared scene needs this creature's own pose before its meshes are tested.
  if (element.GetType() == kElemCreature)
    if (auto* creature = dynamic_cast<CreatureObj*>(&element)) creature->ApplyPoseToScene();
  // The meshes answer the distance along the unit direction; the segment's parameter is that
  // over its length.
  const float distance = scene.IntersectRay(segment.origin, segment.direction, prefix, found);
  if (distance < 0.0f || !(segment.length > 0.0f)) return -1.0f;
  return distance / segment.length;
}

WorldElem* GameCtrl::PickElementAlongRay(const Vec3& origin, const Vec3& direction, float f, float* distance,
                                         ElementCriteriaValidator* filter) {
  if (!std::isfinite(Length(direction))) return nullptr;
  const PickSegment segment = MakePickSegment(origin, direction);
  WorldElem* best = nullptr;
  float bestParameter = 8999999488.0f;
  ForEachPickCandidate(filter, [&](WorldElem& element, SceneObject&, RVM_3dScene& scene) {
    const float coarse = scene.RVM_3dClipObject::IntersectRay(segment.origin, segment.end, f, nullptr);
    // Skips the costlier mesh test when the coarse hit cannot be used or is no nearer than the
    // best so far; NaN fails too.
    if (!(coarse > 0.0f) || !(coarse < bestParameter)) return;
    const float fine = PickSceneMeshes(element, scene, segment, nullptr, nullptr);
    // An element whose meshes are missed still counts, at its coarse parameter.
    const float parameter = fine >= 0.0f ? fine : coarse;
    if (parameter < bestParameter) {
      bestParameter = parameter;
      best = &element;
    }
  });
  // The parameter is a fraction of the segment: 0.25 of a length of 200 gives 50. Without a hit
  // the caller's value stays untouched.
  if (best && distance) *distance = bestParameter * segment.length;
  return best;
}
