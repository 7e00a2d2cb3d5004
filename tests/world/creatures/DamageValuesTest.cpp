// The game's damage and protection records: scaling, reset, copies between the two forms, the
// stored records at the file versions before and after the function names, and the resolve
// of the attribute functions for an attacker.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "core/ConfigFileReader.h"
#include "core/File.h"
#include "core/Log.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/DamageValues_KX.h"

namespace {

// Every field set to a value of its own.
DamageValues_KX Filled() {
  // With distinct numbers a mixed-up field shows in a comparison, and all of them are exact in
  // binary, so the tests can compare without a tolerance. The flag and the hit cycle are the
  // opposite of what Reset sets.
  DamageValues_KX v;
  v.knockback = 1.0f;
  v.knockdown = 2.0f;
  v.stun = 3.0f;
  v.stunTime = 4.0f;
  v.enterHitCycle = false;
  v.dealFactorApplied = 1;
  v.slow = 5.0f;
  v.freeze = 6.0f;
  v.damPoison = 7.0f;
  v.damPoisonTime = 8.0f;
  v.weaken = 9.0f;
  v.blastKnockDown = 10.0f;
  v.healthLeech = 0.25f;
  v.manaLeech = 0.5f;
  v.inflameDamage = 11.0f;
  v.inflameTime = 12.0f;
  // The lengths of the two names, 15 and 11, enter the expected file size in the round trip test.
  v.damPhys[0] = {13.0f, "StrengthByLevel"};
  v.damPhys[1] = {14.0f, "FireByLevel"};
  return v;
}

// Takes the full and the plain form in any combination. Number hides the difference between an
// entry with a function name and a bare float. The names and dealFactorApplied are not compared,
// since not each copy or record carries them; tests check those separately.
template <class A, class B>
void ExpectSameNumbers(const A& a, const B& b) {
  EXPECT_EQ(a.knockback, b.knockback);
  EXPECT_EQ(a.knockdown, b.knockdown);
  EXPECT_EQ(a.stun, b.stun);
  EXPECT_EQ(a.stunTime, b.stunTime);
  EXPECT_EQ(a.enterHitCycle, b.enterHitCycle);
  EXPECT_EQ(a.slow, b.slow);
  EXPECT_EQ(a.freeze, b.freeze);
  EXPECT_EQ(a.damPoison, b.damPoison);
  EXPECT_EQ(a.damPoisonTime, b.damPoisonTime);
  EXPECT_EQ(a.weaken, b.weaken);
  EXPECT_EQ(a.blastKnockDown, b.blastKnockDown);
  EXPECT_EQ(a.healthLeech, b.healthLeech);
  EXPECT_EQ(a.manaLeech, b.manaLeech);
  EXPECT_EQ(a.inflameDamage, b.inflameDamage);
  EXPECT_EQ(a.inflameTime, b.inflameTime);
  EXPECT_EQ(a.Number(a.damPhys[0]), b.Number(b.damPhys[0]));
  EXPECT_EQ(a.Number(a.damPhys[1]), b.Number(b.damPhys[1]));
}

// A memory file holding the version and whatever fill writes, read from the start.
template <class Fill>
void MakeFile(File& file, uint16_t version, Fill fill) {
  // A failed ASSERT leaves only this function and not the calling test, so the caller would go on
  // with an unfinished file.
  ASSERT_TRUE(file.CreateInMemory(256));
  ASSERT_TRUE(file.WriteVersion(version));
  fill(file);
  ASSERT_TRUE(file.Seek(0));
  // Reading the version gives the file the number that loading depends on and leaves the position
  // behind its two bytes, where the first record starts.
  ASSERT_TRUE(file.ReadVersion());
}

// The shared 25-byte record: knockback 1 .. freeze 6 and enterHitCycle 0.
void WriteSharedRecord(File& file) {
  // The order is the stored one: knockback, knockdown, stun, stunTime, slow, freeze. The flag
  // comes last as one byte, so 6 * 4 + 1 = 25.
  for (float x : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) file.Write(x);
  file.Write(uint8_t(0));
}

// Eight floats, 32 bytes, in stored order: poison and its time, weaken, blast knock-down, health
// and mana leech, inflame damage and its time. They match Filled, so a hand-written record can be
// compared with it.
void WriteEffects(File& file) {
  for (float x : {7.0f, 8.0f, 9.0f, 10.0f, 0.25f, 0.5f, 11.0f, 12.0f}) file.Write(x);
}

// The game controller with game functions of its own: "TimesLevel" multiplies by the
// creature's level (linear through (0, 0) and (10, 10)).
class FunctionsCtrl : public KorvexGameCtrl {
 public:
  FunctionsCtrl() {
    ConfigFileReader reader;
    reader.SetIndexKey("desc");
    const char text[] = "#a\ndesc=\"TimesLevel\"\nfunc=0,0, 10,10\ninterpolation=1\nattribute=\"level\"\n";
    // The length leaves out the terminating null of the literal. EXPECT is used because ASSERT
    // returns from the function, which a constructor does not allow.
    EXPECT_EQ(reader.LoadFromMemory(int(sizeof text - 1), text), 0);
    ReadGameFunctions(reader, gameFunctions, *this);
  }
};

class DamageValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLog(); }
};

