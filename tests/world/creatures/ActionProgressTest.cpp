// The frame-by-frame progress of a creature's action: the points of an action entry's timeline
// (attacks, shots, the warning, the mana payment, scripts) in their exact frame windows, the
// closing part and the end of a pass, the built-in block, draw and idle steps, the hit test's
// sector, "HitAll", precision falloff and serial numbers, and the auto action of an element.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TimedCycle.h"
#include "WorldFixture.h"
#include "core/Error.h"
#include "game/control/GameCtrl.h"
#include "game/data/ActionEntry.h"
#include "game/data/DamageValues.h"
#include "world/objects/Projectile.h"

namespace {

constexpr float kDegree = 0.017453292f;
// A frame step that binary floating point holds exactly, so every window is exact.
constexpr float kStep = 0.125f;

// The type of ReceiveHit's attack-information parameter, so that the recorder overrides the
// element's hit entry whichever form it has.
template <class F>
struct FifthParameter;
// Partial specialisation that takes a pointer to a six-parameter member function apart and keeps
// the fifth type. If ReceiveHit gets another number of parameters, no specialisation matches and
// the alias below fails to compile.
template <class C, class R, class A1, class A2, class A3, class A4, class A5, class A6>
struct FifthParameter<R (C::*)(A1, A2, A3, A4, A5, A6)> {
  using type = A5;
};
using AttackInfoParameter = FifthParameter<decltype(&WorldElem::ReceiveHit)>::type;

// One received hit, with everything stored by value except the two element pointers. Those stay
// usable only until the element is deleted, so tests that delete targets clear or finish with the
// log first.
struct HitEntry {
  WorldElem* target = nullptr;
  WorldElem* attacker = nullptr;
  float damage = -1.0f;  // -1: no damage values
  Vec2 direction;
  // Shows the order of events inside one frame: 0 here together with one projectile after the
  // frame means that the hit came before the shot.
  int projectilesAtHit = 0;  // the world's projectiles when the hit arrived
};

// Walks the whole element list, so projectiles left by an earlier case count too.
int CountProjectiles(WorldCtrl& world) {
  int n = 0;
  for (int i = 0; i < world.elements.GetCount(); ++i)
    if (world.elements.GetAt(i)->GetType() == kElemProjectile) ++n;
  return n;
}

// An element that records the hits it receives.
class HitRecorder : public WorldElem {
 public:
  // The log is borrowed, not owned. It has to outlive the recorder, which holds for the fixture's
  // own vector.
  explicit HitRecorder(std::vector<HitEntry>* log) : WorldElem(kElemItem), log(log) {}
  void ReceiveHit(DamageValues* damage, WorldElem* attacker, const Vec2* position, const Vec2* direction,
                  AttackInfoParameter info, int recipientId) override {
    (void)position, (void)info, (void)recipientId;
    // The amount is read out here as a plain number, so the later checks do not depend on how long
    // the damage object lives. A hit without damage values is logged as -1, one without a
    // direction as a default vector, and one outside a world as 0 projectiles.
    log->push_back({this, attacker, damage ? damage->GetValue() : -1.0f, direction ? *direction : Vec2{},
                    world ? CountProjectiles(*world) : 0});
  }
  std::vector<HitEntry>* log;
};

// Fixture with one attacker of party 2 at (100, 100), facing along +x, and a shared log of the
// hits its targets receive. Tests build action entries by hand, start one and then step it with
// Frame.
class ActionProgressTest : public WorldFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, because AddCreature and the world are used right after it.
    WorldFixture::SetUp();
    attacker = AddCreature(100.0f, 100.0f, 2);
    attacker->SetFacing(0.0f);
    attacker->typeData = std::make_shared<CreatureModelData>();
    attacker->typeData->cycleSet = std::make_unique<AniCycleSet>();
    attacker->typeData->cycleSet->cycles[0].keys = TimedCycle(2.0f);
    attacker->typeData->cycleSet->boredCount = 1;
    // The damage values are held through a raw pointer, so the old object is deleted before the
    // new one is stored. The amount of 10 is what an unscaled hit reports in the tests below.
    delete attacker->damageValues;
    auto* values = new DamageValues_Default;
    values->value = 10.0f;
    attacker->damageValues = values;
  }

  // An entry of "duration" 1 and "recharge" 0.4: without an attack cycle it strikes at 0.3 s.
  ActionEntry* AddEntry(const char* name, float duration = 1.0f, float recharge = 0.4f) {
    ActionEntry* entry = world.actionEntries.Insert(name);
    entry->name = name;
    entry->duration = duration;
    entry->recharge = recharge;
    // With no attack cycle the strike sits halfway through the active part: (1 - 0.4) x 0.5 = 0.3
    // s at normal speed. Attack and shot points are multiples of that time, so point 2 means 0.6
    // s.
    entry->anicycle = -1;
    entry->FreePoint = 0.0f;  // no lock: the tests set the priority themselves
    return entry;
  }
  // Adds an attack covering a sector from distance 0 to "reach", "halfAngle" degrees to either
  // side of the facing. The entry keeps the attack, so the returned pointer is good only until the
  // entry is removed, for instance by clearing the entry table.
  static ActionAttack* AddAttack(ActionEntry* entry, float point, float reach = 100.0f, float halfAngle = 60.0f) {
    auto* attack = new ActionAttack;
    attack->point = point;
    attack->damFromTo[0] = 0.0f;
    attack->damFromTo[1] = reach;
    attack->angle = halfAngle * kDegree;
    // The count is read before the slot is added, so the first attack gets index 0.
    attack->listIndex = entry->attacks.GetCount();
    entry->attacks.GetSlot(entry->attacks.Add())->attack.Reset(attack);
    return attack;
  }
  static ActionShot* AddShot(ActionEntry* entry, float point) {
    ActionShot* shot = entry->shots.GetSlot(entry->shots.Add());
    shot->point = point;
    shot->MaxDist = 500.0f;
    return shot;
  }
  // Places a recorder that reports to this fixture's log. Party 1 makes it an enemy of the
  // attacker. It is handed to the world and is removed through DelObj, not deleted by a test.
  HitRecorder* AddTarget(float x, float y, int party, float size = 8.0f) {
    auto* e = new HitRecorder(&hits);
    e->cfgID = "target";
    e->size = e->movementSize = size;
    e->party = party;
    e->x = x;
    e->y = y;
    world.AddObj(e, 0, false);
    return e;
  }
  // Action code 6 is the one that runs a named entry. A failed ASSERT leaves this helper but not
  // its caller, so a test that must stop there wraps the call in ASSERT_NO_FATAL_FAILURE.
  void Start(const char* name) { ASSERT_EQ(attacker->DoAction(6, name, nullptr, 0, 1.0f), 1); }
  // Starts "Bolt", an attack costing 10 mana, with 20 mana at hand, and leaves the attacker 5
  // before the cost point.
  void StartTheBoltThenLoseTheMana() {
    ActionEntry* entry = AddEntry("Bolt");
    entry->mana = 10;
    AddAttack(entry, 1.0f);
    AddTarget(150.0f, 100.0f, 1);
    attacker->mana = 20.0f;
    // Starting does not take the 10 mana. The payment falls due at the strike time, 0.3 s, which
    // is why lowering the mana to 5 afterwards leaves the action short of it.
    ASSERT_NO_FATAL_FAILURE(Start("Bolt"));
    attacker->mana = 5.0f;
  }
  // Advances the action alone, not the whole creature or world, so projectiles do not move and
  // cooldowns or AI do not interfere. The clock moves after the action, which therefore sees the
  // time at the start of its frame.
  void Frame(float dt = kStep) {
    attacker->UpdateAction(dt);
    world.ownGameTime += dt;
  }
  int ProjectileCount() { return CountProjectiles(world); }

  CreatureObj* attacker = nullptr;
  std::vector<HitEntry> hits;
};

