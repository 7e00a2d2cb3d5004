// The per-frame world update over the active grid cells, the change marks, and the damage
// entry points (one target, or every element in a radius).
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "core/Geometry.h"
#include "core/Time.h"
#include "game/control/GameCtrl.h"
#include "game/data/DamageValues.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/objects/Projectile.h"

void WorldCtrl::ClearChangeMarks() {
  for (int c = 0; c < int(gridCells.size()); ++c) {
    if (!cellActiveFlags[size_t(c)]) continue;
    VSD_GridCell& cell = gridCells[size_t(c)];
    for (int k = 0; k < cell.elements.GetCount(); ++k)
      if (WorldElemBase* e = cell.elements.GetAt(k)->AsElementBase()) e->positionChanged = e->angleChanged = 0;
    for (int k = 0; k < cell.walls.GetCount(); ++k)
      if (WorldElemBase* e = cell.walls.GetAt(k)->AsElementBase()) e->angleChanged = 0;
    for (int k = 0; k < cell.lights.GetCount(); ++k)
      if (WorldElemBase* e = cell.lights.GetAt(k)->AsElementBase()) e->angleChanged = 0;
  }
}

void WorldCtrl::SetViewFade(bool fadeOut, float seconds) {
  if (seconds == 0.0f) {
    viewFade = fadeOut ? 0.0f : 1.0f;
    viewFadeSpeed = 0.0f;
    return;
  }
  viewFadeSpeed = fadeOut ? -1.0f / seconds : 1.0f / seconds;
}

void WorldCtrl::UpdateLightsAroundView(float dt) {
  const double start = GetTimeSinceStart();
  StepLightsAroundView(dt);
  lightingStageSeconds[0] = GetTimeSinceStart() - start;
}

void WorldCtrl::StepLightsAroundView(float dt) {
  const int r3 = GetActiveRadius3();
  const Vec2 centre = GetViewCentre();
  const int cx = VSD_Viewer::GridCellOf(centre.x), cy = VSD_Viewer::GridCellOf(centre.y);
  const double T = GetGameTime();
  for (int i = cx - r3; i <= cx + r3; ++i)
    for (int j = cy - r3; j <= cy + r3; ++j) {
      if (!IsCellInGrid(i, j)) continue;
      VSD_GridCell& cell = *GetGridCell(i, j);
      // Deleting a light takes it out of this list, so the walk goes backwards.
      for (int k = cell.lights.GetCount() - 1; k >= 0; --k) {
        if (k >= cell.lights.GetCount()) continue;
        auto* light = dynamic_cast<VSD_LightIntern*>(cell.lights.GetAt(k));
        if (!light) continue;
        light->Update(dt);
        // A light with an end of life (the glow of a shot, of a hit) goes when it is reached.
        if (light->timeOfDeath > 0.0) {
          const float rest = float(light->timeOfDeath - T);
          if (rest <= 0.0f) {
            DelLight(light->objectId);
            continue;
          }
          if (rest < 1.0f && light->fadeSpeed == 0.0f) SetObjFade(light, rest, true);
        }
        const Vec3 at{light->GetPos().x, light->GetPos().y, light->GetGroundZ() + light->GetZ()};
        if (Length(at - cameraEye) <= GetViewRadius() + light->maxDist) light->UpdateIntensity();
      }
    }
}