// IsZero looks at the physical entries alone and compares exactly: negative zero counts as zero,
// 0.001 does not. Poison of 4 therefore does not stop a blow from being zero. Scale does change
// the poison strength but leaves its duration.
TEST_F(DamageValuesTest, ScaleAndZeroLookOnlyAtPhysicalDamageAndPoison) {
  DamageValues_KX poisonOnly;
  poisonOnly.damPoison = 4.0f;
  poisonOnly.damPoisonTime = 3.0f;
  EXPECT_TRUE(poisonOnly.IsZero());
  poisonOnly.damPhys[1].value = -0.0f;
  EXPECT_TRUE(poisonOnly.IsZero());
  poisonOnly.damPhys[1].value = 0.001f;
  EXPECT_FALSE(poisonOnly.IsZero());

  DamageValues_KX v = Filled();
  v.Scale(0.5f);
  EXPECT_EQ(v.damPhys[0].value, 6.5f);
  EXPECT_EQ(v.damPhys[1].value, 7.0f);
  EXPECT_EQ(v.damPoison, 3.5f);
  // Everything else is as it was.
  DamageValues_KX expected = Filled();
  expected.damPhys[0].value = 6.5f;
  expected.damPhys[1].value = 7.0f;
  expected.damPoison = 3.5f;
  ExpectSameNumbers(v, expected);
  EXPECT_STREQ(v.damPhys[0].function.CStr(), "StrengthByLevel");

  // SetValue and GetValue stand for the first physical entry; the second keeps its 7.
  v.SetValue(20.0f);
  EXPECT_EQ(v.GetValue(), 20.0f);
  EXPECT_EQ(v.damPhys[1].value, 7.0f);

  DamageValues_KX_Clean clean;
  clean.damPhys[0] = 8.0f;
  clean.damPhys[1] = 2.0f;
  clean.damPoison = 1.0f;
  clean.damPoisonTime = 6.0f;
  clean.Scale(0.5f);
  EXPECT_EQ(clean.damPhys[0], 4.0f);
  EXPECT_EQ(clean.damPhys[1], 1.0f);
  EXPECT_EQ(clean.damPoison, 0.5f);
  EXPECT_EQ(clean.damPoisonTime, 6.0f);
}

// Poison, weaken and inflame survive a Reset, so values that are used again still carry the old
// effects. IsZero is true all the same, because it does not look at them.
TEST_F(DamageValuesTest, ResetClearsTheSharedFieldsAndDamageButKeepsTheEffects) {
  DamageValues_KX v = Filled();
  v.weaken = 3.0f;
  v.Reset();
  EXPECT_EQ(v.knockback, 0.0f);
  EXPECT_EQ(v.freeze, 0.0f);
  EXPECT_TRUE(v.enterHitCycle);
  EXPECT_EQ(v.dealFactorApplied, 0);
  EXPECT_TRUE(v.IsZero());
  EXPECT_TRUE(v.damPhys[0].function.IsEmpty());
  EXPECT_TRUE(v.damPhys[1].function.IsEmpty());
  EXPECT_EQ(v.weaken, 3.0f);
  EXPECT_EQ(v.damPoison, 7.0f);
  EXPECT_EQ(v.inflameTime, 12.0f);

  DamageValues_KX_Clean clean;
  // The plain form starts with the hit cycle off and the flag at 1, so the checks after Reset see
  // a real change.
  Filled().ToClean(clean);
  clean.Reset();
  EXPECT_TRUE(clean.enterHitCycle);
  EXPECT_EQ(clean.dealFactorApplied, 0);
  EXPECT_EQ(clean.damPhys[0], 0.0f);
  EXPECT_EQ(clean.damPhys[1], 0.0f);
  EXPECT_EQ(clean.damPoisonTime, 8.0f);
}

