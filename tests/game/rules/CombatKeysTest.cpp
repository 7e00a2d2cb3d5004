// The game controller's combat records and keys: the factories, the attack action with its
// factor and addend pairs, the hit effects of damage values, and a creature's combat keys,
// attack data and level scaling of its armour.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "core/ConfigFileReader.h"
#include "core/Log.h"
#include "game/data/ActionEntry.h"
#include "game/rules/EventObj_KX.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/ActionAttack_KX.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"

namespace {

// The game controller with one game function, "TimesLevel".
class KeysCtrl : public KorvexGameCtrl {
 public:
  using GameCtrl::world;
  // The curve runs through the points (0,0) and (10,10) and is read at the creature's level, so
  // level 3 gives 3 and the function in effect multiplies a value by the level. The text is read
  // from memory into the controller's own function table, so the tests need no function file on
  // disk.
  KeysCtrl() {
    ConfigFileReader reader;
    reader.SetIndexKey("desc");
    const char text[] = "#a\ndesc=\"TimesLevel\"\nfunc=0,0, 10,10\ninterpolation=1\nattribute=\"level\"\n";
    // The size leaves out the terminating zero that sizeof counts. The check is an EXPECT because
    // the ASSERT macros cannot be used in a constructor.
    EXPECT_EQ(reader.LoadFromMemory(int(sizeof text - 1), text), 0);
    ReadGameFunctions(reader, gameFunctions, *this);
  }
};

// ASSERT macros need a function that returns void. A failure leaves just this helper, so the
// calling test goes on with whatever the reader holds.
void Load(ConfigFileReader& reader, const std::string& text) {
  ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.data()), 0);
}

class CombatKeysTest : public ::testing::Test {
 protected:
  // Some tests look at the last warning or count lines in the log file, so what an earlier test
  // logged must not be left over.
  void SetUp() override { ResetLog(); }
};

TEST_F(CombatKeysTest, FactoriesMakeTheGameForms) {
  KeysCtrl ctrl;
  // The factories hand out raw pointers that the caller owns, so each result goes straight into a
  // unique_ptr. The casts then check the real class behind the base pointer.
  std::unique_ptr<DamageValues> damage(ctrl.NewDamageValues());
  EXPECT_NE(dynamic_cast<DamageValues_KX*>(damage.get()), nullptr);
  std::unique_ptr<ProtectionValues> protection(ctrl.NewProtectionValues());
  auto* game = dynamic_cast<ProtectionValues_KX*>(protection.get());
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->defPoisonRel, 1.0f);
  std::unique_ptr<CreatureObj> creature(ctrl.NewCreatureObj());
  EXPECT_NE(dynamic_cast<CreatureObj_KX*>(creature.get()), nullptr);
  std::unique_ptr<ActionAttack> attack(ctrl.NewActionAttack());
  EXPECT_NE(dynamic_cast<ActionAttack_KX*>(attack.get()), nullptr);
}

TEST_F(CombatKeysTest, AnElementsBlowTakesTheAttacksAddendsAsItsAmounts) {
  KeysCtrl ctrl;
  // The generic element's blow, asked of a creature of level 3 so that the function has a
  // level to read.
  CreatureObj trap;
  // TimesLevel gives 3 at this level, so the second addend becomes 4 x 3 = 12, while the first has
  // no function and stays 20.
  trap.level = 3;
  ActionAttack_KX attack;
  attack.damPhys[0].addend = {20.0f, ""};
  attack.damPhys[1].addend = {4.0f, "TimesLevel"};
  attack.damPhys[1].factor = {9.0f, ""};  // a factor has nothing of its own to scale
  attack.knockback[0] = 2.0f;
  attack.knockback[1] = 5.0f;
  // The qualified name switches off virtual dispatch, so the element's version runs on the
  // creature even where a derived class has its own. The attack's knockback pair is (2, 5), and
  // the blow takes the second number, as it does for the physical damage.
  std::unique_ptr<DamageValues> values(trap.WorldElem::CreateDamage(&attack));
  auto* kx = dynamic_cast<DamageValues_KX*>(values.get());
  ASSERT_NE(kx, nullptr);
  EXPECT_FLOAT_EQ(kx->damPhys[0].value, 20.0f);
  EXPECT_FLOAT_EQ(kx->damPhys[1].value, 12.0f);
  EXPECT_FLOAT_EQ(kx->knockback, 5.0f);
  // An engine attack record fills nothing.
  ActionAttack plain;
  std::unique_ptr<DamageValues> none(trap.WorldElem::CreateDamage(&plain));
  auto* empty = dynamic_cast<DamageValues_KX*>(none.get());
  ASSERT_NE(empty, nullptr);
  EXPECT_FLOAT_EQ(empty->damPhys[0].value + empty->damPhys[1].value, 0.0f);
}

