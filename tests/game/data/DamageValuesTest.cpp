// The damage-value records: the copy through Create and CopyTo, the stored form, the hit-effect
// keys and the controller's factories.
#include <gtest/gtest.h>

#include <memory>

#include "AssetsTestSupport.h"
#include "core/File.h"
#include "core/Utilities.h"
#include "game/control/GameCtrl.h"
#include "game/data/ActionAttack.h"
#include "game/data/DamageValues.h"
#include "game/data/ProtectionValues.h"

namespace {

// Each number differs from the others and from its default, so a skipped or swapped field shows.
// The flag is false because a new record has it true. Halves are exact in binary, which allows
// comparison without a tolerance.
DamageValues_Default Filled() {
  DamageValues_Default values;
  values.knockback = 1.5f;
  values.knockdown = 2.5f;
  values.stun = 3.5f;
  values.stunTime = 4.5f;
  values.enterHitCycle = false;
  values.slow = 5.5f;
  values.freeze = 6.5f;
  values.value = 7.5f;
  return values;
}

// Compares field by field. A field added to the record must be added here and in Filled(), or the
// copy and file tests will not notice its loss.
void ExpectEqual(const DamageValues_Default& a, const DamageValues_Default& b) {
  EXPECT_EQ(a.knockback, b.knockback);
  EXPECT_EQ(a.knockdown, b.knockdown);
  EXPECT_EQ(a.stun, b.stun);
  EXPECT_EQ(a.stunTime, b.stunTime);
  EXPECT_EQ(a.enterHitCycle, b.enterHitCycle);
  EXPECT_EQ(a.slow, b.slow);
  EXPECT_EQ(a.freeze, b.freeze);
  EXPECT_EQ(a.value, b.value);
}

// A game's own damage class with a field of its own.
class GameDamage : public DamageValues {
 public:
  rkDynamicObject* Create() const override { return new GameDamage; }
  // Takes over only the field of this class; the shared fields are copied by CopyTo. A source of
  // another class fails the cast and leaves poison as it was.
  void CopyFrom(const rkDynamicObject& source) override {
    if (auto* other = dynamic_cast<const GameDamage*>(&source)) poison = other->poison;
  }
  float poison = 0.0f;
};

TEST(DamageValuesTest, CreateAndCopyToMakeAnIndependentFullCopy) {
  const DamageValues_Default original = Filled();
  // Create returns a new object that the caller owns, hence the unique_ptr.
  std::unique_ptr<rkDynamicObject> made(original.Create());
  auto* copy = dynamic_cast<DamageValues_Default*>(made.get());
  ASSERT_NE(copy, nullptr);
  // A new record: hit effects 0, enterHitCycle set, no damage.
  EXPECT_EQ(copy->knockback, 0.0f);
  EXPECT_TRUE(copy->enterHitCycle);
  EXPECT_TRUE(copy->IsZero());
  original.CopyTo(*copy);
  ExpectEqual(*copy, original);
  // Scaling the copy to 7.5 * 2 = 15 must leave the original at 7.5, which shows that the two
  // share no data.
  copy->Scale(2.0f);
  EXPECT_EQ(copy->GetValue(), 15.0f);
  EXPECT_EQ(original.value, 7.5f);

  // The generic clone goes the same way.
  std::unique_ptr<rkDynamicObject> clone(CloneDynamicObject(&original));
  ExpectEqual(*dynamic_cast<DamageValues_Default*>(clone.get()), original);
}

TEST(DamageValuesTest, CopyToAnotherDamageClassCopiesOnlyTheSharedFields) {
  const DamageValues_Default original = Filled();
  GameDamage target;
  target.poison = 9.0f;
  // The target has no place for the damage amount of the source, and the source knows no poison:
  // the shared fields arrive and the 9 stays.
  original.CopyTo(target);
  EXPECT_EQ(target.knockback, 1.5f);
  EXPECT_EQ(target.freeze, 6.5f);
  EXPECT_FALSE(target.enterHitCycle);
  EXPECT_EQ(target.poison, 9.0f);

  // The other way the target's own class dispatches to its CopyFrom.
  GameDamage source;
  source.poison = 3.0f;
  source.stun = 2.0f;
  // The new object is held only as a rkDynamicObject, so its class has to come from the virtual
  // Create and its own field from the virtual CopyFrom.
  std::unique_ptr<rkDynamicObject> made(source.Create());
  source.CopyTo(*made);
  EXPECT_EQ(dynamic_cast<GameDamage*>(made.get())->poison, 3.0f);
  EXPECT_EQ(dynamic_cast<GameDamage*>(made.get())->stun, 2.0f);
}

TEST(DamageValuesTest, SaveAndLoadRoundTripThroughTwentyNineBytes) {
  const DamageValues_Default original = Filled();
  File file;
  ASSERT_TRUE(file.CreateInMemory(64));
  ASSERT_TRUE(original.Save(file));
  // 29 bytes are seven floats of 4 bytes and one flag byte, written without padding. This is the
  // size used, not the 64 bytes reserved.
  EXPECT_EQ(file.GetCurrentSize(), 29);
  // The layout: four floats, slow, freeze, the flag byte, the value.
  float slow = 0.0f;
  // Slow follows four floats, at offset 16; freeze is at 20, the flag at 24 and the value at 25.
  // Changing the order or a size would make stored records unreadable.
  std::memcpy(&slow, file.GetBuffer() + 16, 4);
  EXPECT_EQ(slow, 5.5f);
  EXPECT_EQ(file.GetBuffer()[24], 0);
  // Saving leaves the position behind the record, so loading must first go back to the start.
  ASSERT_TRUE(file.Seek(0));
  DamageValues_Default loaded;
  ASSERT_TRUE(loaded.Load(file));
  ExpectEqual(loaded, original);

  DamageValues_Default reset = Filled();
  reset.Reset();
  // Filled() gives only positive numbers, so a single field left over would make the sum differ
  // from 0.
  EXPECT_EQ(reset.knockback + reset.knockdown + reset.stun + reset.stunTime + reset.slow + reset.freeze, 0.0f);
  EXPECT_TRUE(reset.enterHitCycle);
  EXPECT_EQ(reset.value, 7.5f);  // the amount is not part of the reset
}

// These tests build a GameCtrl, which needs the cycle file that AssetsTest provides.
class HitEffectsTest : public AssetsTest {};

TEST_F(HitEffectsTest, ReadsTheHitEffectKeysAndKeepsAbsentOnes) {
  ConfigFileReader reader;
  const char text[] =
      "#none\n"
      "desc=\"none\"\n"
      "#all\n"
      "desc=\"all\"\n"
      "knockback=1\nknockdown=2\nstun=3\nstunTime=4\nfreeze=5\nslow=6\nEnterHitCycle=0.4\n"
      "#half\n"
      "desc=\"half\"\n"
      "EnterHitCycle=0.5\n"
      "#minus\n"
      "desc=\"minus\"\n"
      "EnterHitCycle=-0.5\n";
  // The size leaves out the terminating zero of the array.
  ASSERT_EQ(reader.LoadFromMemory(int(sizeof text - 1), text), 0);
  GameCtrl ctrl;
  std::unique_ptr<DamageValues> values(ctrl.NewDamageValues());
  ASSERT_NE(dynamic_cast<DamageValues_Default*>(values.get()), nullptr);
  // ReadHitEffects takes the address of a pointer, so it gets this plain one while the unique_ptr
  // keeps the ownership.
  DamageValues* record = values.get();

  // The block has none of the keys, so the values of a new record must remain.
  ctrl.ReadHitEffects(&reader, 0, &record);
  EXPECT_EQ(record->knockback, 0.0f);
  EXPECT_EQ(record->freeze, 0.0f);
  EXPECT_TRUE(record->enterHitCycle);

  ctrl.ReadHitEffects(&reader, 1, &record);
  EXPECT_EQ(record->knockback, 1.0f);
  EXPECT_EQ(record->knockdown, 2.0f);
  EXPECT_EQ(record->stun, 3.0f);
  EXPECT_EQ(record->stunTime, 4.0f);
  EXPECT_EQ(record->freeze, 5.0f);
  EXPECT_EQ(record->slow, 6.0f);
  // The flag is read as a number and is set from a magnitude of 0.5 on: 0.4 clears it, 0.5 and
  // -0.5 set it.
  EXPECT_FALSE(record->enterHitCycle);

  ctrl.ReadHitEffects(&reader, 2, &record);
  EXPECT_TRUE(record->enterHitCycle);
  EXPECT_EQ(record->slow, 6.0f);  // absent: unchanged
  // The previous block left the flag set. Clearing it by hand makes sure that -0.5 is what sets it
  // again.
  record->enterHitCycle = false;
  ctrl.ReadHitEffects(&reader, 3, &record);
  EXPECT_TRUE(record->enterHitCycle);

  std::unique_ptr<ProtectionValues> protection(ctrl.NewProtectionValues());
  EXPECT_NE(protection, nullptr);
  std::unique_ptr<ActionAttack> attack(ctrl.NewActionAttack());
  ASSERT_NE(attack, nullptr);
  EXPECT_TRUE(attack->IsAttack());
}

}  // namespace
