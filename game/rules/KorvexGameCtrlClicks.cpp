// The game's controller: what the mouse points at in the world, which cursor interaction an
// element offers, and what a click on the game view means for the hero (a command of the
// player's input controller).
#include <cmath>

#include "engine/gui/RVM_Gui.h"
#include "engine/gui/RVM_GuiField.h"
#include "game/gui/ItemDragBase.h"
#include "game/gui/ObjectNameGui.h"
#include "game/rules/KorvexClickableElementCriteriaValidator.h"
#include "game/rules/KorvexGameCtrl.h"
#include "game/rules/SkillTreeEntry.h"
#include "world/creatures/CreatureObj_KX.h"
#include "world/creatures/KorvexInputCtrl.h"

namespace {

// Whether the hero stands close enough to use the element.
bool HeroReaches(CreatureObj* hero, WorldElem* element) {
  if (!hero || !element) return false;
  return element->IsPointInReach(hero->x, hero->y, hero->size + hero->GetUseSize());
}

// A creature's selectable state: negative for a creature that the cursor never takes (the
// world-object key "highlight").
int SelectableState(WorldElem* element) {
  const auto* object = dynamic_cast<SceneObject*>(element);
  return object ? object->highlight : 0;
}

// A creature's or a used object's click value: above 0 for one that is clickable although it is
// neither hostile nor accepted otherwise (the world-object key "ClickSize").
float ClickValue(WorldElem* element) {
  const auto* object = dynamic_cast<SceneObject*>(element);
  return object ? object->GetClickSize() : -1.0f;
}

// The game view's mouse hook: the GUI root hands it every mouse event that no window took; a
// press there is a click on the world.
void OnGameViewMouse(int button, int kind, int, int) {
  if (kind != RVM_GuiField::kPress) return;
  if (KorvexGameCtrl* ctrl = g_KorvexGameCtrl) ctrl->OnWorldClick(button, false);
}

// The object of the name label under the cursor, else null: the label shown over a creature
// or item stands for it.
WorldElem* LabelledObjectUnderCursor() {
  if (!g_Gui || !g_Gui->GetRoot()) return nullptr;
  for (RVM_GuiField* field = g_Gui->GetRoot()->GetFieldUnderMouse(); field; field = field->GetParent())
    if (auto* label = dynamic_cast<ObjectNameGui*>(field)) return label->GetObject();
  return nullptr;
}

}  // namespace

// --- the clickable-element test ----------------------------------------------------------

bool KorvexClickableElementCriteriaValidator::IsValid(WorldElem* element) {
  if (!element || !ctrl) return false;
  const int type = element->GetType();
  if (type != kElemCreature && type != kElemItem) return false;
  if (!ctrl->IsSeenThroughFog(element)) return false;
  CreatureObj* hero = ctrl->GetMainCharacter();
  // A player's hero is clickable only as the controller's player test allows (a fallen
  // fellow player).
  if (element->IsPlayerCreature()) return ctrl->IsDyingOtherCreature(element);

  const bool hostile = KorvexGameCtrl::IsHostileToHero(hero, element);
  const bool byHostility = ((flags & kHostile) && hostile) || ((flags & kNotHostile) && !hostile);
  if (type == kElemCreature) {
    const bool dead = element->IsDead();
    if (!(flags & (dead ? kDead : kAlive)) || SelectableState(element) < 0) return false;
    if (byHostility) return true;
    return ctrl->IsDeadHighlightTarget(element) || ClickValue(element) > 0.0f;
  }
  // An object with a use script that is not taken by its hostility is still clickable when it
  // has a click size, as a creature is: a chest that the hero opens is not hostile to him.
  if (!element->onUse.IsEmpty()) return byHostility || ClickValue(element) > 0.0f;
  return element->IsTargetable() || (flags & kNotUsable) != 0;
}

// --- the controller's operations ---------------------------------------------------------

void KorvexGameCtrl::InstallWorldClickHook() {
  if (!g_Gui) return;
  g_Gui->SetMouseHook(OnGameViewMouse);
  g_Gui->SetDropHookFunction(GameDropHook);
}

