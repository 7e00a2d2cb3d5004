// The controller's spell effects on small worlds (summons, group heals, life drain,
// invisibility and influences) and its scripted actions: the boost script, console lines,
// debug scripts and the requests the world's events leave behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "KeyboardWindow.h"
#include "PlainLogTest.h"
#include "SdlTestEvents.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "engine/effects/VisualEffectSystem.h"
#include "engine/gui/RVM_Input.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "engine/gui/RVM_InputMouse.h"
#include "game/control/GameCtrl.h"
#include "game/data/ActionEntry.h"
#include "platform/dinput/ScanCodes.h"
#include "world/control/WorldEvent.h"
#include "world/creatures/CreatureModelData.h"
#include "world/creatures/CreatureObj.h"
#include "world/creatures/CreatureRecords.h"

namespace {

namespace fs = std::filesystem;


// A creature that remembers its on-summoned call and lengthens the summon.
class Summoned : public CreatureObj {
 public:
  // Raised once per on-summoned call, so CreatureSummonTest can check that a summon gets exactly
  // one.
  int summonedCalls = 0;
  WorldElem* summoner = nullptr;
  // The duration comes in by reference, so the added second reaches the life span the controller
  // sets: a summon spell of 10 seconds gives a creature that lives 11.
  void OnSummoned(WorldElem* caster, const ActionSpell*, float& duration) override {
    ++summonedCalls;
    summoner = caster;
    duration += 1.0f;
  }
};

// A controller whose scripts see iTmp, fTmp and sTmp, count as console use through "Cheat",
// read their own call flags through "Flags", and whose saves and level requests are counted.
class SpellCtrl : public GameCtrl {
 public:
  // Builds the small world the tests share: an 8 x 8 grid with its cells active, a fixed random
  // seed so runs repeat, and two world objects that spells can name.
  SpellCtrl() {
    WorldCtrl& w = GetWorld();
    w.ResetElementGrid(8, 8);
    w.ActivateAllCells();
    w.SetRandomSeed(7);
    // Totem is an event, which the summon spell accepts. Torch is an effect, which it refuses, so
    // one text serves both outcomes.
    const char objects[] =
        "#totem\ndesc=\"Totem\"\ntype=\"event\"\nsize=10\ncount=0\n"
        "#torch\ndesc=\"Torch\"\ntype=\"effect\"\nid=\"NoSuchEffect\"\n";
    // Summon spells name an object by its desc, "Totem", and not by the heading "#totem".
    GetWorldObjectReader().SetIndexKey("desc");
    // The length leaves out the terminating zero that sizeof counts in a string literal.
    GetWorldObjectReader().LoadFromMemory(int(sizeof objects - 1), objects);
  }

  // The index is checked before any name, so an index outside 0..kTempCount-1 never reaches the
  // arrays. Each match fills the result and then yields true through the comma operator; false
  // means that this controller does not know the variable.
  bool GetScriptObjectVariable(ScriptArgument& result, const char* name, int index) override {
    ScriptVariablesGame& v = GetScriptVariables();
    if (index < 0 || index >= ScriptVariablesGame::kTempCount) return false;
    if (std::strcmp(name, "iTmp") == 0) return result.SetInt(v.iTmp[index]), true;
    if (std::strcmp(name, "fTmp") == 0) return result.SetFloat(v.fTmp[index]), true;
    if (std::strcmp(name, "sTmp") == 0) return result.SetString(v.sTmp[index]), true;
    return false;
  }
  // Scripts can write iTmp and fTmp but not sTmp: an assignment to sTmp ends in the final false.
  // The boost script depends on the two writable arrays to hand its answer back.
  bool SetScriptObjectVariable(const char* name, int index, const ScriptArgument& value) override {
    ScriptVariablesGame& v = GetScriptVariables();
    if (index < 0 || index >= ScriptVariablesGame::kTempCount) return false;
    if (std::strcmp(name, "iTmp") == 0) return v.iTmp[index] = value.GetInt(), true;
    if (std::strcmp(name, "fTmp") == 0) return v.fTmp[index] = value.GetFloat(), true;
    return false;
  }
  // A function matches on its name and on having no arguments, so a call such as Cheat(1) falls
  // through to the final false like an unknown name.
  bool CallGameScriptFunction(ScriptArgument& result, const char* name, ScriptArgument*, int count,
                              uint8_t) override {
    if (std::strcmp(name, "Cheat") == 0 && count == 0) {
      // This counter is what makes a script count as console use: the console and debug script
      // tests see consoleUsed turn true after Cheat() and stay false after plain assignments.
      ++consoleRelevantCalls;
      result.SetInt(0);
      return true;
    }
    if (std::strcmp(name, "Flags") == 0 && count == 0) {
      // Hands the flags of the running script back to the script itself. The tests add 10 to them,
      // so a stored 10 means "ran, no flags", 11 means "ran silently" and 0 means that nothing
      // ran.
      result.SetInt(GetWorld().GetRunningScriptFlags());
      return true;
    }
    // The key scripts note which binding they were run for.
    if ((std::strcmp(name, "Pressed") == 0 || std::strcmp(name, "Released") == 0) && count == 0) {
      // The binding's name is read from sTmp[0], so the log shows both that the script ran and
      // which binding was put there first, as in "Pressed:Jump ". The trailing space separates
      // entries if several run in one pass.
      keyLog += std::string(name) + ":" + GetScriptVariables().sTmp[0].CStr() + " ";
      result.SetInt(0);
      return true;
    }
    return false;
  }
  std::string keyLog;
  bool mainGuiClosed = true;
  bool IsMainGuiClosed() override { return mainGuiClosed; }
  // Sets the first of a binding's two device and code pairs. The second is left for the caller to
  // fill through the returned pointer, as the key test does for Duck. In that test device 1 is the
  // keyboard and device 2 the mouse.
  VirtualKey* BindKey(const char* name, int device, int code) {
    VirtualKey* key = keyBindings.Insert(name);
    key->firstDevice = device, key->firstCode = code;
    return key;
  }
  // The creatures the world-object factory makes are summon-aware.
  CreatureObj* NewCreatureObj() override { return new Summoned(); }

