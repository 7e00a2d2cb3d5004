// The fog of war: which floor the player has discovered and which elements are seen. The
// level's FogOfWar mode chooses the scheme: 0 none; 1 and 2 the revealing elements (the hero)
// uncover the floor as far as their sight reaches past the walls (mode 2 recomputes the area,
// so it follows them); 3 the level's visibility objects, each standing for an area of floor
// that fades in for good once the hero sees one of its sight points.
#include <algorithm>
#include <cmath>

#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/EventObj.h"
#include "world/objects/SceneObject.h"

namespace {

// Visibility flags of a visibility object, kept in its remaining-activations field.
constexpr int32_t kDiscovered = 1;
// Joined to kDiscovered when a discovered object drops out of sight; a new sighting assigns
// kDiscovered alone and so clears it. The floor targets test kDiscovered only, so losing sight
// does not cover the floor again.
constexpr int32_t kOutOfSight = 2;
// The state of an element that was not marked visible since the last pass.
constexpr uint8_t kNotConfirmed = 255;
// The soft edge of a visibility area and the margin of the element tests.
constexpr float kSoftEdge = 64.0f;

float Distance(Vec2 a, Vec2 b) { return Length(a - b); }

// A null element gives false, and a true result is what lets UpdateVisibility static_cast the
// element to EventObj.
bool IsVisibilityObject(const WorldElem* e) {
  const auto* event = dynamic_cast<const EventObj*>(e);
  return event && event->eventKind == EventObj::kVisibilityObject;
}

}  // namespace

// Treats the view as a wedge with its apex at the from point, widening to halfWidth on either side
// at the to point. Each obstructing wall is projected from the apex onto the far end, and the
// result is the uncovered share, from 0 (blocked) to 1 (open).
float WorldCtrl::GetSightFraction(float halfWidth, float fromX, float fromY, float toX, float toY) {
  const Vec2 a{fromX, fromY}, b{toX, toY};
  if (a == b) return 1.0f;
  const Vec2 u = (b - a) / Length(b - a);
  // Both ends are pulled in, by 1 unit at the apex and 0.2 at the target, so a wall that merely
  // touches an end point does not block the view. If they then coincide there is no length to
  // divide by, hence the early return.
  const Vec2 s = a + u * 1.0f, t = b - u * 0.2f;
  if (s == t) return 1.0f;
  const Vec2 d = t - s;
  const float length = Length(d);
  const Vec2 along = d * (1.0f / length);
  const Vec2 across{-along.y, along.x};
  // A beam of no width still tells the two sides of its line apart.
  const float w = std::max(halfWidth, 1e-4f);
  const int cx0 = std::max(0, SweepCell(std::min(s.x, t.x)) - 1);
  const int cy0 = std::max(0, SweepCell(std::min(s.y, t.y)) - 1);
  const int cx1 = std::min(cellsAcross - 1, SweepCell(std::max(s.x, t.x)) + 1);
  const int cy1 = std::min(cellsDown - 1, SweepCell(std::max(s.y, t.y)) + 1);
  float firstSide = 0.0f, otherSide = 0.0f, inner = 0.0f;
  for (int i = cx0; i <= cx1; ++i)
    for (int j = cy0; j <= cy1; ++j) {
      VSD_GridCell* cell = GetGridCell(i, j);
      if (!cell) continue;
      for (int k = 0; k < cell->walls.GetCount(); ++k) {
        auto* wall = static_cast<VSD_WallIntern*>(cell->walls.GetAt(k));
        if (!wall->visibilityObstruct || wall->GetOpacity() < 0.5f) continue;
        // Each end's place along the beam (0 at its apex, 1 at its end) and across it in
        // half-widths.
        const float t1 = Dot(wall->start - s, along) / length, t2 = Dot(wall->end - s, along) / length;
        const float s1 = Dot(wall->start - s, across) / w, s2 = Dot(wall->end - s, across) / w;
        // A wall wholly behind the apex or beyond the far end cannot block. Past this test, a wall
        // with one end outside the 0 to 1 range has its other end on the inner side, so t1 and t2
        // differ whenever acrossAt divides by their difference.
        if ((t1 <= 0.0f && t2 <= 0.0f) || (t1 >= 1.0f && t2 >= 1.0f)) continue;
        auto acrossAt = [&](float tt) { return s1 + (tt - t1) * (s2 - s1) / (t2 - t1); };
        // Gives the place where a wall end's shadow falls on the far end, the beam covering -1 to
        // 1. An end halfway along (0.5) and 0.4 half-widths across lands at 0.8. A wall running
        // past the far end is cut there; one running behind the apex has an unbounded shadow, for
        // which 1000 stands in.
        auto coordinate = [&](float tt, float ss) {
          if (tt >= 1.0f) return acrossAt(1.0f);
          if (tt <= 0.0f) return acrossAt(0.0f) < 0.0f ? -1000.0f : 1000.0f;
          return ss / tt;
        };
        const float c1 = coordinate(t1, s1), c2 = coordinate(t2, s2);
        const float lo = std::min(c1, c2), hi = std::max(c1, c2);
        if (lo >= 1.0f || hi <= -1.0f) continue;
        if (lo <= -1.0f && hi >= 1.0f) return 0.0f;
        // Walls entering from the same side overlap from that edge inwards, so only the deepest
        // counts: hi = -0.2 covers 0.8 of the beam's width of 2. Pieces lying inside the beam are
        // added up instead.
        if (lo <= -1.0f) {
          firstSide = std::max(firstSide, hi + 1.0f);
        } else if (hi >= 1.0f) {
          otherSide = std::max(otherSide, 1.0f - lo);
        } else {
          inner += hi - lo;
          if (inner > 2.0f) return 0.0f;
        }
      }
    }
  // The beam is 2 wide, hence the half: 0.8 covered from one side and 0.5 from the other leave 1 -
  // 1.3 * 0.5 = 0.35.
  return std::max(0.0f, 1.0f - (firstSide + otherSide + inner) * 0.5f);
}

