// What the view sees each frame: the visibility class of the view window's tiles, the tiles
// visible walls take their light from, and the wall draw lists: the walls around the view
// with their fog of war, back-view fade and the fade of walls that hide the camera's
// followed point (together with the walls that continue them), sorted by depth.
#include <algorithm>
#include <cmath>

#include "core/Time.h"
#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameCtrl.h"
#include "game/data/EngineSettings.h"
#include "game/data/GameConstants.h"
#include "world/view/VSD_Viewer.h"

namespace {
int NearestInt(float v) { return int(v >= 0.0f ? v + 0.5f : v - 0.5f); }

// A null pointer yields one shared set of defaults, so callers can read the settings without
// checking first.
const EngineSettings& Settings(const EngineSettings* settings) {
  static const EngineSettings defaults;
  return settings ? *settings : defaults;
}

// The point of triangle (a, b, c) nearest to p.
Vec3 ClosestPointOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  // The corners and edges are ruled out one by one before the interior case, because the
  // barycentric division at the end suits only points that project inside the triangle. With a and
  // b or a and c coinciding, an earlier test returns first, which avoids a division by zero.
  if (d1 <= 0.0f && d2 <= 0.0f) return a;
  const Vec3 bp = p - b;
  const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
  const Vec3 cp = p - c;
  const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float denominator = 1.0f / (va + vb + vc);
  return a + ab * (vb * denominator) + ac * (vc * denominator);
}

// Visits the links of entry: every linked entry whose mark is at most k and whose flag is
// clear gets mark k + 1 and the flag, and its own links are visited in the same way.
template <class Flag>
void MarkLinkedGroup(DrawListData& entry, int32_t k, Flag flag) {
  // An explicit stack replaces recursion, so long runs of walls cannot exhaust the call stack.
  // Links that do not fit into its 512 places are dropped.
  DrawListData* pending[512];
  int count = 0;
  for (int i = 0; i < entry.linkCount && i < 2; ++i)
    if (entry.links[i]) pending[count++] = entry.links[i];
  while (count > 0) {
    DrawListData* e = pending[--count];
    // Joined walls normally link to each other, so the mark and flag tests are what end the walk.
    // Entries whose mark is already above k are not entered, so marks should start level before a
    // series of walks.
    if (e->mark > k || flag(*e)) continue;
    e->mark = k + 1;
    flag(*e) = 1;
    for (int i = 0; i < e->linkCount && i < 2; ++i)
      if (e->links[i] && count < 512) pending[count++] = e->links[i];
  }
}
}  // namespace

// Every class starts at 3 and from then on only loses bits, so the order in which tiles are
// visited does not matter. A visible vertex sets the four tiles touching it to 0, while the outer
// neighbours lose only bit 2 and may stay at 1.
void VSD_Viewer::UpdateVisibility() {
  std::fill(windowClasses.begin(), windowClasses.end(), uint8_t(3));
  if (g_Gfx && g_Gfx->IsDeviceCreated() && g_GameCtrl) {
    int rect[4] = {};
    g_GameCtrl->GetViewRect(rect);
    g_Gfx->SetViewport(rect[0], rect[1], rect[2], rect[3], 0.0f, 1.0f);
  }
  const int ox = windowX0, oy = windowY0;
  // The ranges keep i - 1 and i + 1 inside the window and also keep the map column at 1 or more.
  // With ox = -3 the loop starts at i = 4, which is map column 1.
  const int iFrom = std::max(1, 1 - ox), iTo = std::min(int(windowW), W - ox) - 2;
  const int jFrom = std::max(1, 1 - oy), jTo = std::min(int(windowH), H - oy) - 2;
  // About 0.714 of the tile width, just over the 0.707 that is half the diagonal of a square tile,
  // so the sphere covers the tile's corners.
  const float radius = (5.0f / 7.0f) * tileW;
  auto tile = [&](int i, int j) -> uint8_t& { return windowClasses[size_t(i) + size_t(j) * size_t(windowW)]; };
  auto clearLightBit = [&](int i, int j) {
    if (i >= 0 && j >= 0 && i < windowW && j < windowH) tile(i, j) &= uint8_t(~2u);
  };
  for (int i = iFrom; i <= iTo; ++i) {
    for (int j = jFrom; j <= jTo; ++j) {
      if (windowClassesInitial[size_t(i) + size_t(j) * size_t(windowW)] == 3) continue;
      const float px = float(i + ox) * tileW, py = float(j + oy) * tileH;
      const bool visible = !g_Gfx || g_Gfx->IsSphereVisible(px, py, GetHeightAt(i + ox, j + oy), radius);
      if (!visible) continue;
      tile(i, j) = tile(i - 1, j) = tile(i - 1, j - 1) = tile(i, j - 1) = 0;
      clearLightBit(i + 1, j - 1);
      clearLightBit(i + 1, j);
      clearLightBit(i + 1, j + 1);
      clearLightBit(i, j + 1);
      clearLightBit(i - 1, j + 1);
    }
  }
  // Must follow the fill and the loop above: it only clears bits, and a later fill would undo its
  // work.
  MarkWallLightTiles();
}