// A factor of 1 with an addend of 0 leaves a value as it is, and that is the starting state of the
// pairs. Inflame differs: both its numbers start at 0. The fields inherited from the engine's
// record are not looked at here, so the tests check those separately.
void ExpectDefaults(const ActionAttack_KX& a) {
  for (const ActionAttack_KX::DamageModifier& kind : a.damPhys) {
    EXPECT_EQ(kind.factor.value, 1.0f);
    EXPECT_EQ(kind.addend.value, 0.0f);
    EXPECT_TRUE(kind.factor.function.IsEmpty());
    EXPECT_TRUE(kind.addend.function.IsEmpty());
  }
  for (const float* pair : {a.damPoison, a.damPoisonTime, a.manaLeech, a.healthLeech, a.weaken}) {
    EXPECT_EQ(pair[0], 1.0f);
    EXPECT_EQ(pair[1], 0.0f);
  }
  EXPECT_EQ(a.BlastKnockDown, 0.0f);
  EXPECT_EQ(a.inflame[0], 0.0f);
  EXPECT_EQ(a.inflame[1], 0.0f);
}

TEST_F(CombatKeysTest, AttackActionCopiesOwnTheirNamesAndResetRestoresTheDefaults) {
  ActionAttack_KX fresh;
  ExpectDefaults(fresh);
  EXPECT_EQ(fresh.damFromTo[1], 50.0f);  // the engine's part is set up too

  ActionAttack_KX target;
  // The target is made different from the defaults first; otherwise a CopyTo that did nothing
  // would pass as well.
  target.damPoison[0] = 3.0f;
  target.BlastKnockDown = 2.0f;
  fresh.CopyTo(target);
  ExpectDefaults(target);

  auto source = std::make_unique<ActionAttack_KX>();
  source->damPhys[1].factor = {2.0f, "TimesLevel"};
  source->damPhys[1].addend = {4.0f, "Other"};
  source->weaken[1] = 1.5f;
  source->inflame[0] = 0.25f;
  source->knockback[0] = 3.0f;
  // Create gives a new object of the source's own class behind a general base pointer, and the
  // caller owns it. The contents come with the separate CopyTo below.
  std::unique_ptr<rkDynamicObject> made(source->Create());
  auto* copy = dynamic_cast<ActionAttack_KX*>(made.get());
  ASSERT_NE(copy, nullptr);
  source->CopyTo(*copy);
  // The source dies before the copy is read, so function names that were merely shared with it
  // would now dangle. The checks below hold only if the copy has strings of its own.
  source.reset();
  EXPECT_EQ(copy->damPhys[1].factor.value, 2.0f);
  EXPECT_STREQ(copy->damPhys[1].factor.function.CStr(), "TimesLevel");
  EXPECT_STREQ(copy->damPhys[1].addend.function.CStr(), "Other");
  EXPECT_EQ(copy->weaken[1], 1.5f);
  EXPECT_EQ(copy->inflame[0], 0.25f);
  EXPECT_EQ(copy->knockback[0], 3.0f);

  // An engine attack record gives only its own part.
  ActionAttack plain;
  plain.knockback[0] = 5.0f;
  // Here the source is the base class and the target the derived one: knockback goes from 3 to 5,
  // while weaken keeps the 1.5 of the earlier copy.
  plain.CopyTo(*copy);
  EXPECT_EQ(copy->knockback[0], 5.0f);
  EXPECT_EQ(copy->weaken[1], 1.5f);

  // Reset has to clear both parts of the record: the function names and pairs of the game's class,
  // and the knockback that was just set to 5 and goes back to 1.
  copy->Reset();
  ExpectDefaults(*copy);
  EXPECT_EQ(copy->knockback[0], 1.0f);
}

