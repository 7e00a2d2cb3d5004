#pragma once
// Helpers of the tests that take savegame files apart and write them again.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/File.h"
#include "core/String.h"
#include "game/rules/KorvexGameCtrl.h"
#include "world/creatures/CreatureObj_KX.h"

// The decoded content of a file (the program's container taken off); empty when it cannot
// be opened.
inline std::string DecodedFile(const std::string& path) {
  File file;
  if (!file.Open(String(path.c_str()), true, File::kDiskInMemory, false)) return "";
  return std::string(reinterpret_cast<const char*>(file.GetBuffer()), size_t(file.GetCurrentSize()));
}

// Writes content as a character file in the program's cipher container.
inline void WriteCharacterFile(const std::string& path, const std::string& content) {
  File file;
  ASSERT_TRUE(file.Create(String(path.c_str()), false, false));
  file.SetCompression(8);
  file.Write(content.data(), int32_t(content.size()));
  ASSERT_TRUE(file.Close());
}

// The hero's state that the character file carries, away from its defaults: Power Strike and
// Iron Skin learnt, in skill slots 1 and 3, as shortcut 2 and hotkey 4; 3 attribute points,
// 5 skill points, level progress 2 and progressDifficulty 2.
inline void GiveSkillsAndPoints(KorvexGameCtrl* ctrl, CreatureObj_KX* hero) {
  ctrl->LearnSkill("PowerStrike", false, false);
  ctrl->LearnSkill("IronSkin", false, false);
  SkillTreeEntry* strike = ctrl->FindSkillByName("PowerStrike");
  SkillTreeEntry* iron = ctrl->FindSkillByName("IronSkin");
  ASSERT_TRUE(strike && iron);
  ctrl->SetSkillSlot(1, strike);
  ctrl->SetSkillSlot(3, iron);
  ctrl->AssignSkillSlot(2, strike);
  ctrl->AssignSkillDirectSlot(4, iron);
  hero->attributePoints = 3;
  hero->skillPoints = 5;
  hero->levelProgress = 2;
  hero->progressDifficulty = 2;
}

// Little-endian bytes of a savegame file, field by field, so that tests can write bad files
// and those of older versions too.
struct FieldBytes {
  std::string data;
  FieldBytes& U8(uint8_t v) {
    data += char(v);
    return *this;
  }
  FieldBytes& U16(uint16_t v) {
    data += char(v & 0xFF);
    data += char(v >> 8);
    return *this;
  }
  FieldBytes& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) data += char((uint32_t(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  FieldBytes& F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return I32(int32_t(u));
  }
  FieldBytes& F64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) data += char((u >> (8 * i)) & 0xFF);
    return *this;
  }
  // A text of bytes, and one of 16-bit characters, each after its length.
  FieldBytes& Str(const std::string& s) {
    I32(int32_t(s.size()));
    data += s;
    return *this;
  }
  FieldBytes& Wide(const std::u16string& s) {
    I32(int32_t(s.size()));
    for (char16_t c : s) U16(uint16_t(c));
    return *this;
  }
  FieldBytes& Raw(const std::string& s) {
    data += s;
    return *this;
  }
};

// The little-endian 32-bit value at the offset.
inline int32_t GetI32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
  return int32_t(v);
}