void WorldCtrl::Update(float dt) {
  frameTime = dt;
  ++updateCount;
  const int mode = gameCtrl ? gameCtrl->gameMode : 0;
  if (visibilityDirty)
    RecalcVisibility();
  else if (mode == 0 || mode == 2)
    UpdateFloorFade(dt);
  else if (mode == 1)
    UpdateFloorFade(9e9f);
  visibilityDirty = 0;
  UpdateInteractiveSceneView(dt);
  const double T = GetGameTime();
  // Elements of the active cells, walked through each cell's order list held fixed, so that
  // elements removed during the walk are skipped and the list does not move under it. An
  // element that moves on into a cell walked later in the frame is not updated again there
  // (its update mark holds this update's number).
  const uint64_t mark = ++WorldElem::UpdateMark::serial;
  for (int c = 0; c < int(gridCells.size()); ++c) {
    if (!cellActiveFlags[size_t(c)]) continue;
    VSD_GridCell& cell = gridCells[size_t(c)];
    // A snapshot of the cell's elements, each with a guard that tells whether it still
    // lives: an element deleted during its own turn or an earlier one is left alone.
    const int n = cell.elements.GetCount();
    if (n > 0) {
      struct Held {
        WorldElem* element = nullptr;
        std::optional<SmartGuard> alive;
        explicit operator bool() const { return element && alive && *alive; }
      };
      const std::unique_ptr<Held[]> walk(new Held[size_t(n)]);
      for (int k = 0; k < n; ++k) {
        WorldElemGridBase* entry = cell.elements.GetAt(k);
        if (WorldElem* e = entry ? entry->AsWorldElem() : nullptr) {
          walk[size_t(k)].element = e;
          walk[size_t(k)].alive.emplace(e);
        }
      }
      for (int k = 0; k < n; ++k) {
        const Held& held = walk[size_t(k)];
        if (!held) continue;
        WorldElem* e = held.element;
        if (e->world != this) continue;
        // An element that moved on into another cell during this walk is not updated twice.
        if (e->cellIndex != c) continue;
        if (e->updateMark.update == mark) continue;
        e->updateMark.update = mark;
        if (e->IsEnvironmentObject()) continue;
        if (e->elementType == kElemProjectile && e->clock < 0.0) {
          e->clock = 0.0;
          continue;
        }
        e->Update(dt);
        if (!held) continue;
        if (e->timeOfDeath > 0.0) {
          const float rest = float(e->timeOfDeath - T);
          if (rest <= 0.0f) {
            if (e->opacity > 0.0f) e->opacity = 0.0f;
            DelObj(e->objectId, true);
            continue;
          }
          if (rest < 1.0f && e->fadeSpeed == 0.0f) SetObjFade(e, rest, true);
        }
        e->UpdateFade(dt);
        ApplyActForce(dt, e);
        if (!held) continue;
        Vec2 out;
        if (auto* shot = e->elementType == kElemProjectile ? dynamic_cast<Projectile*>(e) : nullptr)
          UpdateProjectile(shot, dt);
        else
          UpdateMovement(e, out, dt, 0);
        if (!held) continue;
        if (e->constantRotation != 0.0f)
          SetAngleChecked(e, float(double(e->baseAngle) + double(e->constantRotation) * GetGameTime()));
      }
    }
    for (int k = 0; k < cell.walls.GetCount(); ++k) cell.walls.GetAt(k)->UpdateFade(dt);
  }
  for (int i = 0; i < alwaysUpdated.GetCount(); ++i)
    if (WorldElem* e = alwaysUpdated.GetAt(i)->Get()) e->Update(dt);
  UpdateLightsAroundView(dt);
  UpdateEffects(dt);
  // Messages age while the player has local control.
  const bool local = gameCtrl ? gameCtrl->IsLocalControl() : true;
  if (local) {
    for (int i = 0; i < logMessages.GetCount(); ++i) logMessages.GetAt(i)->remaining -= dt;
    if (receivedItems.GetCount() > 0) {
      const int slot = receivedItems.GetIdAt(0);
      ItemReceivedData* first = receivedItems.GetSlot(slot);
      first->remaining -= dt;
      if (first->remaining < 0.0f) receivedItems.Delete(slot);
    }
  }
  for (int i = logMessages.GetCount() - 1; i >= 0; --i) {
    const int slot = logMessages.GetIdAt(i);
    if (logMessages.GetSlot(slot)->remaining < 0.0f) logMessages.Delete(slot);
  }
  PlayRandomLevelSounds(dt);
  FadeTiedSounds(dt);
  UpdateMusic(dt);
  if (captionDuration > 0.0f) {
    captionTime -= dt;
    if (captionTime < -1.0f) {
      captionTime = captionDuration = -1.0f;
      captionText.Free();
    }
  }
  if (levelScriptInterval > 0.0f && !levelScriptFile.IsEmpty()) {
    const double C = GetGameTime();
    const double interval = double(levelScriptInterval);
    if (std::floor(C / interval) < std::floor((C + double(dt)) / interval))
      CallScript(levelScriptFile, nullptr, 1, 1, "level.cfg:CallScript", 1, 255);
  }
  UpdateCountDown(dt);
  viewFade = std::max(0.0f, std::min(1.0f, viewFade + viewFadeSpeed * dt));
  // The camera's shakes and look offset.
  UpdateCameraEffects(dt);
}

// --- damage -----------------------------------------------------------------------------------