TEST_F(CombatKeysTest, AttackEffectsReadTheFactorAndAddendPairs) {
  KeysCtrl ctrl;
  ConfigFileReader reader;
  Load(reader,
       "#full\n"
       "knockback=2, 1\n"
       "damPhys1=1.5, 4\ndamPhys1_func=\"TimesLevel\", \"\"\n"
       "damPhys2=3\ndamPhys2_func=\"\", \"NoSuchFunction\"\n"
       "damPoison=2, 1\ndamPoisonTime=0.5, 3\nweaken=1.25, 2\nmanaLeech=1, 0.1\nhealthLeech=0, 0.2\n"
       "BlastKnockDown=0.1\ninflame=0.5, 4\n"
       "#none\n"
       "angle=30\n");
  ActionAttack_KX attack;
  // The reader function takes the address of a base class pointer. The check after the call shows
  // that a record which already exists is filled in place and not replaced by a new one.
  ActionAttack* record = &attack;
  ctrl.ReadAttackEffects(&reader, 0, &record);
  EXPECT_EQ(record, &attack);
  EXPECT_EQ(attack.knockback[0], 2.0f);
  // The keys count from 1 and the array from 0, so damPhys1 lands in element 0. Its numbers 1.5
  // and 4 are factor and addend, and the two names of damPhys1_func follow the same order.
  EXPECT_EQ(attack.damPhys[0].factor.value, 1.5f);
  EXPECT_EQ(attack.damPhys[0].addend.value, 4.0f);
  EXPECT_STREQ(attack.damPhys[0].factor.function.CStr(), "TimesLevel");
  EXPECT_TRUE(attack.damPhys[0].addend.function.IsEmpty());
  // One number sets the factor only; an unknown name is warned about and not bound.
  EXPECT_EQ(attack.damPhys[1].factor.value, 3.0f);
  EXPECT_EQ(attack.damPhys[1].addend.value, 0.0f);
  EXPECT_TRUE(attack.damPhys[1].addend.function.IsEmpty());
  // This looks at the latest message alone, so it also relies on nothing later in the entry giving
  // a warning.
  EXPECT_NE(std::string(GetLastError().message).find("unknown attribute function 'NoSuchFunction'"), std::string::npos);
  const struct {
    const float* pair;
    float factor, addend;
  } pairs[] = {{attack.damPoison, 2.0f, 1.0f},   {attack.damPoisonTime, 0.5f, 3.0f}, {attack.weaken, 1.25f, 2.0f},
               {attack.manaLeech, 1.0f, 0.1f},   {attack.healthLeech, 0.0f, 0.2f},   {attack.inflame, 0.5f, 4.0f}};
  for (const auto& p : pairs) {
    EXPECT_EQ(p.pair[0], p.factor);
    EXPECT_EQ(p.pair[1], p.addend);
  }
  EXPECT_EQ(attack.BlastKnockDown, 0.1f);

  // Missing keys keep what the record holds: a fresh attack keeps its defaults.
  ActionAttack_KX fresh;
  // Entry 1 holds just an angle, so this shows that absent keys do not write zeros over the
  // defaults. The angle is given in degrees and kept in radians: 30 becomes about 0.5236.
  record = &fresh;
  ctrl.ReadAttackEffects(&reader, 1, &record);
  ExpectDefaults(fresh);
  EXPECT_FLOAT_EQ(fresh.angle, 30.0f * 0.017453292f);

  // An engine record gets the engine's keys alone.
  ActionAttack plain;
  // The same entry is full of game keys, but this record has no fields for them. The read must go
  // by the record's real class before it writes any.
  record = &plain;
  ctrl.ReadAttackEffects(&reader, 0, &record);
  EXPECT_EQ(plain.knockback[0], 2.0f);
}