  bool canAct = true;
  // Lets a test hold back a requested auto save without building a player.
  bool CanPlayerAct() override { return canAct; }
  int autoSaves = 0, newGames = 0, levelChanges = 0;
  std::string levelFile;
  int levelStart = -1;
  // Counts the call and writes no save, so the request logic can be tested without files.
  void PerformAutoSave() override { ++autoSaves; }
  CreatureObj* StartNewGame(const char*) override { return ++newGames, nullptr; }
  // Records the request and changes nothing. A null level is kept as an empty text, because a
  // std::string must not be assigned from a null pointer.
  CreatureObj* GotoLevel(const char* level, int startNumber, const char*) override {
    ++levelChanges;
    levelFile = level ? level : "";
    levelStart = startNumber;
    return nullptr;
  }

  using GameCtrl::autoSaveRequest;
  using GameCtrl::consoleUsed;
  using GameCtrl::gameClock;
  using GameCtrl::lastAutoSaveTime;
  using GameCtrl::renderSkipCounter;
  using GameCtrl::stateChangeKind;
  using GameCtrl::stateChangeRequest;
};

// Gives each test a fresh controller and world plus short ways to place creatures and build
// spells. Setup runs the base fixture, then the PrepareFiles hook, then makes the controller;
// teardown goes through the same steps backwards. A derived fixture supplies its files through the
// two hooks, and the tests then drive the controller directly and read the results off the
// creatures.
class SpellEffectsTest : public PlainLogTest {
 protected:
  void SetUp() override {
    PlainLogTest::SetUp();
    PrepareFiles();
    ctrl = std::make_unique<SpellCtrl>();
  }
  void TearDown() override {
    // The controller goes first, so its world is gone before the files are removed and the base
    // fixture closes down.
    ctrl.reset();
    RemoveFiles();
    PlainLogTest::TearDown();
  }
  virtual void PrepareFiles() {}
  virtual void RemoveFiles() {}

  // With the default health of 50 out of 100 a creature counts as hurt. Pass 100 for one that
  // needs no healing. The returned pointer is for looking at the creature; the tests do not delete
  // it.
  CreatureObj* AddCreature(float x, float y, int party, float health = 50.0f) {
    auto* creature = new CreatureObj();
    creature->x = x, creature->y = y;
    creature->size = 10.0f;
    creature->party = party;
    creature->health = health;
    creature->maxHealth = 100.0f;
    ctrl->GetWorld().AddObj(creature, 1, false);
    return creature;
  }
  // What the three numbers mean depends on the spell: amount and range for GroupHeal and
  // StealLife, duration for Invisible and summon, and duration, strength and whole-number value
  // for influence.
  static ActionSpell Spell(const char* type, float value, float second = 0.0f, float third = 0.0f,
                           const char* id = "") {
    ActionSpell spell;
    spell.type = type;
    spell.id = id;
    spell.params[0] = value, spell.params[1] = second, spell.params[2] = third;
    return spell;
  }
  // Puts the influence straight into the creature's list. StealLife picks its victims by this
  // state.
  static void KnockDown(CreatureObj* creature) {
    CreatureInfluence influence;
    influence.kind = kInfluenceKnockDown;
    influence.data.duration = 5.0f;
    creature->influences.Add(influence);
  }
  // When the influence is missing, the returned data holds just its defaults, so callers look at
  // found before they trust the numbers.
  static CreatureInfluenceData InfluenceOf(CreatureObj* creature, int kind, bool* found) {
    CreatureInfluenceData data;
    *found = creature->IsInfluenced(kind, &data, false);
    return data;
  }