TEST_F(ActionProgressTest, AttackFiresInTheFrameWhoseWindowHoldsItsPoint) {
  // S = ("duration" - "recharge") / s x 0.5; frames of 1/8 s: frame k covers [(k-1)/8, k/8).
  struct Case {
    const char* what;
    float point;
    float slowFactor;
    // The first frame after which the hit must be in the log. For a strike at 0.6 s that is frame
    // 5, which covers 0.5 to 0.625 s.
    int frame;
    int cycle = -1;  // the entry's attack cycle, -1 none
    float attackPoint = 0.0f;  // the set's attack point of that cycle
  } cases[] = {
      {"point 1 strikes at 0.3 s", 1.0f, 0.0f, 3},
      {"point 0 fires in the first frame", 0.0f, 0.0f, 1},
      {"point 2 fires later, at 0.6 s", 2.0f, 0.0f, 5},
      {"half the speed doubles the strike time", 1.0f, 0.5f, 5},
      {"point 0.25 / 0.3 lies on a window's start", 0.125f / 0.3f, 0.0f, 2},
      {"the cycle's attack point 0.25 strikes at 0.15 s", 1.0f, 0.0f, 2, 0, 0.25f},
      {"the cycle's attack point 0.9 strikes at 0.54 s", 1.0f, 0.0f, 5, 3, 0.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hits.clear();
    // The action of the case before is dropped ahead of clearing the table, because the action
    // state holds a pointer to its entry.
    attacker->DropAction(false, 0);
    attacker->slowFactor = c.slowFactor;
    world.actionEntries.Clear();
    ActionEntry* entry = AddEntry("Strike");
    entry->anicycle = c.cycle;
    // The attack point moves the strike within the active 0.6 s: 0.25 x 0.6 = 0.15 s and 0.9 x 0.6
    // = 0.54 s. The value stays in the shared cycle set, which does no harm as the two cases use
    // different cycles.
    if (c.cycle >= 0) attacker->typeData->cycleSet->attackPoints[c.cycle] = c.attackPoint;
    AddAttack(entry, c.point);
    HitRecorder* enemy = AddTarget(150.0f, 100.0f, 1);
    Start("Strike");
    for (int frame = 1; frame <= 8; ++frame) {
      Frame();
      // Checking after every frame catches a strike that comes early as well as one that repeats
      // in a later window.
      EXPECT_EQ(hits.size(), frame >= c.frame ? 1u : 0u) << "frame " << frame;
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].target, enemy);
    EXPECT_EQ(hits[0].attacker, attacker);
    EXPECT_FLOAT_EQ(hits[0].damage, 10.0f);
    EXPECT_NEAR(hits[0].direction.x, 1.0f, 1e-6f);
    // Without this the next case would find two enemies on the same spot.
    world.DelObj(enemy->objectId, true);
  }
}

TEST_F(ActionProgressTest, ActionEntersItsClosingPartAndEndsAtItsLength) {
  AddAttack(AddEntry("Strike"), 1.0f);
  Start("Strike");
  // A = 0.6 s, L = 1 s.
  for (int frame = 1; frame <= 8; ++frame) {
    Frame();
    // The closing part begins once the time has passed 0.6 s: frame 4 leaves it at 0.5, frame 5 at
    // 0.625. Frame 8 reaches exactly 1.0 and ends the pass, which also takes the flag back.
    EXPECT_EQ(attacker->actionEndPhase, frame >= 5 && frame < 8) << "frame " << frame;
    EXPECT_EQ(attacker->actionCycleDone, frame == 8 ? 1 : 0) << "frame " << frame;
    EXPECT_EQ(attacker->GetActionCode(), frame < 8 ? 6 : -1) << "frame " << frame;
  }
  // An ended action leaves a clean state: time zero and no entry pointer that could outlive its
  // entry.
  EXPECT_EQ(attacker->actionState.actionTime, 0.0f);
  EXPECT_EQ(attacker->actionState.actionEntry, nullptr);
}