// The empty test comes first so that no vertex is fetched from a level without floor vertices;
// nothing is excluded there.
bool WorldCtrl::IsVertexExcluded(int x, int y) {
  return !floorVertices.empty() && GetFloorVertex(x, y).IsExcluded();
}

// The rectangle is half-open, x1 and y1 being one past the last vertex, and the limits are W + 1
// and H + 1 because a row of W tiles has W + 1 vertices. With 64-unit tiles, an object at 640 with
// size 100 gives x0 = 6 and x1 = 13. The tile sizes must be above zero.
void WorldCtrl::GetVisibilityArea(const EventObj& object, int& x0, int& y0, int& x1, int& y1) const {
  const Vec2 p = object.GetPos();
  const float r = object.size;
  x0 = std::max(0, int((p.x - (tileW + r + kSoftEdge)) / tileW));
  y0 = std::max(0, int((p.y - (tileH + r + kSoftEdge)) / tileH));
  x1 = std::min(W + 1, int((p.x + tileW + r + kSoftEdge) / tileW));
  y1 = std::min(H + 1, int((p.y + tileH + r + kSoftEdge) / tileH));
}

// Stores, for each floor vertex, the visibility objects that cover it and their weights. The sight
// tests against the walls are made here once, so later discoveries only add up stored weights.
// Targets restart at zero and rise again only through RecomputeVertexTargets.
void WorldCtrl::SetVisibilityObjects() {
  visibilityRecords.assign(size_t(W + 1) * size_t(H + 1), VisibilityRecord{});
  visibilityTargets.assign(visibilityRecords.size(), 0.0f);
  if (!(tileW > 0.0f) || !(tileH > 0.0f)) return;
  bool overfull = false;
  for (int n = 0; n < elements.GetCount(); ++n) {
    auto* object = dynamic_cast<EventObj*>(elements.GetAt(n));
    if (!object || !IsVisibilityObject(object)) continue;
    const Vec2 p = object->GetPos();
    const float r = object->size;
    int x0, y0, x1, y1;
    GetVisibilityArea(*object, x0, y0, x1, y1);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        if (IsVertexExcluded(x, y)) continue;
        const Vec2 v{float(x) * tileW, float(y) * tileH};
        const float d = Distance(v, p);
        float weight = 1.0f;
        // A vertex practically on the object's centre takes full weight; this also keeps the
        // division by d below away from zero.
        if (!(d < 0.1f)) {
          if (d > r + kSoftEdge) continue;
          // Full weight inside the object's size, then a linear fall over the soft edge: with size
          // 100, a vertex 132 away gets 1 - 32 / 64 = 0.5 before walls are counted.
          const float base = d <= r ? 1.0f : 1.0f - (d - r) / kSoftEdge;
          const Vec2 from = v + (p - v) * (0.1f / d);
          weight = base * GetSightFraction(30.0f, from.x, from.y, p.x, p.y);
          if (weight <= 0.05f) continue;
        }
        VisibilityRecord& record = visibilityRecords[size_t(x) + size_t(y) * size_t(W + 1)];
        // Slots go in element order, not by weight: once a vertex is full, later objects are left
        // out of its record and do not uncover it.
        if (record.count >= VisibilityRecord::kObjects) {
          overfull = true;
          continue;
        }
        record.objects[record.count] = object;
        record.weights[record.count] = weight;
        ++record.count;
      }
  }
  if (overfull) Warning("Areas covered by more than 3 visibility objects");
}

