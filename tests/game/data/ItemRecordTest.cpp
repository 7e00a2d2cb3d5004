// The item record: a round trip at the current format version, records of every older version
// written field by field after the version rules, the emitters that are written, and records
// that are refused (too old, counts and lengths that the bytes left cannot hold, cut short).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AssetsTestSupport.h"
#include "RecordTestSupport.h"
#include "core/File.h"
#include "engine/effects/VisualEffectSystem.h"
#include "game/control/GameCtrl.h"
#include "game/data/Item.h"

namespace {

// No version rule in OldRecord lies above 272, so a record at 275 has the newest form of every
// field.
constexpr int kCurrentVersion = 275;

class ItemRecordTest : public AssetsTest {};

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(File& file) { return Bytes(file.GetBuffer(), file.GetBuffer() + file.GetCurrentSize()); }

// The item's own record, with the version in front.
Bytes Saved(const ItemBase& item, int version = kCurrentVersion) {
  File file;
  file.CreateInMemory(0);
  // The version takes two bytes. Tests that patch or skip it count on that: the item's first field
  // starts at offset 2.
  file.WriteVersion(uint16_t(version));
  EXPECT_TRUE(item.Save(file, 0));
  return BytesOf(file);
}

// Reads a record with its version in front into the item; true when it was read to its end.
bool LoadInto(ItemBase& item, const Bytes& bytes) {
  File file;
  OpenRecordBytes(file, bytes);
  // -1 leaves the version to the one opened with the bytes; a version given here would govern
  // instead.
  const bool ok = item.Load(file, -1, 0);
  EXPECT_EQ(file.GetPosition(), file.GetCurrentSize()) << "the record is read to its end";
  return ok;
}

// Gives the text of the ErrorMsg that Load throws, or "(no error)" when it returns. The item
// belongs to the caller, so its state after a failure can still be checked.
std::string ErrorLoading(ItemBase& item, const Bytes& bytes) {
  File file;
  OpenRecordBytes(file, bytes);
  try {
    item.Load(file, -1, 0);
  } catch (const ErrorMsg& e) {
    return e.message;
  }
  return "(no error)";
}

ItemAbility Ability(int key, int subKey, float value, float value2, int level, const char* function,
                    const char* text) {
  ItemAbility a;
  // Set clears value2, level, text and function, so it has to come before the assignments below.
  a.Set(key, subKey, value);
  a.value2 = value2;
  a.level = int16_t(level);
  a.function = function;
  a.text = text;
  return a;
}

// An item with every field of the record away from its default (whole numbers where older
// versions store ints).
ItemBase FullItem() {
  ItemBase item;
  item.name = "DB:blade";
  item.text2 = "second";
  item.itemClass = ItemBase::kClassWeapon;
  item.subType = 4;
  item.count = 3;
  item.maxStack = 9;
  // Versions below 270 store this number as an int32_t and without the function name. 30 comes
  // back unchanged from that form, where 30.5 would come back as 30. The same goes for might below
  // 265.
  item.value = {30.0f, "ValueFn"};
  item.uses = 2;
  item.useSound = "swish";
  item.itemId = "blade";
  item.bodyPart = 2;
  item.equipmentSlot = 5;
  item.requiresCharacterClass = 6;
  item.load1 = 1.5f;
  item.load2 = 2.5f;
  item.extraValue = 0.25f;
  // The six body arrays start one apart: at index 0 they hold 1, 2, 3, 4, 5 and 6. No two agree at
  // the same index, so a reader that swaps left and right is caught.
  for (int i = 0; i < 3; ++i) {
    item.bodyScale[i] = 1.0f + float(i);
    item.bodyScaleLeft[i] = 2.0f + float(i);
    item.bodyPos[i] = 3.0f + float(i);
    item.bodyPosLeft[i] = 4.0f + float(i);
    item.bodyRotAxis[i] = 5.0f + float(i);
    item.bodyRotAxisLeft[i] = 6.0f + float(i);
    item.picCol[i] = 0.1f * float(i);
  }
  item.bodyRotAngle = 0.5f;
  item.bodyRotAngleLeft = -0.5f;
  // The level argument is the one the item keeps, so it repeats the ability's own. The first
  // ability carries both strings and the second neither, which puts filled and empty strings
  // through the record.
  item.AddAbility(Ability(kAttrHitPoints, 1, 10.0f, 0.5f, 3, "DamageByMight", "hot"), 3, false);
  item.AddAbility(Ability(kAttrTexture, 2, 4.0f, 0.0f, 1, "", ""), 1, false);
  for (int i = 0; i < ItemBase::kExtraValueCount; ++i) item.extraValues[i] = float(i) + 0.5f;
  item.text3 = "third";
  item.imgInfo = "info";
  item.mirrorImg = true;
  item.destroyAfterUse = false;
  item.objId = "blade_obj";
  item.onItemUse = "Use();";
  item.shader = "metal";
  item.onTransfer = "Moved();";
  item.bookText = "DB:book";
  item.abilityText = "DB:abilities";
  // A number above 1 tells the two stored forms apart: up to version 258 it is a byte that reads
  // back as 1, from 259 on it reads back as 2.
  item.questKind = 2;
  item.boosted = true;
  item.quickSlotItem = true;
  item.riddleSlot = 7;
  item.gridPos = 5;
  item.dimX = 2;
  item.dimY = 3;
  item.counted = false;
  item.might = 7.0f;
  item.sndPickUp = 4;
  item.sndDrop = 6;
  item.requiresLevel = 12;
  EffectEmitterInfo emitter;
  // Reset leaves random on and perTime at 1, so the values set below differ from the reset ones.
  // With no trail texture and no run flag, this is an emitter that Save writes.
  emitter.Reset();
  emitter.position[0] = 1.0f;
  emitter.perTime = 2.0f;
  emitter.perWay = 0.5f;
  emitter.random = false;
  emitter.carriedValue = 8.0f;
  emitter.objectName = "tip";
  item.emitters.Add(emitter);
  item.combine = true;
  return item;
}

// The values a reading item holds before the load, for the fields that older records do not
// hold: they must stay.
ItemBase Reader() {
  // The numbers set here differ from those in FullItem, so a test can tell a kept field from one
  // that was read: dimX is 9 here and 2 there.
  ItemBase item;
  item.requiresCharacterClass = 99;
  item.riddleSlot = 200;
  item.dimX = 9;
  item.dimY = 8;
  item.sndPickUp = 11;
  item.sndDrop = 12;
  item.requiresLevel = 77;
  // The exception to staying: a record older than 272 turns combine off, so it starts on to make
  // that visible.
  item.combine = true;
  // Must be gone after a load, because the list is emptied before the record's abilities are
  // added; otherwise FullItem's two would come out as three.
  item.AddAbility(Ability(kAttrManaMax, 0, 1.0f, 0.0f, 0, "", ""), 0, false);
  // Not in the record at all.
  item.img = "kept.png";
  item.baseItem = "base";
  item.quest = "q";
  item.specialItem = true;
  item.noBoost = true;
  item.treasureProb = 0.25f;
  return item;
}

// The record of that format version, written field by field after its version rules.
struct Overrides {
  // INT_MIN stands for not set, because -1 is itself a count that the tests write.
  int abilityCount = INT_MIN;
  // Any negative number stands for not set; the stored count is unsigned, so no real count is lost
  // by that.
  int emitterCount = -1;
};

// A second writer beside ItemBase::Save, so that the two can be compared byte by byte. A field
// that moves or changes its type in the record has to be changed here too, under a test on v. The
// overrides replace just the stored counts: the entries that follow stay those of s, which gives
// records whose counts do not fit their contents.
Bytes OldRecord(int v, const ItemBase& s, const Overrides& o = {}) {
  File f;
  f.CreateInMemory(0);
  f.WriteVersion(uint16_t(v));
  auto floats = [&](const float* values, int n) {
    for (int i = 0; i < n; ++i) f.Write(values[i]);
  };
  f.WriteString(s.name);
  f.WriteString(s.text2);
  f.Write(s.itemClass);
  f.Write(s.subType);
  f.Write(s.count);
  f.Write(s.maxStack);
  if (v < 270) {
    f.Write(int32_t(s.value.value));
  } else {
    f.Write(s.value.value);
    f.WriteString(s.value.function);
  }
  f.Write(s.uses);
  f.WriteString(s.useSound);
  f.WriteString(s.itemId);
  // The count stands here, but the abilities follow only after the body fields and the colour. It
  // is a signed 16-bit number, so both -1 and 32767 can be stored.
  f.Write(int16_t(o.abilityCount != INT_MIN ? o.abilityCount : s.abilityCount));
  f.Write(s.bodyPart);
  f.Write(s.equipmentSlot);
  if (v >= 246) f.Write(s.requiresCharacterClass);
  f.Write(s.load1);
  f.Write(s.load2);
  f.Write(s.extraValue);
  floats(s.bodyScale, 3);
  floats(s.bodyScaleLeft, 3);
  floats(s.bodyPos, 3);
  floats(s.bodyPosLeft, 3);
  floats(s.bodyRotAxis, 3);
  floats(s.bodyRotAxisLeft, 3);
  f.Write(s.bodyRotAngle);
  f.Write(s.bodyRotAngleLeft);
  floats(s.picCol, 3);
  for (int i = 0; i < s.abilities.GetCount(); ++i) {
    const ItemAbility& a = *s.abilities.GetAt(i);
    f.Write(a.key);
    f.Write(a.subKey);
    f.Write(a.value);
    f.Write(a.value2);
    f.Write(a.level);
    // Up to version 237 an ability has a fixed size: two bytes of padding follow the level, and
    // there are no strings. The padding is not zero, so a reader that takes it for data gets a
    // visibly wrong value.
    if (v < 238) {
      f.Write(uint16_t(0xBEEF));  // the old form's padding
      continue;
    }
    f.WriteString(a.function);
    if (v >= 254) f.WriteString(a.text);
  }
  floats(s.extraValues, ItemBase::kExtraValueCount);
  f.WriteString(s.text3);
  f.WriteString(s.imgInfo);
  f.Write(uint8_t(s.mirrorImg));
  f.Write(uint8_t(s.destroyAfterUse));
  f.WriteString(s.objId);
  f.WriteString(s.onItemUse);
  f.WriteString(s.shader);
  f.WriteString(s.onTransfer);
  f.WriteString(s.bookText);
  if (v >= 166) f.WriteString(s.abilityText);
  if (v >= 259)
    f.Write(s.questKind);
  else
    f.Write(uint8_t(s.questKind));
  f.Write(uint8_t(s.boosted));
  if (v >= 174) f.Write(uint8_t(s.quickSlotItem));
  if (v >= 176) f.Write(s.riddleSlot);
  // Three forms: position and size from 234 on, the position alone as one signed byte from 198 to
  // 233, and nothing below that.
  if (v >= 234) {
    f.Write(s.gridPos);
    f.Write(s.dimX);
    f.Write(s.dimY);
  } else if (v >= 198) {
    f.Write(int8_t(s.gridPos));
  }
  f.Write(uint8_t(s.counted));
  if (v < 265)
    f.Write(int32_t(s.might));
  else
    f.Write(s.might);
  if (v >= 220) {
    f.Write(s.sndPickUp);
    f.Write(s.sndDrop);
  }
  // From 248 on the character class is in the record twice, here and behind equipmentSlot;
  // versions 246 and 247 have just the earlier one. Both places get the same number.
  if (v >= 248) {
    f.Write(s.requiresCharacterClass);
    f.Write(s.requiresLevel);
  }
  // Every emitter of s is written without asking IsSaved, so s may hold just emitters that Save
  // would write too; otherwise a comparison with Saved fails.
  f.Write(uint16_t(o.emitterCount >= 0 ? o.emitterCount : s.emitters.GetCount()));
  for (int i = 0; i < s.emitters.GetCount(); ++i) {
    const EffectEmitterInfo& e = *s.emitters.GetAt(i);
    f.WriteString(e.effect ? e.effect->m_Name : String());
    floats(e.position, 3);
    f.Write(e.perTime);
    f.Write(e.perWay);
    f.Write(uint8_t(e.random));
    f.Write(e.carriedValue);
    f.WriteString(e.objectName);
  }
  if (v >= 272) f.Write(uint8_t(s.combine));
  return BytesOf(f);
}

// The fields every version holds.
void ExpectCommonFields(const ItemBase& got, const ItemBase& s, const std::string& what) {
  // Holds for versions from 175 on: the latest of these fields to arrive, quickSlotItem, came with
  // 174. What depends on a later version, such as value.function and the strings of the abilities,
  // is left to the callers.
  EXPECT_STREQ(got.name.CStr(), s.name.CStr()) << what;
  EXPECT_STREQ(got.text2.CStr(), s.text2.CStr()) << what;
  EXPECT_EQ(got.itemClass, s.itemClass) << what;
  EXPECT_EQ(got.subType, s.subType) << what;
  EXPECT_EQ(got.count, s.count) << what;
  EXPECT_EQ(got.maxStack, s.maxStack) << what;
  EXPECT_EQ(got.value.value, s.value.value) << what;
  EXPECT_EQ(got.uses, s.uses) << what;
  EXPECT_STREQ(got.useSound.CStr(), s.useSound.CStr()) << what;
  EXPECT_STREQ(got.itemId.CStr(), s.itemId.CStr()) << what;
  EXPECT_EQ(got.bodyPart, s.bodyPart) << what;
  EXPECT_EQ(got.equipmentSlot, s.equipmentSlot) << what;
  EXPECT_EQ(got.load1, s.load1) << what;
  EXPECT_EQ(got.load2, s.load2) << what;
  EXPECT_EQ(got.extraValue, s.extraValue) << what;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got.bodyScale[i], s.bodyScale[i]) << what;
    EXPECT_EQ(got.bodyScaleLeft[i], s.bodyScaleLeft[i]) << what;
    EXPECT_EQ(got.bodyPos[i], s.bodyPos[i]) << what;
    EXPECT_EQ(got.bodyPosLeft[i], s.bodyPosLeft[i]) << what;
    EXPECT_EQ(got.bodyRotAxis[i], s.bodyRotAxis[i]) << what;
    EXPECT_EQ(got.bodyRotAxisLeft[i], s.bodyRotAxisLeft[i]) << what;
    EXPECT_EQ(got.picCol[i], s.picCol[i]) << what;
  }
  EXPECT_EQ(got.bodyRotAngle, s.bodyRotAngle) << what;
  EXPECT_EQ(got.bodyRotAngleLeft, s.bodyRotAngleLeft) << what;
  // The item keeps abilityCount beside the list's own count, so both are checked before the loop
  // reaches into the list by index.
  ASSERT_EQ(got.GetAbilityCount(), s.GetAbilityCount()) << what;
  ASSERT_EQ(got.abilities.GetCount(), s.GetAbilityCount()) << what;
  for (int i = 0; i < s.GetAbilityCount(); ++i) {
    const ItemAbility& a = *got.GetAbility(i);
    const ItemAbility& b = *s.GetAbility(i);
    EXPECT_EQ(a.key, b.key) << what;
    EXPECT_EQ(a.subKey, b.subKey) << what;
    EXPECT_EQ(a.value, b.value) << what;
    EXPECT_EQ(a.value2, b.value2) << what;
    EXPECT_EQ(a.level, b.level) << what;
  }
  for (int i = 0; i < ItemBase::kExtraValueCount; ++i) EXPECT_EQ(got.extraValues[i], s.extraValues[i]) << what;
  EXPECT_STREQ(got.text3.CStr(), s.text3.CStr()) << what;
  EXPECT_STREQ(got.imgInfo.CStr(), s.imgInfo.CStr()) << what;
  EXPECT_EQ(got.mirrorImg, s.mirrorImg) << what;
  EXPECT_EQ(got.destroyAfterUse, s.destroyAfterUse) << what;
  EXPECT_STREQ(got.objId.CStr(), s.objId.CStr()) << what;
  EXPECT_STREQ(got.onItemUse.CStr(), s.onItemUse.CStr()) << what;
  EXPECT_STREQ(got.shader.CStr(), s.shader.CStr()) << what;
  EXPECT_STREQ(got.onTransfer.CStr(), s.onTransfer.CStr()) << what;
  EXPECT_STREQ(got.bookText.CStr(), s.bookText.CStr()) << what;
  EXPECT_STREQ(got.abilityText.CStr(), s.abilityText.CStr()) << what;
  EXPECT_EQ(got.boosted, s.boosted) << what;
  EXPECT_EQ(got.quickSlotItem, s.quickSlotItem) << what;
  EXPECT_EQ(got.counted, s.counted) << what;
  EXPECT_EQ(got.might, s.might) << what;
  ASSERT_EQ(got.emitters.GetCount(), s.emitters.GetCount()) << what;
  for (int i = 0; i < s.emitters.GetCount(); ++i) {
    const EffectEmitterInfo& a = *got.emitters.GetAt(i);
    const EffectEmitterInfo& b = *s.emitters.GetAt(i);
    EXPECT_TRUE(a.SameEmission(b)) << what;
    EXPECT_EQ(a.carriedValue, b.carriedValue) << what;
    EXPECT_STREQ(a.objectName.CStr(), b.objectName.CStr()) << what;
  }
  // Never in the record: the reader's own values stay, the picture is the definition's.
  EXPECT_STREQ(got.img.CStr(), "kept.png") << what;
  EXPECT_STREQ(got.baseItem.CStr(), "base") << what;
  EXPECT_STREQ(got.quest.CStr(), "q") << what;
  EXPECT_TRUE(got.specialItem) << what;
  EXPECT_TRUE(got.noBoost) << what;
  EXPECT_EQ(got.treasureProb, 0.25f) << what;
  // Reader leaves the picture null, so this shows that the load clears it just for a caller that
  // set a pointer beforehand.
  EXPECT_EQ(got.picture, nullptr) << what;
}

