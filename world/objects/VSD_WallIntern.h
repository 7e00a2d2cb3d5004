#pragma once
// A wall of the level as an element of the world: its segment (end points, centre, direction,
// normal, half length), its grid vertices and direction code, its blocking rules (solid,
// one-sided, reach- and see-through, active force), its heights, the contact filter, its
// scripts and the values its configuration entry gives. The level view's wall creation and
// the wall element's own behaviour fill it in; the world's line tests and moves read it.

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/SmartPtr.h"
#include "core/String.h"
#include "core/Vector.h"
#include "engine/gfx/RVM_Matrix.h"
#include "world/objects/LightIlluminationListData.h"
#include "world/objects/WorldElemBase.h"

class VSD_Viewer;

// A floor vertex whose light a wall takes.
struct WallLightSample {
  int32_t x = 0, y = 0;
};

class VSD_WallIntern : public WorldElemBase {
 public:
  VSD_WallIntern() {
    SetClassName("VSD_WallIntern");
    elementType = kElemBase;
  }

  // Sets the end points and derives centre, direction, normal and half length.
  void SetSegment(Vec2 a, Vec2 b) {
    start = a;
    end = b;
    DeriveSegment();
    x = centre.x;
    y = centre.y;
  }
  // Recomputes the derived geometry from the end points: the position (through the position
  // setter), segment values, the grid vertices of the ends, the floor heights under the ends
  // (a door takes the start's for both) and the mesh flag of the mesh type.
  void UpdateGeometry(VSD_Viewer& view);
  // Moves the wall to its end points: the geometry, then the orientation matrix.
  using WorldElemBase::SetPos;
  void SetPos(VSD_Viewer& view) {
    UpdateGeometry(view);
    UpdateWorldMatrix();
  }
  // The orientation matrix from the direction: maps world offsets to the wall's axes (along
  // the wall, up, across to the left of the direction).
  void UpdateWorldMatrix();
  // Takes the ground height at the position and the floor heights under the ends from the
  // wall's world (nothing without one) and clears the changed flag.
  void UpdateFloorHeights();
  // The ground height at the wall's position, refreshed first while the wall has changed.
  float GetGroundZ() override;
  // The wall's record after the element base's (its parent is written as none).
  void Save(File& file, bool forNetwork) override;
  void Load(File& file, bool forNetwork) override;

  // Copies every wall value of other (not its links into the world: owner, id, grid cell,
  // parent and children).
  void CopyWall(const VSD_WallIntern& other);

  // A wall's own position only (it is not moved by a parent).
  Vec2 GetPos() const override { return {x, y}; }
  float GetLength() const { return halfLength * 2.0f; }
  float GetEffectiveOpacity() const { return opacity * fadeValue; }
  // The top at the parameter u (0 start, 1 end) along the wall.
  float GetTopAt(float u) const { return (baseHeight[0] + height1) * (1.0f - u) + (baseHeight[1] + height2) * u; }

  // --- segment ---
  Vec2 start, end, centre, direction, normal;
  float halfLength = 0.0f, halfLengthSq = 0.0f;
  float centreZ = 150.0f;
  int16_t configId = 0;
  float uStart = 0.0f, uEnd = 1.0f;
  float scaleU = 1.0f;
  // Grid vertex of each end, the direction code 0..8 of a grid-aligned wall.
  int16_t tileX1 = 0, tileY1 = 0, tileX2 = 0, tileY2 = 0;
  int16_t dirCode = 4;
  uint8_t gridAligned = 0;
  SmartPtr<VSD_WallIntern> linkedWall;  // the other half of a split wall
  int32_t linkedWallHandle = -1;        // its handle as the last Load read it
  IlluminatedObject illumination;
  RVM_Matrix orientation = RVM_Matrix::Identity();
  // The light values the level view's lighting found per light, one list per end (a copy
  // starts empty: its lights are gathered anew).
  LightIlluminationListData::List endLights[2];

  // --- mesh ---
  uint8_t hasMesh = 0;
  int16_t meshType = -1;
  int16_t meshSlot = -1;
  uint8_t hasBackMesh = 0;
  int16_t segmentCount = 0;
  std::vector<WallLightSample> lightSamples;
  std::vector<uint8_t> lightCorners;