// Create makes a default object of the same class behind the base pointer, and CopyTo then fills
// it.
TEST_F(DamageValuesTest, CopiesOwnTheirFunctionNames) {
  auto source = std::make_unique<DamageValues_KX>(Filled());
  std::unique_ptr<rkDynamicObject> made(source->Create());
  auto* copy = dynamic_cast<DamageValues_KX*>(made.get());
  ASSERT_NE(copy, nullptr);
  source->CopyTo(*copy);
  // The source is destroyed before the copy is read, so a name that merely pointed into the source
  // would be caught.
  source.reset();
  ExpectSameNumbers(*copy, Filled());
  EXPECT_EQ(copy->dealFactorApplied, 1);
  EXPECT_STREQ(copy->damPhys[0].function.CStr(), "StrengthByLevel");
  EXPECT_STREQ(copy->damPhys[1].function.CStr(), "FireByLevel");
  // A copy onto itself changes nothing.
  copy->CopyTo(*copy);
  EXPECT_STREQ(copy->damPhys[1].function.CStr(), "FireByLevel");
}

// The plain form has no place for function names. FromClean therefore leaves the target's names as
// they are: one stays "Kept", the other empty, while the numbers are overwritten.
TEST_F(DamageValuesTest, CleanFormTakesTheNumbersAndGivesThemBackWithoutTheNames) {
  const DamageValues_KX full = Filled();
  DamageValues_KX_Clean clean;
  full.ToClean(clean);
  ExpectSameNumbers(clean, full);
  EXPECT_EQ(clean.dealFactorApplied, 1);

  // Changed after ToClean, so the values checked below can come only from the plain form.
  clean.damPhys[0] = 30.0f;
  clean.weaken = 1.5f;
  DamageValues_KX target;
  target.damPhys[0].function = "Kept";
  target.FromClean(clean);
  EXPECT_EQ(target.damPhys[0].value, 30.0f);
  EXPECT_EQ(target.damPhys[1].value, 14.0f);
  EXPECT_EQ(target.weaken, 1.5f);
  EXPECT_EQ(target.knockdown, 2.0f);
  EXPECT_STREQ(target.damPhys[0].function.CStr(), "Kept");
  EXPECT_TRUE(target.damPhys[1].function.IsEmpty());
}

// The records carry no header of their own, so they must be loaded in the order they were saved.
// dealFactorApplied is not stored, and loading leaves the object's current flag alone.
TEST_F(DamageValuesTest, RecordsRoundTripAndKeepTheUnsavedFlag) {
  File file;
  MakeFile(file, kRecordVersion, [](File& f) {
    EXPECT_TRUE(Filled().Save(f));
    DamageValues_KX_Clean clean;
    Filled().ToClean(clean);
    EXPECT_TRUE(clean.Save(f));
    ProtectionValues_KX protection;
    protection.defPhysRel[0] = 0.5f;
    protection.defPhysRel[1] = 0.75f;
    protection.defPoisonRel = 0.25f;
    EXPECT_TRUE(protection.Save(f));
  });
  // Shared 25, two values with "StrengthByLevel" (15) and "FireByLevel" (11) as 4-byte
  // lengths and characters, eight effects; the plain form 25 + 8 + 32; protection 12.
  EXPECT_EQ(file.GetCurrentSize(), 2 + (25 + 8 + 4 + 15 + 4 + 11 + 32) + (25 + 8 + 32) + 12);

  DamageValues_KX loaded;
  // The saved object had the flag at 1; it has to stay 0 after loading.
  loaded.dealFactorApplied = 0;
  EXPECT_TRUE(loaded.Load(file));
  ExpectSameNumbers(loaded, Filled());
  EXPECT_EQ(loaded.dealFactorApplied, 0);
  EXPECT_STREQ(loaded.damPhys[0].function.CStr(), "StrengthByLevel");
  EXPECT_STREQ(loaded.damPhys[1].function.CStr(), "FireByLevel");
  DamageValues_KX_Clean clean;
  clean.dealFactorApplied = 1;
  EXPECT_TRUE(clean.Load(file));
  ExpectSameNumbers(clean, Filled());
  EXPECT_EQ(clean.dealFactorApplied, 1);
  ProtectionValues_KX protection;
  EXPECT_TRUE(protection.Load(file));
  EXPECT_EQ(protection.defPhysRel[0], 0.5f);
  EXPECT_EQ(protection.defPhysRel[1], 0.75f);
  EXPECT_EQ(protection.defPoisonRel, 0.25f);
  EXPECT_EQ(file.GetPosition(), file.GetCurrentSize());
}

