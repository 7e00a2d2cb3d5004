// Movement with collision (the swept circle against walls and elements, the slides, the
// slope rule and the wall-area leave scripts) and the elements' own motion: velocity with
// friction, turning, walking towards a point, active push forces and placing beside.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>

#include "core/Geometry.h"
#include "game/control/GameCtrl.h"
#include "game/data/KI_Strategy.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/EventObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/Projectile.h"

namespace {

Vec2 UnitOrZero(Vec2 v) {
  const float l = Length(v);
  return l > 0.0f ? v / l : Vec2{0.0f, 0.0f};
}

// A contact calls nothing for an element without an onCollision script, unless it is a
// creature with influences (a blast deals its blow on contact).
bool ContactRunsNothing(WorldElemBase* element) {
  if (!element->onCollision.IsEmpty()) return false;
  CreatureObj* creature = element->AsCreature();
  return !creature || creature->influences.GetCount() == 0;
}

// The at most 16 contacts of one sweep, in the order found. They are kept as plain pointers
// while nothing can end an element (finding them runs nothing, nor does telling a contact
// whose parties have no script and no influences); from the first contact told that may run
// something on, the ones left are watched, and an element ended since reads as null.
class ContactList {
 public:
  static constexpr int kMaximum = 16;
  ContactList() = default;
  // Unmade last first, as an array's elements are.
  ~ContactList() {
    for (int i = count - 1; i >= watchedFrom; --i) std::destroy_at(&Watched(i));
  }
  ContactList(const ContactList&) = delete;
  ContactList& operator=(const ContactList&) = delete;
  int Count() const { return count; }
  // Recorded while there is room; later contacts are not.
  void Add(WorldElemBase* element, float fraction, int side) {
    if (count >= kMaximum) return;
    contacts[count] = {element, fraction, side};
    ++count;
  }
  WorldElemBase* Element(int i) { return i >= watchedFrom ? Watched(i).Get() : contacts[i].element; }
  float Fraction(int i) const { return contacts[i].fraction; }
  int Side(int i) const { return contacts[i].side; }
  // Watches contact `from` and those after it (once; every one of them still exists).
  void Watch(int from) {
    if (watchedFrom <= count) return;
    for (int i = from; i < count; ++i) new (&watched[i]) SmartPtr<WorldElemBase>(contacts[i].element);
    watchedFrom = from;
  }

 private:
  struct Found {
    WorldElemBase* element;
    float fraction;
    int side;
  };
  struct alignas(SmartPtr<WorldElemBase>) Slot {
    std::byte bytes[sizeof(SmartPtr<WorldElemBase>)];
  };
  SmartPtr<WorldElemBase>& Watched(int i) { return *std::launder(reinterpret_cast<SmartPtr<WorldElemBase>*>(&watched[i])); }
  Found contacts[kMaximum];
  Slot watched[kMaximum];
  int count = 0;
  // Contacts from here on are watched; kMaximum + 1 while none is.
  int watchedFrom = kMaximum + 1;
};

}  // namespace

bool WorldCtrl::OnDifferentLevels(WorldElemGridBase* a, WorldElemGridBase* b, float maxHeightDifference) {
  if (!a || !b) return false;
  if (a->IsOnFloorObject() == b->IsOnFloorObject()) return false;
  return std::fabs(a->GetGroundZ() - b->GetGroundZ()) > maxHeightDifference;
}

int WorldCtrl::LevelOf(WorldElemGridBase* element) { return element ? (element->groundFlags & 0x0F) : -1; }

bool WorldCtrl::WallTouchesCircle(const VSD_WallIntern* wall, float radius, int& side, float px, float py) {
  const Vec2 rel = Vec2{px, py} - wall->start;
  Vec2 ab;
  SolveBasis2D({0.0f, 0.0f}, wall->normal, wall->direction, rel, ab);
  side = ab.x < 0.0f ? 1 : -1;
  if (ab.y >= 0.0f && ab.y <= wall->GetLength() && ab.x >= -radius && ab.x <= radius) return true;
  return Length(rel) < radius || Length(Vec2{px, py} - wall->end) < radius;
}

bool WorldCtrl::IsFloorObjectNear(float radius, float px, float py) {
  if (!std::isfinite(px) || !std::isfinite(py)) return false;
  const int cx = QueryCell(px), cy = QueryCell(py);
  const int margin = int(std::ceil(float(tileW) * float(visibleTiles) / 2.0f / 512.0f)) + 4;
  int x0, y0, x1, y1;
  CellWindow(cx, cy, margin, x0, y0, x1, y1);
  bool near = false;
  ForEachFloorElementInCells(x0, y0, x1, y1, [&](WorldElem* e) {
    if (near || !e->IsSceneObjectType() || e->IsInactive() || !(e->floorKind & 3)) return;
    if (Length(e->GetPos() - Vec2{px, py}) <= radius + e->vsize) near = true;
  });
  return near;
}

// --- moves ------------------------------------------------------------------------------------

int WorldCtrl::MoveBy(WorldElem* element, float dt, int slideMode, const Vec2* wantedPoint, WorldElem* target,
                      bool probeOnly, float dx, float dy) {
  if (!element) return 0;
  const Vec2 p = element->GetPos();
  if (dx == 0.0f && dy == 0.0f) return 1;
  if (element->changed) element->UpdateGround(p.x, p.y);
  // A contact script may end the element (or a solid child may): the move then stops at once.
  const SmartGuard alive(element);
  Vec2 out;
  const int r = MoveStep(target, element, out, dt, slideMode, 0, p.x, p.y, p.x + dx, p.y + dy, GetGameTime());
  if (!alive) return 0;
  if (r == 0) {
    if (probeOnly) return 0;
    if (wantedPoint) {
      const Vec2 achieved = out - p, wanted = *wantedPoint - p;
      const float allowed = 1.5708f;
      if (Length(wanted) > element->GetRadiusForHits() && Length(achieved) > 0.0f) {
        const float c = Dot(UnitOrZero(achieved), UnitOrZero(wanted));
        const float angle = std::acos(std::max(-1.0f, std::min(1.0f, c)));
        if (angle > allowed) {
          if (element->IsCreature()) element->OnMoveRefused();
          return 0;
        }
      }
    }
  }
  Vec2 local = out;
  WorldElemGridBase* root = element->GetRootParent(true);
  if (element->parent.Get() && root != element) {
    const Vec2 rp = root->GetPos();
    const double a = -double(root->GetAngle());
    const Vec2 rel = out - rp;
    local = {float(rel.x * std::cos(a) - rel.y * std::sin(a)), float(rel.y * std::cos(a) + rel.x * std::sin(a))};
  }
  // Solid attached children must be able to follow.
  struct CollData {
    int index;
    Vec2 achieved;
  };
  std::vector<CollData> blocked;
  const Vec2 displacement = out - p;
  for (int i = 0; i < element->children.GetCount(); ++i) {
    auto* child = dynamic_cast<WorldElem*>(element->children.GetAt(i)->Get());
    if (!child || !child->solid || !child->IsWorldElem() || child->elementType == kElemLight) continue;
    const Vec2 c = child->GetPos();
    Vec2 childOut;
    const bool free = SweepStep(child, childOut, dt, slideMode, 0, c.x, c.y, c.x + displacement.x,
                                c.y + displacement.y, GetGameTime()) != 0;
    if (!alive) return 0;
    if (!free) {
      if (probeOnly) return 0;
      blocked.push_back({i, childOut - c});
    }
  }
  if (!blocked.empty()) {
    bool found = false;
    for (const CollData& d : blocked) {
      if (MoveBy(element, dt, slideMode, nullptr, target, true, d.achieved.x, d.achieved.y)) {
        return 0;  // the probing move stored the position already
      }
      if (!alive) return 0;
    }
    if (!found) return 0;
  }
  if (element->IsFlying()) {
    const float before = element->GetGroundZ();
    element->SetPos(local.x, local.y);
    const float rise = element->GetGroundZ() - before;
    if (rise > 0.0f) element->SetZ(rise > element->z ? 0.0f : element->z - rise);
  } else {
    element->SetPos(local.x, local.y);
  }
  return r;
}