TEST_F(CombatKeysTest, HitEffectsReadTheDamageKindsAndBurnOnlyWhenGiven) {
  KeysCtrl ctrl;
  ConfigFileReader reader;
  Load(reader,
       "#full\n"
       "knockback=3\nEnterHitCycle=0.4\n"
       "damPhys1=12\ndamPhys1_func=\"TimesLevel\"\ndamPhys2=5\ndamPhys2_func=\"NoSuchFunction\"\n"
       "damPoison1=2\ndamPoisonTime1=6\nweaken=1.5\nmanaLeech=0.1\nhealthLeech=0.2\ninflame=8, 4\n"
       "damPoison=99\ndamPoisonTime=99\n"
       "#plain\n"
       "stun=1\n");
  // Damage values hold single amounts where an attack holds pairs. The poison keys here end in 1;
  // the entry also gives damPoison and damPoisonTime as 99, and the checks for 2 and 6 show that
  // those spellings are not read.
  DamageValues_KX values;
  DamageValues* record = &values;
  ctrl.ReadHitEffects(&reader, 0, &record);
  EXPECT_EQ(values.knockback, 3.0f);
  // The entry gives 0.4 and the flag is false, so the number is not simply tested for being
  // non-zero.
  EXPECT_FALSE(values.enterHitCycle);
  EXPECT_EQ(values.damPhys[0].value, 12.0f);
  EXPECT_STREQ(values.damPhys[0].function.CStr(), "TimesLevel");
  // An unknown function name costs the value its function but not its number.
  EXPECT_EQ(values.damPhys[1].value, 5.0f);
  EXPECT_TRUE(values.damPhys[1].function.IsEmpty());
  EXPECT_NE(std::string(GetLastError().message).find("unknown attribute function 'NoSuchFunction'"), std::string::npos);
  EXPECT_EQ(values.damPoison, 2.0f);
  EXPECT_EQ(values.damPoisonTime, 6.0f);
  EXPECT_EQ(values.weaken, 1.5f);
  EXPECT_EQ(values.manaLeech, 0.1f);
  EXPECT_EQ(values.healthLeech, 0.2f);
  EXPECT_EQ(values.inflameDamage, 8.0f);
  EXPECT_EQ(values.inflameTime, 4.0f);

  // Without "inflame" the values do not burn; the rest stays as it was.
  ctrl.ReadHitEffects(&reader, 1, &record);
  EXPECT_EQ(values.stun, 1.0f);
  EXPECT_EQ(values.inflameDamage, 0.0f);
  EXPECT_EQ(values.inflameTime, 0.0f);
  EXPECT_EQ(values.damPhys[0].value, 12.0f);
  EXPECT_EQ(values.weaken, 1.5f);
}

TEST_F(CombatKeysTest, ActionsFileFillsTheGameAttackAndShotRecords) {
  // LoadActions takes no path, so the file has to lie where the controller looks for it, relative
  // to the working directory.
  WriteWholeFile("cfg/actions.cfg",
                 "#a\ndesc=\"Cleave\"\nduration=1\n"
                 "ATTACK {\ndamPhys1=2, 3\nBlastKnockDown=0.5\n}\n"
                 "SHOT {\ndamPhys2=7\ninflame=3, 2\n}\n");
  KeysCtrl ctrl;
  ctrl.LoadActions();
  const ActionEntry* cleave = ctrl.GetWorld().GetActionEntry("Cleave", false);
  ASSERT_NE(cleave, nullptr);
  ASSERT_EQ(cleave->attacks.GetCount(), 1);
  // The stored pointer has the engine's type. The cast succeeds only if the loader got the record
  // from the controller's factory, and without that the game's keys would have nowhere to go.
  const auto* attack = dynamic_cast<const ActionAttack_KX*>(cleave->attacks.GetAt(0)->attack.Get());
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(attack->damPhys[0].factor.value, 2.0f);
  EXPECT_EQ(attack->damPhys[0].addend.value, 3.0f);
  EXPECT_EQ(attack->BlastKnockDown, 0.5f);
  ASSERT_EQ(cleave->shots.GetCount(), 1);
  const auto* shot = dynamic_cast<const DamageValues_KX*>(cleave->shots.GetAt(0)->damage.Get());
  ASSERT_NE(shot, nullptr);
  // In a SHOT block a physical key is one amount, while in the ATTACK block above the two numbers
  // of damPhys1 are factor and addend.
  EXPECT_EQ(shot->damPhys[1].value, 7.0f);
  EXPECT_EQ(shot->inflameDamage, 3.0f);
  EXPECT_EQ(shot->inflameTime, 2.0f);
  // The file would otherwise be found by later tests that load actions. A failed ASSERT above
  // returns before this line and leaves it behind.
  std::filesystem::remove("cfg/actions.cfg");
}