TEST_F(ActionProgressTest, RepeatingActionStartsAnotherPassAndStrikesAgain) {
  ActionEntry* entry = AddEntry("Flurry");
  // A repeat point makes the action begin again at its end instead of stopping, so code 6 is still
  // reported after eight frames while the time is back at 0.
  entry->RepeatPoint = 0.5f;
  // Serial number 0 keeps no record of targets, so this attack can strike in each pass. Both
  // attacks share point 1, giving two hits in the first pass.
  AddAttack(entry, 1.0f)->serialNumber = 0;
  AddAttack(entry, 1.0f);  // the default serial number 1: once while the action runs
  AddTarget(150.0f, 100.0f, 1);
  Start("Flurry");
  for (int frame = 1; frame <= 8; ++frame) Frame();
  EXPECT_EQ(attacker->GetActionCode(), 6);
  EXPECT_EQ(attacker->actionCycleDone, 1);
  EXPECT_EQ(attacker->actionState.actionTime, 0.0f);
  EXPECT_FALSE(attacker->actionEndPhase);
  EXPECT_EQ(hits.size(), 2u);
  for (int frame = 1; frame <= 3; ++frame) Frame();
  // In the second pass the strike at 0.3 s adds one hit, not two: the attack with serial number 1
  // already has this target on record, as the action never ended in between.
  EXPECT_EQ(hits.size(), 3u);
}

TEST_F(ActionProgressTest, HitAllAttackHitsEveryoneInItsArc) {
  // Point 0 lies in the window of the very first frame, so a single Frame call performs the whole
  // hit test.
  ActionAttack* attack = AddAttack(AddEntry("Sweep"), 0.0f, 100.0f, 60.0f);
  attack->HitAll = 1;
  HitRecorder* a = AddTarget(140.0f, 100.0f, 1);
  HitRecorder* b = AddTarget(160.0f, 130.0f, 1);  // about 27 degrees off the centre line
  // About 23 degrees off on the other side and 76 away, so both halves of the arc are covered.
  HitRecorder* c = AddTarget(170.0f, 70.0f, 1);
  AddTarget(100.0f, 160.0f, 1);                    // 90 degrees off: outside the arc
  AddTarget(240.0f, 100.0f, 1);                    // 140 away: beyond 16 + 100
  AddTarget(60.0f, 100.0f, 1);                     // behind
  Start("Sweep");
  Frame();
  std::vector<WorldElem*> hit;
  for (const HitEntry& h : hits) hit.push_back(h.target);
  EXPECT_EQ(hit.size(), 3u);
  for (WorldElem* e : {static_cast<WorldElem*>(a), static_cast<WorldElem*>(b), static_cast<WorldElem*>(c)})
    EXPECT_NE(std::find(hit.begin(), hit.end(), e), hit.end()) << e->x << "," << e->y;
  // The ids of the elements hit, in hit order, for the scripts.
  for (size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(world.GetObjList()[i], hits[i].target->objectId);
  // Script object 0 receives the number of elements hit, next to the list of their ids.
  EXPECT_EQ(world.GetScriptObject(0), 3);
}

TEST_F(ActionProgressTest, AttackWithoutHitAllStopsAtTheFirstEnemy) {
  AddAttack(AddEntry("Chop"), 0.0f, 100.0f, 30.0f);
  // This one stands nearest and is struck, but as it is no enemy it does not use up the attack.
  // The enemy at 60 then ends it, and the one at 90 goes unhit although it is within reach.
  HitRecorder* barrel = AddTarget(130.0f, 100.0f, -2);  // friendly to everyone
  HitRecorder* first = AddTarget(160.0f, 100.0f, 1);
  AddTarget(190.0f, 100.0f, 1);
  Start("Chop");
  Frame();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].target, barrel);
  EXPECT_EQ(hits[1].target, first);
}

TEST_F(ActionProgressTest, PrecisionPenaltyScalesTheDamageTowardsTheEdges) {
  // A target of no size 30 degrees off a 60-degree half-angle: falloff 1 - 0.5 x penalty.
  struct Case {
    // At 30 of 60 degrees the target is halfway to the edge. A penalty of 1.5 leaves 1 - 0.5 x 1.5
    // = 0.25 of the damage, so 2.5. From 2.0 on nothing is left, and the target is then not hit at
    // all rather than hit for 0.
    float penalty;
    float damage;  // -1: not hit
  } cases[] = {{0.0f, 10.0f}, {1.0f, 5.0f}, {1.5f, 2.5f}, {2.0f, -1.0f}, {3.0f, -1.0f}};
  const float off = 30.0f * kDegree;
  // Size 0 matters: a target with an extent covers a range of angles, and the falloff would no
  // longer follow from its centre alone.
  HitRecorder* target = AddTarget(100.0f + 50.0f * std::cos(off), 100.0f + 50.0f * std::sin(off), 1, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.penalty);
    hits.clear();
    world.actionEntries.Clear();
    ActionAttack* attack = AddAttack(AddEntry("Jab"), 0.0f, 100.0f, 60.0f);
    attack->PrecisionPenalty = c.penalty;
    Start("Jab");
    Frame();
    if (c.damage < 0.0f) {
      EXPECT_TRUE(hits.empty());
    } else {
      ASSERT_EQ(hits.size(), 1u);
      EXPECT_EQ(hits[0].target, target);
      EXPECT_NEAR(hits[0].damage, c.damage, 1e-4f);
    }
    // After one frame the action is still running, so it is ended before the next case clears the
    // entries.
    attacker->DropAction(false, 0);
  }
  // The blow's own values are never scaled.
  EXPECT_FLOAT_EQ(attacker->damageValues->GetValue(), 10.0f);
}