// Rebuilds the targets from the records rather than adding to them, so repeated calls give the
// same result. Weights of 0.7 and 0.6 add to 1.3 and are held to 1. The shown visibility is not
// touched; UpdateFloorFade moves it towards the target.
void WorldCtrl::RecomputeVertexTargets(int x0, int y0, int x1, int y1) {
  if (visibilityRecords.empty()) return;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, W + 1);
  y1 = std::min(y1, H + 1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      VisibilityRecord& record = visibilityRecords[size_t(x) + size_t(y) * size_t(W + 1)];
      float target = 0.0f;
      for (int k = 0; k < record.count; ++k) {
        // The object may be gone by now; its weight then no longer counts. The cast holds because
        // SetVisibilityObjects stores only EventObj pointers.
        const auto* object = static_cast<const EventObj*>(record.objects[k].Get());
        if (object && (object->remainingActivations & kDiscovered)) target += record.weights[k];
      }
      visibilityTargets[size_t(x) + size_t(y) * size_t(W + 1)] = std::min(target, 1.0f);
      if (target > 0.0f) RevealTile(x, y);
    }
}

// Half the window's width in cells of 512 units, rounded up, plus a margin. With 64-unit tiles and
// 40 across, 1280 units make 3 cells, so 7 in mode 3 and 4 otherwise.
int WorldCtrl::VisibilityScanMargin() const {
  const int across = windowW > 0 ? windowW : visibleTiles;
  return (int(tileW) * across / 2 + 511) / 512 + (fogOfWar == 3 ? 4 : 1);
}

// Spreads the work: steps 4, 8, 12 update visibility and, in mode 3, steps 2, 6, 10 the fog
// texture, while a step below 1 does both. In mode 2 the multiples of 4 taken modulo 9 run through
// all nine slices of RevealAround, one full round in 36 steps.
void WorldCtrl::VisibilityStep(int step) {
  if (fogOfWar == 3 && visibilityRecords.empty()) return;
  if (step < 1 || step % 4 == 0) UpdateVisibility(step);
  if (fogOfWar == 3 && (step < 1 || step % 4 == 2)) RevealFogTexture();
}

// The order matters: UpdateVisibility sets the new targets first, then the huge time step makes
// UpdateFloorFade jump to them instead of fading.
void WorldCtrl::RecalcVisibility() {
  if (fogOfWar == 3 && visibilityRecords.empty()) return;
  UpdateVisibility(0);
  if (fogOfWar == 3) RevealFogTexture();
  UpdateFloorFade(9e9f);
}

