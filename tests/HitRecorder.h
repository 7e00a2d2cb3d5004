#pragma once
// An element that records the hits it receives, for the tests of the roads by which damage
// reaches its victims. Values is the damage class whose copy each record keeps.

#include <vector>

#include "core/Vector.h"
#include "game/data/ActionAttack.h"
#include "game/data/DamageValues.h"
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
