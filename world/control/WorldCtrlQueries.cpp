// Spatial queries over the element grid and the element lists, the hit list, and the line
// and sight tests against walls and elements.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "core/Geometry.h"
#include "core/Time.h"
#include "game/control/GameCtrl.h"
#include "world/control/ElementCriteriaValidator.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

namespace {

float Distance(Vec2 a, Vec2 b) { return Length(a - b); }

// Writes the ids of the list's entries whose name (nameOf) matches the pattern into ids, at
// most kIdScratchSize of them; returns their count.
template <class List, class NameOf>
int CollectIdsByName(List& list, const char* pattern, bool exact, int32_t* ids, NameOf nameOf) {
  int count = 0;
  // The walk ends once the scratch array is full, so a result of kIdScratchSize can mean that
  // further matches were left out. The callers here pass the shared idScratch, which the next id
  // query overwrites: read the ids before asking again.
  for (int i = 0; i < list.GetCount() && count < WorldCtrl::kIdScratchSize; ++i) {
    auto* entry = list.GetAt(i);
    if (WorldCtrl::NameMatches(pattern, nameOf(*entry), exact)) ids[count++] = entry->objectId;
  }
  return count;
}

}  // namespace

// Half a cell is added before the cut, so a coordinate goes to the nearest multiple of 512: 200
// gives 456 / 512, cell 0, and 300 gives 556 / 512, cell 1. The cut goes towards zero, so -700
// also lands in cell 0.
int WorldCtrl::QueryCell(float v) {
  const float c = std::trunc((v + 256.0f) / 512.0f);
  // Written as a negated comparison so that a NaN ends here too. Both bounds keep the conversion
  // to int within its range.
  if (!(c > -1e9f)) return -1000000000;
  if (c > 1e9f) return 1000000000;
  return int(c);
}

// Unlike QueryCell this adds no half cell: 300 is cell 0 here but cell 1 there. The two are not
// interchangeable, since the margins of their callers are chosen for one or the other.
int WorldCtrl::SweepCell(float v) {
  const float c = std::trunc(v / 512.0f);
  if (!(c > -1e9f)) return -1000000000;
  if (c > 1e9f) return 1000000000;
  return int(c);
}

// Half the visible width plus the radius, rounded up to whole cells by the 511. With a visible
// width of 2048 and a radius of 100 this is (1024 + 511 + 100) / 512 = 3.19, so 3 cells.
int WorldCtrl::MarginForRadius(float radius) const {
  const float m = std::trunc((float(tileW) * float(visibleTiles) / 2.0f + 511.0f + radius) / 512.0f);
  return m > 1e6f ? 1000000 : int(m);
}

// Case is ignored in both modes. In prefix mode "wolf" matches "Wolf_Grey", in exact mode it does
// not. A null pattern matches only the empty name, whatever the mode; callers for whom null means
// "no filter" test for it themselves.
bool WorldCtrl::NameMatches(const char* pattern, const String& name, bool exact) {
  if (!pattern || !*pattern) {
    if (!pattern) return name.IsEmpty();
    // An empty pattern: exact mode matches the empty name, prefix mode every name.
    return exact ? name.IsEmpty() : true;
  }
  if (name.IsEmpty()) return false;
  if (exact) return name.EqualsNoCase(pattern);
  const size_t n = std::strlen(pattern);
  return size_t(name.GetLength()) >= n && strncasecmp(name.CStr(), pattern, n) == 0;
}

// --- nearest queries --------------------------------------------------------------------------

// The cells and the starting best distance of the nearest queries: the margin around the
// point's cell for a positive radius (the radius itself is the bound), else every cell.
float WorldCtrl::NearestWindow(float radius, float px, float py, int& x0, int& y0, int& x1, int& y1) const {
  // The whole grid is set first because a radius of zero or less returns with these bounds,
  // together with a distance that practically no element exceeds.
  x0 = 0;
  y0 = 0;
  x1 = cellsAcross - 1;
  y1 = cellsDown - 1;
  if (radius <= 0.0f) return 9e10f;
  CellWindow(QueryCell(px), QueryCell(py), MarginForRadius(radius), x0, y0, x1, y1);
  // The callers look for a distance strictly below this value, so an element exactly at the radius
  // is not found.
  return radius;
}

int WorldCtrl::GetNearestObjectWithMass(float radius, float px, float py) {
  int x0, y0, x1, y1;
  float best = NearestWindow(radius, px, py, x0, y0, x1, y1);
  int result = -1;
  ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* e) {
    if (e->mass <= 0.0f || !e->IsElement()) return;
    const float d = Distance(e->GetPos(), {px, py});
    // The strict comparison lets the first element of the walk win among equally near ones. The
    // bound shrinks with each find, and the result stays -1 when nothing lies within it.
    if (d < best) {
      best = d;
      result = e->objectId;
    }
  });
  return result;
}

int WorldCtrl::GetNearestObjectWithCfgID(float radius, const char* name, bool edge, float px, float py, bool exact) {
  int x0, y0, x1, y1;
  float best = NearestWindow(radius, px, py, x0, y0, x1, y1);
  int result = -1;
  ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* e) {
    if (!NameMatches(name, e->cfgID, exact)) return;
    float d = Distance(e->GetPos(), {px, py});
    // With edge set, the distance runs to the hit circle: a centre 120 away with a hit radius of
    // 50 counts as 70. Elements whose circle contains the point all count as 0, so the first one
    // walked wins.
    if (edge) d = std::max(0.0f, d - e->GetRadiusForHits());
    if (d < best) {
      best = d;
      result = e->objectId;
    }
  });
  return result;
}

