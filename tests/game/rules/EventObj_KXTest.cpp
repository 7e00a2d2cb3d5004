// The game's event object: made by the game's factory, its skill aura ticking every 0.33 s
// for the creatures it affects inside the aura radius, an unknown skill reported, the damage
// values resolved for the event, and the copy and reset of the aura fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"
#include "game/control/GameCtrl.h"
#include "game/rules/EventObj_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/DamageValues_KX.h"
#include "world/WorldFixture.h"

namespace {

// An aura event that lists the creatures it grants the bonus to.
class CountingAura : public EventObj_KX {
 public:
  // Records the id instead of granting anything, so the size of granted is the number of grants
  // over all ticks and a creature reached on two ticks is listed twice.
  void GrantAuraBonus(CreatureObj* creature) override { granted.push_back(creature->objectId); }
  std::vector<int> granted;
};

class EventObj_KXTest : public WorldFixture {
 protected:
  // A creature of no party (the elements' default).
  CreatureObj* AddCreature(float px, float py) { return WorldFixture::AddCreature(px, py, -2); }
  // Puts the aura at (200, 200), the point from which the tests measure their distances. The skill
  // is the fixture's own entry, lent by address, and all fields are set before the world gets the
  // object.
  CountingAura* AddAura(float radius) {
    auto* e = new CountingAura();
    e->cfgID = "shrine";
    e->x = e->y = 200.0f;
    e->effBy = -1;
    e->skill = &skill;
    e->skillRadius = radius;
    world.AddObj(e, 0, false);
    return e;
  }
  // Sets the clock outright rather than adding up frames, so one update can jump over a tick
  // boundary.
  void StepTo(double time) {
    world.ownGameTime = time;
    world.Update(0.01f);
  }

  SkillTreeEntry skill;
};

TEST_F(EventObj_KXTest, TheGamesFactoryMakesTheGamesEventWithoutAura) {
  auto* ctrl = static_cast<KorvexGameCtrl*>(CreateKorvexGameCtrl());
  EventObj* made = ctrl->NewEventObj();
  // The factory returns the base type; the cast yields null for any other class, and the assertion
  // then stops the test before event is used.
  auto* event = dynamic_cast<EventObj_KX*>(made);
  ASSERT_NE(event, nullptr);
  EXPECT_STREQ(event->GetClassName(), "EventObj_KX");
  EXPECT_EQ(event->skill, nullptr);
  EXPECT_EQ(event->skillRadius, 0.0f);
  delete made;
  delete ctrl;
}

// The first update at 1.0 grants to two creatures. 1.2 and 1.32 are less than 0.33 s later and add
// nothing; 1.34 is past 1.33 and makes 4, 1.5 is too early again, and 1.7 makes 6.
TEST_F(EventObj_KXTest, TheAuraReachesTheCreaturesInsideItsRadiusEveryThirdOfASecond) {
  CountingAura* aura = AddAura(100.0f);
  CreatureObj* inside = AddCreature(260.0f, 200.0f);
  // 110 from the centre, more than the radius of 100, so a test on the bare centre distance would
  // miss it.
  CreatureObj* edge = AddCreature(200.0f, 310.0f);  // within radius plus its own size
  AddCreature(400.0f, 200.0f);                      // outside
  // About 14 from the centre but no creature: a grant to it would make the first count 3.
  auto* crate = new WorldElem();
  crate->x = crate->y = 210.0f;
  world.AddObj(crate, 0, false);
  const struct {
    double time;
    size_t grants;
  } steps[] = {{1.0, 2}, {1.2, 2}, {1.32, 2}, {1.34, 4}, {1.5, 4}, {1.7, 6}};
  for (const auto& s : steps) {
    StepTo(s.time);
    EXPECT_EQ(aura->granted.size(), s.grants) << s.time;
  }
  ASSERT_EQ(aura->granted.size(), 6u);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_TRUE(aura->granted[i] == inside->objectId || aura->granted[i] == edge->objectId);
}

// Each case breaks one condition and keeps the other two. Ten updates a whole second apart would
// leave time for a tick on each of them.
TEST_F(EventObj_KXTest, NoAuraWithoutSkillOrRadiusOrWithAnActivationTime) {
  const struct {
    bool skill;
    float radius;
    float activationTime;
  } cases[] = {{false, 100.0f, 0.0f}, {true, 0.0f, 0.0f}, {true, 100.0f, 0.5f}};
  for (const auto& c : cases) {
    CountingAura* aura = AddAura(c.radius);
    if (!c.skill) aura->skill = nullptr;
    aura->activationTime = c.activationTime;
    AddCreature(220.0f, 200.0f);
    for (int i = 1; i <= 10; ++i) StepTo(double(i));
    EXPECT_TRUE(aura->granted.empty()) << c.skill << c.radius << c.activationTime;
    // Takes this case's aura out of the world before the next case adds its own.
    world.DelObj(aura->objectId, false);
  }
}

TEST_F(EventObj_KXTest, AnUnknownSkillIsReportedAndSpreadsNoAura) {
  EventObj_KX event;
  // Set beforehand, so the null below shows that a failed lookup clears the old skill.
  event.skill = &skill;
  event.SetSkill(nullptr, "Firewalk");
  EXPECT_EQ(event.skill, nullptr);
  EXPECT_NE(ReadWholeFile("logfile.txt").find("Invalid skill specified (Firewalk) in event obj"), std::string::npos);
}

TEST_F(EventObj_KXTest, TheDamageValuesAreACopyWithTheAttributeFunctionsApplied) {
  GameCtrl game;
  world.gameCtrl = &game;
  auto* event = new EventObj_KX();
  world.AddObj(event, 0, false);
  // The event already has damage values when it is added; they are freed before the pointer is
  // replaced.
  delete event->damageValues;
  auto* own = new DamageValues_KX();
  own->damPhys[0] = {4.0f, String("NoSuchFunction")};
  own->damPhys[1] = {2.0f, String()};
  own->damPoison = 3.0f;
  event->damageValues = own;
  DamageValues* made = event->GetDamageValues();
  auto* copy = dynamic_cast<DamageValues_KX*>(made);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, own);
  // An unknown function leaves the number; the name is dropped from the copy only.
  EXPECT_EQ(copy->damPhys[0].value, 4.0f);
  EXPECT_TRUE(copy->damPhys[0].function.IsEmpty());
  EXPECT_EQ(copy->damPhys[1].value, 2.0f);
  EXPECT_EQ(copy->damPoison, 3.0f);
  EXPECT_STREQ(own->damPhys[0].function.CStr(), "NoSuchFunction");
  // The resolved values belong to the caller, who has to delete them.
  delete made;
  world.DelObj(event->objectId, false);
  // game is a local, while the fixture's world outlives this body, so the pointer must not stay
  // behind.
  world.gameCtrl = nullptr;
}

TEST_F(EventObj_KXTest, TheCopyTakesTheAuraAndTheResetClearsIt) {
  EventObj_KX source, target;
  source.skill = &skill;
  source.skillRadius = 75.0f;
  source.damagePerTime = 4.0f;
  source.CopyInto(target);
  // The skill is shared by address, not cloned.
  EXPECT_EQ(target.skill, &skill);
  EXPECT_EQ(target.skillRadius, 75.0f);
  EXPECT_EQ(target.damagePerTime, 4.0f);
  target.ResetForReuse();
  EXPECT_EQ(target.skill, nullptr);
  EXPECT_EQ(target.skillRadius, 0.0f);
}

}  // namespace
