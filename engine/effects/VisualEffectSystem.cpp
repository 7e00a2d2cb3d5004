/*
 * Collects effect objects in a draw list and draws them in one pass. DrawObjects saves the render
 * states, sorts neighbouring compatible particles by texture, then routes each object to the
 * particle, mesh or special path. Particles pile up in m_Batch until a state change, a texture
 * change, a non-particle or a full batch makes FlushBatch draw them, while meshes and specials
 * draw at once. Effects are kept by name, and their textures and scenes load on preload or,
 * failing that, at first draw. m_Saved is both what EndDrawStates restores and the reference for
 * the z settings of each object.
 */
#include "engine/effects/VisualEffectSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/RVM_Gfx.h"
#include "engine/gfx/RVM_Material.h"
#include "engine/gfx/RVM_ShaderEffect.h"
#include "engine/gfx/RVM_Texture.h"
#include "engine/scene/RVM_3dObject.h"
#include "engine/scene/RVM_3dScene.h"

// Set by the constructor, whereas g_EffectSystem is set only by Init. The destructor clears either
// one only if it still points at the dying instance, so a newer system stays registered.
VisualEffectSystem* g_EffectSystemCreated = nullptr;
VisualEffectSystem* g_EffectSystem = nullptr;

namespace {

// Names with this six-character prefix stand for a trace texture, not a stored effect; null gives
// false.
bool IsTraceName(const char* name) { return name && std::strncmp(name, "trace:", 6) == 0; }

// Maps 1.0 to 255 with rounding. The clamp to ±1e9 keeps the integer conversion defined, but the
// result is masked, not saturated: 1.01 becomes 258 and then 2.
uint32_t ColorByte(float v) { return uint32_t(int64_t(std::fmax(-1e9f, std::fmin(1e9f, v * 255.0f + 0.5f)))) & 0xFFu; }

// Works in double and rounds halves away from zero, so small negatives differ from ColorByte:
// -0.002 gives -1 and then 255 here, but 0 there. Used for alpha.
uint32_t RoundedByte(float v) {
  const double r = v < 0.0f ? double(v) * 255.0 - 0.5 : double(v) * 255.0 + 0.5;
  return uint32_t(int64_t(std::fmax(-1e9, std::fmin(1e9, r)))) & 0xFFu;
}

}  // namespace

VisualEffectSystem::VisualEffectSystem() {
  SetClassName("VisualEffectSystem");
  SetThrowOnError(true);
  m_DrawList.reserve(1024);
  m_Batch.reserve(kBatchCapacity);
  m_LastBatch.reserve(kBatchCapacity);
  g_EffectSystemCreated = this;
}

VisualEffectSystem::~VisualEffectSystem() {
  // The trail sets draw through this system's device and vertex list while it lives.
  if (TraceEffectSet::GetDrawVertices() == &m_VertexList) TraceEffectSet::SetDrawTarget(nullptr, nullptr);
  m_VertexList.ReleaseBuffer();
  m_Effects.Clear();
  // m_Shaders holds plain pointers into m_ShaderStore, so the lookup is emptied before the owner.
  m_Shaders.Clear();
  m_ShaderStore.clear();
  if (g_EffectSystemCreated == this) g_EffectSystemCreated = nullptr;
  if (g_EffectSystem == this) g_EffectSystem = nullptr;
}

void VisualEffectSystem::Init(RVM_Gfx* gfx, int vertexBufferType) {
  m_Gfx = gfx;
  // Registered even when gfx is null; the drawing code tests m_Gfx and then still does its
  // sorting, batching and counting without a device.
  g_EffectSystem = this;
  if (!gfx) return;
  m_ParticleSystem.Create(gfx, vertexBufferType);
  m_PointParticles.Init(gfx);
  m_VertexList.ReleaseBuffer();
  m_VertexList.SetPrimitiveType(D3DPT_TRIANGLELIST);
  m_VertexList.SetFormat(RVM_LVertex::kFvf);
  // Default usage in the managed pool (1), dynamic in the default pool (2), else system memory.
  const int usage = vertexBufferType == 2 ? int(D3DUSAGE_DYNAMIC) : 0;
  gfx->CreateVertexList(&m_VertexList, kTraceVertices, usage, vertexBufferType != 1 && vertexBufferType != 2);
  TraceEffectSet::SetDrawTarget(gfx, &m_VertexList);
}

// Empties the effect table and the name list together, because each effect's m_Index is a position
// in that list. The draw list goes too, since its objects point at effect elements. Loaded shaders
// stay cached.
void VisualEffectSystem::ResetForLoad() {
  m_DrawList.clear();
  m_Effects.Clear();
  m_EffectNames.Clear();
  m_BatchBlend = m_BatchBillBoard = m_BatchAlphaRef = m_BatchFrame = -1;
  m_BatchTexture = nullptr;
  m_DrawnCount = m_DrawCallCount = 0;
  m_ViewRoll = 0.0f;
  m_Batch.clear();
  m_Traces.EndAll();
}