int WorldCtrl::GetNearestCreature(float radius, float px, float py, int party) {
  int x0, y0, x1, y1;
  float best = NearestWindow(radius, px, py, x0, y0, x1, y1);
  // The probe stands for the asking party; it never enters the world.
  WorldElem probe(kElemItem);
  // IsHostileTo takes an element, not a party number, so the party is handed over through this
  // local one. The question goes to the creature: its view of the party decides, not the reverse.
  probe.party = party;
  int result = -1;
  ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* e) {
    if (!e->IsCreature() || e->IsDead() || e->IsInactive()) return;
    if (!e->IsHostileTo(&probe, true)) return;
    const float d = Distance(e->GetPos(), {px, py});
    if (d < best) {
      best = d;
      result = e->objectId;
    }
  });
  return result;
}

// --- id queries -------------------------------------------------------------------------------

int WorldCtrl::GetAllCreaturesAttacking(WorldElem* element, bool firstOnly, bool fightMusicOnly) {
  if (!element) return 0;
  const Vec2 p = element->GetPos();
  int x0, y0, x1, y1;
  // Three cells are 1536 units, enough to span the 1500 units tested below.
  CellWindow(QueryCell(p.x), QueryCell(p.y), 3, x0, y0, x1, y1);
  int count = 0;
  bool done = false;
  ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* e) {
    // A return from the lambda ends only one visit, not the walk. The done flag makes the
    // remaining visits return at once after the first find when firstOnly is set.
    if (done || e == element || !e->IsCreature()) return;
    auto* c = static_cast<CreatureObj*>(e);
    // Attacking means that the creature's lastEnemy is this very element; hostility and range must
    // then still hold, so a remembered enemy far away does not count.
    if (c->IsDead() || c->IsInactive() || c->lastEnemy.Get() != element) return;
    if (!c->IsHostileTo(element, true) || !(Distance(c->GetPos(), p) < 1500.0f)) return;
    if (fightMusicOnly && !c->causeFightMusic) return;
    // The count stops at the size of idScratch, which keeps the write in bounds. UpdateMusic needs
    // only to know whether it is above zero.
    if (count < kIdScratchSize) idScratch[count++] = c->objectId;
    done = firstOnly;
  });
  return count;
}

int WorldCtrl::GetAllObjectsWithinRadius(Vec2 position, float radius, const char* pattern, bool exact) {
  struct SortData {
    int32_t id;
    float distance;
  };
  std::vector<SortData> found;
  int x0, y0, x1, y1;
  // The margin is the radius rounded up to cells: 600 gives 1111 / 512 = 2.17, so 2.
  CellWindow(QueryCell(position.x), QueryCell(position.y), ClampMargin(std::trunc((radius + 511.0f) / 512.0f)), x0,
             y0, x1, y1);
  ForEachCell(x0, y0, x1, y1, [&](VSD_GridCell& cell) {
    for (int k = 0; k < cell.elements.GetCount(); ++k) {
      // The cast leaves out grid entries that are no WorldElem; IsElement then narrows the rest.
      auto* e = dynamic_cast<WorldElem*>(cell.elements.GetAt(k));
      if (!e || !e->IsElement()) continue;
      const float d = Distance(e->GetPos(), position);
      // An element counts as soon as its hit circle touches the radius, yet it is sorted by the
      // distance of its centre. A large element can therefore be accepted with a distance above
      // the radius.
      if (d > e->GetRadiusForHits() + radius) continue;
      if (pattern && !NameMatches(pattern, e->cfgID, exact)) continue;
      found.push_back({e->objectId, d});
    }
    for (int k = 0; k < cell.walls.GetCount(); ++k) {
      auto* w = static_cast<VSD_WallIntern*>(cell.walls.GetAt(k));
      // Walls are measured by their position alone, not along their length.
      // GetAllWallsWithinRadius tests the wall's segment instead.
      const float d = Distance(w->GetPos(), position);
      if (d > radius) continue;
      if (pattern && !NameMatches(pattern, w->cfgID, exact)) continue;
      found.push_back({w->objectId, d});
    }
  });
  // Equal distances keep the walk's order.
  std::stable_sort(found.begin(), found.end(), [](const SortData& a, const SortData& b) { return a.distance < b.distance; });
  int count = 0;
  for (const SortData& s : found) {
    // The cut comes after the sorting, so when there are too many finds it is the farthest that
    // drop out.
    if (count >= kIdScratchSize) break;
    idScratch[count++] = s.id;
  }
  return count;
}

int WorldCtrl::GetAllObjectsWithCfgID(const char* pattern, bool exact) { return CollectByName(pattern, exact, false); }

int WorldCtrl::GetAllObjectsWithWorldID(const char* pattern, bool exact) { return CollectByName(pattern, exact, true); }

// Walks the element list rather than the grid, so position plays no part and the ids come in list
// order.
int WorldCtrl::CollectByName(const char* pattern, bool exact, bool byWorldID) {
  return CollectIdsByName(elements, pattern, exact, idScratch,
                          [&](const WorldElem& e) -> const String& { return byWorldID ? e.worldID : e.cfgID; });
}