  // --- blocking and drawing ---
  uint8_t solid = 1;
  int32_t semiperm = 0;
  int32_t bridge = 0;
  uint8_t canReachThrough = 0;
  uint8_t canSeeThrough = 0;
  uint8_t blocksActForce = 0;
  uint8_t twoSided = 0;
  uint8_t mirrorX = 0;
  uint8_t lightSemiPermeable = 0;
  uint8_t obstructFadeOut = 0;
  uint8_t fadeOutIfViewedFromBack = 1;
  uint8_t visibilityObstruct = 1;
  uint8_t alphaThreshold = 1;
  int16_t lightingType = 1;
  float lightingVSize3DFactor = 1.0f;
  uint8_t lightFalloffApprox = 1;
  float boundBoxAdd[3] = {0.0f, 0.0f, 0.0f};
  float opacity = 1.0f;

  // --- heights ---
  // The floor under each end plus its height offset (kept by UpdateGeometry).
  float baseHeight[2] = {0.0f, 0.0f};
  float floorZ1 = 0.0f, floorZ2 = 0.0f;
  float heightOffset1 = 0.0f, heightOffset2 = 0.0f;
  float height1 = 200.0f, height2 = 200.0f;

  // --- use ---
  // Collisions are handed to the parent element.
  uint8_t forwardCollisionsToParent = 0;
  String onLeave, onUse, onFailedUse, sndUse;
  String objID;  // the configuration entry's world-object name
  int32_t door = 0;
  int32_t useSide = 0;
  float useSize = 0.0f;
  int16_t useState = 0;
  int16_t needKey = -1;
  String effByID;
  int32_t effByParty[4] = {-999, -999, -999, -999};

  // --- level view: visibility and drawing ---
  // Whether the segment from the camera to its followed point meets the wall (a file mesh:
  // its model box); targetInside is set when that point lies inside the box.
  bool HidesTarget(VSD_Viewer& view, uint8_t& targetInside);
  // A world vector in the wall's frame: along the wall, up, along its normal.
  Vec3 ToWallFrame(const Vec3& v) const {
    return {v.x * direction.x + v.y * direction.y, v.z, v.x * normal.x + v.y * normal.y};
  }
  uint8_t seen = 0;          // fog of war: some sample of it was seen
  uint8_t drawnOnMap = 0;    // entered into the level map
  // Kept by the world's render pass from frame to frame: the alpha it was drawn with, its
  // fade level and the frame it was drawn in.
  float drawnAlpha = 0.0f;
  float fadeLevel = 1.0f;
  int32_t drawnFrame = -10;
  // --- the wall as an element: contacts, targeting, use, distance ---
  // The floor level the wall acts on: odd only elements on floor objects, even non-zero only
  // elements on the ground, 0 all.
  int16_t level = 0;
  // The wall is targeted through the element that carries it.
  uint8_t targetThroughParent = 0;
  // The wall filter: level, EffBy names, parties, then the element base's rule.
  bool AcceptsContactWith(WorldElemBase* other, int entering) override;
  bool IsTargetable() override;
  // Runs the use script (after the key test), and a door passes the use on to its carrier.
  bool Use(int value, int userId, int keyCheck) override;
  Vec3 GetCenter() const override;
  float GetVSize() const override { return halfLength; }
  float GetRadius() const override;
  float DistanceToPoint(const Vec3& point) override;
  // The distance of a point at planar distance d from the wall's slab between its floor and
  // its top edge, the first 32 units of d not counted.
  float GetDistance3D(const Vec3& point, float planarDistance) const;
  float GetWallOpacity() const { return GetEffectiveOpacity(); }
  // 1 when the point lies on the negative side of the normal through the start point, else -1.
  int GetSide(float px, float py) const;
  // Whether the wall holds back a mover coming from the side (GetSide): not from the side a
  // one-sided wall lets through (semiperm times side negative), else whether it is solid.
  bool CanPassFromSide(int side) const { return semiperm * side < 0 ? false : solid != 0; }
  bool HasTargetParent() const { return parent.Get() && targetThroughParent; }

 private:
  // The ground height at the position, the floor heights under the ends (a door takes the
  // start's for both), the base heights and the centre height; clears the changed flag.
  void TakeFloorHeights(VSD_Viewer& view);
  void DeriveSegment() {
    centre = (start + end) * 0.5f;
    const Vec2 d = end - start;
    halfLengthSq = (d.x * d.x + d.y * d.y) * 0.25f;
    halfLength = std::sqrt(halfLengthSq);
    direction = halfLength > 0.0f ? d / (2.0f * halfLength) : Vec2{1.0f, 0.0f};
    normal = {direction.y, -direction.x};
  }
};