// Adding a name twice returns the first effect unchanged. A null or empty name, or a failed
// insert, gives null.
VisualEffect* VisualEffectSystem::AddEffect(const char* name) {
  if (!name || !*name) return nullptr;
  if (VisualEffect* existing = m_Effects.Find(name)) return existing;
  VisualEffect* effect = m_Effects.Insert(name);
  if (!effect) return nullptr;
  effect->m_Name = name;
  // Read before the name is added, so it equals the slot the name is about to take: the third
  // effect gets index 2.
  effect->m_Index = m_EffectNames.GetCount();
  m_EffectNames.Add(String(name));
  return effect;
}

VisualEffect* VisualEffectSystem::FindEffect(const char* name) { return name && *name ? m_Effects.Find(name) : nullptr; }

// Frees textures and scenes but keeps the effects and their names, so PrepareEffect or the next
// draw can load them again. ResetForLoad is the one that removes the definitions.
void VisualEffectSystem::Clear() {
  for (int i = 0; i < m_EffectNames.GetCount(); ++i) {
    VisualEffect* effect = m_Effects.Find(*m_EffectNames.GetAt(i));
    if (!effect) continue;
    for (int k = 0; k < effect->m_Particles.GetCount(); ++k) effect->m_Particles.GetAt(k)->FreeTexture();
    for (int k = 0; k < effect->m_Specials.GetCount(); ++k) effect->m_Specials.GetAt(k)->FreeTexture();
    for (int k = 0; k < effect->m_Meshes.GetCount(); ++k) effect->m_Meshes.GetAt(k)->FreeScene();
  }
  // May point at a texture that was just freed.
  m_BatchTexture = nullptr;
}

void VisualEffectSystem::PreloadEffect(String name) {
  if (name.IsEmpty()) return;
  if (IsTraceName(name.CStr())) {
    // Skips the prefix, so "trace:smoke" looks up "smoke".
    if (m_Gfx) m_Gfx->GetTextureCatalogue().Find(name.CStr() + 6);
    return;
  }
  VisualEffect* effect = m_Effects.Find(name);
  if (!effect) {
    Error("Effect '%s' not found", name.CStr());
    return;
  }
  PrepareEffect(effect);
}

// Calls PreloadEffect for emitted effects, which calls back here. m_PrepareDepth bounds that
// recursion at kMaxPrepareDepth levels.
void VisualEffectSystem::PrepareEffect(VisualEffect* effect) {
  // Effects that emit each other in a ring are prepared once round the ring.
  if (!effect || m_PrepareDepth >= kMaxPrepareDepth) return;
  ++m_PrepareDepth;
  // Lowers the depth on every way out, including an exception from a nested preload; otherwise the
  // count would stay raised and later calls would stop early.
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{m_PrepareDepth};
  for (int k = 0; k < effect->m_Particles.GetCount(); ++k) {
    ParticleEffect& e = *effect->m_Particles.GetAt(k);
    if (!e.loadedTexture) {
      // The object is created even without a device or file name. It then holds no data, and
      // SetBatchTexture tries the load again when the particle is drawn.
      e.loadedTexture = new RVM_Texture();
      if (m_Gfx && !e.texture.IsEmpty()) m_Gfx->LoadTexture(e.loadedTexture, e.texture.CStr());
    }
    if (!e.EmitEffect.IsEmpty() && e.emittedEffect != effect) PreloadEffect(e.EmitEffect);
  }
  for (int k = 0; k < effect->m_Meshes.GetCount(); ++k) {
    MeshEffect& e = *effect->m_Meshes.GetAt(k);
    PrepareMesh(e);
    if (!e.EmitEffect.IsEmpty() && e.emittedEffect != effect) PreloadEffect(e.EmitEffect);
  }
  for (int k = 0; k < effect->m_Specials.GetCount(); ++k) {
    SpecialEffect& e = *effect->m_Specials.GetAt(k);
    if (!e.EmitEffect.IsEmpty() && e.emittedEffect != effect) PreloadEffect(e.EmitEffect);
  }
}

// Runs once per element: a non-null scene means done, which also keeps MirrorY from being applied
// twice. The scene is created even if there is no device or file, so DrawMesh and PlaceMesh can
// use e.scene without a test.
void VisualEffectSystem::PrepareMesh(MeshEffect& e) {
  if (e.scene) return;
  e.scene = new RVM_3dScene();
  if (m_Gfx && !e.sFile.IsEmpty()) RVM_Gfx::LoadScene(m_Gfx, e.sFile.CStr(), *e.scene, 0);
  e.scene->MirrorY();
  e.scene->ResetSettings();
  e.scene->settings.lightsSwitch = 0;
  e.scene->SetActiveCamera(-1);
  if (e.loop) e.scene->SetDoLoop(1);
}