// Mode 3 makes two passes that must keep their order: the first discovers objects and marks
// elements near them through MarkElementsSeen, the second turns those marks into fades. Without a
// main character mode 3 changes nothing.
void WorldCtrl::UpdateVisibility(int step) {
  if (visibilitySuspended || fogOfWar == 0) return;
  const int k = VisibilityScanMargin();
  int x0, y0, x1, y1;
  CellWindow(centreCellX, centreCellY, k, x0, y0, x1, y1);
  CreatureObj* hero = gameCtrl ? gameCtrl->GetMainCharacter() : nullptr;
  if (fogOfWar == 3) {
    if (!hero) return;
    Vec2 eye = hero->GetPos();
    float halfWidth = std::max(hero->size - 1.0f, 0.0f);
    // A scripted camera path shows what its camera looks at, with a narrow beam.
    if (gameCtrl->IsCameraPathRunning()) {
      const Vec3 point = gameCtrl->GetCameraPathPoint();
      eye = {std::trunc(point.x), std::trunc(point.y)};
      halfWidth = 15.0f;
    }
    ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* e) {
      if (!IsVisibilityObject(e)) return;
      auto* object = static_cast<EventObj*>(e);
      const Vec2 p = object->GetPos();
      const float r = object->size;
      // Skips the sight tests for an object whose area reaches neither the view nor the view
      // radius around the eye.
      if (!(Distance(p, viewCentre) - viewRadius <= r || Distance(p, eye) <= r + viewRadius)) return;
      bool seen = false;
      for (int n = 0; n < std::min(object->sightPointCount, int(EventObj::kMaxSightPoints)) && !seen; ++n) {
        const Vec2 point = p + object->sightPoints[n];
        seen = GetSightFraction(halfWidth, point.x, point.y, eye.x, eye.y) > 0.05f;
      }
      if (seen) {
        const bool wasDiscovered = (object->remainingActivations & kDiscovered) != 0;
        // Plain assignment, so kOutOfSight is dropped as well.
        object->remainingActivations = kDiscovered;
        // Targets depend only on kDiscovered, so the object's rectangle needs recomputing only on
        // the first sighting. Marking elements below is repeated on each pass that sees it.
        if (!wasDiscovered) {
          object->lastActivationTime = 0.0f;
          int ax0, ay0, ax1, ay1;
          GetVisibilityArea(*object, ax0, ay0, ax1, ay1);
          RecomputeVertexTargets(ax0, ay0, ax1, ay1);
        }
        MarkElementsSeen(32.0f, p.x, p.y, r);
      } else if (object->remainingActivations & kDiscovered) {
        // The flag makes this happen once per loss of sight, so lastActivationTime is not set
        // again on later passes.
        if (!(object->remainingActivations & kOutOfSight)) {
          object->remainingActivations |= kOutOfSight;
          object->lastActivationTime = 1.0f;
        }
      }
    });
    const bool fadeAtOnce = gameCtrl && gameCtrl->gameMode == 1;
    ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* e) {
      if (e == hero) {
        e->visibleState = 1;
        e->seen = 1;
        return;
      }
      if (e->visibleState == 1) {
        e->seen = 1;
        if (e->discoverFadeOut && !fadeAtOnce) {
          if (e->discoveryFade < 1.0f) e->discoveryFadeDirection = 1;
        } else {
          e->discoveryFade = 1.0f;
        }
        // The mark is used up here: unless MarkElementsSeen confirms the element again before the
        // next pass, the branch below starts its fade-out. Elements without discoverFadeOut keep
        // state 1 and stay shown.
        if (e->discoverFadeOut) e->visibleState = kNotConfirmed;
      } else if (e->visibleState == kNotConfirmed && e->discoverFadeOut) {
        e->discoveryFadeDirection = e->discoveryFade > 0.0f ? -1 : 0;
      }
    });
    return;
  }
  // Modes 1 and 2: the revealing elements near the view uncover the floor around them.
  ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* e) {
    if (!e->reveal) return;
    const Vec2 p = e->GetPos();
    if (GetDistanceOutsideView(p.x, p.y) > e->size + 32.0f) return;
    RevealAround(e->size, p.x, p.y, step);
    if (fogOfWar == 2) RevealAround(e->size, p.x, p.y, 4);
    MarkElementsSeen(e->size, p.x, p.y, 0.0f);
  });
}

