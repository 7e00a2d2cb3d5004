#pragma once
// One skill of the hero's skill tree. A skill with several levels is a chain of entries linked
// by NextLevelSkill, each level an entry of its own. The skills configuration fills the record
// (KorvexGameCtrlSkillTree.cpp); the slots, learning and texts use it while a game runs.

#include <cstdint>

#include "core/DynaMem.h"
#include "core/String.h"
#include "engine/gfx/RVM_Texture.h"
#include "game/data/CreatureEffectSlots.h"
#include "game/rules/Item_KX.h"

struct KI_Strategy;

// The effects a skill shows on the hero while it sits in a slot.
using SkillEffectList = DynaMem<VisualEffectIntern, 4, 1>;

struct SkillTreeEntry {
  static constexpr int kRequirementCount = 4;
  static constexpr int kEffectListCount = 10;

  int32_t type = 0;  // 0 none, 1 active, 2 offensive, 3 defensive
  int32_t ID = -1;   // the number by which the creature's skill bonus list names the skill
  String name;       // the entry name, the key of the tree
  wString displayName;
  wString info;
  wString propsText;  // made by the info script
  String InfoScript;
  String RequSkill[kRequirementCount];
  String DisallowSkill[kRequirementCount];
  String NextLevelSkill;
  String nextLevelPlace;  // where the entry's NextLevelSkill was read ("file:'<name>', line: <n>")
  KI_Strategy* strategy = nullptr;  // the AI strategy of an active skill; not owned
  SkillTreeEntry* requiredSkills[kRequirementCount] = {nullptr, nullptr, nullptr, nullptr};
  String SkillIcon;
  RVM_Texture icon;
  int32_t IconGuiPos[2] = {0, 0};  // column and row in the skill tree window; -1, -1 placeholders
  int32_t RequLevel = 0;
  int32_t AdvanceCost = 1;
  uint8_t learned = 0;
  uint8_t learnedAtStart = 0;
  int32_t SkillLevel = 1;
  Item_KX item;  // offensive and defensive skills apply it to the hero's values
  int32_t shortcutIndex = -1;
  int32_t hotkeyIndex = -1;
  int32_t RequireLogic = 1;  // 2: one learned required skill suffices
  uint8_t NoSkill = 0;       // the placeholder of its type that fills an empty slot
  uint8_t ownClass = 0;      // belongs to the skills of the hero's character class
  int32_t effectIndex = 0;   // which effect list shows while the skill sits in a slot
  SkillEffectList effects[kEffectListCount];
  String UpdateScript;
  float UpdateScriptInterval = 1.0f;
  float updateTimer = 0.0f;
  String damDealFactorScript;
  String damReceiveFactorScript;
  String damWeaponFactorScript;
  int32_t WeaponStrategy = 0;  // index of the equipped weapon's strategy that the skill uses
  uint8_t HighlightDeadMonsters = 0;
  int32_t TargetMode = 1;
  int32_t TargetFilter = 5;

  // The effect list shown in a slot (effectIndex clamped to 0 .. 9).
  const SkillEffectList& GetSlotEffects() const {
    return effects[effectIndex < 0 ? 0 : (effectIndex > 9 ? 9 : effectIndex)];
  }
};
