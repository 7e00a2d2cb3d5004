// Placeholder bodies of the skills and the player's control, one group per owner; each owner
// deletes its group when its file defines the operations.
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

// === skills-tree (KorvexGameCtrlSkillTree.cpp) ===

// === skills-runtime (KorvexGameCtrlSkillSlots.cpp) ===

// === player-commands (KorvexInputCtrl.cpp, CreatureObj_KXDodge.cpp) ===

// === player-frame (KorvexInputCtrlFrame.cpp) ===

// === player-skills (KorvexInputCtrlSkills.cpp) ===

// === world-clicks (KorvexGameCtrlClicks.cpp) ===