int WorldCtrl::GetAllWallsWithWorldID(const char* pattern, bool exact) {
  return CollectIdsByName(walls, pattern, exact, idScratch, [](const VSD_WallIntern& w) -> const String& { return w.worldID; });
}

int WorldCtrl::GetAllLightsWithWorldID(const char* pattern, bool exact) {
  return CollectIdsByName(lights, pattern, exact, idScratch,
                          [](const VSD_LightIntern& l) -> const String& { return l.worldID; });
}

int WorldCtrl::CollectValidElementsInRadius(std::vector<WorldElem*>& out, float radius,
                                            ElementCriteriaValidatorBase* validator, float px, float py) {
  // The vector is emptied first, so a caller can reuse one. It receives plain pointers in the
  // order of the walk, neither sorted nor capped at kIdScratchSize.
  out.clear();
  int x0, y0, x1, y1;
  CellWindow(QueryCell(px), QueryCell(py), ClampMargin(std::trunc((radius + 511.0f) / 512.0f)), x0, y0, x1, y1);
  ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* e) {
    if (e->elementType == kElemWall || e->elementType == kElemEffect || e->elementType == kElemNone) return;
    if (Length(e->GetPos() - Vec2{px, py}) > e->GetRadiusForHits() + radius) return;
    // The validator is asked last, after the cheaper type and range tests. Null accepts whatever
    // passed those.
    if (validator && !validator->IsValid(e)) return;
    out.push_back(e);
  });
  return int(out.size());
}

Vec3 WorldCtrl::GetViewDirection() const {
  const Vec3 d = cameraTarget - cameraEye;
  const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // When eye and target coincide the zero vector is returned as it is, which avoids a division by
  // zero. A caller cannot rely on unit length in that case.
  return l > 0.0f ? Vec3{d.x / l, d.y / l, d.z / l} : d;
}

// Gives 1 well inside the visible range and falls linearly to 0 over a band two tiles wide. With
// tileW 64 and 20 visible tiles the range is 640, and a point without radius has m = 544 -
// distance: full up to 416, 64 / 128 = 0.5 at 480, and 0 from 544 on. A larger visualRadius delays
// the fade by that amount.
float WorldCtrl::GetViewEdgeFade(Vec2 point, float visualRadius, Vec2 centre) const {
  if (!(tileW > 0.0f)) return 1.0f;
  const float range = tileW * float(visibleTiles) / 2.0f;
  const float m = range - 1.5f * tileW - Length(point - centre) + visualRadius;
  return 2.0f * tileW > m ? std::max(m / (2.0f * tileW), 0.0f) : 1.0f;
}

float WorldCtrl::GetAngleToElement(WorldElem* a, WorldElem* b) {
  const Vec2 d = b->GetPos() - a->GetPos();
  // The raw difference can exceed half a turn: a direction of -3.0 and a heading of 3.0 differ by
  // -6.0, though they lie only about 0.28 apart, hence the wrap. The sign is dropped, so left and
  // right give the same angle, in radians.
  return std::fabs(WrapAngle(std::atan2(d.y, d.x) - a->GetAngle()));
}

int WorldCtrl::GetAllWallsWithinRadius(float radius, const char* pattern, bool exact, float px, float py) {
  int count = 0;
  int x0, y0, x1, y1;
  // One cell more than the radius needs by itself, because a wall is tested along its whole
  // segment and can reach into the circle from a neighbouring cell.
  CellWindow(QueryCell(px), QueryCell(py), ClampMargin(std::trunc((radius + 511.0f) / 512.0f) + 1.0f), x0, y0, x1,
             y1);
  ForEachCell(x0, y0, x1, y1, [&](VSD_GridCell& cell) {
    for (int k = 0; k < cell.walls.GetCount() && count < kIdScratchSize; ++k) {
      auto* w = static_cast<VSD_WallIntern*>(cell.walls.GetAt(k));
      if (pattern && !NameMatches(pattern, w->cfgID, exact)) continue;
      float t = 0.0f;
      if (SegmentCircleFirstHit(w->start, w->end, {px, py}, radius, t)) idScratch[count++] = w->objectId;
    }
  });
  return count;
}

int WorldCtrl::GetAllObjectsInLine(float x0, float y0, float x1, float y1) {
  const Vec2 a{x0, y0}, b{x1, y1};
  const Vec2 mid = (a + b) * 0.5f;
  int cx0, cy0, cx1, cy1;
  // The window is centred on the middle of the line, so half its length suffices as margin: a line
  // of 2000 gives (1000 + 512) / 512 = 2.95, so 2 cells.
  CellWindow(QueryCell(mid.x), QueryCell(mid.y), ClampMargin(std::trunc((Length(b - a) / 2.0f + 512.0f) / 512.0f)),
             cx0, cy0, cx1, cy1);
  int count = 0;
  ForEachElementInCells(cx0, cy0, cx1, cy1, [&](WorldElem* e) {
    if (count >= kIdScratchSize || !e->IsElement()) return;
    // The element's size is used here, not its hit radius as in the radius queries, so the two can
    // disagree about the same element.
    if (CircleTouchesSegment2D(a, b, e->GetPos(), e->size)) idScratch[count++] = e->objectId;
  });
  return count;
}