TEST_F(ItemRecordTest, TheCurrentRecordIsWhatItsLayoutSaysAndReadsBackEqual) {
  const ItemBase item = FullItem();
  const Bytes saved = Saved(item);
  EXPECT_EQ(saved, OldRecord(kCurrentVersion, item)) << "the fields in their order and forms";

  ItemBase loaded = Reader();
  loaded.picture = reinterpret_cast<RVM_Texture*>(&loaded);  // replaced, never dereferenced
  ASSERT_TRUE(LoadInto(loaded, saved));
  ExpectCommonFields(loaded, item, "275");
  EXPECT_STREQ(loaded.value.function.CStr(), "ValueFn");
  EXPECT_EQ(loaded.requiresCharacterClass, 6);
  EXPECT_TRUE(*loaded.GetAbility(0) == *item.GetAbility(0));
  EXPECT_TRUE(*loaded.GetAbility(1) == *item.GetAbility(1));
  EXPECT_EQ(loaded.questKind, 2);
  EXPECT_EQ(loaded.riddleSlot, 7);
  EXPECT_EQ(loaded.gridPos, 5);
  EXPECT_EQ(loaded.dimX, 2);
  EXPECT_EQ(loaded.dimY, 3);
  EXPECT_EQ(loaded.sndPickUp, 4);
  EXPECT_EQ(loaded.sndDrop, 6);
  EXPECT_EQ(loaded.requiresLevel, 12);
  EXPECT_TRUE(loaded.combine);
  EXPECT_TRUE(loaded.IsStackableWith(item));
  // Read again, the same bytes: nothing of the first read is left over.
  ASSERT_TRUE(LoadInto(loaded, saved));
  EXPECT_EQ(loaded.GetAbilityCount(), 2);
  // Saving what was loaded gives the first bytes again, so the record loses nothing on the way
  // through an item.
  EXPECT_EQ(Saved(loaded), saved);
}