  // Made after SetUp, so that the files a derived fixture writes are there when it reads them.
  std::unique_ptr<SpellCtrl> ctrl;
};

// The return value says whether the controller took charge of the effect, not whether anything
// happened. StealLife from a plain element counts as handled, while invisible, visible and
// influence are refused for a caster that is not a creature.
TEST_F(SpellEffectsTest, EffectNamesAreMatchedWithoutCaseAndUnknownOnesAreLeftToTheCaller) {
  CreatureObj* caster = AddCreature(500, 500, 1);
  WorldElem plain;
  struct Case {
    const char* type;
    bool creatureCaster;
    bool handled;
  };
  const Case cases[] = {
      {"", true, false},           {"fireball", true, false},   {"firewall", true, true},  {"FIREWALL", false, true},
      {"groupheal", true, true},   {"STEALLIFE", true, true},   {"StealLife", false, true}, {"Visible", true, true},
      {"invisible", false, false}, {"visible", false, false},   {"influence", false, false},
  };
  for (const Case& c : cases) {
    // "slow" names a real influence, so the false expected for the influence row comes from the
    // plain caster and not from an unknown id.
    const ActionSpell spell = Spell(c.type, 2.0f, 0.0f, 0.0f, "slow");
    WorldElem* who = c.creatureCaster ? static_cast<WorldElem*>(caster) : &plain;
    EXPECT_EQ(ctrl->PerformSpellEffect(who, &spell, nullptr), c.handled) << c.type << " " << c.creatureCaster;
  }
  const ActionSpell spell = Spell("firewall", 1.0f);
  // Either pointer may be null; the answer is then false, as for an unknown effect.
  EXPECT_FALSE(ctrl->PerformSpellEffect(nullptr, &spell, nullptr));
  EXPECT_FALSE(ctrl->PerformSpellEffect(caster, nullptr, nullptr));
}

// The demo's cultist mends through a spell effect the controller knows: his hurt friends in
// range are healed over time.
TEST_F(SpellEffectsTest, TheDemoCultistsMendHealsHisFriends) {
  fs::create_directories("cfg");
  // The actions file must be in the working directory's cfg folder before LoadActions reads it,
  // hence the copy at this point in the test.
  fs::copy_file(std::string(BRASK_BUILD_DATA_DIR) + "/cfg/actions.cfg", "cfg/actions.cfg",
                fs::copy_options::overwrite_existing);
  ctrl->LoadActions();
  const ActionEntry* mend = ctrl->GetWorld().GetActionEntry("CultistMend", false);
  ASSERT_NE(mend, nullptr) << ReadWholeFile("logfile.txt");
  // Guards the GetAt(0) below, and stops the test if the action gains a second spell that it would
  // leave out.
  ASSERT_EQ(mend->spells.GetCount(), 1);
  CreatureObj* cultist = AddCreature(500, 500, 1);
  CreatureObj* friendNear = AddCreature(600, 500, 1, 40.0f);
  // 700 units from the cultist, against 100 for the near friend, so the action's own range has to
  // separate the two.
  CreatureObj* friendFar = AddCreature(1200, 500, 1, 40.0f);
  EXPECT_TRUE(ctrl->PerformSpellEffect(cultist, mend->spells.GetAt(0), nullptr));
  // The heal is stored as an amount still to come; health itself is not raised by the call.
  EXPECT_FLOAT_EQ(friendNear->healthRefillLeft, 15.0f);
  EXPECT_FLOAT_EQ(friendFar->healthRefillLeft, 0.0f);
}

// Pins how a new heal joins one that is running. The amount is added to what is left, and the new
// rate is the spell's amount divided by the seconds the old heal still needed plus one. A creature
// with no running heal therefore gets the whole amount within a second.
TEST_F(SpellEffectsTest, GroupHealStretchesRunningHealsOverTheFriendsInRange) {
  CreatureObj* caster = AddCreature(500, 500, 1);
  CreatureObj* fresh = AddCreature(540, 500, 1, 40.0f);
  CreatureObj* healing = AddCreature(460, 500, 1, 40.0f);
  // 100 left at 20 a second is 5 more seconds. The spell's 50 then gives 100 + 50 = 150 left, at a
  // rate of 50 / (5 + 1).
  healing->healthRefillLeft = 100.0f, healing->healthRefillRate = 20.0f;
  CreatureObj* full = AddCreature(500, 540, 1, 100.0f);
  CreatureObj* enemy = AddCreature(500, 460, 2, 40.0f);
  CreatureObj* far = AddCreature(900, 900, 1, 40.0f);
  CreatureObj* deadFriend = AddCreature(520, 520, 1, 0.0f);
  deadFriend->dead = 1;

  // Heals 50 within 100 units. The friends at 40 units are inside; the one at (900, 900) is about
  // 566 away.
  const ActionSpell spell = Spell("GroupHeal", 50.0f, 100.0f);
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &spell, nullptr));
  EXPECT_FLOAT_EQ(fresh->healthRefillLeft, 50.0f);
  EXPECT_FLOAT_EQ(fresh->healthRefillRate, 50.0f);
  EXPECT_FLOAT_EQ(healing->healthRefillLeft, 150.0f);
  EXPECT_FLOAT_EQ(healing->healthRefillRate, 50.0f / 6.0f);
  // Each of these fails one condition: full health, another party, out of range, or dead. The
  // caster is hurt and in range too, but he does not heal himself.
  for (CreatureObj* untouched : {full, enemy, far, deadFriend, caster}) {
    EXPECT_FLOAT_EQ(untouched->healthRefillLeft, 0.0f);
    EXPECT_FLOAT_EQ(untouched->healthRefillRate, 0.0f);
  }
  EXPECT_FLOAT_EQ(fresh->GetHealth(), 40.0f) << "the heal comes over time";

  // A range of 0 reaches the whole map; the damage-factor script doubles the heal.
  ActionSpell doubled = Spell("GroupHeal", 10.0f, 0.0f);
  doubled.DamFactorScript = "return 2;";
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &doubled, nullptr));
  EXPECT_FLOAT_EQ(far->healthRefillLeft, 20.0f);
  EXPECT_FLOAT_EQ(far->healthRefillRate, 20.0f);
  // An unlimited range still leaves the other party out.
  EXPECT_FLOAT_EQ(enemy->healthRefillLeft, 0.0f);

  // The second spell's doubled 10 adds to the first heal: 50 + 20.
  EXPECT_FLOAT_EQ(fresh->healthRefillLeft, 70.0f);

  // A dead caster reaches nobody.
  caster->dead = 1;
  // The spell still counts as handled, so its caller cannot tell from the result that nobody was
  // healed.
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &spell, nullptr));
  EXPECT_FLOAT_EQ(fresh->healthRefillLeft, 70.0f);
}