RVM_ShaderEffect* VisualEffectSystem::LoadShader(const char* name) {
  // A null name or missing device yields an empty string and leaves through the warning below, so
  // the rest can rely on both.
  const String file = m_Gfx && name ? m_Gfx->FindShaderFile(name) : String();
  if (file.IsEmpty()) {
    Warning("Could not load shader %s", name ? name : "");
    return nullptr;
  }
  if (RVM_ShaderEffect** cached = m_Shaders.Find(name)) return *cached;
  // The store owns each shader through its own allocation, so pointers already handed out stay
  // valid when the vector grows.
  m_ShaderStore.push_back(std::make_unique<RVM_ShaderEffect>());
  RVM_ShaderEffect* shader = m_ShaderStore.back().get();
  m_Gfx->LoadShaderEffect(file.CStr(), m_Gfx, shader);
  if (RVM_ShaderEffect** slot = m_Shaders.Insert(name)) *slot = shader;
  return shader;
}

// Keeps the pointer, not a copy: the object must outlive the next DrawObjects, which empties the
// list.
void VisualEffectSystem::AddObject(VisualEffectObject* object) {
  if (!object || !object->m_Element) {
    Error("Invalid VisualEffectObject");
    return;
  }
  // Queue position, used by SortDrawList to break ties.
  object->m_DrawIndex = int32_t(m_DrawList.size());
  m_DrawList.push_back(object);
}

// Folds any id into 0 to kTraceIds - 1. With n ids, -1 becomes n - 1, and -n becomes n, which the
// final modulo turns into 0. The 64-bit copy lets the smallest int be negated without overflow.
int VisualEffectSystem::WrapTraceId(int id) {
  const int64_t n = kTraceIds;
  int64_t v = id;
  if (v < 0) v = n - ((-v) % n);
  return int(v % n);
}

void VisualEffectSystem::AddTracePoint(const char* texture, int traceId, int column, const Vec3& point, float span,
                                       float remaining, const TraceEffectParams* params) {
  m_Traces.AddTracePoint(texture, WrapTraceId(traceId), column, point, span, remaining, params);
}

void VisualEffectSystem::AddTracePointFromEffect(const char* texture, int traceId, int column, const Vec3& point,
                                                 const Vec3& direction, float halfWidth, float span, float remaining,
                                                 const TraceEffectParams* params) {
  m_Traces.AddTracePointEx(texture, WrapTraceId(traceId), column, point, direction, halfWidth, span, remaining,
                           params);
}

// Caches the camera for the whole pass. Rows 1 to 3 of the inverse view are the camera axes in
// world space and row 4 is its position; AddParticle and PlaceMesh read them directly.
void VisualEffectSystem::SetViewMatrix() {
  if (!m_Gfx) return;
  m_ViewMatrix = m_Gfx->GetViewMatrix();
  m_InvViewMatrix.InvertTo(m_ViewMatrix);
  m_Gfx->GetProjectionMatrix(m_ProjMatrix);
}

// --- drawing ----------------------------------------------------------------------------------

void VisualEffectSystem::BeginDrawStates() {
  if (!m_Gfx) return;
  RVM_Gfx& gfx = *m_Gfx;
  // These must be read before any object is drawn: DrawObject changes the device and compares
  // against these saved values, not against the current ones.
  m_Saved.alphaTestMode = gfx.GetAlphaTestMode();
  m_Saved.alphaTestReference = gfx.GetAlphaTestReference();
  m_Saved.fog = gfx.GetFogEnable();
  m_Saved.zMode = gfx.GetRequestedZMode();
  m_Saved.zWrite = gfx.GetRequestedZWrite();
  m_Saved.blendMode = gfx.GetBlendMode(&m_Saved.blendParameter);
  m_Saved.lighting = gfx.GetRequestedLighting();
  gfx.SetFogEnable(false);
  gfx.SetLighting(false);
}

void VisualEffectSystem::EndDrawStates() {
  if (!m_Gfx) return;
  RVM_Gfx& gfx = *m_Gfx;
  gfx.SetAlphaTest(m_Saved.alphaTestMode, m_Saved.alphaTestReference);
  gfx.SetBlendMode(m_Saved.blendMode, m_Saved.blendParameter, 0);
  gfx.SetZBufferMode(m_Saved.zMode);
  gfx.SetZWriteEnable(m_Saved.zWrite);
  gfx.SetFogEnable(m_Saved.fog);
  gfx.SetLighting(m_Saved.lighting);
}