// Version 238 is the last without names and 239 the first with them. A record without names has to
// clear the "Old" ones, since otherwise the object would run a function that its file never named.
TEST_F(DamageValuesTest, FunctionNamesAreStoredFromVersion239) {
  const struct {
    uint16_t version;
    bool names;
  } cases[] = {{238, false}, {239, true}, {275, true}};
  for (const auto& c : cases) {
    File file;
    MakeFile(file, c.version, [&](File& f) {
      WriteSharedRecord(f);
      f.Write(13.0f);
      if (c.names) f.WriteString("StrengthByLevel");
      f.Write(14.0f);
      // An empty name still takes up its length field, so it must be written for the following
      // effects to be found.
      if (c.names) f.WriteString("");
      WriteEffects(f);
    });
    DamageValues_KX loaded;
    loaded.damPhys[0].function = "Old";
    loaded.damPhys[1].function = "Old";
    EXPECT_TRUE(loaded.Load(file)) << c.version;
    // Ending exactly at the file's end shows that the loader neither looked for names in an old
    // record nor passed over them in a new one.
    EXPECT_EQ(file.GetPosition(), file.GetCurrentSize()) << c.version;
    DamageValues_KX expected = Filled();
    expected.enterHitCycle = false;
    ExpectSameNumbers(loaded, expected);
    EXPECT_STREQ(loaded.damPhys[0].function.CStr(), c.names ? "StrengthByLevel" : "") << c.version;
    EXPECT_STREQ(loaded.damPhys[1].function.CStr(), "") << c.version;
  }
}

TEST_F(DamageValuesTest, ShortOrCorruptRecordsLeaveTheUnreadFieldsAndFail) {
  // Throwing switched off: each failed read is reported and loading goes on.
  {
    File file;
    MakeFile(file, 239, [](File& f) {
      WriteSharedRecord(f);
      f.Write(13.0f);
    });
    // Set after the file was built, so it affects only the load that is meant to fail.
    file.SetThrowOnError(false);
    DamageValues_KX loaded = Filled();
    loaded.knockback = 99.0f;
    loaded.damPhys[0].value = 0.0f;
    // The record stops after the first value, so this 77 and the fields behind it must survive,
    // while the fields read before the end are replaced.
    loaded.damPhys[1].value = 77.0f;
    EXPECT_FALSE(loaded.Load(file));
    EXPECT_EQ(loaded.knockback, 1.0f);
    EXPECT_EQ(loaded.damPhys[0].value, 13.0f);
    EXPECT_STREQ(loaded.damPhys[0].function.CStr(), "StrengthByLevel");
    EXPECT_EQ(loaded.damPhys[1].value, 77.0f);
    EXPECT_EQ(loaded.inflameTime, 12.0f);
  }
  // A name whose length runs past the file.
  {
    File file;
    MakeFile(file, 239, [](File& f) {
      WriteSharedRecord(f);
      f.Write(13.0f);
      // A length of 2147483632 with no characters behind it; the load must fail and leave the
      // previous name in place.
      f.Write(int32_t(0x7FFFFFF0));
    });
    file.SetThrowOnError(false);
    DamageValues_KX loaded = Filled();
    EXPECT_FALSE(loaded.Load(file));
    EXPECT_STREQ(loaded.damPhys[0].function.CStr(), "StrengthByLevel");
  }
  // With throwing on (the savegame loaders) the first failed read is the error.
  {
    File file;
    // Four bytes are enough for the knockback only, so the next read fails.
    MakeFile(file, 239, [](File& f) { f.Write(1.0f); });
    DamageValues_KX loaded;
    EXPECT_NE(ErrorOf([&] { loaded.Load(file); }), "");
    ProtectionValues_KX protection;
    // Back to the start of the record, behind the two-byte version. Protection needs 12 bytes and
    // finds 4.
    file.Seek(2);
    EXPECT_NE(ErrorOf([&] { protection.Load(file); }), "");
  }
}