void VSD_Viewer::MarkWallLightTiles() {
  // Divides by 512 rounding up, so the walk reaches every cell the half extent touches: a tile
  // width of 50 and a floor size of 64 give 1600, and (1600 + 511) / 512 = 4.
  const int b = (int(tileW) * Settings(engineSettings).floorSize / 2 + 511) / 512;
  const int cx = GridCellOf(viewCentre.x), cy = GridCellOf(viewCentre.y);
  const int ox = windowX0, oy = windowY0;
  ForEachWallAround(cx, cy, b, [&](VSD_WallIntern& wall) {
    if (!wall.hasMesh || wall.lightingType != 1 || wall.lightSamples.empty()) return;
    if (!IsWallInView(wall.objectId) || !(wall.seen || fogOfWar == 0)) return;
    for (const WallLightSample& sample : wall.lightSamples) {
      const int p = sample.x - ox, l = sample.y - oy;
      // k runs through the 2 by 2 block starting at the sample: (0,0), (1,0), (0,1), (1,1). Only
      // bit 2 is cleared, so bit 1 keeps what UpdateVisibility decided.
      for (int k = 0; k < 4; ++k) {
        const int i = p + (k & 1), j = l + (k >> 1);
        if (i >= 0 && j >= 0 && i < windowW && j < windowH)
          windowClasses[size_t(i) + size_t(j) * size_t(windowW)] &= uint8_t(~2u);
      }
    }
  });
}

// Tests in plan view whether the circle of radius reach around the view centre touches the wall's
// segment; height plays no part. A wall of zero length is treated as a point.
bool VSD_Viewer::IsWallInView(int id) {
  VSD_WallIntern* wall = walls.GetSlot(id);
  if (!wall) return false;
  float reach = viewRadius;
  if (wall->meshType == 3)
    if (const WallMeshSlot* slot = GetWallMeshSlot(wall->meshSlot))
      if (slot->front) reach = viewRadius - slot->front->boxMin.y;
  const Vec2 c = viewCentre, a = wall->start, b = wall->end;
  const float length = Length(b - a);
  if (length <= 0.0f) return Length(c - a) <= reach;
  const Vec2 u = (b - a) / length;
  const float l = Dot(u, c - a);
  if (Length((c - a) - u * l) > reach) return false;
  // The distance to the endless line has passed, so now the position along it counts. The product
  // is negative when the centre projects between the ends: on a wall of length 10 with l = 4 it is
  // -6 * 4 = -24. Beyond an end, that end itself must be within reach.
  return Dot(u, c - b) * l <= 0.0f || Length(c - a) <= reach || Length(c - b) <= reach;
}

// The joint records hold pointers to candidate entries, so both are emptied together. CollectWalls
// does not clear anything itself, so this must run before it in each frame.
void VSD_Viewer::ClearDrawLists() {
  wallCandidates.Clear();
  wallDrawList.Clear();
  // The extra block per axis holds vertices on the far border: with windowW = 40, vertex 40 falls
  // into block 10, the eleventh.
  const size_t blocks = size_t(windowW / 4 + 1) * size_t(windowH / 4 + 1);
  if (wallTreeBlocks.size() != blocks) wallTreeBlocks.resize(blocks);
  for (auto& block : wallTreeBlocks) block.Clear();
}

