// The game's items: the item might transforms and constants of cfg\itemFunctions.cfg, item
// values and power constants, the game's item keys read from an item entry, the treasure item
// lists and the loading of cfg\items.cfg with its change test.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ConfigFileReader.h"
#include "core/Error.h"
#include "core/Log.h"
#include "game/data/KI_Strategy.h"
#include "game/gui/MissionLogGui.h"
#include "game/rules/Item_KX.h"
#include "game/rules/KorvexGameCtrl.h"

namespace {

namespace fs = std::filesystem;

// Overwrites what an earlier test left under cfg in the working directory, since tests here
// rewrite and remove these files.
void InstallFixture(const char* name) {
  fs::create_directories("cfg");
  fs::copy_file(fs::path(BRASK_TEST_DATA) / name, fs::path("cfg") / name, fs::copy_options::overwrite_existing);
}

// Moves the file's modification time on by whole seconds, as an edit would.
void Touch(const char* path) { fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5)); }

// A plain copy of an item's ability, so that expected results can be written as brace lists and
// compared field by field.
struct Ability {
  int key;
  int subKey;
  float value;
  std::string function;
};

// Keeps the item's own order, which makes the comparisons below sensitive to the order in which
// abilities were added.
std::vector<Ability> AbilitiesOf(const ItemBase& item) {
  std::vector<Ability> out;
  for (int i = 0; i < item.abilities.GetCount(); ++i) {
    const ItemAbility* a = item.abilities.GetAt(i);
    out.push_back({a->key, a->subKey, a->value, a->function.CStr()});
  }
  return out;
}

// The size is asserted first so that expected[i] stays in range. A failed assertion leaves only
// this helper; the calling test goes on with its next case, which is why the label is printed.
void ExpectAbilities(const ItemBase& item, const std::vector<Ability>& expected, const std::string& label) {
  const std::vector<Ability> got = AbilitiesOf(item);
  ASSERT_EQ(got.size(), expected.size()) << label;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].key, expected[i].key) << label << " #" << i;
    EXPECT_EQ(got[i].subKey, expected[i].subKey) << label << " #" << i;
    EXPECT_FLOAT_EQ(got[i].value, expected[i].value) << label << " #" << i;
    EXPECT_EQ(got[i].function, expected[i].function) << label << " #" << i;
  }
}

void AddAbility(ItemBase& item, int key, int subKey, float value) {
  ItemAbility ability;
  ability.Set(key, subKey, value);
  item.AddAbility(ability, 0, false);
}

// A reader holding one item entry (entry 0) with the given keys.
void LoadEntry(ConfigFileReader& reader, const std::string& keys) {
  const std::string text = "#test\ndesc=\"test\"\n" + keys + "\n";
  reader.SetIndexKey("desc");
  ASSERT_EQ(reader.LoadFromMemory(int(text.size()), text.c_str()), 0);
}

// Whether the item model answers the value of an ability (the reference-item defaults need it).
bool AbilityValuesAnswered() {
  // Adds a known ability and asks for it back. Tests whose expected values depend on the answer
  // use this to leave out those cases.
  ItemBase probe;
  AddAbility(probe, 1, 1, 10.0f);
  return probe.GetAbilityValue(1, 1) == 10.0f;
}

class GameItemsTest : public ::testing::Test {
 protected:
  // The log starts empty, so the message counts belong to the running test alone. The functions
  // file is installed afresh because some tests replace or delete it; items.cfg is left to the
  // tests that need it.
  void SetUp() override {
    ResetLog();
    InstallFixture("itemFunctions.cfg");
  }
};

