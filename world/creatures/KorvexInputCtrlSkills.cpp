// The player controller's damage history, skill slots and skill scripts: the buckets of damage
// dealt that give a recent damage per second, the slotted skills' update scripts, the skills'
// damage factor scripts and the test by which the skill tree lets a skill advance.
//
// The history keeps damageHistory[historyCount] buckets over historyWindow seconds; the
// constructor makes at least one bucket. A window of 0 s keeps every time in bucket 0 and
// answers an average of 0, so nothing here divides by a zero width.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "game/control/GameCtrl.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

// The highest skill level the skill tree lets a skill advance to.
constexpr int kMaxAdvanceSkillLevel = 5;
// RequireLogic: one learned required skill suffices.
constexpr int kRequireAnyLearned = 2;
constexpr int kSkillTypeActive = 1, kSkillTypeOffensive = 2, kSkillTypeDefensive = 3;

// A bucket index taken into 0 .. count - 1, negative indices too.
int WrapBucket(int64_t index, int count) {
  const int64_t r = index % count;
  return int(r < 0 ? r + count : r);
}

// Runs a skill's factor script for the creature (its element and current script object) to its
// end and reads its number; anything but an Int or a Float counts as 1.
float RunFactorScript(GameCtrl* game, const String& script, CreatureObj* creature, const char* label) {
  if (script.IsEmpty() || !game) return 1.0f;
  const ScriptArgument result = game->CallScriptForObject(script.CStr(), creature, label);
  if (result.type == kScriptInt || result.type == kScriptFloat) return result.GetFloat();
  return 1.0f;
}

}  // namespace

// --- the input controller's slots ---------------------------------------------------------------

void KorvexInputCtrl::Update(float dt) {
  InputCtrl::Update(dt);
  // The buckets the history has just entered are emptied before they collect; a step past the
  // whole window empties each bucket once. A step that is not a number leaves the clock alone.
  if (std::isfinite(dt)) {
    const int before = BucketIndex(historyTime);
    historyTime += dt;
    if (damageHistory && historyCount > 0) {
      const int64_t entered = std::min<int64_t>(int64_t(BucketIndex(historyTime)) - before, historyCount);
      for (int64_t k = 1; k <= entered; ++k) damageHistory[WrapBucket(int64_t(before) + k, historyCount)] = 0.0f;
    }
  }
  // The held hotkey skill runs no script of its own.
  RunSkillUpdateScript(activeSkill, dt);
  RunSkillUpdateScript(defensiveSkill, dt);
  RunSkillUpdateScript(offensiveSkill, dt);
}

void KorvexInputCtrl::RecordDealtDamage(float amount) {
  // A disabled controller (a conversation, a cut scene) and an AI controller under the AI hold
  // keep no record; only real damage enters, so a stray value cannot spoil the whole window.
  if (IsDisabled(false)) return;
  if (!damageHistory || historyCount <= 0 || !(amount > 0.0f) || !std::isfinite(amount)) return;
  damageHistory[WrapBucket(BucketIndex(historyTime), historyCount)] += amount;
}

// --- damage history ---------------------------------------------------------------------------

int KorvexInputCtrl::BucketIndex(float t) const {
  if (historyCount <= 0) return 0;
  const float width = std::fabs(historyWindow / float(historyCount));
  if (!(width > 0.0f)) return 0;
  const double index = std::floor(double(t) / double(width));
  if (std::isnan(index)) return 0;
  return int(std::clamp(index, double(INT_MIN), double(INT_MAX)));
}

float KorvexInputCtrl::GetAverageDamageDealt() const {
  if (!damageHistory || historyCount <= 0) return 0.0f;
  const float span = std::fabs(historyWindow);
  if (!(span > 0.0f) || !std::isfinite(span)) return 0.0f;
  // The bucket k steps back weighs N - k: the current one N, the oldest 1.
  const int n = historyCount;
  const int current = BucketIndex(historyTime);
  double weighted = 0.0;
  for (int k = 0; k < n; ++k) weighted += double(damageHistory[WrapBucket(int64_t(current) - k, n)]) * double(n - k);
  const double weights = double(n) * double(n + 1) / 2.0;
  return float(double(n) * weighted / (double(span) * weights));
}

// --- skill slots and skill scripts ------------------------------------------------------------