TEST_F(CombatKeysTest, CreatureCombatKeysFillTheBaseAttributesInOrder) {
  KeysCtrl ctrl;
  ConfigFileReader reader;
  Load(reader,
       "#a\n"
       "defPhys=4\ndefPhys2=6\ndefPoison=1\ndefPoison1=2\n"
       "damPhys1=10\ndamPhys2=11\ndamPoison1=3\ndamPoisonTime1=5\nmanaLeech=0.1\nhealthLeech=0.2\n"
       "defPhysRel=0.5\ndefPhysRel2=0.25\ndefPoisonRel=0.8\ndefPoisonRel1=0.6\n"
       "#b\n"
       "defPhysRel1=0.9\n");
  CreatureObj_KX creature;
  // The entry has no key for the shield, so its maximum is set by hand, in both the base and the
  // effective attributes. The current shield energy is left alone here and must come out as 30
  // after the read.
  creature.baseAttributes.shieldEnergyMax = 30.0f;
  creature.effectiveAttributes.shieldEnergyMax = 30.0f;
  ctrl.ReadCreatureDefence(&reader, 0, &creature);
  // This is a reference into the creature, so the checks after the second read see the new values
  // without fetching them again.
  const CreatureAttributes& base = creature.baseAttributes;
  EXPECT_EQ(base.defPhys[0], 4.0f);
  EXPECT_EQ(base.defPhys[1], 6.0f);
  // The entry gives both spellings, defPoison=1 and defPoison1=2, and the numbered one wins. The
  // relative poison defence does the same: 0.8 gives way to 0.6.
  EXPECT_EQ(base.defPoison, 2.0f);
  EXPECT_EQ(base.damPhys[0], 10.0f);
  EXPECT_EQ(base.damPhys[1], 11.0f);
  EXPECT_EQ(base.damPoison, 3.0f);
  EXPECT_EQ(base.damPoisonTime, 5.0f);
  EXPECT_EQ(base.manaLeech, 0.1f);
  EXPECT_EQ(base.healthLeech, 0.2f);
  EXPECT_EQ(base.protection.defPhysRel[0], 0.5f);
  EXPECT_EQ(base.protection.defPhysRel[1], 0.25f);
  EXPECT_EQ(base.protection.defPoisonRel, 0.6f);
  // The shield is filled to the recalculated maximum.
  EXPECT_EQ(creature.shieldEnergy, 30.0f);

  // Entry 1 has a single key, so one value changes from 0.5 to 0.9 and the rest stays from the
  // first read.
  ctrl.ReadCreatureDefence(&reader, 1, &creature);
  EXPECT_EQ(base.protection.defPhysRel[0], 0.9f);
  EXPECT_EQ(base.protection.defPhysRel[1], 0.25f);
  EXPECT_EQ(base.defPhys[0], 4.0f);
}