TEST_F(ItemRecordTest, EveryOlderVersionReadsWhatItHoldsAndKeepsTheRest) {
  const ItemBase s = FullItem();
  // Apart from 275 the versions come in pairs around a step: 233 still has the one-byte position,
  // 234 has position and size. 175 is the oldest version that is read.
  for (int v : {175, 176, 197, 198, 219, 220, 233, 234, 237, 238, 245, 246, 247, 248, 253, 254, 258, 259, 264, 265,
                269, 270, 271, 272, 275}) {
    const std::string what = "version " + std::to_string(v);
    ItemBase got = Reader();
    ASSERT_TRUE(LoadInto(got, OldRecord(v, s))) << what;
    ExpectCommonFields(got, s, what);
    EXPECT_STREQ(got.value.function.CStr(), v >= 270 ? "ValueFn" : "") << what;
    EXPECT_EQ(got.requiresCharacterClass, v >= 246 ? 6 : 99) << what;
    const ItemAbility& first = *got.GetAbility(0);
    EXPECT_STREQ(first.function.CStr(), v >= 238 ? "DamageByMight" : "") << what;
    EXPECT_STREQ(first.text.CStr(), v >= 254 ? "hot" : "") << what;
    // The old byte works as a yes or no: the stored 2 reads back as 1.
    EXPECT_EQ(got.questKind, v >= 259 ? 2 : 1) << what;
    EXPECT_EQ(got.riddleSlot, v >= 176 ? 7 : 200) << what;
    // Without a stored position the load sets 0 and does not keep the default -1 that Reader
    // starts with.
    EXPECT_EQ(got.gridPos, v >= 198 ? 5 : 0) << what;
    EXPECT_EQ(got.dimX, v >= 234 ? 2 : 9) << what;
    EXPECT_EQ(got.dimY, v >= 234 ? 3 : 8) << what;
    EXPECT_EQ(got.sndPickUp, v >= 220 ? 4 : 11) << what;
    EXPECT_EQ(got.sndDrop, v >= 220 ? 6 : 12) << what;
    EXPECT_EQ(got.requiresLevel, v >= 248 ? 12 : 77) << what;
    // Not kept like the sizes and sounds above: Reader's true turns into false below 272.
    EXPECT_EQ(got.combine, v >= 272) << what;
  }
}

