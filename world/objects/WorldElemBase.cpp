/*
 * Places elements in the world and keeps what follows from their place current: world position,
 * grid cell, ground height and fading. Positions and angles are stored relative to the parent, so
 * reads climb the parent links, while a move or turn runs down the children to refresh and refile
 * them. Ground height is cached: a move sets the changed flag, and the next GetGroundZ of an
 * unattached element asks the world. Code that writes x and y directly skips both the flag and the
 * refiling. Without a world, time reads as 0 and nothing is filed.
 */
#include "world/objects/WorldElemBase.h"

#include <cmath>

#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/CopyFields.h"
#include "world/objects/WorldElem.h"

// Shifts by half a turn, removes the whole turns and shifts back. Truncation rounds toward zero,
// so a negative value needs one turn more: -4 gives a = -0.85841 and n = 0, and the added turn
// ends at 2.28318.
float WrapAngle(float angle) {
  const float a = angle + 3.14159f;
  const float n = std::trunc(a / 6.28318f);
  if (a < 0.0f) return (1.0f - n) * 6.28318f + a - 3.14159f;
  return a - n * 6.28318f - 3.14159f;
}

// --- WorldElemGridBase ------------------------------------------------------------------------

WorldElemGridBase::WorldElemGridBase() { ResetGridBase(); }

WorldElemGridBase::~WorldElemGridBase() {
  // An element still filed in a grid cell leaves it, so the cell never points at freed memory.
  if (world) world->RemoveFromGridCell(this);
}

void WorldElemGridBase::ResetGridBase() {
  parent = nullptr;
  spare = 0;
  cellX = cellY = -1;
  cellListIndex = -1;
  floorListIndex = -1;
  x = y = 0.0f;
  groundZ = kGroundUnknown;
  z = 0.0f;
  angle = 0.0f;
  vsize = 32.0f;
  changed = 1;
  groundFlags = 0;
  backDraw = 1.0f;
  timeOfDeath = -1.0;
  fadeValue = 1.0f;
  fadeSpeed = 0.0f;
  objectId = -1;
  cellIndex = -1;
  elementType = kElemNone;
}

// The parent handle is copied but not the parent link, so the copy is not attached by this call.
void WorldElemGridBase::CopyGridFields(const WorldElemGridBase& o) {
  using Self = WorldElemGridBase;
  if (&o == this) return;
  CopyFields(*this, o, &Self::parentHandle, &Self::spare, &Self::x, &Self::y, &Self::groundZ, &Self::z, &Self::angle,
             &Self::vsize, &Self::changed, &Self::groundFlags, &Self::backDraw, &Self::timeOfDeath, &Self::fadeValue,
             &Self::fadeSpeed, &Self::elementType);
}

double WorldElemGridBase::GetGameTime() const { return world ? world->GetGameTime() : 0.0; }

void WorldElemGridBase::UpdateChildren() { UpdateGridCell(); }

void WorldElemGridBase::UpdateGridCell() {
  if (!world) return;
  const Vec2 p = GetPos();
  world->NoteElementMoved(this, p);
  const float cx = std::trunc(p.x / 512.0f), cy = std::trunc(p.y / 512.0f);
  // Coordinates beyond the int range file nowhere.
  const int column = (cx > -2e9f && cx < 2e9f) ? int(cx) : -1;
  const int row = (cy > -2e9f && cy < 2e9f) ? int(cy) : -1;
  // Skips the refiling when the cell is unchanged and the element is already listed there, or when
  // the cell lies outside the grid. An element with cellListIndex -1 in a valid cell is still
  // filed.
  if (column == cellX && row == cellY && (cellListIndex >= 0 || !world->IsCellInGrid(column, row))) return;
  world->FileInGridCell(this, column, row);
}

// Turns the stored offset by the parent's world angle and adds the parent's world position,
// recursing up the chain. With the parent at (100, 200) turned a quarter turn, offset (10, 0)
// lands at about (100, 210).
Vec2 WorldElemGridBase::GetPos() const {
  const WorldElemBase* p = parent.Get();
  if (!p) return {x, y};
  const Vec2 base = p->GetPos();
  if (x == 0.0f && y == 0.0f) return base;
  const double a = p->GetAngle();
  const double c = std::cos(a), s = std::sin(a);
  return {float(double(base.x) + double(x) * c - double(y) * s), float(double(base.y) + double(y) * c + double(x) * s)};
}