TEST_F(CombatKeysTest, AttackDataReadsRecoveryAndBlockingAndScalesTheArmour) {
  KeysCtrl ctrl;
  // The first number is the factor and the second the addend of the level scaling. Both act on the
  // armour, but the defences take the factor alone: 3 becomes 6 and not 11.
  ctrl.world.monsterArmour[0] = 2.0f;
  ctrl.world.monsterArmour[1] = 5.0f;
  ConfigFileReader reader;
  Load(reader,
       "#a\n"
       "defPhys1=3\ndefPhys2=4\n"
       "ShieldEnergyMax=40\nDodgeEnergy=3\nDodgeRefill=0.75\nManaRecoverRel=0.02\nManaRecoverAbs=1.5\n"
       "HealthRecoverRel=0.01\nHealthRecoverAbs=2\nShieldRecoverRel=0.05\nShieldRecoverAbs=4\n"
       "BlockReduceRel=0.3\nBlockReduceAbs=6\nBlockAngle=90\n"
       "#b\n"
       "defPhys1=3\ndefPhys2=4\narmour=12\n");
  const struct {
    int entry;
    bool scaling;
    float armour, def1, def2;
  } cases[] = {
      {0, true, 25.0f, 6.0f, 8.0f},    // 10 x 2 + 5; both defences x 2
      {1, true, 12.0f, 6.0f, 8.0f},    // the entry's armour is not scaled
      {0, false, 10.0f, 3.0f, 4.0f},   // no level scaling
      {1, false, 12.0f, 3.0f, 4.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry * 2 + c.scaling);
    // Each case needs a new creature, since scaling one that was already scaled would add up over
    // the cases.
    CreatureObj_KX creature;
    creature.baseAttributes.armour = 10.0f;
    ctrl.ReadCreatureAttackData(&creature, &reader, c.entry, c.scaling, false, false);
    const CreatureAttributes& base = creature.baseAttributes;
    EXPECT_FLOAT_EQ(base.armour, c.armour);
    EXPECT_FLOAT_EQ(base.defPhys[0], c.def1);
    EXPECT_FLOAT_EQ(base.defPhys[1], c.def2);
  }

  CreatureObj_KX creature;
  ctrl.ReadCreatureAttackData(&creature, &reader, 0, false, false, false);
  const CreatureAttributes& base = creature.baseAttributes;
  EXPECT_EQ(base.shieldEnergyMax, 40.0f);
  EXPECT_EQ(base.dodgeEnergyMax, 3.0f);
  // Reading the maximum also fills the current dodge energy.
  EXPECT_EQ(creature.dodgeEnergy, 3.0f);
  EXPECT_EQ(base.dodgeRefill, 0.75f);
  EXPECT_EQ(base.manaRecoverRel, 0.02f);
  EXPECT_EQ(base.manaRecoverAbs, 1.5f);
  EXPECT_EQ(base.healthRecoverRel, 0.01f);
  EXPECT_EQ(base.healthRecoverAbs, 2.0f);
  EXPECT_EQ(base.shieldRecoverRel, 0.05f);
  EXPECT_EQ(base.shieldRecoverAbs, 4.0f);
  EXPECT_EQ(creature.blockReduceRel, 0.3f);
  EXPECT_EQ(creature.blockReduceAbs, 6.0f);
  EXPECT_EQ(creature.blockAngle, 1.5707964f);

  // Entry b gives none of these keys: the defaults stay.
  CreatureObj_KX other;
  // A new creature already has a dodge maximum of 2 and a shield recovery of 1, so a missing key
  // does not mean zero for these.
  ctrl.ReadCreatureAttackData(&other, &reader, 1, false, false, false);
  EXPECT_EQ(other.baseAttributes.dodgeEnergyMax, 2.0f);
  EXPECT_EQ(other.baseAttributes.shieldRecoverAbs, 1.0f);
  EXPECT_EQ(other.blockAngle, 0.0f);
}

}  // namespace

// The skill aura keys of a trigger entry: an unknown skill warns and spreads no aura, yet its
// radius is read; without "SkillRadius" the aura takes the event's own radius; an entry without
// "skill" leaves the aura alone.
TEST_F(CombatKeysTest, TriggerEntriesReadTheSkillAuraAndItsRadius) {
  KeysCtrl ctrl;
  // Each case names a skill of its own: the log folds a warning that repeats the one before.
  struct Case {
    const char* keys;
    const char* warning;
    float radius;
  } cases[] = {
      {"skill=\"Firewalk\"\nSkillRadius=80\n", "Invalid skill specified (Firewalk) in event obj", 80.0f},
      {"skill=\"Frostwalk\"\n", "Invalid skill specified (Frostwalk) in event obj", 25.0f},
      {"count=1\n", nullptr, 0.0f},
  };
  // The log file is read afresh on each call, so the count includes what was written since the
  // last one.
  const auto count = [](const char* text) {
    const std::string log = ReadWholeFile("logfile.txt");
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  for (const Case& c : cases) {
    // The case without a skill counts the common start of the message, so that a warning about any
    // skill would show.
    const char* warning = c.warning ? c.warning : "Invalid skill specified";
    // The log grows over the cases, and the first two have already written that common start when
    // the third runs. Only the difference tells what this entry wrote.
    const int before = count(warning);
    ConfigFileReader reader;
    Load(reader, std::string("#zone\n") + c.keys);
    EventObj_KX event;
    // This is the radius to fall back on. The second case takes it, while the third must stay at
    // 0, which shows that without a skill key the fallback is not applied either.
    event.vsize = 25.0f;
    ctrl.ReadTriggerEntry(&reader, 0, &event);
    EXPECT_EQ(event.skill, nullptr) << c.keys;
    EXPECT_FLOAT_EQ(event.skillRadius, c.radius) << c.keys;
    EXPECT_EQ(count(warning) - before, c.warning ? 1 : 0) << c.keys;
  }
}