void WorldCtrl::DamageObj(int targetId, DamageValues* damage, int causerId, const Vec2* position,
                          const Vec2* direction, int value1, int value2) {
  // World damage names no attack entry (value1 is always 0); value2 is the experience
  // recipient.
  (void)value1;
  if (gameCtrl && gameCtrl->IsMultiplayer()) return;
  WorldElem* target = elements.GetSlot(targetId);
  if (!target) {
    Warning("Invalid target id in DamageObj: %i", targetId);
    return;
  }
  WorldElem* causer = nullptr;
  if (causerId >= 999900) {
    const int party = causerId - 1000000;
    const int targetParty = target->GetParty();
    if (!CombatTeamsHostile(party, targetParty) && !CombatTeamsHostile(targetParty, party)) {
      if (party < 1 || targetParty < 1) return;
      const float factor = gameCtrl ? gameCtrl->friendlyFire : 0.0f;
      if (factor <= 0.0f || !damage) return;
      auto* copy = static_cast<DamageValues*>(damage->Create());
      damage->CopyTo(*copy);
      copy->Scale(factor);
      target->ReceiveHit(copy, nullptr, position, direction, nullptr, value2);
      delete copy;
      return;
    }
  } else if (causerId >= 0) {
    causer = elements.GetSlot(causerId);
    if (!causer) {
      Warning("Invalid causer id in DamageObj: %i", causerId);
      return;
    }
  }
  target->ReceiveHit(damage, causer, position, direction, nullptr, value2);
}

int WorldCtrl::DamageAll(DamageValues* damage, float radius, int causerId, float innerOffset, int value1,
                         bool directTarget, int attackId, int value2, float px, float py) {
  if (radius < 1.0f) radius = 1.0f;
  const float B = radius * 0.75f;
  if (!damage || !std::isfinite(px) || !std::isfinite(py)) return 0;
  WorldElem* causer = nullptr;
  if (causerId >= 0 && causerId <= 999899) causer = GetObjSafe(causerId, "DamageAll: causer objID", true);
  auto* working = static_cast<DamageValues*>(damage->Create());
  // A centre far outside the grid is held to the int range as the queries' cells are.
  const int cx = SweepCell(px);
  const int cy = SweepCell(py);
  const float mf = std::trunc(B / 512.0f + 2.0f);
  int x0, y0, x1, y1;
  CellWindow(cx, cy, mf > 1e6f ? 1000000 : int(mf), x0, y0, x1, y1);
  // The elements in reach are taken first, then damaged: a damage reaction that adds or
  // removes elements does not change who this blast hits.
  std::vector<SmartPtr<WorldElem>> targets;
  for (int i = x0; i <= x1; ++i)
    for (int j = y0; j <= y1; ++j) {
      VSD_GridCell* cell = GetGridCell(i, j);
      for (int k = 0; k < cell->elements.GetCount(); ++k)
        if (auto* e = dynamic_cast<WorldElem*>(cell->elements.GetAt(k))) targets.emplace_back(e);
    }
  int count = 0;
  const Vec2 blast{px, py};
  for (SmartPtr<WorldElem>& held : targets) {
    WorldElem* e = held.Get();
    if (!e || e->elementType == kElemProjectile || e->IsInactive()) continue;
    if (causer && e->IsOnFloorObject() != causer->IsOnFloorObject() &&
        std::fabs(e->GetGroundZ() - causer->GetGroundZ()) > 50.0f)
      continue;
    const Vec2 p = e->GetPos();
    const float d = Length(p - blast);
    const Vec2 dir = d > 0.0f ? (p - blast) / d : Vec2{0.0f, 0.0f};
    float g = directTarget ? 0.0f : d - e->size - innerOffset - 1.5f - radius * 0.25f;
    if (g < 0.0f) g = 0.0f;
    if (g >= B) continue;
    if (g > 0.0f) {
      const Vec2 a = blast + dir * innerOffset, b = blast + dir * (g + innerOffset);
      if (!TraceLine(causer, nullptr, kTraceWalls | kTraceElements | kTraceCreatures | kTraceNonCreatures, 0, e,
                     LevelOf(causer), -9e9f, a.x, a.y, b.x, b.y))
        continue;
    }
    const float f = 1.0f - (g * g) / (B * B);
    if (attackId != 0) {
      if (auto* creature = dynamic_cast<CreatureObj*>(e)) {
        int32_t* ids = creature->lastAttackIds;
        if (ids[0] == attackId || ids[1] == attackId || ids[2] == attackId) continue;
        ids[0] = ids[1];
        ids[1] = ids[2];
        ids[2] = attackId;
      }
    }
    damage->CopyTo(*working);
    working->Scale(f);
    if (count < kIdScratchSize) idScratch[count++] = e->objectId;
    DamageObj(e->objectId, working, causerId, &blast, &dir, value1, value2);
  }
  delete working;
  return count;
}