SkillTreeEntry* KorvexInputCtrl::GetSlotSkill(int type, bool resolve, bool allowPlaceholder) {
  SkillTreeEntry* entry = nullptr;
  switch (type) {
    case kSkillTypeActive: entry = hotkeySkill ? hotkeySkill : activeSkill; break;
    case kSkillTypeOffensive: entry = offensiveSkill; break;
    case kSkillTypeDefensive: entry = defensiveSkill; break;
    default: return nullptr;
  }
  if (entry && resolve)
    if (KorvexGameCtrl* game = GetKorvexGameCtrl()) entry = game->ResolveNextLevelSkill(entry, true, true);
  if (entry && entry->NoSkill && !allowPlaceholder) return nullptr;
  return entry;
}

void KorvexInputCtrl::RunSkillUpdateScript(SkillTreeEntry* skill, float dt) {
  if (!skill || !(dt > 0.0f)) return;
  skill->updateTimer -= dt;
  if (!(skill->updateTimer < 0.0f)) return;
  // The timer comes back above 0 by whole intervals; however many intervals went by, the
  // script runs once. An interval of 0 runs the script in every frame.
  const float interval = std::fabs(skill->UpdateScriptInterval);
  if (interval > 0.0f)
    skill->updateTimer = float(std::fmod(double(skill->updateTimer), double(interval)) + double(interval));
  else
    skill->updateTimer = 0.0f;
  GameCtrl* game = GetGameCtrl();
  if (skill->UpdateScript.IsEmpty() || !game) return;
  // On a script thread of its own, with the hero as the script's element.
  game->CallScriptForObject(skill->UpdateScript.CStr(), GetMainCreature(), "Skill UpdateScript", 255, true);
}

float KorvexInputCtrl::GetWeaponDamageFactor(SkillTreeEntry* skill, CreatureObj* creature) {
  if (!skill) return 1.0f;
  return RunFactorScript(GetGameCtrl(), skill->damWeaponFactorScript, creature, "WeaponDamageFactorScript");
}

float KorvexInputCtrl::GetDamageReceiveFactor(SkillTreeEntry* skill, CreatureObj* creature) {
  if (!skill) return 1.0f;
  return RunFactorScript(GetGameCtrl(), skill->damReceiveFactorScript, creature, "DamageReceiveFactorScript");
}

float KorvexInputCtrl::GetDamageDealFactor(SkillTreeEntry* skill, CreatureObj* creature) {
  if (!skill) return 1.0f;
  return RunFactorScript(GetGameCtrl(), skill->damDealFactorScript, creature, "DamageDealFactorScript");
}

// --- the skill tree's advance test ------------------------------------------------------------

bool CanAdvanceSkill(SkillTreeEntry* entry, CreatureObj* hero) {
  if (!entry || !hero) return false;
  // A learned last level has nowhere to go.
  if (entry->learned && entry->NextLevelSkill.IsEmpty()) return false;
  KorvexGameCtrl* game = g_KorvexGameCtrl.Get();
  if (!game) return false;
  // The tree's entry of that name must lead to a level the tree holds, and not beyond the
  // highest level a skill may reach.
  SkillTreeEntry* own = game->FindSkillByName(entry->name.CStr());
  SkillTreeEntry* next = own ? game->FindSkillByName(own->NextLevelSkill.CStr()) : nullptr;
  if (!next || next->SkillLevel > kMaxAdvanceSkillLevel) return false;

  bool anyRequired = false, anyLearned = false;
  for (const SkillTreeEntry* required : entry->requiredSkills) {
    if (!required) continue;
    anyRequired = true;
    if (required->learned)
      anyLearned = true;
    else if (entry->RequireLogic != kRequireAnyLearned)
      return false;
  }
  if (entry->RequireLogic == kRequireAnyLearned && anyRequired && !anyLearned) return false;

  for (const String& name : entry->DisallowSkill) {
    if (name.IsEmpty()) continue;
    const SkillTreeEntry* excluded = game->FindSkillByName(name.CStr());
    if (excluded && excluded->learned) return false;
  }

  const auto* creature = dynamic_cast<const CreatureObj_KX*>(hero);
  const int points = creature ? creature->skillPoints : 0;
  return hero->GetLevel() >= entry->RequLevel && points >= entry->AdvanceCost;
}