void VSD_Viewer::CollectWalls() {
  anyWallFading = 0;
  const EngineSettings& settings = Settings(engineSettings);
  const int d = (int(tileW) * settings.floorSize / 2 + 511) / 512 + 1;
  const int cx = GridCellOf(viewCentre.x), cy = GridCellOf(viewCentre.y);
  const float cosX = settings.backDrawFadeOut[0], cosY = settings.backDrawFadeOut[1];
  const Vec3 eye = cameraEye;
  ForEachWallAround(cx, cy, d, [&](VSD_WallIntern& wall) {
    // Later steps find the wall again by its id, so only the wall that its own id leads to may go
    // on.
    if (walls.GetSlot(wall.objectId) != &wall) return;
    const int id = wall.objectId;
    if (!wall.hasMesh) {
      if (showWallBoxes) AddWallToDrawList(id, 1.0f, 1.0f, 0.0f);
      return;
    }
    if (!IsWallInView(id)) return;

    float u = 1.0f;
    if (fogOfWar >= 1) {
      // In mode 2 the seen flag is rebuilt on each call, so a wall counts only while some vertex
      // along it is visible now. In the other fog modes the flag persists once set.
      if (fogOfWar == 2) wall.seen = 0;
      u = 0.1f;
      const int segments = std::max<int>(wall.segmentCount, 1);
      // Samples both ends and each segment joint and keeps the brightest vertex, so one visible
      // spot lights the whole wall. The 0.01 offset may lift the value above 1, hence the clamp
      // below.
      for (int j = 0; j <= segments; ++j) {
        const Vec2 p = wall.start + (wall.end - wall.start) * (float(j) / float(segments));
        const int vx = NearestInt(p.x / tileW), vy = NearestInt(p.y / tileH);
        if (!IsInViewWindow(vx, vy) || vx < 0 || vy < 0 || vx > W || vy > H) continue;
        const float m = GetFloorVertex(vx, vy).visibility + 0.01f;
        if (m <= u) continue;
        u = m;
        // Entering a newly seen wall into the level map belongs to the map code.
        if (!wall.seen) wall.seen = 1;
        if (m >= 1.0f) break;
      }
      if (!wall.seen) return;
      // u is still at its floor, meaning no sampled vertex is visible enough. A wall seen earlier
      // is then left out, with its drawn alpha reset.
      if (u <= 0.101f) {
        wall.drawnAlpha = 0.0f;
        return;
      }
      u = std::clamp(u, 0.0f, 1.0f);
    }

    float back = 0.0f;
    if (!wall.twoSided && wall.fadeOutIfViewedFromBack) {
      const Vec2 normal = wall.normal;
      if (wall.meshType == 3) {
        const Vec3 s{wall.start.x, wall.start.y, wall.floorZ1 + wall.heightOffset1};
        const Vec3 along{wall.end.x - wall.start.x, wall.end.y - wall.start.y,
                         (wall.floorZ2 + wall.heightOffset2) - s.z};
        const Vec3 up{0.0f, 0.0f, wall.height1};
        const Vec3 p = ClosestPointOnTriangle(eye, s, s + along, s + up);
        const float distance = Length(p - eye);
        const Vec3 v = distance > 0.0f ? (p - eye) / distance : Vec3{0.0f, 0.0f, 0.0f};
        const float w = -(normal.x * v.x + normal.y * v.y);
        if (w < cosX) {
          // Fades linearly between the two cosines. With 0.2 and -0.2, w = 0.1 gives z = 0.75: a
          // wall with a back mesh shows 0.25 of it, others have their alpha scaled by 0.75. Equal
          // limits never reach the division, since w below one is then below the other.
          const float z = w < cosY ? 0.0f : (w - cosY) / (cosX - cosY);
          if (wall.hasBackMesh) {
            back = 1.0f - z;
          } else {
            if (z == 0.0f) return;
            u *= z;
          }
        }
      } else {
        const float s1 = (wall.start.x - eye.x) * normal.x + (wall.start.y - eye.y) * normal.y;
        const float s2 = (wall.end.x - eye.x) * normal.x + (wall.end.y - eye.y) * normal.y;
        if (s1 < 0.0f && s2 < 0.0f) return;
      }
    }
    const float a = wall.fadeValue * u;
    if (a > 0.0f) AddWallToDrawList(id, a, 1.0f - back, back);
  });
  // Needs the complete candidate list, because fades spread through links that walls added later
  // may still create.
  UpdateWallFades();
}