TEST_F(ActionProgressTest, SerialNumberHitsEachTargetOncePerAction) {
  ActionEntry* entry = AddEntry("Double");
  // The three strikes fall at 0.3, 0.45 and 0.6 s, in frames 3, 4 and 5. The second shares number
  // 7 with the first and finds the target already recorded.
  AddAttack(entry, 1.0f)->serialNumber = 7;
  AddAttack(entry, 1.5f)->serialNumber = 7;
  AddAttack(entry, 2.0f)->serialNumber = 8;
  AddTarget(150.0f, 100.0f, 1);
  Start("Double");
  for (int frame = 1; frame <= 8; ++frame) Frame();
  EXPECT_EQ(hits.size(), 2u);  // serial 7 once, serial 8 once
  EXPECT_EQ(attacker->GetActionCode(), -1);
  // The records go when the action ends, and this is what allows the repeat below to score two
  // more hits.
  EXPECT_TRUE(attacker->hitRecords.empty());
  // The next action may hit the same target again.
  Start("Double");
  for (int frame = 1; frame <= 8; ++frame) Frame();
  EXPECT_EQ(hits.size(), 4u);
}

TEST_F(ActionProgressTest, HitTestWithoutHitsLeavesTheScriptValuesAlone) {
  ActionAttack* attack = AddAttack(AddEntry("Miss"), 0.0f);
  attack->onDamage = "obj[40] = 7;";
  // 55 is a marker: a hit test that finds nobody must not even write a count of 0 here.
  world.SetScriptObject(0, 55);
  world.SetScriptObject(40, 0);
  Start("Miss");
  Frame();
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(world.GetScriptObject(0), 55);
  EXPECT_EQ(world.GetScriptObject(40), 0);
  // With a hit the damage script runs at once.
  world.actionEntries.Clear();
  attack = AddAttack(AddEntry("Hit"), 0.0f);
  attack->onDamage = "obj[40] = 7;";
  AddTarget(150.0f, 100.0f, 1);
  Start("Hit");
  Frame();
  EXPECT_EQ(hits.size(), 1u);
  // The value is there without the event queue being processed, unlike the "CallScript" of an
  // action's parts, which waits for it.
  EXPECT_EQ(world.GetScriptObject(40), 7);
}

TEST_F(ActionProgressTest, ShotFiresAtItsPoint) {
  ActionEntry* entry = AddEntry("Arrow");
  AddShot(entry, 1.0f);
  Start("Arrow");
  for (int frame = 1; frame <= 4; ++frame) {
    Frame();
    // The count must also stay at 1 in frame 4, so the shot is not fired again once its window has
    // passed.
    EXPECT_EQ(ProjectileCount(), frame >= 3 ? 1 : 0) << "frame " << frame;
  }
}

TEST_F(ActionProgressTest, PartsOfOneFrameFireAttacksFirstAndQueueTheirScripts) {
  ActionEntry* entry = AddEntry("Combo");
  // The spell keeps its default point of 1 and therefore falls at 0.3 s. All four scripts write
  // the same object, so the value left at the end tells which of them ran last.
  entry->spells.GetSlot(entry->spells.Add())->CallScript = "obj[50] = 4;";
  AddShot(entry, 0.5f)->CallScript = "obj[50] = 3;";
  ActionEffect* effect = entry->effects.GetSlot(entry->effects.Add());
  effect->CallScript = "obj[50] = 2;";
  effect->point = 0.5f;
  AddAttack(entry, 1.5f)->CallScript = "obj[50] = 1;";
  AddTarget(150.0f, 100.0f, 1);
  world.SetScriptObject(50, 0);
  // Taken as a baseline because the queue need not be empty before the action starts.
  const int queuedBefore = world.worldEvents.GetCount();
  Start("Combo");
  Frame(0.5f);  // [0, 0.5) holds the shot at 0.15, the effect at 0.15, the spell at 0.3, the attack at 0.45
  // The attack came first although the shot's point is earlier.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].projectilesAtHit, 0);
  EXPECT_EQ(ProjectileCount(), 1);
  // The four scripts wait for the message queue, the spell's last.
  EXPECT_EQ(world.worldEvents.GetCount() - queuedBefore, 4);
  // Still 0: the parts have fired, but their scripts only sit in the queue.
  EXPECT_EQ(world.GetScriptObject(50), 0);
  world.ProcessWorldEventQueue();
  EXPECT_EQ(world.GetScriptObject(50), 4);
}

TEST_F(ActionProgressTest, ShotsGoStraightAheadOrTowardsTheEnemy) {
  struct Case {
    const char* what;
    // With 0 the shot follows the shooter's facing even if there is an enemy. With 1 it turns to
    // the last enemy, and falls back to the facing when there is none.
    int anyDirection;
    bool enemy;
    float startOffsetX;
    float angle;  // of the projectile's flight
  } cases[] = {
      {"straight ahead", 0, true, 0.0f, 0.0f},
      {"any direction without an enemy", 1, false, 0.0f, 0.0f},
      {"towards the enemy", 1, true, 0.0f, 1.5707964f},
      {"towards the enemy from the start offset", 1, true, 20.0f, 1.5707964f},
  };
  CreatureObj* enemy = AddCreature(120.0f, 300.0f, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    attacker->DropAction(false, 0);
    world.actionEntries.Clear();
    ActionEntry* entry = AddEntry("Aimed");
    entry->AnyDirection = c.anyDirection;
    AddShot(entry, 0.0f)->StartOffset[0] = c.startOffsetX;
    // Set for each case, also to null, so that the enemy of an earlier case cannot steer this
    // shot.
    attacker->lastEnemy.Set(c.enemy ? enemy : nullptr);
    // The enemy stands straight above the shot's start point, not above the shooter.
    enemy->x = 100.0f + c.startOffsetX;
    Start("Aimed");
    Frame();
    Projectile* shot = nullptr;
    for (int i = 0; i < world.elements.GetCount(); ++i)
      if (world.elements.GetAt(i)->GetType() == kElemProjectile) shot = static_cast<Projectile*>(world.elements.GetAt(i));
    ASSERT_NE(shot, nullptr);
    EXPECT_NEAR(shot->GetAngle(), c.angle, 1e-5f);
    // The search above keeps the last projectile it meets, so each case has to leave none behind.
    world.DelObj(shot->objectId, true);
  }
}