namespace {

// Keys on the Direct3D texture once data is loaded, so two RVM_Texture objects sharing one sort
// together, matching the test in SetBatchTexture. The address order carries no meaning beyond
// grouping. The cast requires a particle object.
uintptr_t TextureKey(const VisualEffectObject& object) {
  auto* e = static_cast<const ParticleEffect*>(object.m_Element);
  const RVM_Texture* texture = e->loadedTexture;
  if (!texture) return 0;
  return reinterpret_cast<uintptr_t>(texture->HasData() ? static_cast<const void*>(texture->GetD3DTexture())
                                                        : static_cast<const void*>(texture));
}

}  // namespace

// Reorders only within runs of neighbouring particles that agree on blend mode and both z flags.
// Meshes, specials and the order of the runs themselves are left alone, so layering between them
// holds.
void VisualEffectSystem::SortDrawList() {
  const size_t n = m_DrawList.size();
  size_t i = 0;
  while (i < n) {
    const VisualEffectObject& first = *m_DrawList[i];
    const VisualEffectElement& e = *first.m_Element;
    if (first.m_Kind != VisualEffectElement::kParticle || (e.blendMode == 9 && e.zsort)) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < n) {
      const VisualEffectObject& next = *m_DrawList[end];
      const VisualEffectElement& f = *next.m_Element;
      if (next.m_Kind != VisualEffectElement::kParticle || f.blendMode != e.blendMode || f.UseZBuf != e.UseZBuf ||
          f.WriteZBuf != e.WriteZBuf)
        break;
      ++end;
    }
    // With textures queued as A B A B, the run becomes A A B B and needs two draw calls instead of
    // four. std::sort is not stable, hence the m_DrawIndex comparison to keep queue order among
    // equals.
    std::sort(m_DrawList.begin() + ptrdiff_t(i), m_DrawList.begin() + ptrdiff_t(end),
              [](const VisualEffectObject* a, const VisualEffectObject* b) {
                const uintptr_t ka = TextureKey(*a), kb = TextureKey(*b);
                if (ka != kb) return ka < kb;
                if (a->m_Element->BillBoard != b->m_Element->BillBoard)
                  return a->m_Element->BillBoard < b->m_Element->BillBoard;
                return a->m_DrawIndex < b->m_DrawIndex;
              });
    i = end;
  }
}

// Returns how many objects were queued, including those DrawObject skipped; m_DrawnCount holds
// what was really emitted.
int VisualEffectSystem::DrawObjects() {
  const int n = int(m_DrawList.size());
  m_DrawnCount = m_DrawCallCount = 0;
  if (n == 0) return 0;
  m_FlushSizes.clear();
  // Particle positions are already in world space.
  if (m_Gfx) m_Gfx->SetTransform(D3DTS_WORLD, RVM_Matrix::Identity());
  BeginDrawStates();
  SetViewMatrix();
  SortDrawList();
  for (VisualEffectObject* object : m_DrawList) DrawObject(*object);
  // The last batch is still pending here and has to be drawn before the saved states come back.
  FlushBatch();
  EndDrawStates();
  m_DrawList.clear();
  return n;
}

uint32_t VisualEffectSystem::CurrentZMode() const { return m_Gfx ? m_Gfx->GetRequestedZMode() : m_Saved.zMode; }

// Decides whether the pending batch can absorb the next element. It must run before DrawObject
// touches the device, because FlushBatch draws with whatever z settings are active at that moment.
void VisualEffectSystem::BreakBatchFor(const VisualEffectElement& e) {
  if (m_Batch.empty()) return;
  if (e.kind != VisualEffectElement::kParticle) {
    FlushBatch();
    return;
  }
  const uint32_t wantZ = e.UseZBuf ? m_Saved.zMode : 0u;
  const bool zWrite = m_Gfx ? m_Gfx->GetRequestedZWrite() : m_Saved.zWrite;
  // An element that writes depth needs the saved setting, one that does not needs writing off. If
  // the device is writing and the next element must not, the batch is flushed.
  const bool zWriteOk = e.WriteZBuf ? zWrite == m_Saved.zWrite : !zWrite;
  if (m_BatchBillBoard != e.BillBoard || m_BatchBlend != e.blendMode || CurrentZMode() != wantZ || !zWriteOk)
    FlushBatch();
}