void KorvexGameCtrl::InitView() {
  // Clicks on the world reach the game through the GUI root's hook for events no window took.
  InstallWorldClickHook();
  // The key bindings and key names of the controls files, when the game ships them.
  LoadControls();
  KorvexGameCtrlBase::InitView();
}

bool KorvexGameCtrl::IsSeenThroughFog(WorldElem* element) {
  if (!element || world.fogOfWar != 3) return true;
  // On screen: inside the view's circle, in an active grid cell.
  const Vec2 centre = world.GetViewCentre();
  if (std::hypot(element->x - centre.x, element->y - centre.y) > world.GetViewRadius()) return false;
  const int column = int(std::floor(element->x / float(WorldCtrl::kGridCellSize)));
  const int row = int(std::floor(element->y / float(WorldCtrl::kGridCellSize)));
  if (!world.IsCellActive(column, row)) return false;
  // At least half visible: the fog's visibility at the floor vertex nearest the element.
  if (!(world.tileW > 0.0f) || !(world.tileH > 0.0f) || world.floorVertices.empty()) return false;
  const float fx = std::round(element->x / world.tileW), fy = std::round(element->y / world.tileH);
  if (!(fx >= 0.0f && fx <= float(world.W) && fy >= 0.0f && fy <= float(world.H))) return false;
  const size_t index = size_t(fx) + size_t(fy) * (size_t(world.W) + 1);
  if (index >= world.floorVertices.size()) return false;
  return world.floorVertices[index].visibility >= 0.5f;
}

SkillTreeEntry* KorvexGameCtrl::GetSlotSkill(int type, bool resolve, bool allowPlaceholder) {
  CreatureObj* hero = GetMainCharacter();
  auto* input = hero ? dynamic_cast<KorvexInputCtrl*>(hero->controller) : nullptr;
  if (!input) input = GetPlayerInputCtrl();
  return input ? input->GetSlotSkill(type, resolve, allowPlaceholder) : nullptr;
}

bool KorvexGameCtrl::IsHostileToHero(CreatureObj* hero, WorldElem* element) {
  if (!hero || !element || element == hero) return false;
  if (element->GetType() == kElemCreature && element->IsDead()) return false;
  return hero->IsHostileTo(element, true);
}

bool KorvexGameCtrl::IsDeadHighlightTarget(WorldElem* element) {
  CreatureObj* hero = GetMainCharacter();
  if (!element || !hero || !element->IsDead()) return false;
  SkillTreeEntry* skill = GetSlotSkill(1, true, false);
  if (!skill || skill->NoSkill || !skill->HighlightDeadMonsters) return false;
  return CombatTeamsHostile(element->GetParty(), hero->GetParty());
}

void KorvexGameCtrl::UpdateHoveredElement() {
  if (IsModalGuiOpen(0) != 0) {
    hoveredElement = nullptr;
    return;
  }
  KorvexClickableElementCriteriaValidator validator(this, KorvexClickableElementCriteriaValidator::kHoverFlags);
  hoveredElement = PickAtMouse(&validator, searchRadius);
}

int KorvexGameCtrl::GetInteraction(WorldElem* element) {
  if (!element || element != hoveredElement.Get()) return 0;
  CreatureObj* hero = GetMainCharacter();
  if (element->GetType() != kElemCreature) {
    if (!element->onUse.IsEmpty() && useMode) return HeroReaches(hero, element) ? 3 : 1;
    return 1;
  }
  if (SelectableState(element) < 0) return 0;
  if (IsDeadHighlightTarget(element)) return 2;
  const bool reached = HeroReaches(hero, element);
  if (useMode) return reached ? 3 : 1;
  return reached ? 0 : 1;
}

WorldElem* KorvexGameCtrl::GetTargetCreature() {
  WorldElem* hovered = hoveredElement.Get();
  if (hovered && hovered->GetType() == kElemCreature) return hovered;
  return KorvexGameCtrlBase::GetTargetCreature();
}

