// Rotation key lists in their file form, by their bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "core/Error.h"
#include "core/File.h"
#include "engine/scene/RVM_Keys.h"

namespace {

// Three keys linked as the key insertion links them, each with distinct data.
struct ThreeKeys {
  RVM_RotKey first, second, third;
  ThreeKeys() {
    RVM_RotKey* keys[3] = {&first, &second, &third};
    for (int i = 0; i < 3; ++i) {
      RVM_RotKey& k = *keys[i];
      k.time = 0.5f * float(i + 1);
      k.kind = static_cast<uint16_t>(i == 2 ? 7 : i);
      k.data.axis = Vec3{0.0f, 0.0f, 1.0f};
      k.data.angle = 0.25f * float(i);
      k.data.tension = 1.0f + float(i);
      k.data.easeIn = 0.1f * float(i);
      k.data.easeOut = 0.2f;
      k.data.value = RVM_Quaternion{0.0f, 0.0f, 0.1f * float(i), 1.0f};
      k.data.inControl = RVM_Quaternion{0.5f, 0.0f, 0.0f, float(i)};
      k.data.outControl = RVM_Quaternion{0.0f, 0.5f, 0.0f, float(i)};
    }
    first.next = &second;
    second.previous = &first;
    second.next = &third;
    third.previous = &second;
  }
};

void FreeAfter(RVM_RotKey& first) {
  RVM_KeyBase<RVM_RotKeyData>* key = first.next;
  while (key) {
    RVM_KeyBase<RVM_RotKeyData>* next = key->next;
    delete key;
    key = next;
  }
  first.next = nullptr;
}

}  // namespace

TEST(RotKeyList, EntriesOf91BytesWithTheirMoreFlags) {
  ThreeKeys keys;
  File file;
  ASSERT_TRUE(file.CreateInMemory(1024));
  EXPECT_EQ(keys.first.Write(file), 3);
  ASSERT_EQ(file.GetCurrentSize(), 273);
  const uint8_t* bytes = file.GetBuffer();
  EXPECT_EQ(bytes[90], 1);
  EXPECT_EQ(bytes[181], 1);
  EXPECT_EQ(bytes[272], 0);
  // Time, kind, then the 84 data bytes in their order (axis at 6, angle at 18, the full
  // rotation at 42, the outgoing control at 74).
  float time, angle, w;
  uint16_t kind;
  std::memcpy(&time, bytes + 91, 4);
  std::memcpy(&kind, bytes + 182 + 4, 2);
  std::memcpy(&angle, bytes + 91 + 6 + 12, 4);
  std::memcpy(&w, bytes + 182 + 6 + 68 + 12, 4);
  EXPECT_EQ(time, 1.0f);
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(angle, 0.25f);
  EXPECT_EQ(w, 2.0f);

  File single;
  ASSERT_TRUE(single.CreateInMemory(128));
  RVM_RotKey alone;
  EXPECT_EQ(alone.Write(single), 1);
  ASSERT_EQ(single.GetCurrentSize(), 91);
  EXPECT_EQ(single.GetBuffer()[90], 0);
}

TEST(RotKeyList, ReadBackGivesTheSameKeys) {
  ThreeKeys keys;
  // Out of order times are written and read as they stand.
  keys.second.time = 9.0f;
  File file;
  ASSERT_TRUE(file.CreateInMemory(1024));
  keys.first.Write(file);
  file.Seek(0);
  RVM_RotKey read;
  EXPECT_EQ(read.Read(file), 3);
  const RVM_KeyBase<RVM_RotKeyData>* original[3] = {&keys.first, &keys.second, &keys.third};
  const RVM_KeyBase<RVM_RotKeyData>* key = &read;
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->time, original[i]->time);
    EXPECT_EQ(key->kind, original[i]->kind);
    EXPECT_EQ(std::memcmp(&key->data, &original[i]->data, sizeof(RVM_RotKeyData)), 0) << i;
    key = key->next;
  }
  EXPECT_EQ(key, nullptr);
  FreeAfter(read);
}

TEST(RotKeyList, AnyNonZeroFlagContinuesAndACutListEndsAtItsLastKey) {
  ThreeKeys keys;
  File file;
  ASSERT_TRUE(file.CreateInMemory(1024));
  keys.first.Write(file);
  file.GetBuffer()[90] = 2;
  file.Seek(0);
  RVM_RotKey read;
  EXPECT_EQ(read.Read(file), 3);
  FreeAfter(read);

  // Data that ends before a flag of 0: the complete keys are kept.
  File cut;
  ASSERT_TRUE(cut.CreateInMemory(1024));
  cut.Write(file.GetBuffer(), 91 + 50);
  cut.Seek(0);
  RVM_RotKey partial;
  int count = -1;
  try {
    count = partial.Read(cut);
  } catch (const ErrorMsg&) {
    // The file reports reading past its end.
    count = 1;
  }
  EXPECT_EQ(count, 1);
  EXPECT_EQ(partial.next, nullptr);
  EXPECT_EQ(partial.time, 0.5f);
  FreeAfter(partial);
}