// A victim must be an enemy, knocked down and in range. Each gives at most the health it has, and
// the running sum is cut to a whole number after each victim, so fractions are lost step by step
// and not once at the end.
TEST_F(SpellEffectsTest, StealLifeDrainsTheKnockedDownEnemiesIntoTheCaster) {
  CreatureObj* caster = AddCreature(500, 500, 1, 10.0f);
  CreatureObj* weak = AddCreature(540, 500, 2, 30.5f);
  CreatureObj* strong = AddCreature(460, 500, 2, 90.0f);
  CreatureObj* standing = AddCreature(500, 540, 2, 90.0f);
  CreatureObj* friendDown = AddCreature(500, 460, 1, 90.0f);
  for (CreatureObj* c : {weak, strong, friendDown}) KnockDown(c);

  // amount 40.5: trunc(0 + 30.5) = 30, then trunc(30 + 40.5) = 70.
  ActionSpell spell = Spell("StealLife", 40.5f, 200.0f);
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &spell, nullptr));
  // 10 + 70. The order of the victims does not matter here: 40 first and then trunc(40 + 30.5)
  // also makes 70.
  EXPECT_FLOAT_EQ(caster->GetHealth(), 80.0f);
  // The call credits the caster but leaves the victim's health as it was.
  EXPECT_FLOAT_EQ(weak->GetHealth(), 30.5f);
  EXPECT_FLOAT_EQ(standing->GetHealth(), 90.0f);

  // The script's factor applies once to the amount.
  caster->health = 10.0f;
  // Halves 40.5 to 20.25, which is now below the health of both victims, so neither limits the
  // sum. A factor applied twice would leave the caster at 30, not 50.
  spell.DamFactorScript = "return 0.5;";
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &spell, nullptr));
  // amount 20.25: trunc(20.25) = 20, then trunc(40.25) = 40.
  EXPECT_FLOAT_EQ(caster->GetHealth(), 50.0f);

  // Out of range: nothing drained.
  caster->health = 10.0f;
  // The victims stand 40 units away, well beyond a range of 5.
  const ActionSpell shortSpell = Spell("StealLife", 40.0f, 5.0f);
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &shortSpell, nullptr));
  EXPECT_FLOAT_EQ(caster->GetHealth(), 10.0f);
}

TEST_F(SpellEffectsTest, InvisibilityAndInfluencesGoOnTheCaster) {
  CreatureObj* caster = AddCreature(500, 500, 1);
  bool found = false;

  const ActionSpell invisible = Spell("Invisible", 6.0f);
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &invisible, nullptr));
  CreatureInfluenceData data = InfluenceOf(caster, kInfluenceInvisible, &found);
  ASSERT_TRUE(found);
  // The strength is fixed at 1; the spell's first number goes into the duration alone.
  EXPECT_FLOAT_EQ(data.strength, 1.0f);
  EXPECT_FLOAT_EQ(data.duration, 6.0f);

  const ActionSpell visible = Spell("visible", 0.0f);
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &visible, nullptr));
  // The returned data is of no interest here, just whether the influence is still there.
  InfluenceOf(caster, kInfluenceInvisible, &found);
  EXPECT_FALSE(found);

  // duration = value, strength = second value (adjusted), third value truncated.
  ActionSpell slow = Spell("influence", 4.0f, 0.3f, 7.9f, "SLOW");
  // The script's factor touches the strength alone: 0.3 * 2 = 0.6, while the duration stays 4 and
  // the third number is cut from 7.9 to 7.
  slow.DamFactorScript = "return 2;";
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &slow, nullptr));
  data = InfluenceOf(caster, kInfluenceSlow, &found);
  ASSERT_TRUE(found);
  EXPECT_FLOAT_EQ(data.duration, 4.0f);
  EXPECT_FLOAT_EQ(data.strength, 0.6f);
  EXPECT_EQ(data.value, 7);

  // An influence name that names no kind adds nothing and is reported.
  const int before = caster->influences.GetCount();
  const ActionSpell unknown = Spell("influence", 4.0f, 1.0f, 0.0f, "dizzy");
  // An unknown name still counts as handled, so the log line is the sign that the spell did
  // nothing.
  EXPECT_TRUE(ctrl->PerformSpellEffect(caster, &unknown, nullptr));
  EXPECT_EQ(caster->influences.GetCount(), before);
  EXPECT_TRUE(LogHas("Unknown influence 'dizzy'"));
}

// Follows one summon from the spell to the placed object, then the cases that must leave the
// world's element count as it was.
TEST_F(SpellEffectsTest, ASummonStandsBesideTheCasterInItsPartyForItsDuration) {
  CreatureObj* caster = AddCreature(500, 500, 3);
  // At angle 0 the caster faces along +x, which is why the totem is expected at a larger x and the
  // same y.
  caster->angle = 0.0f;
  WorldElem master;
  caster->SetCreator(&master);
  WorldCtrl& world = ctrl->GetWorld();
  const int before = world.elements.GetCount();

  const ActionSpell spell = Spell("SUMMON", 12.0f, 0.0f, 0.0f, "Totem");
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &spell, nullptr));
  ASSERT_EQ(world.elements.GetCount(), before + 1);
  WorldElem* totem = nullptr;
  // The world holds the caster and the one summon, so whatever is not the caster must be the
  // totem.
  for (int i = 0; i < world.elements.GetCount(); ++i)
    if (world.elements.GetAt(i) != caster) totem = world.elements.GetAt(i);
  ASSERT_NE(totem, nullptr);
  // The distance between centres: both hit radii, plus 1, plus 35. The two bodies are thus 36
  // units apart.
  const float r = caster->GetRadiusForHits() + totem->GetRadiusForHits() + 1.0f + 35.0f;
  EXPECT_NEAR(totem->GetPos().x, 500.0f + r, 0.01f);
  EXPECT_NEAR(totem->GetPos().y, 500.0f, 0.01f);
  EXPECT_EQ(totem->GetParty(), 3);
  EXPECT_EQ(totem->creator.Get(), &master) << "the caster's creator owns the summon";
  // The totem is not a Summoned creature, so no on-summoned call adds a second to the 12.
  EXPECT_NEAR(totem->timeOfDeath, world.GetGameTime() + 12.0, 1e-6);
  EXPECT_FLOAT_EQ(totem->fadeValue, 0.0f) << "it fades in";

  // Walls, effects and unknown names give no summon; the spell still counts as handled.
  const ActionSpell effect = Spell("summon", 5.0f, 0.0f, 0.0f, "Torch");
  EXPECT_TRUE(ctrl->PerformSpellEffect(caster, &effect, nullptr));
  const ActionSpell missing = Spell("summon", 5.0f, 0.0f, 0.0f, "Ghost");
  EXPECT_TRUE(ctrl->PerformSpellEffect(caster, &missing, nullptr));
  EXPECT_TRUE(LogHas("World object 'Ghost' to summon not found"));
  EXPECT_EQ(world.elements.GetCount(), before + 1);

  // With no free place beside the caster the new summon is deleted again.
  world.maxSlopeTangent = -1.0f;
  EXPECT_TRUE(ctrl->PerformSpellEffect(caster, &spell, nullptr));
  EXPECT_EQ(world.elements.GetCount(), before + 1);
}