void VisualEffectSystem::DrawObject(VisualEffectObject& object) {
  VisualEffectElement& e = *object.m_Element;
  if (e.DetailLevel > m_DetailLevel) return;
  const double local = object.m_Time - e.GetBirth(object.m_CountIndex);
  // Not born yet. The early returns come before BreakBatchFor, so hidden objects never split a
  // batch.
  if (local < 0.0) return;
  // Truncated, not rounded: 0.003 gives 0 and is skipped, 0.004 gives 1 and is drawn.
  const int a = int(uint32_t(int64_t(std::fmax(-1e9f, std::fmin(1e9f, object.m_Alpha * 255.0f)))) & 0xFFu);
  if (a == 0) return;
  BreakBatchFor(e);
  if (object.m_Kind == VisualEffectElement::kParticle) {
    // Only recorded for particles; FlushBatch applies blend mode and alpha reference when the
    // batch is drawn. Other kinds set their blend mode immediately, with the object's alpha as
    // parameter.
    m_BatchBlend = e.blendMode;
    m_BatchBillBoard = e.BillBoard;
    m_BatchAlphaRef = e.AlphaThreshold;
  } else if (m_Gfx) {
    m_Gfx->SetBlendMode(e.blendMode, a, 0);
  }
  if (m_Gfx) {
    m_Gfx->SetZBufferMode(e.UseZBuf ? m_Saved.zMode : 0u);
    m_Gfx->SetAlphaTest(1, uint32_t(e.AlphaThreshold));
    m_Gfx->SetZWriteEnable(e.WriteZBuf ? m_Saved.zWrite : false);
  }
  switch (object.m_Kind) {
    case VisualEffectElement::kMesh: DrawMesh(object, local); break;
    case VisualEffectElement::kParticle: {
      auto& particle = static_cast<ParticleEffect&>(e);
      if (!particle.loadedTexture) particle.loadedTexture = new RVM_Texture();
      // Must precede AddParticle: it flushes particles of the previous texture before this one
      // joins the batch.
      SetBatchTexture(particle.loadedTexture, particle.texture.CStr(), float(local));
      AddParticle(object, local);
      break;
    }
    case VisualEffectElement::kSpecial: DrawSpecial(object, local); break;
    default: break;
  }
}

void VisualEffectSystem::SetBatchTexture(RVM_Texture* texture, const char* name, float time) {
  if (texture && !texture->HasData() && m_Gfx && name && *name) m_Gfx->LoadTexture(texture, name);
  if (texture) texture->SetTime(time);
  // The animation frame is part of the batch identity, so one texture showing two frames is not
  // treated as the same.
  const int frame = texture ? texture->GetCurrentFrame() : -1;
  bool same = !texture && !m_BatchTexture;
  if (texture && m_BatchTexture) {
    same = texture == m_BatchTexture ||
           (texture->HasData() && m_BatchTexture->HasData() && texture->GetD3DTexture() == m_BatchTexture->GetD3DTexture());
    same = same && frame == m_BatchFrame;
  }
  if (same) return;
  // Flush first: it draws with the old m_BatchTexture and then clears it, so the new texture can
  // only be stored afterwards.
  FlushBatch();
  m_BatchTexture = texture;
  m_BatchFrame = frame;
}

// An empty batch returns at once and leaves the batch texture as it is. The draw call is counted
// even without a device.
void VisualEffectSystem::FlushBatch(bool keepTexture) {
  if (m_Batch.empty()) return;
  ++m_DrawCallCount;
  if (m_Gfx) {
    m_Gfx->SetAlphaTest(1, uint32_t(m_BatchAlphaRef < 0 ? 0 : m_BatchAlphaRef));
    // The parameter is full because each particle already carries its alpha in its colour.
    m_Gfx->SetBlendMode(m_BatchBlend, 255, 0);
  }
  // The shader particle system draws the batch, facing the camera as the batch's billboard
  // mode (its low 8 bits) says.
  if (m_ParticleSystem.GetCapacity() > 0) {
    m_ParticleSystem.Clear();
    for (const EffectParticleRecord& p : m_Batch)
      m_ParticleSystem.AddParticle({p.position.x, p.position.y, p.position.z, p.color, p.angle, p.width, p.height});
    m_ParticleSystem.SetBillboardMode(m_BatchBillBoard & 0xFF);
    m_ParticleSystem.SetTexture(m_BatchTexture);
    m_ParticleSystem.SetMatrices(m_ViewMatrix, m_InvViewMatrix);
    m_ParticleSystem.Draw();
    m_ParticleSystem.Clear();
  }
  m_FlushSizes.push_back(int(m_Batch.size()));
  // Keeps the drawn particles in m_LastBatch and reuses the older vector's storage for the next
  // batch.
  m_LastBatch.swap(m_Batch);
  m_Batch.clear();
  // A full batch drawn in the middle of a run leaves its texture bound for the rest.
  if (!keepTexture) m_BatchTexture = nullptr;
}