int WorldCtrl::MoveStep(WorldElem* target, WorldElem* element, Vec2& out, float dt, int slideMode, int depth,
                        float x0, float y0, float x1, float y1, double time) {
  const float len = Length(Vec2{x1 - x0, y1 - y0});
  if (len == 0.0f) {
    out = {x1, y1};
    return 1;
  }
  moveTarget = target;
  // A sweep that ends its mover reports the step as blocked: a blocked sub-step returns at once,
  // and a free one leaves the mover alive.
  int r;
  if (len > kSubStepLength && IsFloorObjectNear(len / 2.0f, (x0 + x1) / 2.0f, (y0 + y1) / 2.0f)) {
    const int n = std::min(1 + int(len / kSubStepLength), maxSubSteps);
    Vec2 reached{x0, y0};
    for (int i = 1; i < n; ++i) {
      const Vec2 goal{x0 + (x1 - x0) * float(i) / float(n), y0 + (y1 - y0) * float(i) / float(n)};
      Vec2 step;
      if (!SweepStep(element, step, dt / float(n), slideMode, depth, reached.x, reached.y, goal.x, goal.y, time)) {
        out = step;
        moveTarget = nullptr;
        return 0;
      }
      reached = step;
      element->UpdateGround(reached.x, reached.y);
      element->changed = 1;
    }
    r = SweepStep(element, out, dt / float(n), slideMode, depth, reached.x, reached.y, x1, y1, time);
  } else {
    r = SweepStep(element, out, dt, slideMode, depth, x0, y0, x1, y1, time);
  }
  moveTarget = nullptr;
  return r;
}

int WorldCtrl::SweepStep(WorldElem* element, Vec2& out, float dt, int slideMode, int depth, float x0, float y0,
                         float x1, float y1, double time) {
  int result = 1;
  bool flyingThrough = false;
  Vec2 end{x1, y1};
  const Vec2 start{x0, y0};
  // The mover's own contact scripts may end it: the step then stops, touching nothing more.
  const SmartGuard alive(element);
  if (!element->IsOnFloorObject()) {
    float slope = 0.0f;
    Vec2 contour, along;
    const int s = CheckSteepSlope(maxSlopeTangent, x0, y0, x1, y1, slope, contour, along);
    if (s != 0) {
      const float len = Length(end - start);
      if (element->IsFlying() && element->IsCreature() && element->z > len * slope) {
        flyingThrough = true;
      } else if (!element->CanStepOnto(x1, y1)) {
        const Vec2 dir = UnitOrZero(along);
        end = start + along - dir * 0.01f;
        element->OnCollision(nullptr, s);
        if (!alive) {
          out = start;
          return 0;
        }
        result = 0;
      }
    }
  }
  // The edge of the level's active floor stops a walker as a wall does: the end point stays
  // inside it by the walker's wall radius, so that a move across the edge slides along it.
  if (element->IsCreature() && W > 0 && H > 0) {
    const float x0Edge = float(activeX1) * tileW, x1Edge = float(activeX2 + 1) * tileW;
    const float y0Edge = float(activeY1) * tileH, y1Edge = float(activeY2 + 1) * tileH;
    const float rx = std::min(element->movementSize, (x1Edge - x0Edge) / 2.0f);
    const float ry = std::min(element->movementSize, (y1Edge - y0Edge) / 2.0f);
    const Vec2 inside{std::clamp(end.x, x0Edge + rx, x1Edge - rx), std::clamp(end.y, y0Edge + ry, y1Edge - ry)};
    if (!(inside == end)) {
      end = inside;
      element->OnCollision(nullptr, 0);
      if (!alive) {
        out = start;
        return 0;
      }
      result = 0;
    }
  }
  wallCollisions.Clear();
  eventCollisions.Clear();
  stepMove = end - start;
  lastFreeMove = {};
  lastContactNormal = {};
  result &= ResolveMoveCollision(element, out, dt, slideMode, depth, start.x, start.y, end.x - start.x,
                                 end.y - start.y, time);
  if (!alive) return 0;
  element->SetMovementTarget(lastFreeMove);
  for (int i = 0; i < wallCollisions.GetCount(); ++i) {
    WallCollisionData* entry = wallCollisions.GetAt(i);
    auto* wall = static_cast<VSD_WallIntern*>(entry->wall.Get());
    if (!wall || wall->onLeave.IsEmpty()) continue;
    int side = 0;
    if (WallTouchesCircle(wall, entry->radius, side, out.x, out.y)) continue;
    SetScriptObject(1, element->objectId);
    SetScriptObject(2, side);
    const Vec2 before = element->GetPos();
    CallScript(wall->onLeave, nullptr, 1, 1, "wall:OnLeave", 1, 255);
    if (!alive) return 0;
    const Vec2 after = element->GetPos();
    if (!(after == before)) out = after;
  }
  if (!flyingThrough && W > 0 && H > 0 && !vertexHeights.empty() && !element->IsOnFloorObject()) {
    const Vec3 n = GetFloorNormal(out.x, out.y);
    const float horizontal = std::sqrt(n.x * n.x + n.y * n.y);
    const float slope = n.z > 0.0f ? horizontal / n.z : 9e9f;
    if (slope >= maxSlopeTangent && !element->CanStepOnto(out.x, out.y)) {
      // The element stays where it was; the move is reported as blocked.
      out = start;
      return 0;
    }
  }
  return result;
}

