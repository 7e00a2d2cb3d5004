// The item part of the world-object entries: animation, glow, use state, key and the walls an
// item carries, and the door items of the level's door walls.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/NumericCast.h"
#include "game/control/EntryKeys.h"
#include "game/control/GameCtrl.h"
#include "world/objects/ItemObj.h"
#include "world/objects/VSD_WallIntern.h"

namespace {

// Rounds and then keeps the value within 16 bits: 40000 becomes 32767, where the cast alone would
// turn it into -25536.
int16_t ClampShort(float v) {
  const int n = EntryKeys::Nearest(v);
  return int16_t(std::clamp(n, -32768, 32767));
}

}  // namespace

// A key that the entry lacks leaves the item's value as it was, so the entry only has to name what
// differs.
void GameCtrl::ReadItemEntry(ItemObj& item, int entry, const WorldObjectCreateOptions& options) {
  EntryKeys keys(&worldObjectEntries, entry, &item);
  float value;
  if (keys.Num("GlowType", value)) item.glowType = ClampShort(value);
  if (keys.Num("GlowBackDraw", value)) item.glowBackDraw = value > 0.0f ? 1 : 0;
  keys.Num("GlowSize", item.glowSize);
  float v3[3];
  if (keys.Nums("GlowPos", v3, 3) == 3) item.glowPos = {v3[0], v3[1], v3[2]};
  // The colour word is 0xAARRGGBB. GlowCol replaces the lower three bytes and GlowAlpha the top
  // one, so either key works without the other: bytes 255, 128, 0 with alpha 128 give 0x80ff8000.
  if (keys.Nums("GlowCol", v3, 3) == 3)
    item.glowColor = (item.glowColor & 0xff000000u) | uint32_t(EntryKeys::ColorByte(v3[0], true)) << 16 |
                     uint32_t(EntryKeys::ColorByte(v3[1], true)) << 8 | EntryKeys::ColorByte(v3[2], true);
  if (keys.Num("GlowAlpha", value))
    item.glowColor = (item.glowColor & 0x00ffffffu) | uint32_t(EntryKeys::ColorByte(value, true)) << 24;
  if (keys.Num("SpecialEffect", value)) item.specialEffect = EntryKeys::Nearest(value);
  // The animation of the placed object may differ from its 3D object's.
  if (keys.Num("acCycle", value)) item.SetLoopAni(value != 0.0f);
  if (keys.Num("acSpd", value)) item.SetAniSpeed(value);
  // Both ends start from the present range, so one key moves one end only: 0 to 20 with acPoint1 =
  // 10 becomes 0 to 10.
  float first = item.startFrame, second = item.endFrame;
  const bool hasFirst = keys.Num("acPoint0", first), hasSecond = keys.Num("acPoint1", second);
  if (hasFirst || hasSecond) {
    item.startFrame = first;
    item.endFrame = second;
  }
  if (keys.Num("acStart", value)) item.timeOffset = value;
  if (keys.Num("ReverseCycleOnUse", value)) item.toggleOnUse = value != 0.0f ? 1 : 0;
  if (keys.Num("FadeOutWithWallParent", value)) item.fadeOutWithWallParent = value != 0.0f ? 1 : 0;
  if (keys.Num("NeedKey", value)) item.neededKey = ClampShort(value);
  keys.Str("onFailedUse", item.onFailedUse);
  if (!options.restoring) keys.Num("acStartOnInit", value);
  float useState = 0.0f;
  keys.Num("UseState", useState);
  if (!item.randomStart) item.SetAniDirection(EntryKeys::Nearest(useState), true);
}

// The keys are numbered from 1 and reading stops at the first missing number, so with 1, 2 and 4
// the fourth is never reached. An empty name or an unknown wall only skips its own number.
void GameCtrl::CreateItemWallChildren(ItemObj& item, int entry) {
  ConfigFileReader& reader = worldObjectEntries;
  EntryKeys keys(&reader, entry, &item);
  for (int n = 1;; ++n) {
    String name;
    if (reader.GetString("wallChild", name, entry, n) != 0) break;
    if (name.IsEmpty()) continue;
    keys.Keep("wallChild", n, std::string("\"") + name.CStr() + "\"");
    const int wallEntry = wallEntries.FindEntry(name.CStr());
    if (wallEntry < 0) {
      Error("Failed to add wall: '%s'", name.CStr());
      continue;
    }
    float a[2] = {0, 0}, b[2] = {0, 0};
    keys.Nums("wallChildStart", a, 2, n);
    keys.Nums("wallChildEnd", b, 2, n);
    if (!item.world) continue;
    // The wall is made at its world place; the item then keeps it there as it moves.
    const Vec2 p = item.GetPos();
    const float angle = item.GetAngle(), c = std::cos(angle), s = std::sin(angle);
    VSD_WallRecord record;
    record.index = int16_t(std::clamp(wallEntry, 0, 32767));
    auto coordinate = [](float v) { return int16_t(std::clamp(TruncateToInt(v), -32768, 32767)); };
    // The ends are given relative to the item and are turned by its angle, then shifted to its
    // position. For an item at (100, 50) turned by 90 degrees, the start (10, 0) lands at (100,
    // 60).
    record.x1 = coordinate(p.x + a[0] * c - a[1] * s);
    record.y1 = coordinate(p.y + a[0] * s + a[1] * c);
    record.x2 = coordinate(p.x + b[0] * c - b[1] * s);
    record.y2 = coordinate(p.y + b[0] * s + b[1] * c);
    const int id = world.CreateWall(record, 0, 0, 0);
    // The item keeps the unrounded local ends, not the whole-number world coordinates of the
    // record.
    if (VSD_WallIntern* wall = id >= 0 ? world.GetWallChecked(id) : nullptr) item.AddWallChild(wall, a[0], a[1], b[0], b[1]);
  }
}

void GameCtrl::SetUpDoorItem(ItemObj& item, VSD_WallIntern& wall) {
  // A wall without a key of its own (below 0) leaves the key read from the item's entry.
  if (wall.needKey >= 0) item.neededKey = wall.needKey;
  item.doorMode = int16_t(wall.door == 2 ? 2 : 1);
  item.toggleOnUse = 1;
  // A door starts closed: its animation plays backwards and rests on its first frame.
  if (item.direction == 0) {
    // The negated absolute value gives a backward speed whatever the sign was: 24 and -24 both
    // become -24.
    item.SetAniSpeed(-std::fabs(item.animSpeed));
    item.direction = 1;
  }
  item.linkedWall = &wall;
  // The item sits at the middle of its wall, which runs along the item's x axis: a half length of
  // 60 gives the ends (-60, 0) and (60, 0).
  const float half = wall.halfLength;
  item.AddWallChild(&wall, -half, 0.0f, half, 0.0f);
}