float WorldElemGridBase::GetZ() const {
  const WorldElemBase* p = parent.Get();
  return p ? z + p->GetZ() : z;
}

float WorldElemGridBase::GetAngle() const {
  const WorldElemBase* p = parent.Get();
  if (!p) return angle;
  // The parent's angle by the base rule, not through an override.
  return WrapAngle(angle + p->WorldElemGridBase::GetAngle());
}

// An attached element takes over its parent's ground. The parent's flags are read after its
// GetGroundZ, because that call may recompute them.
float WorldElemGridBase::GetGroundZ() {
  if (WorldElemBase* p = parent.Get()) {
    groundZ = p->GetGroundZ();
    groundFlags = p->groundFlags;
    return groundZ;
  }
  if (changed) {
    const Vec2 pos = GetPos();
    UpdateGround(pos.x, pos.y);
  }
  return groundZ;
}

void WorldElemGridBase::UpdateGround(float px, float py) {
  changed = 0;
  if (!world) {
    groundZ = 0.0f;
    groundFlags = 0;
    return;
  }
  WorldElem* floorObject = nullptr;
  const float h = world->GetGroundHeight(&floorObject, px, py);
  if (!floorObject) {
    groundFlags = 0;
    groundZ = h;
    return;
  }
  // Clearing the two low bits and adding 1 sets bit 0 for any floor kind, so IsOnFloorObject holds
  // afterwards; kind 6 gives 5.
  const uint8_t onFlags = uint8_t(((floorObject->floorKind & ~3) + 1) & 0xFF);
  // The tests use the flags and height from before this update. An element already on a floor
  // object stays on one at any height; otherwise the step up must be below 16 unless the object
  // can be climbed. The initial kGroundUnknown makes the difference hugely negative, so a first
  // computation accepts the object.
  if (IsOnFloorObject() || floorObject->canClimb || h - groundZ < 16.0f) {
    groundFlags = onFlags;
    groundZ = h;
    return;
  }
  const Vec2 pos = GetPos();
  groundFlags = 0;
  groundZ = world->FloorHeightAt(pos.x, pos.y);
}

// Applies the step rule of UpdateGround without changing the cache. From groundZ 10, a floor
// object at 20 is accepted and one at 26 is refused, unless it can be climbed or the element
// already stands on a floor object.
bool WorldElemGridBase::CanStepOnto(float px, float py) {
  if (WorldElemBase* p = parent.Get()) return p->CanStepOnto(px, py);
  if (!world) return false;
  WorldElem* floorObject = nullptr;
  const float h = world->GetGroundHeight(&floorObject, px, py);
  if (IsOnFloorObject()) return floorObject != nullptr;
  if (!floorObject) return false;
  if (floorObject->canClimb) return true;
  return h - groundZ < 16.0f;
}

bool WorldElemGridBase::CheckSetPos(float px, float py) {
  if (!std::isfinite(px) || !std::isfinite(py)) {
    WarnRefusedPosition(px, py);
    return false;
  }
  x = px;
  y = py;
  return true;
}

void WorldElemGridBase::WarnRefusedPosition(float px, float py) {
  WriteLog("Warning: SetPos(%f,%f); curPos=%f,%f", double(px), double(py), double(x), double(y));
}

void WorldElemGridBase::SetPos(float px, float py) {
  CheckSetPos(px, py);
  changed = 1;
  UpdateGridCell();
}

// Leaves the changed flag alone, so the cached ground height survives the move.
void WorldElemGridBase::SetPosKeepGround(float px, float py) {
  CheckSetPos(px, py);
  UpdateGridCell();
}

// The duration is for the full range from 0 to 1, and the fade starts at the current value: 2
// seconds gives a speed of 0.5, so from 0.5 it ends after one second.
void WorldElemGridBase::StartFadeIn(float seconds) {
  if (seconds <= 0.0f) {
    fadeValue = 1.0f;
    fadeSpeed = 0.0f;
  } else {
    fadeSpeed = 1.0f / seconds;
  }
}

void WorldElemGridBase::StartFadeOut(float seconds) {
  if (seconds <= 0.0f) {
    fadeValue = 0.0f;
    fadeSpeed = 0.0f;
  } else {
    fadeSpeed = -1.0f / seconds;
  }
}

