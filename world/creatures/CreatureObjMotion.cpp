// The creature-side pieces of jumps, dodges, knock-back, item use and effect actions: the push
// and its removal, configurable values, the onAction script, action mana, movement codes, the
// sounds played at a creature, pick-up items, the highlight and the material tint before a
// creature is drawn.

#include <cmath>

#include "engine/gfx/RVM_Gfx.h"
#include "game/control/GameCtrl.h"
#include "world/control/WorldCtrl.h"
#include "world/creatures/CreatureObj.h"

void CreatureObj::RemoveKnockBack(const Vec2* direction) {
  const float d2 = direction ? Dot(*direction, *direction) : 0.0f;
  if (!(d2 > 0.0f)) {
    push = {};
    return;
  }
  push = *direction * (Dot(push, *direction) / d2);
}

float CreatureObj::EvaluateCreatureValue(const TransformableAttribute& value) {
  GameCtrl* control = GetGameCtrl();
  if (value.function.IsEmpty() || !control) return value.value;
  return control->ApplyCreatureAttributeFunction(value.function.CStr(), value.value, this);
}

void CreatureObj::RunOnActionScript(const char* name) {
  const char* actionName = name ? name : "";
  if (GameCtrl* control = GetGameCtrl()) control->currentActionName = actionName;
  if (onAction.IsEmpty() || !world) return;
  String label;
  label.Format("onAction:%s", actionName);
  world->CallScript(onAction, this, 1, 1, label, 1, 255);
}

bool CreatureObj::HasManaForAction(const char* name) {
  const ActionEntry* entry = world ? world->GetActionEntry(name, true) : nullptr;
  if (!entry) {
    Error("Action entry '%s' not found", name ? name : "");
    return false;
  }
  return HasMana(float(entry->mana));
}

int CreatureObj::MapMovementCode(int code, int flag) {
  static const int kMapped[8] = {9, 7, 4, 11, 13, 15, 17, 19};
  if (code < 23 || code > 30) return code;
  return kMapped[code - 23] + (flag != 0 ? 1 : 0);
}

void CreatureObj::PlaySoundAtCreature(const char* soundName) {
  if (!soundName || !*soundName || !world) return;
  const Vec2 p = GetPos();
  world->QueueSoundEvent(soundName, -1, this, p.x, p.y, true);
}

bool CreatureObj::IsPickUpItem(const WorldElem* element) {
  return element && element->pickUp != 0 && element->itemRecord != nullptr;
}

bool CreatureObj::IsHighlighted() {
  if (!GetScene()) return false;
  if (highlight == 2) return true;
  GameCtrl* control = GetGameCtrl();
  return control && control->IsSinglePlayerMode() && control->GetInteraction(this) != 0;
}

void CreatureObj::SetDrawMaterial(int flags, float drawOpacity) {
  if (!GetScene()) return;
  uint32_t added = 0;
  if (flags & 1) {
    // Drawn on its own: a grey of the element's opacity, lit up while highlighted.
    const float o = GetOpacity();
    drawMaterial = RVM_Material();
    drawMaterial.diffuse = drawMaterial.ambient = drawMaterial.specular = {o, o, o, 1.0f};
    drawMaterial.emissive = {0.0f, 0.0f, 0.0f, 1.0f};
    if (IsHighlighted()) {
      const GameCtrl* control = GetGameCtrl();
      const float* h = control ? control->gameConstants.highLightEmissAddCol : nullptr;
      if (h) drawMaterial.emissive = {h[0], h[1], h[2], 1.0f};
    }
    drawMaterial.power = 0.0f;
    if (g_Gfx) g_Gfx->sceneMaterialOverride = &drawMaterial;
  } else if (!(flags & 2)) {
    // A slowed creature turns bluish, a frozen one more so; the dead keep their colours.
    float m = 1.0f;
    if (!dead) {
      if (slowFactor > 0.0f) {
        m += 1.0f;
        added = 50u << 16 | 50u << 8 | 100u;
      }
      if (frozen) {
        m += 1.0f;
        added = 70u << 16 | 70u << 8 | 200u;
      }
    }
    drawMaterial.Set(diffuseColor.x, diffuseColor.y, diffuseColor.z * m, specularColor.x, specularColor.y,
                     specularColor.z, ambientColor.x, ambientColor.y, ambientColor.z * m, emissiveColor.x,
                     emissiveColor.y, emissiveColor.z);
    if (g_Gfx) g_Gfx->sceneMaterialOverride = &drawMaterial;
    ApplyDrawStates(drawOpacity);
  }
  drawTint = added;
  if (!(flags & 4)) SetDrawShaderParams(added);
}