// A controller that records the moments of actions it hears of.
class MomentsCtrl : public GameCtrl {
 public:
  std::vector<std::string> moments;
  // Gives "kind owner index", for example "attack Volley 0", with "?" for a part that has no
  // owner.
  static std::string Part(const char* kind, const ActionEntryBase& part) {
    return std::string(kind) + " " + (part.owner ? part.owner->name.CStr() : "?") + " " +
           std::to_string(part.listIndex);
  }
  void OnCreatureShot(CreatureObj*, const ActionShot& shot, WorldElem* target) override {
    // The target's name is appended only when there is a target, so aimed and unaimed shots can be
    // told apart in the list.
    moments.push_back(Part("shot", shot) + (target ? " at " + std::string(target->cfgID.CStr()) : ""));
  }
  void OnCreatureAttack(CreatureObj*, const ActionAttack& attack) override { moments.push_back(Part("attack", attack)); }
  void OnCreatureEffectAction(CreatureObj*, const ActionEffect& effect, int index) override {
    moments.push_back(Part("effect", effect) + " " + std::to_string(index));
  }
};

TEST_F(ActionProgressTest, TheControllerHearsOfEachMomentWithItsPartAndTheAimedEnemy) {
  MomentsCtrl ctrl;
  // The controller lives on this test's stack, so the pointer is taken back before the test ends
  // and the world goes on without it.
  world.gameCtrl = &ctrl;
  CreatureObj* enemy = AddCreature(120.0f, 300.0f, 1, 16.0f, "wolf");
  ActionEntry* entry = AddEntry("Volley");
  entry->AnyDirection = 1;
  // The helpers leave the owner unset, so it is filled in by hand. The wolf is 200 away and out of
  // reach, which shows that an attack is reported even if it hits nobody.
  AddAttack(entry, 0.0f)->owner = entry;
  ActionEffect* effect = entry->effects.GetSlot(entry->effects.Add());
  effect->point = 0.0f;
  effect->owner = entry;
  effect->listIndex = 0;
  ActionShot* shot = AddShot(entry, 0.0f);
  shot->owner = entry;
  shot->listIndex = 0;
  attacker->lastEnemy.Set(enemy);
  Start("Volley");
  Frame();
  // With no last enemy, the shot fired directly on the next line is reported without a target and
  // gives the last, shorter entry of the list.
  attacker->lastEnemy.Set(nullptr);
  CreatureObj::Shoot(*shot, attacker, nullptr, nullptr);
  world.gameCtrl = nullptr;
  EXPECT_EQ(ctrl.moments, (std::vector<std::string>{"attack Volley 0", "effect Volley 0 0", "shot Volley 0 at wolf",
                                                     "shot Volley 0"}));
}

TEST_F(ActionProgressTest, EffectPartPlaysOneOfItsSoundsAndShakesTheCamera) {
  ActionEntry* entry = AddEntry("Stomp");
  ActionEffect* effect = entry->effects.GetSlot(entry->effects.Add());
  effect->point = 0.0f;
  effect->sounds[0] = "thud1";
  effect->sounds[1] = "thud2";
  effect->soundCount = 2;
  effect->quake[0] = 1.0f;
  effect->quake[1] = 2.0f;
  effect->quake[2] = 3.0f;
  // An unknown effect name is logged and does not throw. The sound and the camera shake of the
  // same part still happen.
  effect->effect = "no_such_effect";
  const int events = world.worldEvents.GetCount();
  const int quakes = world.quakes.GetCount();
  Start("Stomp");
  Frame();
  // Two sounds are listed, yet one event is queued: one of them is picked, they are not all
  // played.
  EXPECT_EQ(world.worldEvents.GetCount() - events, 1);  // one sound
  EXPECT_EQ(world.quakes.GetCount() - quakes, 1);
  EXPECT_TRUE(LogHas("Effect 'no_such_effect' not found"));
}

TEST_F(ActionProgressTest, WarningComesAtItsPointWhichSpeedDoesNotScale) {
  struct Case {
    const char* what;
    // Seconds from the start of the action, not a multiple of the strike time. A negative value
    // means half a second before the strike: 0.6 - 0.5 = 0.1 s, and 0.3 - 0.5 is raised to 0. Both
    // lie in frame 1.
    float warnPoint;
    float slowFactor;
    int frame;
  } cases[] = {
      {"negative: half a second before the strike, not before 0", -1.0f, 0.0f, 1},
      {"negative with a strike at 0.6 s warns at 0.1 s", -1.0f, 0.5f, 1},
      {"0.5 s", 0.5f, 0.0f, 5},
      {"0.5 s at half the speed", 0.5f, 0.5f, 5},
      {"0.3 s", 0.3f, 0.0f, 3},
  };
  CreatureObj* victim = AddCreature(130.0f, 100.0f, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    attacker->DropAction(false, 0);
    attacker->slowFactor = c.slowFactor;
    world.actionEntries.Clear();
    ActionEntry* entry = AddEntry("Threat");
    entry->WarnEnemyPoint = c.warnPoint;
    // Point 5 falls at 5 x 0.3 = 1.5 s, while the six frames end at 0.75 s. The attack still has
    // to exist, with the victim inside its reach of 50.
    AddAttack(entry, 5.0f, 50.0f);  // fires only after the frames looked at
    Start("Threat");
    for (int frame = 1; frame <= 6; ++frame) {
      // Cleared before each frame, so the check sees a warning of this frame only and not one left
      // from earlier.
      victim->pendingEvent.attacked = 0;
      Frame();
      EXPECT_EQ(victim->pendingEvent.attacked, frame == c.frame ? 1 : 0) << "frame " << frame;
    }
  }
}