int WorldCtrl::FindNthObjectWithCfgID(const char* name, int n) {
  int seen = 0;
  for (int i = 0; i < elements.GetCount(); ++i) {
    WorldElem* e = elements.GetAt(i);
    const bool match = (!name || !*name) ? e->cfgID.IsEmpty() : e->cfgID.EqualsNoCase(name);
    // n counts from 0 in list order. The counter moves only on a match, since the && skips it
    // otherwise; a negative n finds nothing and gives -1. A null or empty name looks for elements
    // without a cfgID.
    if (match && seen++ == n) return e->objectId;
  }
  return -1;
}

void WorldCtrl::GetAllObjectsOnScreen(DynaPtrList<WorldElem*, 4, 1>& out, ElementCriteriaValidator* validator) {
  struct SortData {
    WorldElem* element;
    float distance;
  };
  std::vector<SortData> found;
  const Vec2 centre{cameraTarget.x, cameraTarget.y};
  const float radius = viewRadius;
  int x0, y0, x1, y1;
  // On screen is taken as a circle of viewRadius around the camera's target on the ground plane;
  // no view frustum is tested.
  CellWindow(QueryCell(centre.x), QueryCell(centre.y), ClampMargin(std::trunc((radius + 511.0f) / 512.0f)), x0, y0,
             x1, y1);
  ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* e) {
    if (!e->IsElement() || e->IsEnvironmentObject()) return;
    if (Distance(e->GetPos(), centre) > e->GetRadiusForHits() + radius) return;
    if (validator && !validator->IsValid(e)) return;
    if (e->GetOpacity() * e->alpha <= 0.0f) return;
    // Selection goes by the distance to the camera's target, but the order by the distance to its
    // eye, nearest first, with height left out of both.
    found.push_back({e, Distance(e->GetPos(), {cameraEye.x, cameraEye.y})});
  });
  std::stable_sort(found.begin(), found.end(), [](const SortData& a, const SortData& b) { return a.distance < b.distance; });
  // The finds are appended; entries already in the list stay in front of them.
  for (const SortData& s : found) out.Add(s.element);
}

int WorldCtrl::CollectVisibleCreatures(WorldElem* element, float radius, int relation) {
  // Cleared before the early returns, so a null or dead element leaves an empty hit list and not
  // the one of the previous query.
  collectedCount = 0;
  if (!element) return 0;
  int x0 = 0, y0 = 0, x1 = cellsAcross - 1, y1 = cellsDown - 1;
  float r = 9e10f;
  if (radius > 0.0f) {
    const Vec2 p = element->GetPos();
    CellWindow(QueryCell(p.x), QueryCell(p.y), MarginForRadius(radius), x0, y0, x1, y1);
    r = radius;
  }
  if (element->IsDead()) return 0;
  ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* c) {
    if (c == element || !c->IsCreature()) return;
    // The distance first: the party test and the sight line only for creatures in reach.
    float d = Distance(c->GetPos(), element->GetPos()) - element->GetRadiusForHits() - c->GetRadiusForHits();
    // The distance runs from hit circle to hit circle; overlapping circles would make it negative
    // and count as 0.
    if (d < 0.0f) d = 0.0f;
    if (!(d <= r)) return;
    // The outcome of IsHostileTo is compared as a number: relation 0 takes the creatures for which
    // it is false.
    if (int(element->IsHostileTo(c, true)) != relation) return;
    // The creature found is passed as the viewer and the asking element as the target. CanSee
    // requires a visible viewer, so invisible creatures are left out here.
    if (CanSee(c, element)) AddToHitList({c, d, 0.0f});
  });
  SortHitList(0, collectedCount - 1);
  return collectedCount;
}

void WorldCtrl::AddToHitList(const HitListRecord& record) {
  for (int i = 0; i < collectedCount; ++i)
    if (collected[i].element == record.element) {
      // An element stands in the list once, with its smallest value. RankInSector depends on this,
      // as it can meet a parent both directly and through several of its walls. Only the value is
      // replaced; the record's last number stays that of the first entry.
      if (record.value < collected[i].value) collected[i].value = record.value;
      return;
    }
  // The test comes after the search for duplicates, so a full list can still lower the value of an
  // element it holds. New elements are dropped with a warning.
  if (collectedCount >= collectCapacity) {
    Warning("Too many objects for list!");
    return;
  }
  collected[collectedCount++] = record;
}

void WorldCtrl::SortHitList(int first, int last) {
  // An empty list arrives as first 0 and last -1: it passes this test and the loop then does
  // nothing.
  if (!collected || first < 0 || last >= collectedCount) return;
  // The quick sort of the hit list: median-of-seven pivot from 16 records on, else the
  // first record; the order of equal values is that of the partition.
  static HitListRecord sample[7];
  // The recursive calls share these static arrays. That works because the sample is used up before
  // the partition and the recursion begin.
  static int sampleIndex[7];
  while (first < last) {
    const int n = last - first;
    if (n >= 15) {
      for (int k = 0; k < 7; ++k) {
        // Spreads the samples evenly from first to last: for n = 15 the offsets are 0, 2, 5, 7,
        // 10, 12 and 15.
        sampleIndex[k] = first + (k * n) / 6;
        sample[k] = collected[sampleIndex[k]];
      }
      for (int a = 1; a < 7; ++a)
        for (int b = a; b > 0 && sample[b].value < sample[b - 1].value; --b) {
          std::swap(sample[b], sample[b - 1]);
          std::swap(sampleIndex[b], sampleIndex[b - 1]);
        }
      // An insertion sort has ordered the samples along with their indices, so entry 3 is the
      // median. It moves to the front because the partition takes its pivot from there.
      std::swap(collected[first], collected[sampleIndex[3]]);
    }
    // The copy leaves a gap at first, which the scans from the right and the left fill in turn.
    // Values 5, 3, 8, 1: the 1 moves to the front, the 8 to the end, and the pivot 5 drops into
    // the gap between them, giving 1, 3, 5, 8.
    const HitListRecord pivot = collected[first];
    int i = first, j = last;
    while (i < j) {
      while (collected[j].value >= pivot.value && i < j) --j;
      if (i != j) collected[i++] = collected[j];
      while (collected[i].value <= pivot.value && i < j) ++i;
      if (i != j) collected[j--] = collected[i];
    }
    collected[i] = pivot;
    // Only the left part recurses; the right part is handled by the next turn of the loop.
    if (first < i) SortHitList(first, i - 1);
    first = i + 1;
  }
}

