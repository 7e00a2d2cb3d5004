// The character sheet and the skill tree in the game's controller: their creation and
// placing, the keys that open them (they hide each other and the mission log, and stay shut
// while the pause menu or the trade window is open), the learning rule their icons ask, the
// key names of the skill slots and the textures every skill icon draws with.

#include <string>

#include "core/Log.h"
#include "engine/gfx/RVM_Gfx.h"
#include "engine/gui/Controls.h"
#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiInputText.h"
#include "engine/gui/RVM_InputKeyboard.h"
#include "game/gui/GuiResources.h"
#include "game/rules/KorvexGameCtrl.h"
#include "platform/dinput/ScanCodes.h"
#include "platform/fs/PathResolver.h"
#include "world/creatures/CreatureObj_KX.h"

namespace {

constexpr char kSkillAdvancePicture[] = "graphics/gui/ui_icon_advance.png";
// A skill chain's levels go up to this one.
constexpr int kHighestSkillLevel = 5;

}  // namespace

// --- the learning rule and the icons' resources ---------------------------------------------

bool KorvexGameCtrl::CanLearnSkill(SkillTreeEntry* entry, CreatureObj* creature) {
  auto* hero = dynamic_cast<CreatureObj_KX*>(creature);
  if (!entry || !hero || entry->name.IsEmpty() || FindSkillByName(entry->name.CStr()) != entry) return false;
  // The step learned is the entry itself, or the next level of a learned one.
  SkillTreeEntry* step = entry;
  if (entry->learned) {
    step = FindSkillByName(entry->NextLevelSkill.CStr());
    if (!step || step->SkillLevel > kHighestSkillLevel) return false;
  }
  // The rules of the step: its required and disallowed skills, its level and its cost.
  int required = 0, learnedRequired = 0;
  for (const SkillTreeEntry* other : step->requiredSkills) {
    if (!other) continue;
    ++required;
    if (other->learned) ++learnedRequired;
  }
  if (required > 0 && (step->RequireLogic == 2 ? learnedRequired == 0 : learnedRequired < required)) return false;
  for (const String& name : step->DisallowSkill) {
    const SkillTreeEntry* other = FindSkillByName(name.CStr());
    if (other && other->learned) return false;
  }
  if (hero->level < step->RequLevel) return false;
  return step->AdvanceCost <= hero->skillPoints;
}

namespace {

// The label of slot index of a row of skill slots (the shortcuts or the direct hotkeys): the
// display name of the key bound to the slot's action (firstAction + index), read again when
// the binding changed; empty for an index outside the row.
template <size_t N>
const wString& BoundKeyLabel(int index, int firstAction, wString (&labels)[N], KeyCode (&keys)[N], bool (&read)[N]) {
  static const wString none;
  if (index < 0 || index >= int(N)) return none;
  const KeyCode& binding = g_Controls.GetAction(firstAction + index).first;
  if (!read[index] || keys[index] != binding) {
    keys[index] = binding;
    labels[index] = g_Controls.GetKeyDisplayName(binding);
    read[index] = true;
  }
  return labels[index];
}

}  // namespace

const wString& KorvexGameCtrl::GetShortcutLabel(int index) {
  return BoundKeyLabel(index, kActionSkill1, shortcutLabels, shortcutLabelKeys, shortcutLabelsRead);
}

const wString& KorvexGameCtrl::GetHotkeyLabel(int index) {
  return BoundKeyLabel(index, kActionSkillDirect1, hotkeyLabels, hotkeyLabelKeys, hotkeyLabelsRead);
}

RVM_Texture& KorvexGameCtrl::GetSkillLevelIcon(int level) {
  return skillLevelIcons[level < 0 ? 0 : (level > kHighestSkillLevel ? kHighestSkillLevel : level)];
}

// --- creation, placing and keys -------------------------------------------------------------

void KorvexGameCtrl::CreateCharacterWindows() {
  if (!g_Gui) return;
  GiveWindowTexture(*characterGui, kCharacterWindowPicture);
  if (g_Gfx && g_Gfx->IsDeviceCreated() && platform::PathExists(CharacterGui::kSceneFile)) {
    try {
      RVM_Gfx::LoadScene(g_Gfx, CharacterGui::kSceneFile, characterGui->scene, 0);
      if (characterGui->scene.GetCameraCount() < 1) Error("Camera nr %i does not exist", 0);
      characterGui->scene.SetActiveCamera(0);
      characterGui->scene.SetDoLoop(1);
    } catch (const ErrorMsg&) {
      // Reported; the sheet shows no stage.
      characterGui->scene.Clear();
    }
  } else if (g_Gfx && g_Gfx->IsDeviceCreated()) {
    Warning("Can not open file '%s'", CharacterGui::kSceneFile);
  }
  if (characterGui->GetParent() == nullptr) g_Gui->AddWindow(characterGui.get());
  characterGui->Show(0);
  characterGui->BuildLayout();
  characterGui->ShowCloseButton(840, 29, 21, 21, u"");
  characterGui->SetCharacter(dynamic_cast<CreatureObj_KX*>(GetMainCharacter()));

  GiveWindowTexture(skillTreeGui, kSkillWindowPicture);
  if (skillTreeGui.GetParent() == nullptr) g_Gui->AddWindow(&skillTreeGui);
  skillTreeGui.Show(0);
  skillTreeGui.ShowCloseButton(840, 29, 21, 21, u"");
  LoadOptionalTexture(skillAdvanceIcon, kSkillAdvancePicture);
  for (int i = 0; i <= kHighestSkillLevel; ++i) {
    String name;
    name.Format("graphics/gui/ui_icon_level_0%i.png", i);
    LoadOptionalTexture(skillLevelIcons[i], name.CStr());
  }
  skillTreeGui.Rebuild(skillTree);
  LayoutCharacterWindows();
}

void KorvexGameCtrl::LayoutCharacterWindows() {
  characterGui->SetRelativePos(0.5f, 0.5f);
  skillTreeGui.SetRelativePos(0.5f, 0.5f);
}

void KorvexGameCtrl::UpdateCharacterWindows() {
  // A slot key the skill tree took last frame is the game's again.
  skipHotkeysOnce = false;
}

void KorvexGameCtrl::OnHeroLevelUp(int newLevel) {
  KorvexGameCtrlBase::OnHeroLevelUp(newLevel);
  skillTreeGui.InvalidateButtons();
}
