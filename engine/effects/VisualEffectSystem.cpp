#include "engine/effects/VisualEffectSystem.h"

#include <cstring>

#include "engine/gfx/RVM_Gfx.h"

VisualEffectSystem* g_EffectSystemCreated = nullptr;
VisualEffectSystem* g_EffectSystem = nullptr;

VisualEffectSystem::VisualEffectSystem() {
  SetClassName("VisualEffectSystem");
  g_EffectSystemCreated = this;
}

VisualEffectSystem::~VisualEffectSystem() {
  if (g_EffectSystemCreated == this) g_EffectSystemCreated = nullptr;
  if (g_EffectSystem == this) g_EffectSystem = nullptr;
}

void VisualEffectSystem::Init(RVM_Gfx* gfx) {
  m_Gfx = gfx;
  g_EffectSystem = this;
}

VisualEffect* VisualEffectSystem::AddEffect(const char* name) {
  if (!name || !*name) return nullptr;
  if (VisualEffect* existing = m_Effects.Find(name)) return existing;
  VisualEffect* effect = m_Effects.Insert(name);
  if (!effect) return nullptr;
  effect->m_Name = name;
  effect->m_Index = m_EffectNames.GetCount();
  m_EffectNames.Add(String(name));
  return effect;
}

VisualEffect* VisualEffectSystem::FindEffect(const char* name) { return name && *name ? m_Effects.Find(name) : nullptr; }

void VisualEffectSystem::Clear() {
  // The definitions hold no loaded resources of their own yet: the particle textures, mesh
  // scenes and special textures arrive with the effect elements.
  m_Effects.ResetIterator();
  while (VisualEffect* effect = m_Effects.GetNext()) effect->m_PrepareCount = 0;
}

void VisualEffectSystem::PreloadEffect(String name) {
  if (name.IsEmpty()) return;
  if (std::strncmp(name.CStr(), "trace:", 6) == 0) {
    const char* texture = name.CStr() + 6;
    bool known = false;
    for (int i = 0; i < m_TraceTextures.GetCount() && !known; ++i)
      known = std::strcmp(m_TraceTextures.GetAt(i)->CStr(), texture) == 0;
    if (!known) m_TraceTextures.Add(String(texture));
    if (m_Gfx) m_Gfx->GetTextureCatalogue().Find(texture);
    return;
  }
  VisualEffect* effect = m_Effects.Find(name);
  if (!effect) {
    Error("Effect '%s' not found", name.CStr());
    return;
  }
  PrepareEffect(effect);
}

void VisualEffectSystem::PrepareEffect(VisualEffect* effect) {
  if (!effect) return;
  ++effect->m_PrepareCount;
}

// --- running effects -------------------------------------------------------------------------

void VisualEffectObject::Reset() {
  static_cast<VisualEffectObjectBase&>(*this) = VisualEffectObjectBase();
  m_Effect = nullptr;
  m_Element = nullptr;
  m_Kind = 0;
  m_ListIndex = -1;
}

bool VisualEffectObject::IsPastLife() const {
  if (!m_Element) return false;
  const double life = GetLife();
  return life != 0.0 && m_Time > m_Element->m_BirthTime + double(m_Element->m_BirthCountOff) * m_H + life;
}

bool VisualEffectObject::Update(float dt) {
  if (!m_Effect || !m_Element) return false;
  m_Time += double(dt) * m_Element->m_Speed;
  return !IsPastLife();
}