// --- line and circle tests --------------------------------------------------------------------

int WorldCtrl::TraceLine(WorldElemBase* ignoreA, float* hitPoint, int flags, int shotRules, WorldElemBase* ignoreB,
                         int level, float minHeight, float x0, float y0, float x1, float y1) {
  // Returns 1 for a free line and 0 for a blocked one, with the obstacle in traceHit. The member
  // is reset on each call, so read it before the next trace.
  traceHit = nullptr;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
    // A position that is no number passes nothing.
    if (hitPoint) {
      hitPoint[0] = x0;
      hitPoint[1] = y0;
    }
    return 0;
  }
  const Vec2 a{x0, y0}, b{x1, y1};
  if (a == b) {
    if (hitPoint) {
      hitPoint[0] = x0;
      hitPoint[1] = y0;
    }
    // A line without length passes without any test, even inside an obstacle.
    return 1;
  }
  // The cells of the segment's box plus one, clamped to the grid before the walk.
  const int cx0 = std::max(0, std::min(SweepCell(x0), SweepCell(x1)) - 1);
  const int cy0 = std::max(0, std::min(SweepCell(y0), SweepCell(y1)) - 1);
  const int cx1 = std::min(cellsAcross - 1, std::max(SweepCell(x0), SweepCell(x1)) + 1);
  const int cy1 = std::min(cellsDown - 1, std::max(SweepCell(y0), SweepCell(y1)) + 1);
  // Obstacles are compared by their root parent, so whatever hangs on the same root as an ignored
  // element is ignored as well, not just the element itself.
  const WorldElemGridBase* rootA = ignoreA ? ignoreA->GetRootParent(true) : nullptr;
  const WorldElemGridBase* rootB = ignoreB ? ignoreB->GetRootParent(true) : nullptr;
  auto ignored = [&](const WorldElemGridBase* e) {
    const WorldElemGridBase* root = e->GetRootParent(true);
    return (rootA && root == rootA) || (rootB && root == rootB);
  };
  // The fraction of the line up to the nearest hit. Since hits must be strictly below it, an
  // obstacle met exactly at the end point does not block.
  float best = 1.0f;
  const Vec2 middle = (a + b) / 2.0f;
  const float halfLength = (flags & kTraceElements) ? Length(b - a) / 2.0f : 0.0f;
  const bool askIndex = (flags & kTraceElements) && CellNearIndex::Answers(middle, halfLength);
  std::optional<NearSlotList> near;
  if (askIndex) near.emplace(*this);
  for (int i = cx0; i <= cx1; ++i)
    for (int j = cy0; j <= cy1; ++j) {
      VSD_GridCell* cell = GetGridCell(i, j);
      if (flags & kTraceWalls) {
        for (int k = 0; k < cell->walls.GetCount(); ++k) {
          auto* w = static_cast<VSD_WallIntern*>(cell->walls.GetAt(k));
          if (ignored(w)) continue;
          // In this mode blocksActForce alone decides; the tests of side, level, opacity and
          // height in the other branch do not apply.
          if (flags & kTraceActForceWalls) {
            if (!w->blocksActForce) continue;
          } else {
            if ((flags & kTraceSkipReachThrough) && w->canReachThrough) continue;
            // A wall can stop the line only if CanPassFromSide is true for the side on which the
            // line starts. Sight lines skip this test, so for them a wall works from both sides.
            if (!(flags & kTraceSight) && !w->CanPassFromSide(w->GetSide(a.x, a.y))) continue;
            if (w->parent.Get() && (w->parent.Get() == ignoreA || w->parent.Get() == ignoreB)) continue;
            if (shotRules && w->effBy != -1 && !(w->effBy & 4)) continue;
            // A wall with a bridge number counts only on the level that equals its remainder by 2:
            // bridge 1 on level 1, bridge 2 on level 0. With level -1, as CanSee passes it, walls
            // with a positive bridge number never block.
            if (w->bridge != 0 && (w->bridge % 2) != level) continue;
            if (flags & kTraceSight) {
              if (w->canSeeThrough) continue;
            } else if ((flags & kTraceOpaqueOnly) && w->GetEffectiveOpacity() < 1.0f) {
              continue;
            }
            // The wall's top is taken low, from the smaller base and the smaller height: bases 0
            // and 20 with heights 100 and 120 give 100, so a line at minHeight 110 passes over. A
            // value such as -9e9 switches the test off.
            if (minHeight > -8e9f &&
                std::min(w->baseHeight[0], w->baseHeight[1]) + std::min(w->height1, w->height2) < minHeight)
              continue;
          }
          float u = 0.0f;
          if (!SegmentIntersect2D(a, b, w->start, w->end, u)) continue;
          if (u < best) {
            best = u;
            traceHit = w;
            // Without a hitPoint the caller wants only yes or no, so the first obstacle found ends
            // the walk, and traceHit need not be the nearest one. With a hitPoint the walk goes on
            // and keeps the nearest.
            if (!hitPoint) return 0;
          }
        }
      }
      if (flags & kTraceElements) {
        // A crowded cell answers only the elements that may reach the segment (within half
        // its length of its middle, their size added), in the order of its list.
        const bool indexed = askIndex && NearElementSlots(i, j, middle, halfLength, *near->slots);
        const int walked = indexed ? int(near->slots->size()) : cell->elements.GetCount();
        for (int k = 0; k < walked; ++k) {
          WorldElemGridBase* entry =
              indexed ? cell->elements.GetSlot((*near->slots)[size_t(k)]) : cell->elements.GetAt(k);
          auto* e = entry ? entry->AsWorldElem() : nullptr;
          if (!e || e->elementType == kElemProjectile || e->IsInactive()) continue;
          // Shots and other lines have separate solidity flags, so an element can stop one and let
          // the other through.
          const bool blocking = shotRules ? e->solidForProjectiles != 0 : e->solid != 0;
          if (!blocking || ignored(e)) continue;
          if (e->IsCreature() ? !(flags & kTraceCreatures) : !(flags & kTraceNonCreatures)) continue;
          if (shotRules && e->effBy != -1 && !(e->effBy & 4)) continue;
          if ((flags & kTraceOpaqueOnly) && e->GetOpacity() < 1.0f) continue;
          const Vec2 c = e->GetPos();
          // An element that contains the start point does not block, so a line can leave the
          // circle it begins in.
          if (Distance(a, c) <= e->size) continue;
          float u = 0.0f;
          if (!SegmentCircleFirstHit(a, b, c, e->size, u)) continue;
          if (u < best) {
            best = u;
            traceHit = e;
            if (!hitPoint) return 0;
          }
        }
      }
    }
  if (hitPoint) {
    // Without a hit best is still 1 and this is the end point. A hit at 0.25 on a line from (0, 0)
    // to (100, 0) gives (25, 0).
    hitPoint[0] = x0 + (x1 - x0) * best;
    hitPoint[1] = y0 + (y1 - y0) * best;
  }
  return best >= 1.0f ? 1 : 0;
}