void KorvexGameCtrl::OnWorldClick(int button, bool forced) {
  if (hand.GetCount() > 0) {
    DropHandItemIntoWorld();
    return;
  }
  if (!forced && (mouseOverGui || (g_Gui && g_Gui->IsMouseOverWindow()))) {
    // A name label under the cursor does not take the click from the world: a skill hotkey's
    // click there acts on the labelled object, as a press on the label does.
    WorldElem* labelled = LabelledObjectUnderCursor();
    if (!labelled) return;
    SetHoveredElement(labelled);
    forced = true;
  }
  auto* hero = dynamic_cast<CreatureObj_KX*>(GetMainCharacter());
  if (!hero) return;
  auto* input = dynamic_cast<KorvexInputCtrl*>(GetInputCtrl(0));
  if (!input) {
    Error("Invalid input selected: %i", 0);
    return;
  }

  // The element under the mouse where the press happened: the hover of the last drawn frame
  // was searched where the cursor was then, and the cursor's last move and the press may be
  // read in one frame (a slow frame, a quick click). A forced click (a press on a creature's
  // name label) keeps the element that its sender set.
  if (!forced) UpdateHoveredElement();
  WorldElem* hovered = hoveredElement.Get();
  // The point a command acts at: the hovered element's position, else the ground under the
  // mouse; false when there is neither.
  auto pointUnderMouse = [&](float* point) {
    if (hovered) {
      point[0] = hovered->x;
      point[1] = hovered->y;
      return true;
    }
    return input->GetMouseGroundPoint(point, false);
  };
  auto groundUnderMouse = [&](float* point) { return input->GetMouseGroundPoint(point, false); };
  const bool forceAttack = input->IsButtonHeld(3);
  float point[2] = {0.0f, 0.0f};

  // The skill button: the hero's active skill on a target it searches, or at the point.
  auto useSkill = [&]() {
    SkillTreeEntry* skill = GetSlotSkill(1, true, false);
    if (!skill || !skill->strategy) return;
    if (clickScheme > 0 && forceAttack) {
      if (pointUnderMouse(point)) input->AttackPoint(skill->strategy, true, point[0], point[1]);
      return;
    }
    if (skill->TargetMode != 0) {
      KorvexClickableElementCriteriaValidator validator(this, skill->TargetFilter);
      if (WorldElem* target = PickAtMouse(&validator, searchRadius)) {
        input->AttackElement(target, skill->strategy, true);
        return;
      }
      if (skill->TargetMode == 2) return;
    }
    if (pointUnderMouse(point)) input->AttackPoint(skill->strategy, true, point[0], point[1]);
  };

  if (clickScheme <= 0) {
    if (button == primaryButton) {
      KI_Strategy* weapon = hero->ChooseWeaponStrategy();
      if (forceAttack) {
        if (pointUnderMouse(point)) input->AttackPoint(weapon, false, point[0], point[1]);
      } else if (hovered && IsHostileToHero(hero, hovered)) {
        input->AttackElement(hovered, weapon, false);
      } else if (hovered) {
        input->GoToElement(hovered);
      } else if (groundUnderMouse(point)) {
        input->GoToPoint(point[0], point[1]);
      }
    } else if (button == skillActionButton) {
      useSkill();
    }
    return;
  }

  if (button == primaryButton) {
    if (hovered && !IsHostileToHero(hero, hovered) && hovered->IsTargetable())
      input->GoToElement(hovered);
    else if (groundUnderMouse(point))
      input->GoToPoint(point[0], point[1]);
  } else if (button == skillActionButton) {
    useSkill();
  } else if (button == secondaryButton) {
    KI_Strategy* weapon = hero->ChooseWeaponStrategy();
    if (!forceAttack) {
      KorvexClickableElementCriteriaValidator validator(this, KorvexClickableElementCriteriaValidator::kHoverFlags);
      WorldElem* target = PickAtMouse(&validator, searchRadius);
      if (target && IsHostileToHero(hero, target)) {
        input->AttackElement(target, weapon, false);
        return;
      }
      if (!target && controlSwitch == 2) return;
    }
    if (pointUnderMouse(point)) input->AttackPoint(weapon, false, point[0], point[1]);
  }
}
