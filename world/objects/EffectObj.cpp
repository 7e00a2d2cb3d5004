// The effect element: placement on its carrier, draw alpha and expiry; its record lives with
// the other element records.
#include "world/objects/EffectObj.h"

#include <cmath>

#include "core/Log.h"
#include "world/control/WorldCtrl.h"
#include "world/objects/WorldElem.h"

// parentOffset starts at zero, so the first UpdateTransform takes nothing off and treats m_Origin
// as an offset from the carrier or the ground.
EffectObj::EffectObj() {
  Reset();
  elementType = kElemEffect;
  parentOffset = {};
  updateFrame = -1;
}

void EffectObj::SetZ(float height) {
  m_Origin.z = height;
  m_Dirty = 1;
  UpdateTransform();
}

void EffectObj::SetAngle(float value) {
  angle = WrapAngle(value);
  m_Dirty = 1;
  UpdateTransform();
}

// An attached effect stands on its carrier's ground height, which is also copied to groundZ, the
// field that the savegame record writes.
float EffectObj::GetGroundZ() {
  if (WorldElemBase* p = parent.Get()) {
    groundZ = p->GetGroundZ();
    return groundZ;
  }
  return WorldElemGridBase::GetGroundZ();
}

void EffectObj::WarnRefusedPosition(float px, float py) {
  const char* kind = !m_Element                                             ? "no element"
                     : m_Element->kind == VisualEffectElement::kParticle ? "PARTICLE"
                     : m_Element->kind == VisualEffectElement::kMesh     ? "MESH"
                                                                         : "SPECIAL";
  WriteLog("Warning: effect '%s' (%s %i of cfg\\effects.cfg): SetPos(%f,%f); curPos=%f,%f",
           m_Effect ? m_Effect->m_Name.CStr() : "", kind, m_ListIndex + 1, double(px), double(py), double(x),
           double(y));
}

void EffectObj::SetPos(float px, float py) {
  // A NaN never compares equal, so it passes this test and is refused by the next one.
  if (px == m_Origin.x && py == m_Origin.y) return;
  if (!std::isfinite(px) || !std::isfinite(py)) {
    WarnRefusedPosition(px, py);
    return;
  }
  m_Origin.x = px;
  m_Origin.y = py;
  changed = 1;
  m_Dirty = 1;
  // Without a definition the new place only waits in m_Origin with m_Dirty set, until the next
  // UpdateTransform.
  if (m_Effect) UpdateTransform();
}

// With a carrier at x = 10 and m_Origin.x = 12, the effect sits 2 beside it. When the carrier has
// moved to 15, 10 comes off and 15 goes on, which gives 17. The grid position and z are set in
// between, while the offset is off, so they hold the relative place and m_Origin the world place.
void EffectObj::UpdateTransform() {
  WorldElemBase* p = parent.Get();
  if (p) {
    if (m_Element && m_Element->RotateWithParent) {
      const float a = GetAngle();
      // A turn about the vertical axis as a quaternion uses half the angle: a quarter turn gives z
      // = w = 0.707.
      m_Orientation = RVM_Quaternion{0.0f, 0.0f, std::sin(a / 2.0f), std::cos(a / 2.0f)};
    }
  } else if (!m_Dirty) {
    // Only an effect without a carrier may stop here, because a carrier can move without setting
    // m_Dirty.
    return;
  }
  const bool relative = !m_Absolute;
  if (relative) {
    m_Origin.x -= parentOffset.x;
    m_Origin.y -= parentOffset.y;
    m_Origin.z -= parentOffset.z;
  }
  CheckSetPos(m_Origin.x, m_Origin.y);
  UpdateGridCell();
  z = m_Origin.z;
  if (p) {
    const Vec2 at = p->GetPos();
    parentOffset = {at.x, at.y, p->GetZ() + p->GetGroundZ()};
  } else {
    parentOffset = {0.0f, 0.0f, GetGroundZ()};
  }
  if (relative) {
    m_Origin.x += parentOffset.x;
    m_Origin.y += parentOffset.y;
    m_Origin.z += parentOffset.z;
  }
  m_Dirty = 0;
}

bool EffectObj::IsExpired() const {
  if (IsFinished()) return true;
  // A timeOfDeath of 0 or less sets no end.
  return timeOfDeath > 0.0 && timeOfDeath <= GetGameTime();
}

bool EffectObj::Advance(float dt) {
  if (!m_Element) return false;
  m_Time += double(dt) * m_Element->Speed;
  Update();
  return true;
}

Vec3 EffectObj::GetPositionAt(double dt) const {
  if (!m_Element) return m_Origin;
  const VisualEffectElement& e = *m_Element;
  // m_Time already runs at the element's speed, so dt has to be scaled by Speed before it is
  // added.
  const double age = m_Time - e.GetBirth(m_CountIndex) + e.Speed * dt;
  const Vec3 local = e.EvaluatePosition(m_CountIndex, m_Random, age);
  RVM_Matrix orientation;
  orientation.SetRotationQuaternion(m_Orientation);
  // The origin already holds the carrier's offset of the last transform update.
  return m_Origin + TransformCoord(orientation, local);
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
  const Vec3 at{m_Origin.x, m_Origin.y, m_Origin.z};
  const float fadeNear = m_Element ? m_Element->camDistFadeOut[0] : 0.0f;
  const float fadeFar = m_Element ? m_Element->camDistFadeOut[1] : 0.0f;
  if (fadeFar > 0.0f && world) {
    const Vec3 eye = world->GetCameraEye();
    const Vec3 d{at.x - eye.x, at.y - eye.y, at.z - eye.z};
    // With a fade from 10 to 30, a distance of 20 gives beyond 10, span 20 and factor 0.5.
    const float beyond = Length(d) - fadeNear;
    const float span = fadeFar - fadeNear;
    if (beyond > 0.0f) {
      // This return also keeps the division below away from a span of zero, since beyond is
      // positive here.
      if (beyond > span) return 0.0f;
      factor = 1.0f - beyond / span;
    }
  }
  WorldElemBase* p = parent.Get();
  // On a creature or an item the carrier's opacity replaces both the effect's own opacity and the
  // view edge fade.
  if (p && (p->elementType == kElemCreature || p->elementType == kElemItem)) return factor * p->GetOpacity();
  const float fade = world ? world->GetViewEdgeFade(Vec2{at.x, at.y}, vsize, world->GetViewCentre()) : 1.0f;
  return factor * GetOpacity() * fade;
}