// Reaching the limit does not refuse the new summon. The last entry of the caster's list is given
// 0.7 seconds to live instead, and the others keep their time.
TEST_F(SpellEffectsTest, TheSummonLimitEndsTheLastSummonOfTheList) {
  CreatureObj* caster = AddCreature(500, 500, 1);
  caster->level = 4;
  caster->targets[2] = caster;
  ctrl->gameConstants.maxSummonedMonsters = 2;
  WorldCtrl& world = ctrl->GetWorld();
  Summoned* first = new Summoned();
  Summoned* second = new Summoned();
  for (Summoned* s : {first, second}) {
    s->x = 300, s->y = 300;
    world.AddObj(s, 1, false);
    s->SetLifeSpan(100.0);
    // Enters the creature in the caster's list, so the order of this loop makes second the last
    // entry.
    s->SetSummonedBy(caster);
  }
  ASSERT_EQ(caster->summoned.GetCount(), 2);

  const ActionSpell spell = Spell("summon", 12.0f, 0.0f, 0.0f, "Totem");
  // Two summons against a limit of 2: the list is already full when the new one is asked for.
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &spell, nullptr));
  EXPECT_NEAR(second->timeOfDeath, world.GetGameTime() + 0.7, 1e-6);
  EXPECT_NEAR(first->timeOfDeath, world.GetGameTime() + 100.0, 1e-6);

  // Under the limit nobody is ended.
  ctrl->gameConstants.maxSummonedMonsters = 5;
  // Needed because the first part cut this life span to 0.7 seconds; the final check would
  // otherwise have nothing to compare with.
  second->SetLifeSpan(100.0);
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &spell, nullptr));
  EXPECT_NEAR(second->timeOfDeath, world.GetGameTime() + 100.0, 1e-6);
}

// Traces an item into the script variables and back. The strongest attribute, its numbers, the
// item's level and its name are set out first; the script may change them, and its return value
// decides whether the changes are applied.
TEST_F(SpellEffectsTest, ScriptedBoostImprovesTheItemsStrongestAttribute) {
  ItemBase item;
  item.name = "Sword";
  item.load1 = 2.0f, item.load2 = 3.7f, item.extraValue = 0.5f;
  ItemAbility weak, strong;
  weak.Set(5, 0, 2.0f);
  strong.Set(12, 4, 8.0f);
  item.AddAbility(weak, 0, false);
  item.AddAbility(strong, 0, false);

  EXPECT_EQ(ctrl->RunBoostScript(&item, 1.5f), 0) << "no BoostScript set";
  EXPECT_FALSE(item.boosted);

  // The script sees the item and answers 0: nothing changes.
  ctrl->gameConstants.boostScript = "return 0;";
  // The variables keep their values after the run, so the checks below read what the script was
  // offered.
  EXPECT_EQ(ctrl->RunBoostScript(&item, 1.5f), 0);
  ScriptVariablesGame& v = ctrl->GetScriptVariables();
  EXPECT_EQ(v.iTmp[0], 2);
  EXPECT_EQ(v.iTmp[1], 12);
  EXPECT_EQ(v.iTmp[2], 4);
  // load2 reaches the script as a whole number, 3.7 becoming 3.
  EXPECT_EQ(v.iTmp[3], 3);
  EXPECT_FLOAT_EQ(v.fTmp[0], 8.0f);
  EXPECT_FLOAT_EQ(v.fTmp[1], 1.5f);
  EXPECT_FLOAT_EQ(v.fTmp[2], 0.5f);
  EXPECT_STREQ(v.sTmp[0].CStr(), "Sword");
  EXPECT_FALSE(item.boosted);
  EXPECT_FLOAT_EQ(item.GetAbilityValue(12, 4), 8.0f);

  // A number other than 0: the level and the attribute the script left go to the item.
  ctrl->gameConstants.boostScript = "iTmp[3] = iTmp[3] + 2; fTmp[0] = 4; return 1;";
  EXPECT_EQ(ctrl->RunBoostScript(&item, 1.5f), 1);
  EXPECT_TRUE(item.boosted);
  EXPECT_FLOAT_EQ(item.load2, 5.0f);
  // The item already has an attribute 12, 4 of 8, so the new 4 is added to it, and the count below
  // stays at 2.
  EXPECT_FLOAT_EQ(item.GetAbilityValue(12, 4), 12.0f) << "merged with the equal attribute";
  EXPECT_EQ(item.GetAbilityCount(), 2);

  // An item without attributes is not offered.
  ItemBase bare;
  // The script set above would answer 1, so a 0 shows that it was not run for an empty item or for
  // null.
  EXPECT_EQ(ctrl->RunBoostScript(&bare, 1.0f), 0);
  EXPECT_EQ(ctrl->RunBoostScript(nullptr, 1.0f), 0);
}

