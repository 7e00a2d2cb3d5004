// Shots: firing a shot's projectiles (aim, fan, muzzle tests, start values, flight effect,
// children and light), the creature found at a projectile's start, and the flight of a
// projectile through the collision step with its pierced hits, its stop and its range.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Geometry.h"
#include "core/Random.h"
#include "game/control/GameCtrl.h"
#include "game/data/DamageValues.h"
#include "game/data/DifficultySettings.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/ItemObj.h"
#include "world/objects/Projectile.h"

namespace {

// Turns v by a radians from the x axis towards the y axis: (1, 0) turned by half pi becomes (0,
// 1).
Vec2 Rotate(Vec2 v, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A zero vector has no direction and would divide by zero, so it stays zero. This happens when a
// target's position is exactly the point where the shot stopped.
Vec2 UnitOrZero(Vec2 v) {
  const float l = Length(v);
  return l > 0.0f ? v / l : Vec2{0.0f, 0.0f};
}

// Scales a 32-bit draw to the range from 0 up to, but not including, 1: the largest draw,
// 4294967295, ends just below 1.
double Draw01() { return double(RandomUInt32()) * (1.0 / 4294967296.0); }

// The element a hit of the collision step names: a wall stands for its parent element, an
// effect or typeless element for none.
WorldElem* HitTargetOf(WorldElemBase* collider) {
  if (!collider) return nullptr;
  if (collider->elementType == kElemWall) return dynamic_cast<WorldElem*>(collider->GetParent());
  if (!collider->IsElement()) return nullptr;
  return dynamic_cast<WorldElem*>(collider);
}

}  // namespace

// Searches the three by three block of cells around the point and returns the id of the first
// element in reach, or -1. With several in reach, the order of the cells and of their lists
// decides, not the distance.
int WorldCtrl::FindObjectAtPoint(float radius, bool livingCreaturesOnly, bool solidOnly, WorldElem* excluded,
                                 float px, float py) {
  // A coordinate that is not finite has no cell to convert to, so it must be turned away before
  // SweepCell.
  if (!std::isfinite(px) || !std::isfinite(py)) return -1;
  const int cx = SweepCell(px), cy = SweepCell(py);
  const WorldElemBase* excludedParent = excluded ? excluded->GetParent() : nullptr;
  for (int i = cx - 1; i <= cx + 1; ++i)
    for (int j = cy - 1; j <= cy + 1; ++j) {
      if (!IsCellInGrid(i, j)) continue;
      VSD_GridCell* cell = GetGridCell(i, j);
      for (int k = 0; k < cell->elements.GetCount(); ++k) {
        auto* e = dynamic_cast<WorldElem*>(cell->elements.GetAt(k));
        // The parent of the excluded element is skipped too, so a shooter attached to another
        // element does not find its own carrier.
        if (!e || e == excluded || (excludedParent && e == excludedParent) || e->IsInactive()) continue;
        if (solidOnly && !e->solid) continue;
        // Dead creatures are passed over whatever the flags say; livingCreaturesOnly decides just
        // whether things that are not creatures may be found.
        if (e->IsCreature() ? e->IsDead() : livingCreaturesOnly) continue;
        if (e->IsPointInReach(px, py, radius)) return e->objectId;
      }
    }
  return -1;
}

// Works in two passes: the muzzles of the whole fan are tested first, then the projectiles are
// made. No projectile of this shot is in the grid while the tests run, so they cannot block one
// another. A missing record or a shooter in an inactive cell ends the call silently, while a
// shooter not registered under its id is an error.
void WorldCtrl::Shoot(WorldElem* S, const Vec2* aim, const ActionShot* A) {
  if (!S || elements.GetSlot(S->objectId) != S) Error("Invalid object ID in Shoot(): %i", S ? S->objectId : -1);
  if (!A || !IsInActiveCell(S)) return;
  const Vec2 sp = S->GetPos();
  const int32_t party = S->GetParty();

  // The attack base: a creature's attacks differ per action it performs.
  int64_t attackBase = 0;
  // Object 12 with soundGroup 3 gives (12 * 1000 + 3) * 100 = 1200300, and a record with serial
  // number 7 then makes the attack id 1200307. For a shooter that is no creature the base stays 0.
  if (const auto* creature = dynamic_cast<const CreatureObj*>(S))
    attackBase = (int64_t(S->objectId) * 1000 + creature->soundGroup) * 100;

  Vec2 d;
  if (aim && Length(*aim) > 0.0f) {
    d = *aim / Length(*aim);
  } else {
    const float s = S->GetAngle();
    d = {std::cos(s), std::sin(s)};
  }
  // One draw serves the whole shot, so the fan turns as a unit. With a deviation of 0.1 a draw of
  // 0.25 gives -0.1 + 0.05 = -0.05.
  const float e = float(-double(A->AngleDeviation) + Draw01() * 2.0 * double(A->AngleDeviation));
  const float B = std::atan2(d.y, d.x) + e;

  // The values every projectile of the shot starts with.
  float speed = A->spdMove;
  if (party != 1) speed *= g_DifficultySettings.monsterShotSpeed;
  // The two factors split the parties differently: party 5 gets the difficulty's shot speed but
  // keeps a damage factor of 1, while parties 0, -1 and 100 upwards get both the speed and the
  // monster damage.
  const bool playerSide = (party >= 1 && party <= 99) || party < -1;
  const float damageFactor = playerSide ? 1.0f : monsterDamage[0] * 1.0f + monsterDamage[1];
  // A shooter that was itself created by something passes that creator on, so the new projectiles
  // name it and not the shooter in between.
  WorldElem* creator = S->creator ? S->creator.Get() : S;
  // The shot's damage made once for this shooter: the record's values resolved for it, then a
  // creature's own share and its damage factor. Every projectile owns a copy; the record's
  // values stay as they are.
  std::unique_ptr<DamageValues> shotDamage;
  if (A->damage) {
    shotDamage.reset(A->damage->Resolve(S));
    if (auto* creature = dynamic_cast<CreatureObj*>(S); creature && shotDamage) {
      creature->ModifyActionDamage(A, shotDamage.get(), nullptr, true);
      creature->ApplyAttackFactor(A, shotDamage.get(), true);
    }
  }
  auto configure = [&](Projectile& P) {
    P.shooter = S;
    P.SetCreator(creator);
    P.shot = A;
    P.moveSpeed = P.targetSpeed = speed;
    P.size = P.movementSize = A->size;
    P.z = A->height;
    P.maxDistance = A->MaxDist;
    P.damageRadius = A->DamDist;
    // The shot's sound is the projectile's ambient sound: the world plays it, looping, while
    // the projectile flies in view.
    P.sounds[WorldElem::kSoundAmbient] = A->sndAmbi;
    P.onInit = A->onInit;
    // Projectiles take the side of their shooter in the hostility tests of their hits.
    P.party = party;
    if (shotDamage) {
      if (!P.damage) P.damage = static_cast<DamageValues*>(shotDamage->Create());
      shotDamage->CopyTo(*P.damage);
    }
    P.damageFactor = damageFactor;
    P.groundFlags = S->groundFlags;
    P.groundZ = S->groundZ;
    if (A->CollideWithShots) P.effBy |= 4;
  };
  // A sample that is never added to the world: it gives the shoot effect its height and stands for
  // the real projectiles in the pass-through test of the muzzles.
  Projectile T;
  configure(T);

  const int n = A->numShots;
  // Spreads the projectiles evenly from one edge of the fan to the other: five with a ScatterAngle
  // of 0.4 leave at -0.4, -0.2, 0, 0.2 and 0.4. A single one goes straight, which also avoids
  // dividing by n - 1 = 0.
  auto angleOffset = [&](int i) { return n > 1 ? -A->ScatterAngle + float(i) * 2.0f * A->ScatterAngle / float(n - 1) : 0.0f; };
  // The same spread sideways, but over the full Width: three projectiles and a width of 60 give
  // -30, 0 and 30.
  auto lateralOffset = [&](int i) { return n > 1 ? -A->Width / 2.0f + float(i) * A->Width / float(n - 1) : 0.0f; };
  // Perpendicular to the aim and of length 1, because d is a unit vector; the lateral offsets
  // therefore count in world units.
  const Vec2 side{d.y, -d.x};

  if (!A->ShootEffect.IsEmpty()) {
    const Vec2 local{A->StartOffsetLocalShootEffect[0], A->StartOffsetLocalShootEffect[1]};
    const Vec2 offset{A->StartOffsetShootEffect[0], A->StartOffsetShootEffect[1]};
    // The local offset is turned by the record's own angle first, then the plain offset is added
    // and the sum is turned into the shooting direction. The muzzles and start points below use
    // the same order.
    const Vec2 at = sp + Rotate(Rotate(local, A->angle) + offset, B);
    SpawnEffect(A->ShootEffect, at.x, at.y, T.GetZ(), A->angle + B, nullptr, 0.0, true);
  }

  // The muzzle of every projectile: clear, or blocked by a wall or element (or by nothing
  // that can be named).
  struct Muzzle {
    bool clear = true;
    SmartPtr<WorldElemBase> blocker;
  };
  // A record with zero shots still fires one projectile; both offset functions answer 0 for it.
  const int count = std::max(n, 1);
  std::vector<Muzzle> muzzles(static_cast<size_t>(count));
  const Vec2 startLocal{A->StartOffsetLocal[0], A->StartOffsetLocal[1]};
  const Vec2 startOffset{A->StartOffset[0], A->StartOffset[1]};
  for (int i = 0; i < count; ++i) {
    const Vec2 M = Rotate(Rotate(startLocal, A->angle + angleOffset(i)) + startOffset, B) + side * lateralOffset(i);
    const float m = Length(M);
    // A projectile that starts wholly within its shooter's circle needs no test and stays clear: a
    // muzzle 20 away with size 5 lies inside a shooter of size 30.
    if (!(m + A->size > S->size)) continue;
    // The line runs past the muzzle by the projectile's size and a little more, so its front edge
    // is tested too: a muzzle 20 ahead with size 5 is traced to 25.5.
    const Vec2 end = sp + M + (M / m) * (A->size + 0.5f);
    float hit[2];
    if (TraceLine(S, hit, kTraceWalls | kTraceElements | kTraceCreatures | kTraceNonCreatures, 1, nullptr, -1, -9e9f,
                  sp.x, sp.y, end.x, end.y))
      continue;
    WorldElemBase* blocker = traceHit;
    // A true answer of the trace means a free line. Otherwise an element the shot would fly
    // through does not count as a blocker; walls skip this question and block.
    if (blocker && blocker->elementType != kElemWall && blocker->IsElement()) {
      auto* element = dynamic_cast<WorldElem*>(blocker);
      if (element && ShotPassesThrough(&T, element)) continue;
    }
    muzzles[size_t(i)].clear = false;
    muzzles[size_t(i)].blocker = blocker;
  }

  for (int i = 0; i < count; ++i) {
    const float f = angleOffset(i), l = lateralOffset(i);
    // A blocked projectile beside the middle line is dropped. One without a lateral offset is
    // still made, so that it can strike its blocker on its first update.
    if (!muzzles[size_t(i)].clear && l != 0.0f) continue;
    auto* P = new Projectile;
    configure(*P);
    Vec2 o = startLocal;
    if (A->RandomStartOffsetLocalRadius > 0.0f) {
      const double u1 = Draw01();
      const double u2 = Draw01();
      // The start varies along the local y axis alone, as the cosine swings between -1 and 1: a
      // radius of 10 with u2 = 0.5 and u1 = 0 shifts it by 5.
      o.y += float(double(A->RandomStartOffsetLocalRadius) * u2 * std::cos(6.283 * u1));
    }
    P->randomMove[0] = A->RandomMove[0];
    P->randomMove[1] = A->RandomMove[1];
    // The projectiles of one shot share this id. The sum is formed in 64 bits and cut to the low
    // 32: object 50000 gives 5000000000, which becomes 705032704 instead of overflowing. A serial
    // number of 0 leaves the id unset.
    if (A->serialNumber != 0) P->attackId = int32_t(uint32_t(int64_t(A->serialNumber) + attackBase));
    const Vec2 R = Rotate(Rotate(o, A->angle + f) + startOffset, B);
    Vec2 start;
    int nearby = -1;
    if (!muzzles[size_t(i)].clear) {
      // UpdateProjectile sees this mark, leaves out the flight and treats the stored blocker as
      // the thing that was hit.
      P->blockedAtMuzzle = 1;
      P->muzzleBlocker = muzzles[size_t(i)].blocker.Get();
      start = sp + R;
    } else {
      start = sp + R + side * l;
      // Searched before the projectile enters the grid, and kept as an id because OnInit runs
      // before it is used. It covers a creature already standing at the start point, which the
      // flight would begin inside of.
      nearby = FindObjectAtPoint(A->size, true, false, S, start.x, start.y);
    }
    P->SetPos(start.x, start.y);
    P->mass = A->mass;
    P->flightBaseAngle = f + B + A->angle;
    P->SetAngle(P->flightBaseAngle);
    const float cx = std::trunc(start.x / 512.0f), cy = std::trunc(start.y / 512.0f);
    // The comparison is made on floats, before the casts, so that huge or invalid coordinates
    // never reach int. Up to here the projectile is unregistered and is simply deleted; after
    // AddObj it has to go through DelObj.
    if (!(cx >= 0.0f && cy >= 0.0f && cx < float(cellsAcross) && cy < float(cellsDown)) ||
        !IsCellActive(int(cx), int(cy))) {
      delete P;
      continue;
    }
    const int id = AddObj(P, 0, false);
    if (P->cellIndex < 0) {
      DelObj(id, false);
      continue;
    }
    // Empties when the projectile is removed during one of the calls below, whereas the plain
    // pointer P would then dangle. It has to be asked again after each call that may run other
    // code.
    SmartPtr<WorldElem> held(P);
    P->OnInit();
    if (nearby >= 0) {
      WorldElem* other = elements.GetSlot(nearby);
      if (!other) Error("Invalid object: %i", nearby);
      if (!held) Error("Invalid object: %i", id);
      P->OnCollision(other, 0);
    }
    if (!held) Error("Invalid object: %i", id);
    // The difference of the two ground heights: a shooter on 40 firing over ground of 10 gives 30.
    P->groundOffset = S->GetGroundZ() - P->GetGroundZ();
    if (!A->ProjectileEffect.IsEmpty()) {
      const Vec2 at = P->GetPos();
      SpawnEffect(A->ProjectileEffect, at.x, at.y, P->GetZ(), 0.0f, P, 0.0, true);
    }
    for (int c = 0; c < 4; ++c) {
      const String& childName = A->children[c];
      if (childName.IsEmpty() || !gameCtrl || gameCtrl->FindWorldObjectIndex(childName) < 0) continue;
      WorldElemGridBase* child = gameCtrl->GetWorldObjectDef(childName, nullptr, true, true, true, true, 0.0f,
                                                             nullptr, 0.0f, nullptr, -1);
      if (!child) continue;
      if (!held) Error("Invalid object: %i", id);
      // The child's place on the projectile.
      child->SetPos(A->childPos[c][0], A->childPos[c][1]);
      child->SetZ(A->childPos[c][2]);
      WorldElem::AttachChild(P, child);
    }
    if (A->LghtInt > 0.0f) {
      VSD_LightSource L;
      // The colour is packed as red, green and blue bytes, and each cast drops the higher bits:
      // 0xFF8000 gives 255, 128 and 0.
      L.red = uint8_t(A->LghtCol >> 16);
      L.green = uint8_t(A->LghtCol >> 8);
      L.blue = uint8_t(A->LghtCol);
      L.intensity = A->LghtInt;
      L.z = A->LghtHeight;
      L.size = L.sourceSize = A->size;
      const int lightId = AddLight(L);
      if (lightId >= 0) {
        VSD_LightIntern* light = GetLight(lightId);
        if (A->LghtFadeIn > 0.0f) {
          // The fade-out of no duration comes first so that the fade-in begins from dark and not
          // from full intensity.
          light->StartFadeOut(0.0f);
          light->StartFadeIn(A->LghtFadeIn);
        }
        WorldElem::AttachChild(P, light);
      }
    }
  }
}

// The children stay attached while they fade. UpdateProjectile calls this in every frame near the
// end of the range, so it has to stand being repeated.
void WorldCtrl::FadeOutChildren(WorldElem* element) {
  if (!element) return;
  for (int i = 0; i < element->children.GetCount(); ++i)
    if (WorldElemGridBase* child = element->children.GetAt(i)->Get()) SetObjFade(child, 0.5f, true);
}

void WorldCtrl::ReleaseAttachedChildren(WorldElem* element, float fadeTime, bool killEmitters) {
  (void)killEmitters;  // emitters belong to effect objects, which are released like any child
  if (!element) return;
  // DetachChild changes the list being walked, so the children are collected first. The smart
  // pointers let an entry drop out if its child vanishes while another one is handled. A fadeTime
  // of zero or less detaches without fading.
  std::vector<SmartPtr<WorldElemGridBase>> released;
  for (int i = 0; i < element->children.GetCount(); ++i)
    if (WorldElemGridBase* child = element->children.GetAt(i)->Get()) released.emplace_back(child);
  for (SmartPtr<WorldElemGridBase>& held : released) {
    WorldElemGridBase* child = held.Get();
    if (!child) continue;
    WorldElem::DetachChild(element, child);
    // A light carried off the map (a shot that left it) lies in no grid cell, where the
    // update of the lights would end it: it goes at once.
    if (held && child->elementType == kElemLight && child->cellListIndex < 0) {
      DelLight(child->objectId);
      continue;
    }
    if (held && fadeTime > 0.0f) SetObjFade(child, fadeTime, true);
  }
  element->children.Clear();
}

// One frame of flight: movement, collision step, pierced elements, then either the stop or the
// range check. Damage and scripts may remove the projectile at almost any point, so held is tested
// after such calls before P is used again.
void WorldCtrl::UpdateProjectile(Projectile* P, float dt) {
  if (!P) return;
  SmartPtr<WorldElem> held(P);
  const float mapW = float(W) * tileW, mapH = float(H) * tileH;
  Vec2 p = P->GetPos();
  const Vec2 p0 = p;
  const float z0 = P->GetZ();
  // A projectile already outside is removed quietly, without the hit script, effect or sound of a
  // stop.
  if (p.x < 0.0f || p.y < 0.0f || p.x >= mapW || p.y >= mapH) {
    ReleaseAttachedChildren(P, 0.12f, true);
    DelObj(P->objectId, true);
    return;
  }
  Vec2 h{std::cos(P->GetAngle()), std::sin(P->GetAngle())};
  bool hit = false;
  Vec2 q = p;
  // A stop without a blocking contact of this frame's own move has no target.
  moveCollider = nullptr;
  if (P->blockedAtMuzzle) {
    hit = true;
    moveCollider = P->muzzleBlocker.Get();
  } else {
    // The first movement may shift the projectile and turn it, so position and heading are read
    // again before the flight along the heading. Either step answering 0 counts as a stop.
    if (UpdateMovement(P, q, dt, 1) == 0) hit = true;
    if (!held) return;
    if (q != p) {
      P->SetPos(q.x, q.y);
      p = P->GetPos();
      h = {std::cos(P->GetAngle()), std::sin(P->GetAngle())};
    }
    float s = P->moveSpeed * dt;
    const float over = P->distanceFlown - P->maxDistance;
    if (over > 0.0f) s -= over;
    if (s > 0.0f) {
      const Vec2 goal = p + h * s;
      if (MoveStep(nullptr, P, q, dt, 1, 1, p.x, p.y, goal.x, goal.y, GetGameTime()) == 0) hit = true;
      if (!held) return;
      if (!hit) {
        float c = 0.0f;
        // c is the share of the step that lies beyond the edge. From x = 10 to x = -30 it is -30 /
        // -40 = 0.75, so a quarter of the step remains and ends at x = 0. At a corner the larger
        // share wins, which keeps both coordinates within the map.
        if (q.x < 0.0f) c = q.x / (q.x - p.x);
        if (q.y < 0.0f) c = std::max(c, q.y / (q.y - p.y));
        if (q.x > mapW) c = std::max(c, (q.x - mapW) / (q.x - p.x));
        if (q.y > mapH) c = std::max(c, (q.y - mapH) / (q.y - p.y));
        if (c > 0.0f) {
          q = p + (q - p) * (1.0f - c);
          hit = true;
        }
      }
    } else {
      q = p;
    }
  }
  P->SetPos(q.x, q.y);
  P->UpdateGroundOffset(dt);
  // The trace is drawn from the place and height saved at the start of the frame, before either
  // movement changed them.
  P->EmitTrace(dt, p0.x, p0.y, z0);
  if (!held) return;

  const ActionShot* A = P->shot;
  const bool multiplayer = gameCtrl && gameCtrl->IsMultiplayer();
  // Elements pierced since the last frame.
  if (P->hitList.GetCount() > P->handledHits) {
    DamageValues* D = nullptr;
    P->CopyDamageValues(D);
    const bool apply = D && !D->IsZero() && !multiplayer;
    WorldElem* K = dynamic_cast<WorldElem*>(P->shooter.Get());
    if (K && !K->IsElement()) K = nullptr;
    // A hit can remove other elements or the projectile with its list, so the new entries are
    // copied before the first one is dealt with.
    std::vector<SmartPtr<WorldElem>> pierced;
    for (int i = P->handledHits; i < P->hitList.GetCount(); ++i)
      if (WorldElem* e = P->hitList.GetAt(i)->Get()) pierced.emplace_back(e);
    for (SmartPtr<WorldElem>& entry : pierced) {
      WorldElem* H = entry.Get();
      if (!H) continue;
      if (apply) H->ReceiveHit(D, K, &p, &h, nullptr, -2);
      // A pierced item that simulates a creature shows no hit effect.
      if (!entry || !A || ItemObj::SimulatesCreature(H)) continue;
      const String& effect = H->IsCreature() ? A->HitEffectCreature : A->HitEffect;
      if (!effect.IsEmpty()) {
        const Vec2 at = H->GetPos();
        // The damage may have ended the projectile by now; its height at the start of the frame
        // and an angle of 0 then stand in.
        SpawnEffect(effect, at.x, at.y, held ? P->GetZ() : z0, held ? P->GetAngle() : 0.0f, nullptr, 0.0, true);
      }
    }
    if (held && A && !A->onDamage.IsEmpty()) {
      int k = 0;
      // Elements that did not survive the damage are left out, and the buffer's size limits the
      // rest. The script finds the ids in idScratch and their number in its first object.
      for (SmartPtr<WorldElem>& entry : pierced)
        if (entry && k < kIdScratchSize) idScratch[k++] = entry->objectId;
      if (k > 0) {
        SetScriptObject(1, k);
        CallScript(A->onDamage, P, 1, 1, "SHOT:OnDamage", 1, 255);
      }
    }
    if (held) P->handledHits = P->hitList.GetCount();
    delete D;
    if (!held) return;
  }
  P->firstStep = 0;

  if (hit) {
    WorldElemBase* collider = moveCollider.Get();
    // Damage and scripts below can remove the collider. This pointer empties then, and collider is
    // read from it again before the next use.
    SmartPtr<WorldElemBase> heldCollider(collider);
    DamageValues* D = gameCtrl ? gameCtrl->NewDamageValues() : nullptr;
    P->CopyDamageValues(D);
    if (D && !D->IsZero() && A) {
      WorldElem* shooter = dynamic_cast<WorldElem*>(P->shooter.Get());
      const int causer = shooter ? shooter->objectId : -1;
      // With a damage radius everything around the stop is struck and the collider gets no special
      // treatment. Without one the damage goes to the collider alone, unless this attack has
      // already hit it.
      if (P->damageRadius > 0.0f) {
        int k = DamageAll(D, P->damageRadius, causer, P->size, 0, P->muzzleBlocker.Get() != nullptr, P->attackId, -2,
                          q.x, q.y);
        if (held && k > 0 && !A->onDamage.IsEmpty()) {
          // The projectile itself does not belong in the script's list. The last id takes its
          // place: with projectile 5 the list 5, 9, 7 becomes 7, 9. If nothing else was struck, no
          // script runs.
          for (int i = 0; i < k; ++i)
            if (idScratch[i] == P->objectId) {
              idScratch[i] = idScratch[k - 1];
              --k;
              break;
            }
          if (k > 0) {
            SetScriptObject(1, k);
            CallScript(A->onDamage, P, 1, 1, "SHOT:OnDamage", 1, 255);
          }
        }
      } else if (WorldElem* X = HitTargetOf(heldCollider.Get()); X && !CreatureObj::WasHitByAttack(P, X, true)) {
        const Vec2 dir = UnitOrZero(X->GetPos() - q);
        DamageObj(X->objectId, D, causer, &q, &dir, 0, -2);
        idScratch[0] = X->objectId;
        if (held && !A->onDamage.IsEmpty()) {
          SetScriptObject(1, 1);
          CallScript(A->onDamage, P, 1, 1, "SHOT:OnDamage", 1, 255);
        }
      }
    }
    delete D;
    if (!held) return;
    collider = heldCollider.Get();
    if (A && !A->onHit.IsEmpty()) {
      // The script gets the collider's id and its kind, 2 for a wall or something that is no
      // element and 1 for an element. Both are -1 if nothing was named or the collider has gone
      // meanwhile.
      if (collider) {
        SetScriptObject(1, collider->objectId);
        SetScriptObject(2, collider->elementType == kElemWall || !collider->IsElement() ? 2 : 1);
      } else {
        SetScriptObject(1, -1);
        SetScriptObject(2, -1);
      }
      CallScript(A->onHit, P, 1, 1, "SHOT:OnHit", 1, 255);
      if (!held) return;
    }
    if (A && !A->sndCollide.IsEmpty()) QueueSoundEvent(A->sndCollide, -1, nullptr, p.x, p.y, true);
    ReleaseAttachedChildren(P, 0.12f, true);
    if (A && A->HitLghtInt > 0.0f) {
      VSD_LightSource L;
      L.red = uint8_t(A->HitLghtCol >> 16);
      L.green = uint8_t(A->HitLghtCol >> 8);
      L.blue = uint8_t(A->HitLghtCol);
      L.intensity = A->HitLghtInt;
      L.z = P->GetZ() + A->HitLghtHeight;
      L.size = L.sourceSize = P->size;
      // A shot stopped by the map's edge stands on it, outside the last grid cell: its light
      // goes just inside, where a cell holds it.
      const Vec2 at = P->GetPos();
      L.x = std::clamp(at.x, 0.0f, std::nextafter(mapW, 0.0f));
      L.y = std::clamp(at.y, 0.0f, std::nextafter(mapH, 0.0f));
      const int lightId = AddLight(L);
      if (lightId >= 0) SetObjFade(GetLight(lightId), A->HitLghtFadeOut, true);
    }
    if (A) {
      const String& effect = collider && collider->IsCreature() ? A->HitEffectCreature : A->HitEffect;
      if (!effect.IsEmpty()) {
        const Vec2 at = P->GetPos();
        // The effect starts on the projectile and is detached at once. The negative time means no
        // fade, so it plays on after the projectile is deleted below.
        SpawnEffect(effect, at.x, at.y, P->GetZ(), 0.0f, P, 0.0, true);
        ReleaseAttachedChildren(P, -1.0f, false);
      }
    }
    DelObj(P->objectId, true);
    return;
  }

  // Begins about half a second of flight before the end, matching the fade's length: with a range
  // of 1000 and a speed of 400 the children fade from 800 on.
  if (P->maxDistance <= P->distanceFlown + 0.5f * P->moveSpeed) FadeOutChildren(P);
  // The end of the range counts as a hit on nothing for the script, but brings no impact sound,
  // light or effect.
  if (P->distanceFlown >= P->maxDistance) {
    ReleaseAttachedChildren(P, 0.12f, true);
    if (A && !A->onHit.IsEmpty()) {
      SetScriptObject(1, -1);
      SetScriptObject(2, -1);
      CallScript(A->onHit, P, 1, 1, "SHOT:OnHit", 1, 255);
      if (!held) return;
    }
    DelObj(P->objectId, true);
    return;
  }
  // No script runs for a projectile that leaves the active cells; it just disappears once its
  // children are released.
  if (!IsInActiveCell(P)) {
    ReleaseAttachedChildren(P, 0.12f, true);
    DelObj(P->objectId, true);
  }
}