TEST_F(ItemRecordTest, AnExplicitRecordVersionGovernsInPlaceOfTheFilesOwn) {
  const ItemBase s = FullItem();
  const Bytes old = OldRecord(233, s);
  File file;
  file.CreateInMemory(0);
  file.Write(old.data(), int32_t(old.size()));
  file.Seek(2);  // the file's version stays 0
  ItemBase got = Reader();
  // Version 0 would be refused as obsolete, so a load that succeeds has used 233. That version has
  // the one-byte position but neither the size nor the function strings.
  ASSERT_TRUE(got.Load(file, 233, 0));
  EXPECT_EQ(file.GetPosition(), file.GetCurrentSize());
  EXPECT_EQ(got.gridPos, 5);
  EXPECT_EQ(got.dimX, 9);
  EXPECT_STREQ(got.GetAbility(0)->function.CStr(), "");
}

TEST_F(ItemRecordTest, OnlyEmittersThatAreNeitherTrailsNorRunningAreWritten) {
  // The record holds effects by name, and the load looks the names up in this controller's effect
  // table, so the effects have to be added before the item is loaded.
  GameCtrl ctrl;
  VisualEffect* glow = ctrl.GetWorld().effectSystem.AddEffect("Glow");
  VisualEffect* gone = ctrl.GetWorld().effectSystem.AddEffect("Gone");
  ItemBase item;
  EffectEmitterInfo trail;
  trail.Reset();
  trail.traceTexture = "trail.png";
  EffectEmitterInfo first;
  first.Reset();
  first.effect = glow;
  first.position[2] = 3.0f;
  first.perWay = 2.0f;
  first.entry = 4;
  first.emitterNumber = 1;
  first.traceLifeTime = 0.1f;
  EffectEmitterInfo running = first;
  // A copy of first with one run flag set; that flag alone keeps it out of the record, as the
  // trail texture does for trail.
  running.runFlags[1] = true;
  EffectEmitterInfo second;
  second.Reset();
  second.effect = gone;
  second.carriedValue = 5.0f;
  for (const EffectEmitterInfo* e : {&trail, &first, &running, &second}) item.emitters.Add(*e);
  EXPECT_FALSE(trail.IsSaved());
  EXPECT_FALSE(running.IsSaved());
  EXPECT_TRUE(first.IsSaved());

  // Holds the two saved emitters in their order, so equal bytes show that the stored count is 2
  // and not the 4 of the list.
  ItemBase expected;
  expected.emitters.Add(first);
  expected.emitters.Add(second);
  const Bytes saved = Saved(item);
  ASSERT_EQ(saved, Saved(expected)) << "n = 2 and the two records";

  // An effect the table does not know leaves its emitter without effect.
  ItemBase loaded;
  {
    Bytes renamed = saved;
    // Both names have four letters, so the bytes can be exchanged in place without touching the
    // stored string length or the fields behind it.
    const std::string from = "Gone", to = "Lost";
    auto at = std::search(renamed.begin(), renamed.end(), from.begin(), from.end());
    ASSERT_NE(at, renamed.end());
    std::copy(to.begin(), to.end(), at);
    ASSERT_TRUE(LoadInto(loaded, renamed));
  }
  ASSERT_EQ(loaded.emitters.GetCount(), 2);
  const EffectEmitterInfo& a = *loaded.emitters.GetAt(0);
  EXPECT_EQ(a.effect, glow);
  EXPECT_EQ(a.position[2], 3.0f);
  EXPECT_EQ(a.perWay, 2.0f);
  EXPECT_EQ(a.entry, -1) << "the fields outside the record have their reset values";
  EXPECT_EQ(a.emitterNumber, -1);
  EXPECT_EQ(a.traceTexScale, 1.0f);
  EXPECT_TRUE(a.traceTexture.IsEmpty());
  const EffectEmitterInfo& b = *loaded.emitters.GetAt(1);
  // The table still has Gone, but the record now asks for Lost. The rest of this emitter is read
  // all the same.
  EXPECT_EQ(b.effect, nullptr);
  EXPECT_EQ(b.carriedValue, 5.0f);
  EXPECT_TRUE(b.random);
  EXPECT_EQ(b.perTime, 1.0f);
}