// Turns one object into a batch record: colour first, then angle and size, then the
// depth-dependent corrections, which may still change size, alpha, angle and position.
void VisualEffectSystem::AddParticle(VisualEffectObject& object, double local) {
  const VisualEffectElement& e = *object.m_Element;
  EffectParticleRecord p;
  p.position = object.m_WorldPos;
  Vec3 c = e.EvaluateColor(object.m_CountIndex, object.m_Random, local);
  const Vec3 floor{float((object.m_Color >> 16) & 0xFFu) / 255.0f, float((object.m_Color >> 8) & 0xFFu) / 255.0f,
                   float(object.m_Color & 0xFFu) / 255.0f};
  if (e.ColorFromFloorAdd != 0.0f) c = c + floor * e.ColorFromFloorAdd;
  // The floor colour acts as a factor raised to this exponent: 1 multiplies by it, 2 by its
  // square. The addition above has already been applied.
  if (e.ColorFromFloorMul != 0.0f)
    c = {c.x * std::pow(floor.x, e.ColorFromFloorMul), c.y * std::pow(floor.y, e.ColorFromFloorMul),
         c.z * std::pow(floor.z, e.ColorFromFloorMul)};
  uint32_t r = ColorByte(c.x), g = ColorByte(c.y), b = ColorByte(c.z), alpha;
  // This mode folds alpha into the colour using a 16-bit fraction: alpha 0.5 gives k = 32768, so a
  // channel of 200 becomes 100.
  if (e.blendMode == 5) {
    const int64_t k = int64_t(std::fmax(0.0f, std::fmin(65536.0f, object.m_Alpha * 65536.0f)));
    r = uint32_t((r * k) >> 16);
    g = uint32_t((g * k) >> 16);
    b = uint32_t((b * k) >> 16);
    alpha = 1;
  } else {
    alpha = RoundedByte(object.m_Alpha);
  }
  p.angle = e.EvaluateRotationAngle(object.m_CountIndex, object.m_Random, local);
  if (e.RotateWithView) p.angle += m_ViewRoll;
  // Twice atan2(z, w) is the quaternion's turn about z: with z and w both 0.7071 it is 90 degrees.
  if (e.RotateWithParent && (e.BillBoard == 0 || e.BillBoard == 11))
    p.angle += 2.0f * std::atan2(object.m_Orientation.z, object.m_Orientation.w);
  const RVM_Matrix& P = m_ProjMatrix;
  // Size comes from the projection instead of the object: with m34 = 1 and m11 = 2, the width is
  // 50, half the view's width at depth 100. The zero tests protect the divisions.
  if (e.BillBoard == 4 && P.m11 != 0.0f && P.m22 != 0.0f) {
    p.width = P.m34 * 100.0f / P.m11;
    p.height = P.m34 * 100.0f / P.m22;
  } else {
    p.width = object.m_Scale.x;
    p.height = e.UniformParticleScale ? p.width : object.m_Scale.y;
  }
  if (e.NoPerspective || e.LensFlare != 0.0f) {
    const RVM_Matrix& V = m_ViewMatrix;
    const Vec3& q = p.position;
    // Depth along the view axis. At or before the near plane the corrections below are skipped;
    // the flare code divides by z.
    const float z = q.x * V.m13 + q.y * V.m23 + q.z * V.m33 + V.m43;
    float nearPlane = 1.0f, farPlane = 1.0f;
    if (m_Gfx) m_Gfx->GetNearFar(nearPlane, farPlane);
    if (z > nearPlane) {
      // Growing with depth cancels the perspective shrink. With m34 = 1 the factor is 1 at depth
      // 100 and 2 at depth 200, so the size on screen stays the same.
      if (e.NoPerspective) {
        p.width *= P.m34 * z * 0.01f;
        p.height *= P.m34 * z * 0.01f;
      }
      if (e.LensFlare != 0.0f) {
        const Vec3 C{m_InvViewMatrix.m41, m_InvViewMatrix.m42, m_InvViewMatrix.m43};
        const Vec3 D{m_InvViewMatrix.m31, m_InvViewMatrix.m32, m_InvViewMatrix.m33};
        const Vec3 d = q - C;
        const float dd = Dot(D, D);
        const float t = dd > 0.0f ? Dot(D, d) / dd : 0.0f;
        // A is the foot of the object on the camera axis and rr its offset from that axis, so the
        // object sits at A + rr.
        const Vec3 A = C + D * t;
        const Vec3 rr = d - D * t;
        // Slides the flare along the line through the axis: LensFlare 0.5 gives f = 0, on the
        // axis; 1 gives f = 1, mirrored to the opposite side; values near 0 stay close to the
        // object.
        const float f = 2.0f * e.LensFlare - 1.0f;
        const Vec3 flare = A - rr * f;
        float k = Length(flare - object.m_WorldPos) * 0.8658009f / z;
        // Blends between the two scales by distance from the source: scales 1 and 3 with k = 0.5
        // give 2. A negative result hides the flare by zeroing its size.
        k = e.LensFlareScale[0] + k * (e.LensFlareScale[1] - e.LensFlareScale[0]);
        if (k < 0.0f) {
          p.width = p.height = 0.0f;
        } else {
          p.width *= k;
          p.height *= k;
          // An enlarged flare is dimmed in proportion: alpha 200 at k = 2 becomes 100.
          if (k > 1.0f) alpha = uint32_t(int64_t(double(alpha) / double(k) + 0.5)) & 0xFFu;
        }
        if (e.LensFlareRotate) {
          const Vec3 a = TransformCoord(m_ViewMatrix, flare), o = TransformCoord(m_ViewMatrix, object.m_WorldPos);
          p.angle -= std::atan2(o.y - a.y, o.x - a.x);
        }
        p.position = flare;
      }
    }
  }
  p.color = (alpha << 24) | (r << 16) | (g << 8) | b;
  // Flushed before the push, so a batch never exceeds kBatchCapacity. The texture is kept because
  // SetBatchTexture already ran for this particle.
  if (int(m_Batch.size()) >= kBatchCapacity) FlushBatch(true);
  m_Batch.push_back(p);
  ++m_DrawnCount;
}

