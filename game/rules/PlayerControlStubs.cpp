// Placeholder bodies of the skills and the player's control, one group per owner; each owner
// deletes its group when its file defines the operations.
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

// === skills-tree (KorvexGameCtrlSkillTree.cpp) ===
void KorvexGameCtrl::LoadSkills() {}
void KorvexGameCtrl::ReadSkillsConfig(int) {}
SkillTreeEntry* KorvexGameCtrl::ResolveNextLevelSkill(SkillTreeEntry* entry, bool, bool) { return entry; }

// === skills-runtime (KorvexGameCtrlSkillSlots.cpp) ===

// === player-commands (KorvexInputCtrl.cpp, CreatureObj_KXDodge.cpp) ===
KorvexInputCtrl::KorvexInputCtrl(int kind) : InputCtrl(kind) { SetClassName("KorvexInputCtrl"); }
KorvexInputCtrl::~KorvexInputCtrl() = default;
void KorvexInputCtrl::Reset() { InputCtrl::Reset(); }
void KorvexInputCtrl::Disable(bool stopCreatures) { InputCtrl::Disable(stopCreatures); }
void KorvexInputCtrl::StopPlayerAttack() {}
bool KorvexInputCtrl::GetMouseGroundPoint(float*, bool) { return false; }
void KorvexInputCtrl::PickUpTarget(CreatureObj*) {}
float* KorvexInputCtrl::GetDodgeDirection(float* out, CreatureObj*) {
  out[0] = out[1] = 0.0f;
  return out;
}
bool KorvexInputCtrl::CanUseStrategy(CreatureObj*, KI_Strategy*) { return true; }
bool KorvexInputCtrl::CanUseSkill(CreatureObj*, SkillTreeEntry*) { return true; }
void KorvexInputCtrl::GoToPoint(float, float) {}
void KorvexInputCtrl::GoToElement(WorldElem*) {}
void KorvexInputCtrl::AttackElement(WorldElem*, KI_Strategy*, bool) {}
void KorvexInputCtrl::AttackPoint(KI_Strategy*, bool, float, float) {}
void KorvexInputCtrl::ClearMoveCommand() {}
void KorvexInputCtrl::StopAttack() {}
void KorvexInputCtrl::ResetHeroAI() {}
void KorvexInputCtrl::ResetInputState() {}
void KorvexInputCtrl::ReadInputButtons() {}
void KorvexInputCtrl::GetDirectionKeys(int32_t* out) { out[0] = out[1] = 0; }
bool KorvexInputCtrl::RunDefaultStrategyEntry(CreatureObj*, KI_Strategy*, bool, bool) { return false; }
bool KorvexInputCtrl::IsMoveTargetInReach() { return false; }
void KorvexInputCtrl::OnMoveBlocked(WorldElem*) {}
KorvexGameCtrl* KorvexInputCtrl::GetKorvexGameCtrl() const { return nullptr; }
CreatureObj_KX* KorvexInputCtrl::GetHero() { return nullptr; }
bool CreatureObj_KX::DodgeTowards(const float*) { return false; }
void CreatureObj_KX::OnMoveRefused() { CreatureObj::OnMoveRefused(); }
void CreatureObj_KX::OnMoveBlocked(WorldElemBase* blocker) { CreatureObj::OnMoveBlocked(blocker); }

// === player-frame (KorvexInputCtrlFrame.cpp) ===
void KorvexInputCtrl::UpdatePlayerCreature(float dt) { InputCtrl::UpdatePlayerCreature(dt); }
void KorvexInputCtrl::UpdatePlayerAttack(float) {}

// === player-skills (KorvexInputCtrlSkills.cpp) ===
void KorvexInputCtrl::Update(float dt) { InputCtrl::Update(dt); }
void KorvexInputCtrl::RecordDealtDamage(float) {}
float KorvexInputCtrl::GetAverageDamageDealt() const { return 0.0f; }
SkillTreeEntry* KorvexInputCtrl::GetSlotSkill(int, bool, bool) { return nullptr; }
void KorvexInputCtrl::RunSkillUpdateScript(SkillTreeEntry*, float) {}
float KorvexInputCtrl::GetWeaponDamageFactor(SkillTreeEntry*, CreatureObj*) { return 1.0f; }
float KorvexInputCtrl::GetDamageReceiveFactor(SkillTreeEntry*, CreatureObj*) { return 1.0f; }
float KorvexInputCtrl::GetDamageDealFactor(SkillTreeEntry*, CreatureObj*) { return 1.0f; }
int KorvexInputCtrl::BucketIndex(float) const { return 0; }
bool CanAdvanceSkill(SkillTreeEntry*, CreatureObj*) { return false; }

// === world-clicks (KorvexGameCtrlClicks.cpp) ===
void KorvexGameCtrl::UpdateHoveredElement() {}
void KorvexGameCtrl::OnWorldClick(int, bool) {}
int KorvexGameCtrl::GetInteraction(WorldElem*) { return 0; }
WorldElem* KorvexGameCtrl::GetTargetCreature() { return GameNetworkNode::GetTargetCreature(); }
SkillTreeEntry* KorvexGameCtrl::GetSlotSkill(int, bool, bool) { return nullptr; }
bool KorvexGameCtrl::IsDeadHighlightTarget(WorldElem*) { return false; }