// Reaching either end clamps the value and zeroes the speed, which is what marks the fade as
// finished.
void WorldElemGridBase::UpdateFade(float dt) {
  if (fadeSpeed == 0.0f) return;
  fadeValue += fadeSpeed * dt;
  if (fadeValue >= 1.0f) {
    fadeValue = 1.0f;
    fadeSpeed = 0.0f;
  } else if (fadeValue <= 0.0f) {
    fadeValue = 0.0f;
    fadeSpeed = 0.0f;
  }
}

WorldElemGridBase* WorldElemGridBase::GetRootParent(bool topMost) {
  if (!topMost) return parent.Get();
  WorldElemGridBase* node = this;
  // Attachment refuses cycles, so the walk ends; the bound guards a corrupted tree.
  for (int guard = 0; guard < 100000; ++guard) {
    WorldElemBase* p = node->parent.Get();
    if (!p) return node;
    node = p;
  }
  return node;
}

bool WorldElemGridBase::SharesRoot(const WorldElemGridBase* a, const WorldElemGridBase* b) {
  if (!a || !b) return false;
  return a->GetRootParent(true) == b->GetRootParent(true);
}

void WorldElemGridBase::SetDeathTime(double seconds) { timeOfDeath = GetGameTime() + seconds; }

// --- WorldElemBase ----------------------------------------------------------------------------

WorldElemBase::WorldElemBase() {
  SetClassName("WorldElemBase");
  ResetElementBase();
}

WorldElemBase::~WorldElemBase() {
  // Children stay in the world as independent elements.
  for (int i = 0; i < children.GetCount(); ++i) {
    SmartPtr<WorldElemGridBase>* entry = children.GetAt(i);
    if (entry && entry->Get()) entry->Get()->parent = nullptr;
  }
  children.Clear();
  parent = nullptr;
}

// Runs after the grid base's constructor and replaces its kElemNone type. The effBy value of -1
// lets every contact through AcceptsContactWith.
void WorldElemBase::ResetElementBase() {
  elementType = kElemBase;
  cfgID.Free();
  worldID.Free();
  children.Clear();
  positionChanged = angleChanged = 1;
  for (float& v : scriptValues) v = 0.0f;
  scriptString.Free();
  doNotSave = 0;
  netSync = 2;
  onCollision.Free();
  effBy = -1;
}

void WorldElemBase::CopyElementBase(const WorldElemBase& o) {
  using Self = WorldElemBase;
  if (&o == this) return;
  ErrorClass::operator=(o);
  CopyGridFields(o);
  CopyFields(*this, o, &Self::cfgID, &Self::worldID, &Self::positionChanged, &Self::angleChanged);
  for (int i = 0; i < kScriptValueCount; ++i) scriptValues[i] = o.scriptValues[i];
  CopyFields(*this, o, &Self::scriptString, &Self::doNotSave, &Self::netSync, &Self::onCollision, &Self::effBy);
}

// An element without a type writes to the plain log instead of reporting under its cfgID.
void WorldElemBase::WarnRefusedPosition(float px, float py) {
  if (elementType == kElemNone) {
    WorldElemGridBase::WarnRefusedPosition(px, py);
    return;
  }
  Warning("Warning: '%s': SetPos(%f,%f); curPos=%f,%f", cfgID.CStr(), double(px), double(py), double(x), double(y));
}

// The loop passes over effects and typeless children, but the closing UpdateGridCell still refiles
// them. The flags are set first, so ground reads made further down already see this element as
// changed.
void WorldElemBase::UpdateChildren() {
  positionChanged = 1;
  changed = 1;
  for (int i = 0; i < children.GetCount(); ++i) {
    WorldElemGridBase* child = children.GetAt(i)->Get();
    if (!child || child->elementType == kElemEffect || child->elementType == kElemNone) continue;
    child->UpdateChildren();
  }
  InvalidateLighting();
  UpdateGridCell();
}

void WorldElemBase::UpdateGridCell() {
  WorldElemGridBase::UpdateGridCell();
  for (int i = 0; i < children.GetCount(); ++i)
    if (WorldElemGridBase* child = children.GetAt(i)->Get()) child->UpdateGridCell();
}