int WorldCtrl::ResolveMoveCollision(WorldElem* element, Vec2& out, float dt, int slideMode, int depth, float x0,
                                    float y0, float dx, float dy, double time) {
  const Vec2 P{x0, y0}, V{dx, dy};
  // The outermost sweep's end drops what it gathered.
  struct Nesting {
    WorldCtrl& world;
    explicit Nesting(WorldCtrl& w) : world(w) { ++world.sweepNesting; }
    ~Nesting() {
      if (--world.sweepNesting == 0) world.sweepCandidates.valid = false;
    }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
  } nesting(*this);
  if (depth >= 2 && element->GetAIControlOverride() == 0 && Dot(V, stepMove) < 0.0f) {
    out = P;
    return 0;
  }
  if (depth == 0) moveCollider = nullptr;
  const float len = Length(V);
  if (len == 0.0f) {
    out = P;
    return 1;
  }
  const Vec2 mid = P + V / 2.0f;
  const float reach = len / 2.0f + 1.0f;
  const int cx = SweepCell(x0), cy = SweepCell(y0);
  const float rf = std::trunc(len / 512.0f + 2.0f);
  const int r = rf > 1e6f ? 1000000 : int(rf);
  int gx0, gy0, gx1, gy1;
  CellWindow(cx, cy, r, gx0, gy0, gx1, gy1);
  float best = 1.0f;
  WorldElemBase* blocker = nullptr;
  Vec2 tangent, normal;
  // A blocking element the mover overlaps at the start stops the move at once; it is met
  // head on, the tangent turned along the move.
  auto stopAtStart = [&](WorldElem* X) {
    best = 0.0f;
    blocker = X;
    const Vec2 away = UnitOrZero(P - X->GetPos());
    tangent = {-away.y, away.x};
    if (Dot(tangent, V) < 0.0f) tangent = -tangent;
    normal = away;
  };
  bool pushed = false;
  Vec2 pushOffset;
  ContactList contacts;
  bool blockerStartedOutside = false, blockerAccepts = false;
  // A projectile moves for its own shot: its pierce rules apply, and it is thinner against
  // walls and against the friends of its owner.
  auto* shot = element->elementType == kElemProjectile ? dynamic_cast<Projectile*>(element) : nullptr;
  const float friendlyFactor = shot && shot->shot ? shot->shot->FriendlySizeFactor : 1.0f;
  WorldElem* shotOwner = shot ? (shot->creator ? shot->creator.Get() : static_cast<WorldElem*>(shot)) : nullptr;
  const float wallRadius = element->movementSize * friendlyFactor;
  // The largest radius the mover can take against another element: an element farther from
  // the step's middle than its own size, this and the reach is passed over before anything
  // else is asked of it.
  const float hitRadius = element->GetRadiusForHits();
  const float widestMover = std::max({hitRadius, hitRadius * friendlyFactor, element->movementSize});
  const WorldElemGridBase* ownRoot = element->GetRootParent(true);
  const bool flying = element->IsFlying();
  // In a crowded cell only the elements near the step are walked, in the order of the list.
  NearSlotList near(*this);
  std::vector<int32_t>& nearSlots = *near.slots;
  // A top-level sweep asks the cells once for itself and its slides: every element that one
  // of them could meet lies within the move's length + 1 + the mover's widest radius of the
  // start (the slides travel at most what is left of the move). A slide takes those answers
  // while nothing in the grid moved since and its own reach lies inside theirs.
  SweepCandidates& gathered = sweepCandidates;
  const bool gathering = depth == 0 && sweepNesting == 1;
  const bool reusing = !gathering && gathered.valid && gathered.mover == element && gathered.changes == gridChanges &&
                       gx0 >= gathered.x0 &&
                       gx1 <= gathered.x1 && gy0 >= gathered.y0 && gy1 <= gathered.y1 &&
                       Length(mid - gathered.centre) + widestMover + reach <= gathered.radius;
  if (gathering) {
    gathered.valid = false;
    gathered.changes = gridChanges;
    gathered.centre = P;
    gathered.radius = (len + 1.0f + widestMover) * 1.001f + 1.0f;
    gathered.x0 = gx0;
    gathered.y0 = gy0;
    gathered.x1 = gx1;
    gathered.y1 = gy1;
    gathered.cells.clear();
    gathered.slots.clear();
    gathered.active.clear();
    gathered.mover = element;
    // A shot's radii depend on whom its owner fights: it judges each element anew.
    gathered.judged.clear();
    gathered.judgedHold = !shot && element->elementType != kElemProjectile;
    gathered.lastScan.valid = false;
  }
  using Judged = SweepCandidates::Judged;
  // Everything the sweep asks of an element X that does not depend on the move vector: whether
  // it takes part at all, the combined radius and whether it is solid and blocks the mover.
  auto judge = [&](WorldElem* X, bool attached) {
    Judged j;
    j.element = X;
    j.state = Judged::kNoPart;
    // An item with a wall box takes no part: its walls collide instead.
    if (ItemObj::HasWallBox(X)) return j;
    if ((attached ? X->GetRootParent(true) : X) == ownRoot) return j;
    const bool area = X->elementType == kElemEvent && dynamic_cast<EventObj*>(X);
    if (!area && OnDifferentLevels(X, element, 50.0f)) return j;
    float moverRadius = X->IsCreature() ? hitRadius : element->movementSize;
    if (shot && !shotOwner->IsHostileTo(X, true)) moverRadius = hitRadius * friendlyFactor;
    j.combinedRadius = X->size + moverRadius;
    if (j.combinedRadius <= 0.0f) return j;
    j.solid = (element->canMoveThroughFlags & 2)
                  ? false
                  : (element->elementType == kElemProjectile ? X->solidForProjectiles != 0 : X->solid != 0);
    if (area) {
      // What an event area answers changes within the step: it is asked each time.
      j.state = Judged::kAnew;
      return j;
    }
    j.blocks = j.solid || (shot && (X->IsCreature() || ItemObj::SimulatesCreature(X)));
    if (!element->solid && X->IsCreature()) j.blocks = false;
    if (X->elementType == kElemProjectile) j.blocks = true;
    if (!j.blocks && X->onCollision.IsEmpty() && element->onCollision.IsEmpty()) return j;
    j.state = Judged::kTakesPart;
    return j;
  };
  // A slide from the point and with the vector of the slide before it (a mover held where it
  // stands by what it overlaps) walks the same cells of the same crowd: it finds what that one
  // found.
  SweepCandidates::Scan& scan = gathered.lastScan;
  const auto same = [](Vec2 a, Vec2 b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y);
  };
  const bool repeated = reusing && gathered.judgedHold && scan.valid && same(scan.start, P) && same(scan.move, V);
  bool areaSeen = false;
  if (repeated) {
    best = scan.best;
    blocker = scan.blocker;
    tangent = scan.tangent;
    normal = scan.normal;
    pushed = scan.pushed;
    pushOffset = scan.pushOffset;
    for (int i = 0; i < scan.contactCount; ++i)
      contacts.Add(scan.contacts[i].element, scan.contacts[i].fraction, scan.contacts[i].side);
  }
  // The cells of the window, x outer and y inner; a slide that takes the gathered candidates
  // walks only those of them that hold walls or candidates, in the same order.
  const int windowDown = std::max(gy1 - gy0 + 1, 0);
  const int visits = repeated ? 0
                     : reusing ? int(gathered.active.size())
                               : std::max(gx1 - gx0 + 1, 0) * windowDown;
  const Vec2 askedCentre = gathering ? P : mid;
  const float askedRadius = gathering ? gathered.radius : widestMover + reach;
  const bool passOverFar = nearIndex.CellCount() == gridCells.size() && CellNearIndex::Answers(askedCentre, askedRadius);
  for (int visit = 0; visit < visits; ++visit) {
      int i, j;
      const SweepCandidates::Active* activeCell = nullptr;
      if (reusing) {
        activeCell = &gathered.active[size_t(visit)];
        i = activeCell->x;
        j = activeCell->y;
        if (i < gx0 || i > gx1 || j < gy0 || j > gy1) continue;
      } else {
        i = gx0 + visit / windowDown;
        j = gy0 + visit % windowDown;
      }
      VSD_GridCell* cell = GetGridCell(i, j);
      for (int k = 0; k < cell->walls.GetCount(); ++k) {
        auto* w = static_cast<VSD_WallIntern*>(cell->walls.GetAt(k));
        if (w->GetRootParent(true) == ownRoot) continue;
        if (Length(mid - w->centre) > w->halfLength + reach + wallRadius) continue;
        WorldElemBase* forwarded = w->forwardCollisionsToParent ? w->GetParent() : nullptr;
        const bool hasScript = !w->onCollision.IsEmpty() || (forwarded && !forwarded->onCollision.IsEmpty());
        if (!w->solid && !hasScript && w->onLeave.IsEmpty()) continue;
        if (!w->AcceptsContactWith(element, 1)) continue;
        const int side = w->GetSide(P.x, P.y);
        const bool solidHere = !(element->canMoveThroughFlags & 1) && w->CanPassFromSide(side);
        const SweepResult s = SweepCircleWall(wallRadius, solidHere ? 0.5f : 0.0f, w->start - P, w->end - P, V);
        float c = 1.0f;
        if (s.hit) {
          if (s.t < 1.0f) c = s.t;
          bool passesOver = false;
          if (flying) {
            const float u = Dot(P - w->start, w->direction) / std::max(w->GetLength(), 1e-6f);
            passesOver = element->GetGroundZ() + element->z > w->GetTopAt(u);
          }
          if (!passesOver && solidHere && s.t < best) {
            best = s.t;
            blocker = w;
            tangent = s.tangent;
            normal = s.normal;
          }
        }
        if (s.slidePointValid && c > s.t) {
          pushed = true;
          pushOffset = s.slidePoint;
        }
        if (c < 1.0f) contacts.Add(w, c, side);
        if (!solidHere && !w->onLeave.IsEmpty()) {
          bool listed = false;
          for (int q = 0; q < wallCollisions.GetCount(); ++q)
            if (wallCollisions.GetAt(q)->wall.Get() == w) listed = true;
          if (!listed) {
            const int slot = wallCollisions.Add();
            wallCollisions.GetSlot(slot)->wall = w;
            wallCollisions.GetSlot(slot)->radius = wallRadius;
          }
        }
      }
      bool indexed;
      int walked;
      const int32_t* slotList;
      Judged* judgedCell = nullptr;
      if (reusing) {
        const SweepCandidates::Cell& known = gathered.cells[size_t(activeCell->cell)];
        indexed = true;
        walked = known.count;
        slotList = gathered.slots.data() + known.first;
        if (gathered.judgedHold) judgedCell = gathered.judged.data() + known.first;
      } else {
        // A cell whose index has nothing near is passed over without asking it.
        if (passOverFar &&
            nearIndex.HoldsNothingNear(i + j * cellsAcross, cell, cell->elements.GetCount(), askedCentre, askedRadius)) {
          indexed = true;
          nearSlots.clear();
        } else {
          indexed = NearElementSlots(i, j, askedCentre, askedRadius, nearSlots);
        }
        walked = indexed ? int(nearSlots.size()) : cell->elements.GetCount();
        slotList = nearSlots.data();
      }
      const int32_t firstKept = int32_t(gathered.slots.size());
      for (int k = 0; k < walked; ++k) {
        Judged* note = judgedCell ? judgedCell + k : nullptr;
        WorldElem* X;
        if (note && note->state != Judged::kUnknown) {
          if (note->state == Judged::kNoPart) continue;
          X = note->element;
        } else {
          WorldElemGridBase* entry = indexed ? cell->elements.GetSlot(slotList[k]) : cell->elements.GetAt(k);
          X = entry ? entry->AsWorldElem() : nullptr;
          if (gathering && X && X != element) {
            // Kept for the slides: every element that may lie within the gathered reach of the
            // start (its size added); an attached one goes where its parent turns, so always.
            const Vec2 apart = X->parent.Get() ? Vec2{} : Vec2{X->x, X->y} - P;
            const float keep = (X->size + gathered.radius) * 1.001f + 1.0f;
            if (!(keep < 0.0f || Dot(apart, apart) > keep * keep)) {
              gathered.slots.push_back(indexed ? slotList[k] : X->cellListIndex);
              gathered.judged.emplace_back();
              if (gathered.judgedHold) {
                note = &gathered.judged.back();
                note->element = X;
                note->attached = X->parent.Get() != nullptr;
                note->size = X->size;
                note->position = {X->x, X->y};
              }
            }
          }
          if (!X || X == element || X->IsInactive()) {
            if (note) note->state = Judged::kNoPart;
            continue;
          }
        }
        // An element of its own (no parent) is where its fields say: no call for its place.
        // A gathered element's place and size are its note's (nothing moved since).
        const bool attached = note ? note->attached : X->parent.Get() != nullptr;
        const Vec2 XP = attached ? X->GetPos() : note ? note->position : Vec2{X->x, X->y};
        const float farthest = (note ? note->size : X->size) + widestMover + reach;
        if (farthest < 0.0f) continue;
        const Vec2 apart = XP - mid;
        // Squared, with a margin for the rounding of the root the exact test below takes.
        if (Dot(apart, apart) > farthest * farthest * 1.0001f) continue;
        Judged judgement;
        if (note && note->state == Judged::kTakesPart) {
          judgement = *note;
        } else {
          judgement = judge(X, attached);
          if (note) {
            judgement.attached = note->attached;
            judgement.size = note->size;
            judgement.position = note->position;
            *note = judgement;
          }
        }
        if (judgement.state == Judged::kNoPart) continue;
        const float R = judgement.combinedRadius;
        const Vec2 rel = XP - P;
        if (Length(XP - mid) > R + reach) continue;
        bool solid = judgement.solid;
        if (judgement.state == Judged::kAnew) {
          areaSeen = true;
          auto* area = static_cast<EventObj*>(X);
          // An event area is offered each (area, started outside) contact once per step; one
          // that accepts the mover is a contact that the move continues through.
          const bool startedOutside = Length(rel) > R;
          if (element->elementType == kElemProjectile && !startedOutside && !area->activateOnExit) solid = false;
          const bool accepts =
              !IsEventContactListed(area, startedOutside) && area->AcceptsContactWith(element, startedOutside ? 1 : 0);
          if (!solid && !accepts) continue;
          const SweepResult s = SweepCirclePoint(rel, R, solid ? 0.5f : 0.0f, V);
          float c = 1.0f;
          if (s.hit) {
            float t = s.t;
            if (startedOutside && !solid) t = std::min(t + 0.25f / len, 1.0f);
            if (t < 1.0f) c = t;
            const bool above = flying && element->GetGroundZ() + element->z > area->heightToFlyAbove;
            // A mover whose step ends less than the push inside the area has still entered it:
            // the next step starts inside, where entering can no longer be seen. Such an entry
            // is offered at the end of the step (no contact is recorded for it) when nothing
            // blocks the step before (every blocker sets best).
            const bool entersAtEnd = startedOutside && !solid && s.t < 1.0f && t >= 1.0f && !blocker;
            if (!above && (t < best || entersAtEnd)) {
              best = t;
              blocker = X;
              tangent = s.tangent;
              normal = s.normal;
              blockerStartedOutside = startedOutside;
              blockerAccepts = accepts;
            }
          }
          if (c < 1.0f) contacts.Add(X, c, 0);
          continue;
        }
        const bool blocks = judgement.blocks;
        if (!note || !note->accepts) {
          const bool accepts = X->AcceptsContactWith(element, 1);
          if (note) note->accepts = accepts ? 1 : 2;
          if (!accepts) continue;
        } else if (note->accepts != 1) {
          continue;
        }
        if (Length(rel) <= R && shot) {
          // A shot overlapping an element at its start: only in its first flight step, and
          // only a hostile element other than its shooter counts; it is pierced or stops it.
          if (shot->firstStep && X != shot->shooter.Get() && X->IsHostileTo(shot, true) &&
              X->elementType != kElemProjectile) {
            if (ShotPassesThrough(shot, X)) {
              if (X != shot->creator.Get()) CreatureObj::RecordAttackHit(shot, X);
            } else if (blocks && best > 0.0f) {
              stopAtStart(X);
            }
          }
          continue;
        }
        if (Length(rel) <= R) {
          // Overlapping at the start: a blocking element stops the move at once.
          if (blocks && best > 0.0f) stopAtStart(X);
          continue;
        }
        // The sweep finds no contact with an element farther off than both skins and the move,
        // nor with one the move leaves behind (by a margin that no rounding turns round): such
        // an element is passed over without it.
        const float skin = solid ? 0.5f : 0.0f;
        const float distance = Length(rel);
        if (distance - R > 2.0f * skin + len || Dot(V, rel) < -1e-3f * len * distance) continue;
        const SweepResult s = SweepCirclePoint(rel, R, skin, V, distance, len);
        float c = 1.0f;
        if (s.hit) {
          if (s.t < 1.0f) c = s.t;
          // Shots pass through what they pierce, which joins their hit list; a shot ignores
          // other shots.
          if (shot && X->elementType == kElemProjectile) continue;
          if (shot && ShotPassesThrough(shot, X)) {
            CreatureObj::RecordAttackHit(shot, X);
            continue;
          }
          if (auto* flying = X->elementType == kElemProjectile ? dynamic_cast<Projectile*>(X) : nullptr;
              flying && !shot && ShotPassesThrough(flying, element)) {
            CreatureObj::RecordAttackHit(flying, element);
            continue;
          }
          if (blocks && s.t < best) {
            best = s.t;
            blocker = X;
            tangent = s.tangent;
            normal = s.normal;
          }
        }
        if (c < 1.0f) contacts.Add(X, c, 0);
      }
      if (gathering) {
        SweepCandidates::Cell known;
        known.first = firstKept;
        known.count = int32_t(gathered.slots.size()) - firstKept;
        if (known.count > 0 || cell->walls.GetCount() > 0) gathered.active.push_back({i, j, int32_t(gathered.cells.size())});
        gathered.cells.push_back(known);
      }
  }
  // What was gathered holds only if nothing moved while the cells were walked.
  if (gathering) gathered.valid = gathered.changes == gridChanges;
  if (reusing && !repeated) {
    scan.valid = gathered.judgedHold && !areaSeen;
    if (scan.valid) {
      scan.start = P;
      scan.move = V;
      scan.best = best;
      scan.blocker = blocker;
      scan.tangent = tangent;
      scan.normal = normal;
      scan.pushed = pushed;
      scan.pushOffset = pushOffset;
      scan.contactCount = contacts.Count();
      for (int i = 0; i < contacts.Count(); ++i)
        scan.contacts[i] = {contacts.Element(i), contacts.Fraction(i), contacts.Side(i)};
    }
  }
  // Both parties of every contact up to the blocking one are told. What they run may end the
  // mover or the contacts left: from the first contact that may run something on (a party
  // with a script or influences), the mover and those contacts are watched.
  // The blocking element is watched as well: a script that ends it leaves nothing to slide
  // along.
  SmartPtr<WorldElem> alive;
  SmartPtr<WorldElemBase> heldBlocker;
  bool watching = false;
  for (int i = 0; i < contacts.Count() && (!watching || alive); ++i) {
    WorldElemBase* other = contacts.Element(i);
    if (!other || contacts.Fraction(i) > best) continue;
    const int side = contacts.Side(i);
    VSD_WallIntern* w = other->elementType == kElemWall ? static_cast<VSD_WallIntern*>(other) : nullptr;
    WorldElemBase* p = w && w->forwardCollisionsToParent ? w->GetParent() : nullptr;
    WorldElemBase* told = p && side == 1 ? p : other;
    if (ContactRunsNothing(element) && ContactRunsNothing(told)) {
      // Nothing runs: neither party can end.
      told->OnCollision(element, side);
      element->OnCollision(told, side);
      continue;
    }
    gathered.judgedHold = false;
    if (!watching) {
      watching = true;
      alive = element;
      heldBlocker = blocker;
      contacts.Watch(i);
    }
    // A party that the other's script ended is not told of the contact.
    const SmartGuard toldAlive(told);
    told->OnCollision(element, side);
    if (!alive) break;
    if (toldAlive) element->OnCollision(told, side);
  }
  if (watching && !alive) {
    out = P;
    return 0;
  }
  if (watching && blocker && !heldBlocker) {
    // The blocker is gone: the mover stops where it met it, with nothing to name.
    out = P + V * best;
    moveCollider = nullptr;
    return 0;
  }
  if (!blocker) {
    out = pushed ? P + pushOffset : P + V;
    if (depth >= 1) lastFreeMove = V;
    return 1;
  }
  const Vec2 C = P + V * best;
  if (auto* area = blocker->elementType == kElemEvent ? dynamic_cast<EventObj*>(blocker) : nullptr) {
    if (!IsEventContactListed(area, blockerStartedOutside)) {
      const int slot = eventCollisions.Add();
      eventCollisions.GetSlot(slot)->event = area;
      eventCollisions.GetSlot(slot)->startedOutside = blockerStartedOutside ? 1 : 0;
      // Only a mover that the area's filter accepted activates it; its script may change
      // what the sweeps judged.
      gathered.judgedHold = false;
      alive = element;
      const SmartGuard areaAlive(area);
      if (blockerAccepts && area->Activate(element, blockerStartedOutside ? 1 : 0, time + double(best * dt)) == 0) {
        out = C;
        return 0;
      }
      if (!alive) {
        out = C;
        return 0;
      }
      // An area that its activation ended no longer stands in the way.
      if (!areaAlive) area = nullptr;
    }
    // The move goes on through the area; the depth bound keeps a mover that passes everything
    // (NoCollisions) from continuing without end.
    const bool passes =
        !area || element->noCollisions || ((!area->solid || !blockerStartedOutside) && depth <= 1);
    if (passes && depth < kMaxEventPassDepth)
      return ResolveMoveCollision(element, out, (1.0f - best) * dt, slideMode, depth + 1, C.x, C.y, P.x + V.x - C.x,
                                  P.y + V.y - C.y, time + double(best * dt));
    if (!area) {
      out = C;
      return 0;
    }
  }
  moveCollider = blocker;
  WorldElemBase* touched = blocker->elementType == kElemWall ? blocker->GetParent() : blocker;
  if (touched && touched == static_cast<WorldElemBase*>(moveTarget.Get())) element->OnTouchedMoveTarget();
  Vec2 S;
  if (element->noCollisions) {
    S = V;
  } else if (slideMode != 0) {
    S = tangent * Dot(tangent, V);
  } else {
    S = tangent * len;
    if (Dot(tangent, V) <= 0.0f) S = -S;
  }
  if (!element->noCollisions) {
    const float ss = Dot(S, S);
    element->velocity = ss > 0.0f ? S * (Dot(element->velocity, S) / ss) : Vec2{0.0f, 0.0f};
  }
  if (depth >= 2 || element->elementType == kElemProjectile) {
    out = C;
    return 0;
  }
  if (depth == 0 && element->GetAIControlOverride() == 1 && Dot(S, element->GetMovementTarget()) < -0.0001f) S = -S;
  if (depth == 1 && Dot(UnitOrZero(S), lastContactNormal) < -0.0001f) S = -S;
  lastContactNormal = normal;
  ResolveMoveCollision(element, out, (1.0f - best) * dt, slideMode, depth + 1, C.x, C.y, S.x * (1.0f - best),
                       S.y * (1.0f - best), time + double(best * dt));
  return 0;
}