// Tries two lines, one along each side of the pair, and one free line is enough. With the viewer
// at (100, 0), hit radius 20, and the target at (0, 0), hit radius 10, they run from (0, 10) to
// (100, 20) and from (0, -10) to (100, -20), if the viewer's target point is its position.
int WorldCtrl::CanSee(WorldElem* viewer, WorldElem* target) {
  if (!viewer || !target || !viewer->IsVisible()) return 0;
  const Vec2 eye = viewer->GetTargetPoint();
  const Vec2 t = target->GetPos();
  Vec2 d = eye - t;
  const float len = Length(d);
  // The unit vector across the line of sight. For coinciding points it is zero, and TraceLine then
  // passes the line of no length.
  Vec2 n = len > 0.0f ? Vec2{-d.y / len, d.x / len} : Vec2{0.0f, 0.0f};
  const float rt = target->GetRadiusForHits(), rv = viewer->GetRadiusForHits();
  const Vec2 s1 = t + n * rt, e1 = eye + n * rv;
  if (TraceLine(viewer, nullptr, 33, 0, target, -1, -9e9f, s1.x, s1.y, e1.x, e1.y)) return 1;
  const Vec2 s2 = t - n * rt, e2 = eye - n * rv;
  return TraceLine(viewer, nullptr, 33, 0, target, -1, -9e9f, s2.x, s2.y, e2.x, e2.y);
}

int WorldCtrl::HasLineBetween(WorldElem* a, WorldElem* b, int flags) {
  if (!a || !b) return 0;
  const Vec2 pa = a->GetPos(), pb = b->GetPos();
  const float ra = a->GetRadiusForHits(), rb = b->GetRadiusForHits();
  const float d = Distance(pa, pb);
  // Touching or overlapping hit circles count as connected without a trace. The return also comes
  // before the division by d, which would be zero for equal positions.
  if (d - rb - ra <= 0.0f) return 1;
  const Vec2 u = (pa - pb) / d;
  // The line starts and ends within the hit circles, at 0.7 of their radius: centres 100 apart
  // with radii of 10 are joined from 7 to 93.
  const Vec2 s = pb + u * (0.7f * rb), e = pa - u * (0.7f * ra);
  return TraceLine(a, nullptr, flags, 0, b, -1, -9e9f, s.x, s.y, e.x, e.y);
}

float WorldCtrl::FloorHeightAt(float px, float py) const {
  // Without a height table the floor counts as 0 and GetFloorHeight is not asked.
  if (W <= 0 || H <= 0 || vertexHeights.empty()) return 0.0f;
  return GetFloorHeight(px, py);
}