TEST_F(ActionProgressTest, MissingManaAtTheCostPointDropsTheAction) {
  StartTheBoltThenLoseTheMana();
  Frame();
  // The shortage is noticed well ahead of the cost point and asks for a new decision, but the
  // action itself goes on until the payment is due.
  EXPECT_EQ(attacker->reassessNow, 1);
  Frame();
  EXPECT_EQ(attacker->GetActionCode(), 6);
  Frame();  // the cost point, 0.3 s
  EXPECT_EQ(attacker->GetActionCode(), -1);
  EXPECT_TRUE(hits.empty());
  // A failed payment takes nothing, not even the part that was there.
  EXPECT_FLOAT_EQ(attacker->mana, 5.0f);
}

TEST_F(ActionProgressTest, ForcedActionWithoutManaWaitsAtTheCostPoint) {
  StartTheBoltThenLoseTheMana();
  // Marks action 6 as forced. This alone turns the drop of the test before into a wait.
  attacker->actionState.forcedMax2 = 6;
  for (int frame = 1; frame <= 6; ++frame) Frame();
  EXPECT_EQ(attacker->GetActionCode(), 6);
  // Two frames bring the time to 0.25. The next window, up to 0.375, holds the cost point at 0.3,
  // so the time stands still and each further frame tries the payment again.
  EXPECT_FLOAT_EQ(attacker->actionState.actionTime, 0.25f);
  EXPECT_TRUE(hits.empty());
  // Once the mana is there it is paid and the action goes on.
  attacker->mana = 12.0f;
  Frame();
  EXPECT_FLOAT_EQ(attacker->mana, 2.0f);
  // The payment and the strike share the point 0.3 s, so in the frame that pays 10 of the 12 mana
  // the attack also lands.
  EXPECT_EQ(hits.size(), 1u);
  EXPECT_FLOAT_EQ(attacker->actionState.actionTime, 0.375f);
}

TEST_F(ActionProgressTest, DelayedStartCountsUpToZeroFirst) {
  AddAttack(AddEntry("Strike"), 0.0f);
  AddTarget(150.0f, 100.0f, 1);
  Start("Strike");
  // A negative time delays the start: two frames of 0.125 s bring it to exactly 0. The attack at
  // point 0 belongs to the window that begins at 0, hence the third frame.
  attacker->actionState.actionTime = -0.25f;
  Frame();
  Frame();
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(attacker->actionState.actionTime, 0.0f);
  Frame();
  EXPECT_EQ(hits.size(), 1u);
}

TEST_F(ActionProgressTest, BuiltInActionsTimeThemselves) {
  // Idle: the weapon goes to its drawn rest after "AttackModeDuration".
  attacker->SetCombatMode(1);
  attacker->attackModeDuration = 0.5f;
  // The rest time is counted from 0 here, and four frames of 0.125 s make up the 0.5 s set above.
  attacker->idleTime = 0.0f;
  for (int frame = 1; frame <= 4; ++frame) {
    Frame();
    EXPECT_EQ(attacker->GetCombatMode(), frame >= 4 ? 0 : 1) << "idle frame " << frame;
  }
  // Block without a block cycle: 1 s at speed 1; attack mode while it lasts.
  ASSERT_EQ(attacker->DoAction(8, nullptr, nullptr, 0, 1.0f), 1);
  for (int frame = 1; frame <= 9; ++frame) {
    Frame();
    EXPECT_EQ(attacker->GetCombatMode(), 1);
    // Eight frames add up to exactly 1 s and the block is still running; it ends in the ninth. The
    // draw below, in contrast, ends in its eighth.
    EXPECT_EQ(attacker->GetActionCode(), frame < 9 ? 8 : -1) << "block frame " << frame;
  }
  // Draw with a cycle of 1 s: the weapon changes at 0.5 s, the action ends at 1 s.
  attacker->typeData->cycleSet->cycles[141].keys = TimedCycle(1.0f);
  attacker->SetCombatMode(-1);
  // Forced actions left from before would interfere with drawing. The maxima are recalculated
  // after the list is emptied, so that they match it.
  attacker->actionState.forcedActions.Clear();
  attacker->RecalcForcedActionMaxima();
  ASSERT_TRUE(attacker->DrawWeapon());
  attacker->actionState.forcedMax2 = 0;
  for (int frame = 1; frame <= 8; ++frame) {
    Frame();
    // The mode goes from -1 to 0 halfway through the 1 s cycle, in frame 4, while action 17 runs
    // on to frame 8.
    EXPECT_EQ(attacker->GetCombatMode(), frame >= 4 ? 0 : -1) << "draw frame " << frame;
    EXPECT_EQ(attacker->GetActionCode(), frame < 8 ? 17 : -1) << "draw frame " << frame;
  }
}

TEST_F(ActionProgressTest, BadActionStatesAreErrors) {
  attacker->actionState.actionCode = 99;
  EXPECT_THROW(Frame(), ErrorMsg);
  EXPECT_TRUE(LogHas("Invalid action ID: 99"));
  // A valid code is not enough: code 6 takes its timeline from the entry, so a null entry is
  // reported as an error as well.
  attacker->actionState.actionCode = 6;
  attacker->actionState.actionEntry = nullptr;
  EXPECT_THROW(Frame(), ErrorMsg);
  EXPECT_TRUE(LogHas("Invalid action pointer"));
}

class AutoActionTest : public ActionProgressTest {
 protected:
  // A pillar that strikes every second at half its period.
  WorldElem* AddPillar(int count) {
    ActionEntry* entry = AddEntry("Pulse", 1.0f, 0.0f);
    // A half angle of 180 degrees covers the full circle, so the pillar's facing has no influence.
    // The strike comes 0.5 s into the period of 1 s.
    ActionAttack* attack = AddAttack(entry, 0.5f, 100.0f, 180.0f);
    attack->HitAll = 1;
    // Without a serial number the same target can be hit again in each pass.
    attack->serialNumber = 0;
    WorldElem* pillar = AddElement(300.0f, 300.0f, 10.0f, "pillar");
    pillar->autoAction = "Pulse";
    // A positive count is the number of passes still to run, 0 runs nothing and -1 runs without
    // end.
    pillar->autoActionCount = count;
    return pillar;
  }
  // The phase of an auto action comes from the world's clock, so the clock must move with each
  // call; it moves afterwards, and call n covers the 0.25 s that end at n x 0.25.
  void Run(WorldElem* pillar, int frames) {
    for (int i = 0; i < frames; ++i) {
      pillar->RunAutoAction(0.25f);
      world.ownGameTime += 0.25;
    }
  }
};