// --- the elements' own motion -----------------------------------------------------------------

int WorldCtrl::UpdateMovement(WorldElem* element, Vec2& out, float dt, int depth) {
  const Vec2 p = element->GetPos();
  // Pushes become velocity.
  if (element->push.x != 0.0f || element->push.y != 0.0f) {
    element->velocity = element->velocity + element->push;
    element->push = {};
  }
  if (element->FollowsPath()) return UpdatePathMotion(element, out, dt, depth);
  const float s = Length(element->velocity);
  if (s == 0.0f) {
    out = p;
    return 1;
  }
  const float a = element->friction[0], k = element->friction[1];
  float distance, used;
  if (k > 0.0f) {
    const float stop = a > 0.0f ? std::log(1.0f + k * s / a) / k : 9e9f;
    used = std::min(dt, stop);
    distance = (1.0f - std::exp(-k * used)) * (k * s + a) / (k * k) - used * a / k;
  } else if (a > 0.0f) {
    used = std::min(dt, s / a);
    distance = (s - a * used / 2.0f) * used;
  } else {
    used = dt;
    distance = s * dt;
  }
  const Vec2 goal = p + element->velocity * (distance / s);
  const SmartGuard alive(element);
  const int r = MoveStep(nullptr, element, out, used, 1, depth, p.x, p.y, goal.x, goal.y, GetGameTime());
  if (!alive) return 0;
  element->SetPos(out.x, out.y);
  // Friction slows the element down.
  const float newSpeed = k > 0.0f ? std::max(0.0f, (s + a / k) * std::exp(-k * used) - a / k) : std::max(0.0f, s - a * used);
  const Vec2 dir = UnitOrZero(element->velocity);
  element->velocity = dir * std::min(newSpeed, Length(element->velocity));
  return r;
}