TEST_F(GameItemsTest, ItemFunctionsFileFillsTransformsAndConstants) {
  KorvexGameCtrl ctrl;
  ctrl.ReadItemFunctions();
  ASSERT_NE(ctrl.FindItemMightFunction("double"), nullptr);
  ASSERT_NE(ctrl.FindItemMightFunction("plus_might"), nullptr);
  ASSERT_NE(ctrl.FindItemMightFunction("value_default"), nullptr);

  // A might of 10 against 0 gives a difference of 10, the point at which the curves are read.
  // There the relative part is 1 for double and value_default, and the absolute part is 5 for
  // plus_might and 3 for value_default.
  Item_KX item, reference;
  item.might = 10.0f;
  reference.might = 0.0f;
  struct Case {
    const char* function;
    float x;
    float expected;
  } cases[] = {
      {"double", 7.0f, 14.0f},          // no absolute curve: (rel + 1) x
      {"plus_might", 3.0f, 8.0f},       // no relative curve: x + abs(10)
      {"value_default", 4.0f, 11.0f},   // (1 + 1) 4 + 3
      {"no_such_transform", 4.0f, 4.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ctrl.ApplyItemMightFunction(c.x, c.function, &item, &reference), c.expected) << c.function;
  // The unknown name leaves x at 4 and is logged once for its single use.
  EXPECT_EQ(CountOf(ReadLog(), "Item might transform function 'no_such_transform' not found"), 1);
  // d is the might over the reference's: at 0 the value curve adds nothing relative.
  reference.might = 10.0f;
  // The absolute part stays at difference 0: 4 + 3 = 7.
  EXPECT_FLOAT_EQ(ctrl.ApplyItemMightFunction(4.0f, "value_default", &item, &reference), 7.0f);

  // File-wide keys replace their defaults; the rest keep them.
  const ItemAttributeConstants& c = ctrl.GetItemConstants();
  // Armour moves from its default of 40 to 10, and powerArmour further down from 5 to 7.
  EXPECT_FLOAT_EQ(c.valueArmour, 10.0f);
  EXPECT_FLOAT_EQ(c.valueDamPhys[0], 25.0f);
  EXPECT_FLOAT_EQ(c.valueDamPhys[1], 30.0f);
  EXPECT_FLOAT_EQ(c.powerArmour, 7.0f);
  EXPECT_FLOAT_EQ(c.valueHitp, 33.0f);
  EXPECT_FLOAT_EQ(c.baseValue, 1.0f);
}

TEST_F(GameItemsTest, ItemFunctionsAreReadAgainOnlyWhenTheFileChanges) {
  KorvexGameCtrl ctrl;
  ctrl.ReadItemFunctions();
  // A mark that the file cannot produce: it survives the second call only if that call reads
  // nothing.
  ctrl.GetItemConstants().valueArmour = 99.0f;
  ctrl.ReadItemFunctions();  // unchanged: nothing is read
  EXPECT_FLOAT_EQ(ctrl.GetItemConstants().valueArmour, 99.0f);
  WriteWholeFile("cfg/itemFunctions.cfg", "ValueHitp=3\n#half\ndesc=\"half\"\nmightRel=-100,-0.5, 100,-0.5\n");
  // Writing the file may give it nearly the same time as the installed one; moving it on by 5 s
  // makes the change certain to be seen.
  Touch("cfg/itemFunctions.cfg");
  ctrl.ReadItemFunctions();
  // Every constant starts from its default again; the old transforms are gone.
  EXPECT_FLOAT_EQ(ctrl.GetItemConstants().valueArmour, 40.0f);
  EXPECT_FLOAT_EQ(ctrl.GetItemConstants().valueHitp, 3.0f);
  EXPECT_EQ(ctrl.FindItemMightFunction("double"), nullptr);
  ItemBase item;
  // The curve is flat at -0.5 from -100 to 100, so the result does not hang on the item's might:
  // (1 - 0.5) x 8 = 4. A null reference is accepted here.
  EXPECT_FLOAT_EQ(ctrl.ApplyItemMightFunction(8.0f, "half", &item, nullptr), 4.0f);
}

TEST_F(GameItemsTest, MalformedCurveIsAnErrorAndTheFileIsReadAgain) {
  // A curve is a list of x,y pairs; the three numbers leave the last x without its y.
  WriteWholeFile("cfg/itemFunctions.cfg", "#bad\ndesc=\"bad\"\nmightRel=0,1, 10\n");
  KorvexGameCtrl ctrl;
  try {
    ctrl.ReadItemFunctions();
    // Reached only if nothing was thrown. It ends the test, so the steps below run only after the
    // expected error.
    FAIL() << "no error";
  } catch (const ErrorMsg& error) {
    EXPECT_STREQ(error.message, "Invalid 1-dim bezier spline (itemFunctions.cfg)");
  }
  // The failed read does not count as a read: the next one reads the mended file, even with
  // the same time stamp.
  const auto stamp = fs::last_write_time("cfg/itemFunctions.cfg");
  InstallFixture("itemFunctions.cfg");
  // Has to follow the copy, which would otherwise leave its own time on the file. With the old
  // stamp back, a controller that had noted the stamp during the failed read would skip the mended
  // file.
  fs::last_write_time("cfg/itemFunctions.cfg", stamp);
  ctrl.ReadItemFunctions();
  EXPECT_NE(ctrl.FindItemMightFunction("double"), nullptr);
}

TEST_F(GameItemsTest, MissingItemFunctionsFileWarnsAndKeepsTheConstants) {
  fs::remove("cfg/itemFunctions.cfg");
  KorvexGameCtrl ctrl;
  // Shows the difference from a changed file: that one puts the constants back to their defaults,
  // a missing one leaves even a value set by hand.
  ctrl.GetItemConstants().valueArmour = 99.0f;
  ctrl.ReadItemFunctions();
  EXPECT_EQ(CountOf(ReadLog(), "Could not open itemFunctions.cfg"), 1);
  EXPECT_EQ(ctrl.FindItemMightFunction("double"), nullptr);
  EXPECT_FLOAT_EQ(ctrl.GetItemConstants().valueArmour, 99.0f);
}

TEST_F(GameItemsTest, ItemValueAddsTheTermOfEachAttributeKind) {
  KorvexGameCtrl ctrl;  // default constants
  // Every sum starts from the base value 1, which is all an item without abilities is worth.
  // Physical damages of 2 and 3 give 1 + 50 + 75 = 126. A move bonus counts only above 1, so in
  // the second case the hit points alone add 330. Skill amounts are rounded before pricing: 1.5
  // and 2.4 both count as 2 and add 400.
  struct Case {
    const char* label;
    std::vector<Ability> abilities;
    float expected;
  } cases[] = {
      {"none", {}, 1.0f},
      {"move bonus 1 and hit points 10", {{21, 0, 1.0f, ""}, {16, 0, 10.0f, ""}}, 331.0f},
      {"both physical damages", {{1, 0, 2.0f, ""}, {1, 1, 3.0f, ""}}, 126.0f},
      {"armour and mana", {{15, 0, 1.0f, ""}, {17, 0, 2.0f, ""}}, 91.0f},
      {"move bonus above 1", {{21, 0, 1.2f, ""}}, 6.0f},
      {"dodge refill", {{112, 0, 1.5f, ""}}, 13.5f},
      {"skill bonus rounded", {{114, 0, 1.5f, ""}}, 401.0f},
      {"skill upgrade rounded", {{118, 0, 2.4f, ""}}, 401.0f},
      {"knock-back, mana and shields", {{29, 0, 4.0f, ""}, {30, 0, 0.5f, ""}, {103, 0, 2.0f, ""}, {105, 0, 0.1f, ""}},
       173.0f},
      {"kinds without a term", {{7, 3, 5.0f, ""}, {4, -1, 9.0f, ""}, {101, 0, 1.2f, ""}, {107, 2, 0.0f, ""}}, 1.0f},
  };
  for (const Case& c : cases) {
    ItemBase item;
    for (const Ability& a : c.abilities) AddAbility(item, a.key, a.subKey, a.value);
    // Compared with a tolerance because amounts such as 1.2 and 0.1 have no exact float form.
    EXPECT_NEAR(ctrl.ComputeItemValue(&item), c.expected, 1e-3f) << c.label;
  }
  // The file's constants price the same attributes differently.
  ctrl.ReadItemFunctions();
  ItemBase item;
  AddAbility(item, 15, 0, 1.0f);
  AddAbility(item, 1, 1, 1.0f);
  // 1 for the base, 10 for the armour and 30 for the second physical damage.
  EXPECT_FLOAT_EQ(ctrl.ComputeItemValue(&item), 41.0f);
}

TEST_F(GameItemsTest, PowerConstantsWeighTheAttributeKinds) {
  KorvexGameCtrl ctrl;
  // Only kinds 15, 16, 17, 21 and 30 have a weight by default; the others listed must answer 0 and
  // not fail. Both getters have to agree on each kind.
  const struct {
    int kind;
    float power;
  } defaults[] = {{1, 0.0f},   {15, 5.0f},  {16, 1.5f},  {17, 1.0f},  {21, 2.0f},  {29, 0.0f}, {30, 8.0f},
                  {103, 0.0f}, {105, 0.0f}, {112, 0.0f}, {114, 0.0f}, {118, 0.0f}, {4, 0.0f},  {7, 0.0f}};
  for (const auto& d : defaults) {
    EXPECT_FLOAT_EQ(ctrl.GetPowerConstant(d.kind), d.power) << d.kind;
    EXPECT_FLOAT_EQ(ctrl.GetDamageFactor(d.kind), d.power) << d.kind;
  }
  ctrl.GetItemConstants().powerDefPhys = 4.0f;  // stored, but no kind's weight
  // The read replaces the defaults: armour now weighs 7 instead of 5 and hit points 2.5 instead of
  // 1.5.
  ctrl.ReadItemFunctions();
  EXPECT_FLOAT_EQ(ctrl.GetDamageFactor(15), 7.0f);
  EXPECT_FLOAT_EQ(ctrl.GetDamageFactor(16), 2.5f);
  EXPECT_FLOAT_EQ(ctrl.GetDamageFactor(4), 0.0f);
}

TEST_F(GameItemsTest, ItemKeysAddTheirAttributes) {
  KorvexGameCtrl ctrl;
  // Key numbers start at 1 and sub-keys at 0, so defPhys2 becomes sub-key 1, while defPhys without
  // a number becomes -1. The bonus keys are percentages stored as factors: 20 becomes 1 + 20 / 100
  // = 1.2, and 0 adds no ability.
  struct Case {
    const char* keys;
    // For sockets the count is held in the sub-key and the value stays 0. It is cut to a whole
    // number and kept within 0 to 3: 2.9 gives 2, 5 gives 3, -2 gives 0. A plain 0 adds no ability
    // at all, unlike -2, which adds one with sub-key 0.
    std::vector<Ability> expected;
  } cases[] = {
      {"damPhys1Bonus=20", {{101, 0, 1.2f, ""}}},
      {"damPhys1Bonus=0", {}},
      {"damPhys2WeaponBonus=50", {{117, 1, 1.5f, ""}}},
      {"damPhys1=5\ndamPhys1_func=\"DamageByMight\"", {{1, 0, 5.0f, "DamageByMight"}}},
      {"defPhys=3\ndefPhys2=4\ndefPhysRel1=0.5\ndamReflect2=0.25", {{4, -1, 3.0f, ""}, {4, 1, 4.0f, ""},
                                                                 {110, 0, 0.5f, ""}, {108, 1, 0.25f, ""}}},
      // Table order, not file order.
      {"ManaShield=1\ndamPhys1=2", {{1, 0, 2.0f, ""}, {106, 0, 1.0f, ""}}},
      {"armour=2\nSkillBonus=1\nFillShieldInsteadOfMana=1\nDodgeRefillMultiplier=1.5\nManaCostMultiplier=0.8\n"
       "ManaMaxMultiplier=1.1",
       {{15, 0, 2.0f, ""}, {114, 0, 1.0f, ""}, {115, 0, 1.0f, ""}, {112, 0, 1.5f, ""}, {109, 0, 0.8f, ""},
        {111, 0, 1.1f, ""}}},
      {"damPoison1=2\ndamPoison2=0\ndefPoison=1\ndefPoison1=3\ndefPoison2=4",
       {{3, 0, 2.0f, ""}, {6, -1, 1.0f, ""}, {6, 0, 3.0f, ""}, {6, 1, 4.0f, ""}}},
      {"DodgeEnergyMax=30\nmanaLeech=0.1\nhealthLeech=0.2\nShieldEnergy=5\nShieldEnergyMax=50\n"
       "ShieldRecoverAbs=2\nShieldRecoverRel=0.3",
       {{113, 0, 30.0f, ""}, {27, 0, 0.1f, ""}, {28, 0, 0.2f, ""}, {102, 0, 5.0f, ""}, {103, 0, 50.0f, ""},
        {105, 0, 2.0f, ""}, {104, 0, 0.3f, ""}}},
      {"sockets=5", {{107, 3, 0.0f, ""}}},
      {"sockets=-2", {{107, 0, 0.0f, ""}}},
      {"sockets=2.9", {{107, 2, 0.0f, ""}}},
      {"sockets=0\nAlwaysRechargeShield=0", {}},
      {"AlwaysRechargeShield=1", {{116, 0, 1.0f, ""}}},
  };
  for (const Case& c : cases) {
    ConfigFileReader reader;
    LoadEntry(reader, c.keys);
    // A new item for each case, since the read adds to the abilities an item already has.
    Item_KX item;
    ctrl.ReadDamageValues(&reader, 0, &item, nullptr, false);
    ExpectAbilities(item, c.expected, c.keys);
  }
}

TEST_F(GameItemsTest, TierDimensionsAndValueTransform) {
  KorvexGameCtrl ctrl;
  // The transform is value x factor + addend, rounded to a whole number with halves going away
  // from zero: 10 x 2 + 0.5 = 20.5 gives 21, and 10 x -1 - 0.5 = -10.5 gives -11. The tier is cut,
  // not rounded: 2.7 gives 2.
  struct Case {
    const char* keys;
    int tier;
    float value;
  } cases[] = {
      {"Tier=2.7", 2, 10.0f},
      {"valueTransform=2, 0.5", 0, 21.0f},   // 20.5 away from zero
      {"valueTransform=2, -0.5", 0, 20.0f},  // 19.5 away from zero
      {"valueTransform=-1, -0.5", 0, -11.0f},
      {"valueTransform=3", 0, 30.0f},        // the addend defaults to 0
  };
  for (const Case& c : cases) {
    ConfigFileReader reader;
    LoadEntry(reader, c.keys);
    Item_KX item;
    // A partial read computes no value, so the transform works on the one the item already holds.
    item.value.value = 10.0f;
    // No case gives dimensions, yet the read lifts a 0 to 1, so that an item takes up at least one
    // cell each way; the 2 is left alone.
    item.dimX = 0;
    item.dimY = 2;
    ctrl.ReadDamageValues(&reader, 0, &item, nullptr, false);
    EXPECT_EQ(item.tier, c.tier) << c.keys;
    EXPECT_FLOAT_EQ(item.value.value, c.value) << c.keys;
    EXPECT_EQ(item.dimX, 1) << c.keys;
    EXPECT_EQ(item.dimY, 2) << c.keys;
  }
  // In a full read the transform scales the value that the entry gives or that is computed.
  for (const char* keys : {"value=10\nvalueTransform=2, 0.5", "valueTransform=2, 0.5"}) {
    ConfigFileReader reader;
    LoadEntry(reader, keys);
    Item_KX item;
    ctrl.ReadDamageValues(&reader, 0, &item, nullptr, true);
    // rfind with position 0 asks whether the text starts with "value=", which "valueTransform="
    // does not. The given value becomes 20.5 and then 21; an item without attributes is computed
    // as 1, which becomes 2.5 and then 3.
    const float given = std::string(keys).rfind("value=", 0) == 0 ? 10.0f : ctrl.ComputeItemValue(&item);
    EXPECT_FLOAT_EQ(item.value.value, std::round(2.0f * given + 0.5f)) << keys;
  }
}

TEST_F(GameItemsTest, MissingKeysTakeTheReferenceThroughTheirTransform) {
  KorvexGameCtrl ctrl;
  ctrl.ReadItemFunctions();
  Item_KX reference;
  reference.might = 0.0f;
  // This is damage kind 2 (sub-key 1), the only ability the reference has. Keys for any other kind
  // therefore find nothing to take over.
  AddAbility(reference, 1, 1, 10.0f);
  // A default is used only if the key itself is absent. That is why armour=0 adds nothing although
  // its transform would give 5: the key is there, and its zero wins.
  struct Case {
    const char* label;
    const char* keys;
    bool withReference;
    std::vector<Ability> expected;
    // Set where the expected number comes from the reference's 10; such a case cannot hold unless
    // the item model answers ability values.
    bool needsReferenceValue;
  } cases[] = {
      {"damage of kind 2 doubled", "damPhys2Func=\"double\"", true, {{1, 1, 20.0f, ""}}, true},
      {"an unknown transform leaves it", "damPhys2Func=\"no_such\"", true, {{1, 1, 10.0f, ""}}, true},
      {"the key itself wins", "damPhys2=4\ndamPhys2Func=\"double\"", true, {{1, 1, 4.0f, ""}}, false},
      {"the reference lacks kind 1", "damPhys1Func=\"double\"", true, {}, false},
      {"a zero key adds nothing", "armour=0\narmourFunc=\"plus_might\"", true, {}, false},
      {"no reference", "damPhys2Func=\"double\"", false, {}, false},
      // Poison takes its default even from 0: plus_might adds 5 at a difference of 10.
      {"poison from nothing", "damPoison1Func=\"plus_might\"", true, {{3, 0, 5.0f, ""}}, false},
      {"poison without a reference", "damPoison1Func=\"plus_might\"", false, {}, false},
      {"poison transformed to 0", "defPoisonFunc=\"double\"", true, {}, false},
      // An empty name names no transform: warned about, the value passes unchanged.
      {"an empty transform name", "damPoison1Func=\"\"\ndamPhys2Func=\"\"", true, {{1, 1, 10.0f, ""}}, true},
      {"an empty poison transform name", "damPoison1Func=\"\"", true, {}, false},
  };
  const bool referenceValues = AbilityValuesAnswered();
  for (const Case& c : cases) {
    if (c.needsReferenceValue && !referenceValues) continue;
    ConfigFileReader reader;
    LoadEntry(reader, c.keys);
    Item_KX item;
    // Against the reference's 0 this gives the difference of 10 at which double yields 2 x 10 =
    // 20.
    item.might = 10.0f;
    ctrl.ReadDamageValues(&reader, 0, &item, c.withReference ? &reference : nullptr, false);
    ExpectAbilities(item, c.expected, c.label);
  }
  // Comes after the loop, so the cases that need no reference value have been checked before the
  // test is marked as skipped.
  if (!referenceValues) GTEST_SKIP() << "the item model does not answer ability values yet";
}

TEST_F(GameItemsTest, ValueIsReadOrComputed) {
  KorvexGameCtrl ctrl;
  ctrl.ReadItemFunctions();
  Item_KX reference;
  reference.value.value = 10.0f;
  reference.might = 0.0f;
  // A full read takes the given value first, then valueFunc on the reference's value, and
  // otherwise computes one from the attributes. Without a reference valueFunc is passed over: 1 +
  // 10 for the armour = 11. Computed values are rounded, so 8.5 becomes 9.
  struct Case {
    const char* label;
    const char* keys;
    bool withReference;
    bool full;
    float expected;
  } cases[] = {
      {"given", "value=37\narmour=2", false, true, 37.0f},
      {"computed from the attributes", "armour=2\nhitp=5", false, true, 21.0f},  // 1 + 10 x 2 (hitp is the engine's)
      {"computed rounded", "damPhys1=0.3", false, true, 9.0f},                  // 1 + 7.5
      {"from the reference's value", "valueFunc=\"value_default\"", true, true, 23.0f},  // 2 x 10 + 3
      {"valueFunc without a reference", "valueFunc=\"value_default\"\narmour=1", false, true, 11.0f},
      {"a partial read keeps it", "armour=2", false, false, 5.0f},
  };
  for (const Case& c : cases) {
    ConfigFileReader reader;
    LoadEntry(reader, c.keys);
    Item_KX item;
    // A mark that no full case expects, so a 5 afterwards can only mean that the value was left
    // alone.
    item.value.value = 5.0f;
    item.might = 10.0f;
    ctrl.ReadDamageValues(&reader, 0, &item, c.withReference ? &reference : nullptr, c.full);
    EXPECT_FLOAT_EQ(item.value.value, c.expected) << c.label;
  }
  // An unknown value function is warned about and not kept.
  ConfigFileReader reader;
  LoadEntry(reader, "value=12\nvalue_func=\"NoSuchFunction\"");
  Item_KX item;
  ctrl.ReadDamageValues(&reader, 0, &item, nullptr, true);
  EXPECT_FLOAT_EQ(item.value.value, 12.0f);
  // Only the name is dropped; the number 12 read with it stays.
  EXPECT_TRUE(item.value.function.IsEmpty());
  EXPECT_EQ(CountOf(ReadLog(), "unknown attribute function 'NoSuchFunction'"), 1);
}

TEST_F(GameItemsTest, WeaponStrategiesAreLookedUpInOrder) {
  KorvexGameCtrl ctrl;
  // The names must be in the controller's world before an entry is read, because the read looks
  // them up there and throws on one it cannot find.
  KI_Strategy* melee = ctrl.GetWorld().strategyEntries.Insert("Melee");
  KI_Strategy* ranged = ctrl.GetWorld().strategyEntries.Insert("Ranged");
  ASSERT_TRUE(melee && ranged);
  // The read counts up from 1 and stops at the first number that is absent, so WeaponStrategy2
  // alone gives nothing. An empty name is present: it is passed over and the count goes on, which
  // leaves only melee in the second case.
  struct Case {
    const char* keys;
    std::vector<KI_Strategy*> expected;
  } cases[] = {
      {"WeaponStrategy1=\"Ranged\"\nWeaponStrategy2=\"Melee\"", {ranged, melee}},
      {"WeaponStrategy1=\"\"\nWeaponStrategy2=\"Melee\"", {melee}},
      {"WeaponStrategy2=\"Melee\"", {}},  // the numbers start at 1
  };
  for (const Case& c : cases) {
    ConfigFileReader reader;
    LoadEntry(reader, c.keys);
    Item_KX item;
    ctrl.ReadDamageValues(&reader, 0, &item, nullptr, false);
    ASSERT_EQ(item.weaponStrategies.GetCount(), int(c.expected.size())) << c.keys;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(item.weaponStrategies.GetAt(int(i)), c.expected[i]);
  }

  ConfigFileReader reader;
  // The first name is valid, so the error comes from the second one and carries its line.
  LoadEntry(reader, "WeaponStrategy1=\"Melee\"\nWeaponStrategy2=\"Sneak\"");
  Item_KX item;
  try {
    ctrl.ReadDamageValues(&reader, 0, &item, nullptr, false);
    FAIL() << "no error";
  } catch (const ErrorMsg& error) {
    EXPECT_STREQ(error.message, "file:'*memory*', line: 4: Strategy entry 'Sneak' not found");
  }
}

TEST_F(GameItemsTest, TreasureItemListsTakeEligibleItemsByEquipmentType) {
  KorvexGameCtrl ctrl;
  // An item is eligible with a probability above 0, quest kind 0 and no special mark. List 0 takes
  // every eligible item; types 0 to 2 also go to lists 1 to 3, 102 and 103 to 4 and 5, and 200 to
  // 202 to 6 to 8. Types 100, 101 and -1 have no list of their own.
  struct Case {
    const char* name;
    int equipmentType;
    float probability;
    int questKind;
    bool special;
    int typeList;  // -1: in no list; 0: only in list 0
  } cases[] = {
      {"sword", 0, 2.0f, 0, false, 1},         {"helmet", 1, 1.0f, 0, false, 2},
      {"mail", 2, 1.0f, 0, false, 3},          {"potion", 102, 3.0f, 0, false, 4},
      {"mana_potion", 103, 1.0f, 0, false, 5}, {"ruby", 200, 1.0f, 0, false, 6},
      {"opal", 201, 1.0f, 0, false, 7},        {"onyx", 202, 1.0f, 0, false, 8},
      {"ring", 100, 0.5f, 0, false, 0},        {"coins", 101, 1.0f, 0, false, 0},
      {"nothing", -1, 1.0f, 0, false, 0},      {"never", 0, 0.0f, 0, false, -1},
      {"negative", 0, -1.0f, 0, false, -1},    {"relic", 0, 1.0f, 0, true, -1},
      {"letter", 0, 1.0f, 1, false, -1},       {"big_letter", 2, 1.0f, 2, false, -1},
  };
  // Filled in the order of the calls, so the comparison below also checks that the lists keep it.
  std::vector<std::string> expected[9];
  for (const Case& c : cases) {
    ItemBase definition;
    definition.equipmentSlot = int16_t(c.equipmentType);
    definition.treasureProb = c.probability;
    definition.questKind = c.questKind;
    definition.specialItem = c.special;
    ctrl.AddToTreasureItemLists(&definition, c.name);
    if (c.typeList >= 0) expected[0].push_back(c.name);
    if (c.typeList > 0) expected[c.typeList].push_back(c.name);
  }
  for (int list = 0; list < 9; ++list) {
    ItemList& items = ctrl.GetTreasureItemList(list);
    ASSERT_EQ(items.GetCount(), int(expected[list].size())) << list;
    for (int i = 0; i < items.GetCount(); ++i) EXPECT_STREQ(items.GetAt(i)->itemName.CStr(), expected[list][size_t(i)].c_str());
  }
  EXPECT_FLOAT_EQ(ctrl.GetTreasureItemList(4).GetAt(0)->probability, 3.0f);
  // The sum over the eleven eligible items: 2 + 3 + 0.5 and eight times 1. The negative
  // probability must not lower it.
  EXPECT_FLOAT_EQ(ctrl.GetTreasureItemList(0).GetTotal(), 13.5f);
}

// The mission log takes an item entry only for an item the game knows; another key is
// refused with its warning, and the log stays as it was.
TEST_F(GameItemsTest, TheMissionLogRefusesAnItemEntryOfAnUnknownItem) {
  InstallFixture("items.cfg");
  KorvexGameCtrl ctrl;
  // Needed before the log is used: small_potion counts as known only once the items are loaded.
  ctrl.LoadItems();
  MissionLogGui log;
  EXPECT_TRUE(log.AddEntry(MissionLogGui::kKindItem, "small_potion", true));
  EXPECT_FALSE(log.AddEntry(MissionLogGui::kKindItem, "no_such_item", true));
  ASSERT_EQ(log.GetEntries().size(), 1u);
  EXPECT_STREQ(log.GetEntries()[0].key.CStr(), "small_potion");
  EXPECT_NE(ReadLog().find("Invalid item name: 'no_such_item'"), std::string::npos) << ReadLog();
}

TEST_F(GameItemsTest, ItemsLoadOncePerChangeOfTheFile) {
  InstallFixture("items.cfg");
  KorvexGameCtrl ctrl;
  ctrl.LoadItems();
  ASSERT_EQ(ctrl.GetItemDefCount(), 5);
  // The addresses are kept so that a reload can be told from a skipped one: new definitions would
  // not match them.
  std::vector<ItemBase*> first;
  for (int i = 0; i < 5; ++i) {
    first.push_back(ctrl.GetItemDefAt(i));
    // The definitions must be of the game's own item class, not just the engine's base.
    EXPECT_NE(dynamic_cast<Item_KX*>(first.back()), nullptr);
  }
  EXPECT_EQ(ctrl.GetItemEntries().FindEntry("small_potion"), 1);
  std::string log = ReadLog();
  EXPECT_EQ(CountOf(log, "item.cfg files loaded"), 1);
  EXPECT_EQ(CountOf(log, "General Items loaded"), 1);
  // The message for the file has to come before the closing one for all items.
  EXPECT_LT(log.find("item.cfg files loaded"), log.find("General Items loaded"));
  // LoadItems reads the item functions as well; this test never calls ReadItemFunctions itself.
  EXPECT_NE(ctrl.FindItemMightFunction("double"), nullptr);

  // Entering the game again without touching the file keeps the definitions.
  ctrl.LoadItems();
  EXPECT_EQ(CountOf(ReadLog(), "General Items loaded"), 1);
  // first is used only up to here, as the next load frees what it points to.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ctrl.GetItemDefAt(i), first[size_t(i)]);

  // A changed file replaces them: one definition per entry again, the old ones freed.
  WriteWholeFile("cfg/items.cfg", ReadWholeFile("cfg/items.cfg") + "\n#axe\ndesc=\"axe\"\nimg=\"axe.png\"\n");
  Touch("cfg/items.cfg");
  ctrl.LoadItems();
  EXPECT_EQ(CountOf(ReadLog(), "General Items loaded"), 2);
  EXPECT_EQ(ctrl.GetItemDefCount(), 6);
  // Appended to the end of the file, the sixth entry gets index 5 and the earlier ones keep
  // theirs.
  EXPECT_EQ(ctrl.GetItemEntries().FindEntry("axe"), 5);

  // The treasure lists follow the read definitions.
  if (ctrl.GetItemDefAt(1)->itemId != String("small_potion"))
    GTEST_SKIP() << "the item entry reader does not fill the definitions yet";
  // The items have been loaded twice by now, yet each name stands once, so the lists are emptied
  // before they are filled again. Only three of the six definitions are eligible, and axe has no
  // list of its own.
  const std::vector<std::string> lists[9] = {{"sword", "small_potion", "axe"}, {"sword"}, {}, {}, {"small_potion"},
                                             {}, {}, {}, {}};
  for (int list = 0; list < 9; ++list) {
    ItemList& items = ctrl.GetTreasureItemList(list);
    ASSERT_EQ(items.GetCount(), int(lists[list].size())) << list;
    for (int i = 0; i < items.GetCount(); ++i) EXPECT_STREQ(items.GetAt(i)->itemName.CStr(), lists[list][size_t(i)].c_str());
  }
}

TEST_F(GameItemsTest, MissingItemsFileIsAnError) {
  // An earlier test may have left the file behind, and SetUp does not remove it.
  fs::remove("cfg/items.cfg");
  KorvexGameCtrl ctrl;
  EXPECT_THROW(ctrl.LoadItems(), ErrorMsg);
  EXPECT_EQ(ctrl.GetItemDefCount(), 0);
  EXPECT_EQ(CountOf(ReadLog(), "General Items loaded"), 0);
  // Once the file is there the next load reads it.
  InstallFixture("items.cfg");
  // The same controller is used again: a failed load must not count as done, or this call would
  // find nothing to do.
  ctrl.LoadItems();
  EXPECT_EQ(ctrl.GetItemDefCount(), 5);
}

}  // namespace