// Resolve returns a new object owned by the caller, in which the functions have been run and their
// names removed, so resolving the result again would not multiply twice. The source can be
// resolved for another attacker.
TEST_F(DamageValuesTest, ResolveRunsTheAttributeFunctionsForTheAttacker) {
  // Declared before the attacker and the resolved values, so the controller is destroyed after
  // them.
  FunctionsCtrl ctrl;
  CreatureObj_KX attacker;
  attacker.level = 4;
  DamageValues_KX v = Filled();
  v.damPhys[0].function = "TimesLevel";
  v.damPhys[1].function = "NoSuchFunction";
  std::unique_ptr<DamageValues> made(v.Resolve(&attacker));
  auto* resolved = dynamic_cast<DamageValues_KX*>(made.get());
  ASSERT_NE(resolved, nullptr);
  EXPECT_FLOAT_EQ(resolved->damPhys[0].value, 52.0f);  // 13 x level 4
  EXPECT_EQ(resolved->damPhys[1].value, 14.0f);        // an unknown name leaves the value
  EXPECT_TRUE(resolved->damPhys[0].function.IsEmpty());
  EXPECT_TRUE(resolved->damPhys[1].function.IsEmpty());
  EXPECT_EQ(resolved->dealFactorApplied, 1);
  EXPECT_FALSE(resolved->enterHitCycle);
  EXPECT_EQ(resolved->inflameDamage, 11.0f);
  EXPECT_EQ(resolved->weaken, 9.0f);
  // The source keeps its functions.
  EXPECT_EQ(v.damPhys[0].value, 13.0f);
  EXPECT_STREQ(v.damPhys[0].function.CStr(), "TimesLevel");

  // Without a context there is no input for the function.
  made.reset(v.Resolve(nullptr));
  EXPECT_EQ(dynamic_cast<DamageValues_KX*>(made.get())->damPhys[0].value, 13.0f);

  // The plain form carries only the shared fields into the controller's new values.
  DamageValues_KX_Clean clean;
  // The physical damage and the effects stay behind, which is why the result is zero although the
  // source had 13 and 14.
  Filled().ToClean(clean);
  made.reset(clean.Resolve(&attacker));
  auto* fromClean = dynamic_cast<DamageValues_KX*>(made.get());
  ASSERT_NE(fromClean, nullptr);
  EXPECT_EQ(fromClean->stunTime, 4.0f);
  EXPECT_EQ(fromClean->dealFactorApplied, 1);
  EXPECT_TRUE(fromClean->IsZero());
  EXPECT_EQ(fromClean->damPoison, 0.0f);
}

// Without a controller there are no functions to look up, so the numbers pass through unchanged;
// the names are removed here too.
TEST_F(DamageValuesTest, ResolveWithoutAControllerKeepsTheValues) {
  ASSERT_EQ(g_GameCtrl, nullptr);
  DamageValues_KX v = Filled();
  std::unique_ptr<DamageValues> made(v.Resolve(nullptr));
  auto* resolved = dynamic_cast<DamageValues_KX*>(made.get());
  ASSERT_NE(resolved, nullptr);
  ExpectSameNumbers(*resolved, v);
  EXPECT_TRUE(resolved->damPhys[0].function.IsEmpty());
}

// The factors multiply the damage taken, so 1 means no reduction. Create returns these defaults
// and not the source's numbers: the second entry is 1 until CopyTo brings the 0.5.
TEST_F(DamageValuesTest, ProtectionStartsUnreducedAndCopies) {
  ProtectionValues_KX source;
  source.defPhysRel[1] = 0.5f;
  std::unique_ptr<rkDynamicObject> made(source.Create());
  auto* copy = dynamic_cast<ProtectionValues_KX*>(made.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->defPhysRel[0], 1.0f);
  EXPECT_EQ(copy->defPhysRel[1], 1.0f);
  EXPECT_EQ(copy->defPoisonRel, 1.0f);
  source.CopyTo(*copy);
  EXPECT_EQ(copy->defPhysRel[1], 0.5f);
}

}  // namespace