// Draws immediately; BreakBatchFor has already flushed waiting particles, so the order holds. The
// colour is opaque here, as the object's alpha went into SetBlendMode in DrawObject.
void VisualEffectSystem::DrawMesh(VisualEffectObject& object, double local) {
  auto& e = static_cast<MeshEffect&>(*object.m_Element);
  const Vec3 c = e.EvaluateColor(object.m_CountIndex, object.m_Random, local);
  const D3DCOLOR unlit = 0xFF000000u | (ColorByte(c.x) << 16) | (ColorByte(c.y) << 8) | ColorByte(c.z);
  PrepareMesh(e);
  e.scene->Animate(local, 1, 0);
  PlaceMesh(object);
  ++m_DrawnCount;
  ++m_DrawCallCount;
  if (!m_Gfx) return;
  m_Gfx->SetLighting(false, &unlit);
  m_Gfx->RenderScene(e.scene, 0, 0, 0);
  m_Gfx->SetLighting(false);
}

// Mode 0 hands position, scale and rotation to the scene and marks it changed. The handled
// billboard modes write worldMatrix directly, and an unlisted mode leaves the placement untouched.
void VisualEffectSystem::PlaceMesh(VisualEffectObject& object) {
  auto& e = static_cast<MeshEffect&>(*object.m_Element);
  PrepareMesh(e);
  RVM_3dScene& scene = *e.scene;
  const Vec3& p = object.m_WorldPos;
  const RVM_Quaternion q = QuatMultiply(object.m_Rotation, object.m_Orientation);
  RVM_Matrix S, R;
  S.SetScaling(scene.extraScale.x * object.m_Scale.x, scene.extraScale.y * object.m_Scale.y,
               scene.extraScale.z * object.m_Scale.z);
  R.SetRotationQuaternion(q);
  const RVM_Matrix W = S * R;
  RVM_Matrix world = RVM_Matrix::Identity();
  switch (e.BillBoard) {
    case 0:
      scene.basePosition = p;
      scene.baseScale = object.m_Scale;
      scene.SetRotation(q, 0);
      scene.changed = 1;
      return;
    case 1:
    case 11: {
      // Column lengths of the scaled rotation: they keep size while the rotation itself is
      // replaced below.
      const float l0 = Length(Vec3{W.m11, W.m21, W.m31}), l1 = Length(Vec3{W.m12, W.m22, W.m32}),
                  l2 = Length(Vec3{W.m13, W.m23, W.m33});
      const RVM_Matrix& I = m_InvViewMatrix;
      // Row 1 follows the camera's right axis, row 2 is perpendicular to it in the xy plane, and
      // row 3 stays on world z, so the mesh turns with the camera but remains upright along z.
      world.m11 = I.m11 * l0;
      world.m12 = I.m12 * l0;
      world.m13 = I.m13 * l0;
      world.m21 = I.m12 * l1;
      world.m22 = -I.m11 * l1;
      world.m23 = 0.0f;
      world.m31 = 0.0f;
      world.m32 = 0.0f;
      world.m33 = l2;
      world.m14 = I.m14;
      world.m24 = I.m24;
      world.m34 = I.m34;
      world.m44 = I.m44;
      break;
    }
    case 2: world = W * m_InvViewMatrix; break;
    case 3:
    case 4: {
      // Fixed to the camera: the mesh sits 100 units along the view axis and ignores the object's
      // position, which is why this case returns before the translation below.
      world = W * m_InvViewMatrix;
      Vec3 D{m_InvViewMatrix.m31, m_InvViewMatrix.m32, m_InvViewMatrix.m33};
      Vec3NormalizeUnchecked(D);
      const Vec3 at = Vec3{m_InvViewMatrix.m41, m_InvViewMatrix.m42, m_InvViewMatrix.m43} + D * 100.0f;
      world.m41 = at.x;
      world.m42 = at.y;
      world.m43 = at.z;
      scene.worldMatrix = world;
      return;
    }
    default: return;
  }
  world.m41 = p.x;
  world.m42 = p.y;
  world.m43 = p.z;
  scene.worldMatrix = world;
}

