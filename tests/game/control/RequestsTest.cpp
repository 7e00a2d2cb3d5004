// The engine controller's queued requests: the 60-byte damage event and its execution, the
// level-reset and restart events, the render-skip and autosave requests, the targetability
// rule and the rebuild after a device reset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HitRecorder.h"
#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/data/DamageValues.h"
#include "world/objects/ItemObj.h"

namespace {

using Hit = RecordedHit<DamageValues_Default>;
using Dummy = HitRecorder<DamageValues_Default>;

// Makes the listed GameCtrl members public so that the tests can set up a state and read the
// result directly, without running the game loop.
class RequestCtrl : public GameCtrl {
 public:
  using GameCtrl::engineSettings;
  using GameCtrl::gameClock;
  using GameCtrl::lastAutoSaveTime;
  using GameCtrl::lastRenderTime;
  using GameCtrl::renderSkipCounter;
  using GameCtrl::testChar;
  // Shared by each dummy that AddDummy makes, so the hits of several targets land in one list; a
  // test clears it before it checks the next blow.
  std::vector<Hit> hits;
  int layouts = 0;
  // Counts the calls in place of the real layout, which lets a test check how often it was asked
  // for.
  void LayoutGuis() override { ++layouts; }

  Dummy* AddDummy(float x, float y) { return AddHitRecorder(world, hits, x, y); }
  // Points at the newest queued event, or is null when nothing was sent since the queue was
  // cleared.
  const WorldEvent* LastEvent() { return LastWorldEvent(world); }
};


class RequestsTest : public PlainLogTest {};

TEST_F(RequestsTest, DealDamageSendsTheSixtyBytePayload) {
  RequestCtrl ctrl;
  Dummy* victim = ctrl.AddDummy(100, 100);
  DamageValues_Default damage;
  // Each number differs from the others, so a field written at the wrong offset shows up as a
  // wrong value.
  damage.knockback = 1.0f, damage.knockdown = 2.0f, damage.stun = 3.0f, damage.stunTime = 4.0f;
  damage.enterHitCycle = false;
  damage.dealFactorApplied = 1;
  damage.slow = 5.0f, damage.freeze = 6.0f;
  damage.value = 7.0f;
  // Empties the queue so that the event read below can only come from DealDamage.
  ctrl.GetWorld().ClearWorldEvents();
  ctrl.DealDamage(victim->objectId, 12, &damage, 90.75f, -95.5f, 3.0f, 4.0f);
  const WorldEvent* e = ctrl.LastEvent();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, 11);
  ASSERT_EQ(e->dataSize, 60);
  EXPECT_EQ(PayloadAt<int32_t>(*e, 0), victim->objectId);
  EXPECT_EQ(PayloadAt<int32_t>(*e, 4), 0) << "unused bytes are zero, not memory contents";
  // Offsets 8, 12, 16 and 20 hold 1, 2, 3 and 4: knockback, knockdown, stun and stunTime, in that
  // order.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(PayloadAt<float>(*e, 8 + 4 * i), 1.0f + float(i));
  // Bytes 24 and 25 carry enterHitCycle and dealFactorApplied; 26 and 27 fill the gap up to the
  // float at 28 and must be zero as well.
  EXPECT_EQ(e->data[24], 0);
  EXPECT_EQ(e->data[25], 1);
  EXPECT_EQ(e->data[26], 0);
  EXPECT_EQ(e->data[27], 0);
  EXPECT_EQ(PayloadAt<float>(*e, 28), 5.0f);
  EXPECT_EQ(PayloadAt<float>(*e, 32), 6.0f);
  EXPECT_EQ(PayloadAt<float>(*e, 36), 7.0f);
  EXPECT_EQ(PayloadAt<int32_t>(*e, 40), 12);
  // The two extra values are 32-bit integers.
  EXPECT_EQ(PayloadAt<int32_t>(*e, 44), 90);
  // -95.5 is cut towards zero; rounding down would give -96.
  EXPECT_EQ(PayloadAt<int32_t>(*e, 48), -95);