// In mode 2 the window is split 3 by 3 and one slice is redone per call; a negative slice takes
// the whole window. For a window 60 wide, slice 5 is the right column (40 to 60) of the middle
// row. Slice 4, the centre, is the one UpdateVisibility refreshes on each pass.
void WorldCtrl::RevealAround(float size, float px, float py, int slice) {
  if (windowW <= 0 || windowH <= 0) return;
  const int c = slice < 0 ? 1 : (fogOfWar == 2 ? 3 : 1);
  const int n = slice < 0 ? 0 : slice % (c * c);
  const int sx = n % c, sy = n / c;
  const int wx0 = windowX0, wy0 = windowY0, wx1 = windowX0 + windowW, wy1 = windowY0 + windowH;
  const int x0 = wx0 + sx * windowW / c, x1 = wx0 + (sx + 1) * windowW / c;
  const int y0 = wy0 + sy * windowH / c, y1 = wy0 + (sy + 1) * windowH / c;
  // The slice with two vertices of margin, inside the level and the view.
  const int bx0 = std::max({x0 - 2, 0, wx0}), by0 = std::max({y0 - 2, 0, wy0});
  const int bx1 = std::min({x1 + 2, int(W), wx1}), by1 = std::min({y1 + 2, int(H), wy1});
  if (fogOfWar == 2)
    for (int y = std::max(y0, 0); y <= std::min(y1, int(H)); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, int(W)); ++x)
        if (!IsVertexExcluded(x, y)) GetFloorVertex(x, y).visibility = 0.0f;
  const float halfWidth = std::max(size - 1.0f, 0.0f);
  for (int y = by0; y <= by1; ++y)
    for (int x = bx0; x <= bx1; ++x) {
      // The loop can reach wx1 and wy1, one past the window's last column and row, for which
      // windowClasses has no entry; hence the bounds tests before indexing.
      const int i = x - wx0, j = y - wy0;
      if (i < windowW && j < windowH && !windowClasses.empty() &&
          windowClasses[size_t(i) + size_t(j) * size_t(windowW)] == 3)
        continue;
      VSD_FloorVertex& vertex = GetFloorVertex(x, y);
      if (vertex.IsExcluded()) continue;
      // Mode 1 does not clear visibility here, so a vertex that is nearly full has nothing to gain
      // and its sight test is saved.
      if (fogOfWar == 1 && !(vertex.visibility < 0.99f)) continue;
      const float f = GetSightFraction(halfWidth, float(x) * tileW, float(y) * tileH, px, py);
      if (!(f > vertex.visibility)) continue;
      ++revealedFloorVertices;
      SpreadVertexVisibility(x, y, f, bx0, by0, bx1, by1);
      RevealTile(x, y);
    }
}

// Raises the centre and its neighbours up to two vertices away, never lowering a value. With
// square tiles a direct neighbour gets 1 - 1 / 2.5 = 0.6 of f, while the far diagonal, 2.83 tiles
// off, falls below zero and is skipped.
void WorldCtrl::SpreadVertexVisibility(int cx, int cy, float f, int bx0, int by0, int bx1, int by1) {
  VSD_FloorVertex& centre = GetFloorVertex(cx, cy);
  if (f > centre.visibility && !centre.IsExcluded()) centre.visibility = f;
  const Vec2 c{float(cx) * tileW, float(cy) * tileH};
  for (int y = std::max(cy - 2, by0); y <= std::min(cy + 2, by1); ++y)
    for (int x = std::max(cx - 2, bx0); x <= std::min(cx + 2, bx1); ++x) {
      if (x == cx && y == cy) continue;
      VSD_FloorVertex& vertex = GetFloorVertex(x, y);
      if (vertex.IsExcluded()) continue;
      const Vec2 v{float(x) * tileW, float(y) * tileH};
      const float d = Distance(v, c);
      const float value = (1.0f - d / (tileW * 2.5f)) * f;
      if (!(value > 0.0f) || !(value > vertex.visibility)) continue;
      // Stops 0.2 units short of the vertex, so a wall passing right through it does not hold back
      // the spread.
      const Vec2 end = v - (v - c) * (0.2f / d);
      if (TraceLine(nullptr, nullptr, kTraceWalls, 0, nullptr, 0, -9e9f, c.x, c.y, end.x, end.y) == 0) continue;
      vertex.visibility = value;
    }
}