TEST_F(AutoActionTest, CountedAutoActionStopsAfterItsPasses) {
  struct Case {
    int count;
    size_t hitsAfterTwelveFrames;
    // A counted action uses its count up to 0, while -1 stays as it is. Twelve frames are 3 s with
    // strikes due at 0.5, 1.5 and 2.5 s, so a count of 2 misses the last one.
    int countLeft;
  } cases[] = {{2, 2, 0}, {-1, 3, -1}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    world.actionEntries.Clear();
    // Back to 0, so that the windows named below start at the beginning of a period.
    world.ownGameTime = 0.0;
    hits.clear();
    WorldElem* pillar = AddPillar(c.count);
    HitRecorder* target = AddTarget(340.0f, 300.0f, 1);
    Run(pillar, 2);
    EXPECT_TRUE(hits.empty());
    Run(pillar, 1);  // [0.5, 0.75)
    EXPECT_EQ(hits.size(), c.count != 0 ? 1u : 0u);
    Run(pillar, 9);
    EXPECT_EQ(hits.size(), c.hitsAfterTwelveFrames);
    EXPECT_EQ(pillar->autoActionCount, c.countLeft);
    for (const HitEntry& h : hits) EXPECT_EQ(h.attacker, pillar);
    world.DelObj(pillar->objectId, true);
    world.DelObj(target->objectId, true);
  }
}

TEST_F(AutoActionTest, CountedPassesForgetTheirSerialHits) {
  WorldElem* pillar = AddPillar(3);
  // With a serial number a target would be hit once while records last. Three hits in three passes
  // show that each counted pass drops its records.
  world.actionEntries.Find("Pulse")->attacks.GetAt(0)->attack->serialNumber = 4;
  AddTarget(340.0f, 300.0f, 1);
  Run(pillar, 12);
  EXPECT_EQ(hits.size(), 3u);
  // An endless auto action keeps its records: the target is hit once.
  hits.clear();
  pillar->autoActionCount = -1;
  Run(pillar, 12);
  EXPECT_EQ(hits.size(), 1u);
}

TEST_F(AutoActionTest, AutoActionPhaseStartsAtTheElementsClockStart) {
  WorldElem* pillar = AddPillar(-1);
  // At time 0 the element's own time is -0.5, which in a period of 1 s is the phase 0.5. The hit
  // therefore comes in the first frame instead of the third.
  pillar->clockStart = 0.5;  // the strike point is now at the start of the period
  AddTarget(340.0f, 300.0f, 1);
  Run(pillar, 1);
  EXPECT_EQ(hits.size(), 1u);
}

// A controller that fills an element's blow with an amount of its own.
class FillingCtrl : public GameCtrl {
 public:
  WorldElem* filledFor = nullptr;
  void FillAttackDamageValues(DamageValues* values, const ActionAttack* attack, WorldElem* element) override {
    (void)attack;
    // Sets only the amount, so the other values of the blow keep what they had when the entry's
    // pairs are applied.
    values->SetValue(7.0f);
    filledFor = element;
  }
};

TEST_F(AutoActionTest, AnElementsBlowIsFilledFromItsAttackAndScaledByItsPairs) {
  FillingCtrl ctrl;
  WorldElem* pillar = AddPillar(-1);
  ActionAttack* attack = world.actionEntries.Find("Pulse")->attacks.GetAt(0)->attack.Get();
  // Each pair is a factor and an addend for the value already in the blow. For "slow" that gives
  // 0.5 x 0 + 0 = 0.
  attack->knockback[0] = 2.0f;
  attack->knockback[1] = 3.0f;
  attack->slow[0] = 0.5f;
  AddTarget(340.0f, 300.0f, 1);
  Run(pillar, 3);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_FLOAT_EQ(hits[0].damage, 7.0f);
  EXPECT_EQ(ctrl.filledFor, pillar);
  // The caller owns what CreateDamage returns, so it goes straight into a unique_ptr.
  std::unique_ptr<DamageValues> values(pillar->CreateDamage(attack));
  ASSERT_NE(values, nullptr);
  EXPECT_FLOAT_EQ(values->knockback, 3.0f);  // 2 x 0 + 3
  EXPECT_FLOAT_EQ(values->slow, 0.0f);
}

TEST_F(AutoActionTest, FactoryHoldersReplaceWhatTheyHold) {
  std::unique_ptr<DamageValues> held(new DamageValues_Default);
  // A mark on the old object: if the holder were left alone because it is already filled, the 5
  // would still be there.
  held->stun = 5.0f;
  WorldElem::CreateDamageValues(held);
  ASSERT_NE(held, nullptr);
  EXPECT_FLOAT_EQ(held->stun, 0.0f);  // fresh values, not the old ones
  DamageValues_Default source;
  source.value = 4.0f;
  source.stun = 2.0f;
  WorldElem::CloneInto(held, static_cast<const DamageValues*>(&source));
  ASSERT_NE(held, nullptr);
  EXPECT_FLOAT_EQ(held->GetValue(), 4.0f);
  EXPECT_FLOAT_EQ(held->stun, 2.0f);
  // A null source empties the holder instead of leaving the earlier copy in it.
  WorldElem::CloneInto(held, static_cast<const DamageValues*>(nullptr));
  EXPECT_EQ(held, nullptr);
  std::unique_ptr<ActionAttack> attack;
  WorldElem::CreateActionAttack(attack);
  EXPECT_NE(attack, nullptr);
}