  // The direction is sent with length 1: (3, 4) has length 5 and becomes (0.6, 0.8). A zero
  // direction stays zero instead of being divided by its length.
  struct Case {
    float dx, dy, ex, ey;
  } directions[] = {{3, 4, 0.6f, 0.8f}, {0, 0, 0, 0}, {0, -5, 0, -1}, {-2, 0, -1, 0}};
  for (const Case& c : directions) {
    ctrl.DealDamage(victim->objectId, -1, &damage, 0, 0, c.dx, c.dy);
    EXPECT_FLOAT_EQ(PayloadAt<float>(*ctrl.LastEvent(), 52), c.ex) << c.dx << " " << c.dy;
    EXPECT_FLOAT_EQ(PayloadAt<float>(*ctrl.LastEvent(), 56), c.ey) << c.dx << " " << c.dy;
  }
  // No target, or no damage record: nothing is sent.
  ctrl.GetWorld().ClearWorldEvents();
  ctrl.DealDamage(999, -1, &damage, 0, 0, 1, 0);
  ctrl.DealDamage(victim->objectId, -1, nullptr, 0, 0, 1, 0);
  EXPECT_EQ(ctrl.LastEvent(), nullptr);
}

TEST_F(RequestsTest, TheDamageEventIsDealtInTheEventPass) {
  RequestCtrl ctrl;
  Dummy* victim = ctrl.AddDummy(100, 100);
  Dummy* causer = ctrl.AddDummy(50, 100);
  DamageValues_Default damage;
  damage.stun = 2.0f;
  damage.value = 9.0f;
  ctrl.GetWorld().ClearWorldEvents();
  // This only queues the event; the hit is recorded when the queue is processed. The direction (0,
  // 3) arrives as (0, 1).
  ctrl.DealDamage(victim->objectId, causer->objectId, &damage, 1.0f, 2.0f, 0.0f, 3.0f);
  ctrl.GetWorld().ProcessWorldEventQueue();
  ASSERT_EQ(ctrl.hits.size(), 1u);
  EXPECT_EQ(ctrl.hits[0].attacker, causer);
  EXPECT_EQ(ctrl.hits[0].damage.value, 9.0f);
  EXPECT_EQ(ctrl.hits[0].damage.stun, 2.0f);
  EXPECT_EQ(ctrl.hits[0].position.y, 2.0f);
  EXPECT_EQ(ctrl.hits[0].direction.y, 1.0f);
  EXPECT_EQ(ctrl.hits[0].recipient, -2);

  // A causer gone meanwhile turns into none; a target gone drops the damage.
  ctrl.hits.clear();
  ctrl.DealDamage(victim->objectId, causer->objectId, &damage, 0, 0, 1, 0);
  // The deletion comes between sending and processing on purpose: the event carries object ids,
  // which are looked up only when it is executed.
  ctrl.GetWorld().DelObj(causer->objectId, true);
  ctrl.GetWorld().ProcessWorldEventQueue();
  ASSERT_EQ(ctrl.hits.size(), 1u);
  EXPECT_EQ(ctrl.hits[0].attacker, nullptr);
  ctrl.hits.clear();
  ctrl.DealDamage(victim->objectId, -1, &damage, 0, 0, 1, 0);
  ctrl.GetWorld().DelObj(victim->objectId, true);
  ctrl.GetWorld().ProcessWorldEventQueue();
  EXPECT_TRUE(ctrl.hits.empty());

  // Bad payloads are refused with a warning.
  Dummy* other = ctrl.AddDummy(10, 10);
  ctrl.DealDamage(other->objectId, -1, &damage, 0, 0, 1, 0);
  // A valid event serves as the template. It is copied before the queue is cleared, since
  // LastEvent returns only a pointer to the queued one.
  WorldEvent bad = *ctrl.LastEvent();
  ctrl.GetWorld().ClearWorldEvents();
  // The product, 1e60, is beyond the float range and becomes infinity.
  const float inf = 1e30f * 1e30f;
  // Offset 36 is the damage value, as the payload test above fixes it.
  std::memcpy(bad.data + 36, &inf, 4);
  // A refused event still counts as handled, so the result is true and only the log and the
  // missing hit tell of the refusal.
  EXPECT_TRUE(ctrl.HandleWorldEvent(&bad));
  EXPECT_TRUE(LogHas("Invalid damage event: values out of range"));
  // One byte short of the 60 that a damage event must have.
  WorldEvent shortEvent(WorldEvent::kDamage, bad.data, 59);
  EXPECT_TRUE(ctrl.HandleWorldEvent(&shortEvent));
  EXPECT_TRUE(LogHas("Invalid damage event of 59 bytes"));
  EXPECT_TRUE(ctrl.hits.empty());
}

