// The wall as an element of the world: its contact filter, targeting, use and distances.
#include <cmath>

#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/VSD_WallIntern.h"
#include "world/objects/WorldElem.h"

bool VSD_WallIntern::AcceptsContactWith(WorldElemBase* other, int entering) {
  if (level != 0) {
    // A null other counts as standing on the ground, so an odd level refuses it and an even one
    // lets it go on to the next test.
    const int onFloorObject = other && other->IsOnFloorObject() ? 1 : 0;
    if (level % 2 != onFloorObject) return false;
  }
  // -1 has its bits set, 8 and 0x10 among them, so it must be ruled out before the bit tests. A
  // name test gives the final answer: the parties and the base rule are then not asked.
  if (effBy != -1) {
    const String none;
    if (effBy & 8) return (other ? other->cfgID : none).EqualsNoCase(effByID.CStr());
    if (effBy & 0x10) return (other ? other->worldID : none).EqualsNoCase(effByID.CStr());
  }
  // -999 in the first entry switches the party filter off. Whatever is not a WorldElem, null
  // included, is looked up as party -2.
  if (effByParty[0] != -999) {
    auto* whole = dynamic_cast<WorldElem*>(other);
    const int32_t party = whole ? whole->GetParty() : -2;
    bool listed = false;
    for (int32_t p : effByParty) listed = listed || p == party;
    if (!listed) return false;
  }
  return WorldElemBase::AcceptsContactWith(other, entering);
}

bool VSD_WallIntern::IsTargetable() {
  if (!onUse.IsEmpty() || door != 0) return true;
  if (!targetThroughParent) return false;
  // A wall without a script or door of its own takes the answer of the element that carries it.
  WorldElemBase* carrier = GetParent();
  return carrier && carrier->IsWorldElem() && carrier->IsTargetable();
}

bool VSD_WallIntern::Use(int value, int userId, int keyCheck) {
  GameCtrl* game = world ? world->gameCtrl : nullptr;
  // With a key needed and a known user, this call hands the matter to the game control and returns
  // false. Sound, script and carrier are reached by a call with keyCheck 0.
  if (keyCheck && needKey > 0 && userId >= 0) {
    // The user may have gone since the use was asked for: then nothing happens.
    WorldElem* user = world ? world->GetObjSafe(userId, "Use", true) : nullptr;
    if (user && game) game->UseObjectByKind(user, needKey, this);
    return false;
  }
  if (world) {
    if (!sndUse.IsEmpty()) world->QueueSoundEvent(sndUse.CStr(), 0, nullptr, x, y, true);
    // Set before the script starts, so that the script runs with the present user as activator.
    if (game) game->activatorId = userId;
    if (!onUse.IsEmpty()) {
      String label;
      label.Format("OnUse:%s", cfgID.CStr());
      world->RunInlineScript(onUse.CStr(), nullptr, 0.0f, 1, label.CStr(), 255);
    }
  }
  WorldElemBase* carrier = GetParent();
  if (door != 0 && carrier && carrier->IsWorldElem()) carrier->Use(value, userId, keyCheck);
  return true;
}

Vec3 VSD_WallIntern::GetCenter() const {
  // The height is relative to the base of the start: heights of 200 and 200 over bases 0 and 40
  // give 100 + 20 = 120.
  return {0.0f, 0.0f, (height1 + height2) / 4.0f + (baseHeight[1] - baseHeight[0]) / 2.0f};
}

float VSD_WallIntern::GetRadius() const {
  // h is half the mean height, so the result is half the wall's diagonal: heights of 80 and a half
  // length of 30 give the root of 1600 + 900, which is 50.
  const float h = (height1 + height2) / 4.0f;
  return std::sqrt(h * h + halfLengthSq);
}

float VSD_WallIntern::GetDistance3D(const Vec3& point, float planarDistance) const {
  // A planar distance of 50 counts as 18, and 20 counts as 0.
  const float t = std::max(planarDistance - 32.0f, 0.0f);
  const float e1 = height1 + baseHeight[0], e2 = height2 + baseHeight[1];
  const float top = std::max(e1, e2), bottom = std::min(e1, e2);
  if (point.z > top) return std::sqrt((point.z - top) * (point.z - top) + t * t);
  if (point.z < bottom) return std::sqrt((bottom - point.z) * (bottom - point.z) + t * t);
  return t;
}

float VSD_WallIntern::DistanceToPoint(const Vec3& point) {
  const Vec2 p{point.x, point.y};
  // The position of the point's foot along the wall, measured from the start. Outside 0 to the
  // full length the nearer end is the closest point; a wall of zero length ends in one of those
  // two cases as well.
  const float s = Dot(direction, p - start);
  float d;
  if (s <= 0.0f) d = Length(p - start);
  else if (s >= 2.0f * halfLength) d = Length(p - end);
  else d = Length(p - start - direction * s);
  return GetDistance3D(point, d);
}

int VSD_WallIntern::GetSide(float px, float py) const {
  // For direction (1, 0) the normal is (0, -1), so a point with a greater y than the start, to the
  // left of the direction, gives 1. A point exactly on the line gives -1.
  return Dot(Vec2{px, py} - start, normal) < 0.0f ? 1 : -1;
}
