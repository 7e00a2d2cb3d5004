// The game's damage world events: the 108-byte direct-damage payload that DealDamage queues,
// its execution in the event pass (a victim or a causer gone meanwhile), area damage, bad
// payloads, the expected damage of a weapon and the combat log's numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "HitRecorder.h"
#include "PlainLogTest.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "game/data/ActionEntry.h"
#include "game/data/KI_Strategy.h"
#include "game/rules/DamageEvents_KX.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/ActionAttack_KX.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/objects/ItemObj.h"

namespace {

using Hit = RecordedHit<DamageValues_KX>;
using Dummy = HitRecorder<DamageValues_KX>;

// The game's controller with the game's damage class and the queued events in view.
class DamageCtrl : public KorvexGameCtrl {
 public:
  // The caller owns the new object.
  DamageValues* NewDamageValues() override { return new DamageValues_KX; }
  WorldCtrl& World() { return world; }
  // All dummies of a test report into this one list, in the order the blows land. A test that
  // deals several rounds has to clear it or count on from the earlier hits.
  std::vector<Hit> hits;

  Dummy* AddDummy(float x, float y) { return AddHitRecorder(world, hits, x, y); }
  // The result is null when the queue is empty, which is how the tests see that nothing was
  // queued.
  const WorldEvent* LastEvent() { return LastWorldEvent(world); }
};


// Nearly every number is different, so two fields that changed places in the payload would show
// up. The run from damPoison to inflameTime counts up from 7 to 14, which lets a test check it in
// a loop. The function name is set to show that it does not travel with the event.
DamageValues_KX FullDamage() {
  DamageValues_KX d;
  d.knockback = 1.5f, d.knockdown = 2.5f, d.stun = 3.5f, d.stunTime = 4.5f;
  d.enterHitCycle = false;
  d.slow = 5.5f, d.freeze = 6.5f;
  d.damPoison = 7.0f, d.damPoisonTime = 8.0f, d.weaken = 9.0f, d.blastKnockDown = 10.0f;
  d.healthLeech = 11.0f, d.manaLeech = 12.0f, d.inflameDamage = 13.0f, d.inflameTime = 14.0f;
  d.damPhys[0].value = 20.0f, d.damPhys[1].value = 30.0f;
  d.damPhys[0].function = "NotCarried";
  return d;
}

class DamageEventsTest : public PlainLogTest {};

TEST_F(DamageEventsTest, DealDamageQueuesTheDirectDamagePayload) {
  DamageCtrl ctrl;
  Dummy* victim = ctrl.AddDummy(100, 100);
  Dummy* causer = ctrl.AddDummy(50, 100);
  DamageValues_KX damage = FullDamage();
  // With the queue emptied here, the last event can only come from the DealDamage call below.
  ctrl.World().ClearWorldEvents();
  ctrl.DealDamage(victim->objectId, causer->objectId, &damage, 90.0f, 95.0f, 3.0f, 4.0f);
  const WorldEvent* e = ctrl.LastEvent();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, 11);
  // The reads below go up to byte 107, so a payload of another size has to end the test here.
  ASSERT_EQ(e->dataSize, 108);
  EXPECT_EQ(PayloadAt<int32_t>(*e, 0), victim->objectId);
  // The tag travels beside the id because an id can be taken over by another element before the
  // event is carried out.
  EXPECT_EQ(PayloadAt<int32_t>(*e, 4), victim->MyRnd);
  EXPECT_EQ(PayloadAt<int32_t>(*e, 8), 0) << "the record's first word carries nothing";
  const float hitEffects[] = {1.5f, 2.5f, 3.5f, 4.5f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(PayloadAt<float>(*e, 12 + 4 * i), hitEffects[i]);
  // The flag takes one byte, and the three bytes up to the next float must be zero, so that equal
  // damage always gives equal bytes.
  EXPECT_EQ(e->data[28], 0) << "enterHitCycle";
  EXPECT_EQ(e->data[29], 0);
  EXPECT_EQ(e->data[30], 0);
  EXPECT_EQ(e->data[31], 0);
  EXPECT_EQ(PayloadAt<float>(*e, 32), 5.5f);
  EXPECT_EQ(PayloadAt<float>(*e, 36), 6.5f);
  // Eight floats in a row: for i = 5 the offset is 60 and the value 12, the mana leech.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PayloadAt<float>(*e, 40 + 4 * i), 7.0f + float(i));
  EXPECT_EQ(PayloadAt<float>(*e, 72), 20.0f);
  EXPECT_EQ(PayloadAt<float>(*e, 76), 30.0f);
  // The causer is stored three times over: the number as it was passed, the id of the element
  // found for it, and that element's tag. Here the first two agree; they part when no element is
  // found.
  EXPECT_EQ(PayloadAt<int32_t>(*e, 80), causer->objectId);
  EXPECT_EQ(PayloadAt<int32_t>(*e, 84), causer->objectId);
  EXPECT_EQ(PayloadAt<int32_t>(*e, 88), causer->MyRnd);
  EXPECT_EQ(PayloadAt<float>(*e, 92), 90.0f);
  EXPECT_EQ(PayloadAt<float>(*e, 96), 95.0f);
  // The direction (3, 4) has length 5 and is stored as a unit vector.
  EXPECT_FLOAT_EQ(PayloadAt<float>(*e, 100), 0.6f);
  EXPECT_FLOAT_EQ(PayloadAt<float>(*e, 104), 0.8f);
}

TEST_F(DamageEventsTest, DealDamageDirectionsTargetsAndCausers) {
  DamageCtrl ctrl;
  Dummy* victim = ctrl.AddDummy(100, 100);
  Dummy* causer = ctrl.AddDummy(50, 100);
  DamageValues_KX damage;
  // For a causer that is no element, the number passed stays in causerIndex while causerId becomes
  // -1: 777 gives 777 and -1. The target is treated more strictly, and without one no event is
  // queued at all.
  struct Case {
    const char* what;
    int target, causer;
    float dx, dy;
    bool queued;
    int causerIndex, causerId;
    float ex, ey;
  } cases[] = {
      {"zero direction stays zero", victim->objectId, causer->objectId, 0, 0, true, causer->objectId,
       causer->objectId, 0, 0},
      {"normalised", victim->objectId, causer->objectId, -10, 0, true, causer->objectId, causer->objectId, -1, 0},
      {"no causer", victim->objectId, -1, 0, 2, true, -1, -1, 0, 1},
      {"a causer that does not exist", victim->objectId, 777, 0, 2, true, 777, -1, 0, 1},
      {"a party code is no object", victim->objectId, 1000003, 0, 2, true, 1000003, -1, 0, 1},
      {"no target", 999, causer->objectId, 1, 0, false, 0, 0, 0, 0},
      {"a negative target", -1, causer->objectId, 1, 0, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Without this, a case that queues nothing would find the event of the case before it.
    ctrl.World().ClearWorldEvents();
    ctrl.DealDamage(c.target, c.causer, &damage, 0, 0, c.dx, c.dy);
    const WorldEvent* e = ctrl.LastEvent();
    if (!c.queued) {
      EXPECT_EQ(e, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(e, nullptr) << c.what;
    EXPECT_EQ(PayloadAt<int32_t>(*e, 80), c.causerIndex) << c.what;
    EXPECT_EQ(PayloadAt<int32_t>(*e, 84), c.causerId) << c.what;
    // The tag follows the id: with no element found, both are -1.
    if (c.causerId == -1) {
      EXPECT_EQ(PayloadAt<int32_t>(*e, 88), -1) << c.what;
    }
    EXPECT_FLOAT_EQ(PayloadAt<float>(*e, 100), c.ex) << c.what;
    EXPECT_FLOAT_EQ(PayloadAt<float>(*e, 104), c.ey) << c.what;
  }
}

TEST_F(DamageEventsTest, TheEventPassDealsTheQueuedDamage) {
  DamageCtrl ctrl;
  Dummy* victim = ctrl.AddDummy(100, 100);
  Dummy* causer = ctrl.AddDummy(50, 100);
  DamageValues_KX damage = FullDamage();
  ctrl.World().ClearWorldEvents();
  // The direction (0, -2) is scaled to length 1 when the event is queued, so the hit reports (0,
  // -1).
  ctrl.DealDamage(victim->objectId, causer->objectId, &damage, 90.0f, 95.0f, 0.0f, -2.0f);
  EXPECT_TRUE(ctrl.hits.empty()) << "nothing happens before the event pass";
  ctrl.World().ProcessWorldEventQueue();
  ASSERT_EQ(ctrl.hits.size(), 1u);
  const Hit& h = ctrl.hits[0];
  // The payload holds numbers only. The pass looks the causer up again by id, and the recorder
  // gets the live element.
  EXPECT_EQ(h.attacker, causer);
  EXPECT_EQ(h.position.x, 90.0f);
  EXPECT_EQ(h.position.y, 95.0f);
  EXPECT_EQ(h.direction.x, 0.0f);
  EXPECT_EQ(h.direction.y, -1.0f);
  EXPECT_EQ(h.recipient, -2);
  EXPECT_EQ(h.damage.knockback, 1.5f);
  EXPECT_EQ(h.damage.stunTime, 4.5f);
  EXPECT_FALSE(h.damage.enterHitCycle);
  EXPECT_EQ(h.damage.freeze, 6.5f);
  EXPECT_EQ(h.damage.damPoison, 7.0f);
  EXPECT_EQ(h.damage.inflameTime, 14.0f);
  EXPECT_EQ(h.damage.damPhys[0].value, 20.0f);
  EXPECT_EQ(h.damage.damPhys[1].value, 30.0f);
  EXPECT_TRUE(h.damage.damPhys[0].function.IsEmpty()) << "the event carries plain values";
}

TEST_F(DamageEventsTest, AVictimOrCauserGoneMeanwhile) {
  DamageCtrl ctrl;
  Dummy* victim = ctrl.AddDummy(100, 100);
  Dummy* causer = ctrl.AddDummy(50, 100);
  DamageValues_KX damage;
  damage.damPhys[0].value = 5.0f;
  ctrl.World().ClearWorldEvents();

  // The victim goes: the damage is dropped without a word.
  const int victimId = victim->objectId;
  ctrl.DealDamage(victimId, causer->objectId, &damage, 0, 0, 1, 0);
  ctrl.World().DelObj(victimId, true);
  // The log is emptied after the deletion, so that only messages of the event pass itself can fail
  // the check below.
  ResetLog();
  ctrl.World().ProcessWorldEventQueue();
  EXPECT_TRUE(ctrl.hits.empty());
  EXPECT_FALSE(LogHas("event")) << ReadWholeFile("logfile.txt");

  // The causer goes: the damage arrives without a causer.
  victim = ctrl.AddDummy(100, 100);
  ctrl.DealDamage(victim->objectId, causer->objectId, &damage, 0, 0, 1, 0);
  const int causerId = causer->objectId;
  ctrl.World().DelObj(causerId, true);
  ctrl.World().ProcessWorldEventQueue();
  ASSERT_EQ(ctrl.hits.size(), 1u);
  EXPECT_EQ(ctrl.hits[0].attacker, nullptr);

  // A victim slot taken meanwhile by another element with another tag is not the victim.
  Dummy* first = ctrl.AddDummy(10, 10);
  ctrl.DealDamage(first->objectId, -1, &damage, 0, 0, 1, 0);
  // The event is copied out before the queue is cleared. The altered copies made from it must each
  // have a payload of their own, or the changed tag would also turn up in the event that is meant
  // to hit.
  const WorldEvent queued = *ctrl.LastEvent();
  ctrl.World().ClearWorldEvents();
  WorldEvent retagged = queued;
  const int32_t otherTag = first->MyRnd + 1;
  // Offset 4 holds the victim's tag. Copying bytes avoids reading the buffer as an integer at a
  // place that may not be aligned for one.
  std::memcpy(retagged.data + 4, &otherTag, 4);
  ctrl.hits.clear();
  // The return value says that the event kind was dealt with, not that anything was hit.
  EXPECT_TRUE(ctrl.HandleWorldEvent(&retagged));
  EXPECT_TRUE(ctrl.hits.empty());
  WorldEvent same = queued;
  EXPECT_TRUE(ctrl.HandleWorldEvent(&same));
  EXPECT_EQ(ctrl.hits.size(), 1u);

  // A causer index above the object range is a party code and passes unchecked: a blow from
  // the victim's own party without friendly fire does nothing, where no causer would hit.
  first->party = 2;
  ctrl.hits.clear();
  for (int32_t code : {1000002, -1}) {
    WorldEvent fromParty = queued;
    // Only the number at offset 80 changes. The id at 84 is still -1 from the queued event, so the
    // party can be known from this field alone.
    std::memcpy(fromParty.data + 80, &code, 4);
    EXPECT_TRUE(ctrl.HandleWorldEvent(&fromParty));
  }
  ASSERT_EQ(ctrl.hits.size(), 1u) << "only the blow without a causer";
  EXPECT_EQ(ctrl.hits[0].attacker, nullptr);
}

TEST_F(DamageEventsTest, AreaDamageHitsWhatIsInReach) {
  DamageCtrl ctrl;
  // The area search works by grid cells, so the grid is laid out and switched on before the
  // dummies are placed.
  ctrl.World().ResetElementGrid(16, 16);
  ctrl.World().ActivateAllCells();
  ctrl.AddDummy(100, 100);
  // This dummy is about 4100 units from the blast, far outside the radius of 50.
  ctrl.AddDummy(3000, 3000);
  AreaDamageEvent_KX area;
  area.centre = {100.0f, 100.0f};
  area.radius = 50.0f;
  // The area record holds the physical damage as plain floats. On arrival they become the values
  // of a full damage record, without functions.
  area.damage.damPhys[0] = 8.0f;
  area.damage.stun = 2.0f;
  area.causer = -1;
  WorldEvent e = area.ToEvent();
  EXPECT_EQ(e.type, 1);
  EXPECT_EQ(e.dataSize, 96);
  EXPECT_TRUE(ctrl.HandleWorldEvent(&e));
  ASSERT_EQ(ctrl.hits.size(), 1u) << "only the element within the radius";
  EXPECT_EQ(ctrl.hits[0].damage.damPhys[0].value, 8.0f) << "at the centre the blast is whole";
  EXPECT_EQ(ctrl.hits[0].damage.stun, 2.0f);

  // A centre far beyond every cell hits nothing (its cell is held to the int range).
  for (float far : {1e12f, -3.4e38f}) {
    area.centre = {far, far};
    area.radius = 3e38f;
    WorldEvent distant = area.ToEvent();
    EXPECT_TRUE(ctrl.HandleWorldEvent(&distant));
  }
  EXPECT_EQ(ctrl.hits.size(), 1u);
}

TEST_F(DamageEventsTest, BadPayloadsAndOtherKinds) {
  DamageCtrl ctrl;
  Dummy* victim = ctrl.AddDummy(100, 100);
  DamageValues_KX damage;
  ctrl.World().ClearWorldEvents();
  ctrl.DealDamage(victim->objectId, -1, &damage, 0, 0, 1, 0);
  const WorldEvent good = *ctrl.LastEvent();
  ctrl.World().ClearWorldEvents();

  // The required size belongs to the kind: 108 bytes suit kind 11 but are refused for kind 1,
  // which wants 96.
  struct Case {
    int16_t kind;
    int32_t size;
    const char* message;
  } cases[] = {
      {11, 107, "Invalid damage event of 107 bytes"},
      {11, 109, "Invalid damage event of 109 bytes"},
      {11, 0, "Invalid damage event of 0 bytes"},
      {1, 95, "Invalid damage event of 95 bytes"},
      {1, 108, "Invalid damage event of 108 bytes"},
      {42, 4, "Unknown world event 42!"},
      {5, 3, "Invalid pick-up event of 3 bytes"},
  };
  for (const Case& c : cases) {
    ResetLog();
    // One byte more than the stated size keeps the data pointer usable when the size is 0.
    std::vector<uint8_t> bytes(size_t(c.size) + 1, 0);
    // The copy stops at the shorter of the two lengths. For 109 bytes, a complete valid payload is
    // followed by one zero, so nothing but the size can be the cause of the refusal.
    std::memcpy(bytes.data(), good.data, size_t(std::min(c.size, good.dataSize)));
    WorldEvent e(c.kind, bytes.data(), c.size);
    EXPECT_TRUE(ctrl.HandleWorldEvent(&e)) << c.message;
    EXPECT_TRUE(LogHas(c.message)) << c.message << ": " << ReadWholeFile("logfile.txt");
  }
  EXPECT_TRUE(ctrl.hits.empty());
  // Values that are not finite are refused.
  for (int offset : {12, 72, 92, 104}) {
    WorldEvent e = good;
    const float nan = std::nanf("");
    std::memcpy(e.data + offset, &nan, 4);
    ResetLog();
    EXPECT_TRUE(ctrl.HandleWorldEvent(&e));
    EXPECT_TRUE(LogHas("Invalid damage event of 108 bytes")) << offset;
  }
  EXPECT_TRUE(ctrl.hits.empty());
  // A null event is answered with true as well.
  EXPECT_TRUE(ctrl.HandleWorldEvent(nullptr));
}

TEST_F(DamageEventsTest, CombatNumbers) {
  // Below 5 in magnitude a number gets one decimal, from 5 on none. The unrounded value decides,
  // so 4.96 becomes 5.0 while 5.0 itself becomes 5. Numbers beyond the int range are held to its
  // ends, and 2.25, which a float holds exactly, comes out as 2.2.
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {4.96f, "5.0"}, {5.4f, "5"},     {-7.5f, "-8"},  {5.0f, "5"},
      {7.5f, "8"},    {-4.99f, "-5.0"}, {0.0f, "0.0"}, {2.25f, "2.2"},
      {123.5f, "124"}, {1e20f, "2147483647"}, {-1e20f, "-2147483648"},
  };
  for (const Case& c : cases) {
    String text;
    KorvexGameCtrl::FormatCombatNumber(text, c.value);
    EXPECT_STREQ(text.CStr(), c.text) << c.value;
  }
}

// An action of shots whose damage records carry the two physical values.
ActionEntry& AddShotAction(WorldCtrl& world, const char* name, std::vector<std::pair<float, float>> shots,
                           int displayType) {
  // The entry stays in the world's table and the function returns a reference to it. A test that
  // adds a second action while it holds the first relies on entries not moving when another is
  // inserted.
  ActionEntry* action = world.actionEntries.Insert(name);
  action->name = name;
  action->DamageDisplayType = displayType;
  for (auto [a, b] : shots) {
    // Add gives an index and GetSlot the record there. The pointer is fetched anew for each shot
    // and not kept while the list grows.
    ActionShot* shot = action->shots.GetSlot(action->shots.Add());
    auto* damage = new DamageValues_KX;
    damage->damPhys[0].value = a;
    damage->damPhys[1].value = b;
    // From here on the shot owns the damage record.
    shot->damage.Reset(damage);
  }
  return *action;
}

TEST_F(DamageEventsTest, AttackDamageOfAnActionsShots) {
  DamageCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  CreatureObj_KX hero;
  hero.elementType = kElemCreature;
  // Both objects have the same C++ class and differ in elementType alone, so the test shows that
  // this field decides who counts as a creature.
  CreatureObj_KX notACreature;
  notACreature.elementType = kElemGeneric;
  // The shots are worth 3 + 4 = 7, 5 + 0 = 5 and 1 + 1 = 2. Display type 1 takes the largest, 7,
  // and type 2 the sum, 14.
  ActionEntry& best = AddShotAction(world, "Volley", {{3, 4}, {5, 0}, {1, 1}}, 1);
  ActionEntry& summed = AddShotAction(world, "Salvo", {{3, 4}, {5, 0}, {1, 1}}, 2);
  EXPECT_EQ(ctrl.ComputeAttackDamage(&hero, 0, nullptr, &best), 7.0f) << "the largest shot";
  EXPECT_EQ(ctrl.ComputeAttackDamage(&hero, 0, nullptr, &summed), 14.0f) << "all shots added";
  EXPECT_EQ(ctrl.ComputeAttackDamage(&hero, 0, nullptr, nullptr), 0.0f);
  EXPECT_EQ(ctrl.ComputeAttackDamage(nullptr, 0, nullptr, &best), 0.0f);
  EXPECT_EQ(ctrl.ComputeAttackDamage(&notACreature, 0, nullptr, &best), 0.0f) << "not a creature";
}

TEST_F(DamageEventsTest, ExpectedDamageOfAWeapon) {
  DamageCtrl ctrl;
  WorldCtrl& world = ctrl.GetWorld();
  AddShotAction(world, "BowShot", {{6, 2}}, 1);
  CreatureObj_KX hero;
  hero.elementType = kElemCreature;

  // The weapons below are given pointers to these strategies. Being declared first, the strategies
  // are destroyed after them.
  KI_Strategy bow, sword, missing;
  auto addEntry = [](KI_Strategy& s, int kind, const char* id) {
    // The entries go into the block for the default event, which is where the expected damage
    // finds the weapon's action.
    KI_StratEntry* entry = s.blocks[kEventDefault].GetSlot(s.blocks[kEventDefault].Add());
    entry->kind = kind;
    entry->id = id;
  };
  addEntry(bow, kStratAction, "BowShot");
  addEntry(sword, kStratWait, "");
  addEntry(missing, kStratAction, "NoSuchAction");

  Item_KX weapon;
  EXPECT_EQ(ctrl.GetExpectedWeaponDamage(&weapon, 0, &hero), 0.0f) << "no strategy";
  weapon.weaponStrategies.Add(&bow);
  // The way leads from the weapon's strategy to the name BowShot, from there to the action in the
  // world, and to its one shot of 6 + 2 = 8.
  EXPECT_EQ(ctrl.GetExpectedWeaponDamage(&weapon, 0, &hero), 8.0f);
  EXPECT_EQ(ctrl.GetExpectedWeaponDamage(&weapon, 0, nullptr), 0.0f) << "no creature";
  EXPECT_EQ(ctrl.GetExpectedWeaponDamage(nullptr, 0, &hero), 0.0f);
  Item_KX club;
  club.weaponStrategies.Add(&sword);
  EXPECT_EQ(ctrl.GetExpectedWeaponDamage(&club, 0, &hero), 0.0f) << "not an action entry";
  Item_KX broken;
  broken.weaponStrategies.Add(&missing);
  // A missing strategy, creature or weapon gives 0, but a strategy that names an unknown action is
  // an error: it is logged and thrown. Callers that go through weapon data have to expect the
  // exception.
  EXPECT_THROW(ctrl.GetExpectedWeaponDamage(&broken, 0, &hero), ErrorMsg);
  EXPECT_TRUE(LogHas("Action entry 'NoSuchAction' not found"));
}

TEST_F(DamageEventsTest, AnAttacksPhysicalAddendsBecomeTheValues) {
  DamageCtrl ctrl;
  CreatureObj_KX hero;
  ActionAttack_KX attack;
  attack.damPhys[0].factor.value = 9.0f;
  attack.damPhys[0].addend.value = 4.0f;
  attack.damPhys[1].addend.value = 6.0f;
  attack.damPhys[1].addend.function = "NoSuchFunction";
  DamageValues_KX values;
  // The starting values of 100 show that the addends replace what was there and are not added to
  // it.
  values.damPhys[0].value = 100.0f;
  values.damPhys[1].value = 100.0f;
  ctrl.ResolveActionDamage(&values, &attack, &hero);
  EXPECT_EQ(values.damPhys[0].value, 4.0f) << "the addend, not the factor";
  EXPECT_EQ(values.damPhys[1].value, 6.0f) << "an unknown function leaves the value";
  // An engine attack record or engine damage values are left alone.
  ActionAttack plain;
  // The record already holds 4 and 6 from the call above, and an attack without the game's pairs
  // must not reset them.
  ctrl.ResolveActionDamage(&values, &plain, &hero);
  EXPECT_EQ(values.damPhys[0].value, 4.0f);
  DamageValues_Default other;
  other.value = 3.0f;
  ctrl.ResolveActionDamage(&other, &attack, &hero);
  EXPECT_EQ(other.value, 3.0f);
}

}  // namespace
