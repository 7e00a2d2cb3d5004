// The world's effect list: new effect objects, their deletion and their per-frame step.
#include <cmath>

#include "world/control/WorldCtrl.h"

int WorldCtrl::NewEffectObj(VisualEffect* effect, int kind, int listIndex, float px, float py, float pz, float angle,
                            WorldElemGridBase* parent) {
  const int id = effectObjects.Add();
  EffectObj* object = effectObjects.GetSlot(id);
  object->world = this;
  object->objectId = id;
  object->m_Effect = effect;
  object->m_Kind = kind;
  object->m_ListIndex = listIndex;
  object->m_Element = effect ? effect->GetElement(kind, listIndex) : nullptr;
  object->m_Pos = {px, py, pz};
  object->m_Rotation[0] = object->m_Rotation[1] = 0.0f;
  object->m_Rotation[2] = std::sin(angle / 2.0f);
  object->m_Rotation[3] = std::cos(angle / 2.0f);
  object->angle = WrapAngle(angle);
  object->m_Active = 1;
  if (auto* carrier = parent ? dynamic_cast<WorldElem*>(parent) : nullptr) {
    WorldElem::AttachChild(carrier, object);
    object->backDraw *= carrier->backDraw;
    object->groundFlags = carrier->groundFlags;
    object->groundZ = carrier->groundZ;
  }
  g_EffectSystem = &effectSystem;
  return id;
}

void WorldCtrl::DelEffect(int id) {
  if (!effectObjects.GetSlot(id)) {
    Warning("Invalid effect id in DelEffect: %i", id);
    return;
  }
  effectObjects.Delete(id);
}

void WorldCtrl::UpdateEffects(float dt) {
  ++effectFrame;
  const int r4 = (int(tileW) * visibleTiles / 2 + 511) / 512 + 4;
  const float v = float(r4) - 0.5f;
  const Vec2 centre = GetViewCentre();
  const int cx = SweepCell(centre.x), cy = SweepCell(centre.y);
  for (int i = cx - r4; i <= cx + r4; ++i)
    for (int j = cy - r4; j <= cy + r4; ++j) {
      if (!IsCellInGrid(i, j)) continue;
      const float d = std::sqrt(float((i - cx) * (i - cx) + (j - cy) * (j - cy)));
      if (d > v) continue;
      VSD_GridCell& cell = *GetGridCell(i, j);
      // Deleting an effect takes it out of this list, so the walk goes backwards.
      for (int k = cell.effects.GetCount() - 1; k >= 0; --k) {
        auto* effect = static_cast<EffectObj*>(cell.effects.GetAt(k));
        if (!effect || effect->updateFrame == effectFrame) continue;
        if (effect->IsExpired()) {
          DelEffect(effect->objectId);
          continue;
        }
        effect->Update(dt);
        effect->UpdateFade(dt);
        effect->updateFrame = effectFrame;
        if (effect->timeOfDeath > 0.0) {
          const float rest = float(effect->timeOfDeath - GetGameTime());
          // The fade-out starts while the effect is still visible.
          if (rest < 0.2f && effect->GetOpacity() > 0.0f && effect->fadeSpeed == 0.0f) SetObjFade(effect, rest, true);
        }
        if (effect->parent.Get()) effect->UpdateTransform();
      }
    }
}
