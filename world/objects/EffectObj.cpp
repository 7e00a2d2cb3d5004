// The effect element: placement on its carrier, draw alpha and expiry; its record lives with
// the other element records.
#include "world/objects/EffectObj.h"

#include <cmath>

#include "world/control/WorldCtrl.h"
#include "world/objects/WorldElem.h"

EffectObj::EffectObj() {
  Reset();
  elementType = kElemEffect;
  parentOffset = {};
  updateFrame = -1;
}

void EffectObj::SetZ(float height) {
  m_Pos.z = height;
  m_Dirty = 1;
  UpdateTransform();
}

void EffectObj::SetAngle(float value) {
  angle = WrapAngle(value);
  m_Dirty = 1;
  UpdateTransform();
}

float EffectObj::GetGroundZ() {
  if (WorldElemBase* p = parent.Get()) {
    groundZ = p->GetGroundZ();
    return groundZ;
  }
  return WorldElemGridBase::GetGroundZ();
}

void EffectObj::SetPos(float px, float py) {
  if (px == m_Pos.x && py == m_Pos.y) return;
  if (!std::isfinite(px) || !std::isfinite(py)) {
    WarnRefusedPosition(px, py);
    return;
  }
  m_Pos.x = px;
  m_Pos.y = py;
  changed = 1;
  m_Dirty = 1;
  if (m_Effect) UpdateTransform();
}

void EffectObj::UpdateTransform() {
  WorldElemBase* p = parent.Get();
  if (p) {
    if (m_Effect && m_Effect->m_FollowParentRotation) {
      const float a = GetAngle();
      m_Rotation[0] = m_Rotation[1] = 0.0f;
      m_Rotation[2] = std::sin(a / 2.0f);
      m_Rotation[3] = std::cos(a / 2.0f);
    }
  } else if (!m_Dirty) {
    return;
  }
  const bool relative = !m_Absolute;
  if (relative) {
    m_Pos.x -= parentOffset.x;
    m_Pos.y -= parentOffset.y;
    m_Pos.z -= parentOffset.z;
  }
  CheckSetPos(m_Pos.x, m_Pos.y);
  UpdateGridCell();
  z = m_Pos.z;
  if (p) {
    const Vec2 at = p->GetPos();
    parentOffset = {at.x, at.y, p->GetZ() + p->GetGroundZ()};
  } else {
    parentOffset = {0.0f, 0.0f, GetGroundZ()};
  }
  if (relative) {
    m_Pos.x += parentOffset.x;
    m_Pos.y += parentOffset.y;
    m_Pos.z += parentOffset.z;
  }
  m_Dirty = 0;
}

bool EffectObj::IsExpired() const {
  if (IsPastLife()) return true;
  return timeOfDeath > 0.0 && timeOfDeath <= GetGameTime();
}

bool EffectObj::IsShown(bool always, bool ignoreCreature) const {
  if (always) return true;
  const WorldElemGridBase* root = GetRootParent(true);
  if (root == this) return true;
  if (root->elementType == kElemProjectile) return false;
  if (ignoreCreature || root->elementType != kElemCreature) return true;
  const auto* creature = dynamic_cast<const WorldElemBase*>(root);
  return !(creature && creature->IsPlayer());
}

float EffectObj::GetDrawAlpha(float groundHeight) {
  (void)groundHeight;
  float factor = 1.0f;
  const Vec3 at{m_Pos.x, m_Pos.y, m_Pos.z};
  if (m_Effect && m_Effect->m_FadeFar > 0.0f && world) {
    const Vec3 eye = world->GetCameraEye();
    const Vec3 d{at.x - eye.x, at.y - eye.y, at.z - eye.z};
    const float beyond = Length(d) - m_Effect->m_FadeNear;
    const float span = m_Effect->m_FadeFar - m_Effect->m_FadeNear;
    if (beyond > 0.0f) {
      if (beyond > span) return 0.0f;
      factor = 1.0f - beyond / span;
    }
  }
  WorldElemBase* p = parent.Get();
  if (p && (p->elementType == kElemCreature || p->elementType == kElemItem)) return factor * p->GetOpacity();
  const float fade = world ? world->GetViewEdgeFade(Vec2{at.x, at.y}, vsize, world->GetViewCentre()) : 1.0f;
  return factor * GetOpacity() * fade;
}
