// The actions of cfg\actions.cfg: the demo definitions with their parts, the defaults, the
// repeated blocks, a game's own attack class, the reload rules and the messages of bad entries.
#include "game/data/ActionEntry.h"

#include <chrono>

#include "AssetsTestSupport.h"
#include "game/control/GameCtrl.h"
#include "world/objects/WorldElem.h"

namespace {

// Degrees to radians. The action file gives angles in degrees and the loaded parts hold radians,
// so a 50 in the file is expected as 50 * kDeg, about 0.873.
constexpr float kDeg = 0.017453292f;

// Each test writes its own cfg/actions.cfg, builds a GameCtrl, calls LoadActions() and looks at
// the entries through the world. The text has to be on disk before LoadActions() runs.
class ActionEntryTest : public AssetsTest {
 protected:
  void SetUp() override {
    AssetsTest::SetUp();
    // The demo actions bind "pervasive" to one of the demo game functions.
    Write("cfg/functions.cfg", ReadWholeFile(BRASK_DATA_DIR "/cfg/functions.cfg"));
  }
  static void WriteActions(const std::string& text) { Write("cfg/actions.cfg", text); }
  // Makes the file newer than any earlier load saw it.
  static void Touch(int seconds) {
    // Moves the write time into the future, so the change shows even when two writes fall within
    // one tick of the file clock. Call it after WriteActions(), because writing sets the time
    // afresh, and use a larger number for each further call in a test, as with 5 and then 10.
    std::filesystem::last_write_time("cfg/actions.cfg",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }
  // Looks the entry up without raising an error. When it is absent the check fails with its name
  // and an empty entry is returned, so the test runs on without using a null pointer. ASSERT_NE
  // would not compile here, since it returns without a value. The reference points into the world
  // of ctrl and must not be used after a reload.
  static const ActionEntry& Get(GameCtrl& ctrl, const char* name) {
    const ActionEntry* action = ctrl.GetWorld().GetActionEntry(name, false);
    EXPECT_NE(action, nullptr) << name;
    static const ActionEntry kNone;
    return action ? *action : kNone;
  }
};

TEST_F(ActionEntryTest, TheDemoActionsLoadWithTheirParts) {
  WriteActions(ReadWholeFile(BRASK_DATA_DIR "/cfg/actions.cfg"));
  GameCtrl ctrl;
  ctrl.LoadActions();
  EXPECT_TRUE(Logged("Actions loaded")) << Log();
  // An unknown block and an unknown "pervasive" function both log a warning and let the load go
  // on, so this search is what notices them. It depends on the functions.cfg written in SetUp().
  EXPECT_EQ(Log().find("Warning"), std::string::npos) << Log();

  const ActionEntry& swing = Get(ctrl, "heroswing");  // any case
  EXPECT_STREQ(swing.name.CStr(), "HeroSwing");
  EXPECT_EQ(swing.isMagic, 0);
  EXPECT_FLOAT_EQ(swing.duration, 0.8f);
  EXPECT_FLOAT_EQ(swing.recharge, 0.2f);
  EXPECT_EQ(swing.anicycle, 0);
  EXPECT_TRUE(swing.CanRotate);
  EXPECT_FALSE(swing.CanMove);
  EXPECT_FLOAT_EQ(swing.CanNotMoveFromToPoint[1], 0.6f);
  EXPECT_FLOAT_EQ(swing.WarnEnemyPoint, 0.1f);
  ASSERT_EQ(swing.attacks.GetCount(), 1);
  // Attacks sit one level deeper than effects, shots and spells: the list element holds a pointer
  // to the attack. That lets a game store a class derived from ActionAttack, as PoisonAttack does
  // below.
  const ActionAttack& hit = *swing.attacks.GetAt(0)->attack;
  EXPECT_TRUE(hit.IsAttack());
  EXPECT_FLOAT_EQ(hit.point, 0.4f);
  EXPECT_EQ(hit.damFromTo[0], 4.0f);
  EXPECT_EQ(hit.damFromTo[1], 35.0f);
  EXPECT_FLOAT_EQ(hit.angle, 50 * kDeg);
  EXPECT_EQ(hit.knockback[1], 20.0f);
  EXPECT_EQ(hit.stun[0], 1.0f);  // default pair 1, 0
  EXPECT_STREQ(hit.sndHit.CStr(), "SwordHit");
  // The back pointer must name the entry in the world, not a temporary one used while reading.
  EXPECT_EQ(hit.owner, &swing);
  ASSERT_EQ(swing.effects.GetCount(), 1);
  const ActionEffect& trail = *swing.effects.GetAt(0);
  EXPECT_FALSE(trail.IsAttack());
  EXPECT_STREQ(trail.effect.CStr(), "SwordTrail");
  EXPECT_STREQ(trail.EffectObject.CStr(), "Sword");
  EXPECT_EQ(trail.soundCount, 1);
  EXPECT_STREQ(trail.sounds[0].CStr(), "gui_click");

  const ActionEntry& bolt = Get(ctrl, "HeroFireBolt");
  EXPECT_EQ(bolt.isMagic, 1);
  EXPECT_EQ(bolt.mana, 6);
  EXPECT_EQ(bolt.fame, 2.0f);
  EXPECT_EQ(bolt.anicycle, 1);
  EXPECT_FLOAT_EQ(bolt.CostPoint, 0.5f);
  ASSERT_EQ(bolt.shots.GetCount(), 1);
  const ActionShot& shot = *bolt.shots.GetAt(0);
  EXPECT_STREQ(shot.ProjectileEffect.CStr(), "FireBolt");
  EXPECT_STREQ(shot.HitEffectCreature.CStr(), "FireBurst");  // from HitEffect
  EXPECT_EQ(shot.spdMove, 650.0f);
  EXPECT_EQ(shot.MaxDist, 1200.0f);
  EXPECT_EQ(shot.StartOffset[0], 40.0f);
  EXPECT_EQ(shot.StartOffsetShootEffect[0], 40.0f);  // from StartOffset
  // Packed as alpha, red, green, blue from the high byte down: FF, FF, 8C, 1A. The hit colour
  // below equals the opaque black that LghtCol has by default.
  EXPECT_EQ(shot.LghtCol, 0xFFFF8C1Au);
  EXPECT_EQ(shot.HitLghtCol, 0xFF000000u);
  EXPECT_FLOAT_EQ(shot.damIncreaseFactor[0], 1.2f);
  EXPECT_STREQ(shot.pervasive.function.CStr(), "DamageByMight");
  EXPECT_EQ(shot.DamFactorWay.GetKeyCount(), 2);
  ASSERT_NE(shot.damage.Get(), nullptr);
  // The damage record is polymorphic. The plain GameCtrl is expected to supply a
  // DamageValues_Default.
  EXPECT_NE(dynamic_cast<DamageValues_Default*>(shot.damage.Get()), nullptr);
  EXPECT_FLOAT_EQ(bolt.effects.GetAt(0)->EmitDuration, 0.3f);
  EXPECT_EQ(bolt.effects.GetAt(0)->EffectPos[2], 60.0f);

  const ActionEntry& volley = Get(ctrl, "CultistVolley");
  ASSERT_EQ(volley.shots.GetCount(), 3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const ActionShot& s = *volley.shots.GetAt(k);
    // Copy k is shifted by k offsets: the points are 0.3, 0.4, 0.5 and the angles -10, 0, 10
    // degrees. The float sums may be off in the last digits, hence the tolerance.
    EXPECT_NEAR(s.point, 0.3f + 0.1f * float(k), 1e-5f);
    EXPECT_NEAR(s.angle, (-10.0f + 10.0f * float(k)) * kDeg, 1e-5f);
    EXPECT_EQ(s.listIndex, k);
    EXPECT_EQ(s.owner, &volley);
    // Only every second shot lights.
    EXPECT_FLOAT_EQ(s.LghtInt, k == 1 ? 0.0f : 0.5f);
    // The hit light follows the same rhythm as the shot light: copies 0 and 2 keep their
    // intensity, copy 1 gets 0.
    EXPECT_FLOAT_EQ(s.HitLghtInt, k == 1 ? 0.0f : 0.6f);
    EXPECT_STREQ(s.HitEffectCreature.CStr(), "ShadowBurstFlesh");
    EXPECT_FLOAT_EQ(s.damage->stun, 0.2f);
  }
  // Every copy owns its own damage record.
  EXPECT_NE(volley.shots.GetAt(0)->damage.Get(), volley.shots.GetAt(1)->damage.Get());

  const ActionEntry& mend = Get(ctrl, "CultistMend");
  EXPECT_EQ(mend.anicycle, -1);
  EXPECT_EQ(mend.fame, 8.0f);  // the mana value
  ASSERT_EQ(mend.spells.GetCount(), 1);
  const ActionSpell& spell = *mend.spells.GetAt(0);
  // A real spell effect: the heal of the caster's friends in range.
  EXPECT_STREQ(spell.type.CStr(), "GroupHeal");
  EXPECT_EQ(spell.params[0], 15.0f);
  EXPECT_EQ(spell.params[1], 450.0f);
  EXPECT_EQ(spell.params[2], 0.0f);
  EXPECT_NE(spell.damage.Get(), nullptr);

  const ActionEntry& slam = Get(ctrl, "BossSlam");
  EXPECT_EQ(slam.DamageDisplayType, 2);
  EXPECT_EQ(slam.attacks.GetAt(0)->attack->HitAll, 1);
  EXPECT_FLOAT_EQ(slam.effects.GetAt(0)->quake[0], 0.4f);
  EXPECT_STREQ(slam.effects.GetAt(0)->object.CStr(), "Rubble");

  const ActionAttack& bite = *Get(ctrl, "RatBite").attacks.GetAt(0)->attack;
  EXPECT_EQ(bite.serialNumber, 2);
  EXPECT_FLOAT_EQ(bite.angle, 40 * kDeg);

  EXPECT_EQ(ctrl.GetWorld().GetActionEntry("Nope", false), nullptr);
  // With true as the second argument a failed lookup raises an error instead of returning null. A
  // null name is reported like an empty one.
  EXPECT_EQ(ErrorOf([&] { ctrl.GetWorld().GetActionEntry("Nope", true); }), "Action entry 'Nope' not found");
  EXPECT_EQ(ErrorOf([&] { ctrl.GetWorld().GetActionEntry(nullptr, true); }), "Action entry '' not found");
}

TEST_F(ActionEntryTest, AbsentKeysKeepTheDefaults) {
  // "Plain" has nothing but its name and shows the defaults of the entry. "Parts" has one empty
  // block of each kind and shows the defaults of the parts.
  WriteActions("#a\ndesc=\"Plain\"\n#b\ndesc=\"Parts\"\nATTACK {\n}\nEFFECT {\n}\nSHOT {\n}\nSPELL {\n}\n");
  GameCtrl ctrl;
  ctrl.LoadActions();
  const ActionEntry& plain = Get(ctrl, "Plain");
  EXPECT_EQ(plain.isMagic, 0);
  EXPECT_EQ(plain.duration, 1.0f);
  EXPECT_EQ(plain.recharge, 0.0f);
  EXPECT_EQ(plain.anicycle, 0);
  EXPECT_EQ(plain.DamageDisplayType, 1);
  EXPECT_EQ(plain.CanNotDodgeFromToPoint[1], 1.0f);
  EXPECT_EQ(plain.WarnEnemyPoint, -1.0f);
  EXPECT_EQ(plain.FreePoint, 1.0f);
  EXPECT_EQ(plain.fame, 0.0f);
  // Counts cannot be negative, so a sum of 0 means that all four lists are empty.
  EXPECT_EQ(plain.effects.GetCount() + plain.attacks.GetCount() + plain.shots.GetCount() + plain.spells.GetCount(), 0);

  const ActionEntry& parts = Get(ctrl, "Parts");
  // An empty block without RepeatCount is still stored once.
  ASSERT_EQ(parts.attacks.GetCount(), 1);
  const ActionAttack& attack = *parts.attacks.GetAt(0)->attack;
  EXPECT_EQ(attack.point, 1.0f);
  EXPECT_EQ(attack.listIndex, 0);
  EXPECT_EQ(attack.damIncreaseBase, -1000.0f);
  EXPECT_EQ(attack.damFromTo[1], 50.0f);
  EXPECT_FLOAT_EQ(attack.angle, 15 * kDeg);
  EXPECT_EQ(attack.serialNumber, 1);
  const ActionEffect& effect = *parts.effects.GetAt(0);
  EXPECT_EQ(effect.ObjectScale[2], 1.0f);
  EXPECT_EQ(effect.EmitDuration, 0.5f);
  EXPECT_EQ(effect.soundCount, 0);
  const ActionShot& shot = *parts.shots.GetAt(0);
  EXPECT_EQ(shot.spdMove, 500.0f);
  EXPECT_EQ(shot.FriendlySizeFactor, 0.5f);
  EXPECT_FLOAT_EQ(shot.ScatterAngle, 20 * kDeg);
  EXPECT_EQ(shot.numShots, 1);
  EXPECT_EQ(shot.MaxDist, 2000.0f);
  EXPECT_EQ(shot.childScale[3], 1.0f);
  EXPECT_EQ(shot.LightEveryNthCount, 1);
  EXPECT_FLOAT_EQ(shot.HitLghtFadeOut, 0.12f);
  EXPECT_EQ(shot.mass, 1.0f);
  EXPECT_EQ(shot.serialNumber, 0);
  EXPECT_EQ(shot.LghtCol, 0xFF000000u);
  ASSERT_NE(shot.damage.Get(), nullptr);
  EXPECT_EQ(shot.damage->GetValue(), 0.0f);
  EXPECT_NE(parts.spells.GetAt(0)->damage.Get(), nullptr);
}

TEST_F(ActionEntryTest, BlocksAreStoredAsOftenAsTheyRepeat) {
  WriteActions(
      "#a\ndesc=\"A\"\n"
      "SHOT {\nRepeatCount=3\nRepeatPointOffset=0.1\npoint=0.2\nStartOffsetOffset=5, 1\nStartOffset=1, 2\n"
      "StartOffsetLocal=3, 4\n}\n"
      "ATTACK {\nRepeatCount=2\nRepeatDirectionOffset=30\ndirection=-30\n}\n"
      "EFFECT {\nRepeatCount=0\neffect=\"never\"\n}\n"
      ";ATTACK {\ndamFromTo=99\n}\n"
      "PARRY {\n}\n"
      "SPELL {\nRepeatCount=-2\n}\n");
  GameCtrl ctrl;
  ctrl.LoadActions();
  const ActionEntry& a = Get(ctrl, "A");
  ASSERT_EQ(a.shots.GetCount(), 3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const ActionShot& s = *a.shots.GetAt(k);
    // The offset keys work whether they stand before or after the key they shift. For k = 2 the
    // point is 0.2 + 0.2 = 0.4 and StartOffset is 1 + 10 = 11 and 2 + 2 = 4, while
    // StartOffsetShootEffect stays at 1 in every copy.
    EXPECT_NEAR(s.point, 0.2f + 0.1f * float(k), 1e-5f);
    EXPECT_EQ(s.StartOffset[0], 1.0f + 5.0f * float(k));
    EXPECT_EQ(s.StartOffset[1], 2.0f + 1.0f * float(k));
    EXPECT_EQ(s.StartOffsetLocalShootEffect[0], 3.0f);  // from StartOffsetLocal
    EXPECT_EQ(s.StartOffsetShootEffect[0], 1.0f);       // the first StartOffset, as read
  }
  ASSERT_EQ(a.attacks.GetCount(), 2);
  EXPECT_FLOAT_EQ(a.attacks.GetAt(0)->attack->direction, -30 * kDeg);
  // -30 + 30 degrees may leave a tiny remainder in radians. EXPECT_FLOAT_EQ allows next to nothing
  // around zero, so an absolute tolerance is used.
  EXPECT_NEAR(a.attacks.GetAt(1)->attack->direction, 0.0f, 1e-6f);
  EXPECT_EQ(a.attacks.GetAt(1)->attack->listIndex, 1);
  // A repeat count of 0 or below reads the block and stores nothing; ";ATTACK" is skipped.
  EXPECT_EQ(a.effects.GetCount(), 0);
  EXPECT_EQ(a.spells.GetCount(), 0);
  EXPECT_TRUE(Logged("Warning:GameCtrl: file:'cfg\\actions.cfg', line: 23: Unknown block in action.cfg: PARRY (entry: A)"))
      << Log();
  EXPECT_EQ(Log().find(";ATTACK"), std::string::npos) << Log();
}

// A game's controller with its own attack class and key.
class PoisonAttack : public ActionAttack {
 public:
  // Has to return the derived class. NewActionAttack() runs once per load, so the stored attacks
  // are made through Create() and then filled by CopyFrom(); a plain ActionAttack from here would
  // lose the poison value.
  rkDynamicObject* Create() const override { return new PoisonAttack; }
  // The base part is copied first. A source of another attack class has no poison value, and the
  // cast then leaves this one unchanged. The local variable hides the member, hence this->.
  void CopyFrom(const rkDynamicObject& source) override {
    ActionAttack::CopyFrom(source);
    if (const auto* poison = dynamic_cast<const PoisonAttack*>(&source)) this->poison = poison->poison;
  }
  // The same working record reads one block after another, so a derived class must clear its own
  // fields here, or a poison=3 could carry over into the next block.
  void Reset() override {
    ActionAttack::Reset();
    poison = 0.0f;
  }
  float poison = 0.0f;
};

class PoisonCtrl : public GameCtrl {
 public:
  int attacksMade = 0;
  ActionAttack* NewActionAttack() override {
    ++attacksMade;
    return new PoisonAttack;
  }
  // The static_cast is valid because NewActionAttack() of this class makes the record. Overriding
  // one of the two without the other would break it.
  void ReadAttackEffects(ConfigFileReader* reader, int entry, ActionAttack** action) override {
    GameCtrl::ReadAttackEffects(reader, entry, action);
    reader->GetFloat("poison", static_cast<PoisonAttack*>(*action)->poison, entry);
  }
};

TEST_F(ActionEntryTest, AGameOwnAttackClassIsCopiedWhole) {
  WriteActions(
      "#a\ndesc=\"Sting\"\nATTACK {\nRepeatCount=2\npoison=3\ndamFromTo=1, 2\n}\nATTACK {\n}\n"
      "#b\ndesc=\"Other\"\nATTACK {\npoison=1\n}\n");
  PoisonCtrl ctrl;
  ctrl.LoadActions();
  EXPECT_EQ(ctrl.attacksMade, 1);  // one working record for the whole load
  const ActionEntry& sting = Get(ctrl, "Sting");
  // Two copies of the first block and one of the empty second block.
  ASSERT_EQ(sting.attacks.GetCount(), 3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const auto* attack = dynamic_cast<const PoisonAttack*>(sting.attacks.GetAt(k)->attack.Get());
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->poison, k < 2 ? 3.0f : 0.0f);  // reset between blocks
    EXPECT_EQ(attack->damFromTo[1], k < 2 ? 2.0f : 50.0f);
  }
  // A copy of a definition owns copies of its parts, of their own class.
  ActionEntry copy = sting;
  ASSERT_EQ(copy.attacks.GetCount(), 3);
  const ActionAttack* copied = copy.attacks.GetAt(0)->attack.Get();
  EXPECT_NE(copied, sting.attacks.GetAt(0)->attack.Get());
  ASSERT_NE(dynamic_cast<const PoisonAttack*>(copied), nullptr);
  EXPECT_EQ(static_cast<const PoisonAttack*>(copied)->poison, 3.0f);
  // The copied parts must point back to the copy. Copying the pointer as it stands would leave
  // them tied to sting.
  EXPECT_EQ(copied->owner, &copy);
}

TEST_F(ActionEntryTest, BadEntriesStopTheLoadWithTheirMessage) {
  // Each text ends the load with exactly this message. Names are compared without case, so "a"
  // repeats "A". The duration must be greater than recharge: 1 against 1 fails, and so does
  // recharge=2 against the default duration of 1. A missing desc is reported at the line of its
  // entry, and an unfinished block without any line.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"#a\nduration=2\n", "file:'cfg\\actions.cfg', line: 1: Action entry 0 without 'desc' entry"},
      // The reader's own index of the entries refuses an empty name.
      {"#a\ndesc=\"A\"\n#b\ndesc=\"\"\n", "file:'cfg\\actions.cfg', line: 4: Empty name string"},
      {"#a\ndesc=\"A\"\n#b\ndesc=\"a\"\n", "file:'cfg\\actions.cfg', line: 4: Multiple action entry 'a'"},
      {"#a\ndesc=\"A\"\nanicycle=65\n", "file:'cfg\\actions.cfg', line: 3: Invalid anicycle in action 'A'"},
      {"#a\ndesc=\"A\"\nanicycle=-1\n", "file:'cfg\\actions.cfg', line: 3: Invalid anicycle in action 'A'"},
      {"#a\ndesc=\"A\"\nduration=1\nrecharge=1\n",
       "file:'cfg\\actions.cfg', line: 4: 'Duration' must be longer than 'recharge' in action 'A'"},
      {"#a\ndesc=\"A\"\nrecharge=2\n",
       "file:'cfg\\actions.cfg', line: 3: 'Duration' must be longer than 'recharge' in action 'A'"},
      {"#a\ndesc=\"A\"\nATTACK {\n", "Unfinished block in file 'cfg\\actions.cfg'"},
      // A count that would exhaust the memory.
      {"#a\ndesc=\"A\"\nSHOT {\nRepeatCount=2000000000\n}\n",
       "file:'cfg\\actions.cfg', line: 4: RepeatCount 2000000000 too large in action 'A' (at most 1000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteActions(c.text);
    // A new controller for each case, so that neither entries nor the remembered file time of the
    // case before play a part.
    GameCtrl ctrl;
    EXPECT_EQ(ErrorOf([&] { ctrl.LoadActions(); }), c.message);
  }
  // The edges of the valid range pass.
  WriteActions("#a\ndesc=\"Zero\"\nanicycle=0\n#b\ndesc=\"Top\"\nanicycle=64\nduration=2\nrecharge=1.9\n");
  GameCtrl ctrl;
  ctrl.LoadActions();
  // The stored value is one less than the number in the file: 0 becomes -1 and 64 becomes 63. An
  // absent key gives 0, the same as writing 1.
  EXPECT_EQ(Get(ctrl, "Zero").anicycle, -1);
  EXPECT_EQ(Get(ctrl, "Top").anicycle, 63);
}

TEST_F(ActionEntryTest, BadShotBlocksStopTheLoadWithTheirMessage) {
  // The limit on numShots is reported with file and line, the spline errors with the name of the
  // spline instead. In the second spline case the 1 comes before the 0, which is refused as out of
  // order.
  struct Case {
    const char* keys;
    const char* message;
  } cases[] = {
      // A count of projectiles that would stall the shot.
      {"numShots=5000\n", "file:'cfg\\actions.cfg', line: 4: numShots 5000 too large in action 'A' (at most 1000)"},
      {"DamFactorWay=0, 1, 2\n", "Invalid 1-dim bezier spline (Action shot)"},
      {"DamFactorWay=1, 1, 0, 2\n", "Invalid order in 1-dim bezier spline 'Action shot'"},
      {"DamFactorWay_t=0, 1, 0, 0, 2\n", "Invalid 1-dim bezier spline (Action shot)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    WriteActions(std::string("#a\ndesc=\"A\"\nSHOT {\n") + c.keys + "}\n");
    GameCtrl ctrl;
    EXPECT_EQ(ErrorOf([&] { ctrl.LoadActions(); }), c.message);
  }
  // The conversions of the shot keys, and an unknown function for "pervasive" (a warning).
  WriteActions(
      "#a\ndesc=\"A\"\nSHOT {\nnumShots=1000\nScatterAngle=90\nCollideWithShots=0.4\nserialNumber=3.9\n"
      "RandomMove=45, 2\npervasive_func=\"NoSuchFunction\"\n}\n"
      "SHOT {\nCollideWithShots=-0.6\nnumShots=-2.7\nHitEffect=\"Burst\"\n}\n");
  GameCtrl ctrl;
  ctrl.LoadActions();
  const ActionEntry& a = Get(ctrl, "A");
  ASSERT_EQ(a.shots.GetCount(), 2);
  const ActionShot& first = *a.shots.GetAt(0);
  // Exactly 1000 is still accepted.
  EXPECT_EQ(first.numShots, 1000);
  EXPECT_FLOAT_EQ(first.ScatterAngle, 1.5707963f);
  // The flag is rounded to the nearest whole number before it is tested: 0.4 gives 0 and false,
  // while -0.6 in the second block gives -1 and true. Counts are cut towards zero instead: 3.9
  // gives 3 and -2.7 gives -2.
  EXPECT_FALSE(first.CollideWithShots);
  EXPECT_EQ(first.serialNumber, 3);
  // The first number is an angle and is converted to radians, the second is kept as read.
  EXPECT_FLOAT_EQ(first.RandomMove[0], 45 * kDeg);
  EXPECT_EQ(first.RandomMove[1], 2.0f);
  // An unknown function name is dropped with a warning, and the load goes on to the second SHOT
  // block.
  EXPECT_TRUE(first.pervasive.function.IsEmpty());
  EXPECT_NE(Log().find("unknown"), std::string::npos) << Log();
  const ActionShot& second = *a.shots.GetAt(1);
  EXPECT_TRUE(second.CollideWithShots);
  EXPECT_EQ(second.numShots, -2);
  EXPECT_STREQ(second.HitEffectCreature.CStr(), "Burst");
}

TEST_F(ActionEntryTest, ReloadsOnlyWhenChangedAndNeverWithElements) {
  WriteActions("#a\ndesc=\"A\"\n");
  GameCtrl ctrl;
  ctrl.LoadActions();
  const ActionEntry* first = ctrl.GetWorld().GetActionEntry("A", true);
  ctrl.LoadActions();
  EXPECT_EQ(ctrl.GetWorld().GetActionEntry("A", true), first);  // not read again
  // An equal address alone could be chance, as a new entry may reuse the memory. Equal first and
  // last positions rule out a second "Actions loaded" message.
  EXPECT_EQ(Log().find("Actions loaded"), Log().rfind("Actions loaded"));

  WorldElem element;
  ctrl.GetWorld().elements.Add(&element);
  // The file has not changed since the last load, so the check for world objects applies even when
  // there is nothing to read.
  EXPECT_EQ(ErrorOf([&] { ctrl.LoadActions(); }), "Internal error: LoadActions() called with world objects present");
  // The list must let go of the local element before the reload below, which would otherwise stop
  // with the same error.
  ctrl.GetWorld().elements.Clear();

  WriteActions("#a\ndesc=\"B\"\n");
  Touch(5);
  ctrl.LoadActions();
  // A reload replaces the whole set instead of adding to it, so pointers from earlier lookups,
  // such as first, must not be used from here on.
  EXPECT_EQ(ctrl.GetWorld().GetActionEntry("A", false), nullptr);
  EXPECT_NE(ctrl.GetWorld().GetActionEntry("B", false), nullptr);

  // A load that stopped at a bad entry is tried again at the next load.
  WriteActions("#a\ndesc=\"B\"\n#b\ndesc=\"B\"\n");
  Touch(10);
  EXPECT_EQ(ErrorOf([&] { ctrl.LoadActions(); }), "file:'cfg\\actions.cfg', line: 4: Multiple action entry 'B'");
  EXPECT_EQ(ErrorOf([&] { ctrl.LoadActions(); }), "file:'cfg\\actions.cfg', line: 4: Multiple action entry 'B'");
}

TEST_F(ActionEntryTest, AMissingFileIsReportedAndLeavesNoActions) {
  GameCtrl ctrl;
  ctrl.LoadActions();
  EXPECT_NE(Log().find("Warning:GameCtrl: Can not load file 'cfg\\actions.cfg': "), std::string::npos) << Log();
  EXPECT_TRUE(Logged("Actions loaded")) << Log();
  WriteActions("#a\ndesc=\"Late\"\n");
  // No Touch() is needed: after a load that found no file, one that appears is read whatever its
  // time.
  ctrl.LoadActions();
  EXPECT_NE(ctrl.GetWorld().GetActionEntry("Late", false), nullptr);
}

TEST_F(ActionEntryTest, NumbersMayNameConstantsAndColoursAreClamped) {
  // SetUp() does not supply this file, so it is written here before the load that resolves
  // SwingTime to 2.5.
  Write("cfg/constants.cfg", "SwingTime = 2.5\n");
  WriteActions("#a\ndesc=\"A\"\nduration=SwingTime\nSHOT {\nLghtCol=1.2, -0.5, 0.5\nHitLghtCol=0, 1, 0\n}\n");
  GameCtrl ctrl;
  ctrl.LoadActions();
  const ActionEntry& a = Get(ctrl, "A");
  EXPECT_EQ(a.duration, 2.5f);
  // A channel above 1 does not wrap the byte.
  EXPECT_EQ(a.shots.GetAt(0)->LghtCol, 0xFFFF0080u);
  EXPECT_EQ(a.shots.GetAt(0)->HitLghtCol, 0xFF00FF00u);
  // Half intensity has to give 0x80, that is 128. Cutting 0.5 * 255 = 127.5 down to a whole number
  // would give 127.
  EXPECT_EQ(PackConfigColour(0.5f, 0.5f, 0.5f), 0xFF808080u);
}

}  // namespace