TEST_F(ItemRecordTest, AnEmitterResetsToTheValuesOfAFreshRecord) {
  EffectEmitterInfo e;
  // Each field set here gets a value other than its reset value, so one that Reset passes over
  // fails below.
  e.traceTexture = "t";
  e.traceFlag = true;
  e.traceLifeTime = 3.0f;
  e.traceTexScale = 2.0f;
  e.entry = 5;
  e.emitterNumber = 6;
  e.meshObject = reinterpret_cast<RVM_Mesh*>(&e);
  e.position[1] = 1.0f;
  e.carriedValue = 2.0f;
  e.perTime = 0.0f;
  e.perWay = 3.0f;
  e.random = false;
  e.objectName = "o";
  e.runFlags[0] = true;
  e.runVectors[1][2] = 4.0f;
  e.Reset();
  EXPECT_TRUE(e.traceTexture.IsEmpty());
  EXPECT_FALSE(e.traceFlag);
  EXPECT_EQ(e.traceLifeTime, 0.1f);
  EXPECT_EQ(e.traceTexScale, 1.0f);
  EXPECT_EQ(e.entry, -1);
  EXPECT_EQ(e.emitterNumber, -1);
  EXPECT_EQ(e.effect, nullptr);
  EXPECT_EQ(e.meshObject, nullptr);
  EXPECT_EQ(e.position[1], 0.0f);
  EXPECT_EQ(e.carriedValue, 0.0f);
  EXPECT_EQ(e.perTime, 1.0f);
  EXPECT_EQ(e.perWay, 0.0f);
  EXPECT_TRUE(e.random);
  EXPECT_TRUE(e.objectName.IsEmpty());
  EXPECT_FALSE(e.runFlags[0]);
  EXPECT_EQ(e.runVectors[1][2], 0.0f);
  EXPECT_TRUE(e.IsSaved());
}

