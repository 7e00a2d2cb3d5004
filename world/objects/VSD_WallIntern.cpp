// The derived geometry of a wall and the copy of its values into the level view's wall list.
#include "world/objects/VSD_WallIntern.h"

#include "world/control/WorldCtrl.h"
#include "world/objects/CopyFields.h"
#include "world/view/VSD_Viewer.h"

namespace {
// The grid vertex of a coordinate: (int(v) + size / 2) / size in integer arithmetic.
int16_t GridVertexOf(float v, int size) {
  // A tile size of zero or less would divide by zero below, so the vertex falls back to 0.
  if (size <= 0) return 0;
  // Coordinates are 16-bit world units; anything beyond is held at the int16 range first.
  const float held = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
  // Adding half a size before the division rounds to the nearest vertex: with size 32, 47 gives 63
  // / 32 = 1 and 48 gives 64 / 32 = 2. Integer division cuts toward zero, so below zero -47 gives
  // 0 and -48 gives -1.
  return int16_t((int(held) + size / 2) / size);
}
}  // namespace

void VSD_WallIntern::UpdateGeometry(VSD_Viewer& view) {
  // Comes first because the position set next is the centre that this derives from the end points.
  DeriveSegment();
  SetPos(centre.x, centre.y);
  const int sizeX = view.tileSizeX, sizeY = view.tileSizeY;
  tileX1 = GridVertexOf(start.x, sizeX);
  tileY1 = GridVertexOf(start.y, sizeY);
  tileX2 = GridVertexOf(end.x, sizeX);
  tileY2 = GridVertexOf(end.y, sizeY);
  // Reads the position back after the setter, so that centre and position agree whatever the
  // setter stored.
  centre = Vec2{x, y};
  TakeFloorHeights(view);
  // Types 1 and 3 switch the mesh on, 2 and 4 off; another type, such as the initial -1, leaves
  // the flag as it was.
  if (meshType == 1 || meshType == 3) hasMesh = 1;
  if (meshType == 2 || meshType == 4) hasMesh = 0;
}

void VSD_WallIntern::TakeFloorHeights(VSD_Viewer& view) {
  const Vec2 p = GetPos();
  groundZ = view.GetFloorHeight(p.x, p.y);
  floorZ1 = view.GetFloorHeight(start.x, start.y);
  floorZ2 = door ? floorZ1 : view.GetFloorHeight(end.x, end.y);
  baseHeight[0] = floorZ1 + heightOffset1;
  baseHeight[1] = floorZ2 + heightOffset2;
  // Base heights of 0 and 40 give a centre height of 20 + 150 = 170. The 150 is fixed and does not
  // follow height1 or height2.
  centreZ = (baseHeight[0] + baseHeight[1]) * 0.5f + 150.0f;
  changed = 0;
}

void VSD_WallIntern::UpdateFloorHeights() {
  // Without a world the changed flag stays set, so GetGroundZ returns the last known height and
  // tries again at its next call.
  if (world) TakeFloorHeights(*world);
}

float VSD_WallIntern::GetGroundZ() {
  if (changed) UpdateFloorHeights();
  return groundZ;
}

void VSD_WallIntern::UpdateWorldMatrix() {
  // Starts as a copy because the lines below fill three rows; the fourth is carried over from the
  // present orientation.
  RVM_Matrix m = orientation;
  m.m11 = direction.x, m.m12 = direction.y, m.m13 = 0.0f, m.m14 = 0.0f;
  m.m21 = 0.0f, m.m22 = 0.0f, m.m23 = 1.0f, m.m24 = 0.0f;
  m.m31 = -direction.y, m.m32 = direction.x, m.m33 = 0.0f, m.m34 = 0.0f;
  // The rows are orthonormal, so only a fourth row without a w part leaves it singular;
  // the matrix then keeps what it was.
  orientation.InvertTo(m);
}

void VSD_WallIntern::CopyWall(const VSD_WallIntern& o) {
  using Self = VSD_WallIntern;
  if (&o == this) return;
  CopyElementBase(o);
  // A field missing from these lists keeps the target's old value, so a new wall value has to be
  // added here too.
  CopyFields(*this, o, &Self::start, &Self::end, &Self::centre, &Self::direction, &Self::normal, &Self::halfLength,
             &Self::halfLengthSq, &Self::centreZ, &Self::configId, &Self::uStart, &Self::uEnd, &Self::scaleU,
             &Self::tileX1, &Self::tileY1, &Self::tileX2, &Self::tileY2, &Self::dirCode, &Self::gridAligned,
             &Self::linkedWall, &Self::hasMesh, &Self::meshType, &Self::meshSlot, &Self::hasBackMesh,
             &Self::segmentCount, &Self::lightSamples, &Self::lightCorners, &Self::solid, &Self::semiperm,
             &Self::bridge, &Self::canReachThrough, &Self::canSeeThrough, &Self::blocksActForce, &Self::twoSided,
             &Self::mirrorX, &Self::lightSemiPermeable, &Self::obstructFadeOut, &Self::fadeOutIfViewedFromBack,
             &Self::visibilityObstruct, &Self::alphaThreshold, &Self::lightingType, &Self::lightingVSize3DFactor,
             &Self::lightFalloffApprox);
  // Built-in arrays cannot be assigned as a whole, so their elements are copied one by one.
  for (int i = 0; i < 3; ++i) boundBoxAdd[i] = o.boundBoxAdd[i];
  opacity = o.opacity;
  baseHeight[0] = o.baseHeight[0];
  baseHeight[1] = o.baseHeight[1];
  CopyFields(*this, o, &Self::floorZ1, &Self::floorZ2, &Self::heightOffset1, &Self::heightOffset2, &Self::height1,
             &Self::height2, &Self::forwardCollisionsToParent, &Self::onLeave, &Self::onUse, &Self::onFailedUse,
             &Self::sndUse, &Self::objID, &Self::door, &Self::useSide, &Self::useSize, &Self::useState, &Self::needKey,
             &Self::effByID);
  for (int i = 0; i < 4; ++i) effByParty[i] = o.effByParty[i];
  CopyFields(*this, o, &Self::illumination, &Self::orientation, &Self::linkedWallHandle);
}