// A radius of 0 means no distance limit, as modes 1 and 2 pass it; mode 3 passes the object's
// size. An element counts when its nearest floor vertex is almost fully visible or, failing that,
// when enough of the beam towards the eye is open.
void WorldCtrl::MarkElementsSeen(float width, float ex, float ey, float radius) {
  const int k = (int(tileW) * (windowW > 0 ? windowW : visibleTiles) / 2 + 511) / 512 + 4;
  int x0, y0, x1, y1;
  CellWindow(centreCellX, centreCellY, k, x0, y0, x1, y1);
  const Vec2 eye{ex, ey};
  const float halfWidth = std::max(width - 1.0f, 0.0f);
  ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* e) {
    if (fogOfWar == 2) e->seen = 0;
    if (fogOfWar == 1) {
      // The server sees no floor: an element in an active cell counts as seen there.
      if (SceneObject::IsOnScreen(*e)) return;
    }
    const Vec2 p = e->GetPos();
    if (radius > 0.0f && Distance(p, eye) > radius + kSoftEdge) return;
    bool counts = false;
    if (tileW > 0.0f && tileH > 0.0f && !floorVertices.empty()) {
      const int vx = std::clamp(int(std::lround(p.x / tileW)), 0, int(W));
      const int vy = std::clamp(int(std::lround(p.y / tileH)), 0, int(H));
      counts = GetFloorVertex(vx, vy).visibility > 0.95f;
    }
    if (!counts) counts = GetSightFraction(halfWidth, p.x, p.y, ex, ey) > 0.05f;
    if (!counts) return;
    // In mode 3 the second pass of UpdateVisibility sets this from visibleState instead.
    if (fogOfWar != 3) e->seen = 1;
    // An element seen again in time, even halfway through its fade-out, returns to full strength
    // at once.
    if (e->visibleState == kNotConfirmed) {
      e->discoveryFadeDirection = 0;
      e->discoveryFade = 1.0f;
    }
    e->visibleState = 1;
  });
}

// Works on tiles, W by H, not on vertices. Around the hero a disc of half the window's width
// becomes 255, with a falling ring of 10 tiles outside it.
void WorldCtrl::RevealFogTexture() {
  CreatureObj* hero = gameCtrl ? gameCtrl->GetMainCharacter() : nullptr;
  if (!hero || fogTexels.size() < size_t(W) * size_t(H) || !(tileW > 0.0f) || !(tileH > 0.0f)) return;
  const int h = (windowW > 0 ? windowW : visibleTiles) / 2;
  const Vec2 p = hero->GetPos();
  const int hx = int(p.x / tileW), hy = int(p.y / tileH);
  for (int y = std::max(hy - h - 10, 0); y <= std::min(hy + h + 10, H - 1); ++y)
    for (int x = std::max(hx - h - 10, 0); x <= std::min(hx + h + 10, W - 1); ++x) {
      uint8_t& alpha = fogTexels[size_t(x) + size_t(y) * size_t(W)];
      const float d = std::hypot(float(x - hx), float(y - hy));
      if (d <= float(h)) {
        alpha = 255;
      } else if (d < float(h + 10)) {
        // With h = 20, a tile 25 away gets 255 - 115 = 140. The value is written only if higher
        // than the stored one, so explored tiles keep theirs when the hero walks away.
        const int a = 255 - int((d - float(h)) * 255.0f / 11.0f);
        if (a > alpha) alpha = uint8_t(a);
      }
    }
}

// Moves the shown visibility towards the targets at 2 per second, so a full change takes half a
// second. Vertices outside the window wait until it reaches them.
void WorldCtrl::UpdateFloorFade(float dt) {
  if (fogOfWar != 3 || visibilityRecords.empty()) return;
  const float step = dt * 2.0f;
  const int x0 = std::max(windowX0, 0), y0 = std::max(windowY0, 0);
  const int x1 = std::min(windowX0 + windowW, int(W)), y1 = std::min(windowY0 + windowH, int(H));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      if (IsVertexExcluded(x, y)) continue;
      float& v = GetFloorVertex(x, y).visibility;
      const float target = visibilityTargets[size_t(x) + size_t(y) * size_t(W + 1)];
      // Steps above 1 exceed the whole range and take the target directly; callers pass 9e9f as dt
      // to get this.
      v = step > 1.0f ? target : ApproachValue(v, target, step);
    }
}