TEST_F(ItemRecordTest, RecordsBeforeVersion175AreObsolete) {
  const ItemBase s = FullItem();
  // 174 is the last version refused; 175, read in the test of the older versions, is the first
  // accepted.
  for (int v : {0, 100, 174}) {
    ItemBase item = Reader();
    // No controller exists in this loop, and the text is searched for within the message. With a
    // controller, below, it has to be the whole message.
    EXPECT_NE(ErrorLoading(item, OldRecord(v, s)).find("Obsolete file version not supported"), std::string::npos)
        << v;
    EXPECT_EQ(item.GetAbilityCount(), 0) << "the list is emptied first";
    EXPECT_EQ(item.abilities.GetCount(), 0);
  }
  GameCtrl ctrl;
  ItemBase item;
  EXPECT_EQ(ErrorLoading(item, OldRecord(174, s)), "Obsolete file version not supported") << "the controller's error";
}

TEST_F(ItemRecordTest, CountsAndLengthsTheBytesLeftCannotHoldAreRefused) {
  const ItemBase s = FullItem();
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  };
  Bytes longName = Saved(s);
  const int32_t huge = 0x7FFFFFF0;
  // The name is the first field behind the two version bytes, so its length stands at offset 2.
  // 0x7FFFFFF0 is the 2147483632 of the expected message.
  std::memcpy(longName.data() + 2, &huge, 4);
  // The first number replaces the ability count and the second the emitter count; INT_MIN in the
  // first place or -1 in the second keeps the real one. 32767 and 65535 are the largest counts the
  // two fields can store. The case with version 200 takes the check through the fixed-size
  // abilities.
  const std::vector<Case> cases = {
      {"negative ability count", OldRecord(275, s, {-1, -1}), "invalid ability count -1"},
      {"ability count beyond the record", OldRecord(275, s, {32767, -1}), "invalid ability count 32767"},
      {"old abilities beyond the record", OldRecord(200, s, {3000, -1}), "invalid ability count 3000"},
      {"emitter count beyond the record", OldRecord(275, s, {INT_MIN, 65535}), "invalid emitter count 65535"},
      {"name longer than the record", longName, "Invalid string length: 2147483632"},
  };
  for (const Case& c : cases) {
    ItemBase item;
    const std::string message = ErrorLoading(item, c.bytes);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    // When the emitter count is refused the abilities have already been read, so this compares a
    // filled list as well as empty ones.
    EXPECT_EQ(item.GetAbilityCount(), item.abilities.GetCount()) << c.what;
    EXPECT_LE(item.emitters.GetCount(), 1) << c.what;
  }
}