float WorldCtrl::GetGroundHeight(WorldElem** floorObject, float px, float py) {
  if (!profilerActive) return QueryGroundHeight(floorObject, px, py);
  const double start = GetTimeSinceStart();
  const float height = QueryGroundHeight(floorObject, px, py);
  // Adds up over the calls while the profiler runs; otherwise the clock is not read at all.
  groundQuerySeconds += GetTimeSinceStart() - start;
  return height;
}

float WorldCtrl::QueryGroundHeight(WorldElem** floorObject, float px, float py) {
  // Cleared first, so each way out without a floor object leaves null to the caller.
  if (floorObject) *floorObject = nullptr;
  const float h0 = FloorHeightAt(px, py);
  if (!std::isfinite(px) || !std::isfinite(py)) return h0;
  float best = -10000.0f;
  WorldElem* bestObject = nullptr;
  int x0, y0, x1, y1;
  CellWindow(QueryCell(px), QueryCell(py), (int(tileW) * visibleTiles / 2 + 511) / 512 + 4, x0, y0, x1, y1);
  ForEachFloorElementInCells(x0, y0, x1, y1, [&](WorldElem* e) {
    if (e->objectId < 0 || e->IsInactive() || !(e->floorKind & 3)) return;
    // A cheap circle test by vsize spares the exact surface lookup for elements that are too far
    // away.
    if (Distance(e->GetPos(), {px, py}) > e->vsize) return;
    float top = 0.0f;
    if (e->GetFloorSurface(px, py, top) && top > best) {
      best = top;
      bestObject = e;
    }
  });
  // An object counts only when its surface lies above the terrain. With terrain at 50, a platform
  // at 80 gives 80 and the platform, while one at 40 gives 50 and no object.
  if (best > -10000.0f && best > h0) {
    if (floorObject) *floorObject = bestObject;
    return best;
  }
  return h0;
}

// Fills the hit list with what lies in a sector around (dx, dy), best candidate first. The length
// of that vector is the reach, and halfAngle is in radians. A low value ranks high: distance plus
// a penalty for the angle off the axis.
int WorldCtrl::RankInSector(float halfAngle, bool includeUsableWalls, float innerFactor, int shotRules,
                            WorldElem* source, float px, float py, float dx, float dy) {
  collectedCount = 0;
  const Vec2 o{px, py};
  const float reach = Length(Vec2{dx, dy});
  if (!(reach > 0.0f) || !std::isfinite(reach) || !std::isfinite(px) || !std::isfinite(py)) return 0;
  const Vec2 u = Vec2{dx, dy} / reach;
  const float a2Max = halfAngle * halfAngle;
  // Turns a squared angle into units of distance. With reach 100 and halfAngle 1 the scale is 100
  // / 1.1 = 90.9, so a target 0.5 off the axis is ranked as if it stood 0.25 * 90.9 = 22.7 farther
  // away.
  const float scale = reach / (a2Max + 0.1f);
  const int level = source ? (source->IsOnFloorObject() ? 1 : 0) : -1;
  // The angle of a point off the sector's axis.
  auto angleTo = [&](Vec2 rel, float lateralShrink) {
    const float along = Dot(rel, u);
    // The sideways offset shrinks towards the axis but not across it, so with the hit radius as
    // shrink the angle is that of the target's inner edge, or 0 if the target covers the axis.
    float lateral = Cross(u, rel);
    if (lateral > 0.0f)
      lateral = std::max(0.0f, lateral - lateralShrink);
    else
      lateral = std::min(0.0f, lateral + lateralShrink);
    return std::atan2(lateral, along);
  };
  // A point moved 0.5 towards the origin (when farther away) must be reachable past walls.
  auto freeTo = [&](Vec2 p) {
    const Vec2 rel = p - o;
    const float d = Length(rel);
    // For walls the point tested lies on the wall itself; without the step back the trace could
    // end at the very wall it asks about.
    if (d > 0.5f) p = p - rel / d * 0.5f;
    return TraceLine(nullptr, nullptr, kTraceWalls, shotRules, nullptr, level, -9e9f, o.x, o.y, p.x, p.y) != 0;
  };
  const float m = std::trunc(reach / 512.0f + 2.0f);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  CellWindow(SweepCell(px), SweepCell(py), m > 1e6f ? 1000000 : int(m), x0, y0, x1, y1);
  // A crowded cell answers only the elements that may lie within the reach and their hit
  // radius of the origin, in the order of its list. The index adds an element's size; the
  // hit radius of an element it squares (its size at most kLargestIndexedSize) exceeds the
  // size by at most that much (a dead creature's is twice its size).
  const float askedRadius = reach + CellNearIndex::kLargestIndexedSize;
  const bool askIndex = CellNearIndex::Answers(o, askedRadius);
  NearSlotList near(*this);
  std::vector<int32_t>& nearSlots = *near.slots;
  for (int i = x0; i <= x1; ++i)
    for (int j = y0; j <= y1; ++j) {
      VSD_GridCell* cell = GetGridCell(i, j);
      const bool indexed = askIndex && NearElementSlots(i, j, o, askedRadius, nearSlots);
      const int walked = indexed ? int(nearSlots.size()) : cell->elements.GetCount();
      for (int k = 0; k < walked; ++k) {
        WorldElemGridBase* entry = indexed ? cell->elements.GetSlot(nearSlots[size_t(k)]) : cell->elements.GetAt(k);
        auto* e = entry ? entry->AsWorldElem() : nullptr;
        if (!e || e->alwaysUpdatedFlag) continue;
        if (source && OnDifferentLevels(source, e, 50.0f)) continue;
        const float r = e->GetRadiusForHits();
        const Vec2 rel = e->GetPos() - o;
        const float d = Length(rel);
        // Drops elements that lie wholly within the inner part of the reach, and those whose near
        // edge is beyond it. With reach 100 and innerFactor 0.5, an element is too close if its
        // far edge is nearer than 50.
        if (reach * innerFactor > d + r || d - r > reach) continue;
        // The centre's angle a1 sets the rank, the edge's angle a2 decides whether the element is
        // in the sector. A wide target can thus be hit at its rim but ranks lower for it.
        const float a1 = angleTo(rel, 0.0f), a2 = angleTo(rel, r);
        // An origin inside the hit circle needs no angle test, so a target in contact is found
        // even behind the axis. Its value then has no distance part.
        if (d - r <= 0.0f) {
          if (freeTo(e->GetPos())) AddToHitList({e, a1 * a1 * scale, 0.0f});
        } else if (a2Max >= a2 * a2 && freeTo(e->GetPos())) {
          AddToHitList({e, a1 * a1 * scale + (d - r), std::fabs(a2)});
        }
      }
      for (int k = 0; k < cell->walls.GetCount(); ++k) {
        auto* w = dynamic_cast<VSD_WallIntern*>(cell->walls.GetAt(k));
        if (!w) continue;
        // A wall that forwards collisions stands for its parent and is considered even when
        // includeUsableWalls is off.
        WorldElemBase* parent = w->forwardCollisionsToParent ? w->GetParent() : nullptr;
        const bool usable = includeUsableWalls && (!w->onUse.IsEmpty() || !w->onFailedUse.IsEmpty() || w->door != 0);
        if (!parent && !usable) continue;
        const Vec2 seg = w->end - w->start;
        const float len2 = Dot(seg, seg);
        // The nearest point of the wall to the origin, held between its ends. A wall of no length
        // uses its start.
        const float t = len2 > 0.0f ? std::clamp(Dot(o - w->start, seg) / len2, 0.0f, 1.0f) : 0.0f;
        const Vec2 c = w->start + seg * t;
        const float dw = Length(c - o);
        // A wall with a use side counts only if the sector's direction crosses it the right way; a
        // direction parallel to w->direction gives 0 and is turned down.
        if (w->useSide == -1 || w->useSide == 1) {
          const float side = Cross(u, w->direction);
          if ((w->useSide > 0) != (side > 0.0f) || side == 0.0f) continue;
        }
        const float a = angleTo(c - o, 0.0f);
        // Walls may be up to one and a half times the reach away, unlike elements. The negated
        // comparisons also turn down a NaN.
        if (!(a2Max >= a * a) || !(dw < 1.5f * reach) || !freeTo(c)) continue;
        WorldElemBase* listed = parent ? parent : static_cast<WorldElemBase*>(w);
        AddToHitList({listed, a * a * scale + dw, std::fabs(a)});
      }
    }
  SortHitList(0, collectedCount - 1);
  return collectedCount;
}