// Each line is run and then added to the history, and the history cursor goes back to -1. A
// leading '@' is not part of the script, yet it stays in the history.
TEST_F(SpellEffectsTest, ConsoleLinesRunAtOnceAndAreKeptAsTyped) {
  ctrl->ExecuteConsoleLine("@obj[5] = Flags() + 10;");
  EXPECT_EQ(ctrl->scriptObjects[5], 11) << "the '@' makes the run silent";
  ctrl->ExecuteConsoleLine("obj[6] = Flags() + 10;");
  EXPECT_EQ(ctrl->scriptObjects[6], 10);
  ASSERT_EQ(ctrl->consoleHistory.GetCount(), 2);
  EXPECT_STREQ(ctrl->consoleHistory.GetAt(0)->CStr(), "@obj[5] = Flags() + 10;");
  EXPECT_STREQ(ctrl->consoleHistory.GetAt(1)->CStr(), "obj[6] = Flags() + 10;");
  EXPECT_EQ(ctrl->consoleHistoryCursor, -1);
  EXPECT_FALSE(ctrl->consoleUsed);

  // Moves the cursor off -1 so that the reset by the next line can be seen.
  ctrl->consoleHistoryCursor = 0;
  ctrl->ExecuteConsoleLine("Cheat();");
  EXPECT_TRUE(ctrl->consoleUsed);
  EXPECT_EQ(ctrl->consoleHistoryCursor, -1);
  // Null runs nothing and adds nothing: the history still has the three lines typed before.
  ctrl->ExecuteConsoleLine(nullptr);
  EXPECT_EQ(ctrl->consoleHistory.GetCount(), 3);
}

// The index counts from 0 and the file's keys from 1, so index 0 runs script1 and index 8 runs
// script9.
TEST_F(SpellEffectsTest, DebugScriptsRunByIndexFromTheirFile) {
  fs::create_directories("cfg");
  WriteWholeFile("cfg/debugScripts.cfg",
                 "script1=\"obj[20] = Flags() + 10;\"\nscript3=\"Cheat();\"\nscript9=\"@obj[21] = Flags() + 10;\"\n");
  ctrl->RunDebugScript(0);
  EXPECT_EQ(ctrl->scriptObjects[20], 10);
  ctrl->RunDebugScript(8);
  EXPECT_EQ(ctrl->scriptObjects[21], 11) << "silent without its '@'";
  EXPECT_FALSE(ctrl->consoleUsed);
  // Cleared so that a wrong index falling back to script1 would show up as a 10.
  ctrl->scriptObjects[20] = 0;
  for (int index : {-1, 1, 9}) ctrl->RunDebugScript(index);  // outside the file or the range
  EXPECT_EQ(ctrl->scriptObjects[20], 0);
  EXPECT_FALSE(ctrl->consoleUsed);

  // Index 2 is script3, the one that calls Cheat(), so console use is noted for debug scripts as
  // well.
  ctrl->RunDebugScript(2);
  EXPECT_TRUE(ctrl->consoleUsed);
  fs::remove("cfg/debugScripts.cfg");
}

// A requested auto save waits until the player can act and no frame is to be skipped; a blocked
// pass keeps the request. After that come the restart and level reset events, each with its own
// return code.
TEST_F(SpellEffectsTest, WorldRequestsAndThePendingSave) {
  WorldCtrl& world = ctrl->GetWorld();
  ctrl->gameClock = 42.0;
  ctrl->autoSaveRequest = true;
  ctrl->canAct = false;
  EXPECT_EQ(ctrl->ProcessWorldRequests(), 0);
  EXPECT_EQ(ctrl->autoSaves, 0) << "the player cannot act";
  ctrl->canAct = true;
  ctrl->renderSkipCounter = 1;
  ctrl->ProcessWorldRequests();
  EXPECT_EQ(ctrl->autoSaves, 0) << "a frame is to be skipped";
  ctrl->renderSkipCounter = 0;
  ctrl->ProcessWorldRequests();
  EXPECT_EQ(ctrl->autoSaves, 1);
  EXPECT_FALSE(ctrl->autoSaveRequest);
  EXPECT_DOUBLE_EQ(ctrl->lastAutoSaveTime, 42.0);

  // mode is the event's single data byte and code the value ProcessWorldRequests returns. newGames
  // is the running total and not the count for one row, so the order of the rows matters.
  struct Case {
    uint8_t mode;
    int code, newGames, kind;
  };
  // Mode 0 starts a new game at once, which brings the total to 1. Modes 1 and 2 leave it there
  // and instead record a state change of kind 1 or 2, with one frame to skip.
  const Case cases[] = {{0, 2, 1, -1}, {1, 3, 1, 1}, {2, 5, 1, 2}};
  for (const Case& c : cases) {
    // The rows share one controller, so what the previous row left behind is cleared; -1 stands
    // for "no kind set".
    ctrl->stateChangeKind = -1;
    ctrl->stateChangeRequest = 0;
    ctrl->renderSkipCounter = 0;
    world.AddEvent(WorldEvent(WorldEvent::kRestart, &c.mode, 1));
    EXPECT_EQ(ctrl->ProcessWorldRequests(), c.code) << int(c.mode);
    EXPECT_EQ(ctrl->newGames, c.newGames) << int(c.mode);
    EXPECT_EQ(ctrl->stateChangeKind, c.kind) << int(c.mode);
    EXPECT_EQ(ctrl->stateChangeRequest, c.kind < 0 ? 0 : 1) << int(c.mode);
    EXPECT_EQ(ctrl->GetRenderSkipCounter(), c.kind < 0 ? 0 : 1) << int(c.mode);
  }
  const uint8_t reset = 1;
  world.AddEvent(WorldEvent(WorldEvent::kLevelReset, &reset, 1));
  // The reset is answered with code 4 and without a call to GotoLevel.
  EXPECT_EQ(ctrl->ApplyPendingSave(), 4);
  EXPECT_EQ(ctrl->levelChanges, 0);
}

