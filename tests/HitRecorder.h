#pragma once
// An element that records the hits it receives, for the tests of the roads by which damage
// reaches its victims (Values is the damage class whose copy each record keeps), and the
// reading of the world events that carry the damage there.

#include <cstring>
#include <vector>

#include "core/Vector.h"
#include "game/data/ActionAttack.h"
#include "game/data/DamageValues.h"
#include "world/control/WorldCtrl.h"
#include "world/control/WorldEvent.h"
#include "world/objects/ItemObj.h"

template <class Values>
struct RecordedHit {
  Values damage;
  WorldElem* attacker = nullptr;
  Vec2 position{0.0f, 0.0f}, direction{0.0f, 0.0f};
  int recipient = 0;
};

template <class Values>
class HitRecorder : public ItemObj {
 public:
  std::vector<RecordedHit<Values>>* hits = nullptr;
  void ReceiveHit(DamageValues* damage, WorldElem* attacker, const Vec2* position, const Vec2* direction,
                  const ActionEntryBase* attackInfo, int recipient) override {
    (void)attackInfo;
    RecordedHit<Values> h;
    if (damage) damage->CopyTo(h.damage);
    h.attacker = attacker;
    if (position) h.position = *position;
    if (direction) h.direction = *direction;
    h.recipient = recipient;
    hits->push_back(h);
  }
};

// A recorder at (x, y) in the world that writes into hits.
template <class Values>
HitRecorder<Values>* AddHitRecorder(WorldCtrl& world, std::vector<RecordedHit<Values>>& hits, float x, float y) {
  auto* element = new HitRecorder<Values>();
  element->hits = &hits;
  element->x = x, element->y = y;
  world.AddObj(element, 1, false);
  return element;
}

// The world's last queued event, null when none is queued.
inline const WorldEvent* LastWorldEvent(WorldCtrl& world) {
  const int n = world.worldEvents.GetCount();
  return n > 0 ? world.worldEvents.GetAt(n - 1) : nullptr;
}

// The value of type T at offset in the event's payload.
template <class T>
T PayloadAt(const WorldEvent& e, int offset) {
  T v;
  std::memcpy(&v, e.data + offset, sizeof v);
  return v;
}
