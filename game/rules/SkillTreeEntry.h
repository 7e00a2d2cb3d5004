#pragma once
// One skill of the skill tree, with the back indices of the shortcut and hotkey slots that
// hold it. The skills configuration fills in the rest.

#include <cstdint>

#include "core/String.h"

struct SkillTreeEntry {
  String name;
  int32_t ID = -1;
  int32_t type = 0;
  bool ownClass = false;
  bool NoSkill = false;
  int32_t shortcutIndex = -1;
  int32_t hotkeyIndex = -1;
};