int WorldCtrl::UpdatePathMotion(WorldElem* element, Vec2& out, float dt, int depth) {
  BezierSpline<Vec2>& path = element->movePath;
  const float length = path.loop ? std::fabs(path.loopEnd) : 0.0f;
  float& t = element->pathStartTime;
  if (path.loop) t = FloatModulo(length, t);
  Vec2 tangent;
  const Vec2 goal = element->GetPathPoint(t, &tangent);
  const Vec2 p = element->GetPos();
  const SmartGuard alive(element);
  const int r = MoveStep(nullptr, element, out, dt, 1, depth, p.x, p.y, goal.x, goal.y, GetGameTime());
  if (!alive) return 0;
  if (r != 0 || element->noCollisions) {
    const float old = t, next = t + element->pathMoveSpd * dt;
    const float end = element->pathGotoTime;
    bool stop = false;
    bool decided = false;
    if (element->pathGoto && path.loop) {
      // Across the wrap of a looping path the end lies behind the old time or ahead of the
      // wrapped new one.
      if (next < 0.0f) {
        stop = old > end || end >= FloatModulo(length, next);
        decided = stop;
      } else if (next >= length) {
        stop = end > old || FloatModulo(length, next) >= end;
        decided = stop;
      }
    }
    if (element->pathGoto && !decided) stop = (old < end && next >= end) || (old >= end && next < end);
    if (stop) {
      t = end;
      element->pathMoveSpd = 0.0f;
    } else {
      t = next;
    }
  }
  element->SetPos(out.x, out.y);
  if (element->rotateWithPath && (tangent.x != 0.0f || tangent.y != 0.0f))
    TurnTowardsAngle(element, std::atan2(tangent.y, tangent.x), dt);
  return r;
}

