// Placeholder bodies of the skills and the player's control, one group per owner; each owner
// deletes its group when its file defines the operations.
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

// === skills-tree (KorvexGameCtrlSkillTree.cpp) ===

// === skills-runtime (KorvexGameCtrlSkillSlots.cpp) ===
void KorvexGameCtrl::SetSkillSlot(int, SkillTreeEntry*) {}
void KorvexGameCtrl::ResetSkillSlots() {}
void KorvexGameCtrl::FillEmptySkillSlots() {}
void KorvexGameCtrl::LearnSkill(const char*, bool, bool) {}
void KorvexGameCtrl::UpdateSkillTreeGui() {}
void KorvexGameCtrl::FillSkillRollup(int) {}
void KorvexGameCtrl::ToggleSkillRollup(int) {}
wString KorvexGameCtrl::BuildSkillInfoText(SkillTreeEntry*) { return wString(); }
void KorvexGameCtrl::UpdateSkillPropsText(SkillTreeEntry*) {}
void KorvexGameCtrl::ApplySkillItems(CreatureObj_KX*) {}
void KorvexGameCtrl::AddSpecialBonus(EventObj*, const ItemBase*, CreatureObj_KX*) {}
int KorvexGameCtrl::CanUseActiveSkill() { return 1; }
bool KorvexGameCtrl::HasManaForStrategy(KI_Strategy*, CreatureObj*) { return true; }
bool KorvexGameCtrl::HasManaForSkill(SkillTreeEntry*, CreatureObj*) { return true; }
KorvexInputCtrl* KorvexGameCtrl::GetPlayerInputCtrl() { return nullptr; }

// === player-commands (KorvexInputCtrl.cpp, CreatureObj_KXDodge.cpp) ===

// === player-frame (KorvexInputCtrlFrame.cpp) ===

// === player-skills (KorvexInputCtrlSkills.cpp) ===

// === world-clicks (KorvexGameCtrlClicks.cpp) ===