// Decides the wall's own reasons to fade; spreading them to joined walls and changing the alphas
// over time are left to UpdateWallFades. Nothing is added for an unknown id.
void VSD_Viewer::AddWallToDrawList(int id, float alpha, float frontAlpha, float backAlpha) {
  VSD_WallIntern* wall = walls.GetSlot(id);
  if (!wall) return;
  const int slot = wallCandidates.Add();
  DrawListData* entry = wallCandidates.GetSlot(slot);
  if (!entry) return;
  entry->alpha = alpha;
  entry->frontAlpha = frontAlpha;
  entry->backAlpha = backAlpha;
  entry->wallId = id;
  entry->kind = 1;
  entry->groupKey = wall->configId + 20000;
  const double start = profilerActive ? GetTimeSinceStart() : 0.0;
  entry->obstructs = g_WallFadeOutAlgorithm == 1 ? 1 : (IsWallBetweenCameraAndTarget(*wall) ? 1 : 0);
  entry->obstructFade = 0;
  if (entry->obstructs && wall->obstructFadeOut && wall->hasMesh) {
    entry->obstructFade = WallHidesTarget(id, entry->targetInside) ? 1 : 0;
    // Done even when this wall does not hide the target, so that it can still fade along with a
    // neighbour that does.
    LinkWallJoints(*entry);
  }
  if (profilerActive) wallObstructionSeconds += GetTimeSinceStart() - start;
  // A wall partly showing its back mesh counts as fading too, even if it does not stand before the
  // target.
  if (frontAlpha < 1.0f) entry->obstructFade = 1;
  if (entry->obstructFade) anyWallFading = 1;
  entry->blended = alpha < 0.8f ? 1 : 0;
}

// Compares signed sides of the wall's endless plane, not its outline: with the plane at 10, a
// viewpoint at 0 and a target at 20 give 10 * -10, which is negative, so the plane lies between. A
// target at 5 gives 10 * 5 and does not.
bool VSD_Viewer::IsWallBetweenCameraAndTarget(VSD_WallIntern& wall) {
  const Vec3 eye = cameraEye, target = GetBaseTarget();
  const float distance = Length(target - eye);
  const Vec3 v = distance > 0.0f ? (target - eye) / distance : Vec3{0.0f, 0.0f, 0.0f};
  // The viewpoint is moved back along the line of sight, so planes up to 100 units behind the eye
  // along that line count as being in between.
  const Vec3 p = eye - v * 100.0f;
  const Vec3 n{wall.normal.x, wall.normal.y, 0.0f};
  const Vec3 c{wall.centre.x, wall.centre.y, wall.centreZ};
  Vec3 q1 = c, q2 = c;
  if (wall.meshType == 3) {
    if (const WallMeshSlot* slot = GetWallMeshSlot(wall.meshSlot); slot && slot->front) {
      const float b = 0.95f * slot->front->boxMax.y, cMin = 0.95f * slot->front->boxMin.y;
      if (Dot(n, v) > 0.0f) {
        q1 = c + n * b;
        q2 = c;
      } else {
        q1 = c + n * cMin;
        q2 = c + n * b;
      }
    }
  }
  return Dot(n, q1 - p) * Dot(n, q2 - target) < 0.0f;
}

bool VSD_Viewer::WallHidesTarget(int id, uint8_t& targetInside) {
  // Cleared before any return, so the entry never keeps a stale value when the mesh test is not
  // reached.
  targetInside = 0;
  if (debugCamera) return false;
  VSD_WallIntern* wall = walls.GetSlot(id);
  if (!wall) return false;
  if (!wall->hasMesh) return true;
  return wall->HidesTarget(*this, targetInside);
}