int WorldCtrl::TurnBy(WorldElem* element, float angle) {
  const float a = WrapAngle(angle);
  if (element->children.GetCount() > 0 && std::fabs(a) > 0.5236f) {
    const int n = int(std::ceil(std::fabs(a) * 6.0f / 3.14159265f));
    int r = 1;
    for (int i = 0; i < n; ++i) {
      r = RotateStep(element, a / float(n));
      if (!r) return 0;
    }
    return r;
  }
  return RotateStep(element, a);
}

int WorldCtrl::RotateStep(WorldElem* element, float delta) {
  const float old = element->angle;
  float target = old + delta;
  float limit = std::fabs(delta);
  int result = 1;
  const Vec2 centre = element->GetPos();
  // A child's contact scripts may end the element or the child: the turn then stops.
  const SmartGuard alive(element);
  for (int i = 0; i < element->children.GetCount(); ++i) {
    auto* child = dynamic_cast<WorldElem*>(element->children.GetAt(i)->Get());
    if (!child || !child->solid || !child->IsWorldElem()) continue;
    const SmartGuard childAlive(child);
    const Vec2 p0 = child->GetPos();
    for (int attempt = 0; attempt < 8; ++attempt) {
      element->angle = WrapAngle(target);
      const Vec2 p1 = child->GetPos();
      element->angle = old;
      Vec2 reached;
      const bool free = SweepStep(child, reached, 0.0f, 1, 999, p0.x, p0.y, p1.x, p1.y, GetGameTime()) != 0;
      if (!alive) return 0;
      if (free || !childAlive) break;
      result = 0;
      if (Length(reached - p0) < 0.5f) {
        element->angle = old;
        return 0;
      }
      const float b = std::fabs(std::atan2(Cross(p0 - centre, reached - centre), Dot(p0 - centre, reached - centre)));
      if (b < limit) {
        limit = b;
        target = old + (delta < 0.0f ? -b : b);
      } else {
        break;
      }
    }
  }
  element->angle = old;
  element->SetAngle(target);
  return result;
}