// The key steps form one story: each row starts from the keys the earlier rows left down. An open
// window or a held Ctrl holds back the pressed script, while the released script runs in either
// case.
TEST_F(SpellEffectsTest, KeyScriptsRunForThePressedAndReleasedBindings) {
  using namespace platform;
  KeyboardWindow keyboardWindow;
  ASSERT_NO_FATAL_FAILURE(keyboardWindow.Open("BraskKeyScriptTest", "keys"));
  HWND window = keyboardWindow.window;
  RVM_InputKeyboard* keys = keyboardWindow.keyboard.get();
  g_Keyboard = keys;

  ctrl->RunKeyScripts();  // no bindings, no scripts: nothing
  ctrl->BindKey("Jump", 1, DIK_SPACE);
  VirtualKey* duck = ctrl->BindKey("Duck", 2, 1);
  // Duck answers to two inputs, the mouse button set above and the C key, and both report the same
  // name.
  duck->secondDevice = 1, duck->secondCode = DIK_C;
  ctrl->gameConstants.onKeyPressed = "Pressed();";
  ctrl->gameConstants.onKeyReleased = "Released();";
  // One row is at most one key event followed by one poll. SDL_SCANCODE_UNKNOWN stands for a poll
  // without an event.
  struct Step {
    SDL_Scancode key;
    bool down;
    bool guiClosed;
    const char* expected;
  };
  const Step steps[] = {
      {SDL_SCANCODE_SPACE, true, true, "Pressed:Jump "},
      {SDL_SCANCODE_UNKNOWN, false, true, ""},  // held: no new press
      {SDL_SCANCODE_SPACE, false, true, "Released:Jump "},
      {SDL_SCANCODE_C, true, true, "Pressed:Duck "},  // the second binding
      {SDL_SCANCODE_C, false, false, "Released:Duck "},
      {SDL_SCANCODE_SPACE, true, false, ""},  // a window covers the game
      {SDL_SCANCODE_SPACE, false, true, "Released:Jump "},
      {SDL_SCANCODE_LCTRL, true, true, ""},
      {SDL_SCANCODE_SPACE, true, true, ""},  // with Ctrl held
      {SDL_SCANCODE_SPACE, false, true, "Released:Jump "},
  };
  for (const Step& step : steps) {
    ctrl->keyLog.clear();
    ctrl->mainGuiClosed = step.guiClosed;
    // The event must be queued before the keyboard is updated, and the update must come before
    // RunKeyScripts, which works from the polled state.
    if (step.key != SDL_SCANCODE_UNKNOWN) PushKey(window, step.key, step.down);
    keys->Update(false);
    ctrl->RunKeyScripts();
    EXPECT_EQ(ctrl->keyLog, step.expected) << int(step.key) << " " << step.down;
  }
  // A mouse binding: the right button.
  auto mouse = std::make_unique<RVM_InputMouse>();
  ASSERT_TRUE(mouse->Create(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
  g_Mouse = mouse.get();
  // The steps ended with Ctrl still down, which would hold back the mouse press as it did the
  // space key.
  PushKey(window, SDL_SCANCODE_LCTRL, false);
  keys->Update(false);
  for (bool down : {true, false}) {
    ctrl->keyLog.clear();
    PushButton(window, SDL_BUTTON_RIGHT, down);
    mouse->Update();
    keys->Update(false);
    ctrl->RunKeyScripts();
    EXPECT_EQ(ctrl->keyLog, down ? "Pressed:Duck " : "Released:Duck ");
  }
  // The global is cleared before the mouse is destroyed, so it never points at a deleted object.
  g_Mouse = nullptr;
  mouse.reset();

  // The game step runs them.
  ctrl->keyLog.clear();
  PushKey(window, SDL_SCANCODE_LCTRL, false);
  PushKey(window, SDL_SCANCODE_SPACE, true);
  keys->Update(false);
  // A step of zero seconds is enough: the scripts run on the change of a key and not on elapsed
  // time.
  ctrl->GameMove(0.0f);
  EXPECT_EQ(ctrl->keyLog, "Pressed:Jump ");
  // Without the scripts nothing runs.
  ctrl->gameConstants.onKeyPressed = "";
  ctrl->gameConstants.onKeyReleased = "";
  ctrl->keyLog.clear();
  // Space is still down from the step above, so this release would be logged if a script were set.
  PushKey(window, SDL_SCANCODE_SPACE, false);
  keys->Update(false);
  ctrl->RunKeyScripts();
  EXPECT_EQ(ctrl->keyLog, "");
}

// Summoned creatures made from the demo game's creature entries.
class CreatureSummonTest : public SpellEffectsTest {
 protected:
  static std::string DataPath(const std::string& relative) { return std::string(BRASK_DATA_DIR) + "/" + relative; }
  // Copies to the same relative path under the working directory, creating the folder first.
  static void CopyDemoFile(const std::string& relative) {
    fs::create_directories(fs::path(relative).parent_path());
    WriteWholeFile(relative, ReadWholeFile(DataPath(relative)));
  }
  static constexpr const char* kDemoFiles[] = {"cfg/3dCreatures.cfg", "cfg/anicycles.cfg", "cfg/actions.cfg",
                                               "cfg/strategy.cfg", "cfg/functions.cfg"};
  // Runs before the controller is made, so the demo's creature files are in place by then.
  void PrepareFiles() override {
    for (const char* file : kDemoFiles) CopyDemoFile(file);
    CopyDemoFolders(BRASK_BUILD_DATA_DIR, {"graphics/models", "models"});
  }
  // The empty animation cycles are written after the loop, so that the loop cannot delete them
  // again.
  void RemoveFiles() override {
    for (const char* file : kDemoFiles) fs::remove(file);
    WriteEmptyAnimationCycles();
  }
};

TEST_F(CreatureSummonTest, ASummonedCreatureTakesTheCastersLevelTargetsAndLimit) {
  WriteWholeFile("objects.cfg", "#rat\ndesc=\"Pet\"\ntype=\"creature\"\nid=\"Rat\"\n");
  WriteWholeFile("walls.cfg", "");
  WorldCtrl& world = ctrl->GetWorld();
  // The lists are cleared first, so that the two small files written above are the only ones
  // loaded.
  world.objectCfgFiles.Clear();
  world.objectCfgFiles.Add("objects.cfg");
  world.wallCfgFiles.Clear();
  world.wallCfgFiles.Add("walls.cfg");
  ctrl->LoadActions();
  ctrl->LoadStrategies();
  ctrl->LoadLevelObjectCfg();
  ctrl->LoadLevelWallCfg();

  CreatureObj* caster = AddCreature(500, 500, 1);
  caster->level = 4;
  caster->targets[3] = caster;
  caster->targets[15] = caster;
  ctrl->gameConstants.maxSummonedMonsters = 2;
  const ActionSpell spell = Spell("summon", 10.0f, 0.0f, 0.0f, "Pet");
  // The first two summons fill the limit of 2, and the third one ends the second. The ended
  // creature stays in the list for its last 0.7 seconds, which is why three are counted below.
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &spell, nullptr)) << n;

  ASSERT_EQ(caster->summoned.GetCount(), 3);
  const double now = world.GetGameTime();
  for (int n = 0; n < 3; ++n) {
    // The cast succeeds because the controller's factory makes Summoned creatures; it also checks
    // that the spell went through that factory.
    auto* pet = dynamic_cast<Summoned*>(caster->summoned.GetAt(n)->Get());
    ASSERT_NE(pet, nullptr) << n;
    EXPECT_EQ(pet->level, 4);
    EXPECT_EQ(pet->summonedCalls, 1);
    EXPECT_EQ(pet->summoner, caster);
    EXPECT_EQ(pet->GetParty(), 1);
    EXPECT_EQ(pet->creator.Get(), caster);
    EXPECT_EQ(pet->targets[3].Get(), caster);
    EXPECT_EQ(pet->targets[15].Get(), caster);
    // Slots the caster left empty stay empty, so his targets are taken over slot by slot.
    EXPECT_EQ(pet->targets[0].Get(), nullptr);
    ASSERT_NE(pet->GetInventory(), nullptr);
    EXPECT_EQ(pet->GetInventory()->GetCount(), 0);
    // The third summon ended the second; the on-summoned call added a second to each.
    EXPECT_NEAR(pet->timeOfDeath, now + (n == 1 ? 0.7 : 11.0), 1e-6) << n;
  }

  // Without InheritAITargets the targets stay the summon's own.
  caster->InheritAITargets = 0;
  // Raised well above the number of summons, so the limit plays no part in this one.
  ctrl->gameConstants.maxSummonedMonsters = 10;
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &spell, nullptr));
  // New summons are added at the end of the list, so the last entry is the one just made.
  auto* pet = dynamic_cast<Summoned*>(caster->summoned.GetAt(caster->summoned.GetCount() - 1)->Get());
  ASSERT_NE(pet, nullptr);
  EXPECT_EQ(pet->targets[3].Get(), nullptr);
}