void VSD_Viewer::LinkWallJoints(DrawListData& entry) {
  VSD_WallIntern* wall = walls.GetSlot(entry.wallId);
  if (!wall) return;
  LinkWallAtVertex(entry, wall->tileX1, wall->tileY1);
  LinkWallAtVertex(entry, wall->tileX2, wall->tileY2);
}

// The first wall at a vertex leaves a record; a later one with the same direction code links with
// it both ways instead of adding its own. Walls of (2,3)-(3,3) and (3,3)-(4,3) thus meet at (3,3),
// while a wall turning a corner gets a separate record and does not pass the fade on.
void VSD_Viewer::LinkWallAtVertex(DrawListData& entry, int x, int y) {
  const int i = x - windowX0, j = y - windowY0;
  if (i < 0 || j < 0 || i > windowW || j > windowH) return;
  const size_t block = size_t(i / 4) + size_t(j / 4) * size_t(windowW / 4 + 1);
  if (block >= wallTreeBlocks.size()) return;
  DynaMem<WallTreeData, 4, 1>& records = wallTreeBlocks[block];
  const VSD_WallIntern* wall = walls.GetSlot(entry.wallId);
  for (int n = 0; n < records.GetCount(); ++n) {
    WallTreeData& record = *records.GetAt(n);
    if (record.x != x || record.y != y || !record.entry) continue;
    const VSD_WallIntern* other = walls.GetSlot(record.entry->wallId);
    if (!wall || !other || other->dirCode != wall->dirCode) continue;
    // Each side is limited to two links separately, so a link can end up one-way when one of the
    // entries is already full.
    if (record.entry->linkCount < 2) record.entry->links[record.entry->linkCount++] = &entry;
    if (entry.linkCount < 2) entry.links[entry.linkCount++] = record.entry;
    return;
  }
  const int slot = records.Add();
  // Stores the entry's address, so candidates must stay in place until the fades have been worked
  // out.
  if (WallTreeData* record = records.GetSlot(slot)) *record = WallTreeData{&entry, x, y};
}