void WorldCtrl::SetAngleChecked(WorldElem* element, float angle) {
  if (element->IsCreature() && element->GetAIControlOverride() == 1) {
    const WorldElemGridBase* root = element->GetRootParent(false) ? element->GetRootParent(true) : nullptr;
    const float relative = root ? angle - root->angle : angle;
    float d = relative - element->angle;
    d = WrapAngle(d);
    if (d * element->turnSpeed < -0.01f) {
      element->turnSpeed = 0.0f;
      return;
    }
  }
  TurnBy(element, angle - element->angle);
}

int WorldCtrl::TurnTowardsAngle(WorldElem* element, float angle, float dt) {
  const float current = element->GetAngle();
  const float d = WrapAngle(angle - current);
  if (std::fabs(d) < 0.0001f) return 0;
  float speed = element->spdRot;
  if (element->IsAIControlled() && std::fabs(d) < 0.349066f) speed *= std::fabs(d) / 0.349066f;
  const float step = speed * dt;
  const float next = step > std::fabs(d) ? angle : current + d * step / std::fabs(d);
  WorldElemGridBase* p = element->GetRootParent(false);
  SetAngleChecked(element, p ? next - p->GetAngle() : next);
  return 1;
}

int WorldCtrl::TurnTowardsPoint(WorldElem* element, float dt, float px, float py) {
  const Vec2 v = Vec2{px, py} - element->GetPos();
  if (Dot(v, v) <= 0.001f) return 0;
  return TurnTowardsAngle(element, std::atan2(v.y, v.x), dt);
}

void WorldCtrl::UpdateConstantRotation(WorldElem* element) {
  const double a = double(element->baseAngle) + double(element->constantRotation) * GetGameTime();
  SetAngleChecked(element, float(a));
}

int WorldCtrl::WalkTowards(WorldElem* element, float dt, bool turn, const Vec2* extra, Vec2* plannedStep,
                           WorldElem* target, float px, float py) {
  Vec2 dir = Vec2{px, py} - element->GetPos();
  const float dist = Length(dir);
  const Vec2 w = element->GetMovementTarget();
  CreatureObj* creature = element->IsCreature() ? element->AsCreature() : nullptr;
  bool advance = true;
  float speed;
  if (Length(w) > 0.0f) {
    speed = element->GetMoveSpeedInDirection(UnitOrZero(w), dt);
  } else {
    if (creature) {
      if (creature->attackAndMove == 0) {
        // Without attack-and-move a creature turns in place first: while the goal is nearer
        // than the AI's turn-in-place distance, or while it lies more than 100 degrees off
        // its facing unless the strategy lets it move against its target.
        const float turnInPlace = creature->GetTurnInPlaceDistance();
        const float off = std::fabs(AngleDifference(creature->GetAngle(), std::atan2(dir.y, dir.x)));
        if ((turnInPlace > 0.0f && turnInPlace > dist) ||
            (dist > 0.0f && !element->GetStrategyFlag(0) && off > 1.74533f))
          advance = false;
      }
      const KI_Strategy* strategy = creature->GetCurrentStrategy();
      if (strategy && strategy->MoveForwardOnly) dir = element->GetDirection() * dist;
    }
    speed = element->GetMoveSpeedInDirection(dir, dt);
  }
  int r = 1;
  float stepLength = 0.0f;
  bool moved = false;
  if (advance && speed > 0.0f && dist > 0.0f) {
    const Vec2 u = UnitOrZero(dir);
    const Vec2 step = u * (dt * speed);
    stepLength = Length(step);
    Vec2 add = extra ? *extra : Vec2{};
    if (extra) {
      if (Dot(add, u) < 0.0f) add = add - u * Dot(add, u);
      if (Length(step + add) > dist) element->OnTouchedMoveTarget();
    }
    if (creature) creature->actionState.moveRefused = 0;
    const Vec2 wanted{px, py};
    // A contact script may end the walker: the walk then stops.
    const SmartGuard alive(element);
    if (Length(step) > dist) {
      r = MoveBy(element, dt, 0, &wanted, extra ? target : nullptr, false, dir.x + add.x, dir.y + add.y);
      if (!alive) return 0;
      if (!extra) element->OnTouchedMoveTarget();
    } else {
      if (plannedStep) *plannedStep = step;
      r = MoveBy(element, dt, 0, &wanted, target, false, step.x + add.x, step.y + add.y);
      if (!alive) return 0;
    }
    moved = true;
    if (r == 0 && moveCollider.Get()) element->OnMoveBlocked(moveCollider.Get());
  }
  if (moved && creature && creature->actionState.moveRefused) return r;
  if (turn) {
    // A blocked creature that may be interrupted faces along its slide; otherwise it faces
    // the goal, or the wanted point when the goal is within a quarter step.
    const Vec2 pos = element->GetPos();
    const Vec2 goal = moved && r == 0 && element->CanBeInterrupted() ? pos + element->GetMovementTarget() : Vec2{px, py};
    if (Length(goal - pos) > stepLength / 4.0f)
      TurnTowardsPoint(element, dt, goal.x, goal.y);
    else
      TurnTowardsPoint(element, dt, px, py);
  }
  return r;
}