TEST_F(RequestsTest, LevelResetRestartAndFrameSkips) {
  RequestCtrl ctrl;
  ctrl.GetWorld().ClearWorldEvents();
  ctrl.SendByteEvent(1);
  const WorldEvent* reset = ctrl.LastEvent();
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->type, 18);
  ASSERT_EQ(reset->dataSize, 1);
  EXPECT_EQ(reset->data[0], 1);
  // A level reset leaves the skip counter alone, unlike the restart below, which raises it to 1.
  EXPECT_EQ(ctrl.renderSkipCounter, 0);

  ctrl.RequestRestart(2);
  const WorldEvent* restart = ctrl.LastEvent();
  EXPECT_EQ(restart->type, 17);
  ASSERT_EQ(restart->dataSize, 1);
  EXPECT_EQ(restart->data[0], 2);
  EXPECT_EQ(ctrl.renderSkipCounter, 1);
  // The restart event reaches world control, which answers the game loop's code.
  EXPECT_EQ(ctrl.GetWorld().ProcessWorldEventQueue(), 5);

  ctrl.renderSkipCounter = 0;
  ctrl.RequestDoNotDrawFrames(2);
  // The larger request wins: after 2, a request for 1 leaves 2, neither the sum 3 nor the latest
  // value 1.
  ctrl.RequestDoNotDrawFrames(1);
  EXPECT_EQ(ctrl.renderSkipCounter, 2);
  ctrl.RequestRestart(1);
  EXPECT_EQ(ctrl.renderSkipCounter, 2) << "the restart only raises the counter";
}

TEST_F(RequestsTest, AutosaveWaitsSixtySecondsOfGameTime) {
  // The wait is over at exactly 60 seconds. Forcing overrides a switched-off autosave, as in the
  // fourth row, but not the wait, as in the last.
  const struct {
    double sinceLast;
    bool force, autoSave;
    bool requested;
  } cases[] = {{59.0, false, true, false}, {60.0, false, true, true}, {100.0, false, false, false},
               {100.0, true, false, true}, {59.0, true, false, false}};
  for (const auto& c : cases) {
    // A new controller for each row keeps a request made by one row from showing in the next.
    RequestCtrl ctrl;
    ctrl.engineSettings.autoSave = c.autoSave;
    ctrl.lastAutoSaveTime = 10.0;
    ctrl.gameClock = 10.0 + c.sinceLast;
    ctrl.RequestAutoSave(c.force);
    EXPECT_EQ(ctrl.autoSaveRequest, c.requested) << c.sinceLast << " " << c.force << " " << c.autoSave;
  }
}

TEST_F(RequestsTest, WhatTheEngineLetsThePlayerTarget) {
  RequestCtrl ctrl;
  ItemObj plain, usable, chest, item, flaggedOnly;
  usable.onUse = "x = 1;";
  chest.CreateInventory(4);
  item.pickUp = 1;
  item.itemRecord = new ItemBase();
  flaggedOnly.pickUp = 1;
  CreatureObj creature, creatureWithInventory, usableCreature;
  creatureWithInventory.CreateInventory(4);
  usableCreature.onUse = "x = 1;";
  // A use script is enough for items and creatures alike, an inventory counts only on something
  // that is no creature, and the pick-up flag needs an item record beside it.
  const struct {
    const char* what;
    WorldElem* element;
    bool targetable;
  } cases[] = {
      {"plain", &plain, false},
      {"use script", &usable, true},
      {"container", &chest, true},
      {"item to pick up", &item, true},
      {"pick-up flag without an item", &flaggedOnly, false},
      {"creature", &creature, false},
      {"creature's inventory does not count", &creatureWithInventory, false},
      {"creature with a use script", &usableCreature, true},
      {"none", nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ctrl.IsObjectTargetable(c.element), c.targetable) << c.what;
}

TEST_F(RequestsTest, RecreateSurfacesLaysTheGuisOutAgain) {
  RequestCtrl ctrl;
  // Starts away from -1 so that the check below proves the rebuild reset it.
  ctrl.lastRenderTime = 12.0;
  ctrl.RecreateSurfaces();
  EXPECT_TRUE(LogHas("RecreateSurfaces"));
  EXPECT_EQ(ctrl.lastRenderTime, -1.0);
  EXPECT_EQ(ctrl.layouts, 1);
}

}  // namespace