void VSD_Viewer::UpdateWallFades() {
  const int count = wallCandidates.GetCount();
  for (int n = 0; n < count; ++n) {
    DrawListData& e = *wallCandidates.GetAt(n);
    // An entry already in a group was reached from an earlier seed, so its links have been
    // followed.
    if (!e.obstructFade || e.groupFade) continue;
    const int32_t k = e.mark;
    e.mark = k + 1;
    e.groupFade = 1;
    MarkLinkedGroup(e, k, [](DrawListData& d) -> uint8_t& { return d.groupFade; });
  }

  const bool inWallRule = g_WallFadeOutAlgorithm == 1;
  if (inWallRule) {
    for (int n = 0; n < count; ++n) {
      DrawListData& e = *wallCandidates.GetAt(n);
      // The fade walk has raised some marks. Levelling them matters because a walk skips entries
      // whose mark is above that of its seed.
      e.mark = 0;
      e.inWall = 0;
    }
    Vec3 v = GetBaseTarget() - cameraEye;
    const float length = Length(v);
    if (length > 0.0f) v = v / length;
    const float limit = gameConstants ? gameConstants->wallFadeOutAngleIfInWall : GameConstants().wallFadeOutAngleIfInWall;
    for (int n = 0; n < count; ++n) {
      DrawListData& e = *wallCandidates.GetAt(n);
      if (!e.targetInside || e.inWall) continue;
      const VSD_WallIntern* wall = walls.GetSlot(e.wallId);
      if (!wall) continue;
      Vec3 d{wall->direction.x, wall->direction.y, 0.0f};
      Vec3Normalize(d);
      // Removes the part of the view direction that runs along the wall, so the angle depends only
      // on how squarely the wall is viewed. For d = (1,0,0), normal (0,1,0) and v =
      // (0.6,0.48,-0.64), w is (0,0.48,-0.64) and the angle is acos(0.48 / 0.8), about 0.93
      // radians.
      const Vec3 w = v - d * Dot(v, d);
      const Vec3 normal{wall->normal.x, wall->normal.y, 0.0f};
      const float denominator = std::sqrt(Dot(w, w) * Dot(normal, normal));
      const float angle = denominator > 0.0f ? std::acos(std::clamp(Dot(w, normal) / denominator, -1.0f, 1.0f)) : 0.0f;
      if (angle < limit) {
        const int32_t k = e.mark;
        e.mark = k + 1;
        e.inWall = 1;
        MarkLinkedGroup(e, k, [](DrawListData& x) -> uint8_t& { return x.inWall; });
      }
    }
  }

  const EngineSettings& settings = Settings(engineSettings);
  const float fadeTime = settings.wallFadeOutTime > 0.0f ? settings.wallFadeOutTime : 0.5f;
  for (int n = 0; n < count; ++n) {
    DrawListData& e = *wallCandidates.GetAt(n);
    VSD_WallIntern* wall = walls.GetSlot(e.wallId);
    if (!wall || !wall->hasMesh) continue;
    // The in-wall flag overrides both the wall's own reason to fade and that of its group.
    const bool fading = !(inWallRule && e.inWall) && (e.obstructFade || (anyWallFading && e.groupFade));
    // Only a wall drawn in the previous frame fades gradually; with a fade time of 0.5 and a step
    // of 0.05 the level moves by 0.1. A wall that comes into view while it should be faded starts
    // fully faded instead of flashing up solid.
    if (wall->drawnFrame + 1 == drawFrameNumber) {
      float m = fading ? wall->fadeLevel - drawFrameStep / fadeTime : wall->fadeLevel + drawFrameStep / fadeTime;
      // The front alpha set by the back-view fade is an upper limit, so a wall fading back in
      // cannot exceed it.
      m = std::min(std::clamp(m, 0.0f, 1.0f), e.frontAlpha);
      e.frontAlpha = m;
      e.backAlpha = 1.0f - m;
    } else if (fading) {
      e.frontAlpha = 0.0f;
      e.backAlpha = 1.0f;
    }
    if ((e.frontAlpha > 0.0f && e.frontAlpha < 1.0f) || (e.backAlpha > 0.0f && e.backAlpha < 1.0f)) e.blended = 1;
  }

  const RVM_Matrix view = g_Gfx ? g_Gfx->GetViewMatrix() : RVM_Matrix::Identity();
  for (int n = 0; n < count; ++n) {
    DrawListData& e = *wallCandidates.GetAt(n);
    const VSD_WallIntern* wall = walls.GetSlot(e.wallId);
    if (wall && wall->hasMesh) {
      const float base1 = wall->floorZ1 + wall->heightOffset1, base2 = wall->floorZ2 + wall->heightOffset2;
      const Vec3 corners[4] = {{wall->start.x, wall->start.y, base1},
                               {wall->end.x, wall->end.y, base2},
                               {wall->start.x, wall->start.y, base1 + wall->height1},
                               {wall->end.x, wall->end.y, base2 + wall->height2}};
      float lowest = 0.0f, highest = 0.0f;
      for (int k = 0; k < 4; ++k) {
        const Vec3& c = corners[k];
        // Depth along the view axis, with corners behind the camera clamped to 0.
        const float depth =
            std::max(0.0f, c.x * view.At(0, 2) + c.y * view.At(1, 2) + c.z * view.At(2, 2) + view.At(3, 2));
        lowest = k == 0 ? depth : std::min(lowest, depth);
        highest = k == 0 ? depth : std::max(highest, depth);
      }
      // Blended walls are keyed by their nearest corner and opaque ones by their farthest. The rim
      // test below can still set the blend flag, but the farthest depth is then kept.
      e.depthKey = e.blended ? lowest : highest;
      if (!e.blended) {
        const float rim = viewRadius - 1.5f * tileW;
        // Walls near the edge of the view become blended: with a view radius of 1000 and tiles of
        // 50 the rim is 925, so an end more than 825 from the centre is enough.
        if (rim - Length(wall->start - viewCentre) < 2.0f * tileW || rim - Length(wall->end - viewCentre) < 2.0f * tileW)
          e.blended = 1;
      }
    } else {
      e.blended = 0;
    }
    const int slot = wallDrawList.Add(e);
    (void)slot;
  }
}