TEST_F(AutoActionTest, AutoActionWithoutPeriodOrEntryDoesNothing) {
  WorldElem* pillar = AddPillar(-1);
  // Without a duration there is no period to take a phase from. This is logged and skipped,
  // whereas a missing entry, tried below, throws.
  world.actionEntries.Find("Pulse")->duration = 0.0f;
  AddTarget(340.0f, 300.0f, 1);
  Run(pillar, 4);
  EXPECT_TRUE(hits.empty());
  EXPECT_TRUE(LogHas("Auto action 'Pulse' has no duration"));
  pillar->autoAction = "Missing";
  EXPECT_THROW(Run(pillar, 1), ErrorMsg);
  EXPECT_TRUE(LogHas("Action entry 'Missing' not found"));
}

}  // namespace

namespace {

// The debug trails of the hit test's sector and the ending of a creature's trails when an
// action starts.
class AttackTrailTest : public ActionProgressTest {
 protected:
  // Registers the effect whose element emits the debug sector trail. Having it defined is not
  // enough: the first half of the test shows no trail until the world's debug display is switched
  // on.
  void DefineVisualisation() {
    VisualEffect* effect = world.effectSystem.AddEffect("AttackVisualisation");
    VisualEffectElement& element = *effect->m_Particles.GetSlot(effect->m_Particles.Add());
    element.EmitEffect = "trace:debugsector";
  }
};

TEST_F(AttackTrailTest, TheDebugDisplayDrawsTheSectorAsTwoTrailsAlongItsArcs) {
  DefineVisualisation();
  ActionAttack* attack = AddAttack(AddEntry("Swing"), 0.0f, 100.0f, 30.0f);
  attack->damFromTo[0] = 20.0f;
  Start("Swing");
  Frame();
  EXPECT_EQ(attacker->traceEffects.GetBlockCount(), 0);  // the switch is off
  world.debugDisplay = true;
  // The first "Swing" is still running, past its point 0. The flag asks for the entry to start
  // afresh, so that the hit test runs once more.
  attacker->actionState.restartActionEntry = true;
  Start("Swing");
  Frame();
  ASSERT_EQ(attacker->traceEffects.GetBlockCount(), 2);
  // 30 degrees a side: 6 steps of 5 degrees, 7 points from -30 to +30 degrees on each arc,
  // 10 units above the creature, the edges 0.7 either side of the arc.
  const float radii[2] = {20.0f, attacker->GetRadiusForHits() + 100.0f};
  for (int b = 0; b < 2; ++b) {
    const TraceEffectData& block = *attacker->traceEffects.GetBlockAt(b);
    ASSERT_EQ(block.GetPointCount(), 7) << b;
    for (int k = 0; k < 7; ++k) {
      const TraceEffectLineData& p = *block.GetPoint(k);
      // A trail point stores its two edges; the point on the arc is halfway between them.
      const Vec3 middle = (p.positions[0] + p.positions[1]) * 0.5f;
      // k = 0 gives -30 degrees, k = 3 the centre line and k = 6 gives +30.
      const float a = (-30.0f + 10.0f * float(k)) * kDegree;
      EXPECT_NEAR(middle.x, 100.0f + radii[b] * std::cos(a), 1e-2f) << b << " " << k;
      EXPECT_NEAR(middle.y, 100.0f + radii[b] * std::sin(a), 1e-2f) << b << " " << k;
      EXPECT_NEAR(middle.z, attacker->GetZ() + attacker->GetGroundZ() + 10.0f, 1e-3f);
      if (k > 0) {
        EXPECT_NEAR(Length(p.positions[1] - p.positions[0]), 1.4f, 1e-3f) << b << " " << k;
      }
    }
  }
}

TEST_F(AttackTrailTest, StartingAnActionOrDrawingTheWeaponEndsTheCreaturesTrails) {
  struct Case {
    const char* what;
    void (*change)(CreatureObj&);
  };
  const Case cases[] = {
      {"an action starts", [](CreatureObj& c) { c.DoAction(0, nullptr, nullptr, 0, 1.0f); }},
      {"the weapon is drawn", [](CreatureObj& c) { c.SetCombatMode(c.combatMode == 1 ? 0 : 1); }},
      {"idle", [](CreatureObj& c) { c.UpdateAction(0.01f); }},
  };
  for (const Case& c : cases) {
    attacker->traceEffects.Clear();
    // Puts the creature back to having no action before the first trail point is added, so that
    // the change under test is what ends the trail.
    attacker->DoAction(-1, nullptr, nullptr, 0, 0.0f);
    attacker->traceEffects.AddTracePoint("", 0, 0, Vec3{0, 0, 0}, 1, 1, nullptr);
    c.change(*attacker);
    // A point added to a trail that is still open would join its block and the count would stay at
    // 1. Two blocks prove that the change closed the first.
    attacker->traceEffects.AddTracePoint("", 0, 0, Vec3{1, 0, 0}, 1, 1, nullptr);
    // The old block fades out on its own; the next point began another.
    EXPECT_EQ(attacker->traceEffects.GetBlockCount(), 2) << c.what;
  }
}

TEST_F(AttackTrailTest, TheCreaturesUpdateAgesItsTrails) {
  attacker->traceEffects.AddTracePoint("", 0, 0, Vec3{0, 0, 0}, 0.25f, 0.25f, nullptr);
  attacker->Update(0.25f);
  // The point's life of 0.25 s is used up by this update, yet its block remains until the next
  // update finds it expired and removes it.
  EXPECT_EQ(attacker->traceEffects.GetBlockCount(), 1);
  EXPECT_NEAR(attacker->traceEffects.GetBlockAt(0)->GetPoint(0)->remaining, 0.0f, 1e-6f);
  attacker->Update(0.25f);
  EXPECT_EQ(attacker->traceEffects.GetBlockCount(), 0);
}

}  // namespace