void WorldCtrl::ApplyActForce(float dt, WorldElem* source) {
  const WorldElem::ActForceData& f = source->actForce;
  if (f.force == 0.0f || dt <= 0.0f) return;
  const Vec2 sp = source->GetPos();
  const float R = f.pushOutside ? source->GetRadiusForHits() + 512.0f : f.maxDist;
  const int m = std::min(int(float(visibleTiles) * float(tileW) / 512.0f + 1.0f), int((R + 511.0f) / 512.0f));
  int x0, y0, x1, y1;
  CellWindow(int((sp.x + 256.0f) / 512.0f), int((sp.y + 256.0f) / 512.0f), std::max(m, 0), x0, y0, x1, y1);
  ForEachElementInCells(x0, y0, x1, y1, [&](WorldElem* q) {
    if (q->mass <= 0.0f || WorldElemGridBase::SharesRoot(q, source)) return;
    const Vec2 d = q->GetPos() - sp;
    const float dist = Length(d);
    float overlap = 0.0f;
    if (f.pushOutside) {
      overlap = q->GetRadiusForHits() + source->GetRadiusForHits() - dist;
      if (overlap <= 0.0f) return;
    } else if (f.direction) {
      const Vec2 facing = source->GetDirection();
      const float along = Dot(d, facing), lateral = Cross(facing, d);
      if (along < 0.0f || along > f.maxDist || std::fabs(lateral) > f.maxDistY) return;
    } else if (dist > f.maxDist) {
      return;
    }
    const int kindBit = q->IsCreature() ? 1 : (q->elementType == kElemProjectile ? 4 : 2);
    if (!(f.flags & kindBit)) return;
    if (!(f.flags & (q->IsHostileTo(source, true) ? 8 : 16))) return;
    if (f.pushOutside) {
      const Vec2 n = UnitOrZero(d);
      q->velocity = q->velocity - n * Dot(q->velocity, n);
      const float impulse = std::sqrt(overlap) * q->mass * q->friction[0] * f.force * 0.1f;
      q->AddPush(n.x * impulse, n.y * impulse);
      return;
    }
    Vec2 from = sp;
    if (f.direction) from = sp + source->GetDirection() * Dot(d, source->GetDirection());
    const Vec2 qp = q->GetPos();
    if (!TraceLine(source, nullptr, kTraceWalls | kTraceActForceWalls, 0, nullptr, -1, -9e9f, from.x, from.y, qp.x,
                   qp.y))
      return;
    const float dd = Length(qp - from);
    const Vec2 n = UnitOrZero(qp - from);
    const float strength = f.force / (1.0f + f.attenuation[0] * dd + f.attenuation[1] * dd * dd);
    q->AddPush(n.x * strength * dt, n.y * strength * dt);
  });
}

bool WorldCtrl::PlaceBeside(WorldElem* anchor, WorldElem* element, float extraDistance, float angleOffset) {
  float a = anchor->GetAngle() + angleOffset;
  const float r = anchor->GetRadiusForHits() + element->GetRadiusForHits() + 1.0f + extraDistance;
  const Vec2 base = anchor->GetPos();
  for (int i = 0; i < 6; ++i, a += 1.0472f) {
    const Vec2 p = base + Vec2{std::cos(a), std::sin(a)} * r;
    if (!TraceLine(anchor, nullptr, 27, 0, element, LevelOf(anchor), -9e9f, base.x, base.y, p.x, p.y)) continue;
    float slope = 0.0f;
    Vec2 contour, along;
    if (CheckSteepSlope(maxSlopeTangent, p.x, p.y, p.x, p.y, slope, contour, along) != 0) continue;
    element->SetAngle(a);
    element->SetPos(p.x, p.y);
    return true;
  }
  return false;
}

int WorldCtrl::IsReachableAlong(WorldElem* shooter, float radius, Vec2 direction, float tolerance, WorldElem* target,
                                float px, float py) {
  const Vec2 s = shooter->GetPos();
  const Vec2 d = Vec2{px, py} - s;
  const float along = Dot(d, direction);
  if (!(along > 0.0f)) return 0;
  const float lateral = Length(d - direction * along);
  const float r = std::max(radius, 1.0f);
  float distance;
  if (lateral > r) {
    const float off = (lateral - r) / along;
    if (off * off > tolerance * tolerance) return 0;
    distance = along - 0.1f;
  } else {
    // A radius below 1 with the point between it and 1 off the axis counts as on the edge.
    distance = along - std::sqrt(std::max(0.0f, radius * radius - lateral * lateral)) - 0.1f;
    if (distance < 0.0f) return 1;
  }
  const Vec2 e = s + direction * distance;
  return TraceLine(shooter, nullptr, kTraceWalls | kTraceElements | kTraceNonCreatures, 1, target, LevelOf(shooter),
                   -9e9f, s.x, s.y, e.x, e.y);
}

int WorldCtrl::CanReachFromAttackPoint(WorldElem* shooter, WorldElem* target, Vec2 direction, float shrink,
                                       float tolerance) {
  if (OnDifferentLevels(shooter, target, 50.0f)) return 0;
  const float a = target->GetAngle(), c = std::cos(a), sn = std::sin(a);
  const Vec2 pivot = target->targetPivot;
  const Vec2 point = target->GetPos() + Vec2{pivot.x * c - pivot.y * sn, pivot.x * sn + pivot.y * c};
  return IsReachableAlong(shooter, (1.0f - shrink) * target->size, direction, tolerance, target, point.x, point.y);
}

bool WorldCtrl::IsEventContactListed(const WorldElem* event, bool startedOutside) const {
  for (int i = 0; i < eventCollisions.GetCount(); ++i) {
    const EventCollisionData* entry = eventCollisions.GetAt(i);
    if (entry->event == event && (entry->startedOutside != 0) == startedOutside) return true;
  }
  return false;
}