TEST_F(ItemRecordTest, ARecordCutShortAnywhereIsAReadErrorAndLeavesAConsistentItem) {
  GameCtrl ctrl;
  const Bytes whole = Saved(FullItem());
  // Starts at 2, so the version is whole and the cut falls into the item's own fields, up to the
  // last byte, which is combine. Each of these shortened records has to fail.
  for (size_t n = 2; n < whole.size(); ++n) {
    ItemBase item = Reader();
    const std::string message = ErrorLoading(item, Bytes(whole.begin(), whole.begin() + long(n)));
    ASSERT_NE(message, "(no error)") << n;
    EXPECT_EQ(item.GetAbilityCount(), item.abilities.GetCount()) << n;
  }
}

// With BRASK_WRITE_SEEDS naming a folder, the records of these tests are written there: the
// seed corpus of the item record fuzz target (an engine item's record behind its version).
TEST_F(ItemRecordTest, WritesSeedsWhenAsked) {
  const char* folder = std::getenv("BRASK_WRITE_SEEDS");
  if (!folder) GTEST_SKIP() << "BRASK_WRITE_SEEDS not set";
  std::filesystem::create_directories(folder);
  const ItemBase s = FullItem();
  // The oldest version that is read, the last with a one-byte position, the first with
  // requiresLevel, the last with an int value, and the current one.
  for (int v : {175, 233, 248, 269, 275}) {
    const Bytes bytes = OldRecord(v, s);
    // The string is built from a range, so zero bytes in the record do not end it.
    WriteWholeFile(std::string(folder) + "/item-v" + std::to_string(v), std::string(bytes.begin(), bytes.end()));
  }
}

}  // namespace