void VisualEffectSystem::DrawSpecial(VisualEffectObject& object, double local) {
  auto& e = static_cast<SpecialEffect&>(*object.m_Element);
  if (e.type == SpecialEffect::kNoShape) return;
  // Written back to the object, so it keeps the normalised orientation after the draw.
  object.m_Orientation = QuatNormalize(object.m_Orientation);
  RVM_Matrix M;
  M.SetRotationQuaternion(QuatMultiply(object.m_Rotation, object.m_Orientation));
  const Vec3 X{M.m11, M.m12, M.m13}, Z{M.m31, M.m32, M.m33};
  const Vec3 c = e.EvaluateColor(object.m_CountIndex, object.m_Random, local);
  uint32_t colour = (ColorByte(c.x) << 16) | (ColorByte(c.y) << 8) | ColorByte(c.z);
  // False without a device or a point buffer. Textures and counters are still handled, but no
  // render state is changed, so the early return below has nothing to restore.
  const bool drawn = m_Gfx && m_PointParticles.GetList().GetBuffer();
  uint32_t mipMode = 0;
  float mipBias = 0.0f;
  RVM_Material material;
  if (drawn) {
    mipMode = m_Gfx->GetMipMapMode();
    mipBias = m_Gfx->GetMipMapBias();
    m_Gfx->SetMipMapMode(0, D3DTEXF_NONE, 0.0f);
    m_Gfx->SetMaterial(material);
  }
  // A texture object without data is loaded again at each draw until it has some.
  if (!e.loadedTexture || !e.loadedTexture->HasData()) {
    if (e.texture.IsEmpty()) {
      m_PointParticles.SetTexture(nullptr);
    } else {
      if (!e.loadedTexture) e.loadedTexture = new RVM_Texture();
      if (m_Gfx) m_Gfx->LoadTexture(e.loadedTexture, e.texture.CStr(), 0, 1);
      m_PointParticles.SetTexture(e.loadedTexture);
    }
  } else {
    m_PointParticles.SetTexture(e.loadedTexture);
  }
  colour |= RoundedByte(object.m_Alpha) << 24;
  m_DrawnCount += e.numPart;
  ++m_DrawCallCount;
  if (!drawn) return;
  const Vec3& P = object.m_WorldPos;
  const Vec3& s = object.m_Scale;
  const float t = float(local);
  // Derived from the object's own random value, 0.5 giving 50, so the pattern repeats from frame
  // to frame while that value stays the same.
  const int seed = int(object.m_Random[0] * 100.0f);
  const uint32_t c2 = e.packedColor;
  PointParticles& pp = m_PointParticles;
  // Shapes use the scale differently: wave and jelly take all three axes, splash only x, and the
  // others z followed by x.
  switch (e.type) {
    case SpecialEffect::kFlame: pp.DrawFlame(P, X, Z, t, e.numPart, colour, c2, e.PartSize, seed, s.z, s.x); break;
    case SpecialEffect::kHelix: pp.DrawHelix(P, Z, t, e.numPart, colour, c2, e.PartSize, s.z, s.x); break;
    case SpecialEffect::kSnake: pp.DrawSnake(P, X, Z, t, e.numPart, colour, c2, e.PartSize, s.z, s.x); break;
    case SpecialEffect::kWave: pp.DrawWave(P, X, Z, t, e.numPart, colour, c2, e.PartSize, s.x, s.y, s.z); break;
    case SpecialEffect::kJelly: pp.DrawJelly(P, X, Z, t, e.numPart, colour, c2, e.PartSize, s.x, s.y, s.z); break;
    case SpecialEffect::kFirework:
      pp.DrawFirework(P, X, Z, t, e.numPart, colour, c2, e.PartSize, seed, s.z, s.x);
      break;
    case SpecialEffect::kSplash: pp.DrawSplash(P, X, Z, t, e.numPart, colour, e.PartSize, seed, s.x); break;
    case SpecialEffect::kSmoke: pp.DrawSmoke(P, X, Z, t, e.numPart, colour, c2, e.PartSize, seed, s.z, s.x); break;
    default: break;
  }
  // Undoes the mipmap override made before the texture was chosen.
  m_Gfx->SetMipMapMode(0, mipMode, mipBias);
}