// --- alerting party mates -----------------------------------------------------------------

void WorldCtrl::AlertPartyMembers(WorldElem* creature, WorldElem* enemy) {
  CreatureObj* alerter = creature ? creature->AsCreature() : nullptr;
  if (!alerter || !enemy) return;
  const float radius = alerter->commRadius;
  const Vec2 p = alerter->GetPos();
  const Vec2 enemyPos = enemy->GetPos();
  const float m = std::trunc(radius / 512.0f + 1.0f);
  // Cells for the radius, held between 0 and a million so that the cast stays in range: a radius
  // of 1000 gives 1000 / 512 + 1 = 2.95, so 2.
  const int margin = m > 1e6f ? 1000000 : (m < 0.0f ? 0 : int(m));
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  CellWindow(SweepCell(p.x), SweepCell(p.y), margin, x0, y0, x1, y1);
  const int party = alerter->GetParty();
  ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* e) {
    if (!e->IsCreature()) return;
    auto* mate = static_cast<CreatureObj*>(e);
    // The range first: of a crowd in the cells, most stand beyond it, as the squares tell.
    if (mate != alerter) {
      const Vec2 to = mate->GetPos() - p;
      // A cheap first pass that turns away only mates clearly beyond the radius plus their size;
      // the exact distance below decides the rest. The alerter skips both range tests and is
      // alerted as well if it is AI-controlled.
      if (mate->size >= 0.0f && CompareLength(to, double(radius) + double(mate->size)) == LengthAgainst::kLonger)
        return;
      if (!(Distance(mate->GetPos(), p) - mate->size < radius)) return;
    }
    if (e->GetParty() != party || !e->IsAIControlled()) return;
    mate->alerted = 1;
    // The mate takes over the enemy's position as last seen, as target and as goal, so it heads
    // there without having seen the enemy itself.
    mate->lastEnemyPosition[0] = mate->lastTargetPosition[0] = mate->moveGoal[0] = enemyPos.x;
    mate->lastEnemyPosition[1] = mate->lastTargetPosition[1] = mate->moveGoal[1] = enemyPos.y;
    mate->SetLastEnemy(enemy);
    mate->pendingEvent.lostTarget = 1;
    // The flag and the zeroed timer are set together, so that no time left from an earlier
    // assessment remains.
    mate->reassessNow = 1;
    mate->reassessTimer = 0.0f;
  });
}