// NaN compares unequal to everything, so it gets past the first test and is refused by
// CheckSetPos. A refused position leaves flags, children and cell untouched.
void WorldElemBase::SetPos(float px, float py) {
  if (px == x && py == y) return;
  if (!CheckSetPos(px, py)) return;
  UpdateChildren();
}

// Turning leaves this element's own position alone, so only the children are refreshed: their
// offsets turn with it and may land in other cells.
void WorldElemBase::SetAngle(float value) {
  const float wrapped = WrapAngle(value);
  if (wrapped == angle) return;
  angleChanged = 1;
  angle = wrapped;
  for (int i = 0; i < children.GetCount(); ++i) {
    WorldElemGridBase* child = children.GetAt(i)->Get();
    if (!child || child->elementType == kElemEffect || child->elementType == kElemNone) continue;
    if (WorldElemBase* whole = child->AsElementBase()) whole->angleChanged = 1;
    child->UpdateChildren();
  }
}

// GetZ is relative to the ground, so the ground height is added. With radius 32, a point 50 away
// gives 18 and a point 20 away gives 0.
float WorldElemBase::DistanceToPoint(const Vec3& point) {
  const Vec2 p = GetPos();
  const float cz = GetZ() + GetGroundZ();
  const float dx = point.x - p.x, dy = point.y - p.y, dz = point.z - cz;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz) - GetRadius();
  return d < 0.0f ? 0.0f : d;
}

// Bits of effBy: 1 admits players, 2 other creatures, 4 projectiles, 0x100 items; 3 admits all
// creatures. Between two projectiles the bit on either side is enough, and an unset filter of -1
// has it.
bool WorldElemBase::AcceptsContactWith(WorldElemBase* other, int value) {
  (void)value;
  if (effBy == -1) return true;
  if (!other) return false;
  switch (other->elementType) {
    case kElemCreature: {
      const bool player = other->IsPlayerCreature();
      return ((effBy & 1) && player) || ((effBy & 2) && !player);
    }
    case kElemProjectile:
      return (effBy & 4) || (elementType == kElemProjectile && (other->effBy & 4));
    case kElemItem:
      return (effBy & 0x100) != 0;
    default:
      return false;
  }
}

void WorldElemBase::SetScriptTemp(int index, float value) {
  if (index < 0 || index >= kScriptValueCount) {
    Error("Invalid scriptTemp element variable index: %i", index);
    return;
  }
  scriptValues[index] = value;
}

// Walks by list position but deletes by slot, which GetIdAt translates. Entries whose child is
// gone are passed over.
void WorldElemBase::DeleteChildren(bool keepSynchronised) {
  for (int i = 0; i < children.GetCount(); ++i) {
    const int slot = children.GetIdAt(i);
    WorldElemGridBase* child = children.GetSlot(slot)->Get();
    if (!child) continue;
    DeleteChild(slot, keepSynchronised);
    --i;  // the entry left the list
  }
}

// The index is a slot as given by GetIdAt, not a position in the list.
void WorldElemBase::DeleteChild(int index, bool keepSynchronised) {
  SmartPtr<WorldElemGridBase>* entry = children.GetSlot(index);
  if (!entry) return;
  WorldElemGridBase* child = entry->Get();
  // The entry goes before any early return, since DeleteChildren steps its index back after each
  // call. The child pointer is taken beforehand because the entry no longer exists afterwards.
  children.Delete(index);
  if (!child || !world) return;
  WorldElemBase* whole = child->AsElementBase();
  // A child kept here stays in the world with its parent link intact. Effects have no whole
  // element, so keepSynchronised does not hold them back.
  if (keepSynchronised && whole && whole->netSync != 0) return;
  child->parent = nullptr;
  // The type selects which of the world's deletion calls understands objectId.
  switch (child->elementType) {
    case kElemLight:
      world->DelLight(child->objectId);
      break;
    case kElemEffect:
      world->DelEffect(child->objectId);
      break;
    case kElemWall:
      world->DelWall(child->objectId);
      break;
    default:
      world->DelObj(child->objectId, true);
      break;
  }
}

GameCtrl* WorldElemGridBase::GetGameCtrl() const {
  if (world && world->gameCtrl) return world->gameCtrl;
  return g_GameCtrl;
}