TEST_F(SpellEffectsTest, HealedAndDrainedCreaturesShowTheirTypesEffects) {
  WorldCtrl& world = ctrl->GetWorld();
  VisualEffect* sparkle = world.effectSystem.AddEffect("sparkle");
  VisualEffectElement& part = *sparkle->m_Particles.GetSlot(sparkle->m_Particles.Add());
  part.Count = 1;
  part.Life = 0.0;
  // A trial spawn: without visual effects the counts below could not change, so the test is
  // skipped. It happens before the first count is taken and does not disturb the differences.
  if (!world.SpawnEffectAndCollect("sparkle", 0.0f, 0.0f, 0.0f, 0.0f, nullptr, 0.0f, true))
    GTEST_SKIP() << "this build spawns no visual effects";
  auto type = std::make_shared<CreatureModelData>();
  VisualEffectIntern entry;
  entry.effect = sparkle;
  // One effect for healing and two for life drain, so the two spells can be told apart by how far
  // the count rises.
  type->effects.slots[CreatureEffectSlots::kHeal].Add(entry);
  entry.child = 1;
  type->effects.slots[CreatureEffectSlots::kStealLife].Add(entry);
  type->effects.slots[CreatureEffectSlots::kStealLife].Add(entry);

  CreatureObj* caster = AddCreature(500, 500, 1, 10.0f);
  CreatureObj* hurt = AddCreature(540, 500, 1, 40.0f);
  CreatureObj* healthy = AddCreature(460, 500, 1, 100.0f);
  CreatureObj* down = AddCreature(500, 540, 2, 40.0f);
  // The caster gets no type, so any effect counted must come from the other three.
  for (CreatureObj* c : {hurt, healthy, down}) c->typeData = type;
  KnockDown(down);

  int before = world.GetEffectCount();
  const ActionSpell heal = Spell("GroupHeal", 10.0f, 100.0f);
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &heal, nullptr));
  EXPECT_EQ(world.GetEffectCount(), before + 1) << "only the creature that was healed";

  // Counted afresh, because the heal has already added an effect.
  before = world.GetEffectCount();
  const ActionSpell drain = Spell("StealLife", 10.0f, 100.0f);
  ASSERT_TRUE(ctrl->PerformSpellEffect(caster, &drain, nullptr));
  // One victim with two entries in its type's slot. The caster's gain is the plain 10, from 10 to
  // 20.
  EXPECT_EQ(world.GetEffectCount(), before + 2);
  EXPECT_FLOAT_EQ(caster->GetHealth(), 20.0f);
}

}  // namespace
